#include "RivokWorld/Terrain/TerrainWorld.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokCore/Vocabulary/Atmosphere.hpp"
#include "RivokPlatform/Files/FileIO.hpp"
#include "RivokWorld/Route/RouteMap.hpp"
#include "Support/TemporaryFolder.hpp"

namespace rivok {
namespace {

// Map point p lies at 2 × (p − (10, 20)) − (100, 50): k = 2.
struct TerrainFixture {
  RouteDesign design;
  RouteMap route;

  TerrainFixture() {
    design.dataLo = {10, 20};
    design.dataSize = 500;
    route.scale = 1000;
    route.centre = {100, 50};
    route.relief = 2;
    route.lo = {-30, -40};
    route.hi = {30, 40};
  }
  TerrainWorld build(const MapWorld& world, std::optional<HeightGrid> grid = std::nullopt) const {
    return TerrainWorld(TerrainWorld::Source{world, std::move(grid)}, design, route);
  }
};

// One map unit is one metre and the planes coincide.
struct FlatFixture : TerrainFixture {
  FlatFixture() {
    design.dataLo = {0, 0};
    design.dataSize = 1;
    route.scale = 1;
    route.centre = {0, 0};
    route.relief = 1;
  }
};

MapNetwork::Road terrainRoad(std::string from, std::string to, std::vector<Double3> points,
                             std::string kind = "tarmac") {
  MapNetwork::Road road;
  road.name = from + "-" + to;
  road.kind = std::move(kind);
  road.from = std::move(from);
  road.to = std::move(to);
  road.points = std::move(points);
  return road;
}

MapWorld withRoads(std::vector<MapNetwork::Road> roads) {
  MapWorld world;
  world.network = MapNetwork{{}, std::move(roads)};
  return world;
}

TEST(TerrainWorldTest, CarriesTheMapIntoTheRoutePlane) {
  const TerrainFixture fixture;
  MapWorld world;
  world.villages.push_back({"Ashby", "hamlet", {60, 70}, 50, 5});
  MapWorld::Terrain terrain;
  terrain.islets.push_back({{60, 70}, 3, 4, true});
  terrain.rocks.push_back({{60, 70}, 3, 4, -1});
  terrain.lakes.push_back(
      {std::nullopt, {{10, 20}, {60, 20}, {60, 70}}, 5, std::nullopt, std::nullopt, "#ff0000"});
  terrain.lakes.push_back({"Mere", {}, 1, 3, 0.5, "red"});
  terrain.snowline = 900;
  terrain.roughness = MapWorld::TerrainRoughness{-1, {1.5, 2.5}, 7};
  world.terrain = terrain;
  const TerrainWorld land = fixture.build(world);

  EXPECT_EQ(land.k, 2.0f);
  EXPECT_EQ(land.origin, (Float2{-120, -90}));
  ASSERT_EQ(land.villages.size(), 1u);
  EXPECT_EQ(land.villages[0].centre, (Float2{0, 50}));
  EXPECT_EQ(land.villages[0].radius, 100.0f);
  EXPECT_EQ(land.villages[0].square, std::optional<float>(10));
  EXPECT_EQ(land.villages[0].place, PlaceKind{"hamlet"});
  // An islet scales with the map; a sea rock keeps its own metres.
  EXPECT_EQ(land.islets[0], (TerrainWorld::Islet{{0, 50}, 6, 8, true}));
  EXPECT_EQ(land.rocks[0], (TerrainWorld::Rock{{0, 50}, 3, 4, 0xFFFF'FFFF'FFFF'FFFFu}));
  EXPECT_EQ(land.roughness, (TerrainWorld::Roughness{0xFFFF'FFFFu, {1.5f, 2.5f}, 7}));
  EXPECT_EQ(land.snowline, std::optional<float>(1800));
  ASSERT_EQ(land.lakes.size(), 2u);
  EXPECT_EQ(land.lakes[0].pts, (std::vector<Float2>{{-100, -50}, {0, -50}, {0, 50}}));
  EXPECT_EQ(land.lakes[0].name, "");
  EXPECT_EQ(land.lakes[1].name, "Mere");
  EXPECT_EQ(land.lakeInfo[0], (TerrainWorld::Lake{10, 8, 1.2f, Atmosphere::lin(0xFF0000, 1)}));
  EXPECT_EQ(land.lakeInfo[1], (TerrainWorld::Lake{2, 3, 0.5f, std::nullopt}));
  EXPECT_FALSE(land.grid);
  EXPECT_EQ(land.gScale, 1.0f);
  EXPECT_EQ(land.gOffset, (Float2{0, 0}));
}

TEST(TerrainWorldTest, TextsThatNameNoCaseFallBack) {
  const FlatFixture fixture;
  struct Case {
    std::optional<std::string> surface;
    RoadSurface expected;
  };
  for (const Case& c : std::vector<Case>{{std::nullopt, RoadSurface::tarmac},
                                         {"gravel", RoadSurface::gravel},
                                         {"Gravel", RoadSurface::tarmac},
                                         {"boardwalk", RoadSurface::boardwalk},
                                         {"cobbles", RoadSurface::cobbles},
                                         {"concrete", RoadSurface::concrete},
                                         {"dirt", RoadSurface::tarmac}}) {
    MapNetwork::Road road = terrainRoad("a", "b", {{0, 0, 0}, {20, 0, 0}});
    road.surface = c.surface;
    EXPECT_EQ(fixture.build(withRoads({road})).roads[0].surface, c.expected) << c.surface.value_or("none");
  }

  MapWorld world;
  world.regions.push_back({"a", "forest", {0, 0}, 10, "alpine"});
  world.regions.push_back({"b", "woods", {0, 0}, 10, "Alpine"});
  world.regions.push_back({"c", "mars", {0, 0}, 10, "other"});
  const TerrainWorld land = fixture.build(world);
  EXPECT_EQ(land.regions[0].biome, Biome::forest);
  EXPECT_EQ(land.regions[0].flavour, TerrainWorld::Flavour::alpine);
  EXPECT_EQ(land.regions[1].biome, Biome::village);
  EXPECT_EQ(land.regions[1].flavour, std::nullopt);
  EXPECT_EQ(land.regions[2].biome, Biome::mars);
  EXPECT_EQ(land.regions[2].flavour, TerrainWorld::Flavour::other);
}

TEST(TerrainWorldTest, BoundsComeFromCoastsThenRoadsThenTheRouteMap) {
  TerrainFixture fixture;
  fixture.route.worldLo = Float2{-500, 0};
  fixture.route.worldHi = Float2{0, 600};
  const TerrainWorld none = fixture.build(MapWorld{});
  EXPECT_EQ(none.lo, (Float2{-500, -40}));
  EXPECT_EQ(none.hi, (Float2{30, 600}));

  MapWorld roads = withRoads({terrainRoad("a", "b", {{60, 70, 0}, {110, 20, 0}})});
  const TerrainWorld byRoads = fixture.build(roads);
  EXPECT_EQ(byRoads.lo, (Float2{-400, -450}));
  EXPECT_EQ(byRoads.hi, (Float2{500, 450}));

  // A coast ring wins over the roads.
  roads.terrain = MapWorld::Terrain{};
  roads.terrain->coasts.push_back({{10, 20}, {35, 20}, {35, 45}});
  const TerrainWorld byCoast = fixture.build(roads);
  ASSERT_EQ(byCoast.coasts.size(), 1u);
  EXPECT_EQ(byCoast.coasts[0].name, "coast");
  EXPECT_EQ(byCoast.coastIndex.rings.size(), 1u);
  EXPECT_EQ(byCoast.coastIndex.cell, 400.0f);
  EXPECT_EQ(byCoast.lo, (Float2{-500, -450}));
  EXPECT_EQ(byCoast.hi, (Float2{350, 400}));
}

TEST(TerrainWorldTest, GridTransformFindsTheSamplesOfAWorldPoint) {
  const TerrainFixture fixture;
  HeightGrid grid;
  grid.width = 8;
  grid.height = 8;
  grid.origin = {110, 220};
  grid.cell = 10;
  grid.samples.assign(64, 0);
  MapWorld world;
  world.regionsFollowGround = true;
  world.regions.push_back({"a", "forest", {0, 0}, 10, std::nullopt});
  const TerrainWorld land = fixture.build(world, grid);
  ASSERT_TRUE(land.grid);
  EXPECT_TRUE(land.followGround);
  // Sample (3, 4) lies at map point (140, 260), world 2 × (130, 240) − (100, 50).
  const Float2 p{160, 430};
  EXPECT_NEAR(p.x * land.gScale + land.gOffset.x, 3.0f, 1e-4f);
  EXPECT_NEAR(p.y * land.gScale + land.gOffset.y, 4.0f, 1e-4f);

  world.regions.clear();
  EXPECT_FALSE(fixture.build(world, grid).followGround);
  world.regions.push_back({"a", "forest", {0, 0}, 10, std::nullopt});
  EXPECT_FALSE(fixture.build(world).followGround);
}

TEST(TerrainWorldTest, TunnelsAndBridgesAreRoadsOfExactlyThatKind) {
  const FlatFixture fixture;
  const TerrainWorld land = fixture.build(withRoads({
      terrainRoad("a", "b", {{0, 0, 0}, {100, 0, 0}}, "tunnel"),
      terrainRoad("b", "c", {{0, 50, 0}, {100, 60, 0}}, "bridge"),
      terrainRoad("c", "d", {{0, 90, 0}, {100, 90, 0}}, "Tunnel"),
  }));
  ASSERT_EQ(land.tunnels.size(), 1u);
  EXPECT_EQ(land.tunnelBounds[0], (TerrainWorld::Bounds{{-20, -20}, {120, 20}}));
  ASSERT_EQ(land.bridges.size(), 1u);
  EXPECT_EQ(land.bridgeNames, (std::vector<std::string>{"b-c"}));
  EXPECT_EQ(TerrainWorld::spanBounds({{}}), (std::vector<TerrainWorld::Bounds>{{{-20, -20}, {20, 20}}}));

  EXPECT_TRUE(land.inSpan({50, 3}, 4));
  EXPECT_FALSE(land.inSpan({50, 3}, 3));
  EXPECT_TRUE(land.inSpan({50, 57}, 3));
  EXPECT_FALSE(land.inSpan({50, 90}, 3));
  EXPECT_FALSE(TerrainWorld::nearSpan({0, 0}, {{{0, 0}}}, TerrainWorld::spanBounds({{{0, 0}}}), 5));
}

TEST(TerrainWorldTest, SpanFrameAsATubeStopsAtTheMouths) {
  const std::vector<TerrainWorld::Polyline> spans{{{0, 0}, {50, 0}, {100, 0}}};
  const std::vector<TerrainWorld::Bounds> bounds = TerrainWorld::spanBounds(spans);
  const auto inside = TerrainWorld::spanFrame({30, 2}, spans, bounds, true);
  ASSERT_TRUE(inside);
  EXPECT_EQ(inside->index, 0u);
  EXPECT_EQ(inside->dir, (Float2{1, 0}));
  EXPECT_FLOAT_EQ(inside->toEnd, 30.0f);
  EXPECT_FLOAT_EQ(TerrainWorld::spanFrame({80, -2}, spans, bounds, true)->toEnd, 20.0f);

  // Just beyond the far mouth: still at the span, but no longer in the tube.
  const auto beyond = TerrainWorld::spanFrame({103, 1}, spans, bounds, false);
  ASSERT_TRUE(beyond);
  EXPECT_EQ(beyond->toEnd, 0.0f);
  EXPECT_FALSE(TerrainWorld::spanFrame({103, 1}, spans, bounds, true));
  EXPECT_FALSE(TerrainWorld::spanFrame({-3, 1}, spans, bounds, true));
  EXPECT_FALSE(TerrainWorld::spanFrame({50, 9}, spans, bounds, false));
}

TEST(TerrainWorldTest, OverlappingVillagesGoToTheRelativelyNearerCentre) {
  TerrainWorld land;
  land.villages.push_back({"Big", {}, {0, 0}, 100, std::nullopt});
  land.villages.push_back({"Small", {}, {60, 0}, 20, std::nullopt});
  land.villages.push_back({"Twin", {}, {0, 0}, 100, std::nullopt});
  const auto big = land.village({50, 0});
  ASSERT_TRUE(big);
  EXPECT_EQ(big->village->name, "Big");  // 0.5 of its radius, against 0.5 of Small's: the first
  EXPECT_EQ(big->t, 0.5f);
  EXPECT_EQ(land.village({55, 0})->village->name, "Small");
  EXPECT_FALSE(land.village({0, 100}));
}

TEST(TerrainWorldTest, NetworkLinesLeaveOutCourseRoadsAndShortRoads) {
  const FlatFixture fixture;
  RouteDesign design = fixture.design;
  design.nodes = {"n1", "n2", "n3"};
  SplitDesign split;
  split.altNodes = {"n3", "x"};
  design.splits.push_back(split);
  const TerrainWorld land = fixture.build(withRoads({
      terrainRoad("n2", "n1", {{0, 0, 0}, {100, 0, 0}}),
      terrainRoad("x", "n3", {{0, 0, 0}, {100, 0, 0}}),
      terrainRoad("n1", "n3", {{0, 0, 0}, {9, 0, 0}}),
      terrainRoad("n1", "n3", {{0, 0, 0}, {12, 0, 0}}),
      terrainRoad("n1", "x", {{0, 0, 0}}),
  }));
  EXPECT_EQ(TerrainWorld::coursePairs(design), (std::set<std::string>{"n1|n2", "n2|n3", "n3|x"}));
  const std::vector<RoutePolyline> lines = land.networkLines(design, {}, {});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].length, 12.0);
  EXPECT_EQ(lines[0].xz, (std::vector<Float2>{{0, 0}, {5, 0}, {10, 0}, {12, 0}}));
}

TEST(TerrainWorldTest, NetworkLineEndsEaseOntoTheMainLine) {
  const FlatFixture fixture;
  const TerrainWorld land =
      fixture.build(withRoads({terrainRoad("a", "b", {{0, 0, 10}, {150, 0, 10}, {400, 0, 10}})}));
  // A main line sample 5 m from the start and 2 m higher; none near the end.
  const std::vector<RoutePolyline> lines = land.networkLines(fixture.design, {{0, 5}, {0, 50}}, {12, 40});
  ASSERT_EQ(lines.size(), 1u);
  const std::vector<float>& h = lines[0].h;
  ASSERT_EQ(h.size(), 82u);
  EXPECT_FLOAT_EQ(h[0], 12);
  EXPECT_FLOAT_EQ(h[15], 11);  // 75 m
  EXPECT_FLOAT_EQ(h[30], 10);  // 150 m
  EXPECT_FLOAT_EQ(h[60], 10);
  EXPECT_FLOAT_EQ(h.back(), 10);

  // Both ends near the main line: the end meets its own sample.
  const auto both = land.networkLines(fixture.design, {{0, 5}, {400, -4}}, {12, 4});
  EXPECT_FLOAT_EQ(both[0].h.front(), 12);
  EXPECT_FLOAT_EQ(both[0].h.back(), 4);
  EXPECT_FLOAT_EQ(both[0].h[40], 10);  // 200 m: beyond both blends
}

// ---- sources ----

MapWorld gridWorld() {
  MapWorld world;
  world.terrain = MapWorld::Terrain{};
  world.terrain->grid = MapWorld::TerrainBase{{5, 6}, 10, -20, 300};
  return world;
}

void writeTerrainPicture(const std::filesystem::path& folder) {
  const Data png = HeightGrid::encodePNG(2, 3, {0, 1, 2, 3, 4, 65535});
  writeFileAtomically(folder / "heights.png", png);
}

struct TerrainPlaces {
  const MapWorld* world = nullptr;
  std::filesystem::path folder;
  int packCalls = 0;
  int folderCalls = 0;

  TerrainWorld::Places places() {
    TerrainWorld::Places out;
    out.pack = [this](const RouteDesign&) -> std::optional<TerrainWorld::Places::Pack> {
      ++packCalls;
      if (world == nullptr) return std::nullopt;
      return TerrainWorld::Places::Pack{folder, world};
    };
    out.installed = [this](std::string_view) -> std::optional<std::filesystem::path> {
      ++folderCalls;
      if (folder.empty()) return std::nullopt;
      return folder;
    };
    return out;
  }
};

TEST(TerrainSourceTest, ADesignWithoutDataFileOrTerrainBaseHasNone) {
  TerrainPlaces places;
  EXPECT_FALSE(TerrainWorld::source(RouteDesign{}, places.places()));
  EXPECT_EQ(places.packCalls + places.folderCalls, 0);
}

TEST(TerrainSourceTest, APackNeedsANetworkOrAGridDescription) {
  const testing::TemporaryFolder folder;
  const MapWorld bare;
  TerrainPlaces places{&bare, folder.path()};
  RouteDesign design;
  design.dataFile = "terrain-test-bare";
  EXPECT_FALSE(TerrainWorld::source(design, places.places()));
  // Nothing was cached: the next call looks again.
  EXPECT_FALSE(TerrainWorld::source(design, places.places()));
  EXPECT_EQ(places.packCalls, 2);
  EXPECT_EQ(places.folderCalls, 0);

  const MapWorld networked = withRoads({});
  places.world = &networked;
  design.dataFile = "terrain-test-network";
  const auto source = TerrainWorld::source(design, places.places());
  ASSERT_TRUE(source);
  EXPECT_EQ(source->world, networked);
  EXPECT_FALSE(source->grid);
}

TEST(TerrainSourceTest, APackWithoutItsPictureIsStillCached) {
  const testing::TemporaryFolder folder;
  const MapWorld world = gridWorld();
  TerrainPlaces places{&world, folder.path()};
  RouteDesign design;
  design.dataFile = "terrain-test-missing-picture";
  ::testing::internal::CaptureStdout();
  const auto first = TerrainWorld::source(design, places.places());
  const std::string printed = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->grid);
  EXPECT_EQ(printed.rfind("[terrain] terrain-test-missing-picture: heights.png doesn't read: ", 0), 0u)
      << printed;

  writeTerrainPicture(folder.path());
  places.world = nullptr;
  const auto second = TerrainWorld::source(design, places.places());
  ASSERT_TRUE(second);
  EXPECT_FALSE(second->grid);
  EXPECT_EQ(places.packCalls, 1);
}

TEST(TerrainSourceTest, APackPictureIsPlacedByTheGridDescription) {
  const testing::TemporaryFolder folder;
  writeTerrainPicture(folder.path());
  const MapWorld world = gridWorld();
  TerrainPlaces places{&world, folder.path()};
  RouteDesign design;
  design.dataFile = "terrain-test-picture";
  const auto source = TerrainWorld::source(design, places.places());
  ASSERT_TRUE(source && source->grid);
  EXPECT_EQ(source->grid->width, 2);
  EXPECT_EQ(source->grid->height, 3);
  EXPECT_EQ(source->grid->origin, (MapPoint{5, 6}));
  EXPECT_EQ(source->grid->cell, 10);
  EXPECT_EQ(source->grid->low, -20);
  EXPECT_EQ(source->grid->high, 300);
  EXPECT_EQ(source->grid->samples.back(), 65535);
}

TEST(TerrainSourceTest, AnInstalledFolderWithoutItsPictureIsTriedAgain) {
  const testing::TemporaryFolder folder;
  TerrainPlaces places{nullptr, folder.path()};
  RouteDesign design;
  design.id = "installed-terrain@0123456789ab";
  design.dataLo = {1, 2};
  design.dataSize = 3000;
  design.terrainBase = MapWorld::TerrainBase{{5, 6}, 10, -20, 300};
  design.terrainRoughness = MapWorld::TerrainRoughness{-7, {1, 2}, 3};
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(TerrainWorld::source(design, places.places()));
  EXPECT_EQ(::testing::internal::GetCapturedStdout().rfind(
                "[terrain] installed-terrain@0123456789ab: heights.png doesn't read: ", 0),
            0u);

  writeTerrainPicture(folder.path());
  const auto source = TerrainWorld::source(design, places.places());
  ASSERT_TRUE(source && source->grid);
  EXPECT_EQ(source->grid->width, 2);
  ASSERT_TRUE(source->world.terrain);
  EXPECT_EQ(source->world.terrain->grid, design.terrainBase);
  EXPECT_EQ(source->world.terrain->roughness, design.terrainRoughness);
  EXPECT_EQ(source->world.box.size, 3000);
  EXPECT_EQ(places.folderCalls, 2);

  // Cached under the folder now.
  std::filesystem::remove(folder.path() / "heights.png");
  EXPECT_TRUE(TerrainWorld::source(design, places.places()));
}

}  // namespace
}  // namespace rivok
