#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "RivokNet/Core/DataHash.hpp"
#include "RivokNet/Store/ArchiveSlot.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

/// The archive's in-memory store: at most one signed record per slot under
/// per-writer, count and byte quotas, a three-level digest tree over the
/// slots, and the delivery book of the records this node wrote.
///
/// The tree has 16 top nodes of 16 mid nodes of 16 leaves; a slot's leaf is
/// the top 12 bits of `hi`. A node's digest is the wrapping count and the
/// wrapping sum of its records' marks, so equal contents give equal digests
/// whatever order they arrived in. A plain value, changed only on the node's
/// queue.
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

    Record() = default;
    /// Computes the id from `raw`.
    Record(Data raw, Data writer, std::uint8_t topic, std::uint64_t time);
    /// A later time wins; at equal times the larger id, so every node picks
    /// the same record whichever it saw first.
    bool isNewer(const Record& other) const;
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

  /// A slot and the version held in it, as the sync protocol lists them.
  struct Entry {
    ArchiveSlot slot;
    std::uint64_t version = 0;
    friend bool operator==(const Entry&, const Entry&) = default;
  };

  struct Delivery {
    std::unordered_map<Data, double, DataHash> takenBy;  // peer key → when seen holding it
    double lastOffered = 0.0;
    friend bool operator==(const Delivery&, const Delivery&) = default;
  };

  /// What became of an insertion.
  struct Outcome {
    enum class Kind { stored, held, writerFull, full };
    Kind kind = Kind::held;
    bool replaced = false;  // for `stored`: an older record of the slot gave way

    static Outcome stored(bool replaced) { return {Kind::stored, replaced}; }
    static Outcome held() { return {Kind::held, false}; }
    static Outcome writerFull() { return {Kind::writerFull, false}; }
    static Outcome full() { return {Kind::full, false}; }
    bool isStored() const { return kind == Kind::stored; }
    friend bool operator==(const Outcome&, const Outcome&) = default;
  };

  struct EntryList {
    std::vector<Entry> entries;
    bool more = false;  // the leaf holds further slots after these
    friend bool operator==(const EntryList&, const EntryList&) = default;
  };

  struct Comparison {
    std::vector<ArchiveSlot> want;
    std::vector<Entry> offer;
    friend bool operator==(const Comparison&, const Comparison&) = default;
  };

  std::int64_t count() const { return static_cast<std::int64_t>(held.size()); }
  std::int64_t writerCount() const { return static_cast<std::int64_t>(perWriter.size()); }
  bool isEmpty() const { return held.empty(); }
  const Record* record(const ArchiveSlot& slot) const;
  std::vector<ArchiveSlot> slots() const;
  std::vector<Record> records() const;
  std::optional<ArchiveSlot> slotOfID(const Data& id) const;

  Outcome insert(const Record& record, const ArchiveSlot& slot);
  std::optional<Record> remove(const ArchiveSlot& slot);
  /// The slots to remove so that only the `keep` newest records remain,
  /// newest of those first.
  std::vector<ArchiveSlot> oldest(std::int64_t keep) const;
  std::vector<ArchiveSlot> oldest(std::uint8_t topic, std::int64_t keep) const;

  // The digest tree.

  /// The first 8 bytes, big-endian, of SHA-256 over the slot's 16 bytes and
  /// the version as 8 bytes big-endian.
  static std::uint64_t mark(const ArchiveSlot& slot, std::uint64_t version);
  Digest root() const;
  /// The 16 digests below a node: level 0 node 0 (the top), level 1 nodes
  /// 0–15 (mid), level 2 nodes 0–255 (leaves); nothing otherwise.
  std::optional<std::array<Digest, 16>> digests(int level, int node) const;
  /// Child positions where a peer's 16 digests differ from ours; all 16 when
  /// we have none there or they did not send exactly 16.
  std::vector<int> differing(int level, int node, const std::vector<Digest>& theirs) const;
  EntryList entries(int leaf, const ArchiveSlot& from, std::int64_t limit) const;
  /// Of a peer's entries, the slots we lack or hold older, in their order.
  std::vector<ArchiveSlot> wanted(const std::vector<Entry>& theirs) const;
  /// A peer's entries for part of a leaf against ours: what to fetch and
  /// what they lack. With `more`, only slots up to their last are judged.
  Comparison compare(const std::vector<Entry>& theirs, int leaf, const ArchiveSlot& from, bool more) const;
  void adjustDigests(std::uint32_t leaf, std::uint64_t mark, int delta);

  // The delivery book of a node's own records (times in seconds).

  /// The record's slot when `peer` newly holds it; nothing otherwise.
  std::optional<ArchiveSlot> noteTaken(const Data& id, const Data& peer, double at);
  /// Whether `peer`, holding `version` or newer, newly counts as a taker.
  bool noteHeld(const ArchiveSlot& slot, std::uint64_t version, const Data& peer, double at);
  void noteOffered(const ArchiveSlot& slot, double at);
  void restore(const Delivery& delivery, const ArchiveSlot& slot, const Data& id);
  bool isSettled(const ArchiveSlot& slot, double now, std::int64_t copies, double alone) const;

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

template <>
struct std::hash<rivok::ArchiveStore::Entry> {
  std::size_t operator()(const rivok::ArchiveStore::Entry& entry) const noexcept {
    const std::size_t h = std::hash<rivok::ArchiveSlot>{}(entry.slot);
    return h ^ (std::hash<std::uint64_t>{}(entry.version) + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2));
  }
};
