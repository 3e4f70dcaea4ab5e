#pragma once

// Test targets only: loopback addresses for the DHT client (the interop probe
// talks to DHT nodes on 127.0.1.x) and a look inside its state. The
// application never includes this header, so it cannot widen the rule.
#if !defined(RIVOK_TEST_BUILD)
#error "MainlineDHTTestHooks.hpp belongs to test targets only"
#endif

#include <cstddef>
#include <optional>
#include <vector>

#include "RivokNet/Discovery/MainlineDHT.hpp"

namespace rivok {

struct MainlineDHTTestHooks {
  static void allowLoopback(MainlineDHT& dht) { dht.addressRule_ = MainlineDHT::AddressRule::loopbackToo; }

  static std::size_t tableSize(const MainlineDHT& dht) { return dht.table_.size(); }
  static std::size_t pendingCount(const MainlineDHT& dht) { return dht.pending_.size(); }
  static std::size_t lookupCount(const MainlineDHT& dht) { return dht.lookups_.size(); }

  /// The table's entry for an endpoint: its node and seen time.
  static std::optional<std::pair<MainlineDHT::Node, double>> entry(const MainlineDHT& dht,
                                                                   const Endpoint& ep) {
    const auto found = dht.table_.find(ep);
    if (found == dht.table_.end()) return std::nullopt;
    return std::make_pair(found->second.node, found->second.seen);
  }

  static std::vector<MainlineDHT::Node> candidates(const MainlineDHT& dht, const Data& target) {
    const auto found = dht.lookups_.find(target);
    return found == dht.lookups_.end() ? std::vector<MainlineDHT::Node>{} : found->second.candidates;
  }
  /// Whether the running lookup of `target` announces; none when none runs.
  static std::optional<bool> announces(const MainlineDHT& dht, const Data& target) {
    const auto found = dht.lookups_.find(target);
    if (found == dht.lookups_.end()) return std::nullopt;
    return found->second.announce;
  }
  static int inFlight(const MainlineDHT& dht, const Data& target) {
    const auto found = dht.lookups_.find(target);
    return found == dht.lookups_.end() ? 0 : found->second.inFlight;
  }
  /// The largest candidate list and in-flight count among running lookups.
  static std::pair<std::size_t, int> lookupPeaks(const MainlineDHT& dht) {
    std::size_t candidates = 0;
    int inFlight = 0;
    for (const auto& [target, lookup] : dht.lookups_) {
      candidates = std::max(candidates, lookup.candidates.size());
      inFlight = std::max(inFlight, lookup.inFlight);
    }
    return {candidates, inFlight};
  }
};

}  // namespace rivok
