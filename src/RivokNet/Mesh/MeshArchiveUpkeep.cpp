#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <tuple>
#include <utility>

#include "RivokNet/Archive/ArchiveWire.hpp"
#include "RivokNet/Mesh/MeshNode.hpp"

// The archive's share of every tick: a client offers its records and sends
// what its servers want, a server asks for what it was offered and tells the
// other servers what it stored, and both retry fetches and tidy up.

namespace rivok {

namespace {

constexpr double tidyEvery = 10;
constexpr double flushEvery = 5;
constexpr std::int64_t fetchTries = 3;
// Past these sizes the refused and expected versions are forgotten at once:
// they only spare a peer a repeated want, so losing them costs little.
constexpr std::size_t refusedCap = 20000;
constexpr std::size_t expectedCap = 50000;

}  // namespace

void MeshNode::archiveUpkeep(double now) {
  ArchiveRun& run = *archive_;
  if (!run.started) return;
  if (run.server) {
    drainWaiting(now);
    inventoryRound(now);
    syncRound(now);
  } else {
    clientRound(now);
  }
  retryFetches(now);
  if (now - run.lastTidy > tidyEvery) {
    run.lastTidy = now;
    tidyArchive(now);
  }
  if (now - run.lastFlush > flushEvery) {
    run.lastFlush = now;
    if (run.log) run.log->flush();
    if (run.policy && !run.server && run.acksDirty) saveDeliveries();
  }
}

void MeshNode::clientRound(double now) {
  ArchiveRun& run = *archive_;
  const ArchiveBudgets& budgets = run.budgets;
  for (const Data& key : archivePeers()) {
    if (run.sessions.contains(key)) continue;
    ArchiveRun::Session session;
    session.nextOffer = now + randomIn(budgets.offerWait);
    run.sessions.emplace(key, std::move(session));
  }
  std::erase_if(run.sessions, [this](const auto& entry) {
    const auto peer = peers_.find(entry.first);
    return peer == peers_.end() || !peer->second.linked || !peer->second.archives;
  });

  const double wall = wall_();
  for (auto& [key, session] : run.sessions) {
    if (now < session.nextOffer || now < session.busyUntil || !session.sending.empty()) continue;
    const std::vector<ArchiveSlot> list = offerList(key, session.offered, now, wall);
    if (!list.empty()) {
      std::vector<ArchiveStore::Entry> entries;
      entries.reserve(list.size());
      for (const ArchiveSlot& slot : list) {
        entries.push_back({slot, run.store.record(slot)->time});
        session.offered[slot] = now;
        run.store.deliveries[slot].lastOffered = wall;
      }
      run.acksDirty = true;
      sendArchive(Wire::LinkKind::ledgerOffer, ArchiveWire::offer(entries), key);
      session.nextOffer = now + budgets.offerGap;
      continue;
    }
    // Nothing to offer now: look again once a recent offer may be repeated,
    // or wait for a nudge when this server needs nothing at all.
    const Data& server = key;  // Clang 14 cannot capture a structured binding
    const auto needed = std::find_if(run.store.held.begin(), run.store.held.end(), [&](const auto& entry) {
      const auto delivery = run.store.deliveries.find(entry.first);
      if (delivery != run.store.deliveries.end() && delivery->second.takenBy.contains(server)) return false;
      return !run.store.isSettled(entry.first, wall, budgets.settleCopies, budgets.settleAlone);
    });
    session.nextOffer = needed != run.store.held.end() ? now + budgets.reofferAfter / 2
                                                       : std::numeric_limits<double>::infinity();
  }
  pumpSessions(now);
}

std::vector<ArchiveSlot> MeshNode::offerList(const Data& server,
                                             const std::unordered_map<ArchiveSlot, double>& offered,
                                             double now, double wall) const {
  const ArchiveRun& run = *archive_;
  const ArchiveBudgets& budgets = run.budgets;
  struct Candidate {
    double lastOffered;
    std::uint64_t time;
    ArchiveSlot slot;
  };
  std::vector<Candidate> candidates;
  for (const auto& [slot, held] : run.store.held) {
    double lastOffered = 0;
    if (const auto delivery = run.store.deliveries.find(slot); delivery != run.store.deliveries.end()) {
      if (delivery->second.takenBy.contains(server)) continue;
      lastOffered = delivery->second.lastOffered;
    }
    if (const auto at = offered.find(slot); at != offered.end() && now - at->second < budgets.reofferAfter) {
      continue;
    }
    if (run.store.isSettled(slot, wall, budgets.settleCopies, budgets.settleAlone)) continue;
    candidates.push_back({lastOffered, held.record.time, slot});
  }
  // The slot settles ties, so the order does not hang on the hash map's.
  const auto earlier = [](const Candidate& a, const Candidate& b) {
    return std::tie(a.lastOffered, a.time, a.slot) < std::tie(b.lastOffered, b.time, b.slot);
  };
  const std::size_t size =
      std::min(static_cast<std::size_t>(std::clamp<std::int64_t>(
                   budgets.offerSize, 1, static_cast<std::int64_t>(ArchiveWire::maxOffer))),
               candidates.size());
  std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(size),
                    candidates.end(), earlier);
  std::vector<ArchiveSlot> list;
  list.reserve(size);
  for (std::size_t i = 0; i < size; ++i) list.push_back(candidates[i].slot);
  return list;
}

