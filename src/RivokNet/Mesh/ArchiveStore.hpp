#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "RivokNet/Core/DataHash.hpp"
#include "RivokNet/Mesh/ArchiveSlot.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

/// The archive's in-memory store: at most one signed record per slot under
/// per-writer, count and byte quotas, a three-level digest tree over the
/// slots, and the delivery book of the records this node wrote. These are its
/// fields with their initial values; the operations come with the archive.
struct ArchiveStore {
  static constexpr std::size_t leafCount = 4096;
  static constexpr std::size_t midCount = 256;
  static constexpr std::size_t topCount = 16;

  struct Record {
    Data raw;  // the signed record as given; what the store keeps and serves
    Data id;   // the first 8 bytes of SHA-256 of `raw`
    Data writer;
    std::uint8_t topic = 0;
    std::uint64_t time = 0;  // the record's version
    friend bool operator==(const Record&, const Record&) = default;
  };

  struct Held {
    Record record;
    std::uint64_t mark = 0;  // the record's digest mark
    friend bool operator==(const Held&, const Held&) = default;
  };

  struct Digest {
    std::uint32_t count = 0;
    std::uint64_t sum = 0;
    friend bool operator==(const Digest&, const Digest&) = default;
  };

  struct Delivery {
    std::unordered_map<Data, double, DataHash> takenBy;  // peer key → when seen holding it
    double lastOffered = 0.0;
    friend bool operator==(const Delivery&, const Delivery&) = default;
  };

  std::int64_t maxPerWriter = 5000;
  std::int64_t maxRecords = 20000000;
  /// Writers under the larger quota; empty means none.
  std::function<bool(const Data& key)> exempt;
  std::int64_t maxPerExempt = 2000000;
  std::int64_t maxBytes = 8000000000;
  bool tracksDeliveries = false;
  std::unordered_map<ArchiveSlot, Held> held;
  std::unordered_map<Data, std::int64_t, DataHash> perWriter;
  std::unordered_map<std::uint8_t, std::int64_t> perTopic;
  std::int64_t bytes = 0;
  std::vector<std::vector<ArchiveSlot>> leaves = std::vector<std::vector<ArchiveSlot>>(leafCount);
  std::vector<Digest> leafDigests = std::vector<Digest>(leafCount);
  std::vector<Digest> midDigests = std::vector<Digest>(midCount);
  std::vector<Digest> topDigests = std::vector<Digest>(topCount);
  std::unordered_map<Data, ArchiveSlot, DataHash> byID;
  std::unordered_map<ArchiveSlot, Delivery> deliveries;
};

}  // namespace rivok
