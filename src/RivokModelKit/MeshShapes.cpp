// The primitive solids every procedural prop, building and landscape piece is
// made of, appended to a MeshData.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <utility>

#include "RivokCore/Random/SeededRNG.hpp"
#include "RivokModelKit/MeshData.hpp"
#include "RivokPlatform/Math/PortableSine.hpp"

namespace rivok {

namespace {

// The single-precision value just below π that the ring angles use.
constexpr float shapePi = 3.1415925f;

struct ShapeTurn {
  float s = 0;
  float c = 1;
};

// Sine and cosine that give the same bits on every machine.
ShapeTurn shapeTurn(float angle) {
  const double a = angle;
  return {static_cast<float>(portableSin(a)), static_cast<float>(portableSin(a + std::numbers::pi / 2))};
}

// A local offset turned by yaw about p, as Float4x4::place turns it.
Float3 shapeTurned(Float3 p, ShapeTurn t, float x, float y, float z) {
  return {p.x + (x * t.c + z * t.s), p.y + y, p.z + (-x * t.s + z * t.c)};
}

Float3 shapeCross(Float3 a, Float3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float shapeLength(Float3 v) {
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

Float3 shapeNormalised(Float3 v) {
  return v * (1 / shapeLength(v));
}

Float3 shapeTimes(Float3 a, Float3 b) {
  return {a.x * b.x, a.y * b.y, a.z * b.z};
}

// Vertices alternate bottom b(i) = 2i, top t(i) = 2i + 1 from `first`.
void shapeRingSides(MeshData& mesh, std::uint32_t first, int sides) {
  for (int k = 0; k < sides; ++k) {
    const std::uint32_t b0 = first + static_cast<std::uint32_t>(2 * k);
    const std::uint32_t t0 = b0 + 1;
    const std::uint32_t b1 = b0 + 2;
    const std::uint32_t t1 = b0 + 3;
    mesh.tri(b0, b1, t0);
    mesh.tri(b1, t1, t0);
  }
}

float shapeRingAngle(int i, int sides) {
  return (static_cast<float>(i) / static_cast<float>(sides)) * 2 * shapePi;
}

float shapeEdge(Float2 a, Float2 b, Float2 p) {
  return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

}  // namespace

void MeshData::box(Float3 c, Float3 size, float yaw, Float3 colour, std::optional<Float3> top, Float2 uv) {
  const ShapeTurn t = shapeTurn(yaw);
  const float hx = size.x / 2;
  const float hz = size.z / 2;
  const float xs[4] = {-hx, hx, hx, -hx};
  const float zs[4] = {-hz, -hz, hz, hz};
  const auto bottom = [&](int k) { return shapeTurned(c, t, xs[k], 0, zs[k]); };
  const auto upper = [&](int k) { return shapeTurned(c, t, xs[k], size.y, zs[k]); };
  const auto face = [&](Float3 a, Float3 b, Float3 cc, Float3 d, Float3 shade) {
    const std::uint32_t ia = vertex(a, shade, uv);
    const std::uint32_t ib = vertex(b, shade, uv);
    const std::uint32_t ic = vertex(cc, shade, uv);
    const std::uint32_t id = vertex(d, shade, uv);
    quad(ia, ib, ic, id);
  };
  for (int k = 0; k < 4; ++k) {
    const int n = (k + 1) % 4;
    face(bottom(k), bottom(n), upper(k), upper(n), colour);
  }
  face(upper(0), upper(1), upper(3), upper(2), top.value_or(colour));
}

void MeshData::gable(Float3 base, float width, float depth, float rise, float yaw, Float3 colour,
                     Float3 gableColour, float overhang, Float2 uv) {
  const ShapeTurn t = shapeTurn(yaw);
  const float w = width / 2 + overhang;
  const float d = depth / 2 + overhang;
  for (const float side : {-d, d}) {
    const std::uint32_t a = vertex(shapeTurned(base, t, -w, -0.05f, side), colour, uv);
    const std::uint32_t b = vertex(shapeTurned(base, t, w, -0.05f, side), colour, uv);
    const std::uint32_t c = vertex(shapeTurned(base, t, -w, rise, 0), colour, uv);
    const std::uint32_t e = vertex(shapeTurned(base, t, w, rise, 0), colour, uv);
    quad(a, b, c, e);
  }
  // Where the roof meets the wall, below the ridge by the overhang's share.
  const float h = rise - rise * overhang / (depth / 2 + overhang);
  for (const float x : {-width / 2, width / 2}) {
    const std::uint32_t a = vertex(shapeTurned(base, t, x, 0, -depth / 2), gableColour, uv);
    const std::uint32_t b = vertex(shapeTurned(base, t, x, 0, depth / 2), gableColour, uv);
    const std::uint32_t c = vertex(shapeTurned(base, t, x, h, 0), gableColour, uv);
    tri(a, b, c);
  }
}

void MeshData::prism(Float3 base, float r0, float r1, float height, int sides, Float3 colour,
                     std::optional<Float3> top, Float2 uv, std::optional<Float2> uvTop, float twist,
                     bool cap) {
  if (sides < 0) throw std::invalid_argument("a prism has 0 or more sides");
  const Float3 topColour = top.value_or(colour);
  const Float2 topUv = uvTop.value_or(uv);
  const auto first = static_cast<std::uint32_t>(positions.size());
  for (int i = 0; i <= sides; ++i) {
    const ShapeTurn a = shapeTurn(shapeRingAngle(i, sides) + twist);
    vertex({base.x + r0 * a.c, base.y, base.z + r0 * a.s}, colour, uv);
    vertex({base.x + r1 * a.c, base.y + height, base.z + r1 * a.s}, topColour, topUv);
  }
  shapeRingSides(*this, first, sides);
  if (cap && r1 > 0.001f) {
    const std::uint32_t centre = vertex({base.x, base.y + height, base.z}, topColour, topUv);
    for (int k = 0; k < sides; ++k) {
      const std::uint32_t t0 = first + static_cast<std::uint32_t>(2 * k + 1);
      tri(t0, t0 + 2, centre);
    }
  }
}

void MeshData::frustum(Float3 a, Float3 b, float r0, float r1, int sides, Float3 colour,
                       std::optional<Float3> top, Float2 uv, std::optional<Float2> uvTop) {
  if (sides < 0) throw std::invalid_argument("a frustum has 0 or more sides");
  const Float3 along = b - a;
  const float length = shapeLength(along);
  if (!(length > 0.0001f)) return;
  const Float3 d = along * (1 / length);
  const Float3 h = std::abs(d.y) < 0.9f ? Float3{0, 1, 0} : Float3{1, 0, 0};
  const Float3 u = shapeNormalised(shapeCross(d, h));
  const Float3 w = shapeCross(u, d);
  const Float3 topColour = top.value_or(colour);
  const Float2 topUv = uvTop.value_or(uv);
  const auto first = static_cast<std::uint32_t>(positions.size());
  for (int i = 0; i <= sides; ++i) {
    const ShapeTurn t = shapeTurn(shapeRingAngle(i, sides));
    const Float3 o = u * t.c + w * t.s;
    vertex(a + o * r0, colour, uv);
    vertex(b + o * r1, topColour, topUv);
  }
  shapeRingSides(*this, first, sides);
}

void MeshData::beam(Float3 a, Float3 b, float width, Float3 colour, Float2 uv) {
  const Float3 along = b - a;
  const float length = shapeLength(along);
  if (!(length > 0.0001f)) return;
  const Float3 d = along * (1 / length);
  Float3 s = shapeCross(d, {0, 1, 0});
  s = shapeLength(s) >= 0.1f ? shapeNormalised(s) : shapeNormalised(shapeCross(d, {1, 0, 0}));
  const Float3 u = shapeCross(s, d);
  const float q = width / 2;
  const Float3 offsets[5] = {(s + u) * q, (u - s) * q, (Float3{} - s - u) * q, (s - u) * q, (s + u) * q};
  const auto first = static_cast<std::uint32_t>(positions.size());
  for (const Float3 o : offsets) {
    vertex(a + o, colour, uv);
    vertex(b + o, colour, uv);
  }
  for (std::uint32_t k = 0; k < 4; ++k) {
    const std::uint32_t v = first + 2 * k;
    tri(v, v + 2, v + 1);
    tri(v + 2, v + 3, v + 1);
  }
}

void MeshData::panel(Float3 p0, Float3 p1, Float3 p2, Float3 p3, Float3 colour,
                     const std::array<Float2, 4>& uv, float alpha) {
  const std::uint32_t a = vertex(p0, colour, uv[0], alpha);
  const std::uint32_t b = vertex(p1, colour, uv[1], alpha);
  const std::uint32_t c = vertex(p2, colour, uv[2], alpha);
  const std::uint32_t d = vertex(p3, colour, uv[3], alpha);
  quad(a, b, c, d);
}

void MeshData::cap(const std::vector<Float2>& polygon, float y, Float3 colour, Float2 uv, bool down) {
  if (polygon.size() < 3) return;
  const auto base = static_cast<std::uint32_t>(positions.size());
  for (const Float2 p : polygon) vertex({p.x, y, p.y}, colour, uv);
  const std::size_t count = polygon.size();
  float area = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const Float2 p = polygon[i];
    const Float2 q = polygon[(i + 1) % count];
    area += p.x * q.y - p.y * q.x;
  }
  std::vector<std::uint32_t> list(count);
  for (std::size_t i = 0; i < count; ++i) list[i] = static_cast<std::uint32_t>(i);
  if (area > 0) std::reverse(list.begin(), list.end());
  const auto add = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    if (down) {
      tri(base + a, base + c, base + b);
    } else {
      tri(base + a, base + b, base + c);
    }
  };
  int ears = 0;
  while (list.size() >= 4 && ears < 4000) {
    const std::size_t n = list.size();
    bool cut = false;
    for (std::size_t l = 0; l < n; ++l) {
      const std::uint32_t prev = list[(l + n - 1) % n];
      const std::uint32_t cur = list[l];
      const std::uint32_t next = list[(l + 1) % n];
      const Float2 d = polygon[prev];
      const Float2 e = polygon[cur];
      const Float2 f = polygon[next];
      if (!(shapeEdge(d, e, f) < -0.000001f)) continue;
      bool blocked = false;
      for (const std::uint32_t other : list) {
        if (other == prev || other == cur || other == next) continue;
        const Float2 p = polygon[other];
        const float c1 = shapeEdge(d, e, p);
        const float c2 = shapeEdge(e, f, p);
        const float c3 = shapeEdge(f, d, p);
        const bool negative = c1 < 0 || c2 < 0 || c3 < 0;
        const bool positive = c1 > 0 || c2 > 0 || c3 > 0;
        if (!(negative && positive)) {
          blocked = true;
          break;
        }
      }
      if (blocked) continue;
      add(prev, cur, next);
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(l));
      ++ears;
      cut = true;
      break;
    }
    if (!cut) {
      // No ear: a collinear, self-crossing or degenerate outline gets a fan.
      for (std::size_t i = 0; i + 2 < list.size(); ++i) add(list[0], list[i + 1], list[i + 2]);
      return;
    }
  }
  if (list.size() == 3) add(list[0], list[1], list[2]);
}

void MeshData::blob(Float3 centre, Float3 radius, Float3 colour, SeededRNG& rng, float jitter, Float2 uv,
                    std::optional<Float2> uvTop, std::optional<Float3> topColour) {
  if (!std::isfinite(jitter) || jitter < 0)
    throw std::invalid_argument("a blob's jitter is finite and 0 or more");
  constexpr float g = 1.618034f;
  constexpr Float3 corners[12] = {{-1, g, 0},  {1, g, 0},  {-1, -g, 0}, {1, -g, 0}, {0, -1, g},  {0, 1, g},
                                  {0, -1, -g}, {0, 1, -g}, {g, 0, -1},  {g, 0, 1},  {-g, 0, -1}, {-g, 0, 1}};
  constexpr int faces[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  Float3 v[12];
  for (int i = 0; i < 12; ++i) {
    const float j = rng.closedFloat(-jitter, jitter);
    v[i] = shapeNormalised(corners[i]) * (1 + j);
  }
  for (const auto& face : faces) {
    const float shade = 1 + rng.closedFloat(-0.09f, 0.09f);
    const float meanY = (v[face[0]].y + v[face[1]].y + v[face[2]].y) / 3;
    const Float3 faceColour = (topColour && meanY > 0.35f ? *topColour : colour) * shade;
    std::uint32_t made[3];
    for (int k = 0; k < 3; ++k) {
      const Float3 corner = v[face[k]];
      made[k] = vertex(centre + shapeTimes(radius, corner), faceColour, uvTop && corner.y > 0 ? *uvTop : uv);
    }
    tri(made[0], made[1], made[2]);
  }
}

}  // namespace rivok
