#include <bit>

#include "RivokNet/Mesh/MeshNode.hpp"

// Presence: where this rider is, sent on links at a rate that follows how
// much the peer cares, and the latest presence each peer sent us.

namespace rivok {

namespace {

constexpr std::size_t presenceHeader = 5;
constexpr std::uint32_t presenceExponentBits = 0x7F800000;

}  // namespace

std::optional<double> MeshNode::presenceInterval(const Peer& peer) const {
  if (!presence_ || channel_ == 0 || !peer.linked) return std::nullopt;
  if (peer.card && peer.card->role == NodeRole::observer) return 2.0;
  if (peer.card && peer.card->role == NodeRole::relay) return 10.0;
  const bool sameChannel = peer.channel == channel_;
  const float d = ringDistance(position_, peer.position, channel_);
  if (!peer.relay) {
    if (!sameChannel) return 6.0;
    if (d < 60) return 0.25;
    if (d < 400) return 0.5;
    return 1.5;
  }
  if (!sameChannel) return 12.0;
  if (!nearRelayed_.contains(peer.key)) return 3.0;
  if (d < 60) return 0.5;
  return 1.0;
}

void MeshNode::sendPresence(double now) {
  if (!presence_) return;
  std::vector<Data> due;
  for (auto& [key, peer] : peers_) {
    const auto interval = presenceInterval(peer);
    if (!interval || now - peer.lastPresenceSent < *interval) continue;
    peer.lastPresenceSent = now;
    due.push_back(key);
  }
  if (due.empty()) return;
  // Built once per tick and shared by every peer due in it.
  Data payload;
  payload.reserve(presenceHeader + presence_->size());
  payload.push_back(channel_);
  appendBE<std::uint32_t>(payload, std::bit_cast<std::uint32_t>(position_));
  payload.insert(payload.end(), presence_->begin(), presence_->end());
  for (const Data& key : due) sendLink(Wire::LinkKind::presence, payload, key);
}

void MeshNode::handlePresence(ByteView payload, std::uint32_t counter, const Data& from) {
  const auto found = peers_.find(from);
  if (found == peers_.end() || payload.size() < presenceHeader) return;
  const std::uint32_t bits = readBE<std::uint32_t>(payload, 1);
  // Infinite or not a number: no place on any course.
  if ((bits & presenceExponentBits) == presenceExponentBits) return;
  Peer& peer = found->second;
  if (peer.presence && peer.presenceCounter >= counter) return;
  peer.presenceCounter = counter;
  peer.channel = payload[0];
  peer.position = std::bit_cast<float>(bits);
  peer.presence = Data(payload.begin() + presenceHeader, payload.end());
  peer.presenceAt = clock_();
}

}  // namespace rivok
