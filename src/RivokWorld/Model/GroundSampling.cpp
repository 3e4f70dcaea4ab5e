// The ground height function and the biome weights along the route. Called
// for every terrain vertex from many threads at once: it only reads the world
// and allocates nothing. Single precision, each step rounded on its own;
// exponentials of single values in double, rounded once.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "RivokPlatform/Numeric/NumericCast.hpp"
#include "RivokWorld/Model/BranchWeights.hpp"
#include "RivokWorld/Model/WorldModel.hpp"
#include "RivokWorld/Noise/Noise.hpp"
#include "RivokWorld/Route/PlaneMath.hpp"

namespace rivok {

namespace {

// The road height under a point near a road's centre: the lowest of the hit,
// the line ±3 m and the stored samples in between, so a bend's inside edge
// does not lift the bed above the road.
float samplingRoadBed(const RouteMap& route, const RoadIndex::Hit& hit) {
  const RoutePolyline& line = route.line(hit.line);
  const double s = static_cast<double>(hit.s);
  float r = std::min({hit.height, line.height(s - 3.0), line.height(s + 3.0)});
  if (!line.h.empty()) {
    const std::int64_t last = static_cast<std::int64_t>(line.h.size()) - 1;
    // Whole k with 5k in [s − 3, s + 3).
    const std::int64_t k0 =
        std::clamp(saturatingCast<std::int64_t>(std::ceil((s - 3.0) / 5.0)), std::int64_t{0}, last);
    const std::int64_t k1 =
        std::clamp(saturatingCast<std::int64_t>(std::ceil((s + 3.0) / 5.0)) - 1, std::int64_t{0}, last);
    for (std::int64_t k = k0; k <= k1; ++k) r = std::min(r, line.h[static_cast<std::size_t>(k)]);
  }
  return r;
}

// The lowest road passing within the road bed, when it lies clearly below `height`.
float samplingLowerPass(const RoadIndex& index, Float2 p, float height) {
  const std::optional<float> pass = index.lowestPass(p, 5.8f);
  return pass && *pass < height - 0.05f ? *pass : height;
}

float samplingHills(const std::vector<WorldModel::Hill>& hills, Float2 p) {
  float sum = 0.0f;
  for (const WorldModel::Hill& hill : hills) {
    const float dx = p.x - hill.centre.x;
    const float dz = p.y - hill.centre.y;
    const float u = hill.turn.x * dx + hill.turn.y * dz;
    const float w = hill.turn.x * dz - hill.turn.y * dx;
    const float exponent = -(hill.k.x * (u * u) + hill.k.y * (w * w));
    sum = sum + hill.height * static_cast<float>(std::exp(static_cast<double>(exponent)));
  }
  return sum;
}

// The distance carved by a city river: a road running beside the river keeps a
// dry bank under it, except at the bridges.
float samplingCityRiver(const WorldModel& world, Float2 p, std::optional<float> roadDistance) {
  const float hw = world.route.riverHalfWidth;
  float r = hw + world.city->riverField->value(p);
  if (r < hw + 12.0f && roadDistance && *roadDistance < 19.0f && !world.city->nearBridge(p, 60.0f)) {
    r = std::max(r, (hw + 2.5f) + (19.0f - *roadDistance));
  }
  return r;
}

}  // namespace

WorldModel::Ground WorldModel::smoothGround(float x, float z) const {
  const Float2 p{x, z};
  const FieldGrid::Value v = fields.sample(p);

  // The ground under a bridge or a tunnel mouth over the sea is not pulled up
  // to the road.
  const bool overSeaSpan = land && land->inSpan(p, 60.0f) && land->coastFactor(p) < 0.0f;
  std::optional<RoadIndex::Hit> found;
  if (!overSeaSpan) found = index.nearest(p, 300.0f);
  const bool hasHit = found.has_value();
  const RoadIndex::Hit hit = found.value_or(RoadIndex::Hit{});

  float roadDist = 0.0f;
  float g0 = 0.0f;
  int nearLine = -2;
  if (!hasHit) {
    roadDist = std::max(v.roadDist, 300.0f);
    g0 = v.base;
  } else {
    const float d = hit.dist;
    nearLine = hit.line;
    const float w = sstep(240.0f, 300.0f, d);
    roadDist = d + (std::max(v.roadDist, d) - d) * w;
    float road = hit.height;
    if (d < 5.8f) road = samplingLowerPass(index, p, samplingRoadBed(route, hit));
    if (d > 12.0f && land) {
      if (const std::optional<float> around = index.blendedHeight(p, 220.0f)) {
        road = hit.height + (*around - hit.height) * sstep(12.0f, 40.0f, d);
      }
    }
    g0 = road + (v.base - road) * w;
  }

  // Flyovers: the ground under and around the upper pass comes down to the
  // lower road, except on the low road's own approach.
  float gr = g0;
  for (const RouteMap::Crossing& crossing : route.crossings) {
    const float reach = crossing.groundReach();
    if (hasHit && hit.line < 0 &&
        std::fabs(static_cast<double>(hit.s) - crossing.lowS) < static_cast<double>(reach))
      continue;
    const float q = plane::length(plane::sub(p, crossing.point));
    if (q < reach) {
      const float f = 1.0f - sstep(0.3f * reach, reach, q);
      gr = std::min(gr, gr + (crossing.lowHeight - gr) * f);
    }
  }

  float bed = sstep(5.8f, 12.5f, roadDist);
  float terrain = 0.0f;
  if (land && land->grid) {
    const float tg = land->relief * land->grid->heightAt(x * land->gScale + land->gOffset.x,
                                                         z * land->gScale + land->gOffset.y);
    terrain = tg;
    if (land->roughness) {
      const TerrainWorld::Roughness& rough = *land->roughness;
      const Float2 mapPoint = plane::div(plane::sub(p, land->origin), land->k);
      const Float2 q = plane::mul(plane::sub(mapPoint, rough.origin), rough.scale);
      terrain = tg + roughRelief(v, rough.seed, roadDist, q);
    }
    // Embankments and cuttings: the height map meets the road within 8 m and
    // blends back over a width that grows with the difference.
    if (hasHit && hit.dist < 240.0f && g0 - gr < 0.5f &&
        !(land->inSpan(p, 9.0f) && land->coastFactor(p) < 0.0f)) {
      const float delta = samplingLowerPass(index, p, hit.height) - tg;
      const float spread = 3.0f * std::fabs(delta);
      const float width = spread < 30.0f ? 30.0f : std::min(spread, 150.0f);
      terrain = terrain +
                (delta * (1.0f - sstep(0.02f, 0.5f, g0 - gr))) * (1.0f - sstep(8.0f, 8.0f + width, hit.dist));
    }
    // A causeway beside low water lets the low ground show sooner.
    if (waterLevel && roadDist > 9.0f && terrain < gr - 0.5f && terrain < *waterLevel + 2.0f) {
      const float span = gr - (*waterLevel - 6.0f);
      const float m = span > 1.0f ? (gr - terrain) / span : gr - terrain;
      bed = std::max(bed, std::clamp(m, 0.0f, 1.0f));
    }
  } else {
    const float t0 = gr + (v.base - gr) * sstep(30.0f, 280.0f, roadDist);
    float relief = 0.0f;
    for (int i = 0; i <= 8; ++i) {
      const float weight = v.weights[static_cast<std::size_t>(i)];
      if (weight > 0.015f)
        relief = relief + weight * biomeRelief(i, std::nullopt, x, z, roadDist, v.roadDist);
    }
    if (v.sea > 0.001f) relief = relief * (1.0f - 0.92f * sstep(0.2f, 0.6f, v.sea));
    relief = relief + samplingHills(hills, p) * sstep(8.0f, 150.0f, roadDist);
    terrain = t0 + relief;
    if (waterLevel) {
      const float level = *waterLevel;
      if (!coasts.isEmpty()) {
        float sd = coasts.signedDistance(p, 90.0f);
        if (sd >= 90.0f) sd = coasts.first(p) ? -90.0f : 90.0f;
        const float f = sstep(16.0f, 85.0f, roadDist) * sstep(-25.0f, 45.0f, sd);
        if (f > 0.0f) terrain = terrain + ((level - 8.0f) - terrain) * f;
      }
      if (v.sea > 0.001f) {
        const float sea = v.sea + 0.2f * Noise::fbm(x / 320.0f, z / 320.0f, seed + 77u, 4);
        const float f = sstep(16.0f, 85.0f, roadDist) * sstep(0.3f, 0.62f, sea);
        terrain = terrain + ((level - 10.0f) - terrain) * f;
      }
    }
  }

  // Rivers.
  const float hw = route.riverHalfWidth;
  if (waterLevel && hw > 0.0f) {
    const float rd = city && city->riverField
                         ? samplingCityRiver(*this, p, hasHit ? std::optional<float>(hit.dist) : std::nullopt)
                         : v.riverDist;
    if (rd < hw + 30.0f) {
      const float f = 1.0f - sstep(hw - 4.0f, hw + 2.0f, rd);
      terrain = terrain + ((*waterLevel - 7.0f) - terrain) * f;
      bed = std::max(bed, f);
    }
  }

  // Lakes, in the order the index's cells first list them. A lake listed in
  // several cells is carved once: carving it again would deepen its banks by
  // as many times as the lake spans cells. The first lakes met are remembered
  // on the stack; past that many (never near one point in practice) a repeat
  // is carved again.
  if (!lakes.isEmpty()) {
    float widest = 8.0f;
    if (!lakeBanks.empty()) {
      widest = lakeBanks.front().bank;
      for (const TerrainWorld::Lake& bank : lakeBanks) widest = std::max(widest, bank.bank);
    }
    const float reachAll = deepLakes.empty() ? widest : std::max(widest, 36.0f);
    const float roadFade = sstep(8.0f, 21.0f, roadDist);
    const bool inIsland = city && city->islands.first(p).has_value();
    std::array<std::int32_t, 32> carved{};
    std::size_t carvedCount = 0;
    lakes.forEachCandidate(p, reachAll, [&](std::int32_t entry) {
      const auto carvedEnd = carved.begin() + static_cast<std::ptrdiff_t>(carvedCount);
      if (std::find(carved.begin(), carvedEnd, entry) != carvedEnd) return;
      if (carvedCount < carved.size()) carved[carvedCount++] = entry;
      const auto k = static_cast<std::size_t>(entry);
      const bool deep = deepLakes.count(entry) != 0;
      const bool banked = k < lakeBanks.size();
      const float reach = deep ? 36.0f : (banked ? lakeBanks[k].bank : widest);
      const float depth = banked ? lakeBanks[k].depth : 1.2f;
      const GroundPolygon& poly = lakes.polys[k];
      if (!poly.inBounds(p, reach)) return;
      float sd = poly.signedDistance(p);
      if (inIsland) sd = std::max(sd, -city->islands.signedDistance(p, reach));
      if (!(sd < reach) || k >= lakeLevels.size()) return;
      const float a = deep ? 0.4f : 0.75f;
      float f = 1.0f - sstep(-(a * reach), reach, sd);
      if (deep && sd > 0.0f) f = f * roadFade;
      terrain = std::min(terrain, terrain + ((lakeLevels[k] - depth) - terrain) * f);
      bed = std::max(bed, f);
    });
  }

  // The road bed lies 0.18 m under the road surface so the road's own mesh shows.
  const float bedHeight = gr - 0.18f;
  Ground ground;
  ground.h = bedHeight + bed * (terrain - bedHeight);
  ground.weights = v.weights;
  ground.roadDist = roadDist;
  ground.sea = v.sea;
  ground.nearLine = nearLine;
  return ground;
}

float WorldModel::riverDist(Float2 p) const {
  if (city && city->riverField) {
    const std::optional<RoadIndex::Hit> hit = index.nearest(p, 19.0f);
    return samplingCityRiver(*this, p, hit ? std::optional<float>(hit->dist) : std::nullopt);
  }
  return fields.sample(p).riverDist;
}

WorldModel::Weights WorldModel::biomeWeights(int line, double s) const {
  if (land && !land->regions.empty()) return land->biomeWeights(route.line(line).position(s));
  // The line query eases in double and rounds once.
  if (const auto branch = branchWeights(plan, course, line, s,
                                        [](double ratio) { return static_cast<float>(smooth01(ratio)); }))
    return *branch;
  return plan.weights(s);
}

Biome WorldModel::dominant(const Weights& weights) {
  std::size_t best = 0;
  for (std::size_t i = 1; i <= 8; ++i) {
    // Only a strictly larger weight wins, so a tie keeps the lower biome.
    if (weights[i] > weights[best]) best = i;
  }
  return static_cast<Biome>(best);
}

}  // namespace rivok
