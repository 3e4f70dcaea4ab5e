#pragma once

#include <cstdint>
#include <optional>

#include "RivokPlatform/Math/Float3.hpp"
#include "RivokCore/Vocabulary/WorldChoices.hpp"

namespace rivok {

/// A world's sky, light, fog and weather at one moment. Colours are linear
/// RGB (values above 1 are brighter than white), directions unit vectors with
/// y up, angles radians. make() sets every field; the defaults are what a
/// value built field by field starts from (the first 28 fields start at 0).
struct Atmosphere {
  Float3 zenith;            ///< sky straight up
  Float3 horizon;           ///< sky at the horizon; the fog takes its colour from it and glow
  Float3 ground;            ///< the sky dome below the horizon
  Float3 glow;              ///< the sky's glow round the sun
  Float3 sunDir;            ///< towards the sun (the moon at night): the direct light
  Float3 sunColor;          ///< colour and strength of the direct light
  Float3 disc;              ///< colour and brightness of the sun's (moon's) disc
  float discRadius = 0;     ///< the disc's angular radius
  float discStyle = 0;      ///< 0 plain; (0, 1] striped sun, more towards 1; 2 mottled moon
  Float3 ambSky;            ///< ambient light from the sky above
  Float3 ambGround;         ///< ambient light from the ground below
  float fogDensity = 0;     ///< fog per metre at ground level
  float fogFalloff = 0;     ///< how fast the fog thins with height, per metre
  float fogMax = 0;         ///< greatest share of fog in any pixel
  float stars = 0;          ///< star field strength
  float clouds = 0;         ///< cloud cover, 0 none to 1 overcast
  Float3 cloudLit;          ///< the clouds' lit side
  Float3 cloudDark;         ///< the clouds' shaded side
  float aurora = 0;         ///< aurora strength in the night sky
  float night = 0;          ///< darkness, 0 by day to 1 at night
  Float3 lampColor;         ///< street lamps' light
  float wet = 0;            ///< wetness of surfaces
  float rain = 0;           ///< strength of falling rain
  Float3 water;             ///< the water's own colour under the reflections
  float bloomThreshold = 0; ///< brightness above which the picture blooms
  float bloomIntensity = 0; ///< strength of the bloom
  float headlight = 0;      ///< strength of the riders' headlights
  bool lightning = false;   ///< lightning flashes happen
  Float3 disc2;             ///< a second disc in the sky (a second moon)
  float disc2Radius = 0;    ///< its angular radius; 0 hides it
  Float3 disc2Dir{0, 1, 0}; ///< towards it
  float dust = 0;           ///< dust in the air: 1 in a dust storm
  float shadowBake = 1;     ///< how much baked shadows darken the sunlight
  float waterGlow = 0;      ///< light the water gives of its own (a theme's lava)
  float waterFlow = 1;      ///< speed factor of the water's ripples
  float fogNear = 0;        ///< metres before the fog begins
  std::optional<Float3> fogColor; ///< a map's own fog colour; none takes the sky's

  bool operator==(const Atmosphere&) const = default;

  /// The atmosphere of `time` and `weather` on Earth, the sun placed relative
  /// to `azimuth`; snowy land gets an aurora at night. With `mars` this is
  /// makeMars() and `snowy` is not used.
  static Atmosphere make(TimeOfDay time, Weather weather, float azimuth, bool snowy, bool mars);
  /// The atmosphere of Mars: a blue sunset, two moons at night, dust storms
  /// in place of rain.
  static Atmosphere makeMars(TimeOfDay time, Weather weather, float azimuth);

  /// Turns a clear atmosphere into a rainy one.
  void addRain();
  /// Turns a clear atmosphere into a Martian dust storm (dry, no lightning).
  void addDustStorm();
  /// Rain (a dust storm on Mars); nothing for clear weather.
  void addWeather(Weather weather, bool mars);

  /// `a` blended towards `b` by `t`: a at t ≤ 0, b at t ≥ 1, and between them
  /// every value a + (b − a)·t, but for the sun's direction (kept a unit
  /// vector), the lightning and the second disc's direction (a's below one
  /// half, b's from it) and the fog colour (each side's, or its horizon).
  static Atmosphere mix(const Atmosphere& a, const Atmosphere& b, float t);

  /// The packed sRGB colour 0xRRGGBB (higher bits ignored) in linear light,
  /// times `scale`.
  static Float3 lin(std::uint32_t packed, float scale = 1);
  /// The unit vector towards a compass direction and an elevation above the
  /// horizon: azimuth 0 is −z, elevation π/2 is +y.
  static Float3 direction(float azimuth, float elevation);
};

}  // namespace rivok
