#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "RivokCore/Course/Course.hpp"
#include "RivokCore/Maps/MapTheme.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokCore/World/WorldPlan.hpp"
#include "RivokWorld/Day/DayCycle.hpp"
#include "RivokWorld/Day/MonotoneCurve.hpp"
#include "RivokWorld/Model/WorldModel.hpp"

namespace rivok {

namespace {

constexpr double dayPi = std::numbers::pi;

// Sun elevation in radians by minute: up at 0, highest at 27, down at 60.
const MonotoneCurve& dayElevationCurve() {
  static const MonotoneCurve curve{
      {-7.5, -0.45}, {-3, -0.17}, {-1.5, -0.075}, {0, 0},         {3, 0.055},  {7, 0.12},
      {12, 0.3},     {19, 0.78},  {27, 1.05},     {35, 0.78},     {42, 0.38},  {48, 0.2},
      {53, 0.11},    {57, 0.055}, {60, 0},        {61.5, -0.075}, {63, -0.17}, {67.5, -0.45},
  };
  return curve;
}

// Sun azimuth in multiples of π by minute.
const MonotoneCurve& dayAzimuthCurve() {
  static const MonotoneCurve curve{
      {-7.5, -0.07}, {0, 0}, {12, 0.1}, {27, 0.5}, {42, 0.9}, {60, 1.0}, {67.5, 1.07},
  };
  return curve;
}

// Both curves run from −7.5 to 67.5: the end of the day reads the start.
double dayCurveMinute(double m) {
  return m < 67.5 ? m : m - 75.0;
}

// The moon stands in the sun's place from 62.5 to 73.
bool dayMoonUp(double m) {
  return m >= 62.5 && m < 73.0;
}

float daySmooth(double x) {
  return static_cast<float>(smooth01(x));
}
float daySmooth(float x) {
  return daySmooth(static_cast<double>(x));
}

float dayLightAzimuth(double m) {
  if (dayMoonUp(m)) return static_cast<float>((m - 62.5) / 10.5 * dayPi);
  return static_cast<float>(dayAzimuthCurve()(dayCurveMinute(m)) * dayPi);
}

std::size_t dayPresetIndex(TimeOfDay time) {
  switch (time) {
    case TimeOfDay::sunrise:
      return 0;
    case TimeOfDay::day:
      return 1;
    case TimeOfDay::sunset:
      return 2;
    case TimeOfDay::night:
      return 3;
  }
  return 1;
}

using DayWeights = std::array<float, 4>;

// Sunrise, day, sunset and night by the minute.
DayWeights dayWeights(double m) {
  if (m < 27) {
    const float t = daySmooth((m - 4) / 9);
    return {1.0f - t, t, 0, 0};
  }
  if (m < 60.5) {
    const float t = daySmooth((m - 41) / 11);
    return {0, 1.0f - t, t, 0};
  }
  if (m < 68) {
    const float t = daySmooth((m - 60.5) / 3.5);
    return {0, 0, 1.0f - t, t};
  }
  const float t = daySmooth((m - 71.5) / 3.5);
  return {t, 0, 0, 1.0f - t};
}

// w0·P0 + w1·P1 + w2·P2 + w3·P3, added in that order.
template <class T>
T dayBlend(const std::array<Atmosphere, 4>& p, T Atmosphere::*field, const DayWeights& w) {
  return p[0].*field * w[0] + p[1].*field * w[1] + p[2].*field * w[2] + p[3].*field * w[3];
}

// The same over sunrise, day and sunset only.
template <class T>
T dayBlend3(const std::array<Atmosphere, 4>& p, T Atmosphere::*field, const std::array<float, 3>& q) {
  return p[0].*field * q[0] + p[1].*field * q[1] + p[2].*field * q[2];
}

// How much of a preset's glow shows with the light at height y.
float dayGlowShare(float y) {
  return 0.35f + 0.65f * (1.0f - daySmooth((y - 0.15f) / 0.55f));
}

DayCycle dayCycleOfWorld(const WorldModel& world, bool shared) {
  const Float2 d = world.route.main.direction(0.0);
  // A line without extent answers (0, −1), whose heading is 0.
  const auto azimuth = static_cast<float>(std::atan2(static_cast<double>(d.x), -static_cast<double>(d.y)));
  const std::vector<Biome> biomes = world.plan.biomes();
  const bool snowy = std::find(biomes.begin(), biomes.end(), Biome::snow) != biomes.end() ||
                     std::find(biomes.begin(), biomes.end(), Biome::alpine) != biomes.end();
  const RouteDesign design = world.course.request().design();
  return DayCycle(world.plan.time, world.plan.weather, azimuth, snowy, world.plan.isMars(), shared,
                  world.atmosphere.sunDir, design.theme ? &*design.theme : nullptr);
}

}  // namespace

DayCycle::DayCycle(TimeOfDay time, Weather weatherNow, float azimuth, bool snowy, bool onMars, bool shared,
                   Float3 bakedSunDir, const MapTheme* theme)
    : weather(weatherNow), mars(onMars), bakedSun(bakedSunDir) {
  for (TimeOfDay t : {TimeOfDay::sunrise, TimeOfDay::day, TimeOfDay::sunset, TimeOfDay::night}) {
    Atmosphere preset = Atmosphere::make(t, Weather::clear, azimuth, snowy, onMars);
    if (theme != nullptr) theme->apply(preset);
    presets[dayPresetIndex(t)] = preset;
  }
  if (shared) {
    rise = azimuth - 3.1415925f;
  } else {
    // At the start minute the sun stands where the chosen preset puts it.
    const Float3 sun = presets[dayPresetIndex(time)].sunDir;
    const auto heading =
        static_cast<float>(std::atan2(static_cast<double>(sun.x), -static_cast<double>(sun.z)));
    rise = heading - dayLightAzimuth(startMinute(time));
  }
}

DayCycle::DayCycle(const WorldModel& world, bool shared) : DayCycle(dayCycleOfWorld(world, shared)) {}

Atmosphere DayCycle::atmosphere(double minute) const {
  double m = wrap(minute);
  if (!std::isfinite(m)) m = 0;
  const std::array<Atmosphere, 4>& p = presets;
  const DayWeights w = dayWeights(m);

  // Base blend: the fields that blend are weighted sums, the rest the
  // dominant preset's (ties go to the earlier one).
  std::size_t top = 0;
  for (std::size_t i = 1; i < w.size(); ++i) {
    if (w[i] > w[top]) top = i;
  }
  Atmosphere out = p[top];
  out.zenith = dayBlend(p, &Atmosphere::zenith, w);
  out.horizon = dayBlend(p, &Atmosphere::horizon, w);
  out.ground = dayBlend(p, &Atmosphere::ground, w);
  out.glow = dayBlend(p, &Atmosphere::glow, w);
  out.sunColor = dayBlend(p, &Atmosphere::sunColor, w);
  out.disc = dayBlend(p, &Atmosphere::disc, w);
  out.discRadius = dayBlend(p, &Atmosphere::discRadius, w);
  out.ambSky = dayBlend(p, &Atmosphere::ambSky, w);
  out.ambGround = dayBlend(p, &Atmosphere::ambGround, w);
  out.fogDensity = dayBlend(p, &Atmosphere::fogDensity, w);
  out.fogFalloff = dayBlend(p, &Atmosphere::fogFalloff, w);
  out.fogMax = dayBlend(p, &Atmosphere::fogMax, w);
  out.stars = dayBlend(p, &Atmosphere::stars, w);
  out.clouds = dayBlend(p, &Atmosphere::clouds, w);
  out.cloudLit = dayBlend(p, &Atmosphere::cloudLit, w);
  out.cloudDark = dayBlend(p, &Atmosphere::cloudDark, w);
  out.aurora = dayBlend(p, &Atmosphere::aurora, w);
  out.night = dayBlend(p, &Atmosphere::night, w);
  out.lampColor = dayBlend(p, &Atmosphere::lampColor, w);
  out.water = dayBlend(p, &Atmosphere::water, w);
  out.bloomThreshold = dayBlend(p, &Atmosphere::bloomThreshold, w);
  out.bloomIntensity = dayBlend(p, &Atmosphere::bloomIntensity, w);
  out.headlight = dayBlend(p, &Atmosphere::headlight, w);

  // Dawn and dusk: the horizon and the lit clouds keep the colours of sunrise
  // and sunset longer than the sky overhead.
  DayWeights a = w;
  DayWeights b = w;
  const float e = w[0] + w[2];
  if (w[3] == 0 && e > 0.0001f && e < 0.9999f) {
    const auto eb = static_cast<float>(std::pow(static_cast<double>(e), 0.7));
    const auto ec = static_cast<float>(std::pow(static_cast<double>(e), 1.5));
    a = {w[0] / e * eb, 1.0f - eb, w[2] / e * eb, 0};
    b = {w[0] / e * ec, 1.0f - ec, w[2] / e * ec, 0};
  }
  out.horizon = dayBlend(p, &Atmosphere::horizon, a);
  out.cloudLit = dayBlend(p, &Atmosphere::cloudLit, a);
  out.zenith = dayBlend(p, &Atmosphere::zenith, b);
  out.ambSky = dayBlend(p, &Atmosphere::ambSky, b);

  // The light: the sun along its curves, or the moon through the night.
  const float share = std::max(a[0] + a[1] + a[2], 0.0001f);
  const std::array<float, 3> q{a[0] / share, a[1] / share, a[2] / share};
  const float azimuth = dayLightAzimuth(m) + rise;
  float fade = 0;
  if (!dayMoonUp(m)) {
    const auto elevation = static_cast<float>(dayElevationCurve()(dayCurveMinute(m)));
    fade = daySmooth((elevation + 0.03f) / 0.12f);
    out.sunDir = Atmosphere::direction(azimuth, elevation);
    out.sunColor = dayBlend3(p, &Atmosphere::sunColor, q) * fade;
    out.disc = dayBlend3(p, &Atmosphere::disc, q);
    out.discRadius = dayBlend3(p, &Atmosphere::discRadius, q);
    out.discStyle = dayBlend3(p, &Atmosphere::discStyle, q);
  } else {
    const double t = (m - 62.5) / 10.5;
    const float elevation = static_cast<float>(std::sin(dayPi * t)) * 0.5f;
    fade = daySmooth(elevation / 0.15f);
    out.sunDir = Atmosphere::direction(azimuth, elevation);
    out.sunColor = p[3].sunColor * fade;
    out.disc = p[3].disc;
    out.discRadius = p[3].discRadius;
    out.discStyle = p[3].discStyle;
  }

  // The glow fades out and back in round the moments the moon takes over
  // and hands back.
  const float edge = daySmooth(std::min(std::abs(m - 62.5), std::abs(m - 73.0)) / 0.75);
  Float3 glow{};
  for (std::size_t i = 0; i < p.size(); ++i) glow = glow + p[i].glow * (a[i] * dayGlowShare(p[i].sunDir.y));
  const float own = dayGlowShare(out.sunDir.y);
  out.glow = Float3{glow.x / own, glow.y / own, glow.z / own} * edge;

  // At those moments lit and dark clouds meet in the middle.
  const Float3 mid = (out.cloudLit + out.cloudDark) * 0.5f;
  out.cloudLit = mid + (out.cloudLit - mid) * edge;
  out.cloudDark = mid + (out.cloudDark - mid) * edge;

  // A second moon, up from about minute 63.8 to about 74.3.
  const Atmosphere& night = p[3];
  if (night.disc2Radius > 0) {
    const double late = m < 30 ? m + 75 : m;
    const double t2 = (late - 62.5) / 10.5 - 0.12;
    const float elevation = t2 > -0.5 && t2 < 1.5 ? static_cast<float>(std::sin(dayPi * t2)) * 0.625f : -1.0f;
    out.disc2 = night.disc2;
    out.disc2Radius = elevation > -0.04f ? night.disc2Radius : 0.0f;
    out.disc2Dir = Atmosphere::direction(rise + static_cast<float>(dayPi * t2) + 1.5f, elevation);
  }

  const float facing = out.sunDir.x * bakedSun.x + out.sunDir.y * bakedSun.y + out.sunDir.z * bakedSun.z;
  out.shadowBake = daySmooth((facing - 0.85f) / 0.14f);

  out.addWeather(weather, mars);
  if (out.dust > 0) out.sunColor *= fade;
  return out;
}

}  // namespace rivok
