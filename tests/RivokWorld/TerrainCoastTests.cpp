#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokWorld/Noise/Noise.hpp"
#include "RivokWorld/Route/PlaneMath.hpp"
#include "RivokWorld/Route/RouteMap.hpp"
#include "RivokWorld/Terrain/TerrainWorld.hpp"

namespace rivok {
namespace {

// k = 2 m per map unit; map point p lies at 2p. Land is the square 0 … 2000
// map units, with a grid so that reefs may form.
TerrainWorld coastLand(bool withGrid = true) {
  RouteDesign design;
  design.dataSize = 500;
  RouteMap route;
  route.scale = 1000;
  MapWorld world;
  world.terrain = MapWorld::Terrain{};
  world.terrain->coasts.push_back({{0, 0}, {2000, 0}, {2000, 2000}, {0, 2000}});
  world.terrain->islets.push_back({{3000, 3000}, 5, 1, false});
  world.terrain->islets.push_back({{3000, 3000}, 50, 1, false});
  std::optional<HeightGrid> grid;
  if (withGrid) {
    grid = HeightGrid{};
    grid->width = 2;
    grid->height = 2;
    grid->cell = 100;
    grid->samples.assign(4, 0);
  }
  return TerrainWorld(TerrainWorld::Source{world, grid}, design, route);
}

TEST(TerrainCoastTest, FactorAndShoreDistanceAcrossTheShore) {
  const TerrainWorld land = coastLand();
  ASSERT_EQ(land.k, 2.0f);
  // 225 map units inland and 250 out, both off the middle of the west shore.
  EXPECT_FLOAT_EQ(land.coastFactor({450, 2000}), 0.5f);
  EXPECT_FLOAT_EQ(land.coastFactor({-500, 2000}), -0.5f);
  EXPECT_EQ(land.coastFactor({2000, 2000}), 1.0f);
  EXPECT_EQ(land.coastFactor({-2000, 2000}), -1.0f);
  EXPECT_EQ(land.coastFactor({0, 2000}), 0.0f);

  EXPECT_FLOAT_EQ(land.shoreDistance({30, 2000}, 100), 30.0f);
  EXPECT_FLOAT_EQ(land.shoreDistance({-30, 2000}, 100), -30.0f);
  EXPECT_EQ(land.shoreDistance({2000, 2000}, 100), 100.0f);
  EXPECT_EQ(land.shoreDistance({-2000, 2000}, 100), -100.0f);

  const TerrainWorld none;
  EXPECT_EQ(none.coastFactor({-2000, 0}), 1.0f);
  EXPECT_EQ(none.shoreDistance({-2000, 0}, 75), 75.0f);
}

TEST(TerrainCoastTest, IsletsReachAFewRadiiBeyondTheirEdgeInListOrder) {
  TerrainWorld land;
  land.islets.push_back({{0, 0}, 10, 1, false});
  land.islets.push_back({{0, 0}, 20, 1, true});
  EXPECT_EQ(land.islet({13.03f, 0}), &land.islets[0]);
  EXPECT_EQ(land.islet({13.05f, 0}), &land.islets[1]);
  EXPECT_EQ(land.islet({26.1f, 0}), nullptr);
  // From the map: the radius is in map units.
  const TerrainWorld mapped = coastLand();
  EXPECT_EQ(mapped.islet({6000 + 13.0f, 6000}), &mapped.islets[0]);
}

TEST(TerrainCoastTest, ReefsLieInABandOffTheShore) {
  const TerrainWorld land = coastLand();
  const Float2 p{-600, 1800};
  const Float2 q = plane::div(plane::sub(p, land.origin), land.k);
  const float s = plane::smooth((Noise::fbm(q.x / 1700.0f, q.y / 1700.0f, 24225, 2) + 0.4f) / 0.85f);
  const float width = land.k * (170.0f + 430.0f * s);
  const float mask = plane::smooth((Noise::fbm(q.x / 170.0f, q.y / 170.0f, 24227, 3) - 0.12f) / 0.24f);

  EXPECT_EQ(land.reef(p, 0.5f * width), 0.0f);
  EXPECT_EQ(land.reef(p, 1.5f * width), 0.0f);
  EXPECT_FLOAT_EQ(land.reef(p, width), mask);
  EXPECT_LE(land.reef(p, 1.3f * width), land.reef(p, width));
  EXPECT_EQ(land.reef(p, 0), 0.0f);
  EXPECT_EQ(coastLand(false).reef(p, width), 0.0f);
}

}  // namespace
}  // namespace rivok
