// Lookups and announcements of MainlineDHT: "get_peers" towards an
// info-hash, at most 4 queries in flight among the 16 closest candidates,
// and "announce_peer" to the 8 closest token holders at the end.

#include <algorithm>
#include <unordered_set>

#include "RivokNet/Discovery/BValue.hpp"
#include "RivokNet/Discovery/MainlineDHT.hpp"

namespace rivok {

namespace {

constexpr std::size_t lookupStartNodes = 24;
constexpr std::size_t lookupRoutersBelow = 8;  // routers join a start with 7 known nodes or fewer
constexpr std::size_t lookupMaxCandidates = 64;
constexpr std::size_t lookupAskAmong = 16;
constexpr int lookupMaxInFlight = 4;
constexpr std::size_t lookupIdleWindow = 8;
constexpr double lookupIdleAfter = 1;
constexpr double lookupTimeLimit = 25;
constexpr std::size_t lookupAnnounceTo = 8;

}  // namespace

void MainlineDHT::lookup(ByteView infoHash, bool announce) {
  Data target(infoHash.begin(), infoHash.end());
  if (target.size() != idSize || lookups_.contains(target)) return;
  std::vector<Node> candidates;
  for (const auto& [ep, entry] : table_) {
    if (entry.node.hasKnownID()) candidates.push_back(entry.node);
  }
  sortByCloseness(candidates, target);
  if (candidates.size() > lookupStartNodes) candidates.resize(lookupStartNodes);
  if (candidates.size() < lookupRoutersBelow) {
    for (const auto& router : routerEndpoints_) {
      const bool known = std::any_of(candidates.begin(), candidates.end(),
                                     [&](const Node& node) { return node.ep == router; });
      if (!known) candidates.push_back(Node{{}, router});
    }
  }
  Lookup fresh;
  fresh.target = target;
  fresh.announce = announce;
  fresh.candidates = std::move(candidates);
  fresh.startedAt = clock_();
  lookups_.emplace(target, std::move(fresh));
  advance(target);
}

bool MainlineDHT::isLooking(ByteView infoHash) const {
  return lookups_.contains(Data(infoHash.begin(), infoHash.end()));
}

void MainlineDHT::advance(const Data& target) {
  auto found = lookups_.find(target);
  if (found == lookups_.end() || found->second.inFlight > lookupMaxInFlight - 1) return;
  // A copy: sending may call back into the owner.
  std::vector<Endpoint> closest;
  for (std::size_t i = 0; i < found->second.candidates.size() && i < lookupAskAmong; ++i) {
    closest.push_back(found->second.candidates[i].ep);
  }
  for (const auto& ep : closest) {
    found = lookups_.find(target);
    if (found == lookups_.end()) return;
    Lookup& lookup = found->second;
    if (lookup.inFlight >= lookupMaxInFlight) return;
    if (!lookup.queried.insert(ep).second) continue;
    ++lookup.inFlight;
    sendQuery("get_peers", {{"info_hash", BValue::bytes(target)}}, ep, Query::Kind::getPeers, target);
  }
}

void MainlineDHT::lookupResponse(const Data& target, const BValue& r, const Endpoint& from,
                                 const std::vector<Node>& nodes) {
  auto found = lookups_.find(target);
  if (found == lookups_.end()) return;
  Lookup& lookup = found->second;
  --lookup.inFlight;

  Node answering{{}, from};
  if (const auto id = r["id"]; id && id->asBytes() != nullptr) answering.id = *id->asBytes();
  if (const auto token = r["token"]; token && token->asBytes() != nullptr) {
    lookup.tokens.insert_or_assign(answering, *token->asBytes());
  }

  std::vector<Endpoint> fresh;
  if (const auto values = r["values"]; values && values->asList() != nullptr) {
    for (const BValue& element : *values->asList()) {
      const Data* bytes = element.asBytes();
      if (bytes == nullptr) continue;
      const auto peer = Endpoint::fromCompact(*bytes);
      if (!peer || peer->family() != family_ || !acceptable(*peer)) continue;
      if (lookup.peers.insert(*peer).second) fresh.push_back(*peer);
    }
  }

  // A set of the endpoints held, so an answer stuffed with thousands of
  // nodes costs linear time before the cut to 64.
  std::unordered_set<Endpoint> held;
  for (const auto& candidate : lookup.candidates) held.insert(candidate.ep);
  for (const auto& node : nodes) {
    if (lookup.queried.contains(node.ep) || !held.insert(node.ep).second) continue;
    lookup.candidates.push_back(node);
  }
  sortByCloseness(lookup.candidates, target);
  if (lookup.candidates.size() > lookupMaxCandidates) lookup.candidates.resize(lookupMaxCandidates);

  if (!fresh.empty()) {
    stats_.peersFound += static_cast<std::int64_t>(fresh.size());
    if (onPeers) onPeers(target, fresh);
  }
  advance(target);
}

void MainlineDHT::lookupFailure(const Data& target) {
  auto found = lookups_.find(target);
  if (found == lookups_.end()) return;
  --found->second.inFlight;
  advance(target);
}

void MainlineDHT::endLookups(double now) {
  std::vector<Data> ended;
  for (const auto& running : lookups_) {
    // Not a structured binding: Clang 14 cannot capture one in the lambda below.
    const Lookup& lookup = running.second;
    const double age = now - lookup.startedAt;
    bool idle = false;
    if (lookup.inFlight < 1 && age > lookupIdleAfter) {
      if (lookup.candidates.empty()) {
        idle = true;
      } else if (!lookup.queried.empty()) {
        const std::size_t window = std::min(lookupIdleWindow, lookup.candidates.size());
        idle = std::all_of(lookup.candidates.begin(),
                           lookup.candidates.begin() + static_cast<std::ptrdiff_t>(window),
                           [&](const Node& node) { return lookup.queried.contains(node.ep); });
      }
    }
    if (idle || age > lookupTimeLimit) ended.push_back(running.first);
  }
  for (const auto& target : ended) finish(target);
}

void MainlineDHT::finish(const Data& target) {
  auto found = lookups_.find(target);
  if (found == lookups_.end()) return;
  Lookup lookup = std::move(found->second);
  lookups_.erase(found);
  ++stats_.lookupsDone;
  if (!lookup.announce) return;

  std::vector<Node> holders;
  for (const auto& [node, token] : lookup.tokens) {
    if (node.hasKnownID()) holders.push_back(node);
  }
  // Ties and the hash map's order must not decide who is asked.
  std::sort(holders.begin(), holders.end(), [](const Node& a, const Node& b) {
    if (a.ep != b.ep) return a.ep < b.ep;
    return a.id < b.id;
  });
  sortByCloseness(holders, target);
  if (holders.size() > lookupAnnounceTo) holders.resize(lookupAnnounceTo);
  for (const auto& node : holders) {
    sendQuery("announce_peer",
              {{"info_hash", BValue::bytes(target)},
               {"port", BValue::integer(announcePort)},
               {"implied_port", BValue::integer(1)},
               {"token", BValue::bytes(lookup.tokens.at(node))}},
              node.ep, Query::Kind::announce, target);
  }
}

}  // namespace rivok
