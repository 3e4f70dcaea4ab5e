#include "RivokWorld/City/PolygonIndex.hpp"

#include "RivokWorld/City/GroundGrid.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <utility>

namespace rivok {

namespace {

constexpr const char* polygonIndexWhat = "polygon index";

struct PolygonCells {
  std::int64_t x0, x1, y0, y1;
};

}  // namespace

PolygonIndex::PolygonIndex(std::vector<GroundPolygon> polygons, float cellSide)
    : polys(std::move(polygons)), cell(cellSide) {
  ground::checkCellSide(cell, polygonIndexWhat);
  if (polys.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw GroundGridError("polygon index: too many polygons");
  }
  const GroundBox box = boxAround(polys);
  const Float2 lo = box.lo;
  const Float2 hi = box.hi;
  origin = lo;
  w = std::max<std::int64_t>(ground::gridCount((hi.x - lo.x) / cell, polygonIndexWhat) + 1, 1);
  h = std::max<std::int64_t>(ground::gridCount((hi.y - lo.y) / cell, polygonIndexWhat) + 1, 1);
  ground::checkGridSize(w, h, polygonIndexWhat);

  std::vector<std::optional<PolygonCells>> spans;
  spans.reserve(polys.size());
  for (const GroundPolygon& poly : polys) {
    const auto x0 = ground::cellTruncate((poly.lo.x - origin.x) / cell);
    const auto x1 = ground::cellTruncate((poly.hi.x - origin.x) / cell);
    const auto y0 = ground::cellTruncate((poly.lo.y - origin.y) / cell);
    const auto y1 = ground::cellTruncate((poly.hi.y - origin.y) / cell);
    if (!x0 || !x1 || !y0 || !y1) {
      spans.emplace_back();
      continue;
    }
    const PolygonCells cells{std::max<std::int64_t>(*x0, 0), std::min(*x1, w - 1),
                             std::max<std::int64_t>(*y0, 0), std::min(*y1, h - 1)};
    if (cells.x1 < cells.x0 || cells.y1 < cells.y0) {
      spans.emplace_back();
    } else {
      spans.emplace_back(cells);
    }
  }

  ground::fillFlatBuckets(
      static_cast<std::size_t>(w * h),
      [&](const auto& list) {
        for (std::size_t j = 0; j < spans.size(); ++j) {
          const auto& span = spans[j];
          if (!span) {
            continue;
          }
          for (std::int64_t y = span->y0; y <= span->y1; ++y) {
            for (std::int64_t x = span->x0; x <= span->x1; ++x) {
              list(static_cast<std::size_t>(y * w + x), static_cast<std::int32_t>(j));
            }
          }
        }
      },
      cellStart, items, polygonIndexWhat);
}

std::optional<PolygonIndex::CellRange> PolygonIndex::cellsNear(Float2 p, float margin) const {
  if (polys.empty() || !ground::finite(p) || !std::isfinite(margin)) {
    return std::nullopt;
  }
  const auto x0 = ground::cellTruncate((p.x - margin - origin.x) / cell);
  const auto x1 = ground::cellTruncate((p.x + margin - origin.x) / cell);
  const auto y0 = ground::cellTruncate((p.y - margin - origin.y) / cell);
  const auto y1 = ground::cellTruncate((p.y + margin - origin.y) / cell);
  if (!x0 || !x1 || !y0 || !y1 || *x1 < 0 || *y1 < 0 || *x0 >= w || *y0 >= h) {
    return std::nullopt;
  }
  return CellRange{std::max<std::int64_t>(*x0, 0), std::min(*x1, w - 1), std::max<std::int64_t>(*y0, 0),
                   std::min(*y1, h - 1)};
}

std::vector<std::int32_t> PolygonIndex::candidates(Float2 p, float margin) const {
  std::vector<std::int32_t> found;
  // Lists are short; a set only pays once many polygons are near.
  std::unordered_set<std::int32_t> seen;
  forEachCandidate(p, margin, [&](std::int32_t entry) {
    if (found.size() < 32) {
      if (std::find(found.begin(), found.end(), entry) != found.end()) {
        return;
      }
    } else {
      if (seen.empty()) {
        seen.insert(found.begin(), found.end());
      }
      if (!seen.insert(entry).second) {
        return;
      }
    }
    found.push_back(entry);
  });
  return found;
}

std::optional<std::int64_t> PolygonIndex::first(Float2 p) const {
  const auto range = cellsNear(p, 0);
  if (!range) {
    return std::nullopt;
  }
  for (const std::int32_t entry : bucket(range->x0, range->y0)) {
    if (polys[static_cast<std::size_t>(entry)].contains(p)) {
      return entry;
    }
  }
  return std::nullopt;
}

float PolygonIndex::signedDistance(Float2 p, float band) const {
  float result = band;
  forEachCandidate(p, band, [&](std::int32_t entry) {
    const GroundPolygon& poly = polys[static_cast<std::size_t>(entry)];
    if (!poly.inBounds(p, band)) {
      return;
    }
    float d = poly.edgeDistance(p);
    if (poly.inBounds(p, 0) && !poly.pts.empty() && ground::ringContains(poly.pts, p)) {
      d = -d;
    }
    result = std::min(result, d);
  });
  return result;
}

}  // namespace rivok
