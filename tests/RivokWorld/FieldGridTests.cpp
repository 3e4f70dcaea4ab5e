#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "RivokCore/Course/Course.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokCore/World/WorldPlan.hpp"
#include "RivokWorld/Model/FieldGrid.hpp"
#include "RivokWorld/Route/RouteMap.hpp"
#include "RivokWorld/Terrain/TerrainWorld.hpp"

namespace rivok {
namespace {

// A 3 × 3 lattice at (100, 200) whose fields are linear in the node
// (column i, row j), so bilinear answers are exact: base 10i + 100j, sea
// 0.25i, roadDist 1000 − 40j; weights split between coast (i / 2) and village.
FieldGrid fieldGridLattice() {
  FieldGrid g;
  g.cell = 40;
  g.origin = {100, 200};
  g.w = 3;
  g.h = 3;
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      g.base.push_back(10.0f * static_cast<float>(i) + 100.0f * static_cast<float>(j));
      FieldGrid::Weights lanes{};
      lanes[0] = 0.5f * static_cast<float>(i);
      lanes[1] = 1.0f - lanes[0];
      g.weights.push_back(lanes);
      g.sea.push_back(0.25f * static_cast<float>(i));
      g.roadDist.push_back(1000.0f - 40.0f * static_cast<float>(j));
    }
  }
  return g;
}

TEST(FieldGridSampleTest, InterpolatesEveryFieldBetweenTheFourNodes) {
  const FieldGrid g = fieldGridLattice();
  struct Case {
    Float2 p;
    float base, coast, sea, roadDist;
  };
  const Case cases[] = {
      {{100, 200}, 0, 0, 0, 1000},           // node (0, 0)
      {{140, 240}, 110, 0.5f, 0.25f, 960},   // node (1, 1)
      {{120, 200}, 5, 0.25f, 0.125f, 1000},  // halfway along x
      {{140, 210}, 35, 0.5f, 0.25f, 990},    // a quarter along y
      {{150, 230}, 87.5f, 0.625f, 0.3125f, 970},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.p.x << ", " << c.p.y);
    const FieldGrid::Value v = g.sample(c.p);
    EXPECT_FLOAT_EQ(v.base, c.base);
    EXPECT_FLOAT_EQ(v.weights[0], c.coast);
    EXPECT_FLOAT_EQ(v.weights[1], 1.0f - c.coast);
    EXPECT_FLOAT_EQ(v.weights[0] + v.weights[1], 1.0f);
    EXPECT_EQ(v.weights[2], 0.0f);
    EXPECT_FLOAT_EQ(v.sea, c.sea);
    EXPECT_FLOAT_EQ(v.roadDist, c.roadDist);
  }
}

TEST(FieldGridSampleTest, HalfwayBetweenBasesTenAndTwentyIsFifteen) {
  FieldGrid g = fieldGridLattice();
  g.base = {10, 20, 20, 10, 20, 20, 10, 20, 20};
  EXPECT_EQ(g.sample({120, 200}).base, 15.0f);
  EXPECT_EQ(g.sample({120, 260}).base, 15.0f);
}

TEST(FieldGridSampleTest, PointsOffTheLatticeTakeItsEdge) {
  const FieldGrid g = fieldGridLattice();
  // Left of and above the first column and row: the first node.
  EXPECT_EQ(g.sample({-5000, -5000}), g.sample({100, 200}));
  EXPECT_EQ(g.sample({100, 240}), g.sample({40, 240}));
  // Beyond the last column: fx = 1.999, 0.999 of the way from column 1 to 2.
  const FieldGrid::Value far = g.sample({9000, 200});
  EXPECT_FLOAT_EQ(far.base, 19.99f);
  EXPECT_FLOAT_EQ(far.sea, 0.49975f);
  EXPECT_LT(far.base, 20.0f);
  // Below the last row likewise.
  EXPECT_FLOAT_EQ(g.sample({100, 9000}).base, 199.9f);
  // NaN counts as left of the lattice rather than reading anywhere.
  EXPECT_EQ(g.sample({std::numeric_limits<float>::quiet_NaN(), 200}).base, 0.0f);
}

