#pragma once

// A uniform grid over the coast rings (closed rings in world metres, each
// enclosing land) that answers "on which land is this point" and "how far is
// the nearest shore" without walking every ring edge. Built once per world,
// then only read, from any thread.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "RivokPlatform/Math/Float2.hpp"
#include "RivokWorld/City/GroundPolygon.hpp"

namespace rivok {

struct CoastIndex {
  /// Items pack ring × 2^20 + point into a positive 32-bit number and a
  /// holder names a ring in 16 bits, so rings past the first 2048 and points
  /// past the first 2^20 of a ring are left out (the map checker refuses
  /// such maps).
  static constexpr std::size_t maxRings = 2048;
  static constexpr std::size_t maxPoints = std::size_t{1} << 20;
  /// Every cell holds a list, so the grid stays well below the ground
  /// grids' cap.
  static constexpr std::int64_t maxCells = std::int64_t{1} << 22;
  static constexpr std::int16_t outside = -1;
  static constexpr std::int16_t mixed = -2;

  /// The indexed rings: at most `maxRings`, each cut to `maxPoints` points,
  /// its box taken again when it was cut; a ring whose box is not finite is
  /// left empty.
  std::vector<GroundPolygon> rings{};
  float cell = 1;
  /// The grid's lower corner.
  Float2 origin{};
  std::int32_t w = 1;
  std::int32_t h = 1;
  /// Per cell, row by row: the edges whose box touches it, as
  /// ring × 2^20 + index of the edge's first point.
  std::vector<std::vector<std::int32_t>> segs{};
  /// Per cell: `outside` when wholly at sea, `mixed` when an edge passes
  /// within 0.75 cell of its centre, else the ring that holds the whole cell.
  std::vector<std::int16_t> holder{};

  CoastIndex() : CoastIndex({}, 1) {}
  /// The cell is at least 1 m. A grid that would pass `maxCells` gets
  /// a coarser cell instead: every query answers the same, only slower.
  CoastIndex(std::vector<GroundPolygon> rings, float cell);

  bool operator==(const CoastIndex&) const = default;

  /// (column, row), or none outside the grid.
  std::optional<std::pair<std::int32_t, std::int32_t>> cellOf(Float2 p) const;
  /// The ring holding the point, or none at sea.
  std::optional<std::size_t> ring(Float2 p) const;
  /// The distance to the nearest edge (of `ring` alone when given) when it is
  /// below `limit`, else none.
  std::optional<float> edgeDistance(Float2 p, std::optional<std::size_t> ring, float limit) const;

 private:
  bool ringHolds(std::size_t r, Float2 p) const;
  float edgeDistanceSquared(std::int32_t item, Float2 p) const;
};

}  // namespace rivok
