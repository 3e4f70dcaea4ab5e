#include "RivokCore/Maps/RouteDesign.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "RivokCore/Localization/AppLanguage.hpp"
#include "RivokCore/Localization/Localizer.hpp"
#include "RivokCore/Localization/StringsTable.hpp"
#include "Support/LocalizedTexts.hpp"

namespace rivok {
namespace {

using Points = std::vector<Double2>;

const Points square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};

RouteDesign loopDesign(Points points, double startAt = 0) {
  return RouteDesign{.id = "loop", .index = 1, .name = "Loop", .blurb = "A loop", .isLoop = true,
                     .points = std::move(points), .startAt = startAt};
}

void expectNear(Double2 actual, Double2 expected, double tolerance = 1e-12) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// MARK: Resampling

TEST(RouteDesignCatmullRom, SampleCounts) {
  struct Case {
    std::size_t controls;
    bool closed;
    int samples;
    std::size_t expected;
  };
  const std::vector<Case> cases{
      {0, false, 48, 0},    // nothing to resample
      {1, true, 48, 1},     // one point comes back unchanged
      {2, false, 48, 49},   // one span of 48, plus the end point
      {11, false, 20, 41},  // 10 spans raised to 4 samples each, plus the end point
      {4, true, 400, 400},  // closed: no end point
      {4, true, 2, 16},     // the floor of 4 a span holds when closed too
  };
  for (const Case& c : cases) {
    Points controls;
    for (std::size_t i = 0; i < c.controls; ++i) controls.push_back({double(i), double(i % 2)});
    EXPECT_EQ(RouteDesign::catmullRom(controls, c.closed, c.samples).size(), c.expected)
        << c.controls << " points, closed " << c.closed << ", " << c.samples << " samples";
  }
  EXPECT_EQ(RouteDesign::catmullRomOpen({{0, 0}, {1, 0}}).size(), 49u);          // asks for 48
  EXPECT_EQ(RouteDesign::catmullRomOpen({{0, 0}, {1, 0}, {2, 1}}).size(), 73u);  // asks for 72
}

TEST(RouteDesignCatmullRom, SpansStartOnTheirControlPoints) {
  const Points open{{0, 0}, {3, 1}, {4, 5}, {9, 2}};
  const Points line = RouteDesign::catmullRom(open, false, 30);  // 10 a span
  ASSERT_EQ(line.size(), 31u);
  for (std::size_t i = 0; i < 3; ++i) expectNear(line[i * 10], open[i]);
  expectNear(line.back(), open.back());

  const Points closed = RouteDesign::catmullRom(square, true, 16);  // 4 a span
  ASSERT_EQ(closed.size(), 16u);
  for (std::size_t i = 0; i < 4; ++i) expectNear(closed[i * 4], square[i]);
  // It stops a sample short of closing: the last sample lies between P3 and P0.
  EXPECT_GT(closed.back().y, 0.0);
  EXPECT_LT(closed.back().y, 1.0);
}

TEST(RouteDesignCatmullRom, MidSpanSampleOfAnEvenSquare) {
  // Equal chords make the knots 0, 1, 2, 3; worked by hand through the
  // pyramid at t = 1.5 for the span from (0,0) to (1,0), neighbours (0,1) and (1,1).
  const Points closed = RouteDesign::catmullRom(square, true, 16);
  expectNear(closed[2], {0.5, -0.125});
}

TEST(RouteDesignCatmullRom, RepeatedControlPointsStayFinite) {
  const Points controls{{0, 0}, {0, 0}, {1, 0}, {1, 0}, {1, 1}};
  for (bool closed : {false, true}) {
    for (Double2 p : RouteDesign::catmullRom(controls, closed, 40)) {
      EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << "closed " << closed;
    }
  }
}

// MARK: Polyline and points along it

TEST(RouteDesignPolyline, LoopBeginsAtTheStartLineAndCloses) {
  const auto atZero = loopDesign(square).polyline(400);
  ASSERT_EQ(atZero.pts.size(), 401u);
  expectNear(atZero.pts.front(), square[0]);
  expectNear(atZero.pts.back(), square[0]);

  const auto half = loopDesign(square, 0.5).polyline(400);
  ASSERT_EQ(half.pts.size(), 401u);
  expectNear(half.pts.front(), square[2]);
  expectNear(half.pts.back(), square[2]);
  // Rotating the start leaves the line's length alone.
  EXPECT_NEAR(half.cum.back(), atZero.cum.back(), 1e-12);
}

TEST(RouteDesignPolyline, CumulativeLengths) {
  const auto line = loopDesign(square).polyline(40);
  ASSERT_EQ(line.cum.size(), line.pts.size());
  EXPECT_EQ(line.cum[0], 0.0);
  for (std::size_t i = 1; i < line.pts.size(); ++i) {
    const double step = std::hypot(line.pts[i].x - line.pts[i - 1].x, line.pts[i].y - line.pts[i - 1].y);
    EXPECT_NEAR(line.cum[i] - line.cum[i - 1], step, 1e-12);
  }
  // A smooth loop through the unit square's corners is a little longer than its sides.
  EXPECT_GT(line.cum.back(), 4.0);
  EXPECT_LT(line.cum.back(), 4.5);
}

TEST(RouteDesignPolyline, OpenLineIsNeitherRotatedNorClosed) {
  RouteDesign design = loopDesign(square, 0.5);
  design.isLoop = false;
  const auto line = design.polyline(300);  // 3 spans of 100, plus the end point
  ASSERT_EQ(line.pts.size(), 301u);
  expectNear(line.pts.front(), square.front());
  expectNear(line.pts.back(), square.back());
}

TEST(RouteDesignPolyline, PointAtAFraction) {
  const RouteDesign::Polyline bent{{{0, 0}, {1, 0}, {1, 3}}, {0, 1, 4}};
  expectNear(RouteDesign::point(bent, -0.5), {0, 0});
  expectNear(RouteDesign::point(bent, 1.5), {1, 3});
  expectNear(RouteDesign::point(bent, 0.125), {0.5, 0});
  expectNear(RouteDesign::point(bent, 0.5), {1, 1});
  expectNear(RouteDesign::point(bent, 0.25), {1, 0});

  const RouteDesign::Polyline two{{{2, 2}, {4, 6}}, {0, std::sqrt(20.0)}};
  expectNear(RouteDesign::point(two, 0.5), {3, 4});
  const RouteDesign::Polyline one{{{7, 8}}, {0}};
  expectNear(RouteDesign::point(one, 0.3), {7, 8});
  // A zero-length stretch divides by its floor instead of by zero.
  const RouteDesign::Polyline still{{{1, 1}, {1, 1}}, {0, 0}};
  expectNear(RouteDesign::point(still, 0.5), {1, 1});
}

TEST(RouteDesignPolyline, BranchRunsFromJunctionToRejoin) {
  const RouteDesign design = loopDesign(square);
  const auto main = design.polyline(1600);
  const SplitDesign bare{.u0 = 0.2, .u1 = 0.4};
  const auto line = design.branch(bare, main);
  ASSERT_EQ(line.size(), 501u);
  expectNear(line.front(), RouteDesign::point(main, 0.2));
  expectNear(line.back(), RouteDesign::point(main, 0.4));

  const SplitDesign detour{.u0 = 0.2, .u1 = 0.4, .alt = {{1.5, 0.5}}};
  const auto through = design.branch(detour, main);
  ASSERT_EQ(through.size(), 501u);
  expectNear(through[250], {1.5, 0.5});  // the inner point starts the second span
}

// MARK: Queries

TEST(RouteDesignQueries, RoadNameWrapsAroundTheLap) {
  RouteDesign design = loopDesign(square);
  EXPECT_EQ(design.roadName(0.3), std::nullopt);
  design.streets = {{0.1, "Quay"}, {0.5, "High Street"}};
  const std::vector<std::pair<double, std::string>> cases{
      {0.25, "Quay"}, {1.25, "Quay"},  {-0.25, "High Street"}, {0.05, "High Street"},
      {0.1, "Quay"},  {0.5, "High Street"}, {0.99, "High Street"},
  };
  for (const auto& [fraction, name] : cases) EXPECT_EQ(design.roadName(fraction), name) << fraction;
}

TEST(RouteDesignQueries, AllowedTimesAndWeather) {
  RouteDesign design = loopDesign(square);
  EXPECT_TRUE(design.allowedTimes().empty());
  EXPECT_TRUE(design.allowedWeather().empty());
  EXPECT_FALSE(design.keepsTime());

  design.theme = MapTheme{.timesOfDay = {TimeOfDay::night}, .weathers = {Weather::rain}};
  EXPECT_EQ(design.allowedTimes(), std::vector<TimeOfDay>{TimeOfDay::night});
  EXPECT_EQ(design.allowedWeather(), std::vector<Weather>{Weather::rain});
  EXPECT_TRUE(design.keepsTime());

  design.routeTimes = {TimeOfDay::sunrise, TimeOfDay::day};
  design.routeWeather = {Weather::clear};
  EXPECT_EQ(design.allowedTimes(), (std::vector<TimeOfDay>{TimeOfDay::sunrise, TimeOfDay::day}));
  EXPECT_EQ(design.allowedWeather(), std::vector<Weather>{Weather::clear});
}

TEST(RouteDesignQueries, BiomesAllowed) {
  RouteDesign design = loopDesign(square);
  for (Biome biome : allCases<Biome>()) EXPECT_TRUE(design.allows(biome));
  design.lockedTo = {Biome::coast, Biome::alpine};
  EXPECT_TRUE(design.allows(Biome::alpine));
  EXPECT_FALSE(design.allows(Biome::city));
}

TEST(RouteDesignQueries, UnitsAndGeography) {
  RouteDesign design = loopDesign(square);
  expectNear(design.unit({123, -4}), {123, -4});  // no city data: unchanged
  design.dataLo = {100, 200};
  design.dataSize = 50;
  expectNear(design.unit({150, 100}), {1, -2});
  EXPECT_FALSE(design.isTrueScale());

  EXPECT_EQ(design.metres(45, 8), std::nullopt);
  design.geoOrigin = Double2{60, 7};
  const auto east = design.metres(60, 8);
  ASSERT_TRUE(east);
  expectNear(*east, {55660, 0}, 1e-6);  // cos 60° halves a degree of longitude
  const auto south = design.metres(59, 7);
  ASSERT_TRUE(south);
  expectNear(*south, {0, 110574}, 1e-6);
}

TEST(RouteDesignQueries, LegConstructors) {
  EXPECT_EQ(Leg::flat(500, 1.5), (Leg{500, 1.5, std::nullopt, Leg::Kind::road}));
  EXPECT_EQ(Leg::up(800, 7, "Col"), (Leg{800, 7, "Col", Leg::Kind::road}));
  EXPECT_EQ(Leg::down(300, 4), (Leg{300, -4, std::nullopt, Leg::Kind::road}));
  EXPECT_EQ(Leg::down(300, -4), (Leg{300, -4, std::nullopt, Leg::Kind::road}));
  EXPECT_EQ(Leg::sprint(200, "Line"), (Leg{200, 0, "Line", Leg::Kind::sprint}));
}

class RouteDesignTitle : public testing::LocalizedTextsTest {};

TEST_F(RouteDesignTitle, SceneryTitleJoinsBiomeTitles) {
  RouteDesign design = loopDesign(square);
  EXPECT_EQ(design.sceneryTitle(), std::nullopt);
  design.lockedTo = {Biome::forest};
  EXPECT_EQ(design.sceneryTitle(), "Forest");
  design.lockedTo = {Biome::coast, Biome::alpine};
  EXPECT_EQ(design.sceneryTitle(), "Coast and Alps");
  design.lockedTo = {Biome::coast, Biome::alpine, Biome::snow};
  EXPECT_EQ(design.sceneryTitle(), "Coast, Alps and Snowfields");
}

TEST_F(RouteDesignTitle, ChosenLanguageUsesItsListStyle) {
  Localizer::shared().setStrings(StringsTable({{"Coast", "Küste"}, {"Alps", "Alpen"}, {"Snowfields", "Schneefelder"}}),
                                 "de");
  Localizer::shared().setLanguage(*AppLanguage::named("de"));
  RouteDesign design = loopDesign(square);
  design.lockedTo = {Biome::coast, Biome::alpine, Biome::snow};
  EXPECT_EQ(design.sceneryTitle(), "Küste, Alpen und Schneefelder");
  design.lockedTo = {Biome::alpine};
  EXPECT_EQ(design.sceneryTitle(), "Alpen");
}

// MARK: Equality and hashing

TEST(RouteDesignValue, NotForRacingChangesOnlyRacing) {
  const RouteDesign design = loopDesign(square);
  const RouteDesign copy = design.notForRacing();
  EXPECT_FALSE(copy.racing);
  EXPECT_EQ(copy.id, design.id);
  EXPECT_EQ(copy.index, design.index);
  EXPECT_NE(copy, design);
  RouteDesign back = copy;
  back.racing = true;
  EXPECT_EQ(back, design);
}

TEST(RouteDesignValue, EveryFieldTakesPartInEqualityAndHash) {
  const RouteDesign base = loopDesign(square);
  const std::hash<RouteDesign> hash;
  ASSERT_EQ(hash(base), hash(loopDesign(square)));
  const std::vector<std::pair<std::string, std::function<void(RouteDesign&)>>> changes{
      {"index", [](RouteDesign& d) { d.index = 2; }},
      {"suits", [](RouteDesign& d) { d.suits = {CourseType::crit}; }},
      {"split alt", [](RouteDesign& d) { d.splits = {SplitDesign{.u0 = 0.1, .u1 = 0.2, .alt = {{0.5, 0.5}}}}; }},
      {"leg kind", [](RouteDesign& d) { d.legs = {Leg::sprint(100, std::nullopt)}; }},
      {"lake shore", [](RouteDesign& d) { d.lakes = {DesignLake{.points = {{0, 0}}, .level = 3, .shore = 0x112233}}; }},
      {"landmark yaw", [](RouteDesign& d) { d.landmarks = {LandmarkSpot{.kind = "tower", .yaw = 90}}; }},
      {"theme weather", [](RouteDesign& d) { d.theme = MapTheme{.weathers = {Weather::rain}}; }},
      {"empty theme", [](RouteDesign& d) { d.theme = MapTheme{}; }},
      {"skin accent", [](RouteDesign& d) { d.skins = {MapSkin{.id = "a", .name = "A", .accent = 0xFFFFFF}}; }},
      {"cast bio", [](RouteDesign& d) { d.cast = {MapCastRider{.id = "ana", .bio = "Fast."}}; }},
      {"region radius", [](RouteDesign& d) { d.regions = {MapRegion{.name = "r", .radius = 10}}; }},
      {"labels", [](RouteDesign& d) { d.labels = true; }},
      {"route weather", [](RouteDesign& d) { d.routeWeather = {Weather::clear}; }},
      {"terrain roughness", [](RouteDesign& d) { d.terrainRoughness = MapWorld::TerrainRoughness{.seed = 4, .origin = {}, .scale = 1}; }},
  };
  for (const auto& [field, change] : changes) {
    RouteDesign changed = base;
    change(changed);
    EXPECT_NE(changed, base) << field;
    EXPECT_NE(hash(changed), hash(base)) << field;
  }
}

TEST(RouteDesignValue, NegativeZeroHashesAsZero) {
  RouteDesign a = loopDesign({{0.0, 1}, {1, 0}});
  RouteDesign b = loopDesign({{-0.0, 1}, {1, 0}});
  ASSERT_EQ(a, b);
  EXPECT_EQ(std::hash<RouteDesign>{}(a), std::hash<RouteDesign>{}(b));
}

}  // namespace
}  // namespace rivok
