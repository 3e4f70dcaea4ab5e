#pragma once

// The slowly varying ground fields of a world on a 40 m lattice: base height
// spread out from the roads, biome weights, sea share, road and river
// distance, and on coast maps the signed shore distance and the sea bed.
// Filled once per world, then only read by bilinear sampling from any thread.

#include <vector>

#include "RivokCore/World/WorldPlan.hpp"
#include "RivokPlatform/Math/Float2.hpp"

namespace rivok {

class Course;
struct RouteMap;
struct TerrainWorld;

struct FieldGrid {
  using Weights = WorldPlan::Weights;

  /// One interpolated sample.
  struct Value {
    float base = 0;
    Weights weights{};
    float sea = 0;
    float roadDist = 0;
    float riverDist = 0;
    float shore = 0;
    float seaBed = -10;
    bool operator==(const Value&) const = default;
  };

  /// Lattice spacing in metres.
  float cell = 40;
  /// World position of node (0, 0).
  Float2 origin{};
  /// Node columns and rows, each at least 2 once filled.
  int w = 2;
  int h = 2;
  /// Node (i, j) is entry j × w + i of every list.
  std::vector<float> base{};
  std::vector<Weights> weights{};
  std::vector<float> sea{};
  std::vector<float> roadDist{};
  /// Empty without a river.
  std::vector<float> riverDist{};
  /// Signed shore distance, positive on land; empty without a coast.
  std::vector<float> shore{};
  /// As many entries as `shore`.
  std::vector<float> seaBed{};

  bool operator==(const FieldGrid&) const = default;

  /// The fields at a world point, bilinear between the four nodes around it;
  /// points outside the lattice take the values at its edge. No allocation.
  Value sample(Float2 p) const noexcept;

  /// Fills the grid for a world's route, plan, course and terrain world.
  static FieldGrid build(const RouteMap& route, const WorldPlan& plan, const Course& course,
                         const TerrainWorld* land);
  /// 1 at sea, 0 inside a loop course or on the closed side of an open one.
  static std::vector<float> seaMask(const RouteMap& route, int w, int h, Float2 origin, float cell);
};

}  // namespace rivok
