#include "RivokNet/Archive/ArchiveWire.hpp"

#include <algorithm>

#include "RivokPlatform/Bytes/ByteReader.hpp"
#include "RivokPlatform/Bytes/ByteWriter.hpp"

namespace rivok {
namespace {

void writeWireSlot(ByteWriter& out, const ArchiveSlot& slot) {
  out.u64(slot.hi);
  out.u64(slot.lo);
}

std::optional<ArchiveSlot> readWireSlot(ByteReader& in) {
  const auto hi = in.u64();
  const auto lo = in.u64();
  if (!hi || !lo) return std::nullopt;
  return ArchiveSlot{*hi, *lo};
}

void writeWireEntry(ByteWriter& out, const ArchiveStore::Entry& entry) {
  writeWireSlot(out, entry.slot);
  out.u64(entry.version);
}

// A count byte at most `limit`, then that many entries; nothing when short.
std::optional<std::vector<ArchiveStore::Entry>> readWireEntryList(ByteReader& in, std::size_t limit) {
  const auto n = in.u8();
  if (!n || *n > limit) return std::nullopt;
  if (in.remaining() < static_cast<std::int64_t>(*n * ArchiveWire::entrySize)) return std::nullopt;
  std::vector<ArchiveStore::Entry> entries;
  entries.reserve(*n);
  for (std::size_t i = 0; i < *n; ++i) {
    const auto slot = readWireSlot(in);
    const auto version = in.u64();
    if (!slot || !version) return std::nullopt;
    entries.push_back({*slot, *version});
  }
  return entries;
}

bool isTreeNode(std::uint8_t level, std::uint16_t node) {
  switch (level) {
    case 0:
      return node == 0;
    case 1:
      return node < ArchiveStore::topCount;
    case 2:
      return node < ArchiveStore::midCount;
    default:
      return false;
  }
}

}  // namespace

Data ArchiveWire::offer(const std::vector<ArchiveStore::Entry>& entries) {
  const std::size_t n = std::min(entries.size(), maxOffer);
  ByteWriter out(1 + n * entrySize);
  out.u8(static_cast<std::uint8_t>(n));
  for (std::size_t i = 0; i < n; ++i) writeWireEntry(out, entries[i]);
  return std::move(out.data);
}

std::optional<std::vector<ArchiveStore::Entry>> ArchiveWire::readOffer(ByteView payload) {
  ByteReader in(payload);
  return readWireEntryList(in, maxOffer);
}

Data ArchiveWire::want(const std::vector<ArchiveSlot>& slots) {
  const std::size_t n = std::min(slots.size(), maxWant);
  ByteWriter out(1 + n * ArchiveSlot::size);
  out.u8(static_cast<std::uint8_t>(n));
  for (std::size_t i = 0; i < n; ++i) writeWireSlot(out, slots[i]);
  return std::move(out.data);
}

std::optional<std::vector<ArchiveSlot>> ArchiveWire::readWant(ByteView payload) {
  ByteReader in(payload);
  const auto n = in.u8();
  if (!n || *n > maxWant) return std::nullopt;
  if (in.remaining() < static_cast<std::int64_t>(*n * ArchiveSlot::size)) return std::nullopt;
  std::vector<ArchiveSlot> slots;
  slots.reserve(*n);
  for (std::size_t i = 0; i < *n; ++i) {
    const auto slot = readWireSlot(in);
    if (!slot) return std::nullopt;
    slots.push_back(*slot);
  }
  return slots;
}

ArchiveWire::Packed ArchiveWire::records(const std::vector<Data>& records) {
  Packed packed;
  packed.data.push_back(0);  // the count, set at the end
  std::size_t inside = 0;
  for (const Data& record : records) {
    if (inside == maxRecordsPerPayload) break;
    // An empty record would make the reader refuse the whole payload, so it
    // is as unsendable as an oversized one.
    if (record.empty() || record.size() > maxRecordLength || record.size() + 3 > room) {
      ++packed.count;
      continue;
    }
    if (packed.data.size() + 2 + record.size() > room) break;
    appendBE(packed.data, static_cast<std::uint16_t>(record.size()));
    packed.data.insert(packed.data.end(), record.begin(), record.end());
    ++inside;
    ++packed.count;
  }
  packed.data[0] = static_cast<std::uint8_t>(inside);
  return packed;
}

std::optional<std::vector<Data>> ArchiveWire::readRecords(ByteView payload) {
  ByteReader in(payload);
  const auto k = in.u8();
  if (!k) return std::nullopt;
  std::vector<Data> records;
  records.reserve(*k);
  for (std::size_t i = 0; i < *k; ++i) {
    auto record = in.blob();
    if (!record || record->empty()) return std::nullopt;
    records.push_back(std::move(*record));
  }
  return records;
}

Data ArchiveWire::ack(const std::vector<Data>& ids) {
  ByteWriter out(1 + maxAck * idSize);
  out.u8(0);
  std::size_t n = 0;
  for (const Data& id : ids) {
    if (n == maxAck) break;
    if (id.size() != idSize) continue;
    out.bytes(id);
    ++n;
  }
  out.data[0] = static_cast<std::uint8_t>(n);
  return std::move(out.data);
}

std::optional<std::vector<Data>> ArchiveWire::readAck(ByteView payload) {
  ByteReader in(payload);
  const auto n = in.u8();
  if (!n || *n > maxAck) return std::nullopt;
  if (in.remaining() < static_cast<std::int64_t>(*n * idSize)) return std::nullopt;
  std::vector<Data> ids;
  ids.reserve(*n);
  for (std::size_t i = 0; i < *n; ++i) {
    auto id = in.bytes(idSize);
    if (!id) return std::nullopt;
    ids.push_back(std::move(*id));
  }
  return ids;
}

Data ArchiveWire::digests(const Digests& message) {
  ByteWriter out(4 + digestsPerAnswer * digestSize);
  if (const auto* ask = std::get_if<Digests::Ask>(&message.value)) {
    out.u8(0);
    out.u8(ask->level);
    out.u16(ask->node);
    return std::move(out.data);
  }
  const auto& answer = std::get<Digests::Answer>(message.value);
  out.u8(1);
  out.u8(answer.level);
  out.u16(answer.node);
  for (std::size_t i = 0; i < digestsPerAnswer; ++i) {
    const ArchiveStore::Digest digest =
        i < answer.digests.size() ? answer.digests[i] : ArchiveStore::Digest{};
    out.u32(digest.count);
    out.u64(digest.sum);
  }
  return std::move(out.data);
}

std::optional<ArchiveWire::Digests> ArchiveWire::readDigests(ByteView payload) {
  ByteReader in(payload);
  const auto tag = in.u8();
  if (!tag || *tag > 1) return std::nullopt;
  const auto level = in.u8();
  const auto node = in.u16();
  if (!level || !node || !isTreeNode(*level, *node)) return std::nullopt;
  if (*tag == 0) return Digests{Digests::Ask{*level, *node}};
  Digests::Answer answer{*level, *node, {}};
  answer.digests.reserve(digestsPerAnswer);
  for (std::size_t i = 0; i < digestsPerAnswer; ++i) {
    const auto count = in.u32();
    const auto sum = in.u64();
    if (!count || !sum) return std::nullopt;
    answer.digests.push_back({*count, *sum});
  }
  return Digests{std::move(answer)};
}

Data ArchiveWire::entries(const Entries& message) {
  if (const auto* ask = std::get_if<Entries::Ask>(&message.value)) {
    ByteWriter out(19);
    out.u8(0);
    out.u16(ask->leaf);
    writeWireSlot(out, ask->cursor);
    return std::move(out.data);
  }
  const auto& answer = std::get<Entries::Answer>(message.value);
  const std::size_t n = std::min(answer.entries.size(), maxEntries);
  ByteWriter out(21 + n * entrySize);
  out.u8(1);
  out.u16(answer.leaf);
  writeWireSlot(out, answer.cursor);
  out.u8(answer.more ? 1 : 0);
  out.u8(static_cast<std::uint8_t>(n));
  for (std::size_t i = 0; i < n; ++i) writeWireEntry(out, answer.entries[i]);
  return std::move(out.data);
}

std::optional<ArchiveWire::Entries> ArchiveWire::readEntries(ByteView payload) {
  ByteReader in(payload);
  const auto tag = in.u8();
  if (!tag || *tag > 1) return std::nullopt;
  const auto leaf = in.u16();
  if (!leaf || *leaf >= ArchiveStore::leafCount) return std::nullopt;
  const auto cursor = readWireSlot(in);
  if (!cursor) return std::nullopt;
  if (*tag == 0) return Entries{Entries::Ask{*leaf, *cursor}};
  const auto more = in.u8();
  if (!more || *more > 1) return std::nullopt;
  auto list = readWireEntryList(in, maxEntries);
  if (!list) return std::nullopt;
  return Entries{Entries::Answer{*leaf, *cursor, *more == 1, std::move(*list)}};
}

Data ArchiveWire::busy(Wire::LinkKind answering, std::uint16_t seconds) {
  ByteWriter out(3);
  out.u8(static_cast<std::uint8_t>(answering));
  out.u16(std::max<std::uint16_t>(seconds, 1));
  return std::move(out.data);
}

std::optional<ArchiveWire::Busy> ArchiveWire::readBusy(ByteView payload) {
  ByteReader in(payload);
  const auto kind = in.u8();
  const auto seconds = in.u16();
  if (!kind || !seconds) return std::nullopt;
  return Busy{*kind, *seconds};
}

}  // namespace rivok
