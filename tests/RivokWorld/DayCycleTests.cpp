#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "RivokCore/Course/Course.hpp"
#include "RivokCore/Maps/MapLibrary.hpp"
#include "RivokCore/Maps/MapTheme.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokWorld/Day/DayCycle.hpp"
#include "RivokWorld/Day/MonotoneCurve.hpp"
#include "RivokWorld/Model/WorldModel.hpp"
#include "Support/Numbers.hpp"

namespace rivok {
namespace {

DayCycle clearCycle(TimeOfDay time = TimeOfDay::day, bool shared = false, bool mars = false,
                    Weather weather = Weather::clear) {
  return DayCycle(time, weather, 0.3f, false, mars, shared, Float3{0, 1, 0}, nullptr);
}

// The heading of a direction, 0 towards −z, π/2 towards +x.
double headingOf(Float3 d) {
  return std::atan2(static_cast<double>(d.x), -static_cast<double>(d.z));
}

// The difference of two angles folded into (−π, π].
double angleGap(double a, double b) {
  return std::remainder(a - b, 2 * 3.141592653589793);
}

TEST(MonotoneCurveTest, PassesThroughItsKnotsAndGoesOnAlongTheEndTangents) {
  const MonotoneCurve curve{{0, 1}, {2, 3}, {5, 3}, {6, 0}};
  EXPECT_EQ(curve(0), 1);
  EXPECT_EQ(curve(2), 3);
  EXPECT_EQ(curve(5), 3);
  EXPECT_EQ(curve(6), 0);
  // End tangents are the end secants: 1 at the start, −3 at the end.
  EXPECT_DOUBLE_EQ(curve(-1), 0);
  EXPECT_DOUBLE_EQ(curve(7), -3);
  // A flat stretch stays flat.
  EXPECT_DOUBLE_EQ(curve(3.5), 3);
  EXPECT_TRUE(std::isnan(curve(testing::nan)));
}

TEST(MonotoneCurveTest, NeverOvershootsWhereAveragedTangentsWould) {
  // Averaged tangents alone carry the cubic up to 5.39 between the last two
  // knots; the limited ones keep every interval within its knots.
  const std::vector<MonotoneCurve::Knot> knots{{0, 0}, {1, 0.1}, {2, 5}, {3, 5.1}};
  const MonotoneCurve curve{knots[0], knots[1], knots[2], knots[3]};
  for (std::size_t k = 0; k + 1 < knots.size(); ++k) {
    for (int i = 1; i < 50; ++i) {
      const double x = knots[k].x + i / 50.0;
      EXPECT_GE(curve(x), knots[k].y) << x;
      EXPECT_LE(curve(x), knots[k + 1].y) << x;
    }
  }
}

TEST(MonotoneCurveTest, RefusesTooFewOrUnorderedKnots) {
  EXPECT_THROW(MonotoneCurve({{0, 0}}), std::invalid_argument);
  EXPECT_THROW(MonotoneCurve({{0, 0}, {0, 1}}), std::invalid_argument);
  EXPECT_THROW(MonotoneCurve({{1, 0}, {0, 1}}), std::invalid_argument);
}

TEST(DayCycleTest, PresetsBlendByTheMinuteAndTheHeaviestGivesTheRest) {
  DayCycle cycle = clearCycle();
  // Each preset marks its own weight in one field and its index in `wet`.
  for (std::size_t i = 0; i < 4; ++i) {
    Atmosphere& p = cycle.presets[i];
    p.fogDensity = i == 0 ? 1.0f : 0.0f;
    p.fogFalloff = i == 1 ? 1.0f : 0.0f;
    p.fogMax = i == 2 ? 1.0f : 0.0f;
    p.stars = i == 3 ? 1.0f : 0.0f;
    p.wet = static_cast<float>(i);
  }
  struct Case {
    double minute;
    std::array<float, 4> weights;
    float dominant;
  };
  const Case cases[] = {
      {8.5, {0.5f, 0.5f, 0, 0}, 0},  // a tie goes to the earlier preset
      {20, {0, 1, 0, 0}, 1},        {27, {0, 1, 0, 0}, 1}, {66, {0, 0, 0, 1}, 3}, {60.5, {0, 0, 1, 0}, 2},
  };
  for (const Case& c : cases) {
    const Atmosphere a = cycle.atmosphere(c.minute);
    EXPECT_EQ(a.fogDensity, c.weights[0]) << c.minute;
    EXPECT_EQ(a.fogFalloff, c.weights[1]) << c.minute;
    EXPECT_EQ(a.fogMax, c.weights[2]) << c.minute;
    EXPECT_EQ(a.stars, c.weights[3]) << c.minute;
    EXPECT_EQ(a.wet, c.dominant) << c.minute;
  }
}

TEST(DayCycleTest, SunRisesAtZeroPeaksAtTwentySevenAndSetsAtSixty) {
  const DayCycle cycle = clearCycle();
  EXPECT_EQ(cycle.atmosphere(0).sunDir.y, 0.0f);
  EXPECT_EQ(cycle.atmosphere(60).sunDir.y, 0.0f);
  EXPECT_EQ(cycle.atmosphere(27).sunDir.y, Atmosphere::direction(0, 1.05f).y);

  // Between two knots the sun stays between their heights; the minutes from
  // 62.5 to 73 belong to the moon.
  const std::vector<std::array<double, 2>> knots{{-3, -0.17}, {-1.5, -0.075}, {0, 0},         {3, 0.055},
                                                 {7, 0.12},   {12, 0.3},      {19, 0.78},     {27, 1.05},
                                                 {35, 0.78},  {42, 0.38},     {48, 0.2},      {53, 0.11},
                                                 {57, 0.055}, {60, 0},        {61.5, -0.075}, {63, -0.17}};
  for (std::size_t k = 0; k + 1 < knots.size(); ++k) {
    const float a = Atmosphere::direction(0, static_cast<float>(knots[k][1])).y;
    const float b = Atmosphere::direction(0, static_cast<float>(knots[k + 1][1])).y;
    for (int i = 1; i < 40; ++i) {
      const double m = knots[k][0] + (knots[k + 1][0] - knots[k][0]) * i / 40.0;
      if (m < -2 || (m >= 62.5 && m < 73)) continue;
      const float y = cycle.atmosphere(m).sunDir.y;
      EXPECT_GE(y, std::min(a, b)) << m;
      EXPECT_LE(y, std::max(a, b)) << m;
    }
  }
}

TEST(DayCycleTest, SunFollowsTheLimitedAzimuthCurve) {
  // A shared cycle facing 3.1415925 has no offset, so the sun's heading is the
  // curve itself: 0.96525π at minute 50, where the tangents are limited.
  const DayCycle cycle(TimeOfDay::day, Weather::clear, 3.1415925f, false, false, true, Float3{0, 1, 0},
                       nullptr);
  EXPECT_EQ(cycle.rise, 0.0f);
  EXPECT_NEAR(headingOf(cycle.atmosphere(50).sunDir), 0.9652487769 * 3.141592653589793, 1e-5);
  EXPECT_NEAR(headingOf(cycle.atmosphere(12).sunDir), 0.1 * 3.141592653589793, 1e-6);
  // The moon crosses from 0 to π over its window.
  EXPECT_NEAR(headingOf(cycle.atmosphere(67.75).sunDir), 0.5 * 3.141592653589793, 1e-6);
}

TEST(DayCycleTest, SunStandsWhereThePresetPutsItAtTheStartMinute) {
  for (TimeOfDay time : {TimeOfDay::sunrise, TimeOfDay::day, TimeOfDay::sunset, TimeOfDay::night}) {
    const DayCycle cycle = clearCycle(time);
    const Float3 preset = cycle.presets[static_cast<std::size_t>(time)].sunDir;
    const Float3 now = cycle.atmosphere(DayCycle::startMinute(time)).sunDir;
    EXPECT_NEAR(angleGap(headingOf(now), headingOf(preset)), 0, 1e-5) << static_cast<int>(time);
  }
}

TEST(DayCycleTest, SharedCycleIgnoresTheTimeOfDay) {
  for (TimeOfDay time : {TimeOfDay::sunrise, TimeOfDay::day, TimeOfDay::sunset, TimeOfDay::night}) {
    const DayCycle cycle(time, Weather::clear, 1.25f, false, false, true, Float3{0, 1, 0}, nullptr);
    EXPECT_EQ(cycle.rise, 1.25f - 3.1415925f);
    EXPECT_EQ(cycle,
              DayCycle(TimeOfDay::day, Weather::clear, 1.25f, false, false, true, Float3{0, 1, 0}, nullptr));
  }
  EXPECT_NE(clearCycle(TimeOfDay::sunrise).rise, clearCycle(TimeOfDay::sunset).rise);
}

TEST(DayCycleTest, GlowAndCloudsMeetWhereTheMoonTakesOverAndHandsBack) {
  const DayCycle cycle = clearCycle();
  for (double m : {62.5, 73.0}) {
    const Atmosphere a = cycle.atmosphere(m);
    EXPECT_EQ(a.glow, (Float3{0, 0, 0})) << m;
    EXPECT_EQ(a.cloudLit, a.cloudDark) << m;
  }
  // Well away from those moments both show.
  const Atmosphere dusk = cycle.atmosphere(61);
  EXPECT_GT(dusk.glow.x + dusk.glow.y + dusk.glow.z, 0.0f);
  EXPECT_NE(dusk.cloudLit, dusk.cloudDark);
}

TEST(DayCycleTest, RainOrADustStormIsLaidOverTheLight) {
  const Atmosphere clear = clearCycle().atmosphere(30);
  EXPECT_EQ(clear.rain, 0.0f);
  EXPECT_EQ(clear.dust, 0.0f);

  Atmosphere wet = clear;
  wet.addRain();
  EXPECT_EQ(clearCycle(TimeOfDay::day, false, false, Weather::rain).atmosphere(30), wet);

  // On Mars rain is a dust storm, and a low sun is dimmed by its fade twice:
  // at minute 0 the sun sits on the horizon, where the fade is s(0.25).
  const Atmosphere marsClear = clearCycle(TimeOfDay::day, false, true).atmosphere(0);
  Atmosphere storm = marsClear;
  storm.addDustStorm();
  const Atmosphere marsRain = clearCycle(TimeOfDay::day, false, true, Weather::rain).atmosphere(0);
  EXPECT_EQ(marsRain.dust, 1.0f);
  EXPECT_EQ(marsRain.rain, 0.0f);
  const float fade = 0.15625f;
  EXPECT_NEAR(marsRain.sunColor.x, storm.sunColor.x * fade, 1e-6f);
  EXPECT_NEAR(marsRain.sunColor.z, storm.sunColor.z * fade, 1e-6f);
  storm.sunColor = marsRain.sunColor;
  EXPECT_EQ(marsRain, storm);
}

TEST(DayCycleTest, MarsSecondMoonRisesLateAndSetsAfterTheDayTurns) {
  const DayCycle cycle = clearCycle(TimeOfDay::night, false, true);
  const float radius = cycle.presets[3].disc2Radius;
  ASSERT_GT(radius, 0.0f);
  struct Case {
    double minute;
    bool up;
  };
  for (const Case c : {Case{40, false}, Case{63, false}, Case{66, true}, Case{74, true}, Case{75.5, false}}) {
    const Atmosphere a = cycle.atmosphere(c.minute);
    EXPECT_EQ(a.disc2Radius, c.up ? radius : 0.0f) << c.minute;
    EXPECT_EQ(a.disc2, cycle.presets[3].disc2) << c.minute;
  }
  EXPECT_GT(cycle.atmosphere(68.5).disc2Dir.y, 0.5f);
  // Just after the day turns it sits a little under the horizon, not parked far below.
  EXPECT_GT(cycle.atmosphere(0.5).disc2Dir.y, -0.3f);
  EXPECT_LT(cycle.atmosphere(0.5).disc2Dir.y, -0.1f);
}

TEST(DayCycleTest, BakedShadowShowsOnlyWhileTheSunIsNearTheBakedOne) {
  DayCycle cycle = clearCycle();
  cycle.bakedSun = cycle.atmosphere(27).sunDir;
  EXPECT_EQ(cycle.atmosphere(27).shadowBake, 1.0f);
  EXPECT_EQ(cycle.atmosphere(66).shadowBake, 0.0f);
}

TEST(DayCycleTest, MinutesRepeatEveryDay) {
  const DayCycle cycle = clearCycle(TimeOfDay::sunset, false, true, Weather::rain);
  for (double m : {0.0, 8.5, 30.25, 62.5, 66.0, 73.0, 74.75}) {
    EXPECT_EQ(cycle.atmosphere(m), cycle.atmosphere(m + 75)) << m;
    EXPECT_EQ(cycle.atmosphere(m), cycle.atmosphere(m - 150)) << m;
  }
  // A minute that is no number reads as the day's start.
  EXPECT_EQ(cycle.atmosphere(testing::nan), cycle.atmosphere(0));
  EXPECT_EQ(cycle.atmosphere(testing::inf), cycle.atmosphere(0));
}

RouteDesign themedDesign() {
  RouteDesign design;
  design.id = "dc-themed";
  design.points = {{0, 0}, {0.5, 0}, {1, 0}};
  MapTheme theme;
  theme.sky.zenith = 0x203040;
  design.theme = theme;
  return design;
}

Course dayCourse(std::string mapID) {
  Segment flat;
  flat.length = 2000;
  flat.targetPct = 0.6;
  flat.estDuration = 250;
  CourseRequest request;
  request.mapID = std::move(mapID);
  return Course("Day", "", request, {flat}, {}, std::nullopt);
}

TEST(DayCycleTest, ThemeIsLaidOverEveryPreset) {
  const RouteDesign design = themedDesign();
  const DayCycle plain = clearCycle();
  const DayCycle themed(TimeOfDay::day, Weather::clear, 0.3f, false, false, false, Float3{0, 1, 0},
                        &*design.theme);
  for (std::size_t i = 0; i < 4; ++i) {
    Atmosphere want = plain.presets[i];
    design.theme->apply(want);
    EXPECT_EQ(themed.presets[i], want) << i;
    EXPECT_NE(themed.presets[i].zenith, plain.presets[i].zenith) << i;
  }
}

TEST(DayCycleTest, WorldGivesItsPlanHeadingSunAndMapTheme) {
  const MapLibrary::TestCatalogue catalogue{{themedDesign()}};
  const RouteDesign design = themedDesign();
  // Found by its id, and as the automatic design of an unknown id.
  for (const char* mapID : {"dc-themed", "dc-unknown"}) {
    WorldModel world(dayCourse(mapID));
    world.plan.time = TimeOfDay::sunset;
    world.plan.weather = Weather::rain;
    world.plan.zones = {{0, Biome::village}, {1000, Biome::alpine}};
    // The main line heads east.
    world.route.main.xz = {{0, 0}, {5, 0}, {10, 0}};
    world.route.main.h = {0, 0, 0};
    world.route.main.length = 10;
    world.atmosphere.sunDir = {0.6f, 0.8f, 0};

    const float east = static_cast<float>(std::atan2(1.0, 0.0));
    for (bool shared : {false, true}) {
      EXPECT_EQ(DayCycle(world, shared), DayCycle(TimeOfDay::sunset, Weather::rain, east, true, false, shared,
                                                  Float3{0.6f, 0.8f, 0}, &*design.theme))
          << mapID << shared;
    }
  }
}

TEST(DayCycleTest, WorldWithoutALineFacesNorth) {
  WorldModel world(dayCourse("auto"));
  world.plan.zones = {{0, Biome::mars}};
  const DayCycle cycle(world, true);
  EXPECT_EQ(cycle.rise, 0.0f - 3.1415925f);
  EXPECT_TRUE(cycle.mars);
}

}  // namespace
}  // namespace rivok
