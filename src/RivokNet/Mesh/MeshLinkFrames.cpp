#include "RivokNet/Mesh/MeshNode.hpp"

// Accepting link frames: the code, a freshly agreed key, the replay window,
// how the peer was reached, the first frame of a link; ping, pong and bye.

namespace rivok {

namespace {

constexpr double directHoldsRelay = 12;
constexpr double ipv6Holds = 15;
constexpr double retryAfterDrop = 2;
constexpr std::uint64_t pongMaxAgeMillis = 10000;
constexpr std::size_t pingSize = 8;
constexpr std::size_t pongSize = 16;

}  // namespace

void MeshNode::handleLinkFrame(const Wire::LinkFrame& frame, const Endpoint& from,
                               const std::optional<Data>& relayKey) {
  const auto indexed = linkIndex_.find(frame.link);
  if (indexed == linkIndex_.end()) return;
  const Data key = indexed->second;
  const auto found = peers_.find(key);
  if (found == peers_.end()) return;
  Peer peer = found->second;
  if (!(peer.secret && frame.isGenuine(*peer.secret, checks_))) {
    if (!(peer.pending && frame.isGenuine(peer.pending->secret, checks_))) return;
    // The first frame under the newly agreed key puts it in use.
    peer.secret = peer.pending->secret;
    peer.theirExchange = peer.pending->exchange;
    peer.theirLink = peer.pending->link;
    peer.secretMine = peer.pending->mine;
    peer.pending.reset();
    peer.window = ReplayWindow();
    peer.presence.reset();
    peer.presenceCounter = 0;
    peer.cardSent = false;
  }
  if (!peer.window.accept(frame.counter)) return;
  const double now = clock_();
  if (!admitLinkFrame(key, frame.kind, frame.payload, now)) return;
  // Admission may have struck and removed the peer; it passed, so it did not.
  if (relayKey) {
    if (!peer.endpoint || now - peer.lastDirect > directHoldsRelay) peer.relay = *relayKey;
  } else {
    noteDirect(from, peer, now);
  }
  peer.lastHeard = now;
  const bool joined = !peer.linked;
  if (joined) {
    peer.linked = true;
    peer.linkedAt = now;
    peer.attempts = 0;
    // Linked: no longer a stranger whose entry the tidy pass may drop.
    defences_.provisional.erase(key);
  }
  const bool cardSent = peer.cardSent;
  peers_.insert_or_assign(key, std::move(peer));
  if (joined) {
    if (onEvent) onEvent(MeshEvent{MeshEvent::Joined{key}});
    sendPeers(key);
  }
  if (!cardSent) sendCard(key, false);
  dispatchFrame(frame, key, from, relayKey);
}

void MeshNode::dispatchFrame(const Wire::LinkFrame& frame, const Data& key, const Endpoint& from,
                             const std::optional<Data>& relayKey) {
  switch (frame.kind) {
    case Wire::LinkKind::ping: {
      Data payload(frame.payload.begin(), frame.payload.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                      frame.payload.size(), pingSize)));
      appendBE<std::uint64_t>(payload, wallMillis());
      sendLink(Wire::LinkKind::pong, payload, key);
      return;
    }
    case Wire::LinkKind::pong:
      if (frame.payload.size() < pongSize) return;
      handlePong(key, readBE<std::uint64_t>(frame.payload, 0), readBE<std::uint64_t>(frame.payload, 8));
      return;
    case Wire::LinkKind::bye:
      dropLink(key, false);
      return;
    case Wire::LinkKind::relay:
    case Wire::LinkKind::relayed:
    case Wire::LinkKind::relayFailed:
    case Wire::LinkKind::relayRequest:
    case Wire::LinkKind::relayGrant:
    case Wire::LinkKind::relayDenied:
      handleRelayFrame(frame.kind, frame.payload, key, from, relayKey);
      return;
    case Wire::LinkKind::presence:
      handlePresence(frame.payload, frame.counter, key);
      return;
    case Wire::LinkKind::gossip:
      acceptGossip(frame.payload, key);
      return;
    case Wire::LinkKind::summary:
      answerSummary(frame.payload, key);
      return;
    case Wire::LinkKind::ids:
      handleIDs(frame.payload, key);
      return;
    case Wire::LinkKind::want:
      handleWant(frame.payload, key);
      return;
    case Wire::LinkKind::peers:
      handlePeers(frame.payload, key);
      return;
    case Wire::LinkKind::getPeers:
      answerGetPeers(key);
      return;
    case Wire::LinkKind::introduce:
      handleIntroduce(key, frame.payload);
      return;
    case Wire::LinkKind::introduced:
      handleIntroduced(frame.payload, key);
      return;
    default:
      if (Wire::isLedger(frame.kind)) {
        handleLedgerFrame(frame.kind, frame.payload, key);
        return;
      }
      handleFrameKind(frame.kind, frame, key, from, relayKey);
      return;
  }
}

void MeshNode::noteDirect(const Endpoint& from, Peer& peer, double now) {
  if (!from.isV4()) peer.lastDirect6 = now;
  const bool keepIPv6 = peer.endpoint && !peer.endpoint->isV4() && from.isV4() && *peer.endpoint != from &&
                        now - peer.lastDirect6 < ipv6Holds;
  if (!keepIPv6) peer.endpoint = from;
  peer.relay.reset();
  peer.lastDirect = now;
  peer.lan = peer.endpoint->isPrivate();
  probes_.erase(from);
}

void MeshNode::handlePong(const Data& key, std::uint64_t sent, std::uint64_t theirs) {
  const auto found = peers_.find(key);
  if (found == peers_.end()) return;
  const std::uint64_t now = wallMillis();
  if (sent < 1 || sent > now || now - sent >= pongMaxAgeMillis) return;
  Peer& peer = found->second;
  const auto d = static_cast<double>(now - sent);
  const double rtt = d / 1000;
  peer.rtt = peer.rtt ? 0.3 * rtt + 0.7 * *peer.rtt : rtt;
  // In double from the start: the peer's clock may be behind ours.
  const double offset = (static_cast<double>(theirs) - (static_cast<double>(sent) + d / 2)) / 1000;
  peer.offset = peer.offset ? 0.2 * offset + 0.8 * *peer.offset : offset;
}

void MeshNode::sendPing(const Data& to) {
  Data payload;
  appendBE<std::uint64_t>(payload, wallMillis());
  sendLink(Wire::LinkKind::ping, payload, to);
}

void MeshNode::dropLink(const Data& key, bool wanted) {
  const auto found = peers_.find(key);
  if (found == peers_.end()) return;
  Peer& peer = found->second;
  const bool wasLinked = peer.linked;
  peer.linked = false;
  peer.wanted = wanted;
  peer.relay.reset();
  peer.failedRelays.clear();
  peer.presence.reset();
  peer.attempts = 0;
  peer.introduced = false;
  peer.nextTry = clock_() + retryAfterDrop;
  if (wasLinked) {
    peer.exchange.reset();
    peer.exchangeSent = false;
    peer.secret.reset();
    peer.secretMine.reset();
    peer.theirExchange.reset();
    peer.pending.reset();
    peer.cardSent = false;
    if (onEvent) onEvent(MeshEvent{MeshEvent::Left{key}});
  }
  std::vector<Data> carried;
  for (const auto& [other, record] : peers_) {
    if (record.relay == key) carried.push_back(other);
  }
  for (const Data& other : carried) abandonRelay(other, key);
}

}  // namespace rivok
