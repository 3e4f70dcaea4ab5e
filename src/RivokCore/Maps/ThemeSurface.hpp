#pragma once

// The theme's surfaces: the smooth ground and the road, a ground built of
// blocks, and the scenery kinds the ground's plants are drawn as.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "RivokCore/Maps/GroundKinds.hpp"
#include "RivokCore/Maps/GroundLayer.hpp"
#include "RivokCore/Vocabulary/MapIssue.hpp"

namespace rivok {

class JSONFields;

/// A ground of blocks.
struct ThemeBlocks {
  /// Which of the kinds below a kind of block is; each reads its own fields.
  enum class Which { stone, sand, snow };

  /// One kind of block. `steep`, `deep` and `above` go to the world model,
  /// which decides where each kind shows.
  struct Kind {
    std::string top;                    // picture on a block's top
    std::optional<std::string> side{};  // on its upright faces
    std::optional<double> tile{};       // metres they repeat over, 0.25–1000
    std::optional<double> steep{};      // stone: 0–1, 0.5 when read without
    std::optional<double> deep{};       // stone: 0.5–200
    std::optional<double> above{};      // sand: 0–20, 2 when read without

    /// The fields of a kind's section; "top" is required.
    static Kind read(JSONFields& fields, Which which, const std::set<std::string>& textures);
    /// The top, then the side when given.
    std::vector<std::string> textures() const;
    bool operator==(const Kind&) const = default;
  };

  double size = 4;                    // one block, 2–32
  std::optional<double> step{};       // one step's height, 0.25–64
  std::optional<std::string> side{};  // picture on the blocks' sides
  std::optional<double> sideTile{};   // its repeat length, 0.25–1000
  bool own = false;                   // handed to the world model's blocks
  std::optional<Kind> stone{};
  std::optional<Kind> sand{};
  std::optional<Kind> snow{};

  double stepHeight() const { return step ? *step : size; }
  /// The fields of the ground's "blocks" section. The unread keys of its
  /// kinds go to `kindIssues`, to follow the blocks' own.
  static ThemeBlocks read(JSONFields& fields, const std::set<std::string>& textures,
                          std::vector<MapIssue>& kindIssues);
  /// The textures of stone, sand and snow in that order; absent kinds give none.
  std::vector<std::string> textures() const;
  bool operator==(const ThemeBlocks&) const = default;
};

/// The ground or the road. Every field is optional; only the ground has
/// blocks, layers and kinds, only the road edges and lines.
struct ThemeSurface {
  std::optional<std::uint32_t> color{};
  std::optional<std::uint32_t> edge{};   // road: its edges
  std::optional<std::uint32_t> lines{};  // road: its painted lines
  std::optional<std::string> texture{};
  std::optional<double> tile{};  // 0.25–1000
  std::optional<ThemeBlocks> blocks{};
  std::optional<std::vector<GroundLayer>> layers{};
  std::optional<GroundKinds> kinds{};

  /// Reads a "ground" (`ground` true) or "road" section's fields. Warnings of
  /// the layers, kinds and blocks go to `apart`, to follow the section's own.
  static ThemeSurface read(JSONFields& fields, bool ground, const std::set<std::string>& textures,
                           std::vector<MapIssue>& apart);
  bool operator==(const ThemeSurface&) const = default;
};

struct ThemePlants {
  /// The scenery kinds the ground draws, in the order messages list them.
  static constexpr std::array<std::string_view, 23> kinds = {
      "pine",     "pine-snow", "fir",     "broadleaf-tree", "autumn-tree", "birch",        "poplar", "willow",
      "olive",    "cypress",   "palm",    "cactus",         "dead-tree",   "bush",         "fern",   "reeds",
      "hay-bale", "rock",      "boulder", "snow-rock",      "mars-rock",   "mars-boulder", "deer",
  };
};

}  // namespace rivok
