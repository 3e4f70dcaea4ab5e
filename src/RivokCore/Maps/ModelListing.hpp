#pragma once

// One listing per model of a folder of OBJ files: title and category from
// an optional catalog.json, triangles per level of detail, tints, named
// parts, size and the last problem met, with a one-line report text.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RivokCore/Maps/MapWad.hpp"
#include "RivokPlatform/Math/Float3.hpp"

namespace rivok {

struct ModelListing {
  struct PartCount {
    std::string name;
    std::int64_t count = 0;
    bool operator==(const PartCount&) const = default;
  };

  std::string name;
  std::optional<std::string> title;
  std::optional<std::string> category;
  /// Levels whose file read without a problem.
  std::map<MapWad::ModelLevel, std::int64_t> triangles;
  /// The near model's tint materials, sorted.
  std::vector<std::string> tints;
  /// The near model's named parts, sorted by name.
  std::vector<PartCount> parts;
  /// The near model's extent, metres.
  Float3 size;
  std::optional<std::string> problem;

  /// catalog.json is capped at the map folder's per-file limit; models at
  /// OBJLimits::bytes.
  static constexpr std::uint64_t catalogBytes = 16'777'216;

  /// Sorted by name. Throws FileError (missing, with the folder's path) when
  /// nothing exists at `folder`; a model that does not read lists with its problem.
  static std::vector<ModelListing> list(const std::filesystem::path& folder);
  /// "<library>:<name>  <triangles> · <size> …".
  std::string line(std::string_view library) const;

  bool operator==(const ModelListing&) const = default;
};

}  // namespace rivok
