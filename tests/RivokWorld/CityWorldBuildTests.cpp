#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "RivokCore/Books/CityKit.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokCore/Settings/LaunchFlags.hpp"
#include "RivokWorld/City/CityData.hpp"
#include "RivokWorld/City/CityWorld.hpp"
#include "RivokWorld/Route/RouteMap.hpp"

namespace rivok {
namespace {

// File metres × 2 in the world: dataSize 1000, scale 2000.
const RouteDesign builtDesign{.id = "built", .dataLo = {0, 0}, .dataSize = 1000};
const RouteMap builtMap{.scale = 2000};
const LaunchFlags builtQuiet{{"rivok"}};
const LaunchFlags builtPerf{{"rivok", "-rivok-perf"}};

std::vector<Double2> builtBox(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

CityKit::Style builtStyle(const char* name, bool period) {
  CityKit::Style style;
  style.name = name;
  style.period = period;
  return style;
}

CityKit builtKit() {
  CityKit kit;
  kit.styles = {builtStyle("plain", false), builtStyle("period", true)};
  kit.numbers = {{"period.low", 8}, {"period.high", 12}, {"period.depth", 10}, {"period.length", 6}};
  return kit;
}

CityWorld builtCity(const CityData& data, const std::optional<CityKit>& kit = std::nullopt,
                    const std::optional<CityDetail>& detail = std::nullopt) {
  auto city = CityWorld::build(data, builtDesign, builtMap, kit, detail, builtQuiet);
  EXPECT_TRUE(city);
  return city.value_or(CityWorld{});
}

TEST(PeriodRuleTest, TheKitMustGiveAPeriodStyleAndAllFourNumbersInOrder) {
  EXPECT_EQ(PeriodRule::make(std::nullopt), std::nullopt);
  EXPECT_EQ(PeriodRule::make(builtKit()),
            (PeriodRule{.styles = {1}, .low = 8, .high = 12, .depth = 10, .length = 6}));
  CityKit noStyle = builtKit();
  noStyle.styles[1].period = false;
  EXPECT_EQ(PeriodRule::make(noStyle), std::nullopt);
  CityKit missing = builtKit();
  missing.numbers.erase("period.length");
  EXPECT_EQ(PeriodRule::make(missing), std::nullopt);
  CityKit inverted = builtKit();
  inverted.numbers["period.low"] = 12.5f;
  EXPECT_EQ(PeriodRule::make(inverted), std::nullopt);
  CityKit level = builtKit();
  level.numbers["period.low"] = 12;
  EXPECT_TRUE(PeriodRule::make(level));
}

CityWorld::Building periodCandidate(std::vector<Float2> ring) {
  return {.ring = std::move(ring), .height = 10, .style = 1};
}

std::vector<Float2> turnedBox(float length, float depth, float degrees) {
  const float a = degrees * std::numbers::pi_v<float> / 180;
  const Float2 u{std::cos(a), std::sin(a)};
  const Float2 v{-u.y, u.x};
  return {{0, 0},
          {u.x * length, u.y * length},
          {u.x * length + v.x * depth, u.y * length + v.y * depth},
          {v.x * depth, v.y * depth}};
}

TEST(PeriodRuleTest, OnlyPlainLowBuildingsOfAPeriodStyleQualify) {
  const PeriodRule rule{.styles = {1}, .low = 8, .high = 12, .depth = 10, .length = 6};
  const auto terrace = periodCandidate(turnedBox(40, 8, 0));
  EXPECT_TRUE(rule.matches(terrace));
  auto named = terrace;
  named.name = "Old Hall";
  auto raised = terrace;
  raised.minHeight = 0.5f;
  auto house = terrace;
  house.kind = 1;
  auto plain = terrace;
  plain.style = 0;
  auto tall = terrace;
  tall.height = 12.5f;
  auto low = terrace;
  low.height = 8;
  const auto line = periodCandidate({{0, 0}, {40, 0}});
  for (const auto& b : {named, raised, house, plain, tall, line}) EXPECT_FALSE(rule.matches(b));
  EXPECT_TRUE(rule.matches(low));
}

TEST(PeriodRuleTest, LengthIsTheExtentAlongTheLongestEdgeAndDepthTheAreaOverIt) {
  struct Case {
    std::vector<Float2> ring;
    float length;
    float depth;
  };
  const Case cases[] = {
      {turnedBox(10, 10, 0), 10, 10},
      {turnedBox(40, 8, 0), 40, 8},
      {turnedBox(40, 8, 33), 40, 8},  // turned: the axis follows the edge
      {{{0, 0}, {20, 0}, {20, 8}, {10, 8}, {10, 30}, {0, 30}}, 30, 380.0f / 30},  // an L: the long edge rules
  };
  for (const Case& c : cases) {
    const auto b = periodCandidate(c.ring);
    const auto rule = [](float depth, float length) {
      return PeriodRule{.styles = {1}, .low = 0, .high = 100, .depth = depth, .length = length};
    };
    EXPECT_TRUE(rule(c.depth + 0.01f, c.length - 0.01f).matches(b)) << c.length << " × " << c.depth;
    EXPECT_FALSE(rule(c.depth - 0.01f, 0).matches(b)) << c.length << " × " << c.depth;
    EXPECT_FALSE(rule(100, c.length + 0.01f).matches(b)) << c.length << " × " << c.depth;
  }
}

TEST(CityWorldBuild, ShapesMoveIntoTheWorldAndHeightsDoNot) {
  CityData data;
  data.buildings = {{.ring = builtBox(0, 0, 10, 5),
                     .height = 9,
                     .minHeight = 2,
                     .style = 3,
                     .hipped = true,
                     .name = "Hall",
                     .kind = 7}};
  data.trees = {{.at = {5, 6}, .height = 11, .spread = 4, .kind = 2}};
  data.rails = {{.line = {{0, 0}, {1, 1}}, .rise = {0.5, 6.5}, .bridge = true}};
  data.platforms = {{.ring = builtBox(0, 0, 1, 1), .rise = 1.1, .covered = true}};
  data.bridges = {{.name = "Mill Bridge", .kind = "arch", .line = {{0, 1}, {0, 3}}, .ridden = true}};
  data.walls = {{.ring = builtBox(1, 1, 2, 2), .name = "Abbey Wall"}};
  data.riverCentre = {{0, 7}};
  data.streets = {{.line = {{0, 20}, {100, 20}}, .halfWidth = 3, .near = false},
                  {.line = {{0, 40}, {100, 40}}, .halfWidth = 4, .near = true}};

  const CityWorld city = builtCity(data);
  EXPECT_EQ(city.buildings, (std::vector<CityWorld::Building>{{.ring = {{0, 0}, {20, 0}, {20, 10}, {0, 10}},
                                                               .height = 9,
                                                               .minHeight = 2,
                                                               .style = 3,
                                                               .hipped = true,
                                                               .name = "Hall",
                                                               .kind = 7}}));
  EXPECT_EQ(city.trees,
            (std::vector<CityWorld::Tree>{{.at = {10, 12}, .height = 11, .spread = 4, .kind = 2}}));
  EXPECT_EQ(city.rails,
            (std::vector<CityWorld::Rail>{
                {.line = {{0, 0}, {2, 2}}, .rise = {0.5f, 6.5f}, .bridge = true, .service = false}}));
  EXPECT_EQ(city.platforms, (std::vector<CityWorld::Platform>{
                                {.ring = {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, .rise = 1.1f, .covered = true}}));
  EXPECT_EQ(city.bridges,
            (std::vector<CityWorld::Bridge>{
                {.name = "Mill Bridge", .kind = "arch", .line = {{0, 2}, {0, 6}}, .ridden = true}}));
  EXPECT_EQ(city.walls, (std::vector<std::vector<Float2>>{{{2, 2}, {4, 2}, {4, 4}, {2, 4}}}));
  EXPECT_EQ(city.riverCentre, (std::vector<Float2>{{0, 14}}));
  EXPECT_TRUE(city.river.empty());
  EXPECT_FALSE(city.riverField);

  // Half widths scale with the map; only near streets are listed again.
  EXPECT_EQ(city.nearStreets,
            (std::vector<CityWorld::NearStreet>{{.line = {{0, 80}, {200, 80}}, .halfWidth = 8}}));
  const auto wide = city.streets.nearest({50, 41}, 14);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->halfWidth, 6);
  EXPECT_EQ(wide->dist, 1);
  EXPECT_EQ(city.buildingsIndex.polys.size(), 1u);
  EXPECT_EQ(city.buildingsIndex.first({5, 5}), 0);
}

TEST(CityWorldBuild, RiversLakesAndNamedLayers) {
  CityData data;
  data.river = {builtBox(0, 0, 100, 20), builtBox(0, 200, 100, 220)};
  data.lakes = {{.ring = builtBox(300, 0, 320, 20), .name = "Mill Pond"}};
  data.greens = {{.ring = builtBox(400, 0, 420, 20), .name = "Green"}};
  data.gardens = {builtBox(500, 0, 520, 20)};
  data.paved = {builtBox(600, 0, 620, 20)};
  data.islands = {builtBox(700, 0, 720, 20)};
  data.parkland = {builtBox(800, 0, 820, 20)};
  const CityWorld city = builtCity(data);
  ASSERT_EQ(city.river.size(), 2u);
  for (const auto& ring : city.river) {
    EXPECT_EQ(ring.name, "");
    EXPECT_EQ(ring.tag, 0);
  }
  ASSERT_TRUE(city.riverField);
  EXPECT_TRUE(city.inRiver({100, 20}));
  EXPECT_TRUE(city.inRiver({100, 420}));
  EXPECT_FALSE(city.inRiver({100, 200}));
  const std::pair<const PolygonIndex*, const char*> layers[] = {
      {&city.lakes, "Mill Pond"}, {&city.greens, "Green"},   {&city.gardens, "gardens"},
      {&city.paved, "paved"},     {&city.islands, "island"}, {&city.parkland, "parkland"}};
  float x = 610;
  for (const auto& [index, name] : layers) {
    ASSERT_EQ(index->polys.size(), 1u) << name;
    EXPECT_EQ(index->polys[0].name, name);
    EXPECT_EQ(index->first({x, 20}), 0) << name;
    x += 200;
  }
  EXPECT_EQ(city.lakes.cell, 120);
  EXPECT_EQ(city.parkland.cell, 250);
  EXPECT_TRUE(city.inParkland({1610, 20}));
}

TEST(CityWorldBuild, HouseGroundTakesHousesAndPeriodBuildings) {
  CityData data;
  data.buildings = {
      {.ring = builtBox(0, 0, 10, 10), .height = 7, .style = 0, .kind = 1},       // a house, not period
      {.ring = builtBox(200, 0, 220, 4), .height = 10, .style = 1},               // a period terrace
      {.ring = builtBox(400, 0, 420, 4), .height = 10, .style = 0},               // neither
      {.ring = builtBox(600, 0, 620, 4), .height = 10, .style = 1, .name = "X"},  // named: not period
  };
  const CityWorld city = builtCity(data, builtKit());
  EXPECT_FALSE(city.buildings[0].period);
  EXPECT_TRUE(city.buildings[1].period);
  EXPECT_FALSE(city.buildings[2].period);
  EXPECT_FALSE(city.buildings[3].period);
  EXPECT_TRUE(city.houseGround.contains({10, 10}));
  EXPECT_TRUE(city.houseGround.contains({10, 35}));  // within 22 m
  EXPECT_TRUE(city.houseGround.contains({420, 4}));
  EXPECT_FALSE(city.houseGround.contains({820, 4}));
  EXPECT_FALSE(city.houseGround.contains({1220, 4}));

  // Without a kit nothing is period, but houses still are houses.
  const CityWorld plain = builtCity(data);
  EXPECT_FALSE(plain.buildings[1].period);
  EXPECT_TRUE(plain.houseGround.contains({10, 10}));
  EXPECT_FALSE(plain.houseGround.contains({420, 4}));
}

TEST(CityWorldBuild, FootprintKindsAreListedInOrderOfFirstAppearance) {
  CityData data;
  data.footprints = {{.kind = "church", .ring = builtBox(0, 0, 5, 5)},
                     {.kind = "shop", .ring = builtBox(10, 0, 15, 5)},
                     {.kind = "church", .ring = builtBox(20, 0, 25, 5)}};
  const CityWorld city = builtCity(data);
  EXPECT_EQ(city.footprintKinds, (std::vector<std::string>{"church", "shop"}));
  ASSERT_EQ(city.footprints.polys.size(), 3u);
  const std::int64_t tags[] = {0, 1, 0};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(city.footprints.polys[i].tag, tags[i]);
    EXPECT_EQ(city.footprintKinds[std::size_t(city.footprints.polys[i].tag)], city.footprints.polys[i].name);
  }
  EXPECT_TRUE(city.inFootprint({45, 5}, 0));
}

TEST(CityWorldBuild, StationsFaceAwayFromTheirBearingAndTreesAreSurveyedByHeight) {
  CityData data;
  for (const double bearing : {0.0, 90.0, 180.0})
    data.stations.push_back({.kind = "main", .name = "M", .bearing = bearing});
  data.trees = {{.height = 0}, {.height = 0}};
  CityWorld city = builtCity(data);
  ASSERT_EQ(city.stations.size(), 3u);
  EXPECT_NEAR(city.stations[0].yaw, std::numbers::pi_v<float>, 1e-6);
  EXPECT_NEAR(city.stations[1].yaw, std::numbers::pi_v<float> / 2, 1e-6);
  EXPECT_NEAR(city.stations[2].yaw, 0, 1e-6);
  EXPECT_FALSE(city.treesSurveyed);
  data.trees[1].height = 0.1;
  EXPECT_TRUE(builtCity(data).treesSurveyed);
}

TEST(CityWorldBuild, StreetDetailIsPlacedWithTheStreetScale) {
  CityData data;
  data.buildings = {{.ring = builtBox(0, 0, 10, 10), .height = 7}};
  CityDetail detail;
  detail.names = {"Bakery"};
  detail.shops = {{.at = {5, 0}, .out = {5, -1}, .width = 4, .kind = 0, .name = 0}};
  const CityWorld city = builtCity(data, std::nullopt, detail);
  ASSERT_TRUE(city.detail);
  EXPECT_TRUE(city.phonesSurveyed());
  EXPECT_EQ(
      city.detail->shops,
      (std::vector<CityDetail::World::Shop>{{.at = {10, 0}, .out = {0, -1}, .width = 8, .name = "Bakery"}}));
  // No kit, no parades: the buildings stay the file's.
  EXPECT_EQ(city.buildings.size(), 1u);
  EXPECT_EQ(city.buildingsIndex.polys.size(), 1u);
}

TEST(CityWorldBuild, ARingTooLargeToGridGivesNoCityAndSaysWhich) {
  CityData data;
  data.buildings = {{.ring = builtBox(0, 0, 10, 10), .height = 7}};
  data.river = {builtBox(0, 0, 1e7, 1e7)};
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(CityWorld::build(data, builtDesign, builtMap, std::nullopt, std::nullopt, builtPerf),
            std::nullopt);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[city] riverField is too large to grid\n");

  data.river.clear();
  data.parkland = {{{0, 0}, {1e7, 1e7}, {0, 1e7}}};
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(CityWorld::build(data, builtDesign, builtMap, std::nullopt, std::nullopt, builtQuiet),
            std::nullopt);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST(CityWorldBuild, ThePerfSwitchReportsTheStreetsAndTheNearestStreetToABuilding) {
  CityData data;
  data.buildings = {{.ring = builtBox(0, 3, 10, 13), .height = 7}};
  data.streets = {{.line = {{-50, 0}, {50, 0}}, .halfWidth = 2}};
  data.islands = {builtBox(100, 100, 110, 110)};
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(CityWorld::build(data, builtDesign, builtMap, std::nullopt, std::nullopt, builtPerf));
  EXPECT_EQ(
      ::testing::internal::GetCapturedStdout(),
      "[city] streets 1 islands 1 walls 0; nearest street to a building corner: distance 6 half width 4\n");
  data.buildings.clear();
  data.streets[0].line = {{-50, 30}, {50, 30}};
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(CityWorld::build(data, builtDesign, builtMap, std::nullopt, std::nullopt, builtPerf));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "[city] streets 1 islands 1 walls 0; nearest street to a building corner: none within 40 m\n");
}

}  // namespace
}  // namespace rivok
