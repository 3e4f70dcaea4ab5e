#include "RivokWorld/Route/RoadIndex.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "RivokPlatform/Numeric/NumericCast.hpp"
#include "RivokWorld/Route/PlaneMath.hpp"
#include "RivokWorld/Route/RouteMap.hpp"

namespace rivok {

namespace {

// Where a point falls on a piece.
struct RoadFoot {
  float d2 = 0;
  float t = 0;
  Float2 foot{};
};

RoadFoot roadFootOn(const RoadIndex& index, std::size_t k, Float2 p) {
  const Float2 a = index.a[k];
  const Float2 ab = plane::sub(index.b[k], a);
  const float t = std::clamp(plane::dot(plane::sub(p, a), ab) / std::max(plane::lengthSquared(ab), 0.000001f),
                             0.0f, 1.0f);
  const Float2 foot = plane::add(a, plane::mul(ab, t));
  return {plane::lengthSquared(plane::sub(foot, p)), t, foot};
}

float roadHeightAt(const RoadIndex& index, std::size_t k, float t) {
  return index.ha[k] + (index.hb[k] - index.ha[k]) * t;
}

float roadSAt(const RoadIndex& index, std::size_t k, float t) {
  return index.s0[k] + 5.0f * t;
}

// Columns or rows of a span at `cell` metres each, at least 1. A span that is
// not a finite number gives 1.
std::int64_t roadGridCount(float span, float cell) {
  const float q = span * (1.0f / cell);
  if (!std::isfinite(q)) return 1;
  return std::max<std::int64_t>(std::int64_t{saturatingCast<std::int32_t>(q)} + 1, 1);
}

// A query's home cell, or nothing for a point that is not on any cell line.
struct RoadHome {
  std::int64_t x = 0;
  std::int64_t y = 0;
};

std::optional<RoadHome> roadHomeOf(const RoadIndex& index, Float2 p) {
  const float fx = std::floor((p.x - index.origin.x) / index.cell);
  const float fy = std::floor((p.y - index.origin.y) / index.cell);
  if (!std::isfinite(fx) || !std::isfinite(fy)) return std::nullopt;
  return RoadHome{saturatingCast<std::int32_t>(fx), saturatingCast<std::int32_t>(fy)};
}

bool roadRadiusUsable(float r) {
  return std::isfinite(r) && r >= 0.0f;
}

// Cells a radius reaches: ⌈x / cell⌉, saturated.
std::int64_t roadReach(float x, float cell) {
  return saturatingCast<std::int32_t>(std::ceil(x / cell));
}

// Calls visit(piece) for every piece in the cells within `reach` of home, rows
// then columns ascending, clipped to the grid.
template <class Visit>
void roadVisitSquare(const RoadIndex& index, RoadHome home, std::int64_t reach, Visit visit) {
  const std::int64_t y0 = std::max<std::int64_t>(home.y - reach, 0);
  const std::int64_t y1 = std::min<std::int64_t>(home.y + reach, index.h - 1);
  const std::int64_t x0 = std::max<std::int64_t>(home.x - reach, 0);
  const std::int64_t x1 = std::min<std::int64_t>(home.x + reach, index.w - 1);
  for (std::int64_t y = y0; y <= y1; ++y) {
    for (std::int64_t x = x0; x <= x1; ++x) {
      const auto c = static_cast<std::size_t>(y * index.w + x);
      for (std::int32_t i = index.cellStart[c]; i < index.cellStart[c + 1]; ++i) {
        visit(static_cast<std::size_t>(index.items[static_cast<std::size_t>(i)]));
      }
    }
  }
}

}  // namespace

RoadIndex::RoadIndex() : cellStart{0, 0} {}

RoadIndex::RoadIndex(const RouteMap& map, float margin) {
  Float2 lo = map.lo;
  Float2 hi = map.hi;
  if (map.worldLo) lo = {std::fmin(lo.x, map.worldLo->x), std::fmin(lo.y, map.worldLo->y)};
  if (map.worldHi) hi = {std::fmax(hi.x, map.worldHi->x), std::fmax(hi.y, map.worldHi->y)};
  origin = {lo.x - margin, lo.y - margin};
  const Float2 span{hi.x + margin - origin.x, hi.y + margin - origin.y};
  std::int64_t columns = roadGridCount(span.x, cell);
  std::int64_t rows = roadGridCount(span.y, cell);
  // Power-of-two cells keep the reciprocal exact, so 32 m cells read the same.
  while (columns * rows > maxCells) {
    cell *= 2.0f;
    columns = roadGridCount(span.x, cell);
    rows = roadGridCount(span.y, cell);
  }
  w = static_cast<int>(columns);
  h = static_cast<int>(rows);

  for (const RouteMap::Line& entry : map.lines()) {
    const std::optional<std::int16_t> id = narrowCast<std::int16_t>(entry.id);
    const RoutePolyline& polyline = *entry.line;
    if (!id || polyline.h.size() < polyline.xz.size() || polyline.xz.size() < 2) continue;
    const std::size_t n = polyline.xz.size();
    // Piece numbers are 32-bit.
    if (a.size() + (n - 1) > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) break;
    for (std::size_t j = 0; j + 1 < n; ++j) {
      a.push_back(polyline.xz[j]);
      b.push_back(polyline.xz[j + 1]);
      ha.push_back(polyline.h[j]);
      hb.push_back(polyline.h[j + 1]);
      line.push_back(*id);
      s0.push_back(static_cast<float>(5.0 * static_cast<double>(j)));
    }
  }

  const std::size_t cells = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  std::vector<std::size_t> home(a.size());
  for (std::size_t k = 0; k < a.size(); ++k) {
    const Float2 mid = plane::div(plane::add(a[k], b[k]), 2.0f);
    const std::int64_t column =
        std::clamp<std::int64_t>(saturatingCast<std::int64_t>((mid.x - origin.x) / cell), 0, w - 1);
    const std::int64_t row =
        std::clamp<std::int64_t>(saturatingCast<std::int64_t>((mid.y - origin.y) / cell), 0, h - 1);
    home[k] = static_cast<std::size_t>(row * w + column);
  }
  cellStart.assign(cells + 1, 0);
  for (const std::size_t c : home) ++cellStart[c + 1];
  for (std::size_t c = 0; c < cells; ++c) cellStart[c + 1] += cellStart[c];
  std::vector<std::int32_t> next(cellStart.begin(), cellStart.end() - 1);
  items.assign(a.size(), 0);
  for (std::size_t k = 0; k < a.size(); ++k) {
    items[static_cast<std::size_t>(next[home[k]]++)] = static_cast<std::int32_t>(k);
  }
}

std::optional<RoadIndex::Hit> RoadIndex::nearest(Float2 p, float within) const {
  const std::optional<RoadHome> home = roadHomeOf(*this, p);
  if (!home || !roadRadiusUsable(within)) return std::nullopt;
  const std::int64_t rings = roadReach(within + 3.0f, cell);
  // Rings past the farthest grid cell hold nothing.
  const std::int64_t farthest = std::max(
      {std::abs(home->x), std::abs(home->x - (w - 1)), std::abs(home->y), std::abs(home->y - (h - 1))});
  float best = within * within;
  std::optional<std::size_t> found;
  RoadFoot bestFoot;
  auto consider = [&](std::size_t k) {
    const RoadFoot f = roadFootOn(*this, k, p);
    if (f.d2 < best) {
      best = f.d2;
      bestFoot = f;
      found = k;
    }
  };
  auto visitCell = [&](std::int64_t x, std::int64_t y) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    const auto c = static_cast<std::size_t>(y * w + x);
    for (std::int32_t i = cellStart[c]; i < cellStart[c + 1]; ++i)
      consider(static_cast<std::size_t>(items[static_cast<std::size_t>(i)]));
  };
  for (std::int64_t i = 0; i <= std::min(rings, farthest); ++i) {
    for (std::int64_t y = std::max<std::int64_t>(home->y - i, 0);
         y <= std::min<std::int64_t>(home->y + i, h - 1); ++y) {
      if (y == home->y - i || y == home->y + i) {
        for (std::int64_t x = std::max<std::int64_t>(home->x - i, 0);
             x <= std::min<std::int64_t>(home->x + i, w - 1); ++x) {
          visitCell(x, y);
        }
      } else {
        visitCell(home->x - i, y);
        visitCell(home->x + i, y);
      }
    }
    const float clear = cell * static_cast<float>(i) - 3.0f;
    if (found && clear > 0.0f && best < clear * clear) break;
  }
  if (!found) return std::nullopt;
  const std::size_t k = *found;
  const Float2 ab = plane::sub(b[k], a[k]);
  const float length = plane::length(ab);
  const Float2 direction = length > 0.00001f ? plane::div(ab, length) : Float2{0.0f, -1.0f};
  Hit hit;
  hit.dist = std::sqrt(best);
  hit.height = roadHeightAt(*this, k, bestFoot.t);
  hit.line = line[k];
  hit.s = roadSAt(*this, k, bestFoot.t);
  hit.side = plane::dot(plane::sub(p, bestFoot.foot), Float2{-direction.y, direction.x});
  hit.direction = direction;
  hit.foot = bestFoot.foot;
  return hit;
}

