#include "RivokCore/Vocabulary/Atmosphere.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace rivok {

namespace {

// A table colour: packed sRGB and the scale its linear value is multiplied by.
struct Tint {
  std::uint32_t rgb = 0;
  float scale = 1;
  constexpr Tint(std::uint32_t rgb, float scale = 1) : rgb(rgb), scale(scale) {}
};

// The light of one world: a row per field, in the fields' order, and a column
// per time, so each table reads as one grid of the world's skies.
template <std::size_t N>
struct LightTable {
  Tint zenith[N];
  Tint horizon[N];
  Tint ground[N];
  Tint glow[N];
  Tint sunColor[N];
  Tint disc[N];
  float discRadius[N];
  float discStyle[N];
  Tint ambSky[N];
  Tint ambGround[N];
  float fogDensity[N];
  float fogFalloff[N];
  float fogMax[N];
  float stars[N];
  float clouds[N];
  Tint cloudLit[N];
  Tint cloudDark[N];
  float aurora[N];
  float night[N];
  Tint lampColor[N];
  Tint water[N];
  float bloomThreshold[N];
  float bloomIntensity[N];
  float headlight[N];
};

// Columns: sunrise, day, sunset, night (TimeOfDay's order).
constexpr LightTable<4> earthLight{
    .zenith = {0x3E63B8, 0x2C78E0, 0x170A3A, 0x02030E},
    .horizon = {0xFFC4A6, 0xCFE8FF, 0xFF6E5A, 0x16224E},
    .ground = {0x6A6E92, 0x8A9AB0, 0x2A0F35, 0x05060F},
    .glow = {0xFFE2B8, 0xFFF6E0, 0xFFB04A, 0x7C92FF},
    .sunColor = {{0xFFD2B4, 1.4f}, {0xFFF2DC, 1.7f}, {0xFF9A66, 1.55f}, {0x92A8FF, 0.55f}},
    .disc = {{0xFFF0CC, 3.4f}, {0xFFFFF4, 6.0f}, {0xFFD77A, 3.2f}, {0xEEF2FF, 2.6f}},
    .discRadius = {0.08f, 0.05f, 0.095f, 0.055f},
    .discStyle = {1, 0, 1, 2},
    .ambSky = {{0x9AB4F0, 0.6f}, {0xA6C8FF, 0.62f}, {0x7A48B0, 0.55f}, {0x30448A, 0.42f}},
    .ambGround = {{0x8A7480, 0.38f}, {0x8C7E6C, 0.32f}, {0x4A2238, 0.42f}, {0x0C0C1E, 0.25f}},
    .fogDensity = {0.0052f, 0.00022f, 0.00042f, 0.00045f},
    .fogFalloff = {0.03f, 0.0028f, 0.0035f, 0.0035f},
    .fogMax = {0.9f, 0.92f, 0.97f, 0.97f},
    .stars = {0.05f, 0, 0.35f, 1},
    .clouds = {0.4f, 0.55f, 0.35f, 0.2f},
    .cloudLit = {0xFFD6C8, 0xFFFFFF, 0xFF8FA0, 0x5A6AA8},
    .cloudDark = {0x8A86B8, 0xB4C2DA, 0x4A2050, 0x0A0E22},
    .aurora = {0, 0, 0, 1},  // over snowy land only
    .night = {0.25f, 0, 0.55f, 1},
    .lampColor = {{0xFFD7A0, 1.2f}, {0xFFFFFF, 1.0f}, {0xFFB46A, 1.6f}, {0xFFB061, 2.0f}},
    .water = {0x2A5C8C, 0x0E6C9A, 0x0E2A5A, 0x060A1E},
    .bloomThreshold = {0.95f, 1.05f, 0.92f, 0.8f},
    .bloomIntensity = {0.6f, 0.45f, 0.85f, 1},
    .headlight = {0.2f, 0, 0.25f, 1.4f},
};

// Columns: sunrise and sunset (one light, the sun placed apart), day, night.
constexpr LightTable<3> marsLight{
    .zenith = {0x2A2232, 0xB07A4E, 0x010104},
    .horizon = {0xB08A72, 0xE8B98A, 0x100A10},
    .ground = {0x4A2A1C, 0x8A4A2C, 0x060304},
    .glow = {{0x6A8ED8, 1.3f}, {0xFFE6C8, 1.0f}, {0x5A5A7A, 1.0f}},
    .sunColor = {{0xE8D8C8, 1.1f}, {0xFFF0DC, 1.45f}, {0xA0A8C0, 0.4f}},
    .disc = {{0xFFFFFF, 4.0f}, {0xFFFFFF, 6.0f}, {0xC8C0B8, 2.2f}},
    .discRadius = {0.03f, 0.028f, 0.012f},
    .discStyle = {0, 0, 2},
    .ambSky = {{0x7A6A80, 0.5f}, {0xD9A070, 0.5f}, {0x30304A, 0.35f}},
    .ambGround = {{0x4A2A20, 0.35f}, {0x7A4028, 0.3f}, {0x0C0608, 0.25f}},
    .fogDensity = {0.0008f, 0.00055f, 0.0004f},
    .fogFalloff = {0.004f, 0.003f, 0.003f},
    .fogMax = {0.95f, 0.93f, 0.96f},
    .stars = {0.5f, 0.12f, 1.6f},
    .clouds = {0.1f, 0.12f, 0},
    .cloudLit = {0xC8B8C8, 0xF2D6B8, 0x303040},
    .cloudDark = {0x4A3A48, 0xB08060, 0x080810},
    .aurora = {0, 0, 0},
    .night = {0.5f, 0, 1},
    .lampColor = {{0xFFB070, 1.6f}, {0xFFC070, 1.0f}, {0xFFB070, 2.2f}},
    .water = {0x2A1A20, 0x4A2A1A, 0x060406},
    .bloomThreshold = {0.92f, 1.05f, 0.8f},
    .bloomIntensity = {0.8f, 0.45f, 1},
    .headlight = {0.5f, 0, 1.5f},
};

// Where the sun (the moon at night) stands: an offset added to the caller's
// azimuth, and an elevation above the horizon. Indexed by TimeOfDay.
struct SunSpot {
  float offset;
  float elevation;
};
constexpr SunSpot earthSun[4] = {{0.25f, 0.11f}, {0.9f, 0.85f}, {0, 0.10f}, {-0.45f, 0.42f}};
constexpr SunSpot marsSun[4] = {{0.2f, 0.08f}, {0.8f, 0.80f}, {0, 0.08f}, {-0.4f, 0.50f}};
// Mars's second, smaller moon at night.
constexpr SunSpot marsSecondMoon = {1.1f, 0.62f};

constexpr Tint rainySky{0x5E6678};
constexpr Tint stormyNightSky{0x0C1020};
constexpr Tint dustColor{0xC27A42};

std::size_t index(TimeOfDay time) { return static_cast<std::size_t>(time); }

Float3 linear(Tint tint) { return Atmosphere::lin(tint.rgb, tint.scale); }

template <std::size_t N>
void fill(Atmosphere& a, const LightTable<N>& t, std::size_t i) {
  a.zenith = linear(t.zenith[i]);
  a.horizon = linear(t.horizon[i]);
  a.ground = linear(t.ground[i]);
  a.glow = linear(t.glow[i]);
  a.sunColor = linear(t.sunColor[i]);
  a.disc = linear(t.disc[i]);
  a.discRadius = t.discRadius[i];
  a.discStyle = t.discStyle[i];
  a.ambSky = linear(t.ambSky[i]);
  a.ambGround = linear(t.ambGround[i]);
  a.fogDensity = t.fogDensity[i];
  a.fogFalloff = t.fogFalloff[i];
  a.fogMax = t.fogMax[i];
  a.stars = t.stars[i];
  a.clouds = t.clouds[i];
  a.cloudLit = linear(t.cloudLit[i]);
  a.cloudDark = linear(t.cloudDark[i]);
  a.aurora = t.aurora[i];
  a.night = t.night[i];
  a.lampColor = linear(t.lampColor[i]);
  a.water = linear(t.water[i]);
  a.bloomThreshold = t.bloomThreshold[i];
  a.bloomIntensity = t.bloomIntensity[i];
  a.headlight = t.headlight[i];
}

Float3 towards(float azimuth, SunSpot spot) {
  return Atmosphere::direction(azimuth + spot.offset, spot.elevation);
}

// The sRGB transfer of every 8-bit channel value, worked once. The sum is in
// single precision throughout (the exponent too); the power is taken in double
// and rounded once, which gives the correctly rounded single-precision power
// instead of whatever the local powf rounds to.
const std::array<float, 256>& linearChannels() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> out{};
    for (std::size_t v = 0; v < out.size(); ++v) {
      const float c = static_cast<float>(v) / 255.0f;
      if (c > 0.04045f) {
        const float base = (c + 0.055f) / 1.055f;
        out[v] = static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(2.4f)));
      } else {
        out[v] = c / 12.92f;
      }
    }
    return out;
  }();
  return table;
}

}  // namespace

