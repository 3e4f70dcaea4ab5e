#include "RivokScene/Primitives.hpp"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace rivok::scene {

namespace {

constexpr double primPi = 3.14159265358979323846;
// Keeps a careless count from asking for millions of vertices (and from
// overflowing 32-bit indices).
constexpr int primMaxSegments = 2048;

/// A size as the mesh uses it: negative, infinite or NaN sizes count as 0.
float primSize(float value) {
  return std::isfinite(value) && value > 0 ? value : 0.0f;
}

int primCount(int count, int minimum) {
  return std::clamp(count, minimum, primMaxSegments);
}

/// Counts around y are rounded up to a multiple of four so that vertices lie
/// on ±x and ±z and the mesh spans its radius exactly.
int primAroundCount(int count) {
  return (std::max(count, 1) + 3) / 4 * 4;
}

/// Cosine and sine of i/n of a turn; exact at the quarter turns, where
/// std::cos would leave 6e-8 instead of 0.
Vec2 primTurn(int i, int n) {
  const int k = ((i % n) + n) % n;
  if (4 * k % n == 0) {
    switch (4 * k / n) {
      case 0:
        return {1.0f, 0.0f};
      case 1:
        return {0.0f, 1.0f};
      case 2:
        return {-1.0f, 0.0f};
      default:
        return {0.0f, -1.0f};
    }
  }
  const double a = 2 * primPi * k / n;
  return {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
}

/// The horizontal direction at u of the way round: u = 0 faces −z, and u
/// grows towards the right seen from outside (−x at 0.25, +z at 0.5, +x at
/// 0.75), so pictures wrapped round a shape read the right way.
Vec3 primAround(Vec2 turn) {
  return {-turn.y, 0.0f, -turn.x};
}

Vec3 primAroundAt(double fraction) {
  const double a = 2 * primPi * fraction;
  return {static_cast<float>(-std::sin(a)), 0.0f, static_cast<float>(-std::cos(a))};
}

float primSign(float v) {
  return v < 0 ? -1.0f : 1.0f;
}

struct PrimMesh {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<Vec2> uvs;
  std::vector<std::vector<std::uint32_t>> elements;

  explicit PrimMesh(std::size_t elementCount) : elements(elementCount) {}

  std::uint32_t add(Vec3 p, Vec3 n, Vec2 uv) {
    positions.push_back(p);
    normals.push_back(n);
    uvs.push_back(uv);
    return static_cast<std::uint32_t>(positions.size() - 1);
  }
  void triangle(std::size_t e, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    elements[e].insert(elements[e].end(), {a, b, c});
  }
  /// Corners counter-clockwise seen from the front.
  void quad(std::size_t e, std::uint32_t bl, std::uint32_t br, std::uint32_t tr, std::uint32_t tl) {
    triangle(e, bl, br, tr);
    triangle(e, bl, tr, tl);
  }

  std::vector<GeometrySource> sources() const {
    return {GeometrySource::vertices(positions), GeometrySource::normals(normals),
            GeometrySource::texcoords(uvs, 0)};
  }
  std::vector<GeometryElement> triangleElements() const {
    std::vector<GeometryElement> out;
    out.reserve(elements.size());
    for (const auto& indices : elements) out.push_back(GeometryElement::triangles(indices));
    return out;
  }
};

/// One ring of a shape turned about y: its radius and height, the surface
/// normal in the (radial, y) plane, and the texture row. A pole ring is a
/// single point by construction (a sphere's pole, a cone's tip); its
/// triangles are drawn as one per segment instead of a folded quad.
struct PrimRing {
  float radius = 0;
  float y = 0;
  Vec2 normal{1.0f, 0.0f};
  float v = 0;
  bool pole = false;
};

/// Turns a profile, listed from top to bottom, about y into element `e`.
/// `inward` runs the way round backwards, for a wall seen from the axis (a
/// tube's inside), so its picture still reads left to right.
void primLathe(PrimMesh& mesh, std::size_t e, const std::vector<PrimRing>& rings, int around, bool inward) {
  std::vector<std::uint32_t> starts;
  starts.reserve(rings.size());
  for (const PrimRing& ring : rings) {
    starts.push_back(static_cast<std::uint32_t>(mesh.positions.size()));
    if (ring.pole) {
      // One vertex per segment, with the normal and u of the segment's middle.
      for (int i = 0; i < around; ++i) {
        const double k = inward ? around - i - 0.5 : i + 0.5;
        const Vec3 d = primAroundAt(k / around);
        mesh.add({0.0f, ring.y, 0.0f},
                 glm::normalize(Vec3(ring.normal.x * d.x, ring.normal.y, ring.normal.x * d.z)),
                 {static_cast<float>((i + 0.5) / around), ring.v});
      }
      continue;
    }
    for (int i = 0; i <= around; ++i) {
      const Vec3 d = primAround(primTurn(inward ? around - i : i, around));
      mesh.add({ring.radius * d.x, ring.y, ring.radius * d.z},
               glm::normalize(Vec3(ring.normal.x * d.x, ring.normal.y, ring.normal.x * d.z)),
               {static_cast<float>(i) / static_cast<float>(around), ring.v});
    }
  }
  for (std::size_t j = 0; j + 1 < rings.size(); ++j) {
    for (int i = 0; i < around; ++i) {
      const auto u = static_cast<std::uint32_t>(i);
      const std::uint32_t tl = starts[j] + u, tr = starts[j] + u + 1;
      const std::uint32_t bl = starts[j + 1] + u, br = starts[j + 1] + u + 1;
      if (rings[j].pole && rings[j + 1].pole) {
        break;  // two tips in a row (a cone of no width) enclose nothing
      } else if (rings[j].pole) {
        mesh.triangle(e, bl, br, tl);
      } else if (rings[j + 1].pole) {
        mesh.triangle(e, bl, tr, tl);
      } else {
        mesh.quad(e, bl, br, tr, tl);
      }
    }
  }
}

/// A flat ring (a disc when `inner` is 0) at height y facing +y or −y. The
/// picture lies on it as seen from that side, with the top of the picture
/// towards −z from above and towards +z from below.
void primDisc(PrimMesh& mesh, std::size_t e, float inner, float outer, float y, bool up, int around) {
  const Vec3 normal(0.0f, up ? 1.0f : -1.0f, 0.0f);
  const float ratio = outer > 0 ? inner / outer : 0.0f;
  auto uvAt = [up](Vec3 d, float scale) {
    return Vec2(0.5f + 0.5f * scale * d.x, 0.5f + (up ? 0.5f : -0.5f) * scale * d.z);
  };
  const bool fan = inner == 0;
  const std::uint32_t centre = fan ? mesh.add({0.0f, y, 0.0f}, normal, {0.5f, 0.5f}) : 0;
  std::vector<std::uint32_t> outerIds, innerIds;
  for (int i = 0; i < around; ++i) {
    const Vec3 d = primAround(primTurn(i, around));
    outerIds.push_back(mesh.add({outer * d.x, y, outer * d.z}, normal, uvAt(d, 1.0f)));
    if (!fan) innerIds.push_back(mesh.add({inner * d.x, y, inner * d.z}, normal, uvAt(d, ratio)));
  }
  for (int i = 0; i < around; ++i) {
    const std::size_t a = static_cast<std::size_t>(i), b = static_cast<std::size_t>((i + 1) % around);
    if (fan) {
      if (up) {
        mesh.triangle(e, centre, outerIds[a], outerIds[b]);
      } else {
        mesh.triangle(e, centre, outerIds[b], outerIds[a]);
      }
    } else if (up) {
      mesh.quad(e, innerIds[a], outerIds[a], outerIds[b], innerIds[b]);
    } else {
      mesh.quad(e, innerIds[b], outerIds[b], outerIds[a], innerIds[a]);
    }
  }
}

/// One grid line across a box face or a plane: on the flat part it sits at
/// `flat`; in a rounded zone `bend` runs from 0 where the zone begins to ±1
/// at the edge. `t` is its texture coordinate across the face, 0 to 1.
struct PrimLine {
  float flat = 0;
  float bend = 0;
  float t = 0;
};

/// Lines across a side of half-length `half` whose two ends are rounded with
/// `round`: `roundSegments` lines into each rounded zone and `flatSegments`
/// over the flat part between them.
/// Line i of n evenly over [−half, half]. Worked from the signed count so
/// that lines mirrored about 0 are exact opposites: the faces that cross a
/// side the other way (front and back) then meet the same points.
float primEven(float half, int i, int n) {
  if (i == 0) return -half;
  if (i == n) return half;
  return half * static_cast<float>(2 * i - n) / static_cast<float>(n);
}

std::vector<PrimLine> primLines(float half, float round, int flatSegments, int roundSegments) {
  std::vector<PrimLine> lines;
  if (round <= 0) {
    for (int i = 0; i <= flatSegments; ++i) {
      lines.push_back(
          {primEven(half, i, flatSegments), 0.0f, static_cast<float>(i) / static_cast<float>(flatSegments)});
    }
    return lines;
  }
  const float inner = std::max(half - round, 0.0f);
  auto tAt = [half](float s) { return (s + half) / (2.0f * half); };
  for (int k = 0; k < roundSegments; ++k) {
    const float bend = static_cast<float>(roundSegments - k) / static_cast<float>(roundSegments);
    lines.push_back({0.0f, -bend, k == 0 ? 0.0f : tAt(-(inner + round * bend))});
  }
  if (inner > 0) {
    for (int i = 0; i <= flatSegments; ++i) {
      const float s = primEven(inner, i, flatSegments);
      lines.push_back({s, 0.0f, tAt(s)});
    }
  } else {
    lines.push_back({0.0f, 0.0f, 0.5f});
  }
  for (int k = 1; k <= roundSegments; ++k) {
    const float bend = static_cast<float>(k) / static_cast<float>(roundSegments);
    lines.push_back({0.0f, bend, k == roundSegments ? 1.0f : tAt(inner + round * bend)});
  }
  return lines;
}

/// The lines' mesh as quads, corner counter-clockwise seen from the front:
/// `ids[j][i]` is the vertex on line i across and line j up.
void primGrid(PrimMesh& mesh, std::size_t e, const std::vector<std::vector<std::uint32_t>>& ids) {
  for (std::size_t j = 0; j + 1 < ids.size(); ++j) {
    for (std::size_t i = 0; i + 1 < ids[j].size(); ++i) {
      mesh.quad(e, ids[j][i], ids[j][i + 1], ids[j + 1][i + 1], ids[j + 1][i]);
    }
  }
}

/// One face of a box, its edges rounded with radius `c`. `right` and `up`
/// are the face's axes seen from outside (right × up points out); `half`
/// holds the half-sizes along right, up and out. A rounded point moves from
/// the shrunken inner box by c along normalize(tan, tan, 1): neighbouring
/// faces meet at 45° on the same points and normals.
void primBoxFace(PrimMesh& mesh, std::size_t e, Vec3 right, Vec3 up, Vec3 half, float c, int rightSegments,
                 int upSegments, int roundSegments) {
  const Vec3 out = glm::cross(right, up);
  const Vec3 inner = half - Vec3(c);
  const std::vector<PrimLine> across = primLines(half.x, c, rightSegments, roundSegments);
  const std::vector<PrimLine> along = primLines(half.y, c, upSegments, roundSegments);
  auto tangent = [](float bend) {
    if (bend == 0) return 0.0f;
    if (std::fabs(bend) == 1) return bend;
    return primSign(bend) * static_cast<float>(std::tan(primPi / 4 * std::fabs(bend)));
  };
  std::vector<std::vector<std::uint32_t>> ids(along.size());
  for (std::size_t j = 0; j < along.size(); ++j) {
    const PrimLine& lu = along[j];
    const float b = tangent(lu.bend);
    for (const PrimLine& lr : across) {
      const float a = tangent(lr.bend);
      const Vec3 n = glm::normalize(Vec3(a, b, 1.0f));
      // Flat parts take their sizes as given so the extents stay exact.
      const float r = a == 0 ? lr.flat : primSign(a) * inner.x + c * n.x;
      const float u = b == 0 ? lu.flat : primSign(b) * inner.y + c * n.y;
      const float o = a == 0 && b == 0 ? half.z : inner.z + c * n.z;
      ids[j].push_back(
          mesh.add(right * r + up * u + out * o, right * n.x + up * n.y + out * n.z, {lr.t, 1.0f - lu.t}));
    }
  }
  primGrid(mesh, e, ids);
}

/// Half of an evenly split count, for rounded edges shared by two faces.
int primHalfOf(int count) {
  return (count + 1) / 2;
}

template <class T>
T primRead(std::recursive_mutex& mutex, const T& field) {
  std::lock_guard<std::recursive_mutex> guard(mutex);
  return field;
}

/// Stores a value that shapes the mesh; the mesh is built again only when
/// it changed.
template <class T>
void primStore(std::recursive_mutex& mutex, T& field, T value, bool& built) {
  std::lock_guard<std::recursive_mutex> guard(mutex);
  if (field == value) return;
  field = value;
  built = false;
}

}  // namespace

// MARK: Box

std::shared_ptr<BoxGeometry> BoxGeometry::make(float width, float height, float length, float chamferRadius) {
  std::shared_ptr<BoxGeometry> box(new BoxGeometry());
  box->width_ = primSize(width);
  box->height_ = primSize(height);
  box->length_ = primSize(length);
  box->chamfer_ = primSize(chamferRadius);
  return box;
}

std::shared_ptr<Geometry> BoxGeometry::copy() const {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  std::shared_ptr<BoxGeometry> out(new BoxGeometry());
  out->width_ = width_;
  out->height_ = height_;
  out->length_ = length_;
  out->chamfer_ = chamfer_;
  out->widthSegments_ = widthSegments_;
  out->heightSegments_ = heightSegments_;
  out->lengthSegments_ = lengthSegments_;
  out->chamferSegments_ = chamferSegments_;
  copyCommonInto(*out);
  return out;
}

float BoxGeometry::width() const {
  return primRead(mutex_, width_);
}
void BoxGeometry::setWidth(float width) {
  primStore(mutex_, width_, primSize(width), built_);
}
float BoxGeometry::height() const {
  return primRead(mutex_, height_);
}
void BoxGeometry::setHeight(float height) {
  primStore(mutex_, height_, primSize(height), built_);
}
float BoxGeometry::length() const {
  return primRead(mutex_, length_);
}
void BoxGeometry::setLength(float length) {
  primStore(mutex_, length_, primSize(length), built_);
}

float BoxGeometry::chamferRadius() const {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  return std::min(chamfer_, std::min({width_, height_, length_}) / 2);
}
void BoxGeometry::setChamferRadius(float radius) {
  primStore(mutex_, chamfer_, primSize(radius), built_);
}

int BoxGeometry::widthSegmentCount() const {
  return primRead(mutex_, widthSegments_);
}
void BoxGeometry::setWidthSegmentCount(int count) {
  primStore(mutex_, widthSegments_, primCount(count, 1), built_);
}
int BoxGeometry::heightSegmentCount() const {
  return primRead(mutex_, heightSegments_);
}
void BoxGeometry::setHeightSegmentCount(int count) {
  primStore(mutex_, heightSegments_, primCount(count, 1), built_);
}
int BoxGeometry::lengthSegmentCount() const {
  return primRead(mutex_, lengthSegments_);
}
void BoxGeometry::setLengthSegmentCount(int count) {
  primStore(mutex_, lengthSegments_, primCount(count, 1), built_);
}
int BoxGeometry::chamferSegmentCount() const {
  return primRead(mutex_, chamferSegments_);
}
void BoxGeometry::setChamferSegmentCount(int count) {
  primStore(mutex_, chamferSegments_, primCount(count, 1), built_);
}

void BoxGeometry::buildMeshIfNeeded() const {
  if (built_) return;
  const float hx = width_ / 2, hy = height_ / 2, hz = length_ / 2;
  const float c = std::min(chamfer_, std::min({hx, hy, hz}));
  // A rounded edge's segments are shared out between its two faces.
  const int rs = primHalfOf(chamferSegments_);
  const int ws = widthSegments_, hs = heightSegments_, ls = lengthSegments_;
  const Vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
  PrimMesh mesh(6);
  primBoxFace(mesh, 0, x, y, {hx, hy, hz}, c, ws, hs, rs);   // front +z
  primBoxFace(mesh, 1, -z, y, {hz, hy, hx}, c, ls, hs, rs);  // right +x
  primBoxFace(mesh, 2, -x, y, {hx, hy, hz}, c, ws, hs, rs);  // back −z
  primBoxFace(mesh, 3, z, y, {hz, hy, hx}, c, ls, hs, rs);   // left −x
  primBoxFace(mesh, 4, x, -z, {hx, hz, hy}, c, ws, ls, rs);  // top +y
  primBoxFace(mesh, 5, x, z, {hx, hz, hy}, c, ws, ls, rs);   // bottom −y
  setMesh(mesh.sources(), mesh.triangleElements());
  built_ = true;
}

// MARK: Plane

std::shared_ptr<PlaneGeometry> PlaneGeometry::make(float width, float height) {
  std::shared_ptr<PlaneGeometry> plane(new PlaneGeometry());
  plane->width_ = primSize(width);
  plane->height_ = primSize(height);
  return plane;
}

std::shared_ptr<Geometry> PlaneGeometry::copy() const {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  std::shared_ptr<PlaneGeometry> out(new PlaneGeometry());
  out->width_ = width_;
  out->height_ = height_;
  out->corner_ = corner_;
  out->widthSegments_ = widthSegments_;
  out->heightSegments_ = heightSegments_;
  out->cornerSegments_ = cornerSegments_;
  copyCommonInto(*out);
  return out;
}

float PlaneGeometry::width() const {
  return primRead(mutex_, width_);
}
void PlaneGeometry::setWidth(float width) {
  primStore(mutex_, width_, primSize(width), built_);
}
float PlaneGeometry::height() const {
  return primRead(mutex_, height_);
}
void PlaneGeometry::setHeight(float height) {
  primStore(mutex_, height_, primSize(height), built_);
}
int PlaneGeometry::widthSegmentCount() const {
  return primRead(mutex_, widthSegments_);
}
void PlaneGeometry::setWidthSegmentCount(int count) {
  primStore(mutex_, widthSegments_, primCount(count, 1), built_);
}
int PlaneGeometry::heightSegmentCount() const {
  return primRead(mutex_, heightSegments_);
}
void PlaneGeometry::setHeightSegmentCount(int count) {
  primStore(mutex_, heightSegments_, primCount(count, 1), built_);
}

float PlaneGeometry::cornerRadius() const {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  return std::min(corner_, std::min(width_, height_) / 2);
}
void PlaneGeometry::setCornerRadius(float radius) {
  primStore(mutex_, corner_, primSize(radius), built_);
}
int PlaneGeometry::cornerSegmentCount() const {
  return primRead(mutex_, cornerSegments_);
}
void PlaneGeometry::setCornerSegmentCount(int count) {
  primStore(mutex_, cornerSegments_, primCount(count, 1), built_);
}

void PlaneGeometry::buildMeshIfNeeded() const {
  if (built_) return;
  const float hw = width_ / 2, hh = height_ / 2;
  const float c = std::min(corner_, std::min(hw, hh));
  // The corner's arc is shared out between the two sides it joins.
  const int rs = primHalfOf(cornerSegments_);
  const std::vector<PrimLine> across = primLines(hw, c, widthSegments_, rs);
  const std::vector<PrimLine> along = primLines(hh, c, heightSegments_, rs);
  // A corner square is laid onto its quarter disc by the square-to-disc
  // mapping (a√(1 − b²/2), b√(1 − a²/2)), whose outer sides land on the arc.
  auto place = [c](float flat, float inner, float half, float bend, float other) {
    if (bend == 0) return flat;
    if (other == 0 && std::fabs(bend) == 1) return primSign(bend) * half;
    return primSign(bend) * inner + c * bend * std::sqrt(1.0f - other * other / 2);
  };
  PrimMesh mesh(1);
  std::vector<std::vector<std::uint32_t>> ids(along.size());
  for (std::size_t j = 0; j < along.size(); ++j) {
    const PrimLine& ly = along[j];
    for (const PrimLine& lx : across) {
      const float x = place(lx.flat, hw - c, hw, lx.bend, ly.bend);
      const float y = place(ly.flat, hh - c, hh, ly.bend, lx.bend);
      const Vec2 uv(hw > 0 ? (x + hw) / width_ : lx.t, hh > 0 ? (hh - y) / height_ : 1.0f - ly.t);
      ids[j].push_back(mesh.add({x, y, 0.0f}, {0.0f, 0.0f, 1.0f}, uv));
    }
  }
  primGrid(mesh, 0, ids);
  setMesh(mesh.sources(), mesh.triangleElements());
  built_ = true;
}

// MARK: Sphere

std::shared_ptr<SphereGeometry> SphereGeometry::make(float radius) {
  std::shared_ptr<SphereGeometry> sphere(new SphereGeometry());
  sphere->radius_ = primSize(radius);
  return sphere;
}

std::shared_ptr<Geometry> SphereGeometry::copy() const {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  std::shared_ptr<SphereGeometry> out(new SphereGeometry());
  out->radius_ = radius_;
  out->segments_ = segments_;
  copyCommonInto(*out);
  return out;
}

float SphereGeometry::radius() const {
  return primRead(mutex_, radius_);
}
void SphereGeometry::setRadius(float radius) {
  primStore(mutex_, radius_, primSize(radius), built_);
}
int SphereGeometry::segmentCount() const {
  return primRead(mutex_, segments_);
}
void SphereGeometry::setSegmentCount(int count) {
  primStore(mutex_, segments_, primCount(count, 2), built_);
}

void SphereGeometry::buildMeshIfNeeded() const {
  if (built_) return;
  // Segments round the equator; half as many bands from pole to pole, so
  // the equator is one of the rings.
  const int around = primAroundCount(segments_);
  const int bands = around / 2;
  std::vector<PrimRing> rings;
  for (int j = 0; j <= bands; ++j) {
    // The angle from the top pole is j/bands of half a turn.
    const Vec2 t = primTurn(j, around);
    rings.push_back({radius_ * t.y,
                     radius_ * t.x,
                     {t.y, t.x},
                     static_cast<float>(j) / static_cast<float>(bands),
                     j == 0 || j == bands});
  }
  PrimMesh mesh(1);
  primLathe(mesh, 0, rings, around, false);
  setMesh(mesh.sources(), mesh.triangleElements());
  built_ = true;
}

// MARK: Cylinder and cone

namespace {

/// The side of a cylinder or cone, top to bottom, and its two caps. With
/// `pointed`, an end of radius 0 is a tip without a cap; otherwise it is a
/// degenerate wall and cap that keep the elements' layout.
PrimMesh primConeMesh(float top, float bottom, float height, int radialSegments, int heightSegments,
                      bool pointed) {
  const int around = primAroundCount(radialSegments);
  const float half = height / 2;
  // The side's outward normal in the (radial, y) plane, the same on every ring.
  Vec2 normal(height, bottom - top);
  normal = glm::length(normal) > 0 ? glm::normalize(normal) : Vec2(1.0f, 0.0f);
  std::vector<PrimRing> rings;
  for (int j = 0; j <= heightSegments; ++j) {
    const float t = static_cast<float>(j) / static_cast<float>(heightSegments);
    const float radius = j == 0 ? top : j == heightSegments ? bottom : top + (bottom - top) * t;
    const float y = j == 0 ? half : j == heightSegments ? -half : half - height * t;
    const bool tip = pointed && ((j == 0 && top == 0) || (j == heightSegments && bottom == 0));
    rings.push_back({radius, y, normal, t, tip});
  }
  PrimMesh mesh(3);
  primLathe(mesh, 0, rings, around, false);
  if (!pointed || top > 0) primDisc(mesh, 1, 0.0f, top, half, true, around);
  if (!pointed || bottom > 0) primDisc(mesh, 2, 0.0f, bottom, -half, false, around);
  return mesh;
}

}  // namespace

std::shared_ptr<CylinderGeometry> CylinderGeometry::make(float radius, float height) {
  std::shared_ptr<CylinderGeometry> cylinder(new CylinderGeometry());
  cylinder->radius_ = primSize(radius);
  cylinder->height_ = primSize(height);
  return cylinder;
}

std::shared_ptr<Geometry> CylinderGeometry::copy() const {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  std::shared_ptr<CylinderGeometry> out(new CylinderGeometry());
  out->radius_ = radius_;
  out->height_ = height_;
  out->radialSegments_ = radialSegments_;
  out->heightSegments_ = heightSegments_;
  copyCommonInto(*out);
  return out;
}

float CylinderGeometry::radius() const {
  return primRead(mutex_, radius_);
}
void CylinderGeometry::setRadius(float radius) {
  primStore(mutex_, radius_, primSize(radius), built_);
}
float CylinderGeometry::height() const {
  return primRead(mutex_, height_);
}
void CylinderGeometry::setHeight(float height) {
  primStore(mutex_, height_, primSize(height), built_);
}
int CylinderGeometry::radialSegmentCount() const {
  return primRead(mutex_, radialSegments_);
}
void CylinderGeometry::setRadialSegmentCount(int count) {
  primStore(mutex_, radialSegments_, primCount(count, 3), built_);
}
int CylinderGeometry::heightSegmentCount() const {
  return primRead(mutex_, heightSegments_);
}
void CylinderGeometry::setHeightSegmentCount(int count) {
  primStore(mutex_, heightSegments_, primCount(count, 1), built_);
}

void CylinderGeometry::buildMeshIfNeeded() const {
  if (built_) return;
  const PrimMesh mesh = primConeMesh(radius_, radius_, height_, radialSegments_, heightSegments_, false);
  setMesh(mesh.sources(), mesh.triangleElements());
  built_ = true;
}

std::shared_ptr<ConeGeometry> ConeGeometry::make(float topRadius, float bottomRadius, float height) {
  std::shared_ptr<ConeGeometry> cone(new ConeGeometry());
  cone->top_ = primSize(topRadius);
  cone->bottom_ = primSize(bottomRadius);
  cone->height_ = primSize(height);
  return cone;
}

std::shared_ptr<Geometry> ConeGeometry::copy() const {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  std::shared_ptr<ConeGeometry> out(new ConeGeometry());
  out->top_ = top_;
  out->bottom_ = bottom_;
  out->height_ = height_;
  out->radialSegments_ = radialSegments_;
  out->heightSegments_ = heightSegments_;
  copyCommonInto(*out);
  return out;
}

float ConeGeometry::topRadius() const {
  return primRead(mutex_, top_);
}
void ConeGeometry::setTopRadius(float radius) {
  primStore(mutex_, top_, primSize(radius), built_);
}
float ConeGeometry::bottomRadius() const {
  return primRead(mutex_, bottom_);
}
void ConeGeometry::setBottomRadius(float radius) {
  primStore(mutex_, bottom_, primSize(radius), built_);
}
float ConeGeometry::height() const {
  return primRead(mutex_, height_);
}
void ConeGeometry::setHeight(float height) {
  primStore(mutex_, height_, primSize(height), built_);
}
int ConeGeometry::radialSegmentCount() const {
  return primRead(mutex_, radialSegments_);
}
void ConeGeometry::setRadialSegmentCount(int count) {
  primStore(mutex_, radialSegments_, primCount(count, 3), built_);
}
int ConeGeometry::heightSegmentCount() const {
  return primRead(mutex_, heightSegments_);
}
void ConeGeometry::setHeightSegmentCount(int count) {
  primStore(mutex_, heightSegments_, primCount(count, 1), built_);
}

void ConeGeometry::buildMeshIfNeeded() const {
  if (built_) return;
  const PrimMesh mesh = primConeMesh(top_, bottom_, height_, radialSegments_, heightSegments_, true);
  setMesh(mesh.sources(), mesh.triangleElements());
  built_ = true;
}

// MARK: Torus

std::shared_ptr<TorusGeometry> TorusGeometry::make(float ringRadius, float pipeRadius) {
  std::shared_ptr<TorusGeometry> torus(new TorusGeometry());
  torus->ring_ = primSize(ringRadius);
  torus->pipe_ = primSize(pipeRadius);
  return torus;
}

std::shared_ptr<Geometry> TorusGeometry::copy() const {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  std::shared_ptr<TorusGeometry> out(new TorusGeometry());
  out->ring_ = ring_;
  out->pipe_ = pipe_;
  out->ringSegments_ = ringSegments_;
  out->pipeSegments_ = pipeSegments_;
  copyCommonInto(*out);
  return out;
}

float TorusGeometry::ringRadius() const {
  return primRead(mutex_, ring_);
}
void TorusGeometry::setRingRadius(float radius) {
  primStore(mutex_, ring_, primSize(radius), built_);
}
float TorusGeometry::pipeRadius() const {
  return primRead(mutex_, pipe_);
}
void TorusGeometry::setPipeRadius(float radius) {
  primStore(mutex_, pipe_, primSize(radius), built_);
}
int TorusGeometry::ringSegmentCount() const {
  return primRead(mutex_, ringSegments_);
}
void TorusGeometry::setRingSegmentCount(int count) {
  primStore(mutex_, ringSegments_, primCount(count, 3), built_);
}
int TorusGeometry::pipeSegmentCount() const {
  return primRead(mutex_, pipeSegments_);
}
void TorusGeometry::setPipeSegmentCount(int count) {
  primStore(mutex_, pipeSegments_, primCount(count, 3), built_);
}

void TorusGeometry::buildMeshIfNeeded() const {
  if (built_) return;
  const int around = primAroundCount(ringSegments_);
  // The pipe's count is a multiple of four too, so its circle reaches the
  // top, bottom, inside and outside exactly.
  const int pipe = primAroundCount(pipeSegments_);
  std::vector<PrimRing> rings;
  for (int k = 0; k <= pipe; ++k) {
    // From the pipe's top outwards and down: the angle π/2 − k/pipe of a turn.
    const Vec2 t = primTurn(pipe / 4 - k, pipe);
    rings.push_back(
        {ring_ + pipe_ * t.x, pipe_ * t.y, t, static_cast<float>(k) / static_cast<float>(pipe), false});
  }
  PrimMesh mesh(1);
  primLathe(mesh, 0, rings, around, false);
  setMesh(mesh.sources(), mesh.triangleElements());
  built_ = true;
}

// MARK: Tube

std::shared_ptr<TubeGeometry> TubeGeometry::make(float innerRadius, float outerRadius, float height) {
  std::shared_ptr<TubeGeometry> tube(new TubeGeometry());
  tube->inner_ = primSize(innerRadius);
  tube->outer_ = primSize(outerRadius);
  tube->height_ = primSize(height);
  return tube;
}

std::shared_ptr<Geometry> TubeGeometry::copy() const {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  std::shared_ptr<TubeGeometry> out(new TubeGeometry());
  out->inner_ = inner_;
  out->outer_ = outer_;
  out->height_ = height_;
  out->radialSegments_ = radialSegments_;
  out->heightSegments_ = heightSegments_;
  copyCommonInto(*out);
  return out;
}

float TubeGeometry::innerRadius() const {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  return std::min(inner_, outer_);
}
void TubeGeometry::setInnerRadius(float radius) {
  primStore(mutex_, inner_, primSize(radius), built_);
}
float TubeGeometry::outerRadius() const {
  return primRead(mutex_, outer_);
}
void TubeGeometry::setOuterRadius(float radius) {
  primStore(mutex_, outer_, primSize(radius), built_);
}
float TubeGeometry::height() const {
  return primRead(mutex_, height_);
}
void TubeGeometry::setHeight(float height) {
  primStore(mutex_, height_, primSize(height), built_);
}
int TubeGeometry::radialSegmentCount() const {
  return primRead(mutex_, radialSegments_);
}
void TubeGeometry::setRadialSegmentCount(int count) {
  primStore(mutex_, radialSegments_, primCount(count, 3), built_);
}
int TubeGeometry::heightSegmentCount() const {
  return primRead(mutex_, heightSegments_);
}
void TubeGeometry::setHeightSegmentCount(int count) {
  primStore(mutex_, heightSegments_, primCount(count, 1), built_);
}

void TubeGeometry::buildMeshIfNeeded() const {
  if (built_) return;
  const int around = primAroundCount(radialSegments_);
  // An inner radius beyond the outer one would turn the walls inside out.
  const float inner = std::min(inner_, outer_);
  const float half = height_ / 2;
  std::vector<PrimRing> outerRings, innerRings;
  for (int j = 0; j <= heightSegments_; ++j) {
    const float t = static_cast<float>(j) / static_cast<float>(heightSegments_);
    const float y = j == 0 ? half : j == heightSegments_ ? -half : half - height_ * t;
    outerRings.push_back({outer_, y, {1.0f, 0.0f}, t, false});
    innerRings.push_back({inner, y, {-1.0f, 0.0f}, t, false});
  }
  PrimMesh mesh(4);
  primLathe(mesh, 0, outerRings, around, false);
  primLathe(mesh, 1, innerRings, around, true);
  primDisc(mesh, 2, inner, outer_, half, true, around);
  primDisc(mesh, 3, inner, outer_, -half, false, around);
  setMesh(mesh.sources(), mesh.triangleElements());
  built_ = true;
}

// MARK: Capsule

std::shared_ptr<CapsuleGeometry> CapsuleGeometry::make(float capRadius, float height) {
  std::shared_ptr<CapsuleGeometry> capsule(new CapsuleGeometry());
  capsule->radius_ = primSize(capRadius);
  capsule->height_ = primSize(height);
  return capsule;
}

std::shared_ptr<Geometry> CapsuleGeometry::copy() const {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  std::shared_ptr<CapsuleGeometry> out(new CapsuleGeometry());
  out->radius_ = radius_;
  out->height_ = height_;
  out->radialSegments_ = radialSegments_;
  out->heightSegments_ = heightSegments_;
  out->capSegments_ = capSegments_;
  copyCommonInto(*out);
  return out;
}

float CapsuleGeometry::capRadius() const {
  return primRead(mutex_, radius_);
}
void CapsuleGeometry::setCapRadius(float radius) {
  primStore(mutex_, radius_, primSize(radius), built_);
}

float CapsuleGeometry::height() const {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  return std::max(height_, 2 * radius_);
}
void CapsuleGeometry::setHeight(float height) {
  primStore(mutex_, height_, primSize(height), built_);
}
int CapsuleGeometry::radialSegmentCount() const {
  return primRead(mutex_, radialSegments_);
}
void CapsuleGeometry::setRadialSegmentCount(int count) {
  primStore(mutex_, radialSegments_, primCount(count, 3), built_);
}
int CapsuleGeometry::heightSegmentCount() const {
  return primRead(mutex_, heightSegments_);
}
void CapsuleGeometry::setHeightSegmentCount(int count) {
  primStore(mutex_, heightSegments_, primCount(count, 1), built_);
}
int CapsuleGeometry::capSegmentCount() const {
  return primRead(mutex_, capSegments_);
}
void CapsuleGeometry::setCapSegmentCount(int count) {
  primStore(mutex_, capSegments_, primCount(count, 2), built_);
}

void CapsuleGeometry::buildMeshIfNeeded() const {
  if (built_) return;
  const int around = primAroundCount(radialSegments_);
  const float r = radius_;
  const float height = std::max(height_, 2 * r);
  const float half = height / 2;
  const float body = std::max(half - r, 0.0f);
  auto vAt = [&](float y, float fallback) { return height > 0 ? (half - y) / height : fallback; };
  const int caps = capSegments_, bodySegments = heightSegments_;
  const float rowCount = static_cast<float>(2 * caps + bodySegments);
  std::vector<PrimRing> rings;
  // Top cap, from the pole down to the body; the cap's angle from the pole
  // is k/caps of a quarter turn.
  for (int k = 0; k <= caps; ++k) {
    const Vec2 t = primTurn(k, 4 * caps);
    const float y = k == 0 ? half : body + r * t.x;
    rings.push_back({r * t.y, y, {t.y, t.x}, vAt(y, static_cast<float>(k) / rowCount), k == 0});
  }
  // Without a straight part the caps share their rim.
  if (body > 0) {
    for (int j = 1; j < bodySegments; ++j) {
      const float y = body - 2 * body * static_cast<float>(j) / static_cast<float>(bodySegments);
      rings.push_back({r, y, {1.0f, 0.0f}, vAt(y, static_cast<float>(caps + j) / rowCount), false});
    }
  }
  for (int k = body > 0 ? caps : caps - 1; k >= 0; --k) {
    const Vec2 t = primTurn(k, 4 * caps);
    const float y = k == 0 ? -half : -body - r * t.x;
    rings.push_back({r * t.y,
                     y,
                     {t.y, -t.x},
                     vAt(y, static_cast<float>(2 * caps + bodySegments - k) / rowCount),
                     k == 0});
  }
  PrimMesh mesh(1);
  primLathe(mesh, 0, rings, around, false);
  setMesh(mesh.sources(), mesh.triangleElements());
  built_ = true;
}

// MARK: Floor

std::shared_ptr<FloorGeometry> FloorGeometry::make() {
  return std::shared_ptr<FloorGeometry>(new FloorGeometry());
}

std::shared_ptr<Geometry> FloorGeometry::copy() const {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  std::shared_ptr<FloorGeometry> out(new FloorGeometry());
  out->reflectivity_ = reflectivity_;
  out->falloffStart_ = falloffStart_;
  out->falloffEnd_ = falloffEnd_;
  out->resolutionScale_ = resolutionScale_;
  out->width_ = width_;
  out->length_ = length_;
  copyCommonInto(*out);
  return out;
}

float FloorGeometry::reflectivity() const {
  return primRead(mutex_, reflectivity_);
}
void FloorGeometry::setReflectivity(float reflectivity) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  reflectivity_ = reflectivity;
}
float FloorGeometry::reflectionFalloffStart() const {
  return primRead(mutex_, falloffStart_);
}
void FloorGeometry::setReflectionFalloffStart(float distance) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  falloffStart_ = distance;
}
float FloorGeometry::reflectionFalloffEnd() const {
  return primRead(mutex_, falloffEnd_);
}
void FloorGeometry::setReflectionFalloffEnd(float distance) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  falloffEnd_ = distance;
}
float FloorGeometry::reflectionResolutionScaleFactor() const {
  return primRead(mutex_, resolutionScale_);
}
void FloorGeometry::setReflectionResolutionScaleFactor(float factor) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  resolutionScale_ = factor;
}
float FloorGeometry::width() const {
  return primRead(mutex_, width_);
}
void FloorGeometry::setWidth(float width) {
  primStore(mutex_, width_, primSize(width), built_);
}
float FloorGeometry::length() const {
  return primRead(mutex_, length_);
}
void FloorGeometry::setLength(float length) {
  primStore(mutex_, length_, primSize(length), built_);
}

void FloorGeometry::buildMeshIfNeeded() const {
  if (built_) return;
  // Each side of 0 reaches to the horizon.
  const float hw = (width_ > 0 ? width_ : infiniteExtent) / 2;
  const float hl = (length_ > 0 ? length_ : infiniteExtent) / 2;
  const Vec3 up(0.0f, 1.0f, 0.0f);
  PrimMesh mesh(1);
  // Seen from above, the picture's top lies towards −z.
  const std::uint32_t bl = mesh.add({-hw, 0.0f, hl}, up, {0.0f, 1.0f});
  const std::uint32_t br = mesh.add({hw, 0.0f, hl}, up, {1.0f, 1.0f});
  const std::uint32_t tr = mesh.add({hw, 0.0f, -hl}, up, {1.0f, 0.0f});
  const std::uint32_t tl = mesh.add({-hw, 0.0f, -hl}, up, {0.0f, 0.0f});
  mesh.quad(0, bl, br, tr, tl);
  setMesh(mesh.sources(), mesh.triangleElements());
  built_ = true;
}

}  // namespace rivok::scene
