#include "RivokWorld/City/StreetIndex.hpp"

#include "RivokPlatform/Numeric/NumericCast.hpp"
#include "RivokWorld/City/GroundGrid.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rivok {

namespace {

constexpr const char* streetIndexWhat = "street index";

}  // namespace

StreetIndex::StreetIndex(const std::vector<Street>& streets) {
  for (const Street& street : streets) {
    for (std::size_t k = 1; k < street.line.size(); ++k) {
      a.push_back(street.line[k - 1]);
      b.push_back(street.line[k]);
      halfWidth.push_back(street.halfWidth);
    }
  }
  if (a.empty()) {
    return;
  }
  if (a.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw GroundGridError("street index: too many segments");
  }
  constexpr float inf = std::numeric_limits<float>::infinity();
  ground::Bounds bounds{{inf, inf}, {-inf, -inf}, false};
  for (std::size_t i = 0; i < a.size(); ++i) {
    ground::widen(bounds, a[i]);
    ground::widen(bounds, b[i]);
  }
  bounds = ground::finish(bounds);
  origin = {bounds.lo.x - 20, bounds.lo.y - 20};
  w = std::max<std::int64_t>(
      ground::gridCount(std::ceil((bounds.hi.x + 20 - origin.x) / cell), streetIndexWhat), 1);
  h = std::max<std::int64_t>(
      ground::gridCount(std::ceil((bounds.hi.y + 20 - origin.y) / cell), streetIndexWhat), 1);
  ground::checkGridSize(w, h, streetIndexWhat);

  struct SegmentCells {
    std::int64_t x0, x1, y0, y1;
  };
  std::vector<SegmentCells> spans(a.size(), SegmentCells{0, -1, 0, -1});
  for (std::size_t i = 0; i < a.size(); ++i) {
    // A segment with a NaN end is listed nowhere.
    const auto x0 = ground::cellTruncate((std::min(a[i].x, b[i].x) - origin.x) / cell);
    const auto x1 = ground::cellTruncate((std::max(a[i].x, b[i].x) - origin.x) / cell);
    const auto y0 = ground::cellTruncate((std::min(a[i].y, b[i].y) - origin.y) / cell);
    const auto y1 = ground::cellTruncate((std::max(a[i].y, b[i].y) - origin.y) / cell);
    if (x0 && x1 && y0 && y1 && !std::isnan(a[i].x + b[i].x + a[i].y + b[i].y)) {
      spans[i] = {std::max<std::int64_t>(*x0, 0), std::min(*x1, w - 1), std::max<std::int64_t>(*y0, 0),
                  std::min(*y1, h - 1)};
    }
  }
  ground::fillFlatBuckets(
      static_cast<std::size_t>(w * h),
      [&](const auto& list) {
        for (std::size_t i = 0; i < spans.size(); ++i) {
          const SegmentCells& s = spans[i];
          for (std::int64_t y = s.y0; y <= s.y1; ++y) {
            for (std::int64_t x = s.x0; x <= s.x1; ++x) {
              list(static_cast<std::size_t>(y * w + x), static_cast<std::int32_t>(i));
            }
          }
        }
      },
      cellStart, items, streetIndexWhat);
}

template <class Visit>
void StreetIndex::forEachMet(Float2 p, float r, Visit&& visit) const {
  // A negative radius reaches nothing; without this guard a small one would
  // still visit p's own cell with a positive r².
  if (a.empty() || !ground::finite(p) || !std::isfinite(r) || r < 0) {
    return;
  }
  const auto cx = ground::cellFloor((p.x - origin.x) / cell);
  const auto cy = ground::cellFloor((p.y - origin.y) / cell);
  if (!cx || !cy) {
    return;
  }
  // Rows and columns off the grid are skipped, so the range is clamped
  // rather than walked: a huge radius costs no more than the whole grid.
  const std::int64_t reach = saturatingCast<std::int64_t>(std::ceil(r / cell));
  const std::int64_t y0 = std::max<std::int64_t>(addSaturating(*cy, -reach), 0);
  const std::int64_t y1 = std::min<std::int64_t>(addSaturating(*cy, reach), h - 1);
  const std::int64_t x0 = std::max<std::int64_t>(addSaturating(*cx, -reach), 0);
  const std::int64_t x1 = std::min<std::int64_t>(addSaturating(*cx, reach), w - 1);
  for (std::int64_t y = y0; y <= y1; ++y) {
    for (std::int64_t x = x0; x <= x1; ++x) {
      const auto c = static_cast<std::size_t>(y * w + x);
      for (std::int32_t k = cellStart[c]; k < cellStart[c + 1]; ++k) {
        visit(static_cast<std::size_t>(items[static_cast<std::size_t>(k)]));
      }
    }
  }
}

std::optional<StreetIndex::Hit> StreetIndex::nearestPoint(Float2 p, float r) const {
  std::optional<Hit> answer;
  float best = r * r;
  forEachMet(p, r, [&](std::size_t i) {
    const Float2 c = ground::closestOnSegment(a[i], b[i], p);
    const float d2 = ground::squaredDistance(c, p);
    if (d2 < best) {
      best = d2;
      answer = Hit{c, halfWidth[i]};
    }
  });
  return answer;
}

std::vector<StreetIndex::Piece> StreetIndex::segments(Float2 p, float r) const {
  std::vector<Piece> pieces;
  forEachMet(p, r, [&](std::size_t i) {
    const Float2 d{b[i].x - a[i].x, b[i].y - a[i].y};
    const float len2 = d.x * d.x + d.y * d.y;
    if (!(len2 > 0.000001f)) {
      return;
    }
    float t = ((p.x - a[i].x) * d.x + (p.y - a[i].y) * d.y) / len2;
    t = std::clamp(t, 0.0f, 1.0f);
    const Float2 c{a[i].x + d.x * t, a[i].y + d.y * t};
    const float dist = std::sqrt(ground::squaredDistance(c, p));
    if (!(dist < r)) {
      return;
    }
    for (const Piece& earlier : pieces) {
      if (ground::squaredDistance(earlier.point, c) < 0.0001f && earlier.halfWidth == halfWidth[i]) {
        return;
      }
    }
    const float len = std::sqrt(len2);
    pieces.push_back({c, {d.x / len, d.y / len}, halfWidth[i], dist});
  });
  return pieces;
}

std::optional<StreetIndex::Near> StreetIndex::nearest(Float2 p, float r) const {
  float best = r * r;
  std::optional<std::size_t> chosen;
  forEachMet(p, r, [&](std::size_t i) {
    const Float2 c = ground::closestOnSegment(a[i], b[i], p);
    const float d2 = ground::squaredDistance(c, p);
    if (d2 < best) {
      chosen = i;
      best = d2;
    } else if (chosen && std::fabs(d2 - best) < 0.25f && halfWidth[*chosen] < halfWidth[i]) {
      chosen = i;
      best = d2;
    }
  });
  if (!chosen) {
    return std::nullopt;
  }
  return Near{std::sqrt(best), halfWidth[*chosen]};
}

}  // namespace rivok
