// Each biome's own shape of the generated ground, and the finer version laid
// over a map's height grid. Everything is single precision with each step
// rounded on its own; powers and exponentials of single values are taken in
// double on the float argument and rounded once, so one seed gives the same
// ground everywhere.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "RivokPlatform/Numeric/NumericCast.hpp"
#include "RivokWorld/Model/WorldModel.hpp"
#include "RivokWorld/Noise/Noise.hpp"

namespace rivok {

namespace {

float reliefPow(float base, float exponent) {
  return static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(exponent)));
}

float reliefExp(float x) {
  return static_cast<float>(std::exp(static_cast<double>(x)));
}

// Noise.fbm(x / S, z / S, seed, n).
float reliefFbm(float x, float z, float scale, std::uint32_t seed, int octaves) {
  return Noise::fbm(x / scale, z / scale, seed, octaves);
}

// The ridged sum of `terms` gradient samples, each octave damped by the one
// before, normalised to 0 … 1.
float reliefRidge(float x, float z, float scale, std::uint32_t seed, int terms) {
  float u = x / scale;
  float w = z / scale;
  float total = 0.0f;
  float weight = 0.0f;
  float amplitude = 0.5f;
  float previous = 0.0f;
  for (int i = 0; i < terms; ++i) {
    const float g = Noise::gradient(u, w, seed + 211u * static_cast<std::uint32_t>(i));
    const float r = 1.0f - std::fabs(g);
    float o = r * r;
    if (i >= 1) o = o * std::clamp(1.6f * previous, 0.0f, 1.0f);
    total = total + amplitude * o;
    weight = weight + amplitude;
    amplitude = amplitude * 0.5f;
    previous = o;
    const float nu = (1.7f * u - 1.1f * w) + 5.3f;
    const float nw = (1.1f * u + 1.7f * w) + 2.9f;
    u = nu;
    w = nw;
  }
  return total / weight;
}

// Bowls with raised rims in two cells of five of an S-metre lattice, summed
// over the nine cells around the point. A point whose cell number does not fit
// 32 bits has no lattice to draw from and gets none.
float reliefCraters(float x, float z, float size, std::uint32_t seed, float depth) {
  const std::optional<std::int32_t> cx0 = checkedCast<std::int32_t>(std::floor(x / size));
  const std::optional<std::int32_t> cz0 = checkedCast<std::int32_t>(std::floor(z / size));
  if (!cx0 || !cz0) return 0.0f;
  float sum = 0.0f;
  for (std::int64_t cx = std::int64_t{*cx0} - 1; cx <= std::int64_t{*cx0} + 1; ++cx) {
    for (std::int64_t cz = std::int64_t{*cz0} - 1; cz <= std::int64_t{*cz0} + 1; ++cz) {
      // Past the ends of the 32-bit range the cell numbers wrap as the hash's do.
      const std::uint32_t a = Noise::hash(static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cz), seed);
      if (a % 5u >= 2u) continue;
      const float fx = static_cast<float>((a >> 8) & 255u) / 255.0f;
      const float fz = static_cast<float>((a >> 16) & 255u) / 255.0f;
      const float centreX = (static_cast<float>(cx) + fx) * size;
      const float centreZ = (static_cast<float>(cz) + fz) * size;
      const float rc = ((static_cast<float>(a >> 24) / 255.0f) * 0.22f + 0.14f) * size;
      const float dx = x - centreX;
      const float dz = z - centreZ;
      const float q = std::sqrt(dx * dx + dz * dz);
      if (!(q < 1.6f * rc)) continue;
      const float t = (q - rc) / (0.22f * rc);
      const float rim = 0.35f * reliefExp(-(t * t));
      const float ratio = q / rc;
      const float bowl = q < rc ? 1.0f - ratio * ratio : 0.0f;
      sum = sum + depth * (rim - bowl);
    }
  }
  return sum;
}

