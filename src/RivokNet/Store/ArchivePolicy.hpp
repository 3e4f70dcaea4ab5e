#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <variant>
#include <vector>

#include "RivokNet/Core/NodeRecords.hpp"
#include "RivokNet/Store/ArchiveSlot.hpp"
#include "RivokNet/Store/ArchiveStore.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

/// A closed range of seconds, both ends included.
struct SecondsRange {
  double lower = 0;
  double upper = 0;
  constexpr bool contains(double value) const { return lower <= value && value <= upper; }
  friend constexpr bool operator==(SecondsRange, SecondsRange) = default;
};

/// The archive's size limits.
struct ArchiveLimits {
  std::int64_t maxRecord = 1100;
  double maxAhead = 600.0;
  std::int64_t perWriter = 5000;
  std::int64_t perExempt = 2000000;
  std::int64_t maxRecords = 20000000;
  std::int64_t maxBytes = 8000000000;
  std::int64_t outboxMax = 10000;
  std::map<std::uint8_t, std::int64_t> outboxPerTopic;

  friend bool operator==(const ArchiveLimits&, const ArchiveLimits&) = default;
};

/// The archive's rate and timing budgets (rates per second, times in seconds).
struct ArchiveBudgets {
  double intakePerSecond = 200.0;
  double intakePerLink = 20.0;
  std::int64_t maxWaitingOffers = 64;
  double servePerSecond = 100.0;
  double servePerLink = 20.0;
  std::int64_t offerSize = 40;
  double clientPacketsPerSecond = 5.0;
  SecondsRange offerWait{10.0, 90.0};
  SecondsRange busyStretch{1.0, 1.5};
  double offerGap = 5.0;
  double reofferAfter = 120.0;
  std::int64_t settleCopies = 2;
  double settleAlone = 604800.0;
  double fetchTimeout = 10.0;
  double inventoryEvery = 5.0;
  std::int64_t inventoryPackets = 25;
  double antiEntropyEvery = 60.0;
  double firstSync = 5.0;
  std::int64_t catchUpWindow = 4;
  double catchUpPerSecond = 20.0;
  std::int64_t catchUpSources = 3;
  std::int64_t getSize = 16;
  double requestTimeout = 5.0;
  double awaitFor = 120.0;

  friend bool operator==(const ArchiveBudgets&, const ArchiveBudgets&) = default;
};

/// Which records a node keeps and serves, and how.
struct ArchivePolicy {
  /// A record's subject within its writer and topic, from its topic, body and
  /// writer key; none when the record is not archived.
  using Subject =
      std::function<std::optional<Data>(std::uint8_t topic, const Data& body, const Data& writer)>;
  /// Writers under the larger quota; empty means none.
  using Exempt = std::function<bool(const Data& key)>;

  /// A packet the policy archives: its record, slot and decoded item.
  struct Admitted {
    ArchiveStore::Record record;
    ArchiveSlot slot;
    GossipItem item;
  };

  ArchivePolicy(std::set<std::uint8_t> topics, Subject subject)
      : topics(std::move(topics)), subject(std::move(subject)) {}

  /// Whether and where a raw signed packet is archived: at most `maxRecord`
  /// bytes, an item packet whose gossip item decodes, of a kept topic, with
  /// a subject. Neither its signature nor its time is looked at here.
  std::optional<Admitted> admit(ByteView packet) const;

  std::set<std::uint8_t> topics;
  Subject subject;
  Exempt exempt;
  ArchiveLimits limits;
  ArchiveBudgets budgets;
};

/// The archive's state as the node's snapshot reports it.
struct ArchiveStatus {
  bool enabled = false;
  bool server = false;
  std::int64_t stored = 0;
  std::int64_t bytes = 0;
  std::int64_t outboxPending = 0;
  std::int64_t outboxDelivered = 0;
  std::int64_t archivePeers = 0;
  std::int64_t waitingOffers = 0;
  std::int64_t received = 0;
  std::int64_t refused = 0;
  std::int64_t wanted = 0;
  std::int64_t served = 0;
  bool syncing = false;
  std::int64_t syncSources = 0;
  std::int64_t syncQueued = 0;
  std::int64_t syncInFlight = 0;
  std::int64_t syncPulled = 0;
  std::int64_t syncRounds = 0;
  std::int64_t syncMostInFlight = 0;
  std::int64_t busySent = 0;
  std::int64_t busyReceived = 0;
  bool diskError = false;
  std::int64_t diskBytes = 0;
  std::map<std::uint8_t, std::int64_t> byTopic;
  std::int64_t writers = 0;

  friend bool operator==(const ArchiveStatus&, const ArchiveStatus&) = default;
};

/// What the archive tells its owner.
struct ArchiveEvent {
  /// A server stored a record, or the owner fetched a held one.
  struct Archived {
    Data raw;
    GossipItem item;
    Data writer;
    std::uint64_t time = 0;  // milliseconds
    friend bool operator==(const Archived&, const Archived&) = default;
  };
  /// A server took records this client had not yet seen it take.
  struct Delivered {
    std::vector<Data> ids;
    Data by;
    friend bool operator==(const Delivered&, const Delivered&) = default;
  };

  std::variant<Archived, Delivered> value;
  friend bool operator==(const ArchiveEvent&, const ArchiveEvent&) = default;
};

}  // namespace rivok
