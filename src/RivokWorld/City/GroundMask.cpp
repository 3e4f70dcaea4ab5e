#include "RivokWorld/City/GroundMask.hpp"

#include "RivokWorld/City/GroundGrid.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rivok {

namespace {

constexpr const char* groundMaskWhat = "ground mask";

}  // namespace

GroundMask::GroundMask(const std::vector<std::vector<Float2>>& rings, float margin, float cellSide)
    : cell(cellSide) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  ground::Bounds bounds{{inf, inf}, {-inf, -inf}, false};
  for (const auto& ring : rings) {
    for (const Float2& p : ring) {
      ground::widen(bounds, p);
    }
  }
  bounds = ground::finish(bounds);
  if (!bounds.any || !(bounds.hi.x > bounds.lo.x)) {
    return;
  }
  ground::checkCellSide(cell, groundMaskWhat);
  const Float2 lo = bounds.lo;
  const Float2 hi = bounds.hi;
  const float pad = margin + cell;
  origin = {lo.x - pad, lo.y - pad};
  w = ground::gridCount(std::ceil((hi.x + pad - origin.x) / cell), groundMaskWhat) + 1;
  h = ground::gridCount(std::ceil((hi.y + pad - origin.y) / cell), groundMaskWhat) + 1;
  ground::checkGridSize(w, h, groundMaskWhat);
  bits.assign(static_cast<std::size_t>(w * h), 0);

  for (const auto& ring : rings) {
    if (ring.size() < 3) {
      continue;
    }
    const ground::Bounds own = ground::boundsOf(ring);
    const Float2 rlo = own.lo;
    const Float2 rhi = own.hi;
    const auto c0 = ground::cellTruncate((rlo.x - margin - origin.x) / cell);
    const auto c1 = ground::cellTruncate((rhi.x + margin - origin.x) / cell);
    const auto r0 = ground::cellTruncate((rlo.y - margin - origin.y) / cell);
    const auto r1 = ground::cellTruncate((rhi.y + margin - origin.y) / cell);
    if (!c0 || !c1 || !r0 || !r1) {
      continue;
    }
    const std::int64_t x0 = std::max<std::int64_t>(*c0, 0);
    const std::int64_t x1 = std::min<std::int64_t>(w - 1, *c1 + 1);
    const std::int64_t y0 = std::max<std::int64_t>(*r0, 0);
    const std::int64_t y1 = std::min<std::int64_t>(h - 1, *r1 + 1);
    for (std::int64_t y = y0; y <= y1; ++y) {
      for (std::int64_t x = x0; x <= x1; ++x) {
        std::uint8_t& bit = bits[static_cast<std::size_t>(y * w + x)];
        if (bit != 0) {
          continue;
        }
        const Float2 c{origin.x + cell * (static_cast<float>(x) + 0.5f),
                       origin.y + cell * (static_cast<float>(y) + 0.5f)};
        if (rlo.x <= c.x && c.x <= rhi.x && rlo.y <= c.y && c.y <= rhi.y && ground::ringContains(ring, c)) {
          bit = 1;
          continue;
        }
        float least = std::numeric_limits<float>::max();
        for (std::size_t k = 0; k < ring.size(); ++k) {
          const Float2 q = ground::closestOnSegment(ring[k], ring[(k + 1) % ring.size()], c);
          least = std::min(least, ground::squaredDistance(q, c));
        }
        if (margin > std::sqrt(least)) {
          bit = 1;
        }
      }
    }
  }
}

bool GroundMask::contains(Float2 p) const {
  const auto x = ground::cellFloor((p.x - origin.x) / cell);
  const auto y = ground::cellFloor((p.y - origin.y) / cell);
  if (!x || !y || *x < 0 || *y < 0 || *x >= w || *y >= h) {
    return false;
  }
  return bits[static_cast<std::size_t>(*y * w + *x)] != 0;
}

}  // namespace rivok
