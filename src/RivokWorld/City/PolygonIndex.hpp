#pragma once

#include "RivokPlatform/Math/Float2.hpp"
#include "RivokWorld/City/GroundPolygon.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace rivok {

/// A uniform grid of buckets over ground polygons: each cell lists, in
/// ascending order, the polygons whose bounding boxes touch it. Buckets are
/// kept flat (offsets and items), so a large sparse grid costs four bytes a
/// cell rather than an empty list each.
struct PolygonIndex {
  std::vector<GroundPolygon> polys;
  float cell = 1;
  Float2 origin;
  std::int64_t w = 1;
  std::int64_t h = 1;
  std::vector<std::int32_t> cellStart{0, 0};  // w × h + 1 offsets into items
  std::vector<std::int32_t> items;

  PolygonIndex() = default;
  /// Throws GroundGridError when the grid would exceed 40,000,000 cells or
  /// its size is not finite, and when the entries do not fit 32 bits.
  PolygonIndex(std::vector<GroundPolygon> polygons, float cell);

  bool isEmpty() const { return polys.empty(); }

  /// The polygon indices listed in cell (x, y), which must lie on the grid.
  std::span<const std::int32_t> bucket(std::int64_t x, std::int64_t y) const {
    const auto c = static_cast<std::size_t>(y * w + x);
    return std::span<const std::int32_t>(items).subspan(
        static_cast<std::size_t>(cellStart[c]), static_cast<std::size_t>(cellStart[c + 1] - cellStart[c]));
  }

  /// Distinct polygon indices of the buckets near p, in the order first met.
  std::vector<std::int32_t> candidates(Float2 p, float margin) const;

  /// Calls body for every bucket entry near p, repeats included; allocates
  /// nothing.
  template <class Body>
  void forEachCandidate(Float2 p, float margin, Body&& body) const {
    const auto range = cellsNear(p, margin);
    if (!range) {
      return;
    }
    for (std::int64_t y = range->y0; y <= range->y1; ++y) {
      for (std::int64_t x = range->x0; x <= range->x1; ++x) {
        for (const std::int32_t entry : bucket(x, y)) {
          body(entry);
        }
      }
    }
  }

  /// The lowest polygon index whose ring contains p, looking only at p's cell.
  std::optional<std::int64_t> first(Float2 p) const;
  bool contains(Float2 p) const { return first(p).has_value(); }
  /// The least signed distance to the polygons near p, at most band;
  /// negative inside, the deepest inside winning where polygons overlap.
  float signedDistance(Float2 p, float band) const;

  bool operator==(const PolygonIndex&) const = default;

 private:
  struct CellRange {
    std::int64_t x0, x1, y0, y1;
  };
  /// The cells touched by p grown by margin, clamped to the grid; none when
  /// there are no polygons, nothing is touched, or p or margin is not finite.
  std::optional<CellRange> cellsNear(Float2 p, float margin) const;
};

}  // namespace rivok
