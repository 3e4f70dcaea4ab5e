#include "RivokCore/Maps/ThemeAtmosphere.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "RivokCore/Maps/MapTheme.hpp"
#include "RivokCore/Maps/ThemeReaders.hpp"
#include "RivokCore/Vocabulary/Atmosphere.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"

namespace rivok {

namespace {

float radiansOf(double degrees) {
  return static_cast<float>(degrees * std::numbers::pi / 180.0);
}

// A light's colour when the theme gives only its strength: the current colour
// with its brightest channel raised or lowered to 1.
Float3 unitBrightness(Float3 colour) {
  const float brightest = std::max({colour.x, colour.y, colour.z, 0.0001f});
  return {colour.x / brightest, colour.y / brightest, colour.z / brightest};
}

}  // namespace

ThemeSky ThemeSky::read(JSONFields& fields, const std::set<std::string>& textures) {
  ThemeSky sky;
  sky.zenith = optColour(fields, "zenith");
  sky.horizon = optColour(fields, "horizon");
  if (const auto stars = fields.value("stars")) sky.stars = JSONValue::boolean(*stars, fields.at("stars"));
  sky.texture = optTexture(fields, "texture", textures);
  sky.height = optNumber(fields, "height", 2, 90);
  return sky;
}

ThemeSun ThemeSun::read(JSONFields& fields) {
  ThemeSun sun;
  sun.color = optColour(fields, "color");
  sun.strength = optNumber(fields, "strength", 0, 2);
  sun.height = optNumber(fields, "height", 0, 90);
  sun.from = optNumber(fields, "from", 0, 360);
  return sun;
}

ThemeLight ThemeLight::read(JSONFields& fields) {
  ThemeLight light;
  light.color = optColour(fields, "color");
  light.strength = optNumber(fields, "strength", 0, 2);
  return light;
}

ThemeFog ThemeFog::read(JSONFields& fields) {
  ThemeFog fog;
  fog.color = optColour(fields, "color");
  fog.near = optNumber(fields, "near", 0, 20000);
  fog.far = optNumber(fields, "far", 20, 50000);
  if (fog.near && fog.far && !(*fog.far > *fog.near)) {
    throw MapDecodeError(fields.at("near"), "must be nearer than far");
  }
  return fog;
}

ThemeWater ThemeWater::read(JSONFields& fields) {
  ThemeWater water;
  water.color = optColour(fields, "color");
  water.glow = optNumber(fields, "glow", 0, 4);
  water.flow = optNumber(fields, "flow", 0, 4);
  return water;
}

void MapTheme::apply(Atmosphere& a) const {
  const auto lin = [](std::uint32_t colour) { return Atmosphere::lin(colour); };
  if (sky.zenith) a.zenith = lin(*sky.zenith);
  if (const auto horizonColour = sky.horizon ? sky.horizon : fog.color) {
    a.horizon = lin(*horizonColour);
    a.ground = lin(*horizonColour) * 0.35f;
    // A fog colour of its own only when the sky's horizon is given as well;
    // otherwise the fog takes the horizon it just coloured.
    if (sky.horizon && fog.color) {
      a.fogColor = lin(*fog.color);
      a.ground = lin(*fog.color) * 0.35f;
    }
  }
  if (fog.near) a.fogNear = static_cast<float>(*fog.near);
  if (water.flow) a.waterFlow = static_cast<float>(*water.flow);
  if (sky.stars) a.stars = *sky.stars ? std::max(a.stars, 1.0f) : 0.0f;

  if (sun.color || sun.strength) {
    const Float3 base = sun.color ? lin(*sun.color) : unitBrightness(a.sunColor);
    a.sunColor = base * static_cast<float>(sun.strength.value_or(1));
    if (sun.color) {
      a.disc = lin(*sun.color) * 3.0f;
      a.glow = sun.strength && *sun.strength <= 1
                   ? lin(*sun.color) * 0.25f * static_cast<float>(*sun.strength)
                   : lin(*sun.color) * 0.25f;
    }
  }
  if (sun.height || sun.from) {
    const float elevation =
        sun.height ? radiansOf(*sun.height) : std::asin(std::clamp(a.sunDir.y, -1.0f, 1.0f));
    const float azimuth = sun.from ? radiansOf(*sun.from) : std::atan2(a.sunDir.x, -a.sunDir.z);
    a.sunDir = Atmosphere::direction(azimuth, elevation);
  }
  if (ambient.color || ambient.strength) {
    const Float3 base = ambient.color ? lin(*ambient.color) : unitBrightness(a.ambSky);
    a.ambSky = base * static_cast<float>(ambient.strength.value_or(1));
    a.ambGround = a.ambSky * 0.6f;
  }
  if (fog.far) {
    const double span = fog.near ? *fog.far - *fog.near : *fog.far;
    a.fogDensity = static_cast<float>(3.0 / std::max(span, 10.0));
    a.fogMax = std::max(a.fogMax, 0.98f);
  }
  if (water.color) a.water = lin(*water.color);
  if (water.glow) a.waterGlow = static_cast<float>(*water.glow);
}

}  // namespace rivok