void MeshNode::pumpSessions(double now) {
  ArchiveRun& run = *archive_;
  std::vector<ArchiveRun::Session*> order;  // the map keeps its keys in byte order
  std::vector<const Data*> keys;
  for (auto& [key, session] : run.sessions) {
    keys.push_back(&key);
    order.push_back(&session);
  }
  if (order.empty()) return;
  std::size_t start = 0;
  while (run.sendBucket.available(now) >= 1) {
    std::size_t chosen = order.size();
    for (std::size_t step = 0; step < order.size(); ++step) {
      const std::size_t at = (start + step) % order.size();
      if (!order[at]->sending.empty()) {
        chosen = at;
        break;
      }
    }
    if (chosen == order.size()) return;
    start = chosen + 1;
    std::vector<ArchiveSlot>& sending = order[chosen]->sending;
    std::vector<ArchiveSlot> kept;
    std::vector<Data> raws;
    for (const ArchiveSlot& slot : sending) {
      if (const ArchiveStore::Record* held = run.store.record(slot)) {
        kept.push_back(slot);
        raws.push_back(held->raw);
      }
    }
    const ArchiveWire::Packed packed = ArchiveWire::records(raws);
    if (packed.count == 0) {
      sending.clear();
    } else {
      sending.assign(kept.begin() + static_cast<std::ptrdiff_t>(packed.count), kept.end());
    }
    if (!packed.data.empty() && packed.data[0] != 0) {
      run.sendBucket.take(1, now);
      sendArchive(Wire::LinkKind::ledgerRecords, packed.data, *keys[chosen]);
    }
  }
}

void MeshNode::drainWaiting(double now) {
  ArchiveRun& run = *archive_;
  auto entry = run.waiting.begin();
  while (entry != run.waiting.end()) {
    const auto peer = peers_.find(entry->from);
    if (peer == peers_.end() || !peer->second.linked) {
      entry = run.waiting.erase(entry);
      continue;
    }
    std::vector<ArchiveSlot> want;
    std::size_t looked = 0;
    bool spent = false;
    while (looked < entry->slots.size() && want.size() < ArchiveWire::maxWant) {
      const ArchiveSlot& slot = entry->slots[looked];
      const auto version = entry->versions.find(slot);
      const std::uint64_t offered = version == entry->versions.end() ? 0 : version->second;
      const ArchiveStore::Record* held = run.store.record(slot);
      if (held && held->time >= offered) {
        ++looked;
        continue;
      }
      if (!run.intakeLink.peek(entry->from, now)) break;
      if (!run.intake.take(1, now)) {
        spent = true;
        break;
      }
      run.intakeLink.take(entry->from, 1, now);
      want.push_back(slot);
      ++looked;
    }
    // The versions leave with their slots, so a later offer of one queues it again.
    for (std::size_t i = 0; i < looked; ++i) entry->versions.erase(entry->slots[i]);
    entry->slots.erase(entry->slots.begin(), entry->slots.begin() + static_cast<std::ptrdiff_t>(looked));
    sendWant(want, entry->from, now);
    entry = entry->slots.empty() ? run.waiting.erase(entry) : entry + 1;
    if (spent) return;
  }
}

