// Fuzzes the map description reader, which reads what map makers hand in. Any
// input is either read or refused with a MapDecodeError, never anything else;
// a map that reads writes canonical bytes that read back to an equal map and
// write the same bytes again, and gives its designs without failing.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "RivokCore/Maps/MapFile.hpp"
#include "RivokCore/Vocabulary/MapIssue.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const rivok::ByteView bytes(data, size);
  std::vector<rivok::MapIssue> warnings;
  rivok::MapFile file;
  try {
    file = rivok::MapFile::read(bytes, warnings);
  } catch (const rivok::MapDecodeError&) {
    return 0;
  }
  const rivok::Data written = file.canonicalData();
  std::vector<rivok::MapIssue> again;
  const rivok::MapFile reread = rivok::MapFile::read(written, again);
  check(reread == file);
  check(reread.canonicalData() == written);
  (void)file.designs(std::nullopt);
  return 0;
}