TEST(FieldGridSampleTest, RiverAndCoastFieldsOnlyWhenFilled) {
  FieldGrid g = fieldGridLattice();
  const FieldGrid::Value dry = g.sample({120, 220});
  EXPECT_EQ(dry.riverDist, 3.4028235e38f);
  EXPECT_EQ(dry.shore, 0.0f);
  EXPECT_EQ(dry.seaBed, -10.0f);

  g.riverDist = {0, 40, 80, 0, 40, 80, 0, 40, 80};
  g.shore = {-100, 0, 100, -100, 0, 100, -100, 0, 100};
  g.seaBed = {-30, -2.6f, -2.6f, -30, -2.6f, -2.6f, -30, -2.6f, -2.6f};
  const FieldGrid::Value wet = g.sample({120, 220});
  EXPECT_FLOAT_EQ(wet.riverDist, 20.0f);
  EXPECT_FLOAT_EQ(wet.shore, -50.0f);
  EXPECT_FLOAT_EQ(wet.seaBed, -16.3f);
}

TEST(FieldGridSampleTest, AnUnfilledGridAnswersDefaultsWithoutReadingPastItsLists) {
  const FieldGrid empty;
  const FieldGrid::Value v = empty.sample({10, 10});
  EXPECT_EQ(v.base, 0.0f);
  EXPECT_EQ(v.riverDist, std::numeric_limits<float>::max());
  EXPECT_EQ(v.seaBed, -10.0f);
}

// ---- filling ----

// A line of single samples: `length` 0 gives just its first point.
RoutePolyline fieldLine(std::vector<Float2> xz, float height, double length = 0) {
  RoutePolyline line;
  line.h.assign(xz.size(), height);
  line.xz = std::move(xz);
  line.length = length;
  return line;
}

// A straight line every 5 m from `from` along `dir` (a unit axis).
RoutePolyline fieldStraight(Float2 from, Float2 dir, double length, float height) {
  std::vector<Float2> xz;
  for (int i = 0; i * 5.0 <= length; ++i) {
    const float s = 5.0f * static_cast<float>(i);
    xz.push_back({from.x + dir.x * s, from.y + dir.y * s});
  }
  return fieldLine(std::move(xz), height, length);
}

Course fieldCourse(std::vector<CourseFork> forks = {}) {
  Segment flat;
  flat.length = 10000;
  flat.targetPct = 0.6;
  flat.estDuration = 1000;
  return Course("Fields", "", CourseRequest{}, {flat}, std::move(forks), std::nullopt);
}

WorldPlan fieldPlan(std::vector<BiomeZone> zones) {
  WorldPlan plan;
  plan.zones = std::move(zones);
  return plan;
}

// A route map framed at (0, 0), so node (i, j) lies at (40i − 3000, 40j − 3000).
RouteMap fieldRoute(RoutePolyline main) {
  RouteMap route;
  route.main = std::move(main);
  return route;
}

std::size_t fieldNode(const FieldGrid& g, Float2 p) {
  const auto i = static_cast<std::size_t>((p.x - g.origin.x) / g.cell);
  const auto j = static_cast<std::size_t>((p.y - g.origin.y) / g.cell);
  EXPECT_EQ(g.origin.x + g.cell * static_cast<float>(i), p.x) << "not a node";
  EXPECT_EQ(g.origin.y + g.cell * static_cast<float>(j), p.y) << "not a node";
  return j * static_cast<std::size_t>(g.w) + i;
}

