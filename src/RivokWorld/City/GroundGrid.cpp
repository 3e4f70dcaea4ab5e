#include "RivokWorld/City/GroundGrid.hpp"

#include "RivokPlatform/Numeric/NumericCast.hpp"

#include <cmath>
#include <limits>

namespace rivok::ground {

std::int64_t gridCount(float v, const char* what) {
  const auto count = checkedTruncate<std::int64_t>(v);
  if (!count || *count > maxCells) {
    throw GroundGridError(std::string(what) + ": the grid would exceed 40000000 cells");
  }
  return *count;
}

void checkGridSize(std::int64_t w, std::int64_t h, const char* what) {
  if (w > maxCells || h > maxCells || w * h > maxCells) {
    throw GroundGridError(std::string(what) + ": the grid would exceed 40000000 cells");
  }
}

void checkCellSide(float cell, const char* what) {
  if (!std::isfinite(cell) || !(cell > 0)) {
    throw GroundGridError(std::string(what) + ": the cell side must be a positive number");
  }
}

std::optional<std::int64_t> cellTruncate(float v) {
  if (std::isnan(v)) {
    return std::nullopt;
  }
  return saturatingCast<std::int64_t>(v);
}

std::optional<std::int64_t> cellFloor(float v) {
  if (std::isnan(v)) {
    return std::nullopt;
  }
  return saturatingCast<std::int64_t>(std::floor(v));
}

bool finite(Float2 p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}

void widen(Bounds& bounds, Float2 p) {
  // Infinities stand for "nothing seen yet" until finish().
  if (!std::isnan(p.x)) {
    bounds.lo.x = std::fmin(bounds.lo.x, p.x);
    bounds.hi.x = std::fmax(bounds.hi.x, p.x);
  }
  if (!std::isnan(p.y)) {
    bounds.lo.y = std::fmin(bounds.lo.y, p.y);
    bounds.hi.y = std::fmax(bounds.hi.y, p.y);
  }
}

Bounds finish(Bounds bounds) {
  const bool seenX = bounds.lo.x <= bounds.hi.x;
  const bool seenY = bounds.lo.y <= bounds.hi.y;
  if (!seenX) {
    bounds.lo.x = bounds.hi.x = 0;
  }
  if (!seenY) {
    bounds.lo.y = bounds.hi.y = 0;
  }
  bounds.any = seenX && seenY;
  return bounds;
}

Bounds boundsOf(const std::vector<Float2>& pts) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  Bounds bounds{{inf, inf}, {-inf, -inf}, false};
  for (const Float2& p : pts) {
    widen(bounds, p);
  }
  return finish(bounds);
}

bool ringContains(const std::vector<Float2>& pts, Float2 p) {
  bool inside = false;
  const std::size_t n = pts.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const Float2 a = pts[i];
    const Float2 b = pts[j];
    if ((p.y < a.y) != (p.y < b.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) {
      inside = !inside;
    }
  }
  return inside;
}

Float2 closestOnSegment(Float2 a, Float2 b, Float2 p) {
  const Float2 d{b.x - a.x, b.y - a.y};
  const float len2 = d.x * d.x + d.y * d.y;
  float t = ((p.x - a.x) * d.x + (p.y - a.y) * d.y) / std::fmax(len2, 0.000001f);
  if (t <= 0) {
    t = 0;
  } else if (t > 1) {
    t = 1;
  }
  return {a.x + d.x * t, a.y + d.y * t};
}

}  // namespace rivok::ground