// L(b) of one biome, before the road fade.
float reliefShape(int biome, std::uint32_t h, float x, float z, float fieldDist) {
  switch (biome) {
    case 0:  // coast: downs
      return (14.0f * reliefFbm(x, z, 260.0f, h, 4) + 9.0f) + 6.0f * reliefRidge(x, z, 140.0f, h + 1u, 2);
    case 1:  // village: farmland
      return 28.0f * reliefFbm(x, z, 520.0f, h, 4) + 6.0f * reliefFbm(x, z, 150.0f, h + 1u, 4);
    case 2:  // forest: hills
      return 46.0f * reliefFbm(x, z, 420.0f, h, 4) + 36.0f * reliefRidge(x, z, 300.0f, h + 2u, 3);
    case 3: {  // desert: stepped mesas with a smooth riser in the top of each step
      const float c = 3.0f * std::max(0.0f, 1.7f * reliefFbm(x, z, 760.0f, h, 3) + 0.4f);
      const float whole = std::floor(c);
      const float steps = whole + sstep(0.78f, 1.0f, c - whole);
      return 7.0f * reliefRidge(x, z, 95.0f, h + 3u, 2) + (46.0f * sstep(60.0f, 420.0f, fieldDist)) * steps;
    }
    case 4: {  // alpine
      const float peaks = reliefPow(reliefRidge(x, z, 950.0f, h, 5), 1.7f);
      return (580.0f * sstep(40.0f, 760.0f, fieldDist)) * peaks + 18.0f * reliefFbm(x, z, 210.0f, h + 4u, 4);
    }
    case 5: {  // snow
      const float peaks = reliefPow(reliefRidge(x, z, 860.0f, h, 4), 1.5f);
      return (470.0f * sstep(40.0f, 660.0f, fieldDist)) * peaks + 22.0f * reliefFbm(x, z, 240.0f, h + 5u, 4);
    }
    case 6:  // city: nearly flat
      return 2.0f * reliefFbm(x, z, 600.0f, h, 4);
    case 7: {  // grid: smooth dunes
      const float dunes = reliefPow(std::fabs(reliefFbm(x, z, 380.0f, h, 3)), 1.15f);
      return (150.0f * sstep(20.0f, 320.0f, fieldDist)) * dunes;
    }
    case 8: {  // mars: plains, plateaus and two crater fields
      const float plains = 22.0f * reliefFbm(x, z, 380.0f, h, 4) + 3.0f * reliefFbm(x, z, 90.0f, h + 1u, 4);
      const float raised = std::max(0.0f, reliefFbm(x, z, 900.0f, h + 2u, 3) - 0.15f);
      const float plateaus = (170.0f * sstep(200.0f, 700.0f, fieldDist)) * reliefPow(raised, 0.9f);
      const float large = sstep(60.0f, 260.0f, fieldDist) * reliefCraters(x, z, 420.0f, h, 16.0f);
      const float small = sstep(25.0f, 110.0f, fieldDist) * reliefCraters(x, z, 130.0f, h + 9u, 5.0f);
      return ((plains + plateaus) + large) + small;
    }
    default:
      return 0.0f;
  }
}

}  // namespace

float WorldModel::biomeRelief(int biome, std::optional<std::uint32_t> seed, float x, float z, float roadDist,
                              float fieldDist) const {
  const float fade = sstep(8.0f, 150.0f, roadDist);
  // Nothing rises next to a road; skipping the noise there also saves the work.
  if (fade == 0.0f || biome < 0 || biome > 8) return 0.0f;
  const std::uint32_t h = seed.value_or(this->seed) + 7919u * static_cast<std::uint32_t>(biome);
  return fade * reliefShape(biome, h, x, z, fieldDist);
}

float WorldModel::roughRelief(const FieldGrid::Value& v, std::uint32_t seed, float roadDist, Float2 q) const {
  float e = 0.0f;
  for (int i = 0; i <= 8; ++i) {
    const float weight = v.weights[static_cast<std::size_t>(i)];
    if (!(weight > 0.015f)) continue;
    float r = 0.0f;
    if (i <= 7) {
      r = biomeRelief(i, seed, q.x, q.y, roadDist, v.roadDist);
    } else {
      // Mars on a height map: fine grain only, no craters or plateaus.
      const float grain = 3.0f * reliefFbm(q.x, q.y, 90.0f, seed + 63353u, 4) +
                          0.8f * reliefFbm(q.x, q.y, 28.0f, seed + 63357u, 4);
      r = sstep(8.0f, 150.0f, roadDist) * grain;
    }
    e = e + weight * r;
  }
  if (v.sea > 0.001f) {
    e = e * (1.0f - 0.92f * sstep(0.2f, 0.6f, v.sea));
    if (waterLevel) {
      const float sea = v.sea + 0.2f * reliefFbm(q.x, q.y, 320.0f, seed + 77u, 4);
      e = e * (1.0f - sstep(16.0f, 85.0f, roadDist) * sstep(0.3f, 0.62f, sea));
    }
  }
  return e;
}

}  // namespace rivok
