#include "RivokWorld/City/DistanceField.hpp"

#include "RivokPlatform/Numeric/NumericCast.hpp"
#include "RivokWorld/City/GroundGrid.hpp"

#include <algorithm>
#include <cmath>

namespace rivok {

namespace {

constexpr const char* distanceFieldWhat = "distance field";

}  // namespace

DistanceField::DistanceField(const std::vector<GroundPolygon>& polys, float bandWidth, float cellSide)
    : cell(cellSide), band(bandWidth) {
  ground::checkCellSide(cell, distanceFieldWhat);
  const GroundBox box = boxAround(polys);
  const Float2 lo = box.lo;
  const Float2 hi = box.hi;
  const float pad = band + cell;
  origin = {lo.x - pad, lo.y - pad};
  w = std::max<std::int64_t>(ground::gridCount((hi.x + pad - origin.x) / cell, distanceFieldWhat) + 2, 2);
  h = std::max<std::int64_t>(ground::gridCount((hi.y + pad - origin.y) / cell, distanceFieldWhat) + 2, 2);
  ground::checkGridSize(w, h, distanceFieldWhat);
  const auto count = static_cast<std::size_t>(w * h);

  // Inside marks by scanlines; marks toggle, so overlaps and holes are outside.
  std::vector<std::uint8_t> inside(count, 0);
  std::vector<float> crossings;
  for (const GroundPolygon& poly : polys) {
    const auto r0 = ground::cellTruncate((poly.lo.y - origin.y) / cell);
    const auto r1 = ground::cellTruncate((poly.hi.y - origin.y) / cell);
    if (!r0 || !r1) {
      continue;
    }
    const std::int64_t y0 = std::max<std::int64_t>(*r0, 0);
    const std::int64_t y1 = std::min<std::int64_t>(h - 1, addSaturating<std::int64_t>(*r1, 1));
    const std::size_t n = poly.pts.size();
    for (std::int64_t j = y0; j <= y1; ++j) {
      const float z = origin.y + cell * static_cast<float>(j);
      crossings.clear();
      for (std::size_t k = 0; k < n; ++k) {
        const Float2 a = poly.pts[k];
        const Float2 b = poly.pts[(k + 1) % n];
        if ((z < a.y) != (z < b.y)) {
          crossings.push_back(a.x + (z - a.y) * (b.x - a.x) / (b.y - a.y));
        }
      }
      std::sort(crossings.begin(), crossings.end());
      for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
        const auto c0 = ground::cellTruncate((crossings[k] - origin.x) / cell);
        const auto c1 = ground::cellTruncate((crossings[k + 1] - origin.x) / cell);
        if (!c0 || !c1) {
          continue;
        }
        const std::int64_t x0 = std::max<std::int64_t>(addSaturating<std::int64_t>(*c0, 1), 0);
        const std::int64_t x1 = std::min<std::int64_t>(w - 1, *c1);
        for (std::int64_t i = x0; i <= x1; ++i) {
          inside[static_cast<std::size_t>(j * w + i)] ^= 1;
        }
      }
    }
  }

  // Distances: each edge touches only the samples within R of its bounds.
  values.assign(count, band);
  const std::int64_t reach = addSaturating<std::int64_t>(saturatingCast<std::int64_t>(band / cell), 1);
  for (const GroundPolygon& poly : polys) {
    const std::size_t n = poly.pts.size();
    for (std::size_t k = 0; k < n; ++k) {
      const Float2 a = poly.pts[k];
      const Float2 b = poly.pts[(k + 1) % n];
      const auto c0 = ground::cellTruncate((std::min(a.x, b.x) - origin.x) / cell);
      const auto c1 = ground::cellTruncate((std::max(a.x, b.x) - origin.x) / cell);
      const auto r0 = ground::cellTruncate((std::min(a.y, b.y) - origin.y) / cell);
      const auto r1 = ground::cellTruncate((std::max(a.y, b.y) - origin.y) / cell);
      if (!c0 || !c1 || !r0 || !r1) {
        continue;
      }
      const std::int64_t x0 = std::max<std::int64_t>(addSaturating<std::int64_t>(*c0, -reach), 0);
      const std::int64_t x1 = std::min<std::int64_t>(w - 1, addSaturating<std::int64_t>(*c1, reach));
      const std::int64_t y0 = std::max<std::int64_t>(addSaturating<std::int64_t>(*r0, -reach), 0);
      const std::int64_t y1 = std::min<std::int64_t>(h - 1, addSaturating<std::int64_t>(*r1, reach));
      const Float2 d{b.x - a.x, b.y - a.y};
      const float len2 = std::fmax(d.x * d.x + d.y * d.y, 0.000001f);
      for (std::int64_t j = y0; j <= y1; ++j) {
        for (std::int64_t i = x0; i <= x1; ++i) {
          const Float2 q{origin.x + cell * static_cast<float>(i), origin.y + cell * static_cast<float>(j)};
          const float t = std::clamp((d.x * (q.x - a.x) + d.y * (q.y - a.y)) / len2, 0.0f, 1.0f);
          const Float2 c{a.x + d.x * t, a.y + d.y * t};
          float& value = values[static_cast<std::size_t>(j * w + i)];
          value = std::min(value, std::sqrt(ground::squaredDistance(q, c)));
        }
      }
    }
  }

  for (std::size_t s = 0; s < count; ++s) {
    if (inside[s] != 0) {
      values[s] = -values[s];
    }
  }
}

float DistanceField::value(Float2 p) const {
  const float gx = (p.x - origin.x) / cell;
  const float gy = (p.y - origin.y) / cell;
  if (!(gx >= 0 && gx < static_cast<float>(w - 1) && gy >= 0 && gy < static_cast<float>(h - 1))) {
    return band;
  }
  const auto ix = saturatingCast<std::int64_t>(gx);
  const auto iy = saturatingCast<std::int64_t>(gy);
  // float(w - 1) may round up for huge grids; stay on the samples.
  if (ix + 1 >= w || iy + 1 >= h) {
    return band;
  }
  const float fx = gx - static_cast<float>(ix);
  const float fy = gy - static_cast<float>(iy);
  const auto at = [&](std::int64_t i, std::int64_t j) { return values[static_cast<std::size_t>(j * w + i)]; };
  const float A = at(ix, iy);
  const float B = at(ix + 1, iy);
  const float C = at(ix, iy + 1);
  const float D = at(ix + 1, iy + 1);
  const float top = A + fx * (B - A);
  const float bottom = C + fx * (D - C);
  return top + fy * (bottom - top);
}

}  // namespace rivok
