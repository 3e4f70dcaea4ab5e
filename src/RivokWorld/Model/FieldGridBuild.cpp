// Filling the field grid: road samples every 40 m along every line, spread
// over a 40 m lattice by an inverse-square weight with a smooth cut at 1300 m,
// then the region biomes, the coast and the river laid over them.
//
// Sums of floats decide the bits, so their order is fixed: a node visits the
// coarse buckets by rows, then columns, ascending, and the samples of one
// bucket in the order they were appended (lines in `RouteMap::lines` order,
// each from its start).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "RivokPlatform/Numeric/NumericCast.hpp"
#include "RivokWorld/Model/BranchWeights.hpp"
#include "RivokWorld/Model/FieldGrid.hpp"
#include "RivokWorld/Route/PlaneMath.hpp"
#include "RivokWorld/Route/RouteMap.hpp"
#include "RivokWorld/Terrain/TerrainWorld.hpp"

namespace rivok {

namespace {

constexpr float fieldMargin = 3000.0f;
constexpr float fieldSpacing = 40.0f;
constexpr float fieldBucket = 150.0f;
constexpr std::int64_t fieldBucketReach = 9;
constexpr float fieldCut = 1300.0f;
// Written as the single-precision product: 844.99994, not 845.
constexpr float fieldFullStrength = 0.65f * 1300.0f;
constexpr float fieldPrior = 2.2e-7f;
constexpr float fieldNoRoad = 1500.0f;
constexpr float fieldShoreLimit = 900.0f;
// At most 2^21 nodes (about 58 km square at 40 m, some 180 MB of fields): a
// wider world gets a coarser lattice instead of an unbounded allocation.
constexpr std::int64_t fieldMaxNodes = std::int64_t{1} << 21;
// Bucket rows and columns are held here so that row × columns + column stays
// within 64 bits; past it single precision has long stopped telling 150 m apart.
constexpr std::int64_t fieldMaxBuckets = std::int64_t{1} << 30;

struct FieldRoadSample {
  Float2 pos{};
  float height = 0;
  FieldGrid::Weights weights{};
};

// whole(extent / cell) + 2, at least 2; an extent that is not a finite
// non-negative number gives 2.
std::int64_t fieldSide(float extent, float cell, std::int64_t limit) {
  const float n = extent / cell;
  if (!(n >= 0.0f) || !std::isfinite(n)) return 2;
  if (n >= static_cast<float>(limit)) return limit + 1;
  return saturatingCast<std::int64_t>(n) + 2;
}

// whole(offset / side), held to 0 … count − 1.
std::int64_t fieldBucketIndex(float offset, std::int64_t count) {
  return std::clamp<std::int64_t>(saturatingCast<std::int64_t>(offset / fieldBucket), 0, count - 1);
}

// The stations 0, spacing, 2 × spacing, … up to a line's length. A line never
// runs more than one step past its samples, so the count is also held to what
// the samples can give: a corrupt length cannot run away.
template <class Visit>
void fieldStations(const RoutePolyline& line, double spacing, Visit visit) {
  const double bySamples = static_cast<double>(line.xz.size()) * RoutePolyline::step / spacing + 2.0;
  const auto cap = saturatingCast<std::int64_t>(bySamples);
  for (std::int64_t i = 0; i < cap; ++i) {
    const double s = spacing * static_cast<double>(i);
    if (!(s <= line.length)) break;
    visit(s);
  }
}

FieldGrid::Weights fieldSampleWeights(int id, double s, const WorldPlan& plan, const Course& course) {
  // The edge ratio is clamped in double and rounded once; the smooth step is single.
  const auto ease = [](double ratio) {
    return plane::smooth(static_cast<float>(std::clamp(ratio, 0.0, 1.0)));
  };
  if (const auto branch = branchWeights(plan, course, id, s, ease)) return *branch;
  return plan.weights(s);
}

// Samples of one bucket lie together, in append order: sorted by (bucket,
// sample index).
using FieldBucketEntry = std::pair<std::int64_t, std::uint32_t>;

}  // namespace

std::vector<float> FieldGrid::seaMask(const RouteMap& route, int w, int h, Float2 origin, float cell) {
  if (w <= 0 || h <= 0) return {};
  const auto cols = static_cast<std::size_t>(w);
  std::vector<float> mask(cols * static_cast<std::size_t>(h), 1.0f);

  const RoutePolyline& main = route.main;
  std::vector<Float2> polygon;
  fieldStations(main, 30.0, [&](double s) { polygon.push_back(main.position(s)); });
  if (!route.isLoop) {
    // Close an open route far out on one side: that side is land.
    const auto side = [](Float2 d) { return Float2{d.y, -d.x}; };
    const Float2 end = main.position(main.length);
    const Float2 endDir = main.direction(main.length);
    const Float2 start = main.position(0);
    const Float2 startDir = main.direction(0);
    polygon.push_back(plane::add(end, plane::mul(endDir, 2000.0f)));
    polygon.push_back(plane::add(end, plane::mul(side(endDir), 40000.0f)));
    polygon.push_back(plane::add(start, plane::mul(side(startDir), 40000.0f)));
    polygon.push_back(plane::sub(start, plane::mul(startDir, 2000.0f)));
  }
  if (polygon.size() < 2) return mask;

  std::vector<float> xs;
  for (int j = 0; j < h; ++j) {
    const float z = origin.y + cell * static_cast<float>(j);
    xs.clear();
    for (std::size_t e = 0; e < polygon.size(); ++e) {
      const Float2 a = polygon[e];
      const Float2 b = polygon[(e + 1) % polygon.size()];
      if ((a.y <= z && z < b.y) || (b.y <= z && z < a.y))
        xs.push_back(a.x + (z - a.y) / (b.y - a.y) * (b.x - a.x));
    }
    std::sort(xs.begin(), xs.end());
    const std::size_t row = static_cast<std::size_t>(j) * cols;
    for (std::size_t n = 0; n + 1 < xs.size(); n += 2) {
      const auto from =
          std::max<std::int64_t>(saturatingCast<std::int64_t>(std::ceil((xs[n] - origin.x) / cell)), 0);
      const auto to = std::min<std::int64_t>(
          saturatingCast<std::int64_t>(std::floor((xs[n + 1] - origin.x) / cell)), w - 1);
      for (std::int64_t c = from; c <= to; ++c) mask[row + static_cast<std::size_t>(c)] = 0.0f;
    }
  }
  return mask;
}

FieldGrid FieldGrid::build(const RouteMap& route, const WorldPlan& plan, const Course& course,
                           const TerrainWorld* land) {
  // A. The frame: the route and the map's world box with 3 km all round.
  const Float2 lo = route.boundsLo();
  const Float2 hi = route.boundsHi();
  FieldGrid g;
  g.origin = {lo.x - fieldMargin, lo.y - fieldMargin};
  const float width = hi.x + fieldMargin - g.origin.x;
  const float depth = hi.y + fieldMargin - g.origin.y;
  g.cell = fieldSpacing;
  std::int64_t w = fieldSide(width, g.cell, fieldMaxNodes);
  std::int64_t h = fieldSide(depth, g.cell, fieldMaxNodes);
  while (w > fieldMaxNodes || h > fieldMaxNodes || w * h > fieldMaxNodes) {
    g.cell *= 2.0f;
    w = fieldSide(width, g.cell, fieldMaxNodes);
    h = fieldSide(depth, g.cell, fieldMaxNodes);
  }
  g.w = static_cast<int>(w);
  g.h = static_cast<int>(h);
  const std::int64_t bucketCols = fieldSide(width, fieldBucket, fieldMaxBuckets);
  const std::int64_t bucketRows = fieldSide(depth, fieldBucket, fieldMaxBuckets);

  // B. Road samples every 40 m of every line, away from tunnels and bridges.
  std::vector<FieldRoadSample> samples;
  std::vector<FieldBucketEntry> buckets;
  for (const RouteMap::Line& entry : route.lines()) {
    const RoutePolyline& line = *entry.line;
    fieldStations(line, 40.0, [&](double s) {
      const Float2 pos = line.position(s);
      if (land && land->inSpan(pos, 12.0f)) return;
      const std::int64_t col = fieldBucketIndex(pos.x - g.origin.x, bucketCols);
      const std::int64_t row = fieldBucketIndex(pos.y - g.origin.y, bucketRows);
      buckets.emplace_back(row * bucketCols + col, static_cast<std::uint32_t>(samples.size()));
      samples.push_back({pos, line.height(s), fieldSampleWeights(entry.id, s, plan, course)});
    });
  }
  std::sort(buckets.begin(), buckets.end());

  float average = 0.0f;
  Weights sums{};
  for (const FieldRoadSample& sample : samples) {
    average += sample.height;
    for (std::size_t lane = 0; lane < sums.size(); ++lane) sums[lane] += sample.weights[lane];
  }
  if (!samples.empty()) average /= static_cast<float>(samples.size());
  std::size_t topLane = 0;
  for (std::size_t lane = 1; lane <= 8; ++lane) {
    if (sums[lane] > sums[topLane]) topLane = lane;
  }
  Weights defaults{};
  defaults[topLane] = 1.0f;

  // D. The nodes.
  const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  const bool coasts = land && !land->coasts.empty();
  const bool regions = land && !land->regions.empty();
  const std::vector<float> mask = seaMask(route, g.w, g.h, g.origin, g.cell);
  g.base.assign(count, average);
  g.weights.assign(count, defaults);
  g.sea.assign(count, 0.0f);
  g.roadDist.assign(count, fieldNoRoad);
  if (coasts) {
    g.shore.assign(count, fieldShoreLimit);
    g.seaBed.assign(count, -10.0f);
  }
  if (!route.river.empty()) g.riverDist.assign(count, 1e9f);

  const float spread = fieldCut - fieldFullStrength;
  for (int j = 0; j < g.h; ++j) {
    for (int k = 0; k < g.w; ++k) {
      const std::size_t n =
          static_cast<std::size_t>(j) * static_cast<std::size_t>(g.w) + static_cast<std::size_t>(k);
      const Float2 p{g.origin.x + g.cell * static_cast<float>(k),
                     g.origin.y + g.cell * static_cast<float>(j)};

      // 1. Spread from the road samples over a faint prior of the averages.
      float total = fieldPrior;
      float heightSum = average * fieldPrior;
      Weights weightSum{};
      for (std::size_t lane = 0; lane < weightSum.size(); ++lane)
        weightSum[lane] = defaults[lane] * fieldPrior;
      float nearest = fieldNoRoad;
      const std::int64_t pr = fieldBucketIndex(p.y - g.origin.y, bucketRows);
      const std::int64_t pc = fieldBucketIndex(p.x - g.origin.x, bucketCols);
      const std::int64_t c0 = std::max<std::int64_t>(pc - fieldBucketReach, 0);
      const std::int64_t c1 = std::min(pc + fieldBucketReach, bucketCols - 1);
      for (std::int64_t r = std::max<std::int64_t>(pr - fieldBucketReach, 0);
           r <= std::min(pr + fieldBucketReach, bucketRows - 1); ++r) {
        const std::int64_t last = r * bucketCols + c1;
        for (auto it =
                 std::lower_bound(buckets.begin(), buckets.end(), FieldBucketEntry{r * bucketCols + c0, 0});
             it != buckets.end() && it->first <= last; ++it) {
          const FieldRoadSample& sample = samples[it->second];
          const float d = plane::length(plane::sub(sample.pos, p));
          if (!(d < fieldCut)) continue;
          const float f = std::clamp((d - fieldFullStrength) / spread, 0.0f, 1.0f);
          const float u = (1.0f - plane::smooth(f)) / (d * d + 3600.0f);
          nearest = std::min(nearest, d);
          total += u;
          heightSum += u * sample.height;
          for (std::size_t lane = 0; lane < weightSum.size(); ++lane)
            weightSum[lane] += u * sample.weights[lane];
        }
      }
      g.base[n] = heightSum / total;
      for (std::size_t lane = 0; lane < weightSum.size(); ++lane)
        g.weights[n][lane] = weightSum[lane] / total;
      g.roadDist[n] = nearest;
      g.sea[n] = mask[n] * g.weights[n][0];

      // 2. Regions decide the biomes where the map has them.
      if (regions) g.weights[n] = land->biomeWeights(p);

      // 3. The coast decides the sea.
      if (coasts) {
        const float shore = land->shoreDistance(p, fieldShoreLimit);
        const float factor = land->coastFactor(p);
        g.shore[n] = shore;
        g.sea[n] = factor < 0.0f ? std::min(-1.6f * factor + 0.35f, 1.0f) : 0.0f;
        if (shore < 0.0f) {
          g.seaBed[n] = land->grid ? land->grid->heightAt(p.x * land->gScale + land->gOffset.x,
                                                          p.y * land->gScale + land->gOffset.y) *
                                         land->relief
                                   : -10.0f;
        } else {
          g.seaBed[n] = -2.6f;
        }
      }

      // 4. The river.
      if (route.river.size() >= 2) {
        float best = std::numeric_limits<float>::infinity();
        for (std::size_t i = 1; i < route.river.size(); ++i)
          best = std::min(best, plane::segmentDistanceSquared(p, route.river[i - 1], route.river[i]));
        g.riverDist[n] = std::sqrt(best);
      }
    }
  }
  return g;
}

}  // namespace rivok
