#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "RivokCore/Course/Course.hpp"
#include "RivokWorld/Model/WorldModel.hpp"
#include "RivokWorld/Noise/Noise.hpp"
#include "Support/Segments.hpp"

namespace rivok {
namespace {

// ---- a world assembled by hand ----
//
// One straight road along +x from (0, 0) to (1000, 0), rising 0.1 m a metre
// from 20 m; a 40 m field grid over −1000 … 2000 of one biome, base 5 m, road
// distance 500 m; no water, lakes, coasts or crossings unless a test adds them.

Course samplingCourse(std::vector<CourseFork> forks = {}) {
  Segment flat;
  flat.kind = Segment::Kind::flat;
  flat.length = 5000;
  flat.targetPct = 0.6;
  flat.estDuration = 600;
  return Course("Ground", "", CourseRequest{}, {flat}, std::move(forks), std::nullopt);
}

float samplingRoadHeight(double s) {
  return static_cast<float>(20.0 + 0.1 * s);
}

RouteMap samplingRoute() {
  RouteMap route;
  for (int k = 0; k <= 200; ++k) {
    route.main.xz.push_back({5.0f * static_cast<float>(k), 0.0f});
    route.main.h.push_back(samplingRoadHeight(5.0 * k));
  }
  route.main.length = 1000;
  route.lo = {0, 0};
  route.hi = {1000, 0};
  route.minHeight = 20;
  route.maxHeight = 120;
  return route;
}

FieldGrid samplingFields(Biome biome, float base, float roadDist) {
  FieldGrid fields;
  fields.cell = 40;
  fields.origin = {-1000, -1000};
  fields.w = 76;
  fields.h = 76;
  const auto n = static_cast<std::size_t>(fields.w * fields.h);
  WorldModel::Weights weights{};
  weights[static_cast<std::size_t>(biome)] = 1.0f;
  fields.base.assign(n, base);
  fields.weights.assign(n, weights);
  fields.sea.assign(n, 0.0f);
  fields.roadDist.assign(n, roadDist);
  return fields;
}

WorldModel samplingWorld(Biome biome = Biome::village, float fieldRoadDist = 500.0f) {
  WorldModel world(samplingCourse());
  world.route = samplingRoute();
  world.index = RoadIndex(world.route, 400.0f);
  world.fields = samplingFields(biome, 5.0f, fieldRoadDist);
  world.seed = 4242;
  world.snowline = 100;
  return world;
}

GroundPolygon samplingSquare(float x0, float z0, float x1, float z1) {
  return GroundPolygon({{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}});
}

// ---- the height function ----

TEST(GroundSampling, OnTheRoadTheGroundIsTheLowestNearbyRoadHeightLess18Centimetres) {
  const WorldModel world = samplingWorld();
  struct Case {
    float x;
    float road;  // the least of the hit, the line ±3 m and the samples between
  };
  for (const Case c : {Case{502.5f, samplingRoadHeight(499.5)}, Case{500.0f, samplingRoadHeight(497.0)},
                       Case{0.0f, samplingRoadHeight(0.0)}}) {
    SCOPED_TRACE(c.x);
    const WorldModel::Ground g = world.smoothGround(c.x, 0.0f);
    EXPECT_NEAR(g.h, c.road - 0.18f, 1e-4f);
    EXPECT_EQ(g.roadDist, 0.0f);
    EXPECT_EQ(g.nearLine, -1);
    EXPECT_EQ(g.weights[1], 1.0f);
    EXPECT_EQ(g.sea, 0.0f);
  }
}

TEST(GroundSampling, FarFromEveryRoadTheGroundIsTheFieldBasePlusRelief) {
  for (const float fieldRoadDist : {500.0f, 120.0f}) {
    SCOPED_TRACE(fieldRoadDist);
    const WorldModel world = samplingWorld(Biome::forest, fieldRoadDist);
    for (const Float2 p : {Float2{500, 400}, Float2{-600, -350}, Float2{1400, 900}}) {
      const WorldModel::Ground g = world.smoothGround(p.x, p.y);
      EXPECT_EQ(g.nearLine, -2);
      EXPECT_EQ(g.roadDist, std::max(fieldRoadDist, 300.0f));
      const float relief = world.biomeRelief(2, std::nullopt, p.x, p.y, g.roadDist, fieldRoadDist);
      EXPECT_NE(relief, 0.0f);
      EXPECT_NEAR(g.h, 5.0f + relief, 1e-4f);
    }
  }
}

TEST(GroundSampling, HillsAreTurnedGaussiansThatStandOnlyAwayFromTheRoad) {
  const WorldModel bare = samplingWorld(Biome::city);
  WorldModel world = samplingWorld(Biome::city);
  // 50 m high at (300, 200), turned a quarter: the slow falloff runs along z.
  world.hills.push_back({{300, 200}, {1e-4f, 4e-4f}, {0, 1}, 50});
  auto rise = [&](float x, float z) { return world.smoothGround(x, z).h - bare.smoothGround(x, z).h; };
  EXPECT_NEAR(rise(300, 200), 50.0f, 1e-3f);
  EXPECT_NEAR(rise(300, 280), 50.0f * std::exp(-0.64f), 1e-3f);
  EXPECT_NEAR(rise(400, 200), 50.0f * std::exp(-4.0f), 1e-3f);
  // It fades in from 8 to 150 m off the road, and on the road it is gone.
  EXPECT_NEAR(rise(300, 60), 50.0f * std::exp(-1.96f) * sstep(8, 150, 60), 1e-3f);
  EXPECT_EQ(rise(300, 0), 0.0f);
}

// Beside a road of a map's land the ground leans, from 12 to 40 m out, towards
// the level of all the roads within 220 m; without land it follows the
// nearest road alone.
TEST(GroundSampling, BesideALandRoadTheGroundLeansTowardsTheRoadsAround) {
  WorldModel world = samplingWorld();
  RoutePolyline high;
  for (int k = 0; k <= 40; ++k) {
    high.xz.push_back({300.0f + 5.0f * static_cast<float>(k), 100.0f});
    high.h.push_back(200.0f);
  }
  high.length = 200;
  world.route.extras.push_back(high);
  world.index = RoadIndex(world.route, 400.0f);
  const WorldModel plain = world;
  world.land = TerrainWorld{};
  // 30 m from the road the village relief has begun to rise.
  const float relief = world.biomeRelief(1, std::nullopt, 400.0f, 30.0f, 30.0f, 500.0f);
  const float road = samplingRoadHeight(400.0);
  EXPECT_NEAR(plain.smoothGround(400, 30).h, road + relief, 1e-3f);
  const float around = world.index.blendedHeight({400, 30}, 220.0f).value();
  ASSERT_GT(around, road + 10.0f);
  EXPECT_NEAR(world.smoothGround(400, 30).h, road + (around - road) * sstep(12, 40, 30) + relief, 1e-3f);
  // Within 12 m the nearest road alone decides.
  EXPECT_EQ(world.smoothGround(400, 10), plain.smoothGround(400, 10));
}

// Under a bridge over the sea the ground is not pulled up to the road; over
// land, or beyond 60 m of the bridge, it is.
TEST(GroundSampling, UnderABridgeOverTheSeaNoRoadCountsAsNear) {
  WorldModel world = samplingWorld();
  TerrainWorld land;
  land.bridges = {{{300, 0}, {700, 0}}};
  land.bridgeBounds = {{{300, 0}, {700, 0}}};
  for (const bool sea : {true, false}) {
    SCOPED_TRACE(sea);
    land.coasts = {sea ? samplingSquare(-1000, -2000, 2000, -100) : samplingSquare(-1000, -2000, 2000, 2000)};
    land.coastIndex = CoastIndex(land.coasts, 100);
    world.land = land;
    const WorldModel::Ground under = world.smoothGround(500, 30);
    EXPECT_EQ(under.nearLine, sea ? -2 : -1);
    EXPECT_EQ(under.roadDist, sea ? 500.0f : 30.0f);
    EXPECT_EQ(world.smoothGround(500, 61).nearLine, -1);
  }
}

// A flyover lowers the ground around its upper pass to the lower road, within
// 1.6 × the rise held to 42 … 320 m.
TEST(GroundSampling, CrossingsLowerTheGroundWithinTheirReach) {
  struct Case {
    float low;
    float high;
    float reach;
  };
  for (const Case c : {Case{40, 50, 42}, Case{-250, 50, 320}}) {
    SCOPED_TRACE(c.reach);
    const WorldModel bare = samplingWorld();
    WorldModel world = samplingWorld();
    world.route.crossings.push_back({{400, 0}, 5000, 400, c.low, c.high});
    ASSERT_EQ(world.route.crossings[0].groundReach(), c.reach);
    auto lowered = [&](float q) {
      return bare.smoothGround(400 + q, 0).h - world.smoothGround(400 + q, 0).h;
    };
    EXPECT_NEAR(world.smoothGround(400, 0).h, c.low - 0.18f, 1e-4f);
    EXPECT_GT(lowered(0.3f * c.reach + 1), 0.0f);
    EXPECT_GT(lowered(c.reach - 1), 0.0f);
    EXPECT_EQ(lowered(c.reach + 1), 0.0f);
  }
  // On the low road's own approach nothing is lowered.
  const WorldModel bare = samplingWorld();
  WorldModel world = samplingWorld();
  world.route.crossings.push_back({{400, 0}, 430, 900, 20, 60});
  EXPECT_EQ(world.smoothGround(410, 0), bare.smoothGround(410, 0));
  EXPECT_EQ(world.smoothGround(400, 30), bare.smoothGround(400, 30));
}

// Lakes carve with or without open water; rivers and the sea bed need a water level.
TEST(GroundSampling, LakesCarveWithoutAWaterLevelButRiversAndTheSeaBedDoNot) {
  auto withLake = [](WorldModel& world) {
    world.lakes = PolygonIndex({samplingSquare(400, 200, 600, 400)}, 50);
    world.lakeLevels = {-20};
    world.lakeBanks = {TerrainWorld::Lake{-20, 8, 1.2f, std::nullopt}};
  };
  auto withRiver = [](WorldModel& world) {
    world.route.riverHalfWidth = 10;
    world.fields.riverDist.assign(world.fields.base.size(), 0.0f);
  };
  auto withCoast = [](WorldModel& world) {
    world.coasts = PolygonIndex({samplingSquare(-100, -60, 1100, 60)}, 120);
  };
  for (const std::optional<float> water : {std::optional<float>{}, std::optional<float>{0.0f}}) {
    SCOPED_TRACE(water.has_value());
    WorldModel bare = samplingWorld();
    bare.waterLevel = water;
    WorldModel lake = bare;
    withLake(lake);
    EXPECT_NEAR(lake.smoothGround(500, 300).h, -21.2f, 1e-4f);
    // The bank: fully down 0.75 × 8 m inside, easing out to nothing 8 m outside.
    // The lake spans several 50 m index cells and is carved once all the same.
    for (const float inside : {3.0f, -3.0f}) {
      const float before = bare.smoothGround(500, 400 - inside).h;
      const float f = 1.0f - sstep(-6.0f, 8.0f, -inside);
      EXPECT_NEAR(lake.smoothGround(500, 400 - inside).h, before + (-21.2f - before) * f, 1e-3f) << inside;
    }
    EXPECT_EQ(lake.smoothGround(500, 409).h, bare.smoothGround(500, 409).h);
    // A deep lake (lowered under a bridge) reaches 36 m out.
    WorldModel deep = lake;
    deep.deepLakes = {0};
    EXPECT_EQ(lake.smoothGround(500, 420).h, bare.smoothGround(500, 420).h);
    EXPECT_LT(deep.smoothGround(500, 420).h, bare.smoothGround(500, 420).h - 1.0f);

    WorldModel river = bare;
    withRiver(river);
    WorldModel coast = bare;
    withCoast(coast);
    const Float2 out{500, -250};
    if (water) {
      EXPECT_NEAR(river.smoothGround(out.x, out.y).h, -7.0f, 1e-4f);
      EXPECT_NEAR(coast.smoothGround(out.x, out.y).h, -8.0f, 1e-4f);
    } else {
      EXPECT_EQ(river.smoothGround(out.x, out.y), bare.smoothGround(out.x, out.y));
      EXPECT_EQ(coast.smoothGround(out.x, out.y), bare.smoothGround(out.x, out.y));
    }
  }
}

TEST(GroundSampling, HeightMapTerrainMeetsTheRoadAndBlendsBackOverAWidthGrowingWithTheDifference) {
  WorldModel world = samplingWorld();
  TerrainWorld land;
  land.grid = HeightGrid{};
  land.grid->width = 2;
  land.grid->height = 2;
  land.grid->cell = 1;
  land.grid->low = 0;
  land.grid->high = 100;
  land.grid->samples = {0, 0, 0, 0};
  land.gScale = 0.0001f;
  land.gOffset = {0.5f, 0.5f};
  world.land = land;
  // The road at x = 500 is 70 m above the flat height map: the blend runs
  // over min(3 × 70, 150) = 150 m beyond the first 8.
  EXPECT_NEAR(world.smoothGround(500, 250).h, 0.0f, 1e-4f);
  EXPECT_NEAR(world.smoothGround(500, 83).h, 35.0f, 0.05f);
  const WorldModel::Ground edge = world.smoothGround(500, 8);
  EXPECT_GT(edge.h, samplingRoadHeight(500) - 0.18f);
  EXPECT_LE(edge.h, samplingRoadHeight(500) + 1e-4f);
}

// The fine relief on a height map is drawn in the roughness frame: map data
// units from the land's origin, less the roughness origin, times its scale.
TEST(GroundSampling, RoughReliefOnAHeightMapIsDrawnInTheRoughnessFrame) {
  WorldModel world = samplingWorld(Biome::forest);
  TerrainWorld land;
  land.grid = HeightGrid{};
  land.grid->width = 2;
  land.grid->height = 2;
  land.grid->cell = 1;
  land.grid->samples = {0, 0, 0, 0};
  land.k = 2;
  land.origin = {100, 50};
  land.roughness = TerrainWorld::Roughness{31337, {10, 5}, 0.5f};
  world.land = land;
  // (500, 400) is map point (200, 175), so (190, 170) from the roughness
  // origin, and (95, 85) at half scale; no road lies within 300 m.
  const FieldGrid::Value v = world.fields.sample({500, 400});
  const float rough = world.roughRelief(v, 31337, 500.0f, {95, 85});
  ASSERT_GT(std::fabs(rough), 0.5f);
  EXPECT_NEAR(world.smoothGround(500, 400).h, rough, 1e-4f);
}

// A city river: the distance is the river half width plus the field's bank
// distance, and a road running beside the river keeps a dry bank under it,
// except near a bridge.
TEST(GroundSampling, ARoadBesideACityRiverKeepsADryBankExceptAtBridges) {
  WorldModel world = samplingWorld();
  world.route.riverHalfWidth = 10;
  world.fields.riverDist.assign(world.fields.base.size(), 500.0f);
  CityWorld city;
  city.riverField = DistanceField({samplingSquare(-100, 12, 1100, 60)}, 90, 1);
  world.city = city;
  struct Case {
    std::string what;
    Float2 p;
    bool bridge;
    float want;
  };
  const std::vector<Case> cases{
      {"beside the road", {500, 11}, false, 10 + 2.5f + (19 - 11)},
      {"at a bridge", {500, 11}, true, 10 + 1},
      {"beside the road 300 m from a bridge", {200, 11}, true, 10 + 2.5f + (19 - 11)},
      {"in the river, 25 m from the road", {500, 25}, false, 10 - 13},
      {"19 m from the road", {500, 19}, false, 10 - 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world.city->bridges.clear();
    if (c.bridge) world.city->bridges.push_back({"Bridge", "road", {{500, -10}, {500, 70}}, true});
    EXPECT_NEAR(world.riverDist(c.p), c.want, 1e-3f);
  }
  // With open water the city river, not the field grid's, carves the ground.
  world.waterLevel = 0;
  EXPECT_NEAR(world.smoothGround(500, 36).h, -7.0f, 1e-4f);
  // Without a city the field grid's distance stands.
  world.city.reset();
  EXPECT_EQ(world.riverDist({500, 11}), 500.0f);
}

// ---- blocks ----

WorldModel samplingBlockWorld() {
  WorldModel world = samplingWorld(Biome::city);
  world.blocks = WorldModel::Blocks{};
  world.blocks->size = 4;
  world.blocks->step = 10;
  world.blocks->origin = {0.5f, 0.5f};
  return world;
}

TEST(GroundSampling, EveryPointOfABlockCellGetsTheCellsOneRecordWithAWholeStepTop) {
  const WorldModel world = samplingBlockWorld();
  const WorldModel::Ground a = world.ground(100.6f, 48.6f);
  EXPECT_EQ(world.ground(104.4f, 52.4f), a);
  EXPECT_EQ(world.ground(102.5f, 50.5f), a);
  const WorldModel::BlockTop top = world.block({102.5f, 50.5f}, 4);
  EXPECT_EQ(top.ground, a);
  EXPECT_EQ(top.smooth, world.smoothGround(102.5f, 50.5f).h);
  EXPECT_EQ(std::fmod(a.h, 10.0f), 0.0f);
  EXPECT_LE(std::fabs(a.h - top.smooth), 5.0f);
  // Without blocks the ground is the smooth ground.
  const WorldModel smooth = samplingWorld(Biome::city);
  EXPECT_EQ(smooth.ground(100.6f, 48.6f), smooth.smoothGround(100.6f, 48.6f));
}

TEST(GroundSampling, ABlockNeverRisesThroughARoadNearIt) {
  const WorldModel world = samplingBlockWorld();
  const float reach = 0.7072f * 4 + 5.8f;
  // Within 5 m of the road the top is 0.2 m under the lowest road within
  // reach, though the ground rounds down to 40 there.
  const Float2 onRoad{242.5f, 2.5f};
  const WorldModel::BlockTop near = world.block(onRoad, 4);
  const float lowest = world.index.lowestHeight(onRoad, reach).value();
  EXPECT_EQ(near.ground.h, lowest - 0.2f);
  EXPECT_EQ(10.0f * std::round(near.smooth / 10.0f), 40.0f);
  // From 5 m out the rounded top is only held down to it.
  const Float2 beside{282.5f, 6.5f};
  const WorldModel::BlockTop next = world.block(beside, 4);
  EXPECT_EQ(next.ground.h, std::min(10.0f * std::round(next.smooth / 10.0f),
                                    world.index.lowestHeight(beside, reach).value() - 0.2f));
  EXPECT_LT(next.ground.h, 50.0f);
  const Float2 apart{282.5f, 30.5f};
  EXPECT_EQ(world.block(apart, 4).ground.h, 10.0f * std::round(world.block(apart, 4).smooth / 10.0f));
}

TEST(GroundSampling, BlockKinds) {
  struct Case {
    std::string what;
    bool blocks;
    std::optional<float> sandAbove;
    std::optional<float> water;
    bool coasts;
    Float2 p;
    float top;
    float slope;
    WorldModel::BlockKind want;
  };
  using Kind = WorldModel::BlockKind;
  const Float2 inLake{500, 300};
  const Float2 byLake{500, 403};  // 3 m out, within 0.75 × 4 + 8
  const Float2 open{-500, 600};
  const std::vector<Case> cases{
      {"no blocks", false, 2.0f, 0.0f, true, inLake, -30, 0.9f, Kind::turf},
      {"no sand kind in a lake", true, std::nullopt, 0.0f, true, inLake, -30, 0, Kind::turf},
      {"no sand kind on a shore", true, std::nullopt, 0.0f, true, open, 1, 0, Kind::turf},
      {"in a lake", true, 2.0f, std::nullopt, false, inLake, 50, 0, Kind::sand},
      {"by a lake, low", true, 2.0f, std::nullopt, false, byLake, -18, 0, Kind::sand},
      {"by a lake, high", true, 2.0f, std::nullopt, false, byLake, -17.9f, 0, Kind::turf},
      {"shore", true, 2.0f, 0.0f, true, open, 2, 0, Kind::sand},
      {"shore, too high", true, 2.0f, 0.0f, true, open, 2.1f, 0, Kind::turf},
      {"shore, under water", true, 2.0f, 0.0f, true, open, -6, 0, Kind::turf},
      {"shore without coasts or height map", true, 2.0f, 0.0f, false, open, 1, 0, Kind::turf},
      {"shore without water", true, 2.0f, std::nullopt, true, open, 1, 0, Kind::turf},
      {"steep", true, std::nullopt, std::nullopt, false, open, 10, 0.6f, Kind::stone},
      {"not steep enough", true, std::nullopt, std::nullopt, false, open, 10, 0.5f, Kind::turf},
      {"above the snowline", true, std::nullopt, std::nullopt, false, open, 100.5f, 0, Kind::snow},
      {"at the snowline", true, std::nullopt, std::nullopt, false, open, 100, 0, Kind::turf},
      {"sand before stone", true, 2.0f, std::nullopt, false, inLake, 150, 0.9f, Kind::sand},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorldModel world = samplingWorld();
    world.lakes = PolygonIndex({samplingSquare(400, 200, 600, 400)}, 50);
    world.lakeLevels = {-20};
    world.lakeBanks = {TerrainWorld::Lake{-20, 8, 1.2f, std::nullopt}};
    world.waterLevel = c.water;
    if (c.coasts) world.coasts = PolygonIndex({samplingSquare(-100, -60, 1100, 60)}, 120);
    if (c.blocks) {
      world.blocks = WorldModel::Blocks{};
      world.blocks->sandAbove = c.sandAbove;
      world.blocks->stoneSteep = 0.5f;
      world.blocks->snow = true;
    }
    EXPECT_EQ(world.blockKind(c.p, c.top, c.slope, 4), c.want);
  }
}

// ---- weights along a line ----

TEST(GroundSampling, ABranchTakesOnItsOwnBiomeWithin500MetresOfEachEnd) {
  WorldModel world(samplingCourse({testing::courseFork(0, 2000, 800, 1000)}));
  world.plan.zones = {{0, Biome::village}, {2400, Biome::desert}};
  world.plan.branchBiome = {{0, Biome::forest}};
  struct Case {
    double s;
    Biome from;
    float t;
  };
  // Before half way the main route's biome where the branch leaves (2000 m),
  // after it where it rejoins (2800 m).
  for (const Case c :
       {Case{0, Biome::village, 0}, Case{250, Biome::village, 0.5f}, Case{500, Biome::village, 1},
        Case{750, Biome::desert, 0.5f}, Case{1000, Biome::desert, 0}}) {
    SCOPED_TRACE(c.s);
    const WorldModel::Weights w = world.biomeWeights(0, c.s);
    EXPECT_NEAR(w[static_cast<std::size_t>(c.from)], 1 - c.t, 1e-6f);
    EXPECT_NEAR(w[static_cast<std::size_t>(Biome::forest)], c.t, 1e-6f);
  }
  // The main line, a line without a fork and an extra road follow the plan.
  for (const int line : {-1, 3, 1000}) EXPECT_EQ(world.biomeWeights(line, 2600), world.plan.weights(2600));
  // A fork without a branch biome too.
  world.plan.branchBiome.clear();
  EXPECT_EQ(world.biomeWeights(0, 250), world.plan.weights(250));
}

TEST(GroundSampling, RegionsOfTheLandDecideTheWeightsAlongAnyLine) {
  WorldModel world = samplingWorld();
  world.plan.zones = {{0, Biome::snow}};
  TerrainWorld land;
  land.regions.push_back({"Woods", Biome::forest, {300, 0}, 900, std::nullopt});
  world.land = land;
  const WorldModel::Weights w = world.biomeWeights(-1, 300);
  EXPECT_EQ(w, world.land->biomeWeights({300, 0}));
  EXPECT_EQ(w[static_cast<std::size_t>(Biome::snow)], 0.0f);
}

TEST(GroundSampling, TheDominantBiomeIsTheLargestOfTheNineWithTiesToTheLower) {
  auto weights = [](std::initializer_list<std::pair<int, float>> lanes) {
    WorldModel::Weights w{};
    for (const auto& [lane, value] : lanes) w[static_cast<std::size_t>(lane)] = value;
    return w;
  };
  EXPECT_EQ(WorldModel::dominant(weights({})), Biome::coast);
  EXPECT_EQ(WorldModel::dominant(weights({{2, 0.4f}, {8, 0.4f}, {1, 0.2f}})), Biome::forest);
  EXPECT_EQ(WorldModel::dominant(weights({{8, 0.6f}, {0, 0.4f}})), Biome::mars);
  // Lanes past mars are not read.
  EXPECT_EQ(WorldModel::dominant(weights({{3, 0.3f}, {9, 1.0f}, {15, 2.0f}})), Biome::desert);
}

// ---- points far outside the world ----

TEST(GroundSampling, NonFiniteAndFarAwayPointsGiveAnAnswerWithoutUndefinedConversion) {
  WorldModel world = samplingWorld(Biome::mars, 900);
  world.waterLevel = 0;
  world.lakes = PolygonIndex({samplingSquare(400, 200, 600, 400)}, 50);
  world.lakeLevels = {-20};
  world.coasts = PolygonIndex({samplingSquare(-100, -60, 1100, 60)}, 120);
  world.hills.push_back({{300, 400}, {1e-4f, 1e-4f}, {1, 0}, 50});
  world.route.crossings.push_back({{400, 0}, 5000, 400, 40, 50});
  world.route.riverHalfWidth = 5;
  world.fields.riverDist.assign(world.fields.base.size(), 100.0f);
  world.blocks = WorldModel::Blocks{};
  world.blocks->sandAbove = 2;
  for (const bool blocks : {true, false}) {
    if (!blocks) world.blocks.reset();
    for (const float far : {1e30f, -1e30f, 3e9f}) {
      const WorldModel::Ground g = world.ground(far, -far);
      EXPECT_EQ(g.nearLine, -2);
      EXPECT_TRUE(std::isfinite(g.h)) << far;
    }
    const float nan = std::nanf("");
    EXPECT_EQ(world.ground(nan, 0).nearLine, -2);
    EXPECT_EQ(world.ground(0, INFINITY).nearLine, -2);
    (void)world.riverDist({nan, nan});
    (void)world.blockKind({nan, 1e30f}, nan, nan, 4);
  }
}

}  // namespace
}  // namespace rivok
