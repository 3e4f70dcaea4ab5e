#include "RivokWorld/City/GroundPolygon.hpp"

#include "RivokWorld/City/GroundGrid.hpp"

#include <cmath>
#include <limits>
#include <utility>

namespace rivok {

GroundPolygon::GroundPolygon(std::vector<Float2> points, std::string name, std::int64_t tag)
    : pts(std::move(points)), name(std::move(name)), tag(tag) {
  const ground::Bounds bounds = ground::boundsOf(pts);
  lo = bounds.lo;
  hi = bounds.hi;
}

Float2 GroundPolygon::centre() const {
  return {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2};
}

float GroundPolygon::area() const {
  const std::size_t n = pts.size();
  float sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Float2 a = pts[i];
    const Float2 b = pts[(i + 1) % n];
    sum += a.x * b.y - a.y * b.x;
  }
  return 0.5f * sum;
}

bool GroundPolygon::inBounds(Float2 p, float margin) const {
  return lo.x - margin <= p.x && p.x <= hi.x + margin && lo.y - margin <= p.y && p.y <= hi.y + margin;
}

bool GroundPolygon::contains(Float2 p) const {
  if (!(lo.x <= p.x && p.x <= hi.x && lo.y <= p.y && p.y <= hi.y)) {
    return false;
  }
  return ground::ringContains(pts, p);
}

float GroundPolygon::edgeDistance(Float2 p) const {
  float least = std::numeric_limits<float>::max();
  const std::size_t n = pts.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Float2 c = ground::closestOnSegment(pts[i], pts[(i + 1) % n], p);
    const float d2 = ground::squaredDistance(c, p);
    if (d2 < least) {
      least = d2;
    }
  }
  return std::sqrt(least);
}

float GroundPolygon::signedDistance(Float2 p) const {
  const float d = edgeDistance(p);
  return contains(p) ? -d : d;
}

GroundBox boxAround(const std::vector<GroundPolygon>& polys) {
  GroundBox box;
  if (polys.empty()) {
    return box;
  }
  box.lo = polys.front().lo;
  box.hi = polys.front().hi;
  for (const GroundPolygon& poly : polys) {
    box.lo = {std::fmin(box.lo.x, poly.lo.x), std::fmin(box.lo.y, poly.lo.y)};
    box.hi = {std::fmax(box.hi.x, poly.hi.x), std::fmax(box.hi.y, poly.hi.y)};
  }
  return box;
}

}  // namespace rivok
