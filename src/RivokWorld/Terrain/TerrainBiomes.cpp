#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "RivokWorld/Noise/Noise.hpp"
#include "RivokWorld/Route/PlaneMath.hpp"
#include "RivokWorld/Terrain/TerrainWorld.hpp"

namespace rivok {

namespace {

// The biomes whose share the ground moves between them; desert, city, grid
// and mars keep their plain weight.
bool biomeIsModulated(Biome biome) {
  switch (biome) {
    case Biome::coast:
    case Biome::village:
    case Biome::forest:
    case Biome::alpine:
    case Biome::snow:
      return true;
    default:
      return false;
  }
}

std::size_t biomeLane(Biome biome) {
  return static_cast<std::size_t>(rawValue(biome));
}

// exp of a single value, taken in double and rounded once, so libm's float
// exp cannot change a world's bits.
float regionFalloff(float ratio) {
  const float x = -2.2f * (ratio * ratio);
  return static_cast<float>(std::exp(static_cast<double>(x)));
}

}  // namespace

std::optional<TerrainWorld::Site> TerrainWorld::site(Float2 p) const {
  if (!grid) return std::nullopt;
  const auto heightAt = [&](Float2 q) {
    return grid->heightAt(q.x * gScale + gOffset.x, q.y * gScale + gOffset.y);
  };
  const float reach = 24.0f * k;
  const float dx = heightAt({p.x + reach, p.y}) - heightAt({p.x - reach, p.y});
  const float dz = heightAt({p.x, p.y + reach}) - heightAt({p.x, p.y - reach});
  Site s;
  s.height = heightAt(p);
  s.slope = plane::length({dx, dz}) / 48.0f;
  s.shore = shoreDistance(p, 900.0f);
  return s;
}

float TerrainWorld::biomeFactor(Biome biome, float height, float slope, float shore) {
  const auto smooth = plane::smoothCubic;
  switch (biome) {
    case Biome::coast:
      return (1.0f - 0.6f * smooth((height - 60.0f) / 120.0f)) *
             (0.55f + 1.6f * (1.0f - smooth((shore - 150.0f) / 500.0f)));
    case Biome::village:
      return (1.0f - 0.7f * smooth((height - 450.0f) / 300.0f)) *
             (0.35f + 1.25f * (1.0f - smooth((slope - 0.07f) / 0.19f)));
    case Biome::forest:
      return (1.0f - 0.8f * smooth((height - 900.0f) / 250.0f)) *
             (0.65f + 1.15f * smooth((slope - 0.08f) / 0.22f));
    case Biome::alpine:
      return 0.45f + 2.1f * smooth((height - 220.0f) / 430.0f);
    case Biome::snow:
      return 0.3f + 2.7f * smooth((height - 550.0f) / 400.0f);
    default:
      return 1.0f;
  }
}

WorldPlan::Weights TerrainWorld::biomeWeights(Float2 p) const {
  // The borders wander: every region is measured from a warped point.
  const Float2 q = plane::div(p, 1700.0f * k);
  const Float2 w1{Noise::fbm(q.x, q.y, 9101, 4), Noise::fbm(q.x + 40.0f, q.y - 17.0f, 9102, 4)};
  Float2 m = plane::add(p, plane::mul(w1, 420.0f * k));

  std::optional<Site> facts;
  if (followGround) facts = site(p);
  if (facts) {
    const Float2 q2 = plane::div(p, 380.0f * k);
    const Float2 w2{Noise::fbm(q2.x + 7.0f, q2.y, 9103, 4), Noise::fbm(q2.x, q2.y - 5.0f, 9104, 4)};
    m = plane::add(m, plane::mul(w2, 130.0f * k));
  }

  // Region weights in region order; the sums run in that order too.
  // Maps hold a handful of regions: their shares stay on the stack, so the
  // query allocates only for an unusually large map.
  std::array<float, 64> nearShares{};
  std::vector<float> manyShares;
  float* shares = nearShares.data();
  if (regions.size() > nearShares.size()) {
    manyShares.resize(regions.size());
    shares = manyShares.data();
  }
  float sumQ = 0.0f;
  float sumQR = 0.0f;
  for (std::size_t r = 0; r < regions.size(); ++r) {
    const Region& region = regions[r];
    const float q0 = regionFalloff(plane::length(plane::sub(m, region.centre)) / region.radius);
    if (facts && biomeIsModulated(region.biome)) {
      const float factor = biomeFactor(region.biome, facts->height, facts->slope, facts->shore);
      shares[r] = q0 * factor;
      sumQ += q0;
      sumQR += q0 * factor;
    } else {
      shares[r] = q0;
    }
  }
  // The factors only move the modulated regions' combined share among them.
  const float f = sumQR > 0.000000001f ? sumQ / sumQR : 1.0f;

  WorldPlan::Weights lanes{};
  float total = 0.0f;
  for (std::size_t r = 0; r < regions.size(); ++r) {
    float x = shares[r];
    if (biomeIsModulated(regions[r].biome)) x = f * x;
    lanes[biomeLane(regions[r].biome)] += x;
    total += x;
  }
  if (total > 0.000001f) {
    for (float& lane : lanes) lane /= total;
    return lanes;
  }
  WorldPlan::Weights village{};
  village[biomeLane(Biome::village)] = 1.0f;
  return village;
}

TerrainWorld::Flavour TerrainWorld::flavour(Float2 p) const {
  if (regions.empty()) return Flavour::mediterranean;
  const auto ratio = [&](const Region& region) {
    return plane::length(plane::sub(p, region.centre)) / region.radius;
  };
  const Region* best = &regions.front();
  float bestRatio = ratio(*best);
  for (const Region& region : regions) {
    const float r = ratio(region);
    // Only a strictly nearer region replaces: the first wins a tie.
    if (r < bestRatio) {
      best = &region;
      bestRatio = r;
    }
  }
  return best->flavour.value_or(Flavour::mediterranean);
}

}  // namespace rivok