TEST(FieldGridBuildTest, FramesTheWorldWithThreeKilometresAndKeepsThePriorWithoutSamples) {
  RouteMap route = fieldRoute(fieldStraight({0, 0}, {1, 0}, 1000, 50));
  route.hi = {1000, 0};
  route.worldHi = Float2{2000, 500};
  // A tunnel along the whole road drops every sample.
  TerrainWorld land;
  land.tunnels.push_back({{-10, 0}, {1010, 0}});
  land.tunnelBounds = TerrainWorld::spanBounds(land.tunnels);

  const FieldGrid g = FieldGrid::build(route, fieldPlan({{0, Biome::forest}}), fieldCourse(), &land);
  EXPECT_EQ(g.cell, 40.0f);
  EXPECT_EQ(g.origin, (Float2{-3000, -3000}));
  EXPECT_EQ(g.w, 8000 / 40 + 2);
  EXPECT_EQ(g.h, 6500 / 40 + 2);
  const auto count = static_cast<std::size_t>(g.w * g.h);
  ASSERT_EQ(g.base.size(), count);
  ASSERT_EQ(g.weights.size(), count);
  ASSERT_EQ(g.sea.size(), count);
  ASSERT_EQ(g.roadDist.size(), count);
  for (std::size_t n = 0; n < count; n += 97) {
    EXPECT_EQ(g.base[n], 0.0f);
    EXPECT_EQ(g.weights[n][0], 1.0f);  // no samples: one-hot on lane 0
    EXPECT_EQ(g.weights[n][2], 0.0f);
    EXPECT_EQ(g.roadDist[n], 1500.0f);
  }
  // No river, no coast: those fields stay empty.
  EXPECT_TRUE(g.riverDist.empty());
  EXPECT_TRUE(g.shore.empty());
  EXPECT_TRUE(g.seaBed.empty());

  // Without the tunnel the road shows.
  const FieldGrid open = FieldGrid::build(route, fieldPlan({{0, Biome::forest}}), fieldCourse(), nullptr);
  EXPECT_EQ(open.roadDist[fieldNode(open, {520, 0})], 0.0f);
  EXPECT_NEAR(open.base[fieldNode(open, {520, 0})], 50.0f, 1e-4f);
  EXPECT_EQ(open.weights[fieldNode(open, {520, 0})][2], 1.0f);
}

TEST(FieldGridBuildTest, SpreadsRoadSamplesWithFullStrengthThenASmoothCutAt1300) {
  // Two lone samples: A at (0, 800), height 0, on the main line; B at
  // (1020, 0), height 100, on an extra line. Their mean, 50, is the prior.
  RouteMap route = fieldRoute(fieldLine({{0, 800}}, 0));
  route.extras.push_back(fieldLine({{1020, 0}}, 100));
  const FieldGrid g = FieldGrid::build(route, fieldPlan({{0, Biome::alpine}}), fieldCourse(), nullptr);

  const double prior = 2.2e-7;
  const auto weight = [](double d) {
    const double a = 0.65f * 1300.0f;
    const double f = std::clamp((d - a) / (1300.0 - a), 0.0, 1.0);
    return (1.0 - f * f * (3.0 - 2.0 * f)) / (d * d + 3600.0);
  };
  struct Case {
    Float2 node;
    double dA, dB;  // 0 when beyond the cut
    float roadDist;
  };
  const Case cases[] = {
      {{0, 0}, 800, 1020, 800},      // A at full strength, B fading
      {{2280, 0}, 0, 1260, 1260},    // B nearly faded out, still nearer than the prior
      {{2320, 0}, 0, 0, 1500},       // B exactly 1300 away: not counted
      {{-2000, -2000}, 0, 0, 1500},  // far from both
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.node.x << ", " << c.node.y);
    const std::size_t n = fieldNode(g, c.node);
    const double uA = c.dA > 0 ? weight(c.dA) : 0.0;
    const double uB = c.dB > 0 ? weight(c.dB) : 0.0;
    const double base = (50.0 * prior + 100.0 * uB) / (prior + uA + uB);
    EXPECT_NEAR(g.base[n], base, 1e-3);
    EXPECT_EQ(g.roadDist[n], c.roadDist);
    EXPECT_FLOAT_EQ(g.weights[n][4], 1.0f);
  }
}

