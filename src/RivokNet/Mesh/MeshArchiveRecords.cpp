#include <algorithm>
#include <utility>

#include "RivokNet/Core/Packets.hpp"

#include "RivokNet/Mesh/MeshNode.hpp"

// How records enter the node's archive outside the link traffic: the node's
// own records and, on a server, records that arrive as gossip.

namespace rivok {

void MeshNode::archiveOwn(const Data& raw) {
  ArchiveRun& run = *archive_;
  if (!run.started) {
    if (run.early.size() < ArchiveRun::maxEarly) run.early.push_back(raw);
    return;
  }
  if (!run.policy) return;
  auto admitted = run.policy->admit(raw);
  if (!admitted) return;
  const ArchiveStore::Record& record = admitted->record;
  const ArchiveStore::Outcome outcome = run.store.insert(record, admitted->slot);
  if (run.server) {
    if (outcome.isStored()) {
      if (run.log) run.log->append(raw);
      compactIfDue();
      noteFresh(admitted->slot, record.time, std::nullopt);
      if (onArchive) {
        onArchive(
            ArchiveEvent{ArchiveEvent::Archived{raw, std::move(admitted->item), record.writer, record.time}});
      }
    } else if (outcome.kind != ArchiveStore::Outcome::Kind::held) {
      run.refused[admitted->slot] = record.time;
      run.stats.refused += 1;
    }
    return;
  }
  if (!outcome.isStored()) return;
  if (run.log) run.log->append(raw);
  trimOutbox();
  compactIfDue();
  run.acksDirty = true;
  nudgeSessions();
}

void MeshNode::noteFresh(const ArchiveSlot& slot, std::uint64_t version, const std::optional<Data>& from) {
  ArchiveRun& run = *archive_;
  if (run.fresh.size() >= run.freshCapacity() && !run.fresh.contains(slot)) return;
  run.fresh[slot] = ArchiveRun::FreshNote{version, from};
}

Data MeshNode::slot(ByteView writer, std::uint8_t topic, ByteView subject) {
  return ArchiveSlot(writer, topic, subject).data();
}

// Sealing and checking run on the caller's thread: they read only the fixed
// configuration, the identity and the wall clock, and every crypto call makes
// its own OpenSSL context.
std::optional<Data> MeshNode::record(const GossipItem& item) {
  if (!config_.archive) return std::nullopt;
  const ArchivePolicy& policy = *config_.archive;
  if (!policy.topics.contains(item.topic) || !policy.subject) return std::nullopt;
  if (static_cast<std::int64_t>(item.body.size()) > policy.limits.maxRecord) return std::nullopt;
  if (!policy.subject(item.topic, item.body, identity_.publicKey())) return std::nullopt;
  auto raw = sign(item, identity_, wallMillis(), checks_);
  if (!raw || static_cast<std::int64_t>(raw->size()) > policy.limits.maxRecord) return std::nullopt;
  hop([raw = *raw](MeshNode& node) { node.archiveOwn(raw); });
  return raw;
}

bool MeshNode::keep(const Data& signedRecord) {
  if (!config_.archive) return false;
  const auto admitted = config_.archive->admit(signedRecord);
  if (!admitted || admitted->record.writer != identity_.publicKey()) return false;
  const auto packet = Wire::peek(signedRecord);
  if (!packet || !Wire::verify(*packet, checks_)) return false;
  hop([raw = signedRecord](MeshNode& node) { node.archiveOwn(raw); });
  return true;
}

void MeshNode::fetch(const std::vector<Data>& slots) {
  std::vector<ArchiveSlot> wanted;
  for (const Data& bytes : slots) {
    if (const auto slot = ArchiveSlot::fromData(bytes)) wanted.push_back(*slot);
  }
  hop([wanted = std::move(wanted)](MeshNode& node) {
    ArchiveRun& run = *node.archive_;
    if (!run.started || wanted.empty()) return;
    const std::size_t looked = std::min(wanted.size(), ArchiveRun::maxFetches);
    for (std::size_t i = 0; i < looked; ++i) {
      const ArchiveSlot& slot = wanted[i];
      if (const ArchiveStore::Record* held = run.store.record(slot); held && run.policy) {
        if (auto admitted = run.policy->admit(held->raw)) {
          if (node.onArchive) {
            const ArchiveStore::Record& record = admitted->record;
            node.onArchive(ArchiveEvent{
                ArchiveEvent::Archived{record.raw, std::move(admitted->item), record.writer, record.time}});
          }
          continue;
        }
      }
      if (run.fetches.contains(slot) || run.fetches.size() >= ArchiveRun::maxFetches) continue;
      run.fetches[slot] = ArchiveRun::Fetch{};
    }
  });
}

void MeshNode::archivedEntries(std::function<void(std::vector<ArchiveStore::Entry>)> done) {
  hop([done = std::move(done)](MeshNode& node) {
    std::vector<ArchiveStore::Entry> entries;
    const ArchiveRun& run = *node.archive_;
    if (run.started) {
      entries.reserve(run.store.held.size());
      for (const auto& [slot, held] : run.store.held) entries.push_back({slot, held.record.time});
    }
    if (done) done(std::move(entries));
  });
}

void MeshNode::archivedRecords(std::function<void(std::vector<Data>)> done) {
  hop([done = std::move(done)](MeshNode& node) {
    std::vector<Data> records;
    const ArchiveRun& run = *node.archive_;
    if (run.started) {
      records.reserve(run.store.held.size());
      for (const auto& [slot, held] : run.store.held) records.push_back(held.record.raw);
    }
    if (done) done(std::move(records));
  });
}

ArchiveStatus MeshNode::archiveStatus() const {
  return snapshotBox_.withLock([](const MeshSnapshot& stored) { return stored.archive; });
}

void MeshNode::archiveItem(const Data& packet, const GossipItem& item, const Data& from) {
  const ArchiveRun& run = *archive_;
  if (run.server && run.policy && run.policy->topics.contains(item.topic)) archiveRecord(packet, from);
}

void MeshNode::archiveRecord(const Data& raw, const std::optional<Data>& from) {
  ArchiveRun& run = *archive_;
  if (!run.started || !run.policy) return;
  auto admitted = run.policy->admit(raw);
  if (!admitted) return;
  const ArchiveStore::Record& record = admitted->record;
  const ArchiveSlot& slot = admitted->slot;
  if (const ArchiveStore::Record* held = run.store.record(slot); held && !record.isNewer(*held)) return;
  if (const auto refused = run.refused.find(slot);
      refused != run.refused.end() && refused->second == record.time) {
    return;
  }
  if (static_cast<double>(record.time) / 1000.0 - wall_() > run.policy->limits.maxAhead) {
    run.stats.refused += 1;
    return;
  }
  // Dropped uncounted: the budget is ours, not the sender's fault.
  if (!run.intake.take(1, clock_())) return;
  const ArchiveStore::Outcome outcome = run.store.insert(record, slot);
  if (outcome.kind == ArchiveStore::Outcome::Kind::writerFull ||
      outcome.kind == ArchiveStore::Outcome::Kind::full) {
    run.refused[slot] = record.time;
    run.stats.refused += 1;
    return;
  }
  if (!outcome.isStored()) return;
  if (run.log) run.log->append(raw);
  compactIfDue();
  noteFresh(slot, record.time, from);
  if (from) run.stats.received += 1;
  if (onArchive)
    onArchive(
        ArchiveEvent{ArchiveEvent::Archived{raw, std::move(admitted->item), record.writer, record.time}});
}

}  // namespace rivok
