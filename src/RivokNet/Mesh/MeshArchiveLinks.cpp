#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

#include "RivokNet/Archive/ArchiveWire.hpp"
#include "RivokNet/Mesh/MeshNode.hpp"

// What a node does with the seven archive link kinds, and the small send
// functions the archive's upkeep and pull sync share with it.

namespace rivok {

namespace {

// Slots a queued offer or a client's send list holds at most: a peer that
// offers or wants without end cannot grow them further.
constexpr std::size_t linkSlotCap = 160;
constexpr double malformedPoints = 10;
constexpr double badSignaturePoints = 50;

}  // namespace

bool MeshNode::isArchivePeer(const Data& key) const {
  const auto found = peers_.find(key);
  return found != peers_.end() && (found->second.archives || found->second.ledgerClient);
}

bool MeshNode::isLinkedArchivePeer(const Data& key) const {
  const auto found = peers_.find(key);
  return found != peers_.end() && found->second.linked &&
         (found->second.archives || found->second.ledgerClient);
}

void MeshNode::handleLedgerFrame(Wire::LinkKind kind, ByteView payload, const Data& from) {
  ArchiveRun& run = *archive_;
  if (!run.started || !isArchivePeer(from)) return;
  const bool fromServer = peers_.at(from).archives;
  const double now = clock_();
  // Every payload is read before the role rule, so junk costs the sender
  // even where the message itself would be ignored.
  const auto refuse = [&] { strike(from, malformedPoints, now); };
  switch (kind) {
    case Wire::LinkKind::ledgerOffer: {
      const auto entries = ArchiveWire::readOffer(payload);
      if (!entries) return refuse();
      if (run.server) {
        takeOffer(*entries, from);
      } else if (fromServer) {
        takeHeldOffer(*entries, from);
      }
      return;
    }
    case Wire::LinkKind::ledgerWant: {
      const auto slots = ArchiveWire::readWant(payload);
      if (!slots) return refuse();
      if (run.server) {
        serveWant(*slots, from, now);
      } else if (fromServer) {
        queueWanted(*slots, from);
      }
      return;
    }
    case Wire::LinkKind::ledgerRecords: {
      const auto records = ArchiveWire::readRecords(payload);
      if (!records) return refuse();
      takeRecords(*records, from, now);
      return;
    }
    case Wire::LinkKind::ledgerAck: {
      const auto ids = ArchiveWire::readAck(payload);
      if (!ids) return refuse();
      if (!run.server && fromServer) takeAck(*ids, from);
      return;
    }
    case Wire::LinkKind::ledgerDigests: {
      const auto message = ArchiveWire::readDigests(payload);
      if (!message) return refuse();
      if (!run.server) return;
      if (const auto* ask = std::get_if<ArchiveWire::Digests::Ask>(&message->value)) {
        answerDigests(ask->level, ask->node, from, now);
      } else {
        const auto& answer = std::get<ArchiveWire::Digests::Answer>(message->value);
        takeDigests(answer.level, answer.node, answer.digests, from, now);
      }
      return;
    }
    case Wire::LinkKind::ledgerEntries: {
      const auto message = ArchiveWire::readEntries(payload);
      if (!message) return refuse();
      if (!run.server) return;
      if (const auto* ask = std::get_if<ArchiveWire::Entries::Ask>(&message->value)) {
        answerEntries(ask->leaf, ask->cursor, from, now);
      } else {
        const auto& answer = std::get<ArchiveWire::Entries::Answer>(message->value);
        takeEntries(answer.leaf, answer.cursor, answer.more, answer.entries, from, now);
      }
      return;
    }
    case Wire::LinkKind::ledgerBusy: {
      const auto busy = ArchiveWire::readBusy(payload);
      if (!busy) return refuse();
      takeBusy(busy->kind, busy->seconds, from, now);
      return;
    }
    default:
      return;
  }
}

bool MeshNode::sendArchive(Wire::LinkKind kind, ByteView payload, const Data& to) {
  if (!isLinkedArchivePeer(to)) return false;
  return sendLink(kind, payload, to);
}

void MeshNode::sendBusy(Wire::LinkKind answering, const Data& to, double seconds) {
  double wait = std::isfinite(seconds) ? std::ceil(seconds) : 60.0;
  wait = std::clamp(wait, 1.0, 3600.0);
  if (sendArchive(Wire::LinkKind::ledgerBusy, ArchiveWire::busy(answering, static_cast<std::uint16_t>(wait)),
                  to)) {
    archive_->stats.busySent += 1;
  }
}

bool MeshNode::isArchiveBusy(const Data& peer, Wire::LinkKind kind, double now) const {
  const auto marks = archive_->busyFrom.find(peer);
  if (marks == archive_->busyFrom.end()) return false;
  const auto mark = marks->second.find(static_cast<std::uint8_t>(kind));
  return mark != marks->second.end() && mark->second > now;
}

void MeshNode::sendWant(const std::vector<ArchiveSlot>& slots, const Data& to, double now) {
  if (slots.empty()) return;
  ArchiveRun& run = *archive_;
  auto& awaited = run.awaiting[to];
  for (const ArchiveSlot& slot : slots) awaited[slot] = now;
  run.stats.wanted += static_cast<std::int64_t>(slots.size());
  sendArchive(Wire::LinkKind::ledgerWant, ArchiveWire::want(slots), to);
}

bool MeshNode::mayServe(const Data& peer, double now) {
  ArchiveRun& run = *archive_;
  if (!run.serveLink.peek(peer, now)) return false;
  if (!run.serve.take(1, now)) return false;
  run.serveLink.take(peer, 1, now);
  return true;
}

void MeshNode::offerEntries(const std::vector<ArchiveStore::Entry>& entries, const Data& to) {
  const std::int64_t runs = archive_->budgets.inventoryPackets;
  std::size_t at = 0;
  for (std::int64_t sent = 0; sent < runs && at < entries.size(); ++sent) {
    const std::size_t end = std::min(entries.size(), at + ArchiveWire::maxOffer);
    const std::vector<ArchiveStore::Entry> part(entries.begin() + static_cast<std::ptrdiff_t>(at),
                                                entries.begin() + static_cast<std::ptrdiff_t>(end));
    sendArchive(Wire::LinkKind::ledgerOffer, ArchiveWire::offer(part), to);
    at = end;
  }
}

std::pair<std::int64_t, double> MeshNode::waitingEstimate() const {
  const ArchiveRun& run = *archive_;
  std::int64_t queued = 0;
  for (const ArchiveRun::Waiting& offer : run.waiting)
    queued += static_cast<std::int64_t>(offer.slots.size());
  const double seconds =
      std::ceil(static_cast<double>(queued) / std::max(run.budgets.intakePerSecond, 0.1)) + 1;
  return {queued, seconds};
}

void MeshNode::takeOffer(const std::vector<ArchiveStore::Entry>& entries, const Data& from) {
  ArchiveRun& run = *archive_;
  std::vector<Data> acks;
  std::vector<ArchiveStore::Entry> counter;
  std::vector<ArchiveStore::Entry> wanted;
  const auto awaited = run.awaiting.find(from);
  for (const ArchiveStore::Entry& entry : entries) {
    if (const ArchiveStore::Record* held = run.store.record(entry.slot)) {
      if (held->time == entry.version) {
        acks.push_back(held->id);
      } else if (held->time > entry.version) {
        counter.push_back({entry.slot, held->time});
      } else {
        wanted.push_back(entry);
      }
      continue;
    }
    const auto refused = run.refused.find(entry.slot);
    if (refused != run.refused.end() && refused->second == entry.version) continue;
    if (awaited != run.awaiting.end() && awaited->second.contains(entry.slot)) continue;
    wanted.push_back(entry);
  }
  for (const ArchiveStore::Entry& entry : wanted) run.expected[entry.slot] = entry.version;

  if (!acks.empty() && !peers_.at(from).archives) {
    sendArchive(Wire::LinkKind::ledgerAck, ArchiveWire::ack(acks), from);
  }
  if (!counter.empty()) sendArchive(Wire::LinkKind::ledgerOffer, ArchiveWire::offer(counter), from);
  if (wanted.empty()) return;

  const auto queued = std::find_if(run.waiting.begin(), run.waiting.end(),
                                   [&](const ArchiveRun::Waiting& offer) { return offer.from == from; });
  if (queued != run.waiting.end()) {
    for (const ArchiveStore::Entry& entry : wanted) {
      const auto version = queued->versions.find(entry.slot);
      if (version == queued->versions.end()) {
        // A slot left out of a full queue gets no version either, so the
        // versions stay as bounded as the slots.
        if (queued->slots.size() >= linkSlotCap) continue;
        queued->slots.push_back(entry.slot);
        queued->versions[entry.slot] = entry.version;
      } else if (version->second < entry.version) {
        version->second = entry.version;
      }
    }
    return;
  }
  if (static_cast<std::int64_t>(run.waiting.size()) < run.budgets.maxWaitingOffers) {
    ArchiveRun::Waiting offer;
    offer.from = from;
    for (const ArchiveStore::Entry& entry : wanted) {
      const auto [version, added] = offer.versions.try_emplace(entry.slot, entry.version);
      if (added) {
        offer.slots.push_back(entry.slot);
      } else {
        version->second = std::max(version->second, entry.version);
      }
    }
    std::sort(offer.slots.begin(), offer.slots.end());
    run.waiting.push_back(std::move(offer));
    return;
  }
  sendBusy(Wire::LinkKind::ledgerOffer, from, waitingEstimate().second);
}

void MeshNode::takeHeldOffer(const std::vector<ArchiveStore::Entry>& entries, const Data& from) {
  ArchiveRun& run = *archive_;
  const double wall = wall_();
  bool changed = false;
  for (const ArchiveStore::Entry& entry : entries) {
    if (run.store.noteHeld(entry.slot, entry.version, from, wall)) changed = true;
  }
  if (changed) run.acksDirty = true;
}

void MeshNode::serveWant(const std::vector<ArchiveSlot>& slots, const Data& from, double now) {
  ArchiveRun& run = *archive_;
  std::vector<Data> remaining;
  for (const ArchiveSlot& slot : slots) {
    if (const ArchiveStore::Record* held = run.store.record(slot)) remaining.push_back(held->raw);
  }
  while (!remaining.empty()) {
    if (!mayServe(from, now)) {
      sendBusy(Wire::LinkKind::ledgerWant, from,
               static_cast<double>(remaining.size()) / 2 / std::max(run.budgets.servePerLink, 0.1));
      return;
    }
    const ArchiveWire::Packed packed = ArchiveWire::records(remaining);
    if (packed.count == 0) return;
    if (packed.data[0] != 0) {
      sendArchive(Wire::LinkKind::ledgerRecords, packed.data, from);
      run.stats.served += 1;
    }
    remaining.erase(remaining.begin(), remaining.begin() + static_cast<std::ptrdiff_t>(packed.count));
  }
}

void MeshNode::queueWanted(const std::vector<ArchiveSlot>& slots, const Data& from) {
  ArchiveRun& run = *archive_;
  const auto session = run.sessions.find(from);
  if (session == run.sessions.end()) return;
  std::vector<ArchiveSlot>& sending = session->second.sending;
  for (const ArchiveSlot& slot : slots) {
    if (sending.size() >= linkSlotCap) break;
    if (!run.store.record(slot)) continue;
    if (std::find(sending.begin(), sending.end(), slot) != sending.end()) continue;
    sending.push_back(slot);
  }
}

void MeshNode::takeRecords(const std::vector<Data>& records, const Data& from, double now) {
  ArchiveRun& run = *archive_;
  if (!run.policy) return;
  const ArchivePolicy& policy = *run.policy;
  const double wall = wall_();
  std::vector<Data> acks;
  for (const Data& raw : records) {
    if (static_cast<std::int64_t>(raw.size()) > policy.limits.maxRecord) {
      run.stats.refused += 1;
      strike(from, malformedPoints, now);
      if (!peers_.contains(from)) return;
      continue;
    }
    auto admitted = policy.admit(raw);
    if (!admitted) {
      run.stats.refused += 1;
      if (run.server) refuseUnreadable(raw, from, now);
      continue;
    }
    const ArchiveSlot slot = admitted->slot;
    const ArchiveStore::Record& record = admitted->record;
    // Only what this sender was asked for is taken: unsolicited and replayed
    // records cost nothing to drop.
    const auto awaited = run.awaiting.find(from);
    if (awaited == run.awaiting.end() || awaited->second.erase(slot) == 0) continue;
    if (awaited->second.empty()) run.awaiting.erase(awaited);
    run.expected.erase(slot);
    if (static_cast<double>(record.time) / 1000 > wall + policy.limits.maxAhead) {
      run.stats.refused += 1;
      continue;
    }
    const auto packet = Wire::peek(raw);
    if (!packet || !Wire::verify(*packet, checks_)) {
      run.stats.refused += 1;
      strike(from, badSignaturePoints, now);
      if (!peers_.contains(from)) return;
      continue;
    }
    const bool fetched = run.fetches.erase(slot) > 0;
    if (!run.server) {
      if (fetched && onArchive) {
        onArchive(
            ArchiveEvent{ArchiveEvent::Archived{raw, std::move(admitted->item), record.writer, record.time}});
      }
      continue;
    }
    const ArchiveStore::Outcome outcome = run.store.insert(record, slot);
    using Kind = ArchiveStore::Outcome::Kind;
    if (outcome.kind == Kind::writerFull || outcome.kind == Kind::full) {
      run.refused[slot] = record.time;
      run.stats.refused += 1;
    } else if (outcome.isStored()) {
      if (run.log) run.log->append(raw);
      compactIfDue();
      noteFresh(slot, record.time, from);
      run.stats.received += 1;
      if (onArchive) {
        onArchive(
            ArchiveEvent{ArchiveEvent::Archived{raw, std::move(admitted->item), record.writer, record.time}});
      }
    }
    run.sync.arrived(slot, from, outcome.isStored(), now);
    if (outcome.kind != Kind::writerFull && outcome.kind != Kind::full) acks.push_back(record.id);
  }
  const auto sender = peers_.find(from);
  if (!acks.empty() && sender != peers_.end() && !sender->second.archives) {
    sendArchive(Wire::LinkKind::ledgerAck, ArchiveWire::ack(acks), from);
  }
}

void MeshNode::refuseUnreadable(const Data& raw, const Data& from, double now) {
  ArchiveRun& run = *archive_;
  const auto awaited = run.awaiting.find(from);
  if (awaited == run.awaiting.end() || awaited->second.empty()) return;
  const auto packet = Wire::peek(raw);
  if (!packet || packet->kind != Wire::SignedKind::item) return;
  std::optional<ArchiveSlot> match;
  for (const auto& [slot, at] : awaited->second) {
    const auto expected = run.expected.find(slot);
    if (expected == run.expected.end() || expected->second != packet->time) continue;
    // Two awaited slots at the same time: which one this record is stays
    // unknown, so neither is marked.
    if (match) return;
    match = slot;
  }
  if (!match || !Wire::verify(*packet, checks_)) return;
  awaited->second.erase(*match);
  if (awaited->second.empty()) run.awaiting.erase(awaited);
  run.expected.erase(*match);
  run.refused[*match] = packet->time;
  run.sync.arrived(*match, from, false, now);
}

void MeshNode::takeAck(const std::vector<Data>& ids, const Data& from) {
  ArchiveRun& run = *archive_;
  const double wall = wall_();
  std::vector<Data> delivered;
  for (const Data& id : ids) {
    if (run.store.noteTaken(id, from, wall)) delivered.push_back(id);
  }
  if (delivered.empty()) return;
  run.acksDirty = true;
  if (onArchive) onArchive(ArchiveEvent{ArchiveEvent::Delivered{std::move(delivered), from}});
}

void MeshNode::takeBusy(std::uint8_t kind, std::uint16_t seconds, const Data& from, double now) {
  ArchiveRun& run = *archive_;
  run.stats.busyReceived += 1;
  const double until = now + randomIn(run.budgets.busyStretch) * seconds;
  run.busyFrom[from][kind] = until;
  if (kind == static_cast<std::uint8_t>(Wire::LinkKind::ledgerWant)) {
    // The fetches go again once the wait is over, without using up a try.
    for (auto& [slot, fetch] : run.fetches) {
      if (fetch.asked != from) continue;
      fetch.asked.reset();
      fetch.at = until;
    }
  }
  if (run.server) {
    run.sync.busy(kind, from, until);
  } else if (kind == static_cast<std::uint8_t>(Wire::LinkKind::ledgerOffer) && run.sessions.contains(from)) {
    backOffSession(from, until);
  }
}

void MeshNode::backOffSession(const Data& peer, double until) {
  ArchiveRun::Session& session = archive_->sessions.at(peer);
  session.offered.clear();
  session.busyUntil = until;
  session.nextOffer = std::isinf(session.nextOffer) ? until : std::max(until, session.nextOffer);
}

}  // namespace rivok
