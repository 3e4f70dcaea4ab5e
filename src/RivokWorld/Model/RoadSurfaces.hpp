#pragma once

// Which surface lies under a point of a map's road network: surfaced roads
// as tracks, village squares as cobbles, tarmac everywhere else. Built once
// with the world model, then only read, from any thread.

#include <utility>
#include <vector>

#include "RivokPlatform/Math/Float2.hpp"
#include "RivokWorld/Terrain/TerrainWorld.hpp"

namespace rivok {

struct RoadSurfaces {
  struct Track {
    /// The road's centre line, world (x, z).
    std::vector<Float2> pts{};
    Float2 lo{};
    Float2 hi{};
    RoadSurface kind = RoadSurface::tarmac;
    bool operator==(const Track&) const = default;
  };

  std::vector<Track> tracks{};
  /// (centre, radius) of every village square.
  std::vector<std::pair<Float2, float>> squares{};
  /// How far from a track's centre line its surface applies, in metres.
  float reach = 0;

  bool operator==(const RoadSurfaces&) const = default;

  static RoadSurfaces build(const TerrainWorld& land);
  /// The surface of the tracks and squares at p; tarmac where none applies.
  RoadSurface kind(Float2 p) const noexcept;
};

}  // namespace rivok
