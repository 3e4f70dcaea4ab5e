// Fuzzes the map-folder check. Whatever the bytes of a folder archive, the
// check must return a report, never throw.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "RivokCore/Validation/MapValidation.hpp"

namespace {

// Small archive limits keep each run fast; the steps are the same at any size.
rivok::MapWadLimits fuzzFolderLimits() {
  rivok::MapWadLimits limits;
  limits.zip.fileBytes = 1 << 20;
  limits.zip.files = 64;
  limits.zip.records = 128;
  limits.zip.entryBytes = 1 << 20;
  limits.zip.mapJSONBytes = 1 << 18;
  limits.zip.totalRawBytes = 4 << 20;
  return limits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const rivok::MapWadLimits limits = fuzzFolderLimits();
  // A maintainer key that matches nothing still runs the comparison.
  static const std::vector<std::string> keys = {std::string(64, '0')};
  (void)rivok::MapValidation::check(rivok::ByteView(data, size), rivok::MapLimits::standard, limits, keys);
  return 0;
}
