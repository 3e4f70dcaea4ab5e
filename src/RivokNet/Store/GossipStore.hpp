#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "RivokNet/Core/DataHash.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

/// The mesh node's memory of signed gossip items: which ids it has seen, and
/// the durable items it holds for reconciliation, filed by time bucket.
///
/// Nothing is ever evicted to make room: at a limit the new item is refused,
/// and held items leave only when `prune` finds them older than `keep`. The
/// store has no clock; every operation that needs the time is given it. It is
/// a plain value, changed only on the node's queue.
struct GossipStore {
  static constexpr std::size_t idSize = 8;

  /// One held item.
  struct Entry {
    Data raw;  // the whole signed item packet
    std::uint8_t channel = 0;
    bool everywhere = false;
    std::uint64_t time = 0;  // milliseconds, the writer's clock
    Data writer;
    friend bool operator==(const Entry&, const Entry&) = default;
  };

  /// One time bucket's items that count for a channel.
  struct Digest {
    std::uint32_t bucket = 0;
    std::uint16_t count = 0;     // wraps
    std::uint64_t checksum = 0;  // exclusive or of the ids read big-endian
    friend bool operator==(const Digest&, const Digest&) = default;
  };

  /// A stretch of the id space of one bucket and the sender's ids in it.
  /// The ranges of one bucket tile the whole space: each `upTo` is the next
  /// range's `from`, and the last ends at the top id.
  struct IDRange {
    std::uint32_t bucket = 0;
    Data from;
    Data upTo;
    std::vector<Data> ids;

    /// Whether `id` falls in the range; the last range (the one ending at
    /// the top id) also covers the top id and whatever sorts after it.
    bool covers(const Data& id) const;
    friend bool operator==(const IDRange&, const IDRange&) = default;
  };

  /// What to send a range's sender and what to ask it for.
  struct Reconciled {
    std::vector<Data> send;
    std::vector<Data> want;
    friend bool operator==(const Reconciled&, const Reconciled&) = default;
  };

  GossipStore(double keep, double bucketSeconds) : keep(keep), bucketSeconds(bucketSeconds) {}

  /// The 8-byte id of an item packet: the first bytes of its SHA-256.
  static Data id(ByteView raw);
  /// The lowest and highest ids, bounds of every range.
  static Data zeroID() { return Data(idSize, 0x00); }
  static Data topID() { return Data(idSize, 0xFF); }

  /// Offers one item (`time` in milliseconds, `now` in wall-clock seconds).
  /// False when the id was seen before; true otherwise, whether or not the
  /// item was held.
  bool insert(const Data& id, const Data& raw, std::uint8_t channel, bool everywhere, bool durable,
              std::uint64_t time, double now, const Data& writer);
  /// Whether the id was offered (not whether its item is held).
  bool contains(const Data& id) const { return seen.contains(id); }
  /// The raw packet of a held item.
  std::optional<Data> raw(const Data& id) const;
  std::int64_t count() const { return static_cast<std::int64_t>(entries.size()); }
  /// Drops the items older than `keep` and forgets old ids.
  void prune(double now);
  /// The bucket of a time stamp in milliseconds.
  std::uint32_t bucketOf(std::uint64_t time) const;

  // Reconciliation, one channel at a time. An item counts for a channel when
  // it is marked everywhere or belongs to that channel.

  /// Digests of the newest buckets holding an item for the channel, newest
  /// first, stopping once `limit` are listed.
  std::vector<Digest> summary(std::uint8_t channel, std::int64_t limit) const;
  /// Buckets where a peer's summary and ours disagree, highest first.
  std::vector<std::uint32_t> differing(const std::vector<Digest>& theirs, std::uint8_t channel) const;
  /// The bucket's ids that count for the channel, ascending.
  std::vector<Data> ids(std::uint32_t bucket, std::uint8_t channel) const;
  /// Those ids cut into ranges of at most `size` (at least 1) ids.
  std::vector<IDRange> ranges(std::uint32_t bucket, std::uint8_t channel, std::int64_t size) const;
  /// What the range's sender lacks of ours, and which of its ids we never saw.
  Reconciled reconcile(const IDRange& range, std::uint8_t channel) const;

  // The payloads of the summary, ids and want link frames.

  static constexpr std::size_t maxSummaryDigests = 80;
  static constexpr std::size_t maxRangeIDs = 255;

  static Data encode(const std::vector<Digest>& summary, std::uint8_t channel);
  static std::optional<std::pair<std::uint8_t, std::vector<Digest>>> decodeSummary(ByteView payload);
  static Data encode(const IDRange& range, std::uint8_t channel);
  static std::optional<std::pair<std::uint8_t, IDRange>> decodeRange(ByteView payload);
  /// The 8-byte ids among `wanted`, at most `limit` (at most 255) of them.
  static Data encode(const std::vector<Data>& wanted, std::size_t limit);
  /// Never fails: a short payload gives the ids it holds whole.
  static std::vector<Data> decodeWanted(ByteView payload);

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

 private:
  static bool countsFor(const Entry& entry, std::uint8_t channel) {
    return entry.everywhere || entry.channel == channel;
  }
};

}  // namespace rivok
