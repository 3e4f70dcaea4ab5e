#pragma once

// The lakes of a world and their water levels, two steps of the world
// model's construction: which lake polygons a world has (and their bank
// records), then where each lake's water sits: a little below its lowest
// bank and, in a city, low enough to pass under the course's bridges.

#include <cstdint>
#include <set>
#include <vector>

#include "RivokWorld/City/PolygonIndex.hpp"
#include "RivokWorld/Terrain/TerrainWorld.hpp"

namespace rivok {

struct CityWorld;
struct RouteDesign;
struct RouteMap;
struct WorldModel;

struct WorldLakes {
  PolygonIndex lakes{};
  /// One per lake when the lakes come from the terrain world or the design;
  /// empty for a city.
  std::vector<TerrainWorld::Lake> banks{};

  /// From the city, else the terrain world, else the design.
  static WorldLakes choose(const CityWorld* city, const TerrainWorld* land, const RouteDesign& design,
                           const RouteMap& route);
};

struct LakeLevels {
  /// One water level per polygon of the world's `lakes`.
  std::vector<float> levels{};
  /// Positions of the lakes lowered under a bridge; only city worlds have any.
  std::set<std::int64_t> deep{};

  /// Levels from the lowest bank, and in a city the bridge rule, over a world
  /// whose city, land, route, lakes, lakeBanks, fields and index are set.
  static LakeLevels make(const WorldModel& world, const RouteDesign& design);
};

}  // namespace rivok
