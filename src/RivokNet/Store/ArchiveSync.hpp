#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "RivokNet/Core/DataHash.hpp"
#include "RivokNet/Core/TokenBucket.hpp"
#include "RivokNet/Store/ArchiveSlot.hpp"
#include "RivokNet/Store/ArchiveStore.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

/// The pulling side of archive sync: in rounds, walks the digest tree of
/// other archive servers wherever it differs from ours, lists the slots of
/// the differing leaves and fetches what is missing or older here.
///
/// It does no input or output: the owner sends the asks it hands out and
/// passes the answers back in. Asks are queued per source and used last in,
/// first out, so the walk goes depth first; at most `window` are in flight
/// and they leave at the pace of `rate`. Times are seconds on the owner's
/// clock. Used only on the node's queue.
struct ArchiveSync {
  /// Wanted slots (queued gets and gather) at which a source is asked for no
  /// further entries until its gets drain: a peer that answers every entries
  /// ask with fresh slots cannot grow our queues without bound.
  static constexpr std::size_t maxWantedPerSource = 4096;
  static constexpr std::size_t maxGetSize = 70;

  struct Ask {
    struct Digests {
      std::uint8_t level = 0;
      std::uint16_t node = 0;
      friend bool operator==(const Digests&, const Digests&) = default;
    };
    struct Entries {
      std::uint16_t leaf = 0;
      ArchiveSlot cursor;
      friend bool operator==(const Entries&, const Entries&) = default;
    };
    struct Get {
      std::vector<ArchiveSlot> slots;
      friend bool operator==(const Get&, const Get&) = default;
    };

    std::variant<Digests, Entries, Get> value;
    friend bool operator==(const Ask&, const Ask&) = default;
  };

  struct Pending {
    Ask ask;
    std::int64_t tries = 0;  // times it was sent and timed out
  };

  struct Flight {
    Data peer;
    Ask ask;
    double at = 0.0;                // sent, or when a record last arrived for it
    std::set<ArchiveSlot> waiting;  // a get's slots not yet received
    std::int64_t tries = 0;
  };

  struct Source {
    std::vector<Pending> gets;
    std::vector<Pending> entries;
    std::vector<Pending> digests;
    std::vector<ArchiveSlot> gather;  // wanted, not yet packed into a get
    double busyUntil = -1e9;

    bool hasQueued() const { return !gets.empty() || !entries.empty() || !digests.empty(); }
    std::size_t wantedSlots() const;
  };

  /// A peer and the ask to send it.
  struct Send {
    Data peer;
    Ask ask;
  };

  void begin(const Data& primary);
  void addSource(const Data& peer);
  /// The next ask to send, or nothing when nothing may go now. Gets also
  /// spend tokens of the owner's intake bucket.
  std::optional<Send> next(std::int64_t window, TokenBucket& getBucket, double now);
  /// A peer's 16 digests below a node; false when no flight asked for them.
  bool handleDigests(const std::vector<ArchiveStore::Digest>& theirs, std::uint8_t level, std::uint16_t node,
                     const Data& from, const ArchiveStore& store, const std::vector<Data>& candidates,
                     std::int64_t maxSources);
  /// A peer's entries of a leaf from a cursor; nothing when no flight asked
  /// for them, otherwise the entries to offer back to the peer.
  std::optional<std::vector<ArchiveStore::Entry>> handleEntries(
      const std::vector<ArchiveStore::Entry>& theirs, std::uint16_t leaf, const ArchiveSlot& cursor,
      bool more, const Data& from, const ArchiveStore& store, std::int64_t getSize,
      const std::unordered_map<ArchiveSlot, std::uint64_t>& refused);
  /// A record of `slot` came from `from`; true when it answered a get in flight.
  bool arrived(const ArchiveSlot& slot, const Data& from, bool stored, double now);
  /// `from` refused asks of the kind `code` names until `until`.
  void busy(std::uint8_t code, const Data& from, double until);
  void expire(double now, double timeout);
  void drop(const Data& peer);
  bool finishRound(double now, double every);
  /// Queued asks, counting a non-empty gather as one.
  std::int64_t queued() const;

  std::unordered_map<Data, Source, DataHash> sources;
  std::vector<Data> order;
  std::size_t turn = 0;
  std::vector<Flight> flights;
  bool running = false;
  std::optional<Data> primary;
  bool differed = false;
  std::int64_t pulled = 0;
  std::int64_t totalPulled = 0;
  std::int64_t rounds = 0;
  std::int64_t mostInFlight = 0;
  std::int64_t sent = 0;
  double nextRound = 0.0;
  TokenBucket rate{20.0, 4.0, 0.0};

 private:
  void requeue(const Data& peer, Flight flight, std::int64_t tries);
  /// Takes the flights `taken` picks out of `flights`, keeping both orders.
  template <class Predicate>
  std::vector<Flight> takeFlights(Predicate taken);
};

}  // namespace rivok
