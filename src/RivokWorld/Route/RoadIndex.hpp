#pragma once

// The nearest-road index: every piece of road (the stretch between two
// consecutive samples of a route map's line) listed once in a uniform grid,
// by the cell of its midpoint. Queries reach a fixed number of cells and break
// ties strictly: only a nearer piece replaces the best, so the first one found
// (rows, then columns, ascending; pieces in piece order) wins.
//
// An immutable value: any thread may query it. Queries with a point or radius
// that is NaN or infinite, or a negative radius, find nothing.

#include <cstdint>
#include <optional>
#include <vector>

#include "RivokPlatform/Math/Float2.hpp"

namespace rivok {

struct RouteMap;

struct RoadIndex {
  struct Hit {
    float dist = 0;
    /// The road height at the foot point.
    float height = 0;
    int line = 0;
    /// Along the line at the foot point; pieces count as 5 m long, so the
    /// last, shorter piece of a line may give more than the line's length.
    float s = 0;
    /// Across the road, positive on the right of the direction of travel.
    float side = 0;
    /// The piece's unit direction, (0, −1) for a piece without length.
    Float2 direction{};
    Float2 foot{};

    bool operator==(const Hit&) const = default;
  };

  /// A piece of another road (`otherRoadHit`).
  struct OtherHit {
    int line = 0;
    float s = 0;
    float dist = 0;

    bool operator==(const OtherHit&) const = default;
  };

  /// A piece near a point (`pieces`).
  struct Piece {
    int line = 0;
    float s = 0;
    float height = 0;
    float dist = 0;

    bool operator==(const Piece&) const = default;
  };

  /// Grids are held to this many cells; a larger area gets wider cells, which
  /// the queries follow, so only the cost changes.
  static constexpr std::int64_t maxCells = 40'000'000;

  float cell = 32;
  /// The grid's lower corner.
  Float2 origin{};
  int w = 1;
  int h = 1;
  /// w × h + 1 offsets into `items`: cell c = row × w + column.
  std::vector<std::int32_t> cellStart{};
  /// Piece numbers grouped by cell, in piece order within a cell.
  std::vector<std::int32_t> items{};
  // One entry per piece:
  std::vector<Float2> a{};
  std::vector<Float2> b{};
  std::vector<float> ha{};
  std::vector<float> hb{};
  std::vector<std::int16_t> line{};
  std::vector<float> s0{};

  /// An index of nothing: every query finds nothing.
  RoadIndex();
  /// Every line of the map whose id fits 16 bits and that has a height per
  /// sample, over the map's bounds (its world bounds included) widened by
  /// `margin` metres.
  RoadIndex(const RouteMap& map, float margin);

  bool operator==(const RoadIndex&) const = default;

  /// The nearest piece within `within` metres.
  std::optional<Hit> nearest(Float2 p, float within) const;
  /// The lowest road height at the foot points of the pieces within reach.
  /// Searches ⌈within / cell⌉ cells around p only.
  std::optional<float> lowestHeight(Float2 p, float within) const;
  /// The lowest road passing within reach, ignoring the nearest road's own
  /// stretch of ±20 m. Searches ⌈within / cell⌉ cells around p only.
  std::optional<float> lowestPass(Float2 p, float within) const;
  /// The nearest piece within reach that is not on the caller's own stretch:
  /// pieces of `ownLine` less than `span` metres along from `ownS` (the
  /// shorter way round a lap of `period` metres when given) are skipped.
  std::optional<OtherHit> otherRoadHit(Float2 p, float within, int ownLine, float ownS, float span,
                                       std::optional<float> period) const;
  /// The distance of `otherRoadHit`.
  std::optional<float> otherRoad(Float2 p, float within, int ownLine, float ownS, float span,
                                 std::optional<float> period) const;
  /// Every piece within reach, each once, in cell order.
  std::vector<Piece> pieces(Float2 p, float within) const;
  /// The road height weighted by 1 / (d² + 60) over the pieces within reach.
  std::optional<float> blendedHeight(Float2 p, float within) const;
};

}  // namespace rivok
