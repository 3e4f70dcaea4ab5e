#pragma once

// The numbers that bound how large and how extreme a map may be. Every check
// of a map takes one of these; the application always passes the standard
// values. Counts are inclusive upper bounds: a count equal to its limit passes.

#include <cstdint>

namespace rivok {

struct MapLimits {
  // ---- the single-file package (read by MapPackage::decode) ----

  /// Bytes of a whole ".rivokmap" file, checked before anything else is read.
  std::int64_t packageBytes = 25'165'824;
  /// Unpacked bytes of the package entry "map.json".
  std::int64_t mapJSONBytes = 4'194'304;
  /// Unpacked bytes of any other package entry; also the range of each
  /// `world.lumps[i].bytes`.
  std::int64_t lumpBytes = 16'777'216;
  /// The unpacked sizes of all entries of a package together.
  std::int64_t totalRawBytes = 41'943'040;
  /// Entries of a package: 1 to this.
  std::uint32_t entries = 32;

  // ---- the map description ----

  std::int64_t routes = 32;             // routes of a map: 1 to this
  std::int64_t routePoints = 20'000;    // points of one route (at least 4)
  std::int64_t legs = 2'000;            // legs of one route
  std::int64_t forks = 16;              // forks of one route
  std::int64_t forkPoints = 5'000;      // points of one fork's own road
  std::int64_t forkLegs = 1'000;        // legs of one fork's own road
  std::int64_t windZones = 32;          // wind zones of one route
  std::int64_t streets = 1'000;         // streets of one route
  std::int64_t landmarks = 256;         // world.landmarks
  std::int64_t regions = 64;            // world.regions, and world.villages
  std::int64_t islets = 256;            // terrain islets; rocks may be four times this
  std::int64_t hills = 256;             // terrain hills
  std::int64_t coasts = 16;             // terrain coasts
  std::int64_t lakes = 32;              // terrain lakes
  std::int64_t rivers = 8;              // world.rivers
  std::int64_t polygonPoints = 20'000;  // points of one coast, lake or river
  std::int64_t nodes = 4'000;           // junctions of the road network
  std::int64_t roads = 4'000;           // roads of the road network
  std::int64_t roadPoints = 250'000;    // points of all roads together

  // ---- a city lump ----

  std::int64_t cityBuildings = 60'000;  // its "buildings"
  std::int64_t cityFeatures = 20'000;   // each of its lakes, greens, bridges, rails, footprints, stations
  std::int64_t cityTrees = 200'000;     // its "trees"

  // ---- laps, boxes and heights ----

  double minLap = 2'000.0;          // metres, shortest lap
  double maxLap = 300'000.0;        // metres, longest lap
  double minBox = 200.0;            // metres, smallest world or route box
  double maxBox = 200'000.0;        // metres, largest world or route box
  double maxGrade = 20.0;           // per cent, steepest gradient of a lap
  double closeTolerance = 10.0;     // metres of net climb or drop the flats take up
  double forkRiseTolerance = 10.0;  // metres between a fork's and the main road's net heights
  /// Metres: a route doesn't come back to its start when its last point lies
  /// further than this from its first, and more than three of its longest steps.
  double loopGap = 500.0;

  /// The standard values: the same as a record made with no arguments.
  static const MapLimits standard;

  bool operator==(const MapLimits&) const = default;
};

inline constexpr MapLimits MapLimits::standard{};

}  // namespace rivok
