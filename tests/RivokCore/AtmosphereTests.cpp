#include "RivokCore/Vocabulary/Atmosphere.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>

namespace rivok {
namespace {

constexpr float pi = 3.14159265358979f;

::testing::AssertionResult near(const Float3& actual, const Float3& expected, double tolerance) {
  const double d = std::fabs(double(actual.x) - expected.x) +
                   std::fabs(double(actual.y) - expected.y) +
                   std::fabs(double(actual.z) - expected.z);
  if (d <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not within "
         << tolerance << " of (" << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

Float3 lin(std::uint32_t rgb, float scale = 1) { return Atmosphere::lin(rgb, scale); }

// Blending worked in double, apart from the code under test.
Float3 blend(Float3 a, Float3 b, double k) {
  auto one = [k](float x, float y) { return float(x + (double(y) - x) * k); };
  return {one(a.x, b.x), one(a.y, b.y), one(a.z, b.z)};
}
Float3 scaled(Float3 a, double s) { return {float(a.x * s), float(a.y * s), float(a.z * s)}; }

constexpr TimeOfDay times[] = {TimeOfDay::sunrise, TimeOfDay::day, TimeOfDay::sunset,
                               TimeOfDay::night};
constexpr Weather weathers[] = {Weather::clear, Weather::rain};

// MARK: Colours and directions

TEST(AtmosphereLin, FollowsTheSrgbTransfer) {
  EXPECT_TRUE(near(lin(0x808080), {0.21586f, 0.21586f, 0.21586f}, 3e-5));
  EXPECT_TRUE(near(lin(0x2C78E0), {0.025187f, 0.187821f, 0.745404f}, 3e-6));
  EXPECT_TRUE(near(lin(0x92A8FF, 0.55f), {0.158092f, 0.215365f, 0.55f}, 3e-6));
  EXPECT_EQ(lin(0xFFFFFF, 6), (Float3{6, 6, 6}));
  EXPECT_EQ(lin(0x000000, 5), (Float3{0, 0, 0}));
  // At and below 10/255 the curve is the straight part.
  EXPECT_FLOAT_EQ(lin(0x0A0000).x, (10.0f / 255.0f) / 12.92f);
  EXPECT_NEAR(lin(0x000B00).y, std::pow((11.0 / 255 + 0.055) / 1.055, 2.4), 1e-7);
}

TEST(AtmosphereLin, ReadsOnlyTheLowTwentyFourBits) {
  EXPECT_EQ(lin(0xAB2C78E0), lin(0x2C78E0));
  EXPECT_EQ(lin(0xFF000000), lin(0));
}

TEST(AtmosphereDirection, IsAUnitVectorFromCompassAndElevation) {
  EXPECT_EQ(Atmosphere::direction(0, 0), (Float3{0, 0, -1}));
  EXPECT_TRUE(near(Atmosphere::direction(0, pi / 2), {0, 1, 0}, 1e-6));
  EXPECT_TRUE(near(Atmosphere::direction(pi / 2, 0), {1, 0, 0}, 1e-6));
  EXPECT_TRUE(near(Atmosphere::direction(pi, 0), {0, 0, 1}, 1e-6));
  const Float3 d = Atmosphere::direction(0.9f, 0.85f);
  EXPECT_TRUE(near(d, {float(std::sin(0.9) * std::cos(0.85)), float(std::sin(0.85)),
                       float(-std::cos(0.9) * std::cos(0.85))},
                   1e-6));
  EXPECT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 1.0, 1e-6);
}

// MARK: Earth

TEST(AtmosphereEarth, ClearDay) {
  const Atmosphere a = Atmosphere::make(TimeOfDay::day, Weather::clear, 0, false, false);
  EXPECT_EQ(a.sunDir, Atmosphere::direction(0.9f, 0.85f));
  EXPECT_TRUE(near(a.disc, {6, 6, 5.428f}, 1e-3));
  EXPECT_EQ(a.disc, lin(0xFFFFF4, 6));
  EXPECT_TRUE(near(a.zenith, {0.025187f, 0.187821f, 0.745404f}, 3e-6));
  EXPECT_EQ(a.fogColor, std::nullopt);
  EXPECT_FALSE(a.lightning);
  // What the tables do not set.
  EXPECT_EQ(a.wet, 0);
  EXPECT_EQ(a.rain, 0);
  EXPECT_EQ(a.disc2, (Float3{0, 0, 0}));
  EXPECT_EQ(a.disc2Radius, 0);
  EXPECT_EQ(a.disc2Dir, (Float3{0, 1, 0}));
  EXPECT_EQ(a.dust, 0);
  EXPECT_EQ(a.shadowBake, 1);
  EXPECT_EQ(a.waterGlow, 0);
  EXPECT_EQ(a.waterFlow, 1);
  EXPECT_EQ(a.fogNear, 0);
}

TEST(AtmosphereEarth, EachTimeTakesItsOwnColumn) {
  struct Row {
    TimeOfDay time;
    Float3 sunColor;
    Float3 water;
    float discRadius, discStyle, fogDensity, stars, night, headlight;
    float offset, elevation;
  };
  const Row rows[] = {
      {TimeOfDay::sunrise, lin(0xFFD2B4, 1.4f), lin(0x2A5C8C), 0.08f, 1, 0.0052f, 0.05f, 0.25f,
       0.2f, 0.25f, 0.11f},
      {TimeOfDay::day, lin(0xFFF2DC, 1.7f), lin(0x0E6C9A), 0.05f, 0, 0.00022f, 0, 0, 0, 0.9f,
       0.85f},
      {TimeOfDay::sunset, lin(0xFF9A66, 1.55f), lin(0x0E2A5A), 0.095f, 1, 0.00042f, 0.35f, 0.55f,
       0.25f, 0, 0.10f},
      {TimeOfDay::night, lin(0x92A8FF, 0.55f), lin(0x060A1E), 0.055f, 2, 0.00045f, 1, 1, 1.4f,
       -0.45f, 0.42f},
  };
  const float azimuth = 1.3f;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(id(row.time)));
    const Atmosphere a = Atmosphere::make(row.time, Weather::clear, azimuth, false, false);
    EXPECT_EQ(a.sunColor, row.sunColor);
    EXPECT_EQ(a.water, row.water);
    EXPECT_EQ(a.discRadius, row.discRadius);
    EXPECT_EQ(a.discStyle, row.discStyle);
    EXPECT_EQ(a.fogDensity, row.fogDensity);
    EXPECT_EQ(a.stars, row.stars);
    EXPECT_EQ(a.night, row.night);
    EXPECT_EQ(a.headlight, row.headlight);
    EXPECT_EQ(a.sunDir, Atmosphere::direction(azimuth + row.offset, row.elevation));
  }
}

TEST(AtmosphereEarth, SnowyLandOnlyAddsTheNightAurora) {
  for (TimeOfDay time : times) {
    for (Weather weather : weathers) {
      SCOPED_TRACE(std::string(id(time)) + " " + std::string(id(weather)));
      const Atmosphere plain = Atmosphere::make(time, weather, 0.4f, false, false);
      Atmosphere snowy = Atmosphere::make(time, weather, 0.4f, true, false);
      EXPECT_EQ(plain.aurora, 0);
      // Rain clouds hide it again.
      const bool aurora = time == TimeOfDay::night && weather == Weather::clear;
      EXPECT_EQ(snowy.aurora, aurora ? 1 : 0);
      snowy.aurora = plain.aurora;
      EXPECT_EQ(snowy, plain);
    }
  }
}

// MARK: Rain

struct RainCase {
  TimeOfDay time;
  std::uint32_t sky;  // the rain sky the night level gives
  bool lightning;
  float night, headlight, bloomThreshold;
};

void PrintTo(const RainCase& c, std::ostream* os) { *os << id(c.time); }

class AtmosphereRain : public ::testing::TestWithParam<RainCase> {};

TEST_P(AtmosphereRain, DarkensTheSkyAndWetsTheWorld) {
  const RainCase& c = GetParam();
  const Atmosphere clear = Atmosphere::make(c.time, Weather::clear, 0.7f, false, false);
  const Atmosphere a = Atmosphere::make(c.time, Weather::rain, 0.7f, false, false);
  const Float3 sky = lin(c.sky);

  EXPECT_TRUE(near(a.zenith, blend(clear.zenith, scaled(sky, 0.8), 0.75), 1e-6));
  EXPECT_TRUE(near(a.horizon, blend(clear.horizon, scaled(sky, 1.25), 0.65), 1e-6));
  EXPECT_TRUE(near(a.ambSky, blend(clear.ambSky, scaled(sky, 1.2), 0.5), 1e-6));
  EXPECT_TRUE(near(a.cloudLit, blend(clear.cloudLit, scaled(sky, 1.4), 0.7), 1e-6));
  EXPECT_TRUE(near(a.cloudDark, scaled(sky, 0.55), 1e-6));
  EXPECT_TRUE(near(a.glow, scaled(clear.glow, 0.35), 1e-6));
  EXPECT_TRUE(near(a.sunColor, scaled(clear.sunColor, 0.42), 1e-6));
  EXPECT_TRUE(near(a.disc, scaled(clear.disc, 0.12), 1e-6));
  EXPECT_FLOAT_EQ(a.fogDensity, clear.fogDensity * 2.6f);
  EXPECT_FLOAT_EQ(a.fogFalloff, clear.fogFalloff * 0.6f);
  EXPECT_EQ(a.stars, 0);
  EXPECT_EQ(a.clouds, 1);
  EXPECT_EQ(a.aurora, 0);
  EXPECT_EQ(a.wet, 1);
  EXPECT_EQ(a.rain, 1);
  EXPECT_EQ(a.lightning, c.lightning);
  EXPECT_EQ(a.night, c.night);
  EXPECT_EQ(a.headlight, c.headlight);
  EXPECT_EQ(a.bloomThreshold, c.bloomThreshold);

  // Everything else is kept.
  Atmosphere rest = a;
  rest.zenith = clear.zenith;
  rest.horizon = clear.horizon;
  rest.glow = clear.glow;
  rest.sunColor = clear.sunColor;
  rest.disc = clear.disc;
  rest.ambSky = clear.ambSky;
  rest.fogDensity = clear.fogDensity;
  rest.fogFalloff = clear.fogFalloff;
  rest.cloudLit = clear.cloudLit;
  rest.cloudDark = clear.cloudDark;
  rest.stars = clear.stars;
  rest.clouds = clear.clouds;
  rest.aurora = clear.aurora;
  rest.wet = clear.wet;
  rest.rain = clear.rain;
  rest.lightning = clear.lightning;
  rest.night = clear.night;
  rest.headlight = clear.headlight;
  rest.bloomThreshold = clear.bloomThreshold;
  EXPECT_EQ(rest, clear);
}

INSTANTIATE_TEST_SUITE_P(
    Times, AtmosphereRain,
    ::testing::Values(
        // Day: grey sky; night, headlights and bloom pulled to the rain's levels.
        RainCase{TimeOfDay::day, 0x5E6678, false, 0.6f, 0.8f, 0.9f},
        // Sunrise: n = 0.25 gives the grey sky and no lightning.
        RainCase{TimeOfDay::sunrise, 0x5E6678, false, 0.6f, 0.8f, 0.9f},
        // Sunset: n = 0.55 still gives the grey sky, but lightning (0.55 ≥ 0.5).
        RainCase{TimeOfDay::sunset, 0x5E6678, true, 0.6f, 0.8f, 0.9f},
        // Night: the near-black sky; night and headlights stay as they were.
        RainCase{TimeOfDay::night, 0x0C1020, true, 1, 1.4f, 0.8f}),
    [](const auto& info) { return std::string(id(info.param.time)); });

TEST(AtmosphereRainLevels, TheRainSkyDarkensWithTheNight) {
  // Half way between sunset's darkness and full night.
  Atmosphere a = Atmosphere::make(TimeOfDay::day, Weather::clear, 0, false, false);
  a.night = 0.775f;
  a.addRain();
  const Float3 sky = blend(lin(0x5E6678), lin(0x0C1020), 0.5);
  EXPECT_TRUE(near(a.cloudDark, scaled(sky, 0.55), 1e-6));
  EXPECT_EQ(a.night, 0.775f);
  EXPECT_TRUE(a.lightning);
}

// MARK: Mars

TEST(AtmosphereMars, MakeWithMarsIsMakeMarsWhateverTheSnow) {
  for (TimeOfDay time : times) {
    for (Weather weather : weathers) {
      SCOPED_TRACE(std::string(id(time)) + " " + std::string(id(weather)));
      const Atmosphere expected = Atmosphere::makeMars(time, weather, 2.1f);
      EXPECT_EQ(Atmosphere::make(time, weather, 2.1f, false, true), expected);
      EXPECT_EQ(Atmosphere::make(time, weather, 2.1f, true, true), expected);
    }
  }
}

TEST(AtmosphereMars, SunriseAndSunsetShareTheirLightButNotTheSun) {
  const Atmosphere sunrise = Atmosphere::makeMars(TimeOfDay::sunrise, Weather::clear, 0.3f);
  Atmosphere sunset = Atmosphere::makeMars(TimeOfDay::sunset, Weather::clear, 0.3f);
  EXPECT_EQ(sunrise.sunDir, Atmosphere::direction(0.3f + 0.2f, 0.08f));
  EXPECT_EQ(sunset.sunDir, Atmosphere::direction(0.3f, 0.08f));
  EXPECT_NE(sunrise.sunDir, sunset.sunDir);
  // The blue Martian sunset glow.
  EXPECT_EQ(sunrise.glow, lin(0x6A8ED8, 1.3f));
  sunset.sunDir = sunrise.sunDir;
  EXPECT_EQ(sunset, sunrise);
}

TEST(AtmosphereMars, DayAndNightColumns) {
  const Atmosphere day = Atmosphere::makeMars(TimeOfDay::day, Weather::clear, 0.3f);
  EXPECT_EQ(day.zenith, lin(0xB07A4E));
  EXPECT_EQ(day.sunColor, lin(0xFFF0DC, 1.45f));
  EXPECT_EQ(day.discRadius, 0.028f);
  EXPECT_EQ(day.sunDir, Atmosphere::direction(0.3f + 0.8f, 0.80f));
  EXPECT_EQ(day.disc2Radius, 0);

  const Atmosphere night = Atmosphere::makeMars(TimeOfDay::night, Weather::clear, 0.3f);
  EXPECT_EQ(night.stars, 1.6f);
  EXPECT_EQ(night.discStyle, 2);
  EXPECT_EQ(night.headlight, 1.5f);
  EXPECT_EQ(night.aurora, 0);
  EXPECT_EQ(night.sunDir, Atmosphere::direction(0.3f - 0.4f, 0.50f));
  // The second moon.
  EXPECT_EQ(night.disc2, lin(0xD8D0C8, 2.4f));
  EXPECT_EQ(night.disc2Radius, 0.02f);
  EXPECT_EQ(night.disc2Dir, Atmosphere::direction(0.3f + 1.1f, 0.62f));
}

TEST(AtmosphereMars, RainIsADustStorm) {
  const Float3 dust = lin(0xC27A42);
  for (TimeOfDay time : times) {
    SCOPED_TRACE(std::string(id(time)));
    const Atmosphere clear = Atmosphere::makeMars(time, Weather::clear, 0.5f);
    const Atmosphere a = Atmosphere::makeMars(time, Weather::rain, 0.5f);
    EXPECT_TRUE(near(a.zenith, blend(clear.zenith, scaled(dust, 0.7), 0.85), 1e-6));
    EXPECT_TRUE(near(a.horizon, blend(clear.horizon, scaled(dust, 1.1), 0.85), 1e-6));
    EXPECT_TRUE(near(a.ground, scaled(dust, 0.5), 1e-6));
    EXPECT_TRUE(near(a.glow, scaled(clear.glow, 0.3), 1e-6));
    EXPECT_TRUE(near(a.sunColor, scaled(blend(clear.sunColor, scaled(dust, 1.6), 0.5), 0.8), 1e-6));
    EXPECT_TRUE(near(a.disc, scaled(clear.disc, 0.25), 1e-6));
    EXPECT_TRUE(near(a.ambSky, blend(clear.ambSky, scaled(dust, 1.2), 0.7), 1e-6));
    EXPECT_FLOAT_EQ(a.fogDensity, clear.fogDensity * 4.5f);
    EXPECT_FLOAT_EQ(a.fogFalloff, clear.fogFalloff * 0.5f);
    EXPECT_EQ(a.fogMax, 0.99f);
    EXPECT_EQ(a.stars, 0);
    EXPECT_EQ(a.clouds, 0.6f);
    EXPECT_TRUE(near(a.cloudLit, scaled(dust, 1.3), 1e-6));
    EXPECT_TRUE(near(a.cloudDark, scaled(dust, 0.6), 1e-6));
    EXPECT_EQ(a.dust, 1);
    EXPECT_EQ(a.night, std::max(clear.night, 0.5f));
    EXPECT_EQ(a.headlight, std::max(clear.headlight, 0.7f));
    EXPECT_EQ(a.disc2Radius, 0);
    // Dry, and no lightning.
    EXPECT_EQ(a.wet, 0);
    EXPECT_EQ(a.rain, 0);
    EXPECT_FALSE(a.lightning);
    // The second moon's place and colour stay; only its size goes.
    EXPECT_EQ(a.disc2, clear.disc2);
    EXPECT_EQ(a.disc2Dir, clear.disc2Dir);
    EXPECT_EQ(a.water, clear.water);
    EXPECT_EQ(a.sunDir, clear.sunDir);
  }
  const Atmosphere night = Atmosphere::makeMars(TimeOfDay::night, Weather::rain, 0.5f);
  EXPECT_EQ(night.night, 1);
  EXPECT_EQ(night.headlight, 1.5f);
}

// MARK: Weather on a copy

TEST(AtmosphereWeather, AddWeatherPicksRainOrDust) {
  const Atmosphere base = Atmosphere::make(TimeOfDay::sunset, Weather::clear, 0, false, false);

  Atmosphere same = base;
  same.addWeather(Weather::clear, true);
  EXPECT_EQ(same, base);
  same.addWeather(Weather::clear, false);
  EXPECT_EQ(same, base);

  Atmosphere viaWeather = base, direct = base;
  viaWeather.addWeather(Weather::rain, false);
  direct.addRain();
  EXPECT_EQ(viaWeather, direct);
  EXPECT_EQ(viaWeather, Atmosphere::make(TimeOfDay::sunset, Weather::rain, 0, false, false));

  viaWeather = base, direct = base;
  viaWeather.addWeather(Weather::rain, true);
  direct.addDustStorm();
  EXPECT_EQ(viaWeather, direct);
  EXPECT_EQ(viaWeather.dust, 1);
  EXPECT_EQ(viaWeather.rain, 0);
}

TEST(AtmosphereWeather, ThemeFieldsSurviveTheTransforms) {
  // A map theme's own settings are not the weather's to change.
  Atmosphere a = Atmosphere::make(TimeOfDay::day, Weather::clear, 0, false, false);
  a.fogColor = Float3{0.1f, 0.2f, 0.3f};
  a.waterGlow = 0.7f;
  a.waterFlow = 2;
  a.fogNear = 40;
  a.shadowBake = 0.5f;
  Atmosphere rainy = a, dusty = a;
  rainy.addRain();
  dusty.addDustStorm();
  for (const Atmosphere* changed : {&rainy, &dusty}) {
    EXPECT_EQ(changed->fogColor, a.fogColor);
    EXPECT_EQ(changed->waterGlow, 0.7f);
    EXPECT_EQ(changed->waterFlow, 2);
    EXPECT_EQ(changed->fogNear, 40);
    EXPECT_EQ(changed->shadowBake, 0.5f);
  }
}

}  // namespace
}  // namespace rivok
