#pragma once

// Small map folders for the folder check: a format-2 map.json that keeps
// every rule, picture headers of any size, and the issues of one file.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "MapCheckFixtures.hpp"
#include "RivokCore/Maps/MapWad.hpp"
#include "RivokCore/Validation/MapValidation.hpp"

namespace rivok::testing {

/// What the folder check says of a map without the author's signature.
inline std::string folderUnsigned(const std::string& path) {
  return "warning at " + path +
         ": unsigned: fine for trying it on your own device; sign it (`rivok map sign`) before sharing";
}

/// The valid test map written as a format-2 folder's map.json.
inline MapFile folderMap() {
  MapFile file = validMap();
  file.format = 2;
  return file;
}

inline MapWad folderOf(const MapFile& file, MapWad::Files more = {}) {
  MapWad wad;
  wad.files = std::move(more);
  wad.files["map.json"] = file.canonicalData();
  return wad;
}

inline MapReport checkFolder(const MapWad& wad, const MapWadLimits& limits = MapWadLimits::standard,
                             const std::vector<std::string>& maintainerKeys = {}) {
  return MapValidation::check(wad, MapLimits::standard, limits, maintainerKeys);
}

/// The issues whose path begins with `prefix`, as one-line descriptions.
inline std::vector<std::string> issuesUnder(const MapReport& report, std::string_view prefix) {
  std::vector<std::string> out;
  for (const MapIssue& issue : report.issues) {
    if (std::string_view(issue.path).starts_with(prefix)) out.push_back(issue.description());
  }
  return out;
}

/// The first 24 bytes of a PNG of the given size: enough for its header.
inline Data pngOfSize(std::uint32_t width, std::uint32_t height) {
  Data bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (const std::uint32_t side : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(side >> shift));
  }
  return bytes;
}

/// A baseline JPEG's start and frame marker for the given size.
inline Data jpegOfSize(std::uint16_t width, std::uint16_t height) {
  Data bytes = {0xFF, 0xD8, 0xFF, 0xC0, 0, 17, 8};
  for (const std::uint16_t side : {height, width}) {
    bytes.push_back(static_cast<std::uint8_t>(side >> 8));
    bytes.push_back(static_cast<std::uint8_t>(side));
  }
  bytes.resize(bytes.size() + 16, 0);
  return bytes;
}

}  // namespace rivok::testing