std::optional<float> RoadIndex::lowestHeight(Float2 p, float within) const {
  const std::optional<RoadHome> home = roadHomeOf(*this, p);
  if (!home || !roadRadiusUsable(within)) return std::nullopt;
  const float limit = within * within;
  std::optional<float> lowest;
  roadVisitSquare(*this, *home, roadReach(within, cell), [&](std::size_t k) {
    const RoadFoot f = roadFootOn(*this, k, p);
    if (!(f.d2 < limit)) return;
    const float height = roadHeightAt(*this, k, f.t);
    if (!lowest || height < *lowest) lowest = height;
  });
  return lowest;
}

std::optional<float> RoadIndex::lowestPass(Float2 p, float within) const {
  const std::optional<RoadHome> home = roadHomeOf(*this, p);
  if (!home || !roadRadiusUsable(within)) return std::nullopt;
  const std::int64_t reach = roadReach(within, cell);
  float best = within * within;
  std::optional<std::size_t> nearestPiece;
  float nearestT = 0;
  roadVisitSquare(*this, *home, reach, [&](std::size_t k) {
    const RoadFoot f = roadFootOn(*this, k, p);
    if (f.d2 < best) {
      best = f.d2;
      nearestPiece = k;
      nearestT = f.t;
    }
  });
  if (!nearestPiece) return std::nullopt;
  const int ownLine = line[*nearestPiece];
  const float ownS = roadSAt(*this, *nearestPiece, nearestT);
  float lowest = roadHeightAt(*this, *nearestPiece, nearestT);
  const float limit = within * within;
  roadVisitSquare(*this, *home, reach, [&](std::size_t k) {
    const RoadFoot f = roadFootOn(*this, k, p);
    if (!(f.d2 < limit)) return;
    if (line[k] == ownLine && std::fabs(roadSAt(*this, k, f.t) - ownS) < 20.0f) return;
    lowest = std::min(lowest, roadHeightAt(*this, k, f.t));
  });
  return lowest;
}

