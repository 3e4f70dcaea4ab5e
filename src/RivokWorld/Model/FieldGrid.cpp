#include "RivokWorld/Model/FieldGrid.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>

#include "RivokPlatform/Numeric/NumericCast.hpp"

namespace rivok {

namespace {

// The four corners of a lattice square and the shares along x and y.
struct FieldCorners {
  std::size_t a = 0;
  std::size_t b = 0;
  std::size_t c = 0;
  std::size_t d = 0;
  float tx = 0;
  float ty = 0;
};

// First along x, then along y, each step rounded on its own.
float fieldLerp(const std::vector<float>& f, const FieldCorners& n) {
  const float low = f[n.a] + n.tx * (f[n.b] - f[n.a]);
  const float high = f[n.c] + n.tx * (f[n.d] - f[n.c]);
  return low + n.ty * (high - low);
}

// A coordinate held to the lattice: 0 at or below the first node (NaN too),
// at most 0.001 short of the last node.
float fieldCoordinate(float offset, float cell, int count) {
  const float f = offset / cell;
  if (!(f > 0.0f)) return 0.0f;
  return std::min(f, static_cast<float>(count - 1) - 0.001f);
}

}  // namespace

FieldGrid::Value FieldGrid::sample(Float2 p) const noexcept {
  Value v;
  v.riverDist = std::numeric_limits<float>::max();
  // A grid that was never filled has no nodes to read: the defaults stand
  // rather than a read past the lists.
  const std::size_t count = w >= 2 && h >= 2 ? static_cast<std::size_t>(w) * static_cast<std::size_t>(h) : 0;
  if (count == 0 || base.size() < count || weights.size() < count || sea.size() < count ||
      roadDist.size() < count)
    return v;

  const float fx = fieldCoordinate(p.x - origin.x, cell, w);
  const float fy = fieldCoordinate(p.y - origin.y, cell, h);
  // On a lattice too wide for single precision, w − 1.001 rounds to w − 1:
  // the square still starts no later than the last but one node.
  const int i = std::min(saturatingCast<int>(fx), w - 2);
  const int j = std::min(saturatingCast<int>(fy), h - 2);
  const auto row = static_cast<std::size_t>(j) * static_cast<std::size_t>(w);
  FieldCorners n;
  n.a = row + static_cast<std::size_t>(i);
  n.b = n.a + 1;
  n.c = n.a + static_cast<std::size_t>(w);
  n.d = n.c + 1;
  n.tx = fx - static_cast<float>(i);
  n.ty = fy - static_cast<float>(j);

  v.base = fieldLerp(base, n);
  for (std::size_t lane = 0; lane < v.weights.size(); ++lane) {
    const float a = weights[n.a][lane];
    const float b = weights[n.b][lane];
    const float c = weights[n.c][lane];
    const float d = weights[n.d][lane];
    const float low = a + n.tx * (b - a);
    const float high = c + n.tx * (d - c);
    v.weights[lane] = low + n.ty * (high - low);
  }
  v.sea = fieldLerp(sea, n);
  v.roadDist = fieldLerp(roadDist, n);
  if (riverDist.size() >= count) v.riverDist = fieldLerp(riverDist, n);
  if (shore.size() >= count && seaBed.size() >= count) {
    v.shore = fieldLerp(shore, n);
    v.seaBed = fieldLerp(seaBed, n);
  }
  return v;
}

}  // namespace rivok
