#include "RivokCore/Course/RegionField.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace rivok {
namespace {

using FieldZone = RegionField::Zone;

float lane(const RegionField::Weights& weights, Biome biome) {
  return weights[static_cast<std::size_t>(rawValue(biome))];
}

TEST(RegionFieldWeights, NoRegionsIsAllVillage) {
  const RegionField field;
  const auto weights = field.biome({12, 34});
  for (Biome biome : allCases<Biome>()) EXPECT_EQ(lane(weights, biome), biome == Biome::village ? 1.0f : 0.0f);
  EXPECT_EQ(field.dominantBiome({12, 34}), Biome::village);
}

TEST(RegionFieldWeights, InfluenceFadesWithDistance) {
  const RegionField field{.regions = {{"Bay", Biome::coast, {0, 0}, 100}, {"Wood", Biome::forest, {100, 0}, 100}}};
  // At the wood's centre it weighs 1, the bay one radius away exp(-2.2).
  const auto weights = field.biome({100, 0});
  const float bay = static_cast<float>(std::exp(-2.2));
  EXPECT_NEAR(lane(weights, Biome::coast), bay / (1 + bay), 1e-6);
  EXPECT_NEAR(lane(weights, Biome::forest), 1 / (1 + bay), 1e-6);
  EXPECT_NEAR(bay, 0.111f, 5e-4);
  for (std::size_t i = 9; i < 16; ++i) EXPECT_EQ(weights[i], 0.0f);

  // Two regions of one biome add up in one lane.
  const RegionField twins{.regions = {{"A", Biome::desert, {0, 0}, 50}, {"B", Biome::desert, {10, 0}, 50}}};
  EXPECT_EQ(lane(twins.biome({5, 0}), Biome::desert), 1.0f);

  // Far from every region the weights vanish and the field falls back to village.
  const auto far = field.biome({100000, 0});
  EXPECT_EQ(lane(far, Biome::village), 1.0f);
  EXPECT_EQ(lane(far, Biome::coast), 0.0f);
}

TEST(RegionFieldWeights, TieGoesToTheLowerBiome) {
  for (bool reversed : {false, true}) {
    std::vector<MapRegion> regions{{"Wood", Biome::forest, {-10, 0}, 30}, {"Bay", Biome::coast, {10, 0}, 30}};
    if (reversed) std::swap(regions[0], regions[1]);
    const RegionField field{.regions = regions};
    EXPECT_EQ(field.dominantBiome({0, 0}), Biome::coast) << reversed;
    EXPECT_EQ(field.dominantBiome({-9, 0}), Biome::forest) << reversed;
  }
}

/// A straight design from (0, 0) to (1, 0) laid over 1000 m, so a fraction u
/// of the line is u × 1000 m along x.
RouteDesign straight() {
  return RouteDesign{.id = "straight", .points = {{0, 0}, {1, 0}}};
}

/// Small regions centred on the samples of a 1000 m lap (every 125 m), one a
/// biome; a null entry leaves that sample to the village fallback.
RegionField fieldAtSamples(const std::vector<std::optional<Biome>>& biomes) {
  RegionField field{.lo = {0, 0}, .size = 1000};
  for (std::size_t i = 0; i < biomes.size(); ++i) {
    if (biomes[i]) field.regions.push_back({"r", *biomes[i], {125.0 * double(i), 0}, 10});
  }
  return field;
}

TEST(RegionFieldZones, SampleCountFollowsLapLength) {
  // A small wood at 50 m: only a sampling every 1/20 of the lap lands on it.
  const RegionField field{.regions = {{"Copse", Biome::forest, {50, 0}, 10}}, .size = 1000};
  EXPECT_EQ(field.zones(straight(), 600, 0), (std::vector<FieldZone>{{0, Biome::village}}));
  EXPECT_EQ(field.zones(straight(), 3000, 0),
            (std::vector<FieldZone>{{0, Biome::village}, {0.05, Biome::forest}, {0.1, Biome::village}}));
}

TEST(RegionFieldZones, ShortZonesMerge) {
  const auto coast = Biome::coast, forest = Biome::forest, desert = Biome::desert;
  struct Case {
    const char* what;
    std::vector<std::optional<Biome>> samples;
    double minimum;
    std::vector<FieldZone> expected;
  };
  const std::vector<Case> cases{
      {"nothing short", {coast, coast, forest, forest, desert, desert, desert, desert}, 200,
       {{0, coast}, {0.25, forest}, {0.5, desert}}},
      {"a short middle zone joins the one before, and equal neighbours close up",
       {coast, forest, coast, coast, desert, desert, desert, desert}, 200,
       {{0, coast}, {0.5, desert}}},
      {"a short first zone takes its successor's biome",
       {forest, coast, coast, coast, coast, desert, desert, desert}, 200,
       {{0, coast}, {0.625, desert}}},
      {"a minimum over the whole lap leaves one zone",
       {coast, forest, forest, desert, desert, desert, desert, desert}, 5000,
       {{0, desert}}},
      {"a minimum over the whole lap with two zones keeps the first",
       {coast, coast, coast, coast, desert, desert, desert, desert}, 5000,
       {{0, coast}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fieldAtSamples(c.samples).zones(straight(), 1000, c.minimum), c.expected) << c.what;
  }
}

TEST(RegionFieldZones, LoopStartsAtTheStartLine) {
  // On a loop the first zone is the biome at the start line, wherever that is drawn.
  const RouteDesign loop{.id = "loop", .isLoop = true, .points = {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, .startAt = 0.5};
  const RegionField field{.regions = {{"Peak", Biome::alpine, {1000, 1000}, 100}}, .size = 1000};
  const auto zones = field.zones(loop, 4000, 0);
  ASSERT_EQ(zones.size(), 3u);  // alpine, the rest, alpine again as the lap closes
  EXPECT_EQ(zones.front(), (FieldZone{0, Biome::alpine}));
  EXPECT_EQ(zones[1].biome, Biome::village);
  EXPECT_EQ(zones[2].biome, Biome::alpine);
}

TEST(RegionFieldBranch, MiddleInnerPoint) {
  const RegionField field{.regions = {{"Bay", Biome::coast, {0, 0}, 50}, {"Wood", Biome::forest, {1000, 0}, 50}},
                          .lo = {0, 0},
                          .size = 1000};
  EXPECT_EQ(field.branchBiome(SplitDesign{.u0 = 0.1, .u1 = 0.2}), std::nullopt);
  // Two inner points: the middle is the second (index count / 2).
  EXPECT_EQ(field.branchBiome(SplitDesign{.u0 = 0.1, .u1 = 0.2, .alt = {{0, 0}, {1, 0}}}), Biome::forest);
  EXPECT_EQ(field.branchBiome(SplitDesign{.u0 = 0.1, .u1 = 0.2, .alt = {{0, 0}, {0, 0}, {1, 0}}}), Biome::coast);
}

}  // namespace
}  // namespace rivok
