// Fuzzes the map checks. Whatever the bytes, checking them as a package, as a
// city lump, and (when they read as a map description) the description's
// rules must return issues, never throw.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "RivokCore/Maps/MapFile.hpp"
#include "RivokCore/Validation/MapValidation.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"

namespace {

using rivok::MapLimits;

// Small package limits keep each run fast; the rules are the same at any size.
MapLimits fuzzCheckLimits() {
  MapLimits limits;
  limits.packageBytes = 1 << 20;
  limits.mapJSONBytes = 1 << 18;
  limits.lumpBytes = 1 << 20;
  limits.totalRawBytes = 4 << 20;
  return limits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const rivok::ByteView bytes(data, size);
  static const MapLimits limits = fuzzCheckLimits();

  // None of these may throw: an exception ends the run as a finding.
  (void)rivok::MapValidation::check(bytes, limits, false);
  (void)rivok::MapValidation::cityIssues(bytes, "city.json", limits);

  std::vector<rivok::MapIssue> warnings;
  std::optional<rivok::MapFile> file;
  try {
    file = rivok::MapFile::read(bytes, warnings);
  } catch (const rivok::MapDecodeError&) {
  } catch (const rivok::JSONParseError&) {
  }
  if (file) {
    (void)rivok::MapValidation::validate(*file, std::nullopt, limits, false, false, std::nullopt,
                                         std::nullopt);
    (void)rivok::MapValidation::validate(*file, rivok::Data(32, 7), limits, true, true,
                                         std::set<std::string>{"tower"}, std::set<std::string>{});
  }
  return 0;
}
