#include "RivokCore/Models/BoxProjection.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>

#include "RivokPlatform/Numeric/NumericCast.hpp"

namespace rivok {

namespace {

// One step below the float nearest π (0x40490FDA), as the rotation is specified.
constexpr float kBoxPi = 3.1415925f;

Float3 crossOf(Float3 a, Float3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float dotOf(Float3 a, Float3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

struct CornerKey {
  std::int32_t x;
  std::int32_t y;
  std::int32_t z;
  bool operator==(const CornerKey&) const = default;
};

struct CornerKeyHash {
  std::size_t operator()(const CornerKey& k) const noexcept {
    std::uint64_t h = static_cast<std::uint32_t>(k.x);
    h = h * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint32_t>(k.y);
    h = h * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint32_t>(k.z);
    return static_cast<std::size_t>(h ^ (h >> 31));
  }
};

// Positions that agree to a thousandth of a metre count as one corner.
std::int32_t millimetres(float x) {
  return saturatingCast<std::int32_t>(std::round(x * 1000.0f));
}

CornerKey cornerKey(Float3 p) {
  return {millimetres(p.x), millimetres(p.y), millimetres(p.z)};
}

struct Triangle {
  std::uint32_t i0, i1, i2;
  Float3 p0, p1, p2;
};

// The triangle at index offset o, when all three corners name a position.
std::optional<Triangle> triangleAt(std::span<const Float3> positions, std::span<const std::uint32_t> indices,
                                   std::size_t o) {
  const std::uint32_t i0 = indices[o], i1 = indices[o + 1], i2 = indices[o + 2];
  if (i0 >= positions.size() || i1 >= positions.size() || i2 >= positions.size()) return std::nullopt;
  return Triangle{i0, i1, i2, positions[i0], positions[i1], positions[i2]};
}

std::size_t findRoot(std::vector<std::size_t>& parent, std::size_t i) {
  while (parent[i] != i) {
    parent[i] = parent[parent[i]];
    i = parent[i];
  }
  return i;
}

}  // namespace

Float3 BoxProjection::Side::normal() const {
  Float3 n;
  if (axis == 0) n.x = sign;
  if (axis == 1) n.y = sign;
  if (axis == 2) n.z = sign;
  return n;
}

BoxProjection::Side BoxProjection::side(Float3 n) {
  const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  if (ay > 0 && ax <= ay && az <= ay) return {1, n.y < 0 ? -1.0f : 1.0f};
  if (ax >= az && ax > 0) return {0, n.x < 0 ? -1.0f : 1.0f};
  if (az > 0) return {2, n.z < 0 ? -1.0f : 1.0f};
  return {1, 1.0f};
}

BoxProjection::Frame BoxProjection::frame(Side side, ModelMaterials::Projection::Axis grain) {
  using Axis = ModelMaterials::Projection::Axis;
  const int grainAxis = grain == Axis::x ? 0 : grain == Axis::y ? 1 : 2;
  Float3 up;
  if (side.axis == grainAxis) {
    up = side.axis == 1 ? Float3{0, 0, -1} : Float3{0, 1, 0};
  } else {
    up = grainAxis == 0 ? Float3{1, 0, 0} : grainAxis == 1 ? Float3{0, 1, 0} : Float3{0, 0, -1};
  }
  return {crossOf(up, side.normal()), up};
}

Float2 BoxProjection::turns(const ModelMaterials::Projection& projection) {
  const float theta = projection.rotate * kBoxPi / 180.0f;
  // Cosine and sine in double, rounded once, so every machine gets the same bits.
  return {static_cast<float>(std::cos(static_cast<double>(theta))),
          static_cast<float>(std::sin(static_cast<double>(theta)))};
}

Float2 BoxProjection::uv(Float3 point, const Frame& frame, const ModelMaterials::Projection& projection,
                         Float2 turns) {
  const float a = dotOf(point, frame.right);
  const float b = dotOf(point, frame.up);
  const float c = turns.x, s = turns.y;
  return {(a * c + b * s) / projection.tile.x, (a * s - b * c) / projection.tile.y};
}

std::vector<BoxProjection::Island> BoxProjection::islands(std::span<const Float3> positions,
                                                          std::span<const std::uint32_t> indices) {
  const std::size_t count = indices.size() / 3;
  std::vector<Island> out;
  if (count == 0) return out;
  std::vector<std::size_t> parent(count);
  for (std::size_t t = 0; t < count; ++t) parent[t] = t;
  std::unordered_map<CornerKey, std::size_t, CornerKeyHash> owner;
  owner.reserve(indices.size());
  for (std::size_t t = 0; t < count; ++t) {
    for (std::size_t k = 0; k < 3; ++k) {
      const std::uint32_t i = indices[3 * t + k];
      if (i >= positions.size()) continue;
      auto [it, isNew] = owner.try_emplace(cornerKey(positions[i]), t);
      if (isNew) continue;
      const std::size_t rt = findRoot(parent, t);
      const std::size_t rj = findRoot(parent, it->second);
      if (rt != rj) parent[rt] = rj;
    }
  }
  constexpr float big = std::numeric_limits<float>::max();
  std::unordered_map<std::size_t, std::size_t> islandOf;
  for (std::size_t t = 0; t < count; ++t) {
    const std::optional<Triangle> tri = triangleAt(positions, indices, 3 * t);
    if (!tri) continue;
    const std::size_t root = findRoot(parent, t);
    auto [it, isNew] = islandOf.try_emplace(root, out.size());
    if (isNew) out.push_back(Island{{}, {big, big, big}, {-big, -big, -big}, {}});
    Island& island = out[it->second];
    island.triangles.push_back(3 * t);
    for (const Float3& p : {tri->p0, tri->p1, tri->p2}) {
      island.low = {std::min(island.low.x, p.x), std::min(island.low.y, p.y), std::min(island.low.z, p.z)};
      island.high = {std::max(island.high.x, p.x), std::max(island.high.y, p.y),
                     std::max(island.high.z, p.z)};
    }
  }
  for (Island& island : out) island.centre = (island.low + island.high) * 0.5f;
  return out;
}

std::vector<float> BoxProjection::faceSigns(std::span<const Float3> positions,
                                            std::span<const std::uint32_t> indices,
                                            std::span<const Float3> normals, float wound) {
  if (indices.size() < 3) return {};
  std::vector<float> signs(indices.size() / 3, wound);
  for (const Island& island : islands(positions, indices)) {
    if (island.triangles.size() < 4) continue;
    const Float3 c = island.centre;
    float volume = 0;
    for (std::size_t o : island.triangles) {
      const Triangle t = *triangleAt(positions, indices, o);
      volume += dotOf(t.p0 - c, crossOf(t.p1 - c, t.p2 - c)) / 6.0f;
    }
    const Float3 size = island.high - island.low;
    const float box = size.x * size.y * size.z;
    if (box > 0 && std::fabs(volume) >= 0.05f * box) {
      for (std::size_t o : island.triangles) signs[o / 3] = volume > 0 ? 1.0f : -1.0f;
    }
  }
  if (normals.size() == positions.size()) {
    for (std::size_t o = 0; o + 2 < indices.size(); o += 3) {
      const std::optional<Triangle> t = triangleAt(positions, indices, o);
      if (!t) continue;
      const Float3 summed = normals[t->i0] + normals[t->i1] + normals[t->i2];
      const float s = dotOf(crossOf(t->p1 - t->p0, t->p2 - t->p0), summed);
      if (s != 0) signs[o / 3] = s > 0 ? 1.0f : -1.0f;
    }
  }
  return signs;
}

float BoxProjection::winding(std::span<const MeshView> meshes) {
  std::int64_t out = 0;
  std::int64_t in = 0;
  for (const MeshView& mesh : meshes) {
    for (const Island& island : islands(mesh.positions, mesh.indices)) {
      if (island.triangles.size() < 4) continue;
      for (std::size_t o : island.triangles) {
        const Triangle t = *triangleAt(mesh.positions, mesh.indices, o);
        const Float3 sum = t.p0 + t.p1 + t.p2;
        const Float3 middle{sum.x / 3.0f, sum.y / 3.0f, sum.z / 3.0f};
        const float d = dotOf(middle - island.centre, crossOf(t.p1 - t.p0, t.p2 - t.p0));
        if (d > 1e-12f) ++out;
        if (d < -1e-12f) ++in;
      }
    }
  }
  return out < in ? -1.0f : 1.0f;
}

BoxProjection::Result BoxProjection::apply(std::span<const Float3> positions,
                                           std::span<const std::uint32_t> indices,
                                           std::span<const Float3> normals, float wound, Float3 offset,
                                           const ModelMaterials::Projection& projection) {
  const Float2 cs = turns(projection);
  const std::vector<float> signs = faceSigns(positions, indices, normals, wound);
  Result result;
  result.source.reserve(positions.size());
  result.uvs.reserve(positions.size());
  result.indices.reserve(indices.size());
  std::array<std::optional<Frame>, 6> frames;
  std::unordered_map<std::uint64_t, std::uint32_t> corners;
  for (std::size_t o = 0; o + 2 < indices.size(); o += 3) {
    const std::optional<Triangle> t = triangleAt(positions, indices, o);
    if (!t) continue;
    const Float3 f = crossOf(t->p1 - t->p0, t->p2 - t->p0) * signs[o / 3];
    const Side s = side(f);
    const std::size_t sideKey = static_cast<std::size_t>(2 * s.axis) + (s.sign < 0 ? 1 : 0);
    if (!frames[sideKey]) frames[sideKey] = frame(s, projection.grain);
    for (std::uint32_t i : {t->i0, t->i1, t->i2}) {
      const std::uint64_t key = 6 * static_cast<std::uint64_t>(i) + sideKey;
      auto [it, isNew] = corners.try_emplace(key, static_cast<std::uint32_t>(result.source.size()));
      if (isNew) {
        result.source.push_back(i);
        result.uvs.push_back(uv(positions[i] + offset, *frames[sideKey], projection, cs));
      }
      result.indices.push_back(it->second);
    }
  }
  return result;
}

}  // namespace rivok
