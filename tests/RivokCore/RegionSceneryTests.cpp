#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RivokCore/Maps/MapFile.hpp"

namespace rivok {
namespace {

MapWorld::Region region(std::string biome, Double2 centre, double radius) {
  return MapWorld::Region{"R", std::move(biome), centre, radius, std::nullopt};
}

MapRoute routeThrough(std::vector<Double2> points) {
  MapRoute route;
  route.id = "r";
  route.points = std::move(points);
  return route;
}

using Names = std::vector<std::string>;

TEST(RegionScenery, NothingToWeighGivesNoScenery) {
  MapWorld world;
  world.regions = {region("forest", {0, 0}, 100)};
  EXPECT_EQ(MapFile::regionScenery(world, routeThrough({})), Names{});
  EXPECT_EQ(MapFile::regionScenery(MapWorld{}, routeThrough({{0, 0}})), Names{});
  world.regions = {region("Forest", {0, 0}, 100), region("woods", {0, 0}, 100)};
  EXPECT_EQ(MapFile::regionScenery(world, routeThrough({{0, 0}})), Names{});
  // Far beyond every region the weight vanishes below the floor.
  world.regions = {region("forest", {0, 0}, 1)};
  EXPECT_EQ(MapFile::regionScenery(world, routeThrough({{1000, 0}})), Names{});
}

TEST(RegionScenery, HeaviestFirstAtMostThreeTiesByName) {
  MapWorld world;
  // Four biomes at the same distance from the one point: equal shares of 0.25.
  world.regions = {region("snow", {10, 0}, 20), region("coast", {-10, 0}, 20), region("mars", {0, 10}, 20),
                   region("city", {0, -10}, 20)};
  EXPECT_EQ(MapFile::regionScenery(world, routeThrough({{0, 0}})), (Names{"city", "coast", "mars"}));

  // Two forest regions add up and outweigh the closer village.
  world.regions = {region("village", {0, 0}, 100), region("forest", {30, 0}, 100), region("forest", {-30, 0}, 100)};
  EXPECT_EQ(MapFile::regionScenery(world, routeThrough({{0, 0}})), (Names{"forest", "village"}));
}

TEST(RegionScenery, RadiusOfOneOrLessCountsAsOne) {
  for (const double radius : {0.5, 0.0, -3.0}) {
    SCOPED_TRACE(radius);
    MapWorld world;
    // At 1 m from a radius-1 region and 3 m from the other: both shares are kept
    // only when the small radius is read as 1.
    world.regions = {region("desert", {1, 0}, radius), region("alpine", {-1, 0}, 1)};
    EXPECT_EQ(MapFile::regionScenery(world, routeThrough({{0, 0}})), (Names{"alpine", "desert"}));
  }
}

TEST(RegionScenery, ShareOfExactlyFifteenPercentPasses) {
  // Points at the centres of two far-apart regions: 17 in one and 3 in the
  // other give shares of exactly 0.85 and 0.15.
  MapWorld world;
  world.regions = {region("grid", {0, 0}, 1), region("snow", {1e6, 0}, 1)};
  std::vector<Double2> points(17, Double2{0, 0});
  for (int i = 0; i < 3; ++i) points.push_back({1e6, 0});
  EXPECT_EQ(MapFile::regionScenery(world, routeThrough(points)), (Names{"grid", "snow"}));
  // One more point in the first: 3 of 21 is just under, even with room for three names.
  points.push_back({0, 0});
  EXPECT_EQ(MapFile::regionScenery(world, routeThrough(points)), Names{"grid"});
}

}  // namespace
}  // namespace rivok
