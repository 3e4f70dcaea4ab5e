#include "RivokNet/Store/ArchiveStore.hpp"

#include <algorithm>

#include "RivokNet/Store/GossipStore.hpp"

namespace rivok {

namespace {

// The first position of a leaf list whose slot is not less than `slot`.
std::vector<ArchiveSlot>::const_iterator firstNotBelow(const std::vector<ArchiveSlot>& list,
                                                       const ArchiveSlot& slot) {
  return std::lower_bound(list.begin(), list.end(), slot);
}

bool validLeaf(int leaf) {
  return leaf >= 0 && leaf < static_cast<int>(ArchiveStore::leafCount);
}

}  // namespace

ArchiveStore::Record::Record(Data raw, Data writer, std::uint8_t topic, std::uint64_t time)
    : raw(std::move(raw)), writer(std::move(writer)), topic(topic), time(time) {
  // A record's id is its packet's gossip id.
  id = GossipStore::id(this->raw);
}

bool ArchiveStore::Record::isNewer(const Record& other) const {
  if (time != other.time) return time > other.time;
  return other.id < id;
}

const ArchiveStore::Record* ArchiveStore::record(const ArchiveSlot& slot) const {
  const auto found = held.find(slot);
  return found == held.end() ? nullptr : &found->second.record;
}

std::vector<ArchiveSlot> ArchiveStore::slots() const {
  std::vector<ArchiveSlot> result;
  result.reserve(held.size());
  for (const auto& [slot, entry] : held) result.push_back(slot);
  return result;
}

std::vector<ArchiveStore::Record> ArchiveStore::records() const {
  std::vector<Record> result;
  result.reserve(held.size());
  for (const auto& [slot, entry] : held) result.push_back(entry.record);
  return result;
}

std::optional<ArchiveSlot> ArchiveStore::slotOfID(const Data& id) const {
  const auto found = byID.find(id);
  if (found == byID.end()) return std::nullopt;
  return found->second;
}

ArchiveStore::Outcome ArchiveStore::insert(const Record& record, const ArchiveSlot& slot) {
  const auto size = static_cast<std::int64_t>(record.raw.size());
  if (const auto found = held.find(slot); found != held.end()) {
    Held& old = found->second;
    if (!record.isNewer(old.record)) return Outcome::held();
    const std::int64_t total = bytes - static_cast<std::int64_t>(old.record.raw.size()) + size;
    if (total > maxBytes) return Outcome::full();
    const std::uint64_t newMark = mark(slot, record.time);
    adjustDigests(slot.leaf(), old.mark, -1);
    adjustDigests(slot.leaf(), newMark, 1);
    bytes = total;
    if (tracksDeliveries) {
      byID.erase(old.record.id);
      byID[record.id] = slot;
      deliveries[slot] = Delivery{};
    }
    old = Held{record, newMark};
    return Outcome::stored(true);
  }

  if (count() >= maxRecords) return Outcome::full();
  if (bytes + size > maxBytes) return Outcome::full();
  const auto writer = perWriter.find(record.writer);
  const std::int64_t written = writer == perWriter.end() ? 0 : writer->second;
  if (written >= maxPerWriter && !(written < maxPerExempt && exempt && exempt(record.writer))) {
    return Outcome::writerFull();
  }

  const std::uint64_t newMark = mark(slot, record.time);
  held.emplace(slot, Held{record, newMark});
  ++perWriter[record.writer];
  ++perTopic[record.topic];
  bytes += size;
  auto& leaf = leaves[slot.leaf()];
  leaf.insert(firstNotBelow(leaf, slot), slot);
  adjustDigests(slot.leaf(), newMark, 1);
  if (tracksDeliveries) {
    byID[record.id] = slot;
    deliveries[slot] = Delivery{};
  }
  return Outcome::stored(false);
}

std::optional<ArchiveStore::Record> ArchiveStore::remove(const ArchiveSlot& slot) {
  const auto found = held.find(slot);
  if (found == held.end()) return std::nullopt;
  Held removed = std::move(found->second);
  held.erase(found);
  if (const auto writer = perWriter.find(removed.record.writer); writer != perWriter.end()) {
    if (--writer->second <= 0) perWriter.erase(writer);
  }
  if (const auto topic = perTopic.find(removed.record.topic); topic != perTopic.end()) {
    if (--topic->second <= 0) perTopic.erase(topic);
  }
  bytes -= static_cast<std::int64_t>(removed.record.raw.size());
  auto& leaf = leaves[slot.leaf()];
  if (const auto at = firstNotBelow(leaf, slot); at != leaf.end() && *at == slot) leaf.erase(at);
  adjustDigests(slot.leaf(), removed.mark, -1);
  // Only drop the id's entry when it still names this slot: another slot may
  // hold a record with the same bytes.
  if (const auto id = byID.find(removed.record.id); id != byID.end() && id->second == slot) {
    byID.erase(id);
  }
  deliveries.erase(slot);
  return std::move(removed.record);
}

namespace {

std::vector<ArchiveSlot> newestFirstBeyond(std::vector<std::pair<std::uint64_t, ArchiveSlot>> list,
                                           std::int64_t keep) {
  std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<ArchiveSlot> result;
  const auto skip = static_cast<std::size_t>(std::max<std::int64_t>(keep, 0));
  for (std::size_t i = skip; i < list.size(); ++i) result.push_back(list[i].second);
  return result;
}

}  // namespace

std::vector<ArchiveSlot> ArchiveStore::oldest(std::int64_t keep) const {
  if (count() <= keep) return {};
  std::vector<std::pair<std::uint64_t, ArchiveSlot>> list;
  list.reserve(held.size());
  for (const auto& [slot, entry] : held) list.emplace_back(entry.record.time, slot);
  return newestFirstBeyond(std::move(list), keep);
}

std::vector<ArchiveSlot> ArchiveStore::oldest(std::uint8_t topic, std::int64_t keep) const {
  const auto count = perTopic.find(topic);
  if (count == perTopic.end() || count->second <= keep) return {};
  std::vector<std::pair<std::uint64_t, ArchiveSlot>> list;
  list.reserve(static_cast<std::size_t>(count->second));
  for (const auto& [slot, entry] : held) {
    if (entry.record.topic == topic) list.emplace_back(entry.record.time, slot);
  }
  return newestFirstBeyond(std::move(list), keep);
}

// The digest tree.

std::uint64_t ArchiveStore::mark(const ArchiveSlot& slot, std::uint64_t version) {
  Data input = slot.data();
  appendBE(input, version);
  return readBE<std::uint64_t>(sha256(input), 0);
}

ArchiveStore::Digest ArchiveStore::root() const {
  Digest total;
  for (const Digest& top : topDigests) {
    total.count += top.count;
    total.sum += top.sum;
  }
  return total;
}

void ArchiveStore::adjustDigests(std::uint32_t leaf, std::uint64_t mark, int delta) {
  for (Digest* digest : {&leafDigests[leaf], &midDigests[leaf / 16], &topDigests[leaf / 256]}) {
    if (delta >= 1) {
      digest->count += 1;
      digest->sum += mark;
    } else {
      digest->count -= 1;
      digest->sum -= mark;
    }
  }
}

std::optional<std::array<ArchiveStore::Digest, 16>> ArchiveStore::digests(int level, int node) const {
  const std::vector<Digest>* below = nullptr;
  if (level == 0 && node == 0) {
    below = &topDigests;
  } else if (level == 1 && node >= 0 && node < 16) {
    below = &midDigests;
  } else if (level == 2 && node >= 0 && node < 256) {
    below = &leafDigests;
  } else {
    return std::nullopt;
  }
  std::array<Digest, 16> result;
  const auto first = static_cast<std::size_t>(node) * 16;
  std::copy_n(below->begin() + static_cast<std::ptrdiff_t>(first), 16, result.begin());
  return result;
}

std::vector<int> ArchiveStore::differing(int level, int node, const std::vector<Digest>& theirs) const {
  std::vector<int> positions;
  const auto ours = digests(level, node);
  for (int p = 0; p < 16; ++p) {
    const auto at = static_cast<std::size_t>(p);
    if (!ours || theirs.size() != 16 || !((*ours)[at] == theirs[at])) positions.push_back(p);
  }
  return positions;
}

ArchiveStore::EntryList ArchiveStore::entries(int leaf, const ArchiveSlot& from, std::int64_t limit) const {
  EntryList result;
  if (!validLeaf(leaf)) return result;
  const auto& list = leaves[static_cast<std::size_t>(leaf)];
  const auto start = static_cast<std::size_t>(firstNotBelow(list, from) - list.begin());
  const auto wanted = static_cast<std::size_t>(std::max<std::int64_t>(limit, 0));
  const std::size_t end = std::min(list.size(), start + wanted);
  for (std::size_t i = start; i < end; ++i) {
    result.entries.push_back(Entry{list[i], held.at(list[i]).record.time});
  }
  result.more = start + wanted < list.size();
  return result;
}

std::vector<ArchiveSlot> ArchiveStore::wanted(const std::vector<Entry>& theirs) const {
  std::vector<ArchiveSlot> result;
  for (const Entry& entry : theirs) {
    const auto found = held.find(entry.slot);
    if (found == held.end() || found->second.record.time < entry.version) {
      result.push_back(entry.slot);
    }
  }
  return result;
}

ArchiveStore::Comparison ArchiveStore::compare(const std::vector<Entry>& theirs, int leaf,
                                               const ArchiveSlot& from, bool more) const {
  Comparison result;
  if (!validLeaf(leaf)) return result;
  std::vector<Entry> listed;
  for (const Entry& entry : theirs) {
    if (static_cast<int>(entry.slot.leaf()) == leaf && !(entry.slot < from)) {
      listed.push_back(entry);
    }
  }
  std::stable_sort(listed.begin(), listed.end(),
                   [](const Entry& a, const Entry& b) { return a.slot < b.slot; });
  const std::optional<ArchiveSlot> bound =
      more && !listed.empty() ? std::optional(listed.back().slot) : std::nullopt;
  const auto inBound = [&](const ArchiveSlot& slot) { return !bound || !(*bound < slot); };

  const auto& ours = leaves[static_cast<std::size_t>(leaf)];
  auto own = firstNotBelow(ours, from);
  std::size_t i = 0;
  while (true) {
    const bool haveOwn = own != ours.end() && inBound(*own);
    const bool haveTheirs = i < listed.size();
    if (!haveOwn && !haveTheirs) break;
    if (haveOwn && (!haveTheirs || *own < listed[i].slot)) {
      result.offer.push_back(Entry{*own, held.at(*own).record.time});
      ++own;
    } else if (!haveOwn || listed[i].slot < *own) {
      // A slot listed twice is wanted once.
      if (result.want.empty() || !(result.want.back() == listed[i].slot)) {
        result.want.push_back(listed[i].slot);
      }
      ++i;
    } else {
      const std::uint64_t mine = held.at(*own).record.time;
      // A peer that lists a slot twice is judged by its greatest version.
      std::uint64_t theirsVersion = listed[i].version;
      while (i + 1 < listed.size() && listed[i + 1].slot == *own) {
        theirsVersion = std::max(theirsVersion, listed[++i].version);
      }
      if (mine < theirsVersion) {
        result.want.push_back(*own);
      } else if (mine > theirsVersion) {
        result.offer.push_back(Entry{*own, mine});
      }
      ++own;
      ++i;
    }
  }
  return result;
}

// The delivery book.

std::optional<ArchiveSlot> ArchiveStore::noteTaken(const Data& id, const Data& peer, double at) {
  const auto slot = slotOfID(id);
  if (!slot) return std::nullopt;
  Delivery& delivery = deliveries[*slot];
  if (!delivery.takenBy.emplace(peer, at).second) return std::nullopt;
  return slot;
}

bool ArchiveStore::noteHeld(const ArchiveSlot& slot, std::uint64_t version, const Data& peer, double at) {
  const auto found = held.find(slot);
  if (found == held.end() || version < found->second.record.time) return false;
  return deliveries[slot].takenBy.emplace(peer, at).second;
}

void ArchiveStore::noteOffered(const ArchiveSlot& slot, double at) {
  if (held.contains(slot)) deliveries[slot].lastOffered = at;
}

void ArchiveStore::restore(const Delivery& delivery, const ArchiveSlot& slot, const Data& id) {
  const auto found = held.find(slot);
  if (found != held.end() && found->second.record.id == id) deliveries[slot] = delivery;
}

bool ArchiveStore::isSettled(const ArchiveSlot& slot, double now, std::int64_t copies, double alone) const {
  const auto found = deliveries.find(slot);
  if (found == deliveries.end() || found->second.takenBy.empty()) return false;
  const auto& takers = found->second.takenBy;
  if (static_cast<std::int64_t>(takers.size()) >= copies) return true;
  double earliest = takers.begin()->second;
  for (const auto& [peer, when] : takers) earliest = std::min(earliest, when);
  return earliest <= now - alone;
}

}  // namespace rivok