void MeshNode::inventoryRound(double now) {
  ArchiveRun& run = *archive_;
  if (now - run.lastInventory < run.budgets.inventoryEvery) return;
  run.lastInventory = now;
  if (run.fresh.empty()) return;
  const std::map<ArchiveSlot, ArchiveRun::FreshNote> fresh = std::exchange(run.fresh, {});
  for (const Data& key : archivePeers()) {
    if (isArchiveBusy(key, Wire::LinkKind::ledgerOffer, now)) continue;
    std::vector<ArchiveStore::Entry> entries;
    for (const auto& [slot, note] : fresh) {
      if (note.from != key) entries.push_back({slot, note.version});
    }
    offerEntries(entries, key);
  }
}

void MeshNode::retryFetches(double now) {
  ArchiveRun& run = *archive_;
  for (auto entry = run.fetches.begin(); entry != run.fetches.end();) {
    ArchiveRun::Fetch& fetch = entry->second;
    if (now - fetch.at > run.budgets.fetchTimeout) {
      if (fetch.tries >= fetchTries) {
        entry = run.fetches.erase(entry);
        continue;
      }
      fetch.asked.reset();
      fetch.at = now;
    }
    ++entry;
  }

  std::vector<Data> servers;
  for (const Data& key : archivePeers()) {
    if (!isArchiveBusy(key, Wire::LinkKind::ledgerWant, now)) servers.push_back(key);
  }
  if (servers.empty()) return;
  std::sort(servers.begin(), servers.end());

  std::vector<ArchiveSlot> due;  // ascending: the map keeps slot order
  for (const auto& [slot, fetch] : run.fetches) {
    if (!fetch.asked && now >= fetch.at) due.push_back(slot);
  }
  for (std::size_t first = 0; first < due.size(); first += ArchiveWire::maxWant) {
    if (!run.sendBucket.take(1, now)) return;
    const std::vector<ArchiveSlot> batch(
        due.begin() + static_cast<std::ptrdiff_t>(first),
        due.begin() + static_cast<std::ptrdiff_t>(std::min(due.size(), first + ArchiveWire::maxWant)));
    const std::int64_t tries = run.fetches.at(batch.front()).tries;
    // Batches spread over the servers, and a retry goes to the next one.
    const std::size_t index = first / ArchiveWire::maxWant;
    const Data& server = servers[(static_cast<std::size_t>(tries) + index) % servers.size()];
    for (const ArchiveSlot& slot : batch) {
      ArchiveRun::Fetch& fetch = run.fetches.at(slot);
      fetch.tries = tries + 1;
      fetch.asked = server;
      fetch.at = now;
    }
    sendWant(batch, server, now);
  }
}

void MeshNode::tidyArchive(double now) {
  ArchiveRun& run = *archive_;
  const double awaitFor = run.budgets.awaitFor;
  for (auto peer = run.awaiting.begin(); peer != run.awaiting.end();) {
    const auto known = peers_.find(peer->first);
    if (known != peers_.end() && known->second.linked) {
      std::erase_if(peer->second, [&](const auto& slot) { return now - slot.second >= awaitFor; });
    }
    peer = known == peers_.end() || !known->second.linked || peer->second.empty() ? run.awaiting.erase(peer)
                                                                                  : std::next(peer);
  }
  for (auto peer = run.busyFrom.begin(); peer != run.busyFrom.end();) {
    std::erase_if(peer->second, [now](const auto& mark) { return now >= mark.second; });
    peer = peer->second.empty() ? run.busyFrom.erase(peer) : std::next(peer);
  }
  if (run.refused.size() > refusedCap) run.refused.clear();
  if (run.expected.size() > expectedCap) run.expected.clear();
}

}  // namespace rivok
