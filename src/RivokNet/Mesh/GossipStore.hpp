#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "RivokNet/Core/DataHash.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

/// The mesh node's memory of signed gossip items: which ids it has seen, and
/// the durable items it holds for reconciliation. These are its fields with
/// their initial values; the operations come with the mesh node.
struct GossipStore {
  /// One held item.
  struct Entry {
    Data raw;  // the whole signed item packet
    std::uint8_t channel = 0;
    bool everywhere = false;
    std::uint64_t time = 0;  // milliseconds, the writer's clock
    Data writer;
    friend bool operator==(const Entry&, const Entry&) = default;
  };

  GossipStore(double keep, double bucketSeconds) : keep(keep), bucketSeconds(bucketSeconds) {}

  double keep;           // seconds a durable item is held, from its own time stamp
  double bucketSeconds;  // width of a time bucket
  double maxAhead = 120.0;
  std::int64_t maxEntries = 5000;
  std::int64_t maxPerWriter = 100;
  std::int64_t maxBytes = 4000000;
  std::unordered_map<Data, std::int64_t, DataHash> perWriter;
  std::int64_t bytes = 0;
  std::unordered_map<Data, double, DataHash> seen;
  std::unordered_map<Data, Entry, DataHash> entries;
  std::unordered_map<std::uint32_t, std::unordered_set<Data, DataHash>> buckets;
};

}  // namespace rivok
