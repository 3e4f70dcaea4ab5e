#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "RivokWorld/Terrain/TerrainWorld.hpp"

namespace rivok {
namespace {

using Flavour = TerrainWorld::Flavour;

TerrainWorld::Region biomeRegion(Biome biome, Float2 centre, float radius,
                                 std::optional<Flavour> flavour = std::nullopt) {
  return {"", biome, centre, radius, flavour};
}

// A 2 × 2 height grid that rises `rise` metres from `low` across its one
// cell along x; world p lies at grid (p / 1000 + 0.5), so (0, 0) is its middle.
HeightGrid biomeSlopeGrid(float low, float rise) {
  HeightGrid g;
  g.width = 2;
  g.height = 2;
  g.cell = 1;
  g.low = low;
  g.high = static_cast<double>(low) + static_cast<double>(rise);
  g.samples = {0, 65535, 0, 65535};
  return g;
}

void placeBiomeGrid(TerrainWorld& land, HeightGrid grid) {
  land.grid = std::move(grid);
  land.gScale = 1.0f / 1000.0f;
  land.gOffset = {0.5f, 0.5f};
}

WorldPlan::Weights oneHot(Biome biome) {
  WorldPlan::Weights lanes{};
  lanes[static_cast<std::size_t>(rawValue(biome))] = 1.0f;
  return lanes;
}

TEST(TerrainBiomesTest, WithoutRegionsOrFarFromThemTheGroundIsVillage) {
  const TerrainWorld none;
  EXPECT_EQ(none.biomeWeights({0, 0}), oneHot(Biome::village));
  EXPECT_EQ(none.biomeWeights({-1e6f, 3e5f}), oneHot(Biome::village));

  TerrainWorld forest;
  forest.regions.push_back(biomeRegion(Biome::forest, {0, 0}, 1000));
  // Near the centre (after the warp of at most about 420 m) the one region
  // takes the whole point, however small its own weight.
  for (const Float2 p : {Float2{0, 0}, Float2{500, -300}, Float2{-1800, 0}})
    EXPECT_EQ(forest.biomeWeights(p), oneHot(Biome::forest)) << p.x << ", " << p.y;
  // Thirty radii out its weight is far below 10⁻⁶.
  EXPECT_EQ(forest.biomeWeights({30000, 0}), oneHot(Biome::village));
}

TEST(TerrainBiomesTest, NeighbouringRegionsShareAWanderingBorder) {
  TerrainWorld land;
  land.regions.push_back(biomeRegion(Biome::forest, {-1000, 0}, 1000));
  land.regions.push_back(biomeRegion(Biome::desert, {1000, 0}, 1000));
  // On the straight bisector the two would tie; the warp moves the border,
  // so the shares differ from point to point but always add up to 1.
  bool wanders = false;
  for (float z = -1500; z <= 1500; z += 250) {
    const WorldPlan::Weights lanes = land.biomeWeights({0, z});
    EXPECT_NEAR(lanes[2] + lanes[3], 1.0f, 1e-6f);
    EXPECT_GT(lanes[2], 0.0f);
    EXPECT_GT(lanes[3], 0.0f);
    if (lanes[2] < 0.4f || lanes[2] > 0.6f) wanders = true;
  }
  EXPECT_TRUE(wanders);
}

TEST(TerrainBiomesTest, AMapOfManyRegionsBlendsEveryOne) {
  // More regions than the query keeps on its stack.
  TerrainWorld land;
  for (int i = 0; i < 100; ++i)
    land.regions.push_back(biomeRegion(i % 2 ? Biome::desert : Biome::forest, {0, 0}, 1000));
  land.regions.push_back(biomeRegion(Biome::snow, {0, 0}, 1000));
  const WorldPlan::Weights lanes = land.biomeWeights({100, 100});
  EXPECT_EQ(lanes[2], lanes[3]);
  EXPECT_NEAR(lanes[2], 50.0f / 101.0f, 1e-6f);
  EXPECT_NEAR(lanes[5], 1.0f / 101.0f, 1e-6f);
}

TEST(TerrainBiomesTest, BiomeFactorsFavourTheirGround) {
  struct Case {
    Biome biome;
    float height, slope, shore, factor;
  };
  const Case cases[] = {
      {Biome::coast, 0, 0, 900, 0.55f},
      {Biome::coast, 180, 0, 150, 0.4f * 2.15f},
      {Biome::village, 0, 0, 0, 1.6f},
      {Biome::village, 750, 0.26f, 0, 0.3f * 0.35f},
      {Biome::forest, 0, 0, 0, 0.65f},
      {Biome::forest, 1150, 0.30f, 0, 0.2f * 1.8f},
      {Biome::forest, 1000, 0, 0, (1.0f - 0.8f * 0.352f) * 0.65f},
      {Biome::alpine, 220, 0, 0, 0.45f},
      {Biome::alpine, 435, 0, 0, 1.5f},
      {Biome::alpine, 650, 0, 0, 2.55f},
      {Biome::snow, 550, 0, 0, 0.3f},
      {Biome::snow, 950, 0, 0, 3.0f},
      {Biome::desert, 3000, 1, -900, 1.0f},
      {Biome::city, 0, 0, 0, 1.0f},
      {Biome::grid, 0, 0, 0, 1.0f},
      {Biome::mars, 0, 0, 0, 1.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(TerrainWorld::biomeFactor(c.biome, c.height, c.slope, c.shore), c.factor, 1e-5f)
        << rawValue(c.biome) << " at " << c.height << " m";
  }
}

TEST(TerrainBiomesTest, BiomeFactorsTakeTheSmoothStepAsThreeSquaresLessTwoCubes) {
  // Heights where 3x² − 2x³ and x²(3 − 2x) part in the last bit; region
  // shares, and so a world's ground, follow these bits.
  struct Case {
    Biome biome;
    float height, slope, factor;
  };
  const Case cases[] = {
      {Biome::alpine, 281, 0, 0x1.212c96p-1f},
      {Biome::snow, 603, 0, 0x1.b7f4ap-2f},
      {Biome::forest, 922, 0.2f, 0x1.47c7dcp+0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TerrainWorld::biomeFactor(c.biome, c.height, c.slope, 0), c.factor)
        << rawValue(c.biome) << " at " << c.height << " m";
  }
}

TEST(TerrainBiomesTest, SiteFactsReadTheMapHeightAcrossFortyEightUnits) {
  TerrainWorld land;
  EXPECT_FALSE(land.site({0, 0}).has_value());

  land.k = 2;
  land.relief = 3;  // the map's own heights: relief plays no part
  placeBiomeGrid(land, biomeSlopeGrid(1000, 200));
  const std::optional<TerrainWorld::Site> s = land.site({0, 0});
  ASSERT_TRUE(s.has_value());
  EXPECT_FLOAT_EQ(s->height, 1100.0f);
  // ±24 map units of 2 m are ±0.048 grid columns: 200 × 0.096 over 48 units.
  EXPECT_NEAR(s->slope, 0.4f, 1e-4f);
  EXPECT_EQ(s->shore, 900.0f);
}

TEST(TerrainBiomesTest, FollowingTheGroundMovesShareOnlyAmongModulatedBiomes) {
  // Three regions on one circle weigh the same wherever the warp lands, so
  // the shares show the factors alone: on flat ground at 1000 m the forest
  // factor is (1 − 0.8 × S(0.4)) × 0.65 and the village's 0.3 × 1.6.
  TerrainWorld land;
  land.regions.push_back(biomeRegion(Biome::forest, {0, 0}, 2000));
  land.regions.push_back(biomeRegion(Biome::village, {0, 0}, 2000));
  land.regions.push_back(biomeRegion(Biome::desert, {0, 0}, 2000));
  const Float2 p{300, -200};
  const float third = 1.0f / 3.0f;

  // Off, or on without a height grid: plain region weights.
  for (const bool follow : {false, true}) {
    land.followGround = follow;
    const WorldPlan::Weights lanes = land.biomeWeights(p);
    EXPECT_NEAR(lanes[2], third, 1e-6f);
    EXPECT_NEAR(lanes[1], third, 1e-6f);
    EXPECT_NEAR(lanes[3], third, 1e-6f);
  }

  placeBiomeGrid(land, biomeSlopeGrid(1000, 0));
  land.followGround = false;
  EXPECT_NEAR(land.biomeWeights(p)[2], third, 1e-6f);

  land.followGround = true;
  const WorldPlan::Weights lanes = land.biomeWeights(p);
  const float forest = (1.0f - 0.8f * 0.352f) * 0.65f;
  const float village = 0.3f * 1.6f;
  EXPECT_NEAR(lanes[2], 2.0f * third * forest / (forest + village), 1e-6f);
  EXPECT_NEAR(lanes[1], 2.0f * third * village / (forest + village), 1e-6f);
  // The desert is never modulated and keeps its third.
  EXPECT_NEAR(lanes[3], third, 1e-6f);
  float sum = 0;
  for (const float lane : lanes) sum += lane;
  EXPECT_NEAR(sum, 1.0f, 1e-6f);
}

TEST(TerrainBiomesTest, FlavourComesFromTheRegionNearestRelativeToItsRadius) {
  TerrainWorld land;
  EXPECT_EQ(land.flavour({0, 0}), Flavour::mediterranean);

  land.regions.push_back(biomeRegion(Biome::alpine, {0, 0}, 100, Flavour::alpine));
  land.regions.push_back(biomeRegion(Biome::village, {0, 0}, 100, Flavour::other));
  land.regions.push_back(biomeRegion(Biome::forest, {1000, 0}, 1000, Flavour::temperate));
  land.regions.push_back(biomeRegion(Biome::coast, {0, -30000}, 3000));
  EXPECT_EQ(land.flavour({50, 0}), Flavour::alpine);             // a tie: the first
  EXPECT_EQ(land.flavour({150, 0}), Flavour::temperate);         // 1.5 against 0.85 radii
  EXPECT_EQ(land.flavour({5000, 0}), Flavour::temperate);        // outside every region
  EXPECT_EQ(land.flavour({0, -29000}), Flavour::mediterranean);  // no flavour of its own
}

}  // namespace
}  // namespace rivok
