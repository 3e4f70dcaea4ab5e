#include <algorithm>
#include <cmath>
#include <tuple>

#include "RivokNet/Mesh/MeshNode.hpp"

// Peer exchange on links: what a node tells its peers about the others it is
// linked to, the observer's crawl, and taking in the lists it is sent without
// letting one peer flood its table.

namespace rivok {

namespace {

constexpr std::size_t offerLimit = 24;
constexpr std::size_t peersPayloadLimit = 1136;
constexpr std::size_t getPeersAnswerFrames = 4;
constexpr float exchangeNear = 400;
constexpr std::int64_t crowdedChannel = 8;
constexpr double exchangeGap = 2;
constexpr double crowdedExchangeGap = 6;
constexpr double crowdedAfterRunning = 30;
constexpr std::size_t exchangeRecipients = 6;
constexpr std::size_t relayExchangeRecipients = 24;
constexpr std::int64_t crawlSmall = 500;
constexpr std::int64_t crawlSmallDivisor = 15;
constexpr std::int64_t crawlLargeDivisor = 45;
constexpr double reachesKeptFor = 150;
constexpr std::size_t reachesKept = 64;
constexpr std::int64_t learnedTotalPeer = 4096;
constexpr std::int64_t learnedTotalOther = 20000;
constexpr std::int64_t learnedByPeer = 256;
constexpr std::int64_t learnedByOther = 4096;

bool listsAsObserver(const MeshNode::Peer& peer) {
  return peer.card && peer.card->role == NodeRole::observer;
}

}  // namespace

std::optional<PeerEntry> MeshNode::peerEntry(const Peer& peer) {
  std::vector<Endpoint> all;
  if (peer.endpoint) all.push_back(*peer.endpoint);
  for (const Endpoint& candidate : peer.candidates) {
    if (std::find(all.begin(), all.end(), candidate) == all.end()) all.push_back(candidate);
  }
  std::vector<Endpoint> kept;
  std::copy_if(all.begin(), all.end(), std::back_inserter(kept),
               [](const Endpoint& e) { return e.isGlobal(); });
  // One private or link-local address helps peers on the same network.
  const auto local = std::find_if(all.begin(), all.end(),
                                  [](const Endpoint& e) { return !e.isGlobal() && !e.isLoopback(); });
  if (local != all.end()) kept.push_back(*local);
  if (kept.empty()) return std::nullopt;
  if (kept.size() > PeerEntry::maxEndpoints) kept.resize(PeerEntry::maxEndpoints);
  PeerEntry entry;
  entry.key = peer.key;
  entry.role = peer.card ? peer.card->role : NodeRole::peer;
  entry.relays = peer.relays;
  entry.channel = peer.channel;
  entry.position = peer.position;
  entry.endpoints = std::move(kept);
  return entry;
}

std::vector<PeerEntry> MeshNode::peerEntries(const Data& recipient, std::size_t limit) {
  const auto found = peers_.find(recipient);
  const std::uint8_t channel = found != peers_.end() ? found->second.channel : 0;
  const float position = found != peers_.end() ? found->second.position : 0;
  // A sort key, not a pairwise rule: peers on the recipient's channel at a
  // finite distance first, nearest first, then relay-capable ones. An
  // infinite or NaN distance falls into the second group, so the order stays
  // strict and weak.
  struct Ranked {
    bool elsewhere;
    float distance;
    bool noRelays;
    const Peer* peer;
  };
  std::vector<Ranked> ranked;
  for (const Peer* peer : activePeers()) {
    if (peer->relay || !peer->endpoint || listsAsObserver(*peer) || peer->key == recipient) continue;
    const float distance = std::fabs(peer->position - position);
    const bool near = channel != 0 && peer->channel == channel && std::isfinite(distance);
    ranked.push_back({!near, near ? distance : 0.0f, !peer->relays, peer});
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    return std::tie(a.elsewhere, a.distance, a.noRelays) < std::tie(b.elsewhere, b.distance, b.noRelays);
  });
  if (ranked.size() > limit) ranked.resize(limit);
  std::vector<PeerEntry> entries;
  for (const Ranked& r : ranked) {
    if (auto entry = peerEntry(*r.peer)) entries.push_back(std::move(*entry));
  }
  return entries;
}

void MeshNode::sendEntries(Wire::LinkKind kind, std::span<const PeerEntry> entries, const Data& to) {
  const PeerEntry::Encoded encoded = PeerEntry::encode(entries, peersPayloadLimit);
  if (encoded.count > 0) sendLink(kind, encoded.data, to);
}

void MeshNode::exchangePeers(double now) {
  if (card_.role == NodeRole::observer) return;
  const std::vector<Peer*> active = activePeers();
  std::int64_t near = 0;
  for (const Peer* peer : active) {
    if (channel_ != 0 && peer->channel == channel_ &&
        ringDistance(position_, peer->position, channel_) < exchangeNear) {
      ++near;
    }
  }
  double gap = exchangeGap;
  if (card_.role != NodeRole::relay && near >= crowdedChannel && now - startedAt_ >= crowdedAfterRunning) {
    gap = crowdedExchangeGap;
  }
  if (now - lastPEX_ <= gap) return;
  lastPEX_ = now;

  std::vector<Data> recipients;
  for (const Peer* peer : active) {
    if (!listsAsObserver(*peer) && !peer->relay) recipients.push_back(peer->key);
  }
  for (std::size_t i = recipients.size(); i > 1; --i) {
    std::swap(recipients[i - 1], recipients[randomBelow(i)]);
  }
  const std::size_t count = card_.role == NodeRole::relay ? relayExchangeRecipients : exchangeRecipients;
  if (recipients.size() > count) recipients.resize(count);
  for (const Data& key : recipients) {
    sendEntries(Wire::LinkKind::peers, peerEntries(key, offerLimit), key);
  }
}

