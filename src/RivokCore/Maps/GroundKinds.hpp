#pragma once

// The eight kinds of open ground and the photographs a theme paints each with
// ("ground.kinds"). The ground shader weighs the kinds at every point; rock
// takes over where the ground is steeper than its look's `from`.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "RivokCore/Vocabulary/MapIssue.hpp"
#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

class JSONFields;

struct GroundKinds {
  /// In this order wherever kinds are listed.
  enum class Kind { grass, forest, soil, shoulder, sand, snow, paving, rock };

  struct Picture {
    std::string texture;                  // a texture name of the map
    std::optional<std::string> normal{};  // its normal map
    double tile = 2.0;                    // metres one copy covers
    double share = 1.0;                   // weight among the kind's pictures, 0–1

    bool operator==(const Picture&) const = default;
  };

  struct Look {
    std::vector<Picture> pictures;  // 1 to mostPictures
    double contrast = 1.0;          // 0–3
    double own = 0.0;               // 0 keeps the ground's colour, 1 uses the pictures'
    double bump = 1.0;              // 0–3
    double patches = 30.0;          // metres of the patches pictures alternate and tint in
    std::optional<std::uint32_t> tint{};
    double tintAmount = 0.0;  // 0–1
    double from = 44.0;       // rock only: steepness in degrees where rock takes over
    double blend = 8.0;       // rock only: half-width in degrees of its fade

    bool operator==(const Look&) const = default;
  };

  static constexpr std::size_t mostPictures = 3;
  /// Every kind at its most: the shader's table of pictures has this many places.
  static constexpr std::size_t mostInAll = 24;

  std::map<Kind, Look> looks{};  // the kinds given; others are not
  bool none = false;             // the theme switches ground kinds off

  /// "kinds" of the ground object `ground`: nothing when absent or null.
  /// Warnings go to `issues`; the first error throws MapDecodeError.
  static std::optional<GroundKinds> read(JSONFields& ground, const std::set<std::string>& textures,
                                         std::vector<MapIssue>& issues);

  /// Each given kind's pictures in kind order: texture, then normal when given.
  /// Repeats stay.
  std::vector<std::string> textures() const;

  /// These kinds laid over `base`: "none" stays as it is; otherwise the base's
  /// looks with these set over them kind by kind.
  GroundKinds over(const std::optional<GroundKinds>& base) const;

  bool operator==(const GroundKinds&) const = default;
};

template <>
struct EnumTraits<GroundKinds::Kind> {
  static constexpr auto table = std::to_array<EnumEntry<GroundKinds::Kind>>({
      {GroundKinds::Kind::grass, "grass"},
      {GroundKinds::Kind::forest, "forest"},
      {GroundKinds::Kind::soil, "soil"},
      {GroundKinds::Kind::shoulder, "shoulder"},
      {GroundKinds::Kind::sand, "sand"},
      {GroundKinds::Kind::snow, "snow"},
      {GroundKinds::Kind::paving, "paving"},
      {GroundKinds::Kind::rock, "rock"},
  });
};
static_assert(enumTableIsValid<GroundKinds::Kind>());

}  // namespace rivok

/// Member by member in declaration order.
template <>
struct std::hash<rivok::GroundKinds> {
  std::size_t operator()(const rivok::GroundKinds& kinds) const noexcept;
};