std::optional<RoadIndex::OtherHit> RoadIndex::otherRoadHit(Float2 p, float within, int ownLine, float ownS,
                                                           float span, std::optional<float> period) const {
  const std::optional<RoadHome> home = roadHomeOf(*this, p);
  if (!home || !roadRadiusUsable(within)) return std::nullopt;
  float best = within * within;
  std::optional<OtherHit> hit;
  roadVisitSquare(*this, *home, roadReach(within, cell) + 1, [&](std::size_t k) {
    if (line[k] == ownLine) {
      float along = std::fabs(s0[k] - ownS);
      // The shorter way round a wrapping lap.
      if (period && *period - along < along) along = *period - along;
      if (along < span) return;
    }
    const RoadFoot f = roadFootOn(*this, k, p);
    if (f.d2 < best) {
      best = f.d2;
      hit = OtherHit{line[k], roadSAt(*this, k, f.t), 0.0f};
    }
  });
  if (hit) hit->dist = std::sqrt(best);
  return hit;
}

std::optional<float> RoadIndex::otherRoad(Float2 p, float within, int ownLine, float ownS, float span,
                                          std::optional<float> period) const {
  const std::optional<OtherHit> hit = otherRoadHit(p, within, ownLine, ownS, span, period);
  if (!hit) return std::nullopt;
  return hit->dist;
}

std::vector<RoadIndex::Piece> RoadIndex::pieces(Float2 p, float within) const {
  std::vector<Piece> out;
  const std::optional<RoadHome> home = roadHomeOf(*this, p);
  if (!home || !roadRadiusUsable(within)) return out;
  const float limit = within * within;
  roadVisitSquare(*this, *home, roadReach(within, cell) + 1, [&](std::size_t k) {
    const RoadFoot f = roadFootOn(*this, k, p);
    if (f.d2 < limit)
      out.push_back({line[k], roadSAt(*this, k, f.t), roadHeightAt(*this, k, f.t), std::sqrt(f.d2)});
  });
  return out;
}

std::optional<float> RoadIndex::blendedHeight(Float2 p, float within) const {
  const std::optional<RoadHome> home = roadHomeOf(*this, p);
  if (!home || !roadRadiusUsable(within)) return std::nullopt;
  const float limit = within * within;
  float weighted = 0;
  float weights = 0;
  bool any = false;
  roadVisitSquare(*this, *home, roadReach(within + 3.0f, cell), [&](std::size_t k) {
    const RoadFoot f = roadFootOn(*this, k, p);
    if (!(f.d2 < limit)) return;
    const float weight = 1.0f / (f.d2 + 60.0f);
    weighted += weight * roadHeightAt(*this, k, f.t);
    weights += weight;
    any = true;
  });
  if (!any) return std::nullopt;
  return weighted / weights;
}

}  // namespace rivok
