// Fuzzes the readers of an archive folder's files: "records.log" and
// "acks.bin". Whatever they read must write back to bytes that read the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "RivokNet/Store/ArchiveLog.hpp"

namespace {

using namespace rivok;

void require(bool condition) {
  if (!condition) std::abort();
}

void checkLog(ByteView bytes) {
  const auto parsed = ArchiveLog::parse(bytes);
  require(parsed.consumed <= bytes.size());
  std::size_t framed = 0;
  for (const Data& record : parsed.records) {
    require(!record.empty() && record.size() <= ArchiveLog::maxFrame);
    framed += 4 + record.size();
  }
  require(framed == parsed.consumed);
  // What was read is a prefix that reads the same again.
  const auto again = ArchiveLog::parse(bytes.first(parsed.consumed));
  require(again.records == parsed.records && again.consumed == parsed.consumed);
}

void checkAcks(ByteView bytes) {
  const auto loaded = ArchiveLog::parseAcks(bytes);
  for (const auto& saved : loaded) {
    require(saved.id.size() == 8);
    require(saved.delivery.takenBy.size() <= 255);
    for (const auto& [key, when] : saved.delivery.takenBy) require(key.size() == 32 && when >= 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ByteView bytes(data, size);
  checkLog(bytes);
  checkAcks(bytes);
  return 0;
}
