#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "RivokNet/Core/DataHash.hpp"
#include "RivokNet/Core/RateTable.hpp"
#include "RivokNet/Core/TokenBucket.hpp"
#include "RivokNet/Store/ArchiveLog.hpp"
#include "RivokNet/Store/ArchivePolicy.hpp"
#include "RivokNet/Store/ArchiveSlot.hpp"
#include "RivokNet/Store/ArchiveStore.hpp"
#include "RivokNet/Store/ArchiveSync.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

/// The archive service's state inside one mesh node. Owned by the node and
/// touched only on its queue; the fields are public so the node's archive
/// steps (intake, link traffic, upkeep, pull sync) work on them directly.
/// Times are seconds on the node's monotonic clock unless a field says
/// otherwise.
class ArchiveRun {
 public:
  /// Own records made before the archive opens wait here, at most this many.
  static constexpr std::size_t maxEarly = 1000;
  /// Most slots the owner may have asked to fetch at once.
  static constexpr std::size_t maxFetches = 4096;
  /// Peers each per-link budget table has room for.
  static constexpr std::size_t linkTableCapacity = 8192;

  /// A client's offer state towards one archive server.
  struct Session {
    double nextOffer = 0;  // may be infinite: no offer is due
    double busyUntil = -1e9;
    std::unordered_map<ArchiveSlot, double> offered;  // slot → when last offered here
    std::vector<ArchiveSlot> sending;                 // wanted by this server, for the send pump
  };

  /// A server's offer that waits for intake budget.
  struct Waiting {
    Data from;
    std::vector<ArchiveSlot> slots;  // still to ask for, in slot order
    std::unordered_map<ArchiveSlot, std::uint64_t> versions;
  };

  /// A slot the owner asked to fetch.
  struct Fetch {
    std::int64_t tries = 0;
    std::optional<Data> asked;  // the server asked last; none while due
    double at = 0;              // when asked, or from when due
    friend bool operator==(const Fetch&, const Fetch&) = default;
  };

  /// A newly stored record not yet announced to the other servers.
  struct FreshNote {
    std::uint64_t version = 0;
    std::optional<Data> from;  // the peer it came from; none for our own
    friend bool operator==(const FreshNote&, const FreshNote&) = default;
  };

  /// A run for `policy` (none: the archive is off); `server` counts only
  /// with a policy. Buckets start full at `started`.
  ArchiveRun(std::optional<ArchivePolicy> policy, bool server, double started);
  ArchiveRun(const ArchiveRun&) = delete;
  ArchiveRun& operator=(const ArchiveRun&) = delete;

  /// Most slots `fresh` holds.
  std::size_t freshCapacity() const;

  const std::optional<ArchivePolicy> policy;
  const bool server;
  const ArchiveBudgets budgets;
  bool started = false;
  ArchiveStore store;
  std::unique_ptr<ArchiveLog> log;
  std::vector<Data> early;
  std::map<Data, std::map<ArchiveSlot, double>> awaiting;
  std::map<Data, std::map<std::uint8_t, double>> busyFrom;  // peer → link kind → until
  std::map<ArchiveSlot, Fetch> fetches;
  TokenBucket sendBucket;
  TokenBucket intake;
  RateTable<Data, DataHash> intakeLink;
  TokenBucket serve;
  RateTable<Data, DataHash> serveLink;
  std::vector<Waiting> waiting;
  std::map<ArchiveSlot, FreshNote> fresh;
  double lastInventory;
  std::unordered_map<ArchiveSlot, std::uint64_t> refused;
  std::unordered_map<ArchiveSlot, std::uint64_t> expected;
  ArchiveSync sync;
  std::map<Data, Session> sessions;
  bool acksDirty = false;
  ArchiveStatus stats;
  double lastTidy = 0;
  double lastFlush = 0;
};

}  // namespace rivok
