#include "RivokWorld/Model/WorldLakes.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokWorld/Model/WorldModel.hpp"

namespace rivok {
namespace {

Course lakesCourse() {
  Segment flat;
  flat.length = 1000;
  flat.estDuration = 100;
  return Course("Lakes", "", CourseRequest{}, {flat}, {}, std::nullopt);
}

GroundPolygon lakeBox(Float2 lo, Float2 hi) {
  return GroundPolygon({lo, {hi.x, lo.y}, hi, {lo.x, hi.y}});
}

// A straight road from `from` along the unit vector `dir`, `length` metres,
// sampled every 5 m at one height.
RoutePolyline lakeRoad(Float2 from, Float2 dir, double length, float height) {
  RoutePolyline line;
  line.length = length;
  for (double s = 0; s < length + 5; s += 5) {
    const auto along = static_cast<float>(s);
    line.xz.push_back({from.x + dir.x * along, from.y + dir.y * along});
    line.h.push_back(height);
  }
  return line;
}

// Open ground whose base height climbs from 10 at x = 0 to 20 at x = 1000.
FieldGrid slopedField() {
  FieldGrid fields;
  fields.cell = 1000;
  fields.base = {10, 20, 10, 20};
  fields.weights.resize(4);
  fields.sea.resize(4);
  fields.roadDist = {1000, 1000, 1000, 1000};
  return fields;
}

TEST(WorldLakesTest, ChoosesCityThenTerrainThenDesignLakes) {
  RouteDesign design;
  DesignLake mere;
  mere.name = "Mere";
  mere.points = {{1, 2}, {3, 2}, {3, 5}};
  mere.level = 7;
  mere.shore = 0x336699;
  DesignLake pond;
  pond.level = 2;
  pond.bank = 3;
  pond.depth = 0.5;
  design.lakes = {mere, pond};
  RouteMap route;
  route.scale = 10;
  route.centre = {5, 5};
  route.relief = 2;

  const WorldLakes fromDesign = WorldLakes::choose(nullptr, nullptr, design, route);
  ASSERT_EQ(fromDesign.lakes.polys.size(), 2u);
  EXPECT_EQ(fromDesign.lakes.cell, 120.0f);
  const GroundPolygon& placed = fromDesign.lakes.polys[0];
  EXPECT_EQ(placed.pts, (std::vector<Float2>{{5, 15}, {25, 15}, {25, 45}}));
  EXPECT_EQ(placed.lo, (Float2{5, 15}));
  EXPECT_EQ(placed.hi, (Float2{25, 45}));
  EXPECT_EQ(placed.name, "Mere");
  // A lake without points keeps its place, with an empty box at the origin.
  EXPECT_TRUE(fromDesign.lakes.polys[1].pts.empty());
  EXPECT_EQ(fromDesign.lakes.polys[1].lo, (Float2{0, 0}));
  EXPECT_EQ(fromDesign.lakes.polys[1].hi, (Float2{0, 0}));
  // Levels are kept as the design gives them, not scaled by relief.
  EXPECT_EQ(fromDesign.banks, (std::vector<TerrainWorld::Lake>{{7, 8, 1.2f, Atmosphere::lin(0x336699, 1)},
                                                               {2, 3, 0.5f, std::nullopt}}));

  TerrainWorld land;
  EXPECT_EQ(WorldLakes::choose(nullptr, &land, design, route).lakes.polys.size(), 2u);  // no terrain lakes
  land.lakes = {lakeBox({0, 0}, {10, 10})};
  land.lakeInfo = {{4, 6, 2, std::nullopt}};
  const WorldLakes fromLand = WorldLakes::choose(nullptr, &land, design, route);
  EXPECT_EQ(fromLand.lakes.polys, land.lakes);
  EXPECT_EQ(fromLand.banks, land.lakeInfo);

  CityWorld city;
  city.lakes =
      PolygonIndex({lakeBox({0, 0}, {1, 1}), lakeBox({5, 5}, {6, 6}), lakeBox({9, 9}, {10, 10})}, 40);
  const WorldLakes fromCity = WorldLakes::choose(&city, &land, design, route);
  EXPECT_EQ(fromCity.lakes, city.lakes);
  EXPECT_TRUE(fromCity.banks.empty());
}

TEST(WorldLakesTest, LakeTooFarFlungToGridLeavesNoLakes) {
  RouteDesign design;
  DesignLake stray;
  stray.points = {{0, 0}, {1e9, 0}, {1e9, 1e9}};
  design.lakes = {stray};
  const WorldLakes lakes = WorldLakes::choose(nullptr, nullptr, design, RouteMap{});
  EXPECT_TRUE(lakes.lakes.polys.empty());
  EXPECT_TRUE(lakes.banks.empty());
}

// Three design lakes over one outline, x 200 … 400: its probes see the open
// ground at 12, 13, 13 and 14, so the lowest bank L is 12.
TEST(WorldLakesTest, DesignLakesSitBetweenFourAndOnePointFourBelowTheLowestBank) {
  RouteDesign design;
  for (const double level : {6.0, 3.0, 4.7}) {
    DesignLake lake;
    lake.level = level;
    design.lakes.push_back(lake);
  }
  WorldModel world(lakesCourse());
  world.route.relief = 2;
  world.fields = slopedField();
  world.lakes = PolygonIndex(std::vector<GroundPolygon>(3, lakeBox({200, 100}, {400, 300})), 120);

  const LakeLevels levels = LakeLevels::make(world, design);
  ASSERT_EQ(levels.levels.size(), 3u);
  EXPECT_FLOAT_EQ(levels.levels[0], 12 - 1.4f);  // 12 wanted, lowered
  EXPECT_FLOAT_EQ(levels.levels[1], 12 - 4.0f);  // 6 wanted, raised
  EXPECT_FLOAT_EQ(levels.levels[2], 9.4f);       // within the band, as relief × level
  EXPECT_TRUE(levels.deep.empty());
}

TEST(WorldLakesTest, CityLakeProbesFollowTheRoadNearIt) {
  WorldModel world(lakesCourse());
  world.fields = slopedField();
  world.route.main = lakeRoad({0, -500}, {0, 1}, 1000, 5);
  world.route.lo = {0, -500};
  world.route.hi = {0, 500};
  world.index = RoadIndex(world.route, 3000);
  world.city.emplace();
  // Probes 155 m (half-way eased to the ground), 305 m and 455 m (open
  // ground) from a road at height 5, and one lake wholly in the open.
  world.lakes = PolygonIndex({lakeBox({155, -50}, {455, 50}), lakeBox({600, -50}, {800, 50})}, 120);

  const LakeLevels levels = LakeLevels::make(world, RouteDesign{});
  ASSERT_EQ(levels.levels.size(), 2u);
  EXPECT_FLOAT_EQ(levels.levels[0], 5 + (11.55f - 5) * 0.5f - 1.4f);
  EXPECT_FLOAT_EQ(levels.levels[1], 16 - 1.4f);
  EXPECT_TRUE(levels.deep.empty());  // no streets, no bridges
}

TEST(WorldLakesTest, TerrainLakesKeepTheirOwnLevels) {
  WorldModel world(lakesCourse());
  world.fields = slopedField();
  TerrainWorld land;
  land.lakes = {lakeBox({200, 100}, {400, 300})};
  land.lakeInfo = {{42, 8, 1.2f, std::nullopt}};
  world.land = land;
  world.lakes = PolygonIndex(land.lakes, 120);
  EXPECT_EQ(LakeLevels::make(world, RouteDesign{}).levels, (std::vector<float>{42}));
}

// A city road along z = 0, 1024 m long at height 20. Lake 0 lies across it
// at x 400 … 460; lake 1 comes within 1 m of lake 0's outline and lake 2
// within 3 m, neither touching the road.
struct BridgeCity {
  WorldModel world{lakesCourse()};

