// Fuzzes the map archive reader and the loading of a map folder from archive
// bytes. Any input is either read or refused with one error of its own kind;
// files that read must write and read back to the same files. Each input is
// also tried with every CRC-32 made right, so that mutations reach the size
// and inflate checks behind it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "RivokCore/Maps/MapWad.hpp"
#include "RivokCore/Maps/MapZip.hpp"

namespace {

using rivok::MapZip;

MapZip::Limits fuzzZipLimits() {
  MapZip::Limits limits;
  limits.fileBytes = 1 << 20;
  limits.records = 64;
  limits.files = 32;
  limits.totalRawBytes = 4 << 20;
  limits.entryBytes = 1 << 20;
  limits.mapJSONBytes = 1 << 18;
  return limits;
}

// What reading our archive of `files` gives: clutter dropped, then one folder
// around all the rest taken off (a second time, when `files` came from inside one).
MapZip::Files rereadOf(const MapZip::Files& files) {
  MapZip::Files kept;
  for (const auto& [name, bytes] : files) {
    if (!MapZip::isSkipped(name)) kept.emplace(name, bytes);
  }
  if (kept.empty()) return kept;
  const std::string& first = kept.begin()->first;
  const std::size_t slash = first.find('/');
  if (slash == std::string::npos) return kept;
  const std::string prefix = first.substr(0, slash + 1);
  for (const auto& [name, bytes] : kept) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return kept;
  }
  MapZip::Files out;
  for (const auto& [name, bytes] : kept) out.emplace(name.substr(prefix.size()), bytes);
  return out;
}

// A folder taken off can leave a name that looks like a drive ("c:x"), which
// the reader then refuses as it should.
bool looksLikeDrive(const MapZip::Files& files) {
  for (const auto& [name, bytes] : files) {
    if (name.size() >= 2 && name[1] == ':') return true;
  }
  return false;
}

void zipRoundTrip(rivok::ByteView bytes, const MapZip::Limits& limits) {
  MapZip::Files files;
  try {
    files = MapZip::read(bytes, limits);
  } catch (const MapZip::ZipError&) {
    return;
  }
  const rivok::Data written = MapZip::write(files);
  MapZip::Limits roomy = limits;
  roomy.fileBytes = static_cast<std::int64_t>(written.size());
  roomy.mapJSONBytes = roomy.entryBytes;  // a folder taken off may leave a new map.json
  MapZip::Files again;
  try {
    again = MapZip::read(written, roomy);
  } catch (const MapZip::ZipError&) {
    if (!looksLikeDrive(files)) std::abort();
    return;
  }
  if (!(again == rereadOf(files))) std::abort();
}

void wadDecode(rivok::ByteView bytes, const MapZip::Limits& limits) {
  try {
    rivok::MapWadLimits wadLimits;
    wadLimits.zip = limits;
    const rivok::MapWad wad = rivok::MapWad::decode(bytes, wadLimits);
    for (const auto& [path, data] : wad.files) {
      if (!rivok::MapWad::kind(path)) std::abort();
    }
    (void)wad.contentID();
    (void)wad.signatureCheck();
  } catch (const rivok::MapWadError&) {
  }
}

// Sets each directory record's CRC, and its local header's, to that of the
// bytes the record points at when they are stored.
rivok::Data withGoodCrcs(rivok::ByteView bytes) {
  rivok::Data out(bytes.begin(), bytes.end());
  for (std::size_t at = 0; at + 46 <= out.size(); ++at) {
    if (rivok::readLE<std::uint32_t>(out, static_cast<std::ptrdiff_t>(at)) != 0x02014B50) continue;
    const std::size_t stored = rivok::readLE<std::uint32_t>(out, static_cast<std::ptrdiff_t>(at + 20));
    const std::size_t local = rivok::readLE<std::uint32_t>(out, static_cast<std::ptrdiff_t>(at + 42));
    if (local + 30 > out.size()) continue;
    const std::size_t name = rivok::readLE<std::uint16_t>(out, static_cast<std::ptrdiff_t>(local + 26));
    const std::size_t extra = rivok::readLE<std::uint16_t>(out, static_cast<std::ptrdiff_t>(local + 28));
    const std::size_t start = local + 30 + name + extra;
    if (start > out.size() || stored > out.size() - start) continue;
    const std::uint32_t crc = MapZip::crc32(rivok::ByteView(out).subspan(start, stored));
    for (int i = 0; i < 4; ++i) {
      out[at + 16 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
      out[local + 14 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const MapZip::Limits limits = fuzzZipLimits();
  const rivok::ByteView bytes(data, size);
  const rivok::Data mended = withGoodCrcs(bytes);
  for (const rivok::ByteView input : {bytes, rivok::ByteView(mended)}) {
    zipRoundTrip(input, limits);
    wadDecode(input, limits);
  }
  (void)MapZip::looksLikeZip(bytes);
  return 0;
}