Float3 Atmosphere::lin(std::uint32_t packed, float scale) {
  const auto& channel = linearChannels();
  return {scale * channel[(packed >> 16) & 0xFF], scale * channel[(packed >> 8) & 0xFF],
          scale * channel[packed & 0xFF]};
}

Float3 Atmosphere::direction(float azimuth, float elevation) {
  // Sine and cosine in double, rounded once, for the same reason as the power above.
  auto sine = [](float x) { return static_cast<float>(std::sin(static_cast<double>(x))); };
  auto cosine = [](float x) { return static_cast<float>(std::cos(static_cast<double>(x))); };
  const float ca = cosine(azimuth);
  const float ce = cosine(elevation);
  const Float3 v{sine(azimuth) * ce, sine(elevation), -ca * ce};
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / length, v.y / length, v.z / length};
}

Atmosphere Atmosphere::make(TimeOfDay time, Weather weather, float azimuth, bool snowy,
                            bool mars) {
  if (mars) return makeMars(time, weather, azimuth);
  const std::size_t i = index(time);
  Atmosphere a;
  fill(a, earthLight, i);
  if (!snowy) a.aurora = 0;
  a.sunDir = towards(azimuth, earthSun[i]);
  if (weather == Weather::rain) a.addRain();
  return a;
}

