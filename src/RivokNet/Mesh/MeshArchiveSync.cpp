#include <algorithm>
#include <utility>
#include <variant>

#include "RivokNet/Archive/ArchiveWire.hpp"
#include "RivokNet/Mesh/MeshNode.hpp"

// A server's side of pull sync: answering digests and entries asks, the
// pull step on every tick, and taking the answers back into the sync.

namespace rivok {

void MeshNode::answerDigests(std::uint8_t level, std::uint16_t node, const Data& from, double now) {
  ArchiveRun& run = *archive_;
  const auto digests = run.store.digests(level, node);
  // Nodes outside the tree are ignored before the budget is touched.
  if (!digests) return;
  if (!mayServe(from, now)) {
    sendBusy(Wire::LinkKind::ledgerDigests, from, 1);
    return;
  }
  const ArchiveWire::Digests answer{ArchiveWire::Digests::Answer{
      level, node, std::vector<ArchiveStore::Digest>(digests->begin(), digests->end())}};
  sendArchive(Wire::LinkKind::ledgerDigests, ArchiveWire::digests(answer), from);
  run.stats.served += 1;
}

void MeshNode::answerEntries(std::uint16_t leaf, const ArchiveSlot& cursor, const Data& from, double now) {
  ArchiveRun& run = *archive_;
  if (!mayServe(from, now)) {
    sendBusy(Wire::LinkKind::ledgerEntries, from, 1);
    return;
  }
  ArchiveStore::EntryList list =
      run.store.entries(leaf, cursor, static_cast<std::int64_t>(ArchiveWire::maxEntries));
  const ArchiveWire::Entries answer{
      ArchiveWire::Entries::Answer{leaf, cursor, list.more, std::move(list.entries)}};
  sendArchive(Wire::LinkKind::ledgerEntries, ArchiveWire::entries(answer), from);
  run.stats.served += 1;
}

void MeshNode::syncRound(double now) {
  ArchiveRun& run = *archive_;
  ArchiveSync& sync = run.sync;
  std::vector<Data> servers = archivePeers();
  std::sort(servers.begin(), servers.end());
  std::vector<Data> gone;
  for (const Data& peer : sync.order) {
    if (!std::binary_search(servers.begin(), servers.end(), peer)) gone.push_back(peer);
  }
  for (const Data& peer : gone) sync.drop(peer);

  if (!sync.running) {
    if (now < sync.nextRound) return;
    std::vector<Data> candidates;
    for (const Data& peer : servers) {
      if (!isArchiveBusy(peer, Wire::LinkKind::ledgerDigests, now)) candidates.push_back(peer);
    }
    if (candidates.empty()) return;
    // Successive rounds begin with different servers.
    sync.begin(candidates[static_cast<std::size_t>(sync.rounds) % candidates.size()]);
  }
  sync.expire(now, run.budgets.requestTimeout);
  while (auto send = sync.next(run.budgets.catchUpWindow, run.intake, now)) {
    const auto& ask = send->ask.value;
    if (const auto* get = std::get_if<ArchiveSync::Ask::Get>(&ask)) {
      sendWant(get->slots, send->peer, now);
    } else if (const auto* entries = std::get_if<ArchiveSync::Ask::Entries>(&ask)) {
      const ArchiveWire::Entries message{ArchiveWire::Entries::Ask{entries->leaf, entries->cursor}};
      sendArchive(Wire::LinkKind::ledgerEntries, ArchiveWire::entries(message), send->peer);
    } else {
      const auto& digests = std::get<ArchiveSync::Ask::Digests>(ask);
      const ArchiveWire::Digests message{ArchiveWire::Digests::Ask{digests.level, digests.node}};
      sendArchive(Wire::LinkKind::ledgerDigests, ArchiveWire::digests(message), send->peer);
    }
  }
  sync.finishRound(now, run.budgets.antiEntropyEvery);
}

void MeshNode::takeDigests(std::uint8_t level, std::uint16_t node,
                           const std::vector<ArchiveStore::Digest>& digests, const Data& from, double now) {
  ArchiveRun& run = *archive_;
  std::vector<Data> others;
  for (const Data& peer : archivePeers()) {
    if (peer != from && !isArchiveBusy(peer, Wire::LinkKind::ledgerDigests, now)) others.push_back(peer);
  }
  // Fisher–Yates from the node's own source, so seeded runs repeat.
  for (std::size_t i = others.size(); i > 1; --i) {
    std::swap(others[i - 1], others[static_cast<std::size_t>(randomBelow(i))]);
  }
  run.sync.handleDigests(digests, level, node, from, run.store, others, run.budgets.catchUpSources);
}

void MeshNode::takeEntries(std::uint16_t leaf, const ArchiveSlot& cursor, bool more,
                           const std::vector<ArchiveStore::Entry>& entries, const Data& from, double now) {
  ArchiveRun& run = *archive_;
  const auto offer =
      run.sync.handleEntries(entries, leaf, cursor, more, from, run.store, run.budgets.getSize, run.refused);
  if (!offer) return;
  for (const ArchiveStore::Entry& entry : entries) {
    const ArchiveStore::Record* held = run.store.record(entry.slot);
    const bool newer = held ? held->time < entry.version : entry.version != 0;
    if (!newer) continue;
    const auto refused = run.refused.find(entry.slot);
    if (refused != run.refused.end() && refused->second == entry.version) continue;
    run.expected[entry.slot] = entry.version;
  }
  if (!offer->empty() && !isArchiveBusy(from, Wire::LinkKind::ledgerOffer, now)) offerEntries(*offer, from);
}

}  // namespace rivok
