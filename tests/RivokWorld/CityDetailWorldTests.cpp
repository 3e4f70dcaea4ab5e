#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokWorld/City/CityDetail.hpp"
#include "RivokWorld/City/CityDetailWorld.hpp"
#include "RivokWorld/City/WorldPoints.hpp"
#include "RivokWorld/Route/RouteMap.hpp"

namespace rivok {
namespace {

// dataLo (0, 0), dataSize 1000, scale 2000: world = 2 × file, street scale 2.
const RouteDesign placedDesign{.id = "placed", .dataLo = {0, 0}, .dataSize = 1000};
const RouteMap placedMap{.scale = 2000};

CityDetail::World placedWorld(const CityDetail& detail) {
  return CityDetail::World(detail, placedMap, placedDesign, streetScaleOf(placedMap, placedDesign));
}

TEST(CityDetailPlacement, PointsMoveAndWidthsScaleButHeightsAndSpotNumbersStay) {
  CityDetail detail;
  detail.names = {"High Street"};
  detail.signals = {{.at = {10, 20}, .ahead = {11, 20}, .halfWidth = 3, .kind = 2}};
  detail.benches = {{.at = {10, 20}, .a = 45, .b = 2, .name = 0}};
  detail.barriers = {{.kind = 1, .height = 1.2, .line = {{0, 0}, {10, 20}}}};
  detail.pitches = {
      {.centre = {10, 20}, .ahead = {10, 19}, .halfLength = 30, .halfWidth = 15, .sport = 1, .surface = 2}};
  detail.playgrounds = {{{0, 0}, {1, 0}, {1, 1}}};
  detail.shops = {{.at = {10, 20}, .out = {10, 21}, .width = 4, .kind = 1, .name = 0}};

  const CityDetail::World world = placedWorld(detail);
  ASSERT_EQ(world.signals.size(), 1u);
  EXPECT_EQ(world.signals[0],
            (CityDetail::World::Aligned{.at = {20, 40}, .along = {1, 0}, .halfWidth = 6, .kind = 2}));
  EXPECT_EQ(world.benches,
            (std::vector<CityDetail::World::Spot>{{.at = {20, 40}, .a = 45, .b = 2, .name = "High Street"}}));
  ASSERT_EQ(world.barriers.size(), 1u);
  EXPECT_EQ(world.barriers[0].height, 1.2f);
  EXPECT_EQ(world.barriers[0].line, (std::vector<Float2>{{0, 0}, {20, 40}}));
  ASSERT_EQ(world.pitches.size(), 1u);
  EXPECT_EQ(world.pitches[0], (CityDetail::World::Pitch{.centre = {20, 40},
                                                        .along = {0, -1},
                                                        .halfLength = 60,
                                                        .halfWidth = 30,
                                                        .sport = 1,
                                                        .surface = 2}));
  EXPECT_EQ(world.playgrounds, (std::vector<std::vector<Float2>>{{{0, 0}, {2, 0}, {2, 2}}}));
  EXPECT_EQ(world.shops, (std::vector<CityDetail::World::Shop>{
                             {.at = {20, 40}, .out = {0, 1}, .width = 8, .kind = 1, .name = "High Street"}}));
}

TEST(CityDetailPlacement, WorldPointsSubtractInDoubleAndNarrowOnlyAtTheEnd) {
  // 16777217 has no float of its own: narrowing before the subtraction gives 0.
  const RouteDesign design{.id = "far", .dataLo = {16777216, -3}, .dataSize = 4};
  const RouteMap map{.scale = 8, .centre = {0.5, 1}};
  EXPECT_EQ(worldPoint({16777217, 1}, map, design), (Float2{1.5f, 7}));
  EXPECT_EQ(worldPoints({{16777216, -3}, {16777218, -3}}, map, design),
            (std::vector<Float2>{{-0.5f, -1}, {3.5f, -1}}));
  EXPECT_EQ(streetScaleOf(map, design), 2.0f);
}

TEST(CityDetailPlacement, NamesOutsideTheTableDropShopsButNotSpots) {
  CityDetail detail;
  detail.names = {"Bakery", "Mill"};
  for (const std::int64_t name : {-1, 2, 1, 0}) {
    detail.shops.push_back(
        {.at = {double(name), 0}, .out = {double(name), 1}, .width = 1, .kind = 0, .name = name});
    detail.kiosks.push_back({.at = {double(name), 0}, .name = name});
  }
  const CityDetail::World world = placedWorld(detail);
  ASSERT_EQ(world.shops.size(), 2u);
  EXPECT_EQ(world.shops[0].name, "Mill");
  EXPECT_EQ(world.shops[0].at, (Float2{2, 0}));
  EXPECT_EQ(world.shops[1].name, "Bakery");
  ASSERT_EQ(world.kiosks.size(), 4u);
  EXPECT_EQ(world.kiosks[0].name, std::nullopt);
  EXPECT_EQ(world.kiosks[1].name, std::nullopt);
  EXPECT_EQ(world.kiosks[2].name, "Mill");
  EXPECT_EQ(world.kiosks[3].name, "Bakery");
}

TEST(CityDetailPlacement, DirectionsComeFromTheWorldPoints) {
  // A companion that rounds onto its point has no direction of its own.
  EXPECT_EQ(CityDetail::World::direction({1000, 1000}, {1000.000000001, 1000}, placedMap, placedDesign),
            (Float2{1, 0}));
  const Float2 east =
      CityDetail::World::direction({5, 5}, CityDetail::ahead({5, 5}, 0), placedMap, placedDesign);
  EXPECT_NEAR(east.x, 1, 1e-6);
  EXPECT_NEAR(east.y, 0, 1e-6);
  const Float2 north =
      CityDetail::World::direction({5, 5}, CityDetail::ahead({5, 5}, 90), placedMap, placedDesign);
  EXPECT_NEAR(north.x, 0, 1e-6);
  EXPECT_NEAR(north.y, 1, 1e-6);
  // Shifting the world never turns a direction.
  const RouteMap shifted{.scale = 2000, .centre = {-300, 77}};
  EXPECT_EQ(CityDetail::World::direction({10, 20}, {10, 23}, shifted, placedDesign), (Float2{0, 1}));
}

}  // namespace
}  // namespace rivok
