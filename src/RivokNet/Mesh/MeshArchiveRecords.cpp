#include <utility>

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

}  // namespace rivok
