#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "RivokWorld/Model/WorldModel.hpp"

namespace rivok {
namespace {

void expectColour(Float3 got, Float3 want, const char* what) {
  EXPECT_FLOAT_EQ(got.x, want.x) << what;
  EXPECT_FLOAT_EQ(got.y, want.y) << what;
  EXPECT_FLOAT_EQ(got.z, want.z) << what;
}

TEST(WorldColoursTest, RoadColoursFollowSurfaceAndBiome) {
  struct Case {
    const char* what;
    RoadSurface surface;
    Biome biome;
    std::uint32_t hex;
  };
  const std::vector<Case> cases{
      {"tarmac in grid", RoadSurface::tarmac, Biome::grid, 0x0E0920},
      {"tarmac in desert", RoadSurface::tarmac, Biome::desert, 0x4A433C},
      {"gravel at the coast", RoadSurface::gravel, Biome::coast, 0xCDBF9C},
      {"gravel in the city", RoadSurface::gravel, Biome::city, 0xC9BEA2},
      {"gravel on mars", RoadSurface::gravel, Biome::mars, 0x8E4E32},
      {"cobbles in snow", RoadSurface::cobbles, Biome::snow, 0x9A9890},
      {"cobbles in alpine", RoadSurface::cobbles, Biome::alpine, 0x9A9890},
      {"cobbles in a village", RoadSurface::cobbles, Biome::village, 0xCFC4AE},
      {"boardwalk on mars", RoadSurface::boardwalk, Biome::mars, 0x8C735A},
      {"concrete in snow", RoadSurface::concrete, Biome::snow, 0x93918A},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WorldModel::roadColor(c.surface, c.biome), Atmosphere::lin(c.hex, 1)) << c.what;
  }
}

TEST(WorldColoursTest, AsphaltIsTheBiomesTarmac) {
  EXPECT_EQ(WorldModel::asphalt(Biome::coast), Atmosphere::lin(0x44444A, 1));
  EXPECT_EQ(WorldModel::asphalt(Biome::mars), Atmosphere::lin(0x5C3324, 1));
  // A value outside the enumeration gets the common grey.
  EXPECT_EQ(WorldModel::asphalt(static_cast<Biome>(12)), Atmosphere::lin(0x3C3E46, 1));
}

TEST(WorldColoursTest, SeaRunsFromShallowToDeepWithReefsOnlyInShallows) {
  EXPECT_EQ(WorldModel::seaColor(0, 0), (Float3{0.5f, 0.68f, 0.58f}));
  expectColour(WorldModel::seaColor(40, 0), {0.012f, 0.085f, 0.25f}, "deep without reef");
  expectColour(WorldModel::seaColor(40, 1), {0.012f, 0.085f, 0.25f}, "deep over a reef");
  // The reef tint fades out by 20 m.
  EXPECT_EQ(WorldModel::seaColor(20, 1), WorldModel::seaColor(20, 0));
  const Float3 bare = WorldModel::seaColor(3, 0);
  const Float3 reef = WorldModel::seaColor(3, 1);
  EXPECT_LT(reef.x, bare.x);
  EXPECT_LT(reef.y, bare.y);
  EXPECT_LT(reef.z, bare.z);
}

}  // namespace
}  // namespace rivok