TEST(FieldGridBuildTest, BranchSamplesEaseTheirOwnBiomeInFromTheirEnds) {
  // Fork 0 leaves at 1000 m and rejoins at 3000 m; its 800 m alternative is
  // alpine. The plan is coast before 1500 m and desert from 2500 m.
  CourseFork fork;
  fork.id = 0;
  fork.baseStart = 1000;
  fork.mainLength = 2000;
  fork.altLength = 800;
  WorldPlan plan = fieldPlan({{0, Biome::coast}, {1500, Biome::forest}, {2500, Biome::desert}});
  plan.branchBiome[0] = Biome::alpine;
  // Every branch sample lies at (0, 0) but those at 360 m and 400 m (the
  // middle), which stand alone far off so that their nodes show them.
  std::vector<Float2> xz(161, Float2{0, 0});
  xz[72] = {0, 10000};
  xz[80] = {20000, 0};
  RouteMap route = fieldRoute(fieldLine({{0, 0}}, 0));
  route.branches[0] = fieldLine(xz, 0, 800);
  route.hi = {20000, 10000};

  const FieldGrid g = FieldGrid::build(route, plan, fieldCourse({fork}), nullptr);
  // The middle takes the rejoin's weights (desert) as its base: e = S(0.8).
  const FieldGrid::Weights& middle = g.weights[fieldNode(g, {20000, 0})];
  EXPECT_NEAR(middle[4], 0.896f, 2e-3f);
  EXPECT_NEAR(middle[3], 0.104f, 2e-3f);
  EXPECT_NEAR(middle[0], 0.0f, 2e-3f);
  // Before the middle the base is the split's (coast): e = S(0.72).
  const FieldGrid::Weights& early = g.weights[fieldNode(g, {0, 10000})];
  EXPECT_NEAR(early[4], 0.8087f, 2e-3f);
  EXPECT_NEAR(early[0], 0.1913f, 2e-3f);
  EXPECT_NEAR(early[3], 0.0f, 2e-3f);
}

// A closed square of 2 km, ridden from (0, 0) east, then south, west and north.
RoutePolyline fieldSquareLoop() {
  std::vector<Float2> xz;
  const Float2 corners[] = {{0, 0}, {2000, 0}, {2000, 2000}, {0, 2000}, {0, 0}};
  for (int c = 0; c < 4; ++c) {
    for (int i = 0; i < 400; ++i) {
      const float t = static_cast<float>(i) / 400.0f;
      xz.push_back({corners[c].x + (corners[c + 1].x - corners[c].x) * t,
                    corners[c].y + (corners[c + 1].y - corners[c].y) * t});
    }
  }
  xz.push_back({0, 0});
  return fieldLine(std::move(xz), 0, 8000);
}

