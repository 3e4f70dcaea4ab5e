#pragma once

// A ground layer: a photograph that covers the ground from one steepness up
// ("ground.layers"). The first layer covers level ground; each later one takes
// over from a steeper angle.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "RivokCore/Vocabulary/MapIssue.hpp"

namespace rivok {

class JSONFields;

struct GroundLayer {
  std::string texture;                   // a texture name of the map
  std::optional<std::string> normal{};   // its normal map
  double tile = 4.0;                     // metres one copy covers
  double from = 0.0;                     // degrees from which it takes over; 0 for the first
  double blend = 5.0;                    // half-width in degrees of its fade around `from`
  bool own = false;                      // drawn in a colour of its own, the picture giving detail
  std::optional<std::uint32_t> color{};  // that colour; only with `own`
  double contrast = 1.0;                 // 0–3
  double bump = 1.0;                     // 0–3

  static constexpr std::size_t most = 3;

  /// "layers" of the ground object `ground`: nothing when absent or null.
  /// Warnings go to `issues`; the first error throws MapDecodeError.
  static std::optional<std::vector<GroundLayer>> read(JSONFields& ground,
                                                      const std::set<std::string>& textures,
                                                      std::vector<MapIssue>& issues);

  /// The texture, then the normal map when given.
  std::vector<std::string> textures() const;

  bool operator==(const GroundLayer&) const = default;
};

}  // namespace rivok

/// Member by member in declaration order.
template <>
struct std::hash<rivok::GroundLayer> {
  std::size_t operator()(const rivok::GroundLayer& layer) const noexcept;
};
