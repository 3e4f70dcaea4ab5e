#include "RivokWorld/Terrain/CoastIndex.hpp"

#include <algorithm>
#include <cmath>

#include "RivokWorld/City/GroundGrid.hpp"
#include "RivokWorld/Route/PlaneMath.hpp"

namespace rivok {

namespace {

constexpr std::int32_t coastPointBits = 20;

// The indexed part of the rings: the limits of the item and holder types.
std::vector<GroundPolygon> coastRingsWithinLimits(std::vector<GroundPolygon> rings) {
  if (rings.size() > CoastIndex::maxRings) rings.resize(CoastIndex::maxRings);
  for (GroundPolygon& ring : rings) {
    if (ring.pts.size() > CoastIndex::maxPoints) {
      ring.pts.resize(CoastIndex::maxPoints);
      const ground::Bounds box = ground::finish(ground::boundsOf(ring.pts));
      ring.lo = box.lo;
      ring.hi = box.hi;
    }
  }
  return rings;
}

bool coastBoxHolds(const GroundPolygon& ring, Float2 p) {
  return ring.lo.x <= p.x && p.x <= ring.hi.x && ring.lo.y <= p.y && p.y <= ring.hi.y;
}

// Grid sides for a cell size; (0, 0) when they are not finite counts.
std::pair<std::int64_t, std::int64_t> coastGridSides(Float2 lo, Float2 hi, float c) {
  const float sx = std::floor((hi.x - lo.x + 6.0f * c) / c);
  const float sy = std::floor((hi.y - lo.y + 6.0f * c) / c);
  if (!std::isfinite(sx) || !std::isfinite(sy) || sx > 2.0e9f || sy > 2.0e9f) return {0, 0};
  return {std::max<std::int64_t>(static_cast<std::int64_t>(sx) + 1, 1),
          std::max<std::int64_t>(static_cast<std::int64_t>(sy) + 1, 1)};
}

}  // namespace

CoastIndex::CoastIndex(std::vector<GroundPolygon> input, float requestedCell)
    : rings(coastRingsWithinLimits(std::move(input))) {
  // A ring whose box is not finite would ask for an endless grid: it stays
  // in its place, emptied, so ring numbers still match the caller's list.
  for (GroundPolygon& ring : rings) {
    if (!ground::finite(ring.lo) || !ground::finite(ring.hi)) ring = GroundPolygon{};
  }
  const GroundBox box = boxAround(rings);
  Float2 lo = box.lo;
  Float2 hi = box.hi;

  cell = std::isfinite(requestedCell) ? std::max(requestedCell, 1.0f) : 1.0f;
  std::pair<std::int64_t, std::int64_t> sides = coastGridSides(lo, hi, cell);
  while (sides.first == 0 || sides.first * sides.second > maxCells) {
    cell *= 2.0f;
    if (!std::isfinite(cell)) {
      // Boxes near the float range's ends: nothing can be indexed.
      for (GroundPolygon& ring : rings) ring = GroundPolygon{};
      lo = hi = Float2{0, 0};
      cell = 1.0f;
    }
    sides = coastGridSides(lo, hi, cell);
  }
  w = static_cast<std::int32_t>(sides.first);
  h = static_cast<std::int32_t>(sides.second);
  origin = {lo.x - 3.0f * cell, lo.y - 3.0f * cell};
  const std::size_t cells = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  segs.assign(cells, {});
  holder.assign(cells, outside);

  for (std::size_t r = 0; r < rings.size(); ++r) {
    const std::vector<Float2>& pts = rings[r].pts;
    const std::size_t n = pts.size();
    for (std::size_t k = 0; k < n; ++k) {
      const Float2 a = pts[k];
      const Float2 b = pts[(k + 1) % n];
      const auto x0 = ground::cellTruncate((std::min(a.x, b.x) - origin.x) / cell);
      const auto x1 = ground::cellTruncate((std::max(a.x, b.x) - origin.x) / cell);
      const auto y0 = ground::cellTruncate((std::min(a.y, b.y) - origin.y) / cell);
      const auto y1 = ground::cellTruncate((std::max(a.y, b.y) - origin.y) / cell);
      if (!x0 || !x1 || !y0 || !y1) continue;  // a NaN point lists no edge
      const auto item = static_cast<std::int32_t>((r << coastPointBits) + k);
      for (std::int64_t j = std::max<std::int64_t>(*y0, 0); j <= std::min<std::int64_t>(h - 1, *y1); ++j) {
        for (std::int64_t i = std::max<std::int64_t>(*x0, 0); i <= std::min<std::int64_t>(w - 1, *x1); ++i) {
          segs[static_cast<std::size_t>(j * w + i)].push_back(item);
        }
      }
    }
  }

  const float near = 0.75f * cell;
  const float nearSquared = near * near;
  for (std::int32_t j = 0; j < h; ++j) {
    for (std::int32_t i = 0; i < w; ++i) {
      const Float2 m{origin.x + cell * (static_cast<float>(i) + 0.5f),
                     origin.y + cell * (static_cast<float>(j) + 0.5f)};
      bool edgeNear = false;
      for (std::int32_t nj = std::max(j - 1, 0); nj <= std::min(j + 1, h - 1) && !edgeNear; ++nj) {
        for (std::int32_t ni = std::max(i - 1, 0); ni <= std::min(i + 1, w - 1) && !edgeNear; ++ni) {
          for (std::int32_t item : segs[static_cast<std::size_t>(nj) * static_cast<std::size_t>(w) +
                                        static_cast<std::size_t>(ni)]) {
            if (edgeDistanceSquared(item, m) < nearSquared) {
              edgeNear = true;
              break;
            }
          }
        }
      }
      std::int16_t value = outside;
      if (edgeNear) {
        value = mixed;
      } else {
        for (std::size_t r = 0; r < rings.size(); ++r) {
          if (ringHolds(r, m)) {
            value = static_cast<std::int16_t>(r);
            break;
          }
        }
      }
      holder[static_cast<std::size_t>(j) * static_cast<std::size_t>(w) + static_cast<std::size_t>(i)] = value;
    }
  }
}

bool CoastIndex::ringHolds(std::size_t r, Float2 p) const {
  return coastBoxHolds(rings[r], p) && ground::ringContains(rings[r].pts, p);
}

float CoastIndex::edgeDistanceSquared(std::int32_t item, Float2 p) const {
  const auto r = static_cast<std::size_t>(item >> coastPointBits);
  const auto k = static_cast<std::size_t>(item & ((std::int32_t{1} << coastPointBits) - 1));
  const std::vector<Float2>& pts = rings[r].pts;
  return plane::segmentDistanceSquared(p, pts[k], pts[(k + 1) % pts.size()]);
}

std::optional<std::pair<std::int32_t, std::int32_t>> CoastIndex::cellOf(Float2 p) const {
  const float ux = (p.x - origin.x) / cell;
  const float uy = (p.y - origin.y) / cell;
  // Written so that NaN falls outside.
  if (!(ux >= 0.0f) || !(uy >= 0.0f) || !(ux < static_cast<float>(w)) || !(uy < static_cast<float>(h))) {
    return std::nullopt;
  }
  return std::pair{std::min(static_cast<std::int32_t>(ux), w - 1),
                   std::min(static_cast<std::int32_t>(uy), h - 1)};
}

std::optional<std::size_t> CoastIndex::ring(Float2 p) const {
  const auto at = cellOf(p);
  if (!at) return std::nullopt;
  const std::int16_t held = holder[static_cast<std::size_t>(at->second) * static_cast<std::size_t>(w) +
                                   static_cast<std::size_t>(at->first)];
  if (held >= 0) return static_cast<std::size_t>(held);
  if (held == outside) return std::nullopt;
  for (std::size_t r = 0; r < rings.size(); ++r) {
    if (ringHolds(r, p)) return r;
  }
  return std::nullopt;
}

std::optional<float> CoastIndex::edgeDistance(Float2 p, std::optional<std::size_t> ringFilter,
                                              float limit) const {
  const auto reach = ground::cellTruncate(std::ceil(limit / cell));
  const auto gx = ground::cellFloor((p.x - origin.x) / cell);
  const auto gy = ground::cellFloor((p.y - origin.y) / cell);
  if (!reach || !gx || !gy || *reach < 0) return std::nullopt;
  // Held far inside the 64-bit range so the sums below cannot overflow; a
  // grid has fewer than 2^31 columns, so the answers stay the same.
  constexpr std::int64_t far = std::int64_t{1} << 40;
  const std::int64_t r = std::min(*reach, far);
  const std::int64_t cx = std::clamp(*gx, -2 * far, 2 * far);
  const std::int64_t cy = std::clamp(*gy, -2 * far, 2 * far);
  if (cx + r < 0 || cy + r < 0 || cx - r >= w || cy - r >= h) return std::nullopt;
  float best = limit * limit;
  bool found = false;
  for (std::int64_t j = std::max<std::int64_t>(cy - r, 0); j <= std::min<std::int64_t>(h - 1, cy + r); ++j) {
    for (std::int64_t i = std::max<std::int64_t>(cx - r, 0); i <= std::min<std::int64_t>(w - 1, cx + r);
         ++i) {
      for (std::int32_t item : segs[static_cast<std::size_t>(j * w + i)]) {
        if (ringFilter && static_cast<std::size_t>(item >> coastPointBits) != *ringFilter) continue;
        const float d = edgeDistanceSquared(item, p);
        if (d < best) {
          best = d;
          found = true;
        }
      }
    }
  }
  if (!found) return std::nullopt;
  return std::sqrt(best);
}

}  // namespace rivok