TEST(FieldGridBuildTest, SeaMaskClearsTheInsideOfALoopAndTheClosedSideOfAnOpenRoute) {
  const Float2 origin{-3000, -3000};
  const int side = 201;  // −3000 … 5000
  const auto at = [&](const std::vector<float>& mask, Float2 p) {
    const auto i = static_cast<std::size_t>((p.x - origin.x) / 40.0f);
    const auto j = static_cast<std::size_t>((p.y - origin.y) / 40.0f);
    return mask[j * side + i];
  };

  RouteMap loop = fieldRoute(fieldSquareLoop());
  loop.isLoop = true;
  const std::vector<float> ring = FieldGrid::seaMask(loop, side, side, origin, 40);
  ASSERT_EQ(ring.size(), static_cast<std::size_t>(side * side));
  EXPECT_EQ(at(ring, {1000, 1000}), 0.0f);
  EXPECT_EQ(at(ring, {40, 1960}), 0.0f);
  EXPECT_EQ(at(ring, {-40, 1000}), 1.0f);
  EXPECT_EQ(at(ring, {2520, 1000}), 1.0f);
  EXPECT_EQ(at(ring, {1000, -2000}), 1.0f);

  // Eastward, so the closed side (d.y, −d.x) = (0, −1) lies north (−z),
  // reaching 2 km past either end.
  RouteMap open = fieldRoute(fieldStraight({0, 0}, {1, 0}, 2000, 0));
  const std::vector<float> half = FieldGrid::seaMask(open, side, side, origin, 40);
  EXPECT_EQ(at(half, {1000, -520}), 0.0f);
  EXPECT_EQ(at(half, {1000, -2960}), 0.0f);
  EXPECT_EQ(at(half, {3520, -520}), 0.0f);
  EXPECT_EQ(at(half, {-1520, -520}), 0.0f);
  EXPECT_EQ(at(half, {1000, 520}), 1.0f);
  EXPECT_EQ(at(half, {4520, -520}), 1.0f);
  EXPECT_EQ(at(half, {-2520, -520}), 1.0f);

  // Without coasts the grid's sea is the mask times the coast share.
  const FieldGrid g = FieldGrid::build(loop, fieldPlan({{0, Biome::coast}}), fieldCourse(), nullptr);
  EXPECT_EQ(g.sea[fieldNode(g, {1000, 1000})], 0.0f);
  EXPECT_FLOAT_EQ(g.sea[fieldNode(g, {-2000, 1000})], 1.0f);
  const FieldGrid forest = FieldGrid::build(loop, fieldPlan({{0, Biome::forest}}), fieldCourse(), nullptr);
  EXPECT_EQ(forest.sea[fieldNode(forest, {-2000, 1000})], 0.0f);
}

TEST(FieldGridBuildTest, RiverDistanceToTheNearestSegment) {
  RouteMap route = fieldRoute(fieldLine({{0, 0}}, 0));
  route.river = {{500, 500}};
  const FieldGrid single = FieldGrid::build(route, fieldPlan({}), fieldCourse(), nullptr);
  ASSERT_EQ(single.riverDist.size(), single.base.size());
  for (const float d : single.riverDist) ASSERT_EQ(d, 1e9f);

  struct Case {
    std::vector<Float2> river;
    Float2 node;
    float distance;
  };
  const Case cases[] = {
      {{{0, 0}, {1000, 0}}, {520, 320}, 320},   // foot inside the segment
      {{{0, 0}, {1000, 0}}, {-240, 320}, 400},  // foot clamped to the first end
      {{{0, 0}, {1000, 0}, {1000, 2000}}, {1200, 1000}, 200},
      {{{0, 0}, {0, 0}}, {-240, 320}, 400},  // a segment without length
  };
  for (const Case& c : cases) {
    route.river = c.river;
    const FieldGrid g = FieldGrid::build(route, fieldPlan({}), fieldCourse(), nullptr);
    EXPECT_FLOAT_EQ(g.riverDist[fieldNode(g, c.node)], c.distance) << c.node.x << ", " << c.node.y;
  }
}

// k = 2: the coast ring encloses the world square 0 … 4000.
TerrainWorld fieldCoastLand(bool withGrid) {
  RouteDesign design;
  design.dataSize = 500;
  RouteMap route;
  route.scale = 1000;
  MapWorld world;
  world.terrain = MapWorld::Terrain{};
  world.terrain->coasts.push_back({{0, 0}, {2000, 0}, {2000, 2000}, {0, 2000}});
  std::optional<HeightGrid> grid;
  if (withGrid) {
    grid = HeightGrid{};
    grid->width = 2;
    grid->height = 2;
    grid->cell = 100;
    grid->low = -30;
    grid->high = -30;
    grid->samples.assign(4, 0);
  }
  TerrainWorld land(TerrainWorld::Source{world, grid}, design, route);
  land.relief = 2;
  return land;
}

