#pragma once

// The "world" object of "map.json": the ground a map's routes run through.
// The top level reads it with
//   MapWorld::read(fields.need("world"), fields.at("world"), warnings)
// (the key is required there), and writes `world.json()` under "world".
// Every reader here is structural: JSON types and required keys only; ranges,
// names and cross-references are the map checker's. Every writer leaves out
// what the reader fills in by itself, so read -> write -> read is equal.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RivokCore/Maps/MapBox.hpp"
#include "RivokCore/Vocabulary/MapIssue.hpp"
#include "RivokCore/Maps/MapNetwork.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokPlatform/Math/Double2.hpp"

namespace rivok {

/// A data file that travels with a map, named in the world.
struct MapLump {
  std::string name;       // the file's name inside the map
  std::string kind;       // "city" is used; other kinds are kept and written back
  std::string sha256;     // 64 hexadecimal characters
  std::int64_t bytes = 0; // the file's size

  static MapLump read(const JSONValue& value, std::string_view path, std::vector<MapIssue>& warnings);
  JSONValue json() const;
  bool operator==(const MapLump&) const = default;
};

/// The land of a map. Positions are metres in the frame of `box`. The box and
/// the geographic origin are the shared MapBox and MapGeo.
struct MapWorld {
  /// The height grid; its samples are the map's "heights.png".
  struct TerrainBase {
    Double2 origin;   // position of the first sample
    double cell = 0;  // metres between neighbouring samples
    double low = 0;   // height of the smallest sample value
    double high = 0;  // height of the largest sample value
    bool operator==(const TerrainBase&) const = default;
  };

  /// A seeded roughness laid over the height grid.
  struct TerrainRoughness {
    std::int64_t seed = 0;
    Double2 origin;
    double scale = 1;
    bool operator==(const TerrainRoughness&) const = default;
  };

  struct Hill {
    Double2 centre;
    Double2 sigma;        // spread along the two axes, metres
    double rotation = 0;  // turn of those axes, degrees
    double height = 0;    // metres, may be negative

    static Hill read(const JSONValue& value, std::string_view path, std::vector<MapIssue>& warnings);
    JSONValue json() const;
    bool operator==(const Hill&) const = default;
  };

  struct Lake {
    std::optional<std::string> name;
    std::vector<Double2> points;  // the outline
    double level = 0;             // the water's height, metres
    std::optional<double> bank;
    std::optional<double> depth;
    std::optional<std::string> shore;  // "#rrggbb", kept as written

    static Lake read(const JSONValue& value, std::string_view path, std::vector<MapIssue>& warnings);
    JSONValue json() const;
    bool operator==(const Lake&) const = default;
  };

  struct Islet {
    Double2 at;
    double radius = 0;
    double height = 0;
    bool wooded = false;

    static Islet read(const JSONValue& value, std::string_view path, std::vector<MapIssue>& warnings);
    JSONValue json() const;
    bool operator==(const Islet&) const = default;
  };

  struct SeaRock {
    Double2 at;
    double radius = 0;
    double height = 0;
    std::int64_t seed = 0;  // always written, also when 0

    static SeaRock read(const JSONValue& value, std::string_view path, std::vector<MapIssue>& warnings);
    JSONValue json() const;
    bool operator==(const SeaRock&) const = default;
  };

  struct Terrain {
    double base = 0;  // flat ground height when there is no grid (0 when there is)
    std::vector<Hill> hills;
    std::vector<std::vector<Double2>> coasts;
    std::vector<Lake> lakes;
    std::optional<TerrainBase> grid;  // in JSON: "base" holding an object
    std::vector<Islet> islets;
    std::vector<SeaRock> rocks;
    std::optional<double> snowline;
    std::optional<TerrainRoughness> roughness;

    static Terrain read(const JSONValue& value, std::string_view path, std::vector<MapIssue>& warnings);
    /// With a grid, "base" is the grid alone (a base height beside it is dropped).
    JSONValue json() const;
    bool operator==(const Terrain&) const = default;
  };

  /// A circular area of scenery.
  struct Region {
    std::string name;
    std::string biome;  // a biome's name, kept as text so unknown names reach the checker
    Double2 centre;
    double radius = 0;
    std::optional<std::string> flavour;

    static Region read(const JSONValue& value, std::string_view path, std::vector<MapIssue>& warnings);
    JSONValue json() const;
    bool operator==(const Region&) const = default;
  };

  struct River {
    std::optional<std::string> name;
    std::vector<Double2> points;
    double width = 0;

    static River read(const JSONValue& value, std::string_view path, std::vector<MapIssue>& warnings);
    JSONValue json() const;
    bool operator==(const River&) const = default;
  };

  struct Landmark {
    std::string kind;  // from the map's "landmarks.json"
    Double2 at;
    double yaw = 0;    // passed through unchanged to the scene

    static Landmark read(const JSONValue& value, std::string_view path, std::vector<MapIssue>& warnings);
    JSONValue json() const;
    bool operator==(const Landmark&) const = default;
  };

  struct Village {
    std::string name;
    std::string kind;  // from the map's "villages.json"
    Double2 centre;
    double radius = 0;
    std::optional<double> square;

    static Village read(const JSONValue& value, std::string_view path, std::vector<MapIssue>& warnings);
    JSONValue json() const;
    bool operator==(const Village&) const = default;
  };

  MapBox box;
  std::optional<MapGeo> geo;  // [latitude, longitude] in degrees
  std::optional<Terrain> terrain;
  std::vector<Region> regions;
  std::vector<River> rivers;
  std::vector<Landmark> landmarks;
  std::optional<MapNetwork> network;
  std::vector<MapLump> lumps;
  std::vector<Village> villages;
  bool followRegions = false;
  bool regionsFollowGround = false;
  std::optional<double> tightestBend;      // metres
  std::optional<bool> oneRoadBothWays;     // absent, true or false

  /// Reads the world object at `path`, appending unknown-key warnings in
  /// reading order; the first structural problem throws MapDecodeError.
  static MapWorld read(const JSONValue& value, std::string_view path, std::vector<MapIssue>& warnings);
  JSONValue json() const;
  bool operator==(const MapWorld&) const = default;
};

}  // namespace rivok

#define RIVOK_MAP_WORLD_HASH(Type, name)                              \
  template <>                                                         \
  struct std::hash<Type> {                                            \
    std::size_t operator()(const Type& name) const noexcept;          \
  };
RIVOK_MAP_WORLD_HASH(rivok::MapLump, lump)
RIVOK_MAP_WORLD_HASH(rivok::MapWorld::TerrainBase, grid)
RIVOK_MAP_WORLD_HASH(rivok::MapWorld::TerrainRoughness, roughness)
RIVOK_MAP_WORLD_HASH(rivok::MapWorld::Hill, hill)
RIVOK_MAP_WORLD_HASH(rivok::MapWorld::Lake, lake)
RIVOK_MAP_WORLD_HASH(rivok::MapWorld::Islet, islet)
RIVOK_MAP_WORLD_HASH(rivok::MapWorld::SeaRock, rock)
RIVOK_MAP_WORLD_HASH(rivok::MapWorld::Terrain, terrain)
RIVOK_MAP_WORLD_HASH(rivok::MapWorld::Region, region)
RIVOK_MAP_WORLD_HASH(rivok::MapWorld::River, river)
RIVOK_MAP_WORLD_HASH(rivok::MapWorld::Landmark, landmark)
RIVOK_MAP_WORLD_HASH(rivok::MapWorld::Village, village)
RIVOK_MAP_WORLD_HASH(rivok::MapWorld, world)
#undef RIVOK_MAP_WORLD_HASH