Atmosphere Atmosphere::makeMars(TimeOfDay time, Weather weather, float azimuth) {
  std::size_t column = 0;
  switch (time) {
    case TimeOfDay::sunrise:
    case TimeOfDay::sunset: column = 0; break;
    case TimeOfDay::day: column = 1; break;
    case TimeOfDay::night: column = 2; break;
  }
  Atmosphere a;
  fill(a, marsLight, column);
  a.sunDir = towards(azimuth, marsSun[index(time)]);
  if (time == TimeOfDay::night) {
    a.disc2 = lin(0xD8D0C8, 2.4f);
    a.disc2Radius = 0.02f;
    a.disc2Dir = towards(azimuth, marsSecondMoon);
  }
  if (weather == Weather::rain) a.addDustStorm();
  return a;
}

void Atmosphere::addRain() {
  const float n = night;
  const float t = std::clamp((n - 0.55f) / 0.45f, 0.0f, 1.0f);
  // Grey by day, near black at night.
  const Float3 sky = rivok::mix(linear(rainySky), linear(stormyNightSky), t);
  zenith = rivok::mix(zenith, sky * 0.8f, 0.75f);
  horizon = rivok::mix(horizon, sky * 1.25f, 0.65f);
  glow *= 0.35f;
  sunColor *= 0.42f;
  disc *= 0.12f;
  ambSky = rivok::mix(ambSky, sky * 1.2f, 0.5f);
  fogDensity *= 2.6f;
  fogFalloff *= 0.6f;
  cloudLit = rivok::mix(cloudLit, sky * 1.4f, 0.7f);
  cloudDark = sky * 0.55f;
  stars = 0;
  clouds = 1;
  aurora = 0;
  wet = 1;
  rain = 1;
  // Thunder only once the light goes: at sunset and at night.
  lightning = n >= 0.5f;
  night = std::max(n, 0.6f);
  headlight = std::max(headlight, 0.8f);
  bloomThreshold = std::min(bloomThreshold, 0.9f);
}