TEST(FieldGridBuildTest, CoastsDecideShoreSeaAndSeaBedAndRegionsTheBiomes) {
  RouteMap route = fieldRoute(fieldLine({{2000, 2000}}, 0));
  route.hi = {4000, 4000};
  TerrainWorld land = fieldCoastLand(true);
  ASSERT_EQ(land.k, 2.0f);
  land.regions.push_back({"", Biome::forest, {2000, 2000}, 1500, std::nullopt});

  const FieldGrid g = FieldGrid::build(route, fieldPlan({{0, Biome::coast}}), fieldCourse(), &land);
  ASSERT_EQ(g.shore.size(), g.base.size());
  ASSERT_EQ(g.seaBed.size(), g.base.size());
  struct Case {
    Float2 node;
    float shore, sea, seaBed;
  };
  const Case cases[] = {
      {{2000, 2000}, 900, 0, -2.6f},       // well inland
      {{120, 2000}, 120, 0, -2.6f},        // just inland
      {{0, 2000}, 0, 0, -2.6f},            // on the shore
      {{-120, 2000}, -120, 0.4136f, -60},  // just offshore: −1.6 × −S(0.12) + 0.35
      {{-2000, 2000}, -900, 1, -60},       // open sea
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.node.x << ", " << c.node.y);
    const std::size_t n = fieldNode(g, c.node);
    EXPECT_FLOAT_EQ(g.shore[n], c.shore);
    EXPECT_NEAR(g.sea[n], c.sea, 1e-3f);
    EXPECT_FLOAT_EQ(g.seaBed[n], c.seaBed);
    EXPECT_EQ(g.weights[n], land.biomeWeights(c.node));
  }

  const TerrainWorld bare = fieldCoastLand(false);
  const FieldGrid noGrid = FieldGrid::build(route, fieldPlan({{0, Biome::coast}}), fieldCourse(), &bare);
  EXPECT_EQ(noGrid.seaBed[fieldNode(noGrid, {-2000, 2000})], -10.0f);
  EXPECT_EQ(noGrid.seaBed[fieldNode(noGrid, {2000, 2000})], -2.6f);
  // Without regions the weights stay those spread from the road.
  EXPECT_FLOAT_EQ(noGrid.weights[fieldNode(noGrid, {2000, 2000})][0], 1.0f);
}

TEST(FieldGridBuildTest, AWorldOfAbsurdExtentGetsABoundedCoarserLattice) {
  RouteMap route = fieldRoute(fieldLine({{0, 0}}, 7));
  route.lo = {-1e7f, -1e7f};
  route.hi = {1e7f, 1e7f};
  const FieldGrid g = FieldGrid::build(route, fieldPlan({}), fieldCourse(), nullptr);
  const auto count = static_cast<std::int64_t>(g.w) * g.h;
  EXPECT_LE(count, std::int64_t{1} << 21);
  EXPECT_EQ(g.base.size(), static_cast<std::size_t>(count));
  // Still the whole box, on a lattice of 40 m times a power of two.
  const float ratio = g.cell / 40.0f;
  EXPECT_GT(ratio, 1.0f);
  EXPECT_EQ(ratio, std::exp2(std::round(std::log2(ratio))));
  EXPECT_GE(g.origin.x + g.cell * static_cast<float>(g.w - 1), 1e7f);
  EXPECT_GE(g.origin.y + g.cell * static_cast<float>(g.h - 1), 1e7f);
  EXPECT_FLOAT_EQ(g.sample({0, 0}).base, 7.0f);

  // Bounds that are no numbers at all give the smallest lattice.
  for (const float bad : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    route.lo = {0, 0};
    route.hi = {bad, 0};
    const FieldGrid tiny = FieldGrid::build(route, fieldPlan({}), fieldCourse(), nullptr);
    EXPECT_EQ(tiny.w, 2);
    EXPECT_EQ(tiny.base.size(), static_cast<std::size_t>(2 * tiny.h));
  }
}

}  // namespace
}  // namespace rivok
