#include <algorithm>

#include "RivokNet/Mesh/MeshNode.hpp"

// Reconciliation of durable items with linked peers on our channel: digests
// of the newest buckets, ranges of ids where they differ, and the items each
// side lacks. Every amount is capped per frame and per pass, so one frame
// never sets off unbounded work; what a pass leaves over, the next picks up.

namespace rivok {

namespace {

constexpr std::size_t summaryPeersAsPeer = 2;
constexpr std::size_t summaryPeersOtherwise = 4;
constexpr std::int64_t summaryDigests = 48;
constexpr std::size_t answeredBuckets = 6;
constexpr std::int64_t idsPerRange = 120;
constexpr int idsFramesPerSummary = 12;
constexpr std::size_t itemsPerIDs = 30;
constexpr std::size_t wantedPerFrame = 130;
constexpr std::size_t itemsPerWant = 40;

}  // namespace

void MeshNode::sendSummaries() {
  const bool asPeer = card_.role == NodeRole::peer;
  if (asPeer && channel_ == 0) return;
  std::vector<std::pair<Data, std::uint8_t>> candidates;
  for (const Peer* peer : activePeers()) {
    if (!asPeer) {
      if (peer->channel != 0) candidates.emplace_back(peer->key, peer->channel);
    } else if (peer->channel == channel_ || (peer->card && peer->card->role == NodeRole::relay)) {
      candidates.emplace_back(peer->key, channel_);
    }
  }
  // Fisher–Yates over the node's random source, so seeded runs repeat.
  for (std::size_t i = candidates.size(); i > 1; --i) {
    std::swap(candidates[i - 1], candidates[randomBelow(i)]);
  }
  candidates.resize(std::min(candidates.size(), asPeer ? summaryPeersAsPeer : summaryPeersOtherwise));
  for (const auto& [key, channel] : candidates) {
    const Data payload = GossipStore::encode(store_.summary(channel, summaryDigests), channel);
    sendLink(Wire::LinkKind::summary, payload, key);
  }
}

void MeshNode::answerSummary(ByteView payload, const Data& from) {
  const auto summary = GossipStore::decodeSummary(payload);
  if (!summary) return;
  const auto& [channel, digests] = *summary;
  const std::vector<std::uint32_t> buckets = store_.differing(digests, channel);
  int sent = 0;
  for (std::size_t b = 0; b < std::min(buckets.size(), answeredBuckets); ++b) {
    for (const GossipStore::IDRange& range : store_.ranges(buckets[b], channel, idsPerRange)) {
      if (sent >= idsFramesPerSummary) return;
      sendLink(Wire::LinkKind::ids, GossipStore::encode(range, channel), from);
      ++sent;
    }
  }
}

void MeshNode::handleIDs(ByteView payload, const Data& from) {
  const auto decoded = GossipStore::decodeRange(payload);
  if (!decoded) return;
  const auto& [channel, range] = *decoded;
  const GossipStore::Reconciled result = store_.reconcile(range, channel);
  const std::size_t count = std::min(result.send.size(), itemsPerIDs);
  for (std::size_t i = 0; i < count; ++i) sendStoredItem(result.send[i], from);
  if (!result.want.empty()) {
    sendLink(Wire::LinkKind::want, GossipStore::encode(result.want, wantedPerFrame), from);
  }
}

void MeshNode::handleWant(ByteView payload, const Data& from) {
  const std::vector<Data> ids = GossipStore::decodeWanted(payload);
  const std::size_t count = std::min(ids.size(), itemsPerWant);
  for (std::size_t i = 0; i < count; ++i) sendStoredItem(ids[i], from);
}

void MeshNode::sendStoredItem(const Data& id, const Data& to) {
  const auto found = store_.entries.find(id);
  if (found == store_.entries.end()) return;
  // Hop count 0: an item sent to mend a gap goes no further.
  Data payload{0};
  payload.insert(payload.end(), found->second.raw.begin(), found->second.raw.end());
  sendLink(Wire::LinkKind::gossip, payload, to);
}

}  // namespace rivok
