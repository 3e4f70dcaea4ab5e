#pragma once

#include "RivokPlatform/Math/Float2.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace rivok {

/// A uniform 40 m grid over street segments with their half widths, the
/// buckets stored flat.
struct StreetIndex {
  struct Street {
    std::vector<Float2> line;
    float halfWidth = 0;
  };
  struct Hit {
    Float2 point;
    float halfWidth = 0;
    bool operator==(const Hit&) const = default;
  };
  struct Piece {
    Float2 point;
    Float2 dir;
    float halfWidth = 0;
    float dist = 0;
    bool operator==(const Piece&) const = default;
  };
  struct Near {
    float dist = 0;
    float halfWidth = 0;
    bool operator==(const Near&) const = default;
  };

  std::vector<Float2> a;
  std::vector<Float2> b;
  std::vector<float> halfWidth;
  float cell = 40;
  Float2 origin;
  std::int64_t w = 1;
  std::int64_t h = 1;
  std::vector<std::int32_t> cellStart{0, 0};
  std::vector<std::int32_t> items;

  StreetIndex() = default;
  /// Throws GroundGridError when the grid would exceed 40,000,000 cells or
  /// its size is not finite, and when the entries do not fit 32 bits.
  explicit StreetIndex(const std::vector<Street>& streets);

  /// The closest point of the nearest segment strictly within r; the first
  /// met wins a tie.
  std::optional<Hit> nearestPoint(Float2 p, float r) const;
  /// Every segment piece strictly within r, in the order met, a piece at
  /// the same place (within 0.01 m) with the same half width listed once.
  std::vector<Piece> segments(Float2 p, float r) const;
  /// The nearest segment within r, a wider street winning a near tie
  /// (squared distances less than 0.25 apart).
  std::optional<Near> nearest(Float2 p, float r) const;

  bool operator==(const StreetIndex&) const = default;

 private:
  template <class Visit>
  void forEachMet(Float2 p, float r, Visit&& visit) const;
};

}  // namespace rivok
