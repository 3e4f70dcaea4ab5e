#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "RivokCore/Course/Course.hpp"
#include "RivokWorld/Model/WorldModel.hpp"

namespace rivok {
namespace {

// ---- a world assembled by hand ----
//
// One straight road along +x from (0, 0) to (1000, 0), rising 0.1 m a metre
// from 20 m; a 40 m field grid over −1000 … 2000 of one biome, base 5 m, road
// distance 500 m; no water, lakes, coasts or crossings unless a test adds them.

CourseFork samplingFork(int id, double baseStart, double mainLength, double altLength) {
  CourseFork fork;
  fork.id = id;
  fork.start = baseStart;
  fork.baseStart = baseStart;
  fork.mainLength = mainLength;
  fork.altLength = altLength;
  return fork;
}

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

// ---- weights along a line ----

TEST(GroundSampling, ABranchTakesOnItsOwnBiomeWithin500MetresOfEachEnd) {
  WorldModel world(samplingCourse({samplingFork(0, 2000, 800, 1000)}));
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

}  // namespace
}  // namespace rivok
