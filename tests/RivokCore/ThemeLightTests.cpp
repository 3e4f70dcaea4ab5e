#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "RivokCore/Maps/MapTheme.hpp"
#include "RivokCore/Vocabulary/Atmosphere.hpp"

namespace rivok {
namespace {

constexpr double themeDegree = 3.14159265358979323846 / 180;

::testing::AssertionResult closeTo(Float3 actual, Float3 expected, double tolerance = 1e-6) {
  const double d = std::fabs(double(actual.x) - expected.x) + std::fabs(double(actual.y) - expected.y) +
                   std::fabs(double(actual.z) - expected.z);
  if (d <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not near (" << expected.x << ", "
         << expected.y << ", " << expected.z << ")";
}

Float3 linear(std::uint32_t colour) {
  return Atmosphere::lin(colour);
}

Atmosphere sunnyDay() {
  return Atmosphere::make(TimeOfDay::day, Weather::clear, 0.7f, false, false);
}

// MARK: A theme over an atmosphere

TEST(ThemeApply, NothingSetChangesNothing) {
  for (TimeOfDay time : allCases<TimeOfDay>()) {
    Atmosphere a = Atmosphere::make(time, Weather::rain, 1.2f, true, false);
    const Atmosphere before = a;
    MapTheme{}.apply(a);
    EXPECT_EQ(a, before);
  }
}

TEST(ThemeApply, FogColourWithAndWithoutASkyHorizon) {
  MapTheme fogOnly;
  fogOnly.fog.color = 0x8090A0;
  Atmosphere a = sunnyDay();
  fogOnly.apply(a);
  EXPECT_EQ(a.horizon, linear(0x8090A0));
  EXPECT_EQ(a.ground, linear(0x8090A0) * 0.35f);
  EXPECT_FALSE(a.fogColor);

  MapTheme both = fogOnly;
  both.sky.horizon = 0xFFC0A0;
  Atmosphere b = sunnyDay();
  both.apply(b);
  EXPECT_EQ(b.horizon, linear(0xFFC0A0));
  EXPECT_EQ(b.fogColor, linear(0x8090A0));
  EXPECT_EQ(b.ground, linear(0x8090A0) * 0.35f);
}

TEST(ThemeApply, SunStrengthAloneRescalesTheBrightestChannel) {
  Atmosphere a = sunnyDay();
  a.sunColor = {0.5f, 2.0f, 1.0f};
  const Atmosphere before = a;
  MapTheme theme;
  theme.sun.strength = 1.5;
  theme.apply(a);
  EXPECT_TRUE(closeTo(a.sunColor, {0.375f, 1.5f, 0.75f}));
  EXPECT_EQ(a.disc, before.disc);
  EXPECT_EQ(a.glow, before.glow);

  // An unlit sun stays dark rather than dividing by zero.
  a.sunColor = {};
  theme.apply(a);
  EXPECT_EQ(a.sunColor, (Float3{}));
}

TEST(ThemeApply, SunColourSetsDiscAndGlowByStrength) {
  struct Row {
    std::optional<double> strength;
    float glow;  // times lin(colour)
    float sun;   // times lin(colour)
  };
  for (const Row& row :
       {Row{std::nullopt, 0.25f, 1}, Row{2, 0.25f, 2}, Row{1, 0.25f, 1}, Row{0.4, 0.1f, 0.4f}}) {
    SCOPED_TRACE(row.strength.value_or(-1));
    MapTheme theme;
    theme.sun.color = 0xFFCC88;
    theme.sun.strength = row.strength;
    Atmosphere a = sunnyDay();
    theme.apply(a);
    EXPECT_TRUE(closeTo(a.glow, linear(0xFFCC88) * row.glow));
    EXPECT_TRUE(closeTo(a.sunColor, linear(0xFFCC88) * row.sun));
    EXPECT_EQ(a.disc, linear(0xFFCC88) * 3.0f);
  }
}

TEST(ThemeApply, SunHeightAndFromEachKeepTheOther) {
  const auto elevation = [](Float3 d) { return std::asin(double(d.y)); };
  const auto azimuth = [](Float3 d) { return std::atan2(double(d.x), -double(d.z)); };
  const Atmosphere start = sunnyDay();

  MapTheme high;
  high.sun.height = 60;
  Atmosphere a = start;
  high.apply(a);
  EXPECT_NEAR(elevation(a.sunDir), 60 * themeDegree, 1e-5);
  EXPECT_NEAR(azimuth(a.sunDir), azimuth(start.sunDir), 1e-5);

  MapTheme east;
  east.sun.from = 90;
  Atmosphere b = start;
  east.apply(b);
  EXPECT_NEAR(elevation(b.sunDir), elevation(start.sunDir), 1e-5);
  EXPECT_NEAR(azimuth(b.sunDir), 90 * themeDegree, 1e-5);

  MapTheme north;
  north.sun.from = 0;
  north.sun.height = 0;
  Atmosphere c = start;
  north.apply(c);
  EXPECT_TRUE(closeTo(c.sunDir, {0, 0, -1}));
}

TEST(ThemeApply, AmbientFogStarsAndWater) {
  MapTheme theme;
  theme.ambient.strength = 2;
  theme.fog.far = 100;
  theme.fog.near = 95;
  theme.sky.stars = true;
  theme.sky.zenith = 0x000080;
  theme.water.color = 0x004466;
  theme.water.glow = 3;
  theme.water.flow = 0.5;
  Atmosphere a = sunnyDay();
  a.ambSky = {0.25f, 0.5f, 0.125f};
  a.fogMax = 0.5f;
  a.stars = 0.3f;
  theme.apply(a);
  EXPECT_TRUE(closeTo(a.ambSky, {1, 2, 0.5f}));
  EXPECT_TRUE(closeTo(a.ambGround, {0.6f, 1.2f, 0.3f}));
  // 100 − 95 is raised to 10.
  EXPECT_FLOAT_EQ(a.fogDensity, 0.3f);
  EXPECT_FLOAT_EQ(a.fogNear, 95);
  EXPECT_FLOAT_EQ(a.fogMax, 0.98f);
  EXPECT_EQ(a.stars, 1);
  EXPECT_EQ(a.zenith, linear(0x000080));
  EXPECT_EQ(a.water, linear(0x004466));
  EXPECT_EQ(a.waterGlow, 3);
  EXPECT_EQ(a.waterFlow, 0.5f);

  // Stars already brighter stay; false puts them out. Far alone spans from 0.
  a.stars = 1.6f;
  a.fogMax = 0.99f;
  theme.fog.near.reset();
  theme.fog.far = 3000;
  theme.apply(a);
  EXPECT_EQ(a.stars, 1.6f);
  EXPECT_FLOAT_EQ(a.fogDensity, 0.001f);
  EXPECT_EQ(a.fogMax, 0.99f);
  theme.sky.stars = false;
  theme.apply(a);
  EXPECT_EQ(a.stars, 0);
}

// MARK: Indoor halls

TEST(ThemeIndoors, TurnsAnOutdoorAtmosphereIntoAHall) {
  const MapTheme::Indoors hall{.strength = 0.5};
  Atmosphere a = sunnyDay();
  a.headlight = 0;
  const Atmosphere before = a;
  hall.apply(a, {});
  const Float3 light = linear(0xB4B8BC) * 0.5f;
  EXPECT_EQ(a.ambSky, light);
  EXPECT_EQ(a.ambGround, light * 0.7f);
  EXPECT_EQ(a.zenith, light * 0.06f);
  EXPECT_EQ(a.fogColor, light * 0.06f);
  EXPECT_EQ(a.cloudDark, light * 0.06f);
  EXPECT_EQ(a.sunColor, (Float3{}));
  EXPECT_EQ(a.stars, 0);
  EXPECT_EQ(a.night, 1);
  EXPECT_FALSE(a.lightning);
  EXPECT_EQ(a.lampColor, linear(0xFFE6C4) * 2.0f);
  EXPECT_EQ(a.headlight, 0.5f);
  EXPECT_EQ(a.fogNear, 0);
  EXPECT_FLOAT_EQ(a.fogDensity, 3.0f / 160);
  EXPECT_EQ(a.fogMax, 0.985f);
  EXPECT_EQ(a.sunDir, before.sunDir);
  EXPECT_EQ(a.water, before.water);
}

TEST(ThemeIndoors, AHallInsideAHallKeepsItsFogUnlessTheZoneSetsOne) {
  Atmosphere a = sunnyDay();
  MapTheme::Indoors{}.apply(a, {.near = 20, .far = 60});
  a.fogColor = Float3{0.1f, 0.2f, 0.3f};
  const Atmosphere indoors = a;

  MapTheme::Indoors{.light = 0x202020}.apply(a, {});
  EXPECT_EQ(a.fogNear, indoors.fogNear);
  EXPECT_EQ(a.fogDensity, indoors.fogDensity);
  EXPECT_EQ(a.fogColor, indoors.fogColor);
  EXPECT_EQ(a.horizon, *indoors.fogColor);

  // A hall without a fog colour of its own falls back on the horizon.
  a.fogColor.reset();
  a.horizon = {0.4f, 0.4f, 0.4f};
  MapTheme::Indoors{}.apply(a, {});
  EXPECT_EQ(a.fogColor, (Float3{0.4f, 0.4f, 0.4f}));

  MapTheme::Indoors{}.apply(a, {.color = 0x112233, .far = 40});
  EXPECT_EQ(a.fogColor, linear(0x112233));
  EXPECT_EQ(a.fogNear, 0);
  EXPECT_FLOAT_EQ(a.fogDensity, 3.0f / 40);
}

TEST(ThemeIndoors, AZoneAppliesItsHallThenItsLook) {
  MapTheme::Zone zone{.route = "loop", .indoors = MapTheme::Indoors{}};
  zone.look->fog.color = 0x332211;
  zone.look->sky.zenith = 0xFFFFFF;
  Atmosphere a = sunnyDay();
  zone.apply(a);
  EXPECT_EQ(a.night, 1);
  EXPECT_EQ(a.fogColor, linear(0x332211));
  EXPECT_EQ(a.zenith, linear(0xFFFFFF));
  // The look's fog colour, with no sky horizon, also colours the horizon.
  EXPECT_EQ(a.horizon, linear(0x332211));
}

// MARK: Blending atmospheres

TEST(AtmosphereMix, BlendsEveryValueAndSwitchesTheRestAtOneHalf) {
  const Atmosphere a = sunnyDay();
  Atmosphere b = Atmosphere::make(TimeOfDay::night, Weather::rain, 2.0f, false, false);
  b.disc2Dir = {1, 0, 0};
  ASSERT_NE(a.lightning, b.lightning);

  EXPECT_EQ(Atmosphere::mix(a, b, 0), a);
  EXPECT_EQ(Atmosphere::mix(a, b, -1), a);
  EXPECT_EQ(Atmosphere::mix(a, b, 1), b);

  const Atmosphere early = Atmosphere::mix(a, b, 0.49f);
  EXPECT_EQ(early.lightning, a.lightning);
  EXPECT_EQ(early.disc2Dir, a.disc2Dir);
  const Atmosphere half = Atmosphere::mix(a, b, 0.5f);
  EXPECT_EQ(half.lightning, b.lightning);
  EXPECT_EQ(half.disc2Dir, b.disc2Dir);
  EXPECT_FLOAT_EQ(half.night, (a.night + b.night) / 2);
  EXPECT_FLOAT_EQ(half.fogNear, (a.fogNear + b.fogNear) / 2);
  EXPECT_TRUE(closeTo(half.zenith, (a.zenith + b.zenith) * 0.5f));
  EXPECT_NEAR(std::hypot(half.sunDir.x, half.sunDir.y, half.sunDir.z), 1, 1e-6);
  EXPECT_FALSE(half.fogColor);
}

TEST(AtmosphereMix, AOneSidedFogColourBlendsFromTheOtherHorizon) {
  Atmosphere a = sunnyDay();
  Atmosphere b = a;
  b.fogColor = Float3{1, 0, 0};
  const Atmosphere m = Atmosphere::mix(a, b, 0.25f);
  ASSERT_TRUE(m.fogColor);
  EXPECT_TRUE(closeTo(*m.fogColor, rivok::mix(a.horizon, {1, 0, 0}, 0.25f)));

  // Opposite sun directions cancel: the blend is left as it is.
  a.sunDir = {0, 1, 0};
  b.sunDir = {0, -1, 0};
  EXPECT_EQ(Atmosphere::mix(a, b, 0.5f).sunDir, (Float3{0, 0, 0}));
}

}  // namespace
}  // namespace rivok
