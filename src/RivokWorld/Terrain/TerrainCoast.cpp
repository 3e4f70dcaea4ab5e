#include <cmath>

#include "RivokWorld/Noise/Noise.hpp"
#include "RivokWorld/Route/PlaneMath.hpp"
#include "RivokWorld/Terrain/TerrainWorld.hpp"

namespace rivok {

float TerrainWorld::coastFactor(Float2 p) const {
  if (coasts.empty()) return 1.0f;
  const std::optional<std::size_t> ring = coastIndex.ring(p);
  if (!ring) {
    const float reach = 500.0f * k;
    const float d = coastIndex.edgeDistance(p, std::nullopt, reach).value_or(reach);
    return -plane::smoothCubic(d / reach);
  }
  const float reach = 450.0f * k;
  const float d = coastIndex.edgeDistance(p, ring, reach).value_or(reach);
  return plane::smoothCubic(d / reach);
}

float TerrainWorld::shoreDistance(Float2 p, float limit) const {
  if (coasts.empty()) return limit;
  const std::optional<std::size_t> ring = coastIndex.ring(p);
  if (!ring) return -coastIndex.edgeDistance(p, std::nullopt, limit).value_or(limit);
  return coastIndex.edgeDistance(p, ring, limit).value_or(limit);
}

const TerrainWorld::Islet* TerrainWorld::islet(Float2 p) const {
  for (const Islet& islet : islets) {
    if (plane::lengthSquared(plane::sub(p, islet.centre)) < 1.7f * (islet.radius * islet.radius))
      return &islet;
  }
  return nullptr;
}

float TerrainWorld::reef(Float2 p, float offshore) const {
  if (!grid || coasts.empty() || !(offshore > 0.0f)) return 0.0f;
  const Float2 q = plane::div(plane::sub(p, origin), k);
  const float band = Noise::fbm(q.x / 1700.0f, q.y / 1700.0f, 24225, 2);
  const float s = plane::smoothCubic((band + 0.4f) / 0.85f);
  const float width = k * (170.0f + 430.0f * s);
  const float u = offshore / width;
  if (!(u > 0.5f && u < 1.5f)) return 0.0f;
  const float mask = Noise::fbm(q.x / 170.0f, q.y / 170.0f, 24227, 3);
  return plane::smoothCubic((u - 0.5f) * 4.0f) * (1.0f - plane::smoothCubic((u - 1.1f) / (1.5f - 1.1f))) *
         plane::smoothCubic((mask - 0.12f) / 0.24f);
}

}  // namespace rivok
