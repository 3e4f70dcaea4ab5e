#pragma once

#include "RivokPlatform/Math/Float2.hpp"

#include <cstdint>
#include <vector>

namespace rivok {

/// A grid of cells set or clear: the ground inside or near a set of rings.
struct GroundMask {
  Float2 origin;
  float cell = 1;
  std::int64_t w = 0;
  std::int64_t h = 0;
  std::vector<std::uint8_t> bits;  // w × h, cell (x, y) at y × w + x

  GroundMask() = default;
  /// Marks the cells whose centres lie inside a ring of at least three
  /// points or closer than margin to its edges. Throws GroundGridError when
  /// the grid would exceed 40,000,000 cells or its size is not finite.
  GroundMask(const std::vector<std::vector<Float2>>& rings, float margin, float cell);

  bool contains(Float2 p) const;

  bool operator==(const GroundMask&) const = default;
};

}  // namespace rivok
