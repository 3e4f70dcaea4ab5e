#pragma once

// A map's world description (road network, coasts, lakes, villages, regions,
// islets, sea rocks, snowline, roughness, height grid) carried from the map's
// data coordinates into the route map's metric plane. Built once per world,
// then only read, from any thread.
//
// A map data point p lies at route.world((p − dataLo) / dataSize); one map
// data unit is k = scale / dataSize metres; map heights are times `relief`.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "RivokCore/Maps/HeightGrid.hpp"
#include "RivokCore/Maps/MapFileWorld.hpp"
#include "RivokCore/Vocabulary/WorldChoices.hpp"
#include "RivokCore/World/WorldPlan.hpp"
#include "RivokPlatform/Math/Float2.hpp"
#include "RivokPlatform/Math/Float3.hpp"
#include "RivokPlatform/Text/EnumTable.hpp"
#include "RivokWorld/City/GroundPolygon.hpp"
#include "RivokWorld/Terrain/CoastIndex.hpp"

namespace rivok {

struct RouteDesign;
struct RouteMap;
struct RoutePolyline;

enum class RoadSurface { tarmac, gravel, cobbles, boardwalk, concrete };

template <>
struct EnumTraits<RoadSurface> {
  static constexpr auto table = std::to_array<EnumEntry<RoadSurface>>({
      {RoadSurface::tarmac, "tarmac"},
      {RoadSurface::gravel, "gravel"},
      {RoadSurface::cobbles, "cobbles"},
      {RoadSurface::boardwalk, "boardwalk"},
      {RoadSurface::concrete, "concrete"},
  });
};
static_assert(enumTableIsValid<RoadSurface>());

/// A village's kind, verbatim from the map: any text is a kind.
struct PlaceKind {
  std::string rawValue{};
  bool operator==(const PlaceKind&) const = default;
};

struct TerrainWorld {
  enum class Flavour { mediterranean, alpine, temperate, other };

  struct Road {
    std::string name{};
    std::string kind{};
    /// The network nodes the road joins.
    std::string a{};
    std::string b{};
    /// (world x, height × relief, world z).
    std::vector<Float3> pts{};
    RoadSurface surface = RoadSurface::tarmac;
    bool operator==(const Road&) const = default;
  };

  struct Village {
    std::string name{};
    PlaceKind place{};
    Float2 centre{};
    float radius = 0;
    std::optional<float> square{};
    bool operator==(const Village&) const = default;
  };

  struct Region {
    std::string name{};
    Biome biome = Biome::village;
    Float2 centre{};
    float radius = 0;
    std::optional<Flavour> flavour{};
    bool operator==(const Region&) const = default;
  };

  struct Islet {
    Float2 centre{};
    float radius = 0;
    float height = 0;
    bool wooded = false;
    bool operator==(const Islet&) const = default;
  };

  struct Rock {
    Float2 centre{};
    /// Metres as the map gives them: a rock is not scaled with the map.
    float radius = 0;
    float height = 0;
    std::uint64_t seed = 0;
    bool operator==(const Rock&) const = default;
  };

  struct Lake {
    float level = 0;
    float bank = 8;
    float depth = 1.2f;
    /// Linear colour.
    std::optional<Float3> shore{};
    bool operator==(const Lake&) const = default;
  };

  /// The map's terrain roughness; origin and scale stay in map data units.
  struct Roughness {
    std::uint32_t seed = 0;
    Float2 origin{};
    float scale = 1;
    bool operator==(const Roughness&) const = default;
  };

  /// What a world is built from: the map's world description and its height
  /// grid, when the picture read.
  struct Source {
    MapWorld world{};
    std::optional<HeightGrid> grid{};
    bool operator==(const Source&) const = default;
  };

  /// Where `source` finds a design's map: its built-in pack (folder and
  /// world) and the folder of an installed map. Tests hand in their own.
  struct Places {
    struct Pack {
      std::filesystem::path folder{};
      const MapWorld* world = nullptr;
    };
    std::function<std::optional<Pack>(const RouteDesign&)> pack{};
    std::function<std::optional<std::filesystem::path>(std::string_view)> installed{};

    /// The process's built-in packs and installed maps.
    static Places ofProcess();
  };

  using Polyline = std::vector<Float2>;
  /// (lo, hi) of a span, padded by 20 m.
  using Bounds = std::pair<Float2, Float2>;

  /// The span a point stands in: its index, the unit direction of the
  /// nearest segment and the distance to the nearer end along the span.
  struct SpanFrame {
    std::size_t index = 0;
    Float2 dir{};
    float toEnd = 0;
    bool operator==(const SpanFrame&) const = default;
  };

  struct VillageHit {
    const Village* village = nullptr;
    /// 0 at the centre, 1 at the rim.
    float t = 0;
  };

