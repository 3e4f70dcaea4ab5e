#include <cmath>

#include "RivokNet/Mesh/MeshNode.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"

namespace rivok {

// The one entry of every datagram: count it, then route it by its first
// bytes. Nothing is ever answered from here.
void MeshNode::onDatagram(const Data& bytes, const Endpoint& from) {
  counters_.bytesIn += static_cast<std::int64_t>(bytes.size());
  counters_.packetsIn += 1;
  if (!from.isPrivate()) everHeard_ = true;
  if (MainlineDHT::looksLikeDHT(bytes)) {
    if (routeWatch_) routeWatch_(IntakeRoute::dht);
    const bool taken = dht4_ && dht4_->handle(bytes, from);
    if (!taken && dht6_) dht6_->handle(bytes, from);
    return;
  }
  if (Wire::isCookie(bytes)) {
    if (routeWatch_) routeWatch_(IntakeRoute::cookie);
    handleCookie(bytes, from);
    return;
  }
  handleWire(bytes, from, std::nullopt);
}

// Cheap checks first; the signature, the dearest, only for greetings the
// defences admit.
void MeshNode::handleWire(ByteView bytes, const Endpoint& from, const std::optional<Data>& relayKey) {
  if (bytes.size() < 3 || bytes[0] != Wire::magic) return;
  if (bytes[1] == Wire::linkLetter) {
    const auto frame = Wire::frame(bytes);
    if (!frame) return;
    if (routeWatch_) routeWatch_(IntakeRoute::linkFrame);
    handleLinkFrame(*frame, from, relayKey);
    return;
  }
  if (bytes[1] != Wire::signedLetter) return;
  const auto packet = Wire::peek(bytes);
  if (!packet || packet->sender == identity_.publicKey()) return;
  // Items travel only inside link frames.
  if (packet->kind == Wire::SignedKind::item) return;
  const auto handshake = Handshake::decode(packet->payload);
  if (!handshake) return;
  if (routeWatch_) routeWatch_(IntakeRoute::greeting);
  if (!admitGreeting(*packet, *handshake, from, relayKey, bytes.size())) return;
  if (!Wire::verify(*packet, checks_)) return;
  if (packet->kind == Wire::SignedKind::hello) {
    handleHello(*packet, *handshake, from, relayKey);
  } else {
    handleWelcome(*packet, *handshake, from, relayKey);
  }
}

bool MeshNode::sendLink(Wire::LinkKind kind, ByteView payload, const Data& to) {
  const auto found = peers_.find(to);
  if (found == peers_.end() || !found->second.secret) return false;
  Peer& peer = found->second;
  peer.counter += 1;  // unsigned: wraps
  const Data frame = Wire::seal(kind, payload, peer.theirLink, peer.counter, *peer.secret, checks_);
  peer.lastSent = clock_();
  return deliver(frame, peer);
}

// A datagram handed to the exit counts as delivered, whatever the transport
// answers: a lost datagram looks the same to the peer.
bool MeshNode::deliver(const Data& frame, const Peer& peer) {
  if (peer.relay) return sendViaRelay(frame, peer.key, *peer.relay);
  if (peer.endpoint) {
    transmit(frame, *peer.endpoint);
    return true;
  }
  if (!peer.candidates.empty()) {
    transmit(frame, peer.candidates.front());
    return true;
  }
  return false;
}

bool MeshNode::transmit(ByteView bytes, const Endpoint& to) {
  counters_.bytesOut += static_cast<std::int64_t>(bytes.size());
  counters_.packetsOut += 1;
  sentTo_[to] = clock_();
  return transport_->send(bytes, to);
}

std::vector<MeshNode::Peer*> MeshNode::activePeers() {
  std::vector<Peer*> out;
  for (auto& [key, peer] : peers_) {
    if (peer.linked) out.push_back(&peer);
  }
  return out;
}

std::uint64_t MeshNode::wallMillis() const {
  const double w = wall_();
  if (!std::isfinite(w) || w <= 0) return 0;
  return saturatingCast<std::uint64_t>(std::min(w, 1e15) * 1000);
}

bool MeshNode::isNonPresenceFrame(ByteView bytes) {
  return !(bytes.size() >= 3 && bytes[0] == Wire::magic && bytes[1] == Wire::linkLetter &&
           bytes[2] == static_cast<std::uint8_t>(Wire::LinkKind::presence));
}

}  // namespace rivok