void MeshNode::sendPeers(const Data& to) {
  if (card_.role == NodeRole::observer) return;
  const auto found = peers_.find(to);
  if (found == peers_.end() || listsAsObserver(found->second)) return;
  sendEntries(Wire::LinkKind::peers, peerEntries(to, offerLimit), to);
}

void MeshNode::answerGetPeers(const Data& from) {
  std::vector<PeerEntry> entries;
  for (const auto& [key, peer] : peers_) {
    if (!peer.linked || peer.relay || !peer.endpoint || listsAsObserver(peer) || key == from) continue;
    if (auto entry = peerEntry(peer)) entries.push_back(std::move(*entry));
  }
  std::span<const PeerEntry> rest(entries);
  for (std::size_t frame = 0; frame < getPeersAnswerFrames && !rest.empty(); ++frame) {
    const PeerEntry::Encoded encoded = PeerEntry::encode(rest, peersPayloadLimit);
    if (encoded.count == 0) return;
    sendLink(Wire::LinkKind::peers, encoded.data, from);
    rest = rest.subspan(encoded.count);
  }
}

void MeshNode::askForPeers(double) {
  std::vector<Data> listed;
  for (const auto& [key, peer] : peers_) {
    if (peer.linked && !listsAsObserver(peer)) listed.push_back(key);
  }
  const auto a = static_cast<std::int64_t>(listed.size());
  if (a == 0) return;
  const std::int64_t n =
      std::max<std::int64_t>(1, a / (a <= crawlSmall ? crawlSmallDivisor : crawlLargeDivisor));
  for (std::int64_t i = 0; i < n; ++i) {
    sendLink(Wire::LinkKind::getPeers, ByteView(), listed[static_cast<std::size_t>((crawlIndex_ + i) % a)]);
  }
  crawlIndex_ = (crawlIndex_ + n) % a;
}

bool MeshNode::isBanned(const Data& key, double now) const {
  const auto ban = defences_.banned.find(key);
  return ban != defences_.banned.end() && ban->second > now;
}

MeshNode::Peer* MeshNode::learnPeer(const Data& key, const Data& teacher, const std::string& source,
                                    double now) {
  const auto found = peers_.find(key);
  if (found != peers_.end()) return &found->second;
  const bool plain = card_.role == NodeRole::peer;
  std::int64_t& byTeacher = learned_.by[teacher];
  if (learned_.total >= (plain ? learnedTotalPeer : learnedTotalOther) ||
      byTeacher >= (plain ? learnedByPeer : learnedByOther)) {
    return nullptr;
  }
  ++learned_.total;
  ++byTeacher;
  Peer& peer = peers_.try_emplace(key, key, source, now).first->second;
  peer.learnedFrom = teacher;
  return &peer;
}

void MeshNode::handlePeers(ByteView payload, const Data& from) {
  const double now = clock_();
  const Data& own = identity_.publicKey();
  const auto sender = peers_.find(from);
  const bool allowPrivate = sender != peers_.end() && sender->second.lan;
  const std::vector<PeerEntry> entries = PeerEntry::decode(payload);

  if (card_.role == NodeRole::observer && sender != peers_.end()) {
    auto& reaches = sender->second.reaches;
    for (const PeerEntry& entry : entries) {
      if (entry.key.size() == 32 && entry.key != own) reaches[entry.key] = now;
    }
    std::erase_if(reaches, [now](const auto& item) { return now - item.second >= reachesKeptFor; });
    if (reaches.size() > reachesKept) {
      std::vector<std::pair<double, Data>> byTime;
      for (const auto& [key, at] : reaches) byTime.emplace_back(at, key);
      std::sort(byTime.begin(), byTime.end(), std::greater<>());
      byTime.resize(reachesKept);
      reaches.clear();
      for (auto& [at, key] : byTime) reaches.emplace(std::move(key), at);
    }
  }

  for (const PeerEntry& entry : entries) {
    if (entry.key.size() != 32 || entry.key == own || isBanned(entry.key, now)) continue;
    Peer* peer = learnPeer(entry.key, from, "pex", now);
    if (!peer) continue;
    noteRecentKey(from, peer->via);
    if (!peer->linked) {
      mergeEndpoints(entry.endpoints, *peer, allowPrivate);
      peer->channel = entry.channel;
      peer->position = entry.position;
      peer->relays = entry.relays;
    }
  }
}

void MeshNode::rebuildLearned() {
  learned_ = Learned();
  for (const auto& [key, peer] : peers_) {
    if (peer.linked) continue;
    ++learned_.total;
    if (peer.learnedFrom) ++learned_.by[*peer.learnedFrom];
  }
}

}  // namespace rivok
