#include "RivokScene/Projection.hpp"

#include <glm/ext/matrix_float3x3.hpp>
#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "RivokScene/Geometry.hpp"
#include "RivokScene/Material.hpp"

namespace rivok::scene {

namespace {

bool viewportHasArea(Viewport viewport) {
  return viewport.width > 0 && viewport.height > 0;
}

// Where a segment (from + t · dir, 0 ≤ t ≤ tMax) first lies inside a box, and
// the axis of the face it comes in through (−1 when it never crosses one).
bool segmentEntersBox(const Bounds& box, Vec3 from, Vec3 dir, float tMax, float& tEnter, int& entryAxis) {
  if (box.isEmpty()) return false;
  float t0 = 0;
  float t1 = tMax;
  float latestNear = -std::numeric_limits<float>::infinity();
  entryAxis = -1;
  for (int a = 0; a < 3; ++a) {
    if (dir[a] == 0) {
      if (from[a] < box.min[a] || from[a] > box.max[a]) return false;
      continue;
    }
    const float inverse = 1.0f / dir[a];
    float tNear = (box.min[a] - from[a]) * inverse;
    float tFar = (box.max[a] - from[a]) * inverse;
    if (tNear > tFar) std::swap(tNear, tFar);
    // The face crossed last on the way in is the one the segment enters by,
    // even when the segment starts inside (its entry then lies before 0).
    if (tNear > latestNear) {
      latestNear = tNear;
      entryAxis = a;
    }
    t0 = std::max(t0, tNear);
    t1 = std::min(t1, tFar);
    if (t0 > t1) return false;
  }
  tEnter = t0;
  return true;
}

struct HitSearch {
  Vec3 from;
  Vec3 to;
  const HitTestOptions& options;
  std::vector<HitTestResult>& results;
  // With firstFoundOnly, nothing beyond the nearest hit so far can matter.
  float tMax = 1;
};

void addSegmentHit(HitSearch& search, const std::shared_ptr<Node>& node, const Mat4& world,
                   const glm::mat3& normalMatrix, Vec3 localFrom, Vec3 localDir, float t, Vec3 localNormal,
                   std::size_t element, std::size_t face) {
  HitTestResult hit;
  hit.node = node;
  hit.distanceFraction = t;
  hit.localCoordinates = localFrom + localDir * t;
  hit.worldCoordinates = transformPoint(world, hit.localCoordinates);
  const Vec3 n = normalMatrix * localNormal;
  const float length = glm::length(n);
  hit.worldNormal = length > 0 ? n / length : Vec3(0.0f);
  hit.geometryIndex = element;
  hit.faceIndex = face;
  search.results.push_back(std::move(hit));
  if (search.options.firstFoundOnly) search.tMax = std::min(search.tMax, t);
}

// A segment in a node's space: from + t · dir for 0 ≤ t ≤ 1.
struct HitSegment {
  Vec3 from;
  Vec3 dir;
  float dirLengthSquared;
};

// Möller–Trumbore over `count` triangles whose k-th corner is corner(k).
// Templated on how corners are read, so the usual layouts run without a
// branch per vertex.
template <class Corner, class OnHit>
void hitTestTriangles(const HitSearch& search, const HitSegment& segment, std::size_t count, bool cullBack,
                      Corner corner, OnHit onHit) {
  const Vec3 from = segment.from;
  const Vec3 dir = segment.dir;
  for (std::size_t f = 0; f < count; ++f) {
    const Vec3 v0 = corner(f * 3);
    const Vec3 e1 = corner(f * 3 + 1) - v0;
    const Vec3 e2 = corner(f * 3 + 2) - v0;
    // det = −dir · (e1 × e2): positive when the segment meets the
    // counter-clockwise (front) side.
    const Vec3 p = glm::cross(dir, e2);
    const float det = glm::dot(e1, p);
    if (cullBack ? !(det > 0) : det == 0) continue;
    const float inverseDet = 1.0f / det;
    const Vec3 s = from - v0;
    // Written so that NaN fails too.
    const float u = glm::dot(s, p) * inverseDet;
    if (!(u >= 0 && u <= 1)) continue;
    const Vec3 q = glm::cross(s, e1);
    const float v = glm::dot(dir, q) * inverseDet;
    if (!(v >= 0 && u + v <= 1)) continue;
    const float t = glm::dot(e2, q) * inverseDet;
    if (!(t >= 0 && t <= search.tMax)) continue;
    // A segment running along the triangle's plane (to within rounding) does
    // not meet it, whatever the rounding made of u, v and t. det alone has
    // the size of the triangle and the segment, so it is compared with them;
    // checked last, as it is rarely reached.
    if (det * det <= 1e-12f * segment.dirLengthSquared * glm::dot(e1, e1) * glm::dot(e2, e2)) continue;
    onHit(t, glm::cross(e1, e2), f);
  }
}

void hitTestGeometry(HitSearch& search, const std::shared_ptr<Node>& node, const Geometry& geometry) {
  const Mat4 world = node->worldTransform();
  const glm::mat3 linear(world);
  const float determinant = glm::determinant(linear);
  // A node squashed flat has no inside to hit.
  if (!(std::abs(determinant) > 0) || !std::isfinite(determinant)) return;
  const Mat4 toLocal = glm::inverse(world);
  const glm::mat3 normalMatrix = glm::transpose(glm::mat3(toLocal));
  // An affine map keeps fractions along the segment, so t means the same in
  // local and world space.
  const Vec3 from = transformPoint(toLocal, search.from);
  const Vec3 dir = transformPoint(toLocal, search.to) - from;

  float tBox = 0;
  int boxAxis = -1;
  if (!segmentEntersBox(geometry.boundingBox(), from, dir, search.tMax, tBox, boxAxis)) return;
  if (search.options.boundingBoxOnly) {
    Vec3 normal(0.0f);
    if (boxAxis >= 0) normal[boxAxis] = dir[boxAxis] > 0 ? -1.0f : 1.0f;
    addSegmentHit(search, node, world, normalMatrix, from, dir, tBox, normal, 0, 0);
    return;
  }

  const auto vertexSource = geometry.source(GeometrySource::Semantic::vertex);
  if (!vertexSource || !vertexSource->data) return;
  const GeometrySource& positions = *vertexSource;
  // Geometry::make has checked that every index lies below the vertex count
  // and every vector inside its bytes, so the bytes are read unchecked here;
  // float32 positions are copied out directly, since this runs for every
  // triangle of the mesh.
  const std::uint8_t* const vertexBytes = positions.data->data() + positions.dataOffset;
  const std::size_t stride = positions.stride();
  const bool float32Positions =
      positions.component == GeometrySource::Component::float32 && positions.componentsPerVector >= 3;
  const auto floatPosition = [vertexBytes, stride](std::uint32_t i) {
    float xyz[3];
    std::memcpy(xyz, vertexBytes + static_cast<std::size_t>(i) * stride, sizeof xyz);
    return Vec3(xyz[0], xyz[1], xyz[2]);
  };
  const auto readPosition = [&positions](std::uint32_t i) {
    Vec3 p(0.0f);
    const int n = std::min(positions.componentsPerVector, 3);
    for (int c = 0; c < n; ++c) p[c] = positions.read(i, c);
    return p;
  };
  const HitSegment segment{from, dir, glm::dot(dir, dir)};

  const auto elements = geometry.elements();
  for (std::size_t e = 0; e < elements.size(); ++e) {
    const GeometryElement& element = elements[e];
    if (!element.indices || element.primitiveCount == 0) continue;
    const auto material = geometry.materialForElement(e);
    const bool cullBack = search.options.backFaceCulling && !(material && material->isDoubleSided());
    const std::uint8_t* const indexBytes = element.indices->data();
    const auto onHit = [&](float t, Vec3 localNormal, std::size_t face) {
      addSegmentHit(search, node, world, normalMatrix, from, dir, t, localNormal, e, face);
    };
    const auto withPositions = [&](auto indexAt) {
      if (float32Positions) {
        hitTestTriangles(
            search, segment, element.primitiveCount, cullBack,
            [&](std::size_t k) { return floatPosition(indexAt(k)); }, onHit);
      } else {
        hitTestTriangles(
            search, segment, element.primitiveCount, cullBack,
            [&](std::size_t k) { return readPosition(indexAt(k)); }, onHit);
      }
    };
    if (element.bytesPerIndex == 2) {
      withPositions([indexBytes](std::size_t k) {
        std::uint16_t v;
        std::memcpy(&v, indexBytes + k * 2, 2);
        return static_cast<std::uint32_t>(v);
      });
    } else {
      withPositions([indexBytes](std::size_t k) {
        std::uint32_t v;
        std::memcpy(&v, indexBytes + k * 4, 4);
        return v;
      });
    }
  }
}

void hitTestTree(HitSearch& search, const std::shared_ptr<Node>& node) {
  if (search.options.ignoreHiddenNodes && node->isHidden()) return;
  if (const auto geometry = node->geometry()) hitTestGeometry(search, node, *geometry);
  for (const auto& child : node->children()) hitTestTree(search, child);
}

void collectInsideFrustum(const Frustum& frustum, const std::shared_ptr<Node>& node,
                          std::vector<std::shared_ptr<Node>>& out) {
  if (node->isHidden()) return;
  if (const auto geometry = node->geometry()) {
    if (frustum.intersects(geometry->boundingBox().transformed(node->worldTransform()))) out.push_back(node);
  }
  for (const auto& child : node->children()) collectInsideFrustum(frustum, child, out);
}

}  // namespace

std::optional<Mat4> viewProjection(const NodePresentation& pointOfView, Viewport viewport) {
  if (!pointOfView.camera || !viewportHasArea(viewport)) return std::nullopt;
  return pointOfView.camera->projectionTransform(viewport.width, viewport.height) *
         glm::inverse(pointOfView.worldTransform);
}

Vec3 projectPoint(const NodePresentation& pointOfView, Viewport viewport, Vec3 world) {
  const auto m = viewProjection(pointOfView, viewport);
  if (!m) return Vec3(0.0f);
  const Vec4 c = *m * Vec4(world, 1.0f);
  const Vec3 d = Vec3(c) / c.w;
  float depth = d.z;
  // Behind a perspective camera w is negative and the division already gives
  // a depth above 1, but with a far plane very far beyond the near one it can
  // round to exactly 1; on the camera's own plane (w = 0) there is no depth
  // at all. Either way the point must read as not in front.
  if (c.w < 0 && !(depth > 1)) depth = std::nextafter(1.0f, 2.0f);
  if (c.w == 0) depth = std::numeric_limits<float>::infinity();
  return {(d.x + 1) / 2 * viewport.width, (1 - d.y) / 2 * viewport.height, depth};
}

Vec3 unprojectPoint(const NodePresentation& pointOfView, Viewport viewport, Vec3 view) {
  if (!pointOfView.camera || !viewportHasArea(viewport)) return Vec3(0.0f);
  const Mat4 projection = pointOfView.camera->projectionTransform(viewport.width, viewport.height);
  const Vec4 ndc(2 * view.x / viewport.width - 1, 1 - 2 * view.y / viewport.height, view.z, 1.0f);
  // inverse(P · V) = W · inverse(P): the world transform is used as it is
  // rather than inverted twice.
  const Vec4 r = pointOfView.worldTransform * (glm::inverse(projection) * ndc);
  return Vec3(r) / r.w;
}

std::vector<HitTestResult> hitTestSegment(const std::shared_ptr<Node>& root, Vec3 from, Vec3 to,
                                          const HitTestOptions& options) {
  std::vector<HitTestResult> results;
  if (!root) return results;
  HitSearch search{from, to, options, results};
  hitTestTree(search, root);
  // Stable: hits at the same distance keep the tree's order.
  std::stable_sort(results.begin(), results.end(), [](const HitTestResult& a, const HitTestResult& b) {
    return a.distanceFraction < b.distanceFraction;
  });
  if (options.firstFoundOnly && results.size() > 1) results.resize(1);
  return results;
}

std::optional<Frustum> Frustum::of(const NodePresentation& pointOfView, Viewport viewport) {
  const auto m = viewProjection(pointOfView, viewport);
  if (!m) return std::nullopt;
  const auto row = [&](int i) { return Vec4((*m)[0][i], (*m)[1][i], (*m)[2][i], (*m)[3][i]); };
  Frustum frustum;
  frustum.planes[0] = row(3) + row(0);  // left
  frustum.planes[1] = row(3) - row(0);  // right
  frustum.planes[2] = row(3) + row(1);  // bottom
  frustum.planes[3] = row(3) - row(1);  // top
  frustum.planes[4] = row(2);           // near: clip depth runs from 0, not −w
  frustum.planes[5] = row(3) - row(2);  // far
  for (Vec4& plane : frustum.planes) {
    const float length = glm::length(Vec3(plane));
    if (length > 0) plane /= length;
  }
  return frustum;
}

bool Frustum::intersects(const Bounds& worldBox) const {
  if (worldBox.isEmpty()) return false;
  for (const Vec4& plane : planes) {
    // The corner furthest along the plane's inward normal: when even that is
    // outside, the whole box is.
    const Vec3 corner(plane.x >= 0 ? worldBox.max.x : worldBox.min.x,
                      plane.y >= 0 ? worldBox.max.y : worldBox.min.y,
                      plane.z >= 0 ? worldBox.max.z : worldBox.min.z);
    if (glm::dot(Vec3(plane), corner) + plane.w < 0) return false;
  }
  return true;
}

bool Frustum::contains(Vec3 worldPoint) const {
  for (const Vec4& plane : planes) {
    if (glm::dot(Vec3(plane), worldPoint) + plane.w < 0) return false;
  }
  return true;
}

bool isNodeInsideFrustum(const Node& node, const NodePresentation& pointOfView, Viewport viewport) {
  const auto geometry = node.geometry();
  if (!geometry) return false;
  const auto frustum = Frustum::of(pointOfView, viewport);
  return frustum && frustum->intersects(geometry->boundingBox().transformed(node.worldTransform()));
}

std::vector<std::shared_ptr<Node>> nodesInsideFrustum(const std::shared_ptr<Node>& root,
                                                      const NodePresentation& pointOfView,
                                                      Viewport viewport) {
  std::vector<std::shared_ptr<Node>> out;
  const auto frustum = Frustum::of(pointOfView, viewport);
  if (!frustum || !root) return out;
  collectInsideFrustum(*frustum, root, out);
  return out;
}

}  // namespace rivok::scene
