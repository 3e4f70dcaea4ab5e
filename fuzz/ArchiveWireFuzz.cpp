// Fuzzes the archive link payloads a linked peer sends: every reader takes
// the same input. What a reader accepts must stay within the payload's limits
// and read back equal after writing; records packed from the input's pieces
// read back as the records that were packed.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <variant>
#include <vector>

#include "RivokNet/Archive/ArchiveWire.hpp"

namespace {

using namespace rivok;

void require(bool condition) {
  if (!condition) std::abort();
}

template <class Message, class Write, class Read>
void requireRoundTrip(const Message& message, Write write, Read read) {
  const Data written = write(message);
  const auto again = read(written);
  require(again.has_value() && *again == message);
}

std::size_t packedSize(const std::vector<Data>& records) {
  std::size_t total = 1;
  for (const Data& record : records) total += 2 + record.size();
  return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ByteView bytes(data, size);

  if (const auto offer = ArchiveWire::readOffer(bytes)) {
    require(offer->size() <= ArchiveWire::maxOffer);
    requireRoundTrip(*offer, ArchiveWire::offer, ArchiveWire::readOffer);
  }
  if (const auto want = ArchiveWire::readWant(bytes)) {
    require(want->size() <= ArchiveWire::maxWant);
    requireRoundTrip(*want, ArchiveWire::want, ArchiveWire::readWant);
  }
  if (const auto ack = ArchiveWire::readAck(bytes)) {
    require(ack->size() <= ArchiveWire::maxAck);
    requireRoundTrip(*ack, ArchiveWire::ack, ArchiveWire::readAck);
  }
  if (const auto digests = ArchiveWire::readDigests(bytes)) {
    if (const auto* answer = std::get_if<ArchiveWire::Digests::Answer>(&digests->value)) {
      require(answer->digests.size() == ArchiveWire::digestsPerAnswer);
    }
    requireRoundTrip(*digests, ArchiveWire::digests, ArchiveWire::readDigests);
  }
  if (const auto entries = ArchiveWire::readEntries(bytes)) {
    if (const auto* answer = std::get_if<ArchiveWire::Entries::Answer>(&entries->value)) {
      require(answer->entries.size() <= ArchiveWire::maxEntries);
    }
    requireRoundTrip(*entries, ArchiveWire::entries, ArchiveWire::readEntries);
  }
  if (const auto busy = ArchiveWire::readBusy(bytes)) {
    const Data written = ArchiveWire::busy(static_cast<Wire::LinkKind>(busy->kind), busy->seconds);
    const auto again = ArchiveWire::readBusy(written);
    require(again && again->kind == busy->kind &&
            again->seconds == std::max<std::uint16_t>(busy->seconds, 1));
  }

  if (const auto records = ArchiveWire::readRecords(bytes)) {
    require(records->size() <= ArchiveWire::maxRecordsPerPayload);
    for (const Data& record : *records) require(!record.empty());
    // A payload the writer could have made reads back whole.
    const ArchiveWire::Packed packed = ArchiveWire::records(*records);
    require(packed.data.size() <= ArchiveWire::room);
    const auto again = ArchiveWire::readRecords(packed.data);
    require(again && again->size() <= packed.count && packed.count <= records->size());
    if (packedSize(*records) <= ArchiveWire::room) {
      require(*again == *records && packed.count == records->size());
    }
  }

  // Cut the input into records at its zero bytes and pack them: what went in
  // comes back, in order, and never more than the room allows.
  std::vector<Data> pieces;
  Data piece;
  for (const std::uint8_t byte : bytes) {
    if (byte == 0) {
      pieces.push_back(std::move(piece));
      piece.clear();
    } else {
      piece.push_back(byte);
    }
  }
  pieces.push_back(std::move(piece));
  const ArchiveWire::Packed packed = ArchiveWire::records(pieces);
  require(packed.data.size() <= ArchiveWire::room && packed.count <= pieces.size());
  const auto read = ArchiveWire::readRecords(packed.data);
  require(read.has_value());
  std::vector<Data> sendable;
  for (std::size_t i = 0; i < packed.count; ++i) {
    if (!pieces[i].empty() && pieces[i].size() + 3 <= ArchiveWire::room) sendable.push_back(pieces[i]);
  }
  require(*read == sendable);
  return 0;
}
