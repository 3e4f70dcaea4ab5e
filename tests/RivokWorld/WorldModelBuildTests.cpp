#include "RivokWorld/Model/WorldModel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "RivokCore/Course/CourseGenerator.hpp"
#include "RivokCore/Maps/HeightGrid.hpp"
#include "RivokCore/Maps/MapLibrary.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokCore/Settings/LaunchFlags.hpp"
#include "RivokPlatform/Encoding/Uuid.hpp"
#include "RivokPlatform/Files/FileIO.hpp"
#include "RivokPlatform/Text/NumberText.hpp"
#include "RivokPlatform/Time/VirtualTime.hpp"
#include "RivokWorld/Route/PlaneMath.hpp"
#include "Support/Segments.hpp"
#include "Support/TemporaryFolder.hpp"

namespace rivok {
namespace {

constexpr const char* modelCourseID = "0123ABCD-4567-89EF-0123-456789ABCDEF";

// Two kilometres, the second climbing, so the route has a height range.
Course modelCourse(std::uint64_t seed = 7, std::string mapID = "auto") {
  CourseRequest request;
  request.seed = seed;
  request.mapID = std::move(mapID);
  return Course("Test", "", request, {testing::roadSegment(1000, 0), testing::roadSegment(1000, 5)}, {},
                std::nullopt, *Uuid::parse(modelCourseID));
}

/// A loop of 12 control points on a circle about the middle of the box.
RouteDesign modelDesign() {
  RouteDesign design;
  design.id = "world-model-test";
  design.isLoop = true;
  for (int k = 0; k < 12; ++k) {
    const double a = 2 * 3.14159265358979323846 * k / 12;
    design.points.push_back({0.5 + 0.4 * std::cos(a), 0.5 + 0.4 * std::sin(a)});
  }
  return design;
}

/// A design whose heights follow the relief: true scale, one 2 km lap.
RouteDesign modelTrueScaleDesign() {
  RouteDesign design = modelDesign();
  design.metresPerUnit = 800;
  design.legs = {Leg::flat(1000, 0), Leg::up(1000, 5)};
  return design;
}

/// The design handed in, and a built-in pack holding `world` (when given)
/// in `folder`.
WorldModel::Sources modelSources(const RouteDesign& design, const MapWorld* world = nullptr,
                                 std::filesystem::path folder = {}) {
  WorldModel::Sources sources;
  sources.design = [design](const CourseRequest&) { return design; };
  sources.places.pack = [world, folder](const RouteDesign&) -> std::optional<TerrainWorld::Places::Pack> {
    if (world == nullptr) return std::nullopt;
    return TerrainWorld::Places::Pack{folder, world};
  };
  sources.places.installed = [](std::string_view) -> std::optional<std::filesystem::path> {
    return std::nullopt;
  };
  return sources;
}

std::shared_ptr<const WorldModel> modelBuild(const RouteDesign& design, SceneryChoice choice = {},
                                             double relief = 2, const MapWorld* world = nullptr,
                                             std::filesystem::path folder = {}) {
  return WorldModel::make(modelCourse(), choice, relief, modelSources(design, world, std::move(folder)));
}

MapNetwork::Road modelRoad(std::vector<Double3> points) {
  MapNetwork::Road road;
  road.name = "Side Lane";
  road.kind = "lane";
  road.from = "x";
  road.to = "y";
  road.points = std::move(points);
  return road;
}

// ---- the key ----

TEST(WorldModelKeyTest, FourPartsAtTheLaunchReliefAndAFifthOtherwise) {
  ASSERT_EQ(RouteMap::launchRelief(), 2.0);
  const Course course = modelCourse();
  struct Case {
    SceneryChoice choice;
    double relief;
    std::string tail;
  };
  for (const Case& c : std::vector<Case>{
           {{}, 2, "|auto|auto|auto"},
           {{WorldChoice::tour, TimeChoice::sunset, WeatherChoice::rain}, 2, "|tour|sunset|rain"},
           {{WorldChoice::city, TimeChoice::night, WeatherChoice::clear},
            2.5,
            "|city|night|clear|relief 2.5"},
           {{WorldChoice::mars, TimeChoice::sunrise, WeatherChoice::auto_}, 3, "|mars|sunrise|auto|relief 3"},
           {{}, 1.0000000000000002, "|auto|auto|auto|relief 1.0000000000000002"},
       }) {
    EXPECT_EQ(WorldModel::cacheKey(course, c.choice, c.relief), std::string(modelCourseID) + c.tail);
  }

  // Weather alone tells two requests apart.
  SceneryChoice clear{WorldChoice::forest, TimeChoice::day, WeatherChoice::clear};
  SceneryChoice rain = clear;
  rain.weather = WeatherChoice::rain;
  EXPECT_NE(WorldModel::cacheKey(course, clear, 2), WorldModel::cacheKey(course, rain, 2));
}

TEST(WorldModelBuildTest, StoresTheCourseItsKeyAndAWrappedSeed) {
  const Course course = modelCourse((std::uint64_t{5} << 32) + 7);
  const SceneryChoice choice{WorldChoice::forest, TimeChoice::night, WeatherChoice::rain};
  const auto world = WorldModel::make(course, choice, 2.5, modelSources(modelDesign()));
  ASSERT_TRUE(world);
  EXPECT_EQ(world->course.id(), course.id());
  EXPECT_EQ(world->key, WorldModel::cacheKey(course, choice, 2.5));
  // The low 32 bits, 7, times 0x2545F491 wrap: 7 × 625341585 − 2^32.
  EXPECT_EQ(world->seed, 82'423'799u);
  EXPECT_EQ(world->plan, WorldPlan::make(course, choice));
  EXPECT_EQ(world->plan.weather, Weather::rain);
  EXPECT_GT(world->route.main.xz.size(), 100u);
}

// ---- the theme ----

TEST(WorldModelBuildTest, TintsComeFromTheThemesColoursAndTextures) {
  const Float3 white{1, 1, 1};
  struct Case {
    const char* name;
    std::optional<MapTheme> theme;
    std::optional<Float3> groundTint;
    bool groundTextured;
    std::optional<Float3> roadTint;
  };
  MapTheme textured;
  textured.ground.texture = "meadow";
  textured.road.texture = "setts";
  MapTheme coloured;
  coloured.ground.color = 0x336699;
  coloured.road.color = 0x808080;
  coloured.road.texture = "setts";
  for (const Case& c : std::vector<Case>{
           {"no theme", std::nullopt, std::nullopt, false, std::nullopt},
           {"bare theme", MapTheme{}, std::nullopt, false, std::nullopt},
           {"textures only", textured, std::nullopt, true, white},
           {"colours", coloured, Atmosphere::lin(0x336699, 1), false, Atmosphere::lin(0x808080, 1)},
       }) {
    SCOPED_TRACE(c.name);
    RouteDesign design = modelDesign();
    design.theme = c.theme;
    const auto world = modelBuild(design);
    EXPECT_EQ(world->groundTint, c.groundTint);
    EXPECT_EQ(world->groundTextured, c.groundTextured);
    EXPECT_EQ(world->roadTint, c.roadTint);
    EXPECT_FALSE(world->blocks);
  }
}

TEST(WorldModelBuildTest, ZoneRoadTintsFollowTheRouteNamedBeforeTheAt) {
  MapTheme theme;
  MapTheme::Zone painted;
  painted.route = "lane";
  painted.to = 0.5;
  painted.look = MapTheme{};
  painted.look->road.color = 0x112233;
  MapTheme::Zone setts = painted;
  setts.from = 0.5;
  setts.to = 1;
  setts.look = MapTheme{};
  setts.look->road.texture = "setts";
  theme.zones = {painted, setts};
  RouteDesign design = modelDesign();
  design.theme = theme;

  for (const std::string mapID : {"lane", "lane@0123456789ab", "@lane@x"}) {
    SCOPED_TRACE(mapID);
    const auto world = WorldModel::make(modelCourse(7, mapID), {}, 2, modelSources(design));
    ASSERT_TRUE(world->zones);
    EXPECT_EQ(world->zones->length(), world->route.main.length);
    EXPECT_EQ(world->zoneRoadTints,
              (std::vector<std::optional<Float3>>{Atmosphere::lin(0x112233, 1), Float3{1, 1, 1}}));
  }
  const auto elsewhere = WorldModel::make(modelCourse(7, "other@lane"), {}, 2, modelSources(design));
  EXPECT_FALSE(elsewhere->zones);
  EXPECT_TRUE(elsewhere->zoneRoadTints.empty());
}

TEST(WorldModelBuildTest, BlocksScaleTheirSizeButNotTheStepFallback) {
  MapTheme theme;
  theme.ground.blocks = MapTheme::Blocks{};
  theme.ground.blocks->size = 4;
  theme.ground.blocks->own = true;
  theme.ground.blocks->stone = MapTheme::Blocks::Kind{};
  theme.ground.blocks->stone->deep = 3;
  theme.ground.blocks->sand = MapTheme::Blocks::Kind{};
  RouteDesign design = modelDesign();
  design.theme = theme;
  design.dataLo = {100, 200};
  design.dataSize = 500;
  const auto world = modelBuild(design);
  ASSERT_TRUE(world->blocks);
  const WorldModel::Blocks& blocks = *world->blocks;
  // One map unit is `scale` metres along x.
  const double metresPerUnit = world->route.scale;
  EXPECT_NEAR(blocks.size, 4 * metresPerUnit / 500, 1e-5 * metresPerUnit);
  EXPECT_EQ(blocks.step, 4.0f);
  EXPECT_EQ(blocks.origin, world->route.world({-0.2, -0.4}));
  // No ground colour: grey blocks, and no ground tint.
  EXPECT_EQ(blocks.kindColour, Atmosphere::lin(0xB4B4B4, 1));
  EXPECT_EQ(blocks.own, blocks.kindColour);
  EXPECT_FALSE(world->groundTint);
  EXPECT_EQ(blocks.stoneSteep, 0.5f);
  EXPECT_EQ(blocks.stoneDeep, 3.0f);
  EXPECT_EQ(blocks.sandAbove, 2.0f);
  EXPECT_FALSE(blocks.snow);

  // Without a data size the theme's size stands; a given step is kept.
  theme.ground.color = 0x204060;
  theme.ground.blocks->step = 0.5;
  theme.ground.blocks->own = false;
  theme.ground.blocks->stone->steep = 0.8;
  theme.ground.blocks->stone->deep.reset();
  theme.ground.blocks->sand.reset();
  theme.ground.blocks->snow = MapTheme::Blocks::Kind{};
  design.theme = theme;
  design.dataLo = {0, 0};
  design.dataSize = 0;
  const auto unscaled = modelBuild(design);
  ASSERT_TRUE(unscaled->blocks);
  EXPECT_EQ(unscaled->blocks->size, 4.0f);
  EXPECT_EQ(unscaled->blocks->step, 0.5f);
  EXPECT_EQ(unscaled->blocks->kindColour, Atmosphere::lin(0x204060, 1));
  EXPECT_FALSE(unscaled->blocks->own);
  EXPECT_EQ(unscaled->blocks->stoneSteep, 0.8f);
  EXPECT_FALSE(unscaled->blocks->stoneDeep);
  EXPECT_FALSE(unscaled->blocks->sandAbove);
  EXPECT_TRUE(unscaled->blocks->snow);
}

// ---- hills and coasts ----

TEST(WorldModelBuildTest, HillsTakeWorldUnitsAndTheRelief) {
  RouteDesign design = modelTrueScaleDesign();
  design.hills = {{{0.25, 0.75}, {0, 0}, 90, 10}, {{0.5, 0.5}, {0.01, 0.02}, 0, -4}};
  const auto world = modelBuild(design, {}, 2.5);
  ASSERT_EQ(world->route.relief, 2.5);
  ASSERT_EQ(world->hills.size(), 2u);

  const WorldModel::Hill& flat = world->hills[0];
  EXPECT_EQ(flat.centre, world->route.world({0.25, 0.75}));
  // A spread of 0 is raised to a square metre: k = 1 / 2.
  EXPECT_EQ(flat.k, (Float2{0.5f, 0.5f}));
  EXPECT_NEAR(flat.turn.x, 0, 1e-7);
  EXPECT_EQ(flat.turn.y, 1.0f);
  EXPECT_EQ(flat.height, 25.0f);

  const WorldModel::Hill& dip = world->hills[1];
  const double unit = world->route.scale;
  EXPECT_NEAR(dip.k.x, 1 / (2 * std::pow(unit * 0.01, 2)), 1e-5 * dip.k.x);
  EXPECT_NEAR(dip.k.y, 1 / (2 * std::pow(unit * 0.02, 2)), 1e-5 * dip.k.y);
  EXPECT_EQ(dip.turn, (Float2{1, 0}));
  EXPECT_EQ(dip.height, -10.0f);
}

TEST(WorldModelBuildTest, CoastsBecomeIndexedWorldPolygons) {
  RouteDesign design = modelDesign();
  design.coasts = {{{0, 0}, {1, 0}, {1, 1}}, {}};
  const auto world = modelBuild(design);
  ASSERT_EQ(world->coasts.polys.size(), 2u);
  const GroundPolygon& land = world->coasts.polys[0];
  const Float2 a = world->route.world({0, 0}), c = world->route.world({1, 1});
  EXPECT_EQ(land.pts, (std::vector<Float2>{a, world->route.world({1, 0}), c}));
  EXPECT_EQ(land.lo, a);
  EXPECT_EQ(land.hi, c);
  EXPECT_EQ(land.name, "");
  EXPECT_EQ(land.tag, 0);
  EXPECT_EQ(world->coasts.polys[1].lo, (Float2{0, 0}));
  EXPECT_EQ(world->coasts.cell, 120.0f);
  EXPECT_EQ(world->coasts.first(world->route.world({0.9, 0.1})), std::optional<std::int64_t>(0));
  EXPECT_FALSE(world->coasts.first(world->route.world({0.1, 0.9})));

  // Coasts too far apart for a grid leave none rather than failing the world.
  design.coasts = {{{0, 0}, {1e7, 0}, {1e7, 1e7}}};
  const auto far = modelBuild(design);
  EXPECT_TRUE(far->coasts.isEmpty());
  EXPECT_EQ(far->waterLevel, std::optional<float>(far->route.minHeight - 2.5f));
}

// ---- water and snow ----

MapWorld modelGridWorld(std::optional<double> snowline = std::nullopt) {
  MapWorld world;
  world.terrain = MapWorld::Terrain{};
  world.terrain->grid = MapWorld::TerrainBase{{0, 0}, 0.5, -20, 300};
  world.terrain->snowline = snowline;
  return world;
}

void modelWritePicture(const std::filesystem::path& folder) {
  writeFileAtomically(folder / HeightGrid::fileName,
                      HeightGrid::encodePNG(3, 3, {0, 10, 20, 30, 40, 50, 60, 70, 80}));
}

TEST(WorldModelBuildTest, WaterLevelTakesTheFirstRuleThatApplies) {
  const testing::TemporaryFolder folder;
  modelWritePicture(folder.path());
  const MapWorld grid = modelGridWorld();

  RouteDesign river = modelDesign();
  river.river = {{0.1, 0.5}, {0.9, 0.5}};
  river.riverWidth = 12;
  river.coasts = {{{0, 0}, {1, 0}, {1, 1}}};
  RouteDesign coast = modelDesign();
  coast.coasts = river.coasts;
  RouteDesign gridded = river;
  gridded.dataFile = "world-model-test-grid";

  // The plan reads the map library, so the design is registered there for
  // the biomes chosen to reach it.
  const RouteDesign own = modelDesign();
  MapLibrary::addCustom({own});
  struct Unregister {
    ~Unregister() { MapLibrary::removeCustom({modelDesign().id}); }
  } unregister;

  struct Case {
    const char* name;
    RouteDesign design;
    WorldChoice choice;
    std::optional<float> belowLowest;  // absent: no water
    bool zero = false;
  };
  for (const Case& c : std::vector<Case>{
           {"height grid", gridded, WorldChoice::desert, std::nullopt, true},
           {"river before coast", river, WorldChoice::desert, 3.2f},
           {"coast", coast, WorldChoice::desert, 2.5f},
           {"coast biome", own, WorldChoice::coast, 1.3f},
           {"other water", own, WorldChoice::forest, 4.0f},
           {"dry", own, WorldChoice::desert, std::nullopt},
       }) {
    SCOPED_TRACE(c.name);
    const auto world =
        WorldModel::make(modelCourse(7, own.id), {c.choice, TimeChoice::auto_, WeatherChoice::auto_}, 2,
                         modelSources(c.design, &grid, folder.path()));
    if (c.zero) {
      ASSERT_TRUE(world->land && world->land->grid);
      EXPECT_GT(world->route.riverHalfWidth, 0);
      EXPECT_EQ(world->waterLevel, std::optional<float>(0));
    } else if (c.belowLowest) {
      EXPECT_EQ(world->waterLevel, std::optional<float>(world->route.minHeight - *c.belowLowest));
    } else {
      EXPECT_FALSE(world->waterLevel);
    }
  }
}

TEST(WorldModelBuildTest, SnowlineTakesTheTerrainThenTheHeightsThenTheDesign) {
  const testing::TemporaryFolder folder;
  const MapWorld snowy = modelGridWorld(700);

  RouteDesign mapped = modelTrueScaleDesign();
  mapped.snowline = 100;
  mapped.dataFile = "world-model-test-snowline";
  const auto fromLand = modelBuild(mapped, {}, 2.5, &snowy, folder.path());
  ASSERT_TRUE(fromLand->land);
  EXPECT_EQ(fromLand->snowline, fromLand->land->snowline);
  EXPECT_EQ(fromLand->snowline, 1750.0f);

  const auto fromHeights = modelBuild(modelDesign());
  const RouteMap& route = fromHeights->route;
  ASSERT_GT(route.maxHeight, route.minHeight + 10);
  EXPECT_FLOAT_EQ(fromHeights->snowline, route.minHeight + (route.maxHeight - route.minHeight) * 0.62f + 150);

  RouteDesign designed = modelTrueScaleDesign();
  designed.snowline = 400;
  EXPECT_EQ(modelBuild(designed, {}, 2.5)->snowline, 1000.0f);
}

// ---- terrain world and city ----

TEST(WorldModelBuildTest, ATerrainSourceGivesLandSurfacesAndNetworkLines) {
  MapWorld network;
  network.network = MapNetwork{{}, {modelRoad({{0.05, 0.05, 0}, {0.95, 0.05, 0}})}};
  RouteDesign design = modelDesign();
  design.dataFile = "world-model-test-network";
  const auto world = modelBuild(design, {}, 2, &network);
  ASSERT_TRUE(world->land);
  EXPECT_TRUE(world->surfaces);
  ASSERT_EQ(world->land->roads.size(), 1u);
  ASSERT_EQ(world->route.extras.size(), 1u);
  EXPECT_NEAR(world->route.extras[0].length, 0.9 * world->route.scale, 5);
  EXPECT_FALSE(world->waterLevel && *world->waterLevel == 0);

  // The same design with nothing behind its data file.
  design.dataFile = "world-model-test-nothing";
  const auto bare = modelBuild(design);
  EXPECT_FALSE(bare->land);
  EXPECT_FALSE(bare->surfaces);
  EXPECT_TRUE(bare->route.extras.empty());
}

TEST(WorldModelBuildTest, ACityWidensTheBoundsAndDarkensTheWater) {
  RouteDesign design = modelDesign();
  const auto plain = modelBuild(design);
  EXPECT_FALSE(plain->city);
  EXPECT_FALSE(plain->route.worldLo);

  design.dataFile = "millbrook";
  design.dataSize = 2000;
  const auto city = modelBuild(design);
  ASSERT_TRUE(city->city);
  EXPECT_EQ(city->route.worldLo, city->route.world({0, 0}));
  EXPECT_EQ(city->route.worldHi, city->route.world({1, 1}));
  const Float3 water = plain->atmosphere.water;
  EXPECT_EQ(city->atmosphere.water, (Float3{water.x * 0.55f, water.y * 0.62f, water.z * 0.72f}));
  EXPECT_EQ(city->atmosphere.zenith, plain->atmosphere.zenith);
}

TEST(WorldModelBuildTest, LakesComeFromTheCityOrTheDesignWithALevelEach) {
  RouteDesign design = modelDesign();
  design.lakes = {{"Mere", {{0.4, 0.4}, {0.6, 0.4}, {0.6, 0.6}}, 3, std::nullopt, 2.5, 0x3060A0},
                  {std::nullopt, {}, 1, 4, std::nullopt, std::nullopt}};
  const auto world = modelBuild(design);
  ASSERT_EQ(world->lakes.polys.size(), 2u);
  EXPECT_EQ(world->lakes.polys[0].name, "Mere");
  EXPECT_EQ(world->lakes.polys[0].pts[0], world->route.world({0.4, 0.4}));
  EXPECT_EQ(world->lakeBanks, (std::vector<TerrainWorld::Lake>{{3, 8, 2.5f, Atmosphere::lin(0x3060A0, 1)},
                                                               {1, 4, 1.2f, std::nullopt}}));
  EXPECT_EQ(world->lakeLevels.size(), 2u);
  EXPECT_TRUE(world->deepLakes.empty());

  design.dataFile = "millbrook";
  design.dataSize = 2000;
  const auto city = modelBuild(design);
  ASSERT_TRUE(city->city);
  EXPECT_EQ(city->lakes, city->city->lakes);
  EXPECT_TRUE(city->lakeBanks.empty());
  EXPECT_EQ(city->lakeLevels.size(), city->lakes.polys.size());
}

// ---- the built-in map ----

TEST(WorldModelBuildTest, TheBuiltInValeBuildsEndToEnd) {
  CourseRequest request;
  request.type = CourseType::hilly;
  request.mapID = "kestrel-hill-loop";
  request.durationMin = 30;
  const Course course = CourseGenerator::make(request, 250, 84);
  const auto world = WorldModel::make(course, {}, RouteMap::launchRelief());
  ASSERT_TRUE(world);
  EXPECT_EQ(world->key, course.id().text() + "|auto|auto|auto");

  // The pack's terrain with its height picture, roads and lake.
  ASSERT_TRUE(world->land);
  ASSERT_TRUE(world->land->grid);
  ASSERT_TRUE(world->surfaces);
  EXPECT_FALSE(world->surfaces->tracks.empty());
  EXPECT_FALSE(world->route.extras.empty());
  EXPECT_EQ(world->waterLevel, std::optional<float>(0));
  ASSERT_EQ(world->lakes.polys.size(), 1u);
  EXPECT_EQ(world->lakes.polys[0].name, "Heron Water");
  ASSERT_EQ(world->lakeLevels.size(), 1u);
  EXPECT_EQ(world->lakeLevels[0], world->land->lakeInfo[0].level);

  // Bounds: a few kilometres of road inside the map's 8 km square.
  const RouteMap& route = world->route;
  const double relief = route.relief;
  const Float2 span = plane::sub(route.hi, route.lo);
  EXPECT_GT(span.x, 500);
  EXPECT_GT(span.y, 500);
  EXPECT_LT(span.x, 8000 * 1.01);
  EXPECT_LT(span.y, 8000 * 1.01);
  for (const Float2 p : route.main.xz) {
    ASSERT_TRUE(world->land->lo.x <= p.x && p.x <= world->land->hi.x && world->land->lo.y <= p.y &&
                p.y <= world->land->hi.y);
  }
  // Heights: the road starts at the design's height and climbs a few
  // hundred metres at most; the picture spans 40 to 200 m, both with relief.
  EXPECT_NEAR(route.main.h.front(), relief * request.design().startHeight, 1);
  EXPECT_GT(route.minHeight, 0);
  EXPECT_LT(route.maxHeight, relief * 300);
  EXPECT_LT(route.minHeight + 20, route.maxHeight);
  const double low = std::min<double>(40 * relief, route.minHeight) - 50;
  const double high = std::max<double>(200 * relief, route.maxHeight) + 50;

  // Fields: a lattice over the world whose base lies with the terrain and
  // meets the road where the road is.
  const FieldGrid& fields = world->fields;
  ASSERT_GE(fields.w, 2);
  ASSERT_GE(fields.h, 2);
  const auto nodes = static_cast<std::size_t>(fields.w) * static_cast<std::size_t>(fields.h);
  ASSERT_EQ(fields.base.size(), nodes);
  ASSERT_EQ(fields.weights.size(), nodes);
  for (std::size_t i = 0; i < nodes; ++i) {
    ASSERT_TRUE(std::isfinite(fields.base[i]) && low <= fields.base[i] && fields.base[i] <= high) << i;
    float sum = 0;
    for (float weight : fields.weights[i]) sum += weight;
    ASSERT_NEAR(sum, 1, 1e-3) << i;
  }
  EXPECT_LE(fields.origin.x, route.lo.x);
  EXPECT_LE(fields.origin.y, route.lo.y);
  EXPECT_GE(fields.origin.x + fields.cell * static_cast<float>(fields.w - 1), route.hi.x);
  EXPECT_GE(fields.origin.y + fields.cell * static_cast<float>(fields.h - 1), route.hi.y);
  const FieldGrid::Value start = fields.sample(route.main.xz.front());
  EXPECT_LT(start.roadDist, 40);
  EXPECT_NEAR(start.base, route.main.h.front(), 25);
}

}  // namespace

// ---- diagnostics ----

namespace {

std::vector<std::string> modelLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

TEST(WorldModelBuildTest, ThePerfSwitchTimesGroundSamplingAndProbesACityBesideItsRoad) {
  RouteDesign design = modelDesign();
  design.dataFile = "millbrook";
  design.dataSize = 2000;
  const LaunchFlags perf({"rivok", "-rivok-perf"});
  const VirtualClock clock;
  WorldModel::Sources sources = modelSources(design);
  sources.flags = &perf;
  sources.clock = &clock;

  ::testing::internal::CaptureStdout();
  const auto world = WorldModel::make(modelCourse(), {}, 2, sources);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(world->city);
  // The build's own lines come first; the report is the world's diagnostics.
  const std::string report = world->diagnostics(clock);
  ASSERT_GE(printed.size(), report.size());
  EXPECT_EQ(printed.substr(printed.size() - report.size()), report);

  const double length = world->route.main.length;
  const std::vector<std::string> lines = modelLines(report);
  const auto samples = 4 * static_cast<long long>(std::floor(length / 10));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind("[perf] ground()+groundColor(): 0.0 \u00b5s each over " + formatInteger(samples) +
                               " samples (",
                           0),
            0u)
      << lines[0];

