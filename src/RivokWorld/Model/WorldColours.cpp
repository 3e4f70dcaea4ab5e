#include <cstdint>

#include "RivokWorld/Model/WorldModel.hpp"
#include "RivokWorld/Route/PlaneMath.hpp"

namespace rivok {

namespace {

std::uint32_t asphaltHex(Biome biome) {
  switch (biome) {
    case Biome::coast:
      return 0x44444A;
    case Biome::desert:
      return 0x4A433C;
    case Biome::snow:
      return 0x4C505A;
    case Biome::city:
      return 0x34363E;
    case Biome::grid:
      return 0x0E0920;
    case Biome::mars:
      return 0x5C3324;
    case Biome::village:
    case Biome::forest:
    case Biome::alpine:
      break;
  }
  return 0x3C3E46;
}

std::uint32_t gravelHex(Biome biome) {
  switch (biome) {
    case Biome::coast:
      return 0xCDBF9C;
    case Biome::forest:
      return 0xA69678;
    case Biome::desert:
      return 0xC4A074;
    case Biome::alpine:
    case Biome::snow:
      return 0xA8A49A;
    case Biome::mars:
      return 0x8E4E32;
    case Biome::village:
    case Biome::city:
    case Biome::grid:
      break;
  }
  return 0xC9BEA2;
}

std::uint32_t surfaceHex(RoadSurface surface, Biome biome) {
  switch (surface) {
    case RoadSurface::gravel:
      return gravelHex(biome);
    case RoadSurface::cobbles:
      return biome == Biome::alpine || biome == Biome::snow ? 0x9A9890 : 0xCFC4AE;
    case RoadSurface::boardwalk:
      return 0x8C735A;
    case RoadSurface::concrete:
      return 0x93918A;
    case RoadSurface::tarmac:
      break;
  }
  return asphaltHex(biome);
}

}  // namespace

Float3 WorldModel::seaColor(float depth, float reef) {
  const float a = plane::smoothCubic((depth - 0.6f) / 5.9f);
  const float e = plane::smoothCubic((depth - 5.0f) / 29.0f);
  const float b = 0.75f * reef * (1.0f - plane::smoothCubic((depth - 5.0f) / 15.0f));
  Float3 c = mix(Float3{0.5f, 0.68f, 0.58f}, Float3{0.07f, 0.5f, 0.56f}, a);
  c = mix(c, Float3{0.012f, 0.085f, 0.25f}, e);
  return mix(c, Float3{0.06f, 0.2f, 0.19f}, b);
}

Float3 WorldModel::asphalt(Biome biome) {
  return Atmosphere::lin(asphaltHex(biome), 1.0f);
}

Float3 WorldModel::roadColor(RoadSurface surface, Biome biome) {
  return Atmosphere::lin(surfaceHex(surface, biome), 1.0f);
}

RoadSurface WorldModel::roadSurface(Float2 p, std::optional<float> height) const {
  if (!land || !surfaces) return RoadSurface::tarmac;
  // Tunnels keep the plain road whatever runs above them.
  if (TerrainWorld::nearSpan(p, land->tunnels, land->tunnelBounds, 9.0f)) return RoadSurface::tarmac;
  for (const RouteMap::Crossing& crossing : route.crossings) {
    if (!crossing.isBridge()) continue;
    if (plane::length(plane::sub(p, crossing.point)) < crossing.deckHalf() &&
        crossing.lowHeight + 2.5f < height.value_or(crossing.highHeight)) {
      return RoadSurface::concrete;
    }
  }
  return surfaces->kind(p);
}

}  // namespace rivok
