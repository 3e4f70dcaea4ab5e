#pragma once

// The world around one course as the rider sees it: the course, its world
// plan, the route in world metres, the atmosphere, a map's terrain world or
// city, the nearest-road index, the ground fields, lakes with their levels,
// hills, coasts, theme zones, block ground, tints, the water level and the
// snowline. Built once per (course, scenery choice, relief) off the main
// thread and handed out as `std::shared_ptr<const WorldModel>`; nothing in
// it changes afterwards, so every query may run on any thread without locks.
//
// The record is a plain struct so that tests can assemble a world by hand;
// the application only ever holds the const worlds `make` returns.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "RivokCore/Course/Course.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokCore/Maps/ThemeZones.hpp"
#include "RivokCore/Vocabulary/Atmosphere.hpp"
#include "RivokCore/Vocabulary/WorldChoices.hpp"
#include "RivokCore/World/WorldPlan.hpp"
#include "RivokPlatform/Math/Float2.hpp"
#include "RivokPlatform/Math/Float3.hpp"
#include "RivokWorld/City/CityWorld.hpp"
#include "RivokWorld/City/PolygonIndex.hpp"
#include "RivokWorld/Model/FieldGrid.hpp"
#include "RivokWorld/Model/RoadSurfaces.hpp"
#include "RivokWorld/Route/RoadIndex.hpp"
#include "RivokWorld/Route/RouteMap.hpp"
#include "RivokWorld/Terrain/TerrainWorld.hpp"

namespace rivok {

class Clock;
class LaunchFlags;

struct WorldModel {
  using Weights = WorldPlan::Weights;

  /// A ground sample.
  struct Ground {
    float h = 0;
    Weights weights{};
    float roadDist = 0;
    /// 0 on land to 1 at open sea.
    float sea = 0;
    /// Line of the nearest road within 300 m; −2 when none counts as near.
    int nearLine = -2;
    bool operator==(const Ground&) const = default;
  };

  /// Block (voxel-like) ground of a theme.
  struct Blocks {
    /// Edge of one block cell, metres.
    float size = 1;
    /// Height quantum of a block top, metres.
    float step = 1;
    /// A corner of the block lattice.
    Float2 origin{};
    std::optional<Float3> own{};
    Float3 kindColour{};
    std::optional<float> stoneSteep{};
    std::optional<float> stoneDeep{};
    std::optional<float> sandAbove{};
    bool snow = false;
    bool operator==(const Blocks&) const = default;
  };

  enum class BlockKind : std::uint8_t { turf = 0, stone = 1, sand = 2, snow = 3 };

  enum class Crop {
    pasture, hay, wheat, barley, ploughed, greenCrop, rapeseed, vineyard, olives, sunflowers, lavender, wood
  };

  struct FieldPlot {
    Crop crop = Crop::pasture;
    std::uint32_t id = 0;
    float edge = 0;
    bool hedge = false;
    bool track = false;
    Float2 rows{};
    bool operator==(const FieldPlot&) const = default;
  };

  /// A Gaussian hill in world units.
  struct Hill {
    Float2 centre{};
    /// Falloff along and across the turned axes, per square metre.
    Float2 k{};
    /// (cos, sin) of the hill's rotation.
    Float2 turn{};
    float height = 0;
    bool operator==(const Hill&) const = default;
  };

  /// A linear colour with its surface pair (dry, cover).
  struct Look {
    Float3 colour{};
    Float2 surface{};
    bool operator==(const Look&) const = default;
  };

  /// A block's top as a ground sample, with the smooth height at its centre.
  struct BlockTop {
    Ground ground{};
    float smooth = 0;
    bool operator==(const BlockTop&) const = default;
  };

  struct BridgeFrame {
    Float2 dir{};
    float toEnd = 0;
    std::string_view name{};
  };

  // ---- the record, in construction order of meaning ----

  Course course;
  WorldPlan plan{};
  RouteMap route{};
  Atmosphere atmosphere{};
  std::optional<float> waterLevel{};
  float snowline = 0;
  std::uint32_t seed = 0;
  RoadIndex index{};
  FieldGrid fields{};
  std::string key{};
  std::optional<CityWorld> city{};
  std::optional<TerrainWorld> land{};
  std::optional<RoadSurfaces> surfaces{};
  PolygonIndex lakes{};
  /// One level per polygon of `lakes`.
  std::vector<float> lakeLevels{};
  /// Positions in `lakes` of lakes lowered under a bridge.
  std::set<std::int64_t> deepLakes{};
  std::optional<Float3> groundTint{};
  bool groundTextured = false;
  std::optional<Float3> roadTint{};
  std::vector<Hill> hills{};
  PolygonIndex coasts{};
  std::optional<ThemeZones> zones{};
  std::vector<std::optional<Float3>> zoneRoadTints{};
  std::optional<Blocks> blocks{};
  std::vector<TerrainWorld::Lake> lakeBanks{};

  // ---- construction ----

  /// A bare world of a course; every other field empty or absent.
  explicit WorldModel(Course course) : course(std::move(course)) {}