  // One probe every 250 m from the start, four offsets each, the water level last.
  const auto probes = static_cast<std::size_t>(std::ceil(length / 250));
  ASSERT_EQ(lines.size(), 1 + probes);
  const std::string side = R"(: h +-?\d+\.\d bank +-?\d+\.\d( LAKE)?)";
  const std::regex probe(R"(\[probe\] s +\d+ road +-?\d+\.\d \| -60)" + side + R"( \| -20)" + side +
                         R"( \| \+20)" + side + R"( \| \+60)" + side + R"( \| wl -?\d+\.\d)");
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_TRUE(std::regex_match(lines[i], probe)) << lines[i];
  std::string road = formatFixed(world->route.main.height(0), 1);
  road.insert(0, 6 - std::min<std::size_t>(road.size(), 6), ' ');
  EXPECT_EQ(lines[1].rfind("[probe] s     0 road " + road + " | -60: h ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("[probe] s   250 road ", 0), 0u) << lines[2];
}

TEST(WorldModelBuildTest, DiagnosticsPrintOnlyUnderThePerfSwitchAndProbeOnlyCities) {
  const RouteDesign design = modelDesign();
  const LaunchFlags quiet({"rivok"});
  const LaunchFlags perf({"rivok", "-rivok-perf"});
  const VirtualClock clock;
  WorldModel::Sources sources = modelSources(design);
  sources.clock = &clock;

  sources.flags = &quiet;
  ::testing::internal::CaptureStdout();
  const auto world = WorldModel::make(modelCourse(), {}, 2, sources);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

  sources.flags = &perf;
  ::testing::internal::CaptureStdout();
  WorldModel::make(modelCourse(), {}, 2, sources);
  const std::vector<std::string> lines = modelLines(::testing::internal::GetCapturedStdout());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("[perf] ", 0), 0u);
  EXPECT_EQ(modelLines(world->diagnostics(clock)), lines);
}

}  // namespace rivok
