// Fuzzes the single-file map container and its signature list. Any input is
// either read or refused with a MapPackageError, never anything else; a
// container that reads must write and read back to the same package, with
// and without compression. The input is also tried as "signatures.json".

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "RivokCore/Maps/MapPackage.hpp"

namespace {

using rivok::MapLimits;
using rivok::MapPackage;

// Small limits keep each run fast; the checks are the same at any size.
MapLimits fuzzLimits() {
  MapLimits limits;
  limits.packageBytes = 1 << 20;
  limits.mapJSONBytes = 1 << 18;
  limits.lumpBytes = 1 << 20;
  limits.totalRawBytes = 4 << 20;
  return limits;
}

void roundTrip(const MapPackage& package, const MapLimits& limits) {
  for (const bool compress : {true, false}) {
    const rivok::Data written = package.encoded(compress);
    MapLimits roomy = limits;
    roomy.packageBytes = static_cast<std::int64_t>(written.size());
    if (!(MapPackage::decode(written, roomy) == package)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const rivok::ByteView bytes(data, size);
  static const MapLimits limits = fuzzLimits();
  try {
    const MapPackage package = MapPackage::decode(bytes, limits);
    roundTrip(package, limits);
    (void)package.signatureCheck();
    (void)package.contentID();
  } catch (const rivok::MapPackageError&) {
  }
  try {
    const auto signatures = MapPackage::parseSignatures(bytes);
    if (!(MapPackage::parseSignatures(MapPackage::signaturesJSON(signatures)) == signatures)) std::abort();
  } catch (const rivok::MapPackageError&) {
  }
  return 0;
}