  std::vector<Road> roads{};
  /// Closed rings enclosing land, named "coast".
  std::vector<GroundPolygon> coasts{};
  CoastIndex coastIndex{};
  std::vector<Village> villages{};
  std::vector<Polyline> tunnels{};
  std::vector<Bounds> tunnelBounds{};
  std::vector<Polyline> bridges{};
  std::vector<std::string> bridgeNames{};
  std::vector<Bounds> bridgeBounds{};
  std::vector<GroundPolygon> lakes{};
  std::vector<Lake> lakeInfo{};
  std::vector<Region> regions{};
  bool followGround = false;
  std::vector<Islet> islets{};
  std::vector<Rock> rocks{};
  std::optional<float> snowline{};
  std::optional<Roughness> roughness{};
  std::optional<HeightGrid> grid{};
  float relief = 1;
  /// Grid coordinate of world p: p × gScale + gOffset.
  float gScale = 1;
  Float2 gOffset{};
  Float2 lo{};
  Float2 hi{};
  /// Metres per map data unit.
  float k = 1;
  /// The world position of map point (0, 0).
  Float2 origin{};

  bool operator==(const TerrainWorld&) const = default;

  // ---- sources ----

  /// The design's world description and height grid, or none when it has
  /// none. Successful sources are cached for the run under the data file or
  /// the installed folder; the cache is locked only around one lookup or
  /// store, so two callers that miss together both read, and the later
  /// store wins. Safe from any thread.
  static std::optional<Source> source(const RouteDesign& design);
  static std::optional<Source> source(const RouteDesign& design, const Places& places);

  // ---- building ----

  TerrainWorld() = default;
  TerrainWorld(const Source& source, const RouteDesign& design, const RouteMap& route);

  /// The network roads the course does not ride, resampled every 5 m, their
  /// ends eased onto the height of the main line (`mainXZ`, `mainHeights`)
  /// where they start or end within 6 m of it.
  std::vector<RoutePolyline> networkLines(const RouteDesign& design, const std::vector<Float2>& mainXZ,
                                          const std::vector<float>& mainHeights) const;
  /// "smaller|larger" for every two consecutive nodes of the design and of
  /// each split's alternative.
  static std::set<std::string> coursePairs(const RouteDesign& design);

  // ---- queries ----

  /// Each polyline's box padded by 20 m; ±20 m around (0, 0) when empty.
  static std::vector<Bounds> spanBounds(const std::vector<Polyline>& spans);
  /// Whether p lies within `within` of a span's centre line.
  static bool nearSpan(Float2 p, const std::vector<Polyline>& spans, const std::vector<Bounds>& bounds,
                       float within);
  /// Tunnels, then bridges.
  bool inSpan(Float2 p, float within) const;
  /// The first span within 9 m of p; as a `tube`, not past either mouth.
  static std::optional<SpanFrame> spanFrame(Float2 p, const std::vector<Polyline>& spans,
                                            const std::vector<Bounds>& bounds, bool tube);
  /// The village p lies in that is nearest relative to its radius; the first
  /// on ties.
  std::optional<VillageHit> village(Float2 p) const;

  // ---- coasts, islets and reefs ----

  /// 1 from 450 map units inland, 0 on the shore, −1 from 500 units out; 1
  /// without coasts.
  float coastFactor(Float2 p) const;
  /// Metres to the shore, positive on land, its size at most `limit`; the
  /// limit without coasts.
  float shoreDistance(Float2 p, float limit) const;
  /// The first islet whose reach (√1.7 radii) covers p.
  const Islet* islet(Float2 p) const;
  /// Reef strength 0 … 1 at a point `offshore` metres out from the shore, in
  /// a band 0.5 to 1.5 band widths out; 0 without a height grid or coasts.
  float reef(Float2 p, float offshore) const;

  // ---- regions ----

  /// Height (map metres, before relief), slope (height change per map data
  /// unit) and signed shore distance (±900 m at most) at a point.
  struct Site {
    float height = 0;
    float slope = 0;
    float shore = 0;
    bool operator==(const Site&) const = default;
  };

  /// The blend of region biomes at a point: lane b is the share of the
  /// biome whose raw value is b; sums to 1 (all village without regions).
  WorldPlan::Weights biomeWeights(Float2 p) const;
  /// None without a height grid.
  std::optional<Site> site(Float2 p) const;
  /// How a site favours a biome; 1 for the biomes never modulated.
  static float biomeFactor(Biome biome, float height, float slope, float shore);
  /// The flavour of the region nearest relative to its radius, however far.
  Flavour flavour(Float2 p) const;
};

template <>
struct EnumTraits<TerrainWorld::Flavour> {
  static constexpr auto table = std::to_array<EnumEntry<TerrainWorld::Flavour>>({
      {TerrainWorld::Flavour::mediterranean, "mediterranean"},
      {TerrainWorld::Flavour::alpine, "alpine"},
      {TerrainWorld::Flavour::temperate, "temperate"},
      {TerrainWorld::Flavour::other, "other"},
  });
};
static_assert(enumTableIsValid<TerrainWorld::Flavour>());

}  // namespace rivok
