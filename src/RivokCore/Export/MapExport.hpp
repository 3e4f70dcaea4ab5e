#pragma once

// Ride designs written out as format-1 map descriptions, so the built-in
// courses and any single design become ordinary map files and packages. The
// export refuses what format 1 can't say, reads every route back and notes
// what doesn't come back the same.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "RivokCore/Maps/BuiltInPacks.hpp"
#include "RivokCore/Maps/MapFile.hpp"
#include "RivokCore/Maps/MapPackage.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

/// Why a design can't be exported: one message, its whole description.
class MapExportError : public std::exception {
 public:
  explicit MapExportError(std::string message) : message(std::move(message)) {}
  const char* what() const noexcept override { return message.c_str(); }
  const std::string& description() const { return message; }
  std::string message;
};

/// What an export gives.
struct MapExport {
  MapFile file;
  /// The data files that travel with it (city data), by lump name.
  std::map<std::string, Data> lumps;
  /// Remarks for whoever runs the export, in the order they arose.
  std::vector<std::string> notes;
  /// Points whose metres don't read back to exactly the design's unit point.
  std::int64_t inexact = 0;

  /// The single-file package of `file` and `lumps` (MapPackage::fromFile).
  MapPackage package() const;

  /// One export per built-in pack, in pack order; city data of a pack
  /// without a road network comes from "Cities/{Name}/{name}.json" below
  /// `resources` when it reads. The first refusal ends the call.
  static std::vector<MapExport> builtIns(const std::filesystem::path& resources,
                                         const std::vector<BuiltInPacks::Pack>& packs);

  bool operator==(const MapExport&) const = default;
};

}  // namespace rivok
