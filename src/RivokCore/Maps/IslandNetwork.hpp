#pragma once

// An island: a map whose world has both a terrain and a road network. The
// code that shapes island terrain takes the island as one value, with the
// network, coasts, regions and lake also as one compact canonical JSON text;
// MapFile::network reads the nodes and roads of such a text back.

#include <optional>
#include <vector>

#include "RivokCore/Maps/MapFileWorld.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Math/Double2.hpp"

namespace rivok {

struct MapIsland {
  Double2 lo;       // the world box's origin, metres
  double size = 0;  // the world box's side, metres
  double base = 0;  // the terrain's base height
  std::vector<MapWorld::Hill> hills;
  std::vector<std::vector<Double2>> coasts;
  std::vector<Double2> lake;  // the terrain's first lake only
  double lakeLevel = 0;
  std::vector<MapRegion> regions;
  /// Canonical JSON: "coasts", "lake" and "lakeLevel" (with a lake), "lo",
  /// "nodes" (id → [x, y, height]), "regions" ({b, c, n, r}), "roads"
  /// ({a, b, k, n, p}) and "size".
  Data networkJSON;

  /// The island of a world; nothing without a terrain or without a network.
  static std::optional<MapIsland> of(const MapWorld& world);

  bool operator==(const MapIsland&) const = default;
};

}  // namespace rivok
