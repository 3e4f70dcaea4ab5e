#include <algorithm>
#include <filesystem>
#include <utility>

#include "RivokNet/Core/Packets.hpp"
#include "RivokNet/Mesh/MeshNode.hpp"

// The archive service's state on the node: opening from disk, closing,
// compaction, the client's outbox bound and the status figures.

namespace rivok {

namespace {

// Whether a record read back from the log may enter this node's store: an
// archived item packet (on a client, one of ours) whose signature holds.
// The time is not judged here: the log keeps what was taken when it was new.
std::optional<ArchivePolicy::Admitted> loadable(const ArchivePolicy& policy, bool server, const Data& ownKey,
                                                const Data& raw, CryptoChecks checks) {
  auto admitted = policy.admit(raw);
  if (!admitted) return std::nullopt;
  if (!server && admitted->record.writer != ownKey) return std::nullopt;
  const auto packet = Wire::peek(raw);
  if (!packet || !Wire::verify(*packet, checks)) return std::nullopt;
  return admitted;
}

}  // namespace

void MeshNode::openArchive() {
  std::vector<Data> early = std::move(archive_->early);
  if (!config_.archive) {
    archive_ = std::make_unique<ArchiveRun>(std::nullopt, false, startedAt_);
    return;
  }
  archive_ = std::make_unique<ArchiveRun>(config_.archive, config_.archives, startedAt_);
  ArchiveRun& run = *archive_;
  const ArchivePolicy& policy = *run.policy;
  if (run.server) {
    run.store.maxPerWriter = policy.limits.perWriter;
    run.store.maxPerExempt = policy.limits.perExempt;
    run.store.exempt = policy.exempt;
    run.store.maxRecords = policy.limits.maxRecords;
    run.store.maxBytes = policy.limits.maxBytes;
  } else {
    run.store.tracksDeliveries = true;
  }
  if (config_.archiveDirectory) {
    try {
      run.log = std::make_unique<ArchiveLog>(*config_.archiveDirectory, config_.network);
    } catch (const std::filesystem::filesystem_error&) {
      run.stats.diskError = true;
    }
  }
  if (run.log) {
    const Data ownKey = identity_.publicKey();
    for (const Data& raw : run.log->load()) {
      const auto admitted = loadable(policy, run.server, ownKey, raw, checks_);
      if (admitted) run.store.insert(admitted->record, admitted->slot);
    }
    if (!run.server) {
      trimOutbox();
      for (const ArchiveLog::SavedDelivery& saved : run.log->loadAcks()) {
        run.store.restore(saved.delivery, saved.slot, saved.id);
      }
    }
    compactIfDue();
  }
  run.started = true;
  for (const Data& raw : early) archiveOwn(raw);
}

void MeshNode::closeArchive() {
  ArchiveRun& run = *archive_;
  if (!run.started) return;
  if (run.policy && !run.server) saveDeliveries();
  if (run.log) {
    run.log->close();
    // The lock is gone with the close: a later append would write beside
    // whoever takes the folder next.
    run.log.reset();
  }
  // Own records made while stopped wait in `early` for the next start, which
  // loads the log afresh; in this run's store they would be lost then.
  run.started = false;
}

void MeshNode::saveDeliveries() {
  ArchiveRun& run = *archive_;
  if (!run.log) return;
  run.acksDirty = false;
  std::vector<ArchiveLog::SavedDelivery> saved;
  for (const auto& [slot, delivery] : run.store.deliveries) {
    const ArchiveStore::Record* held = run.store.record(slot);
    if (!held || (delivery.takenBy.empty() && !(delivery.lastOffered > 0))) continue;
    saved.push_back({slot, held->id, delivery});
  }
  // A stable file for equal contents, whatever the map's order.
  std::sort(saved.begin(), saved.end(), [](const auto& a, const auto& b) { return a.slot < b.slot; });
  run.log->saveAcks(saved);
}

void MeshNode::compactIfDue() {
  ArchiveRun& run = *archive_;
  if (!run.log) return;
  const std::int64_t live = run.store.bytes + 4 * run.store.count();
  if (!run.log->needsCompacting(live)) return;
  std::vector<Data> raws;
  raws.reserve(run.store.held.size());
  for (const auto& [slot, held] : run.store.held) raws.push_back(held.record.raw);
  run.log->compact(raws);
}

void MeshNode::trimOutbox() {
  ArchiveRun& run = *archive_;
  if (!run.policy) return;
  const ArchiveLimits& limits = run.policy->limits;
  for (const auto& [topic, limit] : limits.outboxPerTopic) {
    for (const ArchiveSlot& slot : run.store.oldest(topic, limit)) run.store.remove(slot);
  }
  for (const ArchiveSlot& slot : run.store.oldest(limits.outboxMax)) run.store.remove(slot);
}

std::vector<Data> MeshNode::archivePeers() const {
  std::vector<Data> keys;
  for (const auto& [key, peer] : peers_) {
    if (peer.linked && peer.archives) keys.push_back(key);
  }
  return keys;
}

double MeshNode::randomIn(SecondsRange range) {
  // 53 random bits make every double of [0, 1) step equally likely.
  const double unit = static_cast<double>(random_() >> 11) * 0x1p-53;
  return range.lower + unit * (range.upper - range.lower);
}

void MeshNode::nudgeSessions() {
  ArchiveRun& run = *archive_;
  const double now = clock_();
  for (auto& [key, session] : run.sessions) {
    const double due = std::max(session.busyUntil, now + randomIn(run.budgets.offerWait));
    session.nextOffer = std::min(session.nextOffer, due);
  }
}

ArchiveStatus MeshNode::archiveStatusSnapshot() const {
  const ArchiveRun& run = *archive_;
  if (!run.started) return ArchiveStatus();
  ArchiveStatus status = run.stats;
  status.enabled = true;
  status.server = run.server;
  status.stored = run.store.count();
  status.bytes = run.store.bytes;
  status.outboxPending = 0;
  status.outboxDelivered = 0;
  if (!run.server) {
    const double now = wall_();
    for (const auto& [slot, held] : run.store.held) {
      if (run.store.isSettled(slot, now, run.budgets.settleCopies, run.budgets.settleAlone)) {
        ++status.outboxDelivered;
      }
    }
    status.outboxPending = status.stored - status.outboxDelivered;
  }
  status.archivePeers = static_cast<std::int64_t>(archivePeers().size());
  status.waitingOffers = static_cast<std::int64_t>(run.waiting.size());
  status.syncing = run.sync.running;
  status.syncSources = static_cast<std::int64_t>(run.sync.sources.size());
  status.syncQueued = run.sync.queued();
  status.syncInFlight = static_cast<std::int64_t>(run.sync.flights.size());
  status.syncPulled = run.sync.totalPulled;
  status.syncRounds = run.sync.rounds;
  status.syncMostInFlight = run.sync.mostInFlight;
  status.diskError = run.stats.diskError || (run.log && run.log->failed);
  status.diskBytes = run.log ? run.log->fileBytes : 0;
  status.byTopic.clear();
  for (const auto& [topic, count] : run.store.perTopic) {
    if (count > 0) status.byTopic[topic] = count;
  }
  status.writers = run.store.writerCount();
  return status;
}

}  // namespace rivok
