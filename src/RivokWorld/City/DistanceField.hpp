#pragma once

#include "RivokPlatform/Math/Float2.hpp"
#include "RivokWorld/City/GroundPolygon.hpp"

#include <cstdint>
#include <vector>

namespace rivok {

/// Signed distances to a set of polygons sampled on a grid, held within a
/// band: negative inside, `band` far away and outside the grid.
struct DistanceField {
  Float2 origin;  // the position of sample (0, 0)
  float cell = 1;
  std::int64_t w = 0;
  std::int64_t h = 0;
  float band = 0;
  std::vector<float> values;  // w × h, sample (i, j) at j × w + i

  DistanceField() = default;
  /// Samples the polygons' signed distance; a sample inside two of them
  /// counts as outside, so a ring inside a ring makes a hole. Throws
  /// GroundGridError when the grid would exceed 40,000,000 samples or its
  /// size is not finite.
  DistanceField(const std::vector<GroundPolygon>& polys, float band, float cell);

  /// Bilinear between the four samples around p; `band` off the grid.
  float value(Float2 p) const;

  bool operator==(const DistanceField&) const = default;
};

}  // namespace rivok