void Atmosphere::addDustStorm() {
  const Float3 d = linear(dustColor);
  zenith = rivok::mix(zenith, d * 0.7f, 0.85f);
  horizon = rivok::mix(horizon, d * 1.1f, 0.85f);
  ground = d * 0.5f;
  glow *= 0.3f;
  sunColor = rivok::mix(sunColor, d * 1.6f, 0.5f) * 0.8f;
  disc *= 0.25f;
  ambSky = rivok::mix(ambSky, d * 1.2f, 0.7f);
  fogDensity *= 4.5f;
  fogFalloff *= 0.5f;
  fogMax = 0.99f;
  stars = 0;
  clouds = 0.6f;
  cloudLit = d * 1.3f;
  cloudDark = d * 0.6f;
  dust = 1;
  night = std::max(night, 0.5f);
  headlight = std::max(headlight, 0.7f);
  // The dust hides the second moon.
  disc2Radius = 0;
}

Atmosphere Atmosphere::mix(const Atmosphere& a, const Atmosphere& b, float t) {
  if (t <= 0) return a;
  if (t >= 1) return b;
  const auto real = [t](float x, float y) { return x + (y - x) * t; };
  const auto colour = [t](Float3 x, Float3 y) { return rivok::mix(x, y, t); };
  Atmosphere m = t < 0.5f ? a : b;  // lightning and disc2Dir
  m.zenith = colour(a.zenith, b.zenith);
  m.horizon = colour(a.horizon, b.horizon);
  m.ground = colour(a.ground, b.ground);
  m.glow = colour(a.glow, b.glow);
  m.sunDir = colour(a.sunDir, b.sunDir);
  const Float3 d = m.sunDir;
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (length > 0.0001f) m.sunDir = {d.x / length, d.y / length, d.z / length};
  m.sunColor = colour(a.sunColor, b.sunColor);
  m.disc = colour(a.disc, b.disc);
  m.discRadius = real(a.discRadius, b.discRadius);
  m.discStyle = real(a.discStyle, b.discStyle);
  m.ambSky = colour(a.ambSky, b.ambSky);
  m.ambGround = colour(a.ambGround, b.ambGround);
  m.fogDensity = real(a.fogDensity, b.fogDensity);
  m.fogFalloff = real(a.fogFalloff, b.fogFalloff);
  m.fogMax = real(a.fogMax, b.fogMax);
  m.stars = real(a.stars, b.stars);
  m.clouds = real(a.clouds, b.clouds);
  m.cloudLit = colour(a.cloudLit, b.cloudLit);
  m.cloudDark = colour(a.cloudDark, b.cloudDark);
  m.aurora = real(a.aurora, b.aurora);
  m.night = real(a.night, b.night);
  m.lampColor = colour(a.lampColor, b.lampColor);
  m.wet = real(a.wet, b.wet);
  m.rain = real(a.rain, b.rain);
  m.water = colour(a.water, b.water);
  m.bloomThreshold = real(a.bloomThreshold, b.bloomThreshold);
  m.bloomIntensity = real(a.bloomIntensity, b.bloomIntensity);
  m.headlight = real(a.headlight, b.headlight);
  m.disc2 = colour(a.disc2, b.disc2);
  m.disc2Radius = real(a.disc2Radius, b.disc2Radius);
  m.dust = real(a.dust, b.dust);
  m.shadowBake = real(a.shadowBake, b.shadowBake);
  m.waterGlow = real(a.waterGlow, b.waterGlow);
  m.waterFlow = real(a.waterFlow, b.waterFlow);
  m.fogNear = real(a.fogNear, b.fogNear);
  if (a.fogColor || b.fogColor) {
    m.fogColor = colour(a.fogColor.value_or(a.horizon), b.fogColor.value_or(b.horizon));
  } else {
    m.fogColor.reset();
  }
  return m;
}

void Atmosphere::addWeather(Weather weather, bool mars) {
  if (weather != Weather::rain) return;
  if (mars) {
    addDustStorm();
  } else {
    addRain();
  }
}

}  // namespace rivok
