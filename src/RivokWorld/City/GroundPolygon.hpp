#pragma once

#include "RivokPlatform/Math/Float2.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace rivok {

/// A closed ground ring (the first point is not repeated at the end) with
/// its bounding box, in world metres on the ground plane.
struct GroundPolygon {
  std::vector<Float2> pts;
  Float2 lo;  // NaN components passed over; (0, 0) for an empty ring
  Float2 hi;
  std::string name;
  std::int64_t tag = 0;

  GroundPolygon() = default;
  explicit GroundPolygon(std::vector<Float2> points, std::string name = {}, std::int64_t tag = 0);

  Float2 centre() const;
  /// Signed: positive counter-clockwise with x right and y up.
  float area() const;
  bool inBounds(Float2 p, float margin) const;
  /// Left and bottom edges inside, right and top edges outside (even-odd).
  bool contains(Float2 p) const;
  /// Least distance to the ring's edges; 1.8446743e19 for an empty ring.
  float edgeDistance(Float2 p) const;
  /// The edge distance, negative inside.
  float signedDistance(Float2 p) const;

  bool operator==(const GroundPolygon&) const = default;
};

/// The box around every polygon's box; (0, 0) to (0, 0) for none.
struct GroundBox {
  Float2 lo{0, 0};
  Float2 hi{0, 0};
};
GroundBox boxAround(const std::vector<GroundPolygon>& polys);

}  // namespace rivok
