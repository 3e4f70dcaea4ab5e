#pragma once

// Photographs of the sixteen building materials ("shading.build"): one atlas
// picture with a cell per material in ModelMaterials::buildMaterials order,
// an optional atlas of normal maps in the same layout, and how each listed
// material's photograph is laid on.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "RivokCore/Vocabulary/MapIssue.hpp"

namespace rivok {

class JSONFields;

struct BuildPhoto {
  double tile = 2.0;      // metres one copy covers, 0.1–50
  double contrast = 1.0;  // how strongly its detail shows over the material's colour, 0–3
  double chroma = 0.5;    // 0 only its light and shade, 1 its colours in full
  double bump = 1.0;      // depth of its normal map, 0–3

  bool operator==(const BuildPhoto&) const = default;
};

struct BuildPhotos {
  // The atlas layout, in pixels: `grid` cells a side, each `tile` pixels with
  // a margin of `pad` round the `inner` square that holds the photograph.
  static constexpr int grid = 4;
  static constexpr int tile = 256;
  static constexpr int pad = 8;
  static constexpr int inner = tile - 2 * pad;
  static constexpr int side = grid * tile;

  std::string photos;                             // the atlas picture's name
  std::optional<std::string> normals{};           // the normal maps' atlas
  std::map<std::string, BuildPhoto> materials{};  // by building material; others have no photograph

  /// "build" of the shading object `shading`: nothing when absent or null.
  /// Warnings go to `issues`; the first error throws MapDecodeError.
  static std::optional<BuildPhotos> read(JSONFields& shading, std::vector<MapIssue>& issues);

  bool operator==(const BuildPhotos&) const = default;
};

/// The theme's "shading" section.
struct ThemeShading {
  std::optional<BuildPhotos> build{};

  bool operator==(const ThemeShading&) const = default;
};

}  // namespace rivok

/// Member by member in declaration order.
template <>
struct std::hash<rivok::BuildPhotos> {
  std::size_t operator()(const rivok::BuildPhotos& photos) const noexcept;
};