  /// Where construction finds a course's design and a map's terrain source.
  /// Tests hand in their own; the application uses the process's. An empty
  /// `design` means the request's own design.
  struct Sources {
    std::function<RouteDesign(const CourseRequest&)> design{};
    TerrainWorld::Places places{};
    /// The launch switches (the perf switch prints the diagnostics after a
    /// build) and the clock that times them; null means the process's.
    const LaunchFlags* flags = nullptr;
    const Clock* clock = nullptr;

    /// The map library's design of the request and the process's places.
    static Sources ofProcess();
  };

  /// As the `make` below, with the design and the terrain sources given.
  static std::shared_ptr<const WorldModel> make(const Course& course, const SceneryChoice& choice,
                                                double relief, const Sources& sources);
  /// The world of a course, a scenery choice and a relief. Never fails: a
  /// part that is missing or does not load is absent or empty. Reads files
  /// and fills grids: call it off the main thread.
  static std::shared_ptr<const WorldModel> make(const Course& course, const SceneryChoice& choice,
                                                double relief);
  /// What the perf switch prints after a build: the "[perf]" line timing
  /// ground sampling along the main line (through `clock`) and, in a city
  /// world, the "[probe]" lines of ground heights beside the road. Each line
  /// ends in a newline.
  std::string diagnostics(const Clock& clock) const;
  /// The key under which equal requests share one world.
  static std::string cacheKey(const Course& course, const SceneryChoice& choice, double relief);

  // ---- the terrain world, answered without one too ----

  std::optional<TerrainWorld::SpanFrame> tunnelFrame(Float2 p) const;
  std::optional<TerrainWorld::SpanFrame> tubeFrame(Float2 p) const;
  std::optional<BridgeFrame> bridgeFrame(Float2 p) const;
  bool inTunnel(Float2 p, float within) const;
  bool onBridge(Float2 p, float within) const;
  bool inSpan(Float2 p, float within) const;
  float shoreDistance(Float2 p, float limit) const;
  const std::vector<GroundPolygon>& coastlines() const;
  bool hasNetwork() const;
  std::optional<std::pair<Float2, Float2>> terrainBounds() const;
  const std::vector<TerrainWorld::Village>& villages() const;
  std::optional<TerrainWorld::VillageHit> village(Float2 p) const;
  bool inVillage(Float2 p) const;
  bool nearVillage(Float2 p, float margin) const;
  const std::vector<TerrainWorld::Region>& regions() const;
  std::optional<TerrainWorld::Flavour> flavour(Float2 p) const;
  const std::vector<TerrainWorld::Road>& networkRoads() const;
  bool hasSeaFloor() const;
  const std::vector<TerrainWorld::Islet>& islets() const;
  const TerrainWorld::Islet* islet(Float2 p) const;
  float reef(Float2 p, float offshore) const;

  // ---- colours and surfaces ----

  /// Sea water of a depth in metres over a reef of a strength, linear.
  static Float3 seaColor(float depth, float reef);
  /// The tarmac of a biome, linear.
  static Float3 asphalt(Biome biome);
  /// The surface at a point, with bridge decks and tunnels; `height`, when
  /// given, tells a deck from the road under it.
  RoadSurface roadSurface(Float2 p, std::optional<float> height) const;
  /// A surface's colour in a biome, linear.
  static Float3 roadColor(RoadSurface surface, Biome biome);

  // ---- ground sampling ----

  /// Block ground when `blocks` is present, else the smooth ground.
  Ground ground(float x, float z) const;
  Ground smoothGround(float x, float z) const;
  BlockTop block(Float2 centre, float cell) const;
  BlockKind blockKind(Float2 p, float top, float slope, float cell) const;
  float riverDist(Float2 p) const;
  Weights biomeWeights(int line, double s) const;
  static Biome dominant(const Weights& weights);

  // ---- relief ----

  /// One biome's relief height; `seed` absent means the world's seed.
  float biomeRelief(int biome, std::optional<std::uint32_t> seed, float x, float z, float roadDist,
                    float fieldDist) const;
  /// The fine relief laid on height-map terrain at a point of the roughness frame.
  float roughRelief(const FieldGrid::Value& v, std::uint32_t seed, float roadDist, Float2 q) const;

  // ---- looks ----

  Look groundLook(const Ground& g, float x, float z, float slope, float footprint) const;
  Float3 groundColor(const Ground& g, float x, float z, float slope, float footprint) const;
  Look biomeLook(Biome biome, const Ground& g, float x, float z, float slope, float footprint) const;
  static Float3 vergeColor(Biome biome, bool aboveSnowline);
  Float3 roadColour(RoadSurface surface, Biome biome) const;
  Float3 roadColour(RoadSurface surface, Biome biome, int slot) const;
  std::optional<Float3> roadLines(int line, double s) const;
  int roadSlot(int line, double s) const;
  std::optional<double> roadEdge(int line, double after) const;
  double lapS(int line, double s) const;

  // ---- field plots ----

  FieldPlot fieldPlot(float x, float z) const;
  Look cropLook(float x, float z, float t, float footprint) const;
};

/// a + (b − a)·t per component.
Float3 mix3(Float3 a, Float3 b, float t);

}  // namespace rivok