  BridgeCity() {
    world.route.main = lakeRoad({0, 0}, {1, 0}, 1024, 20);
    world.route.lo = {0, 0};
    world.route.hi = {1024, 0};
    world.index = RoadIndex(world.route, 3000);
    world.city.emplace();
    world.city->lakes = PolygonIndex(
        {lakeBox({400, -30}, {460, 30}), lakeBox({440, 31}, {470, 60}), lakeBox({410, 33}, {430, 50})}, 120);
    world.lakes = world.city->lakes;
  }

  LakeLevels levels(double u0, double u1, std::string name) const {
    RouteDesign design;
    design.streets = {{0, "High Street"}, {u0, std::move(name)}, {u1, "Quay"}};
    return LakeLevels::make(world, design);
  }
};

TEST(WorldLakesTest, BridgesLowerTheLakesTheyCrossAndThoseJoinedToThem) {
  const BridgeCity city;
  const LakeLevels plain = city.levels(0.375, 0.5, "Mill Road");
  ASSERT_EQ(plain.levels.size(), 3u);
  EXPECT_TRUE(plain.deep.empty());
  for (const float level : plain.levels) EXPECT_GT(level, 15.0f);

  const LakeLevels bridged = city.levels(0.375, 0.5, "Mill Bridge");  // 384 … 512 m
  EXPECT_EQ(bridged.levels, (std::vector<float>{15, 15, plain.levels[2]}));
  EXPECT_EQ(bridged.deep, (std::set<std::int64_t>{0, 1}));

  struct Case {
    const char* what;
    double u0;
    double u1;
  };
  // 30/1024 and 300/1024 are exact binary fractions, so the spans are exact.
  for (const Case& c : {Case{"exactly 30 m", 0.375, 0.404296875}, Case{"exactly 300 m", 0.375, 0.66796875},
                        Case{"over dry land", 0.75, 0.875}}) {
    const LakeLevels untouched = city.levels(c.u0, c.u1, "Mill Bridge");
    EXPECT_EQ(untouched.levels, plain.levels) << c.what;
    EXPECT_TRUE(untouched.deep.empty()) << c.what;
  }
}

}  // namespace
}  // namespace rivok
