#include "RivokScene/Primitives.hpp"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "RivokScene/Material.hpp"

namespace rivok::scene {
namespace {

using PrimMaker = std::function<std::shared_ptr<Geometry>()>;

/// A generated mesh read back through the geometry's public sources.
struct PrimMeshData {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<Vec2> uvs;
  std::vector<std::vector<std::uint32_t>> elements;
};

PrimMeshData primRead(const Geometry& geometry) {
  PrimMeshData mesh;
  const auto vertices = geometry.source(GeometrySource::Semantic::vertex);
  const auto normals = geometry.source(GeometrySource::Semantic::normal);
  const auto uvs = geometry.source(GeometrySource::Semantic::texcoord, 0);
  if (!vertices || !normals || !uvs) return mesh;
  for (std::size_t i = 0; i < vertices->vectorCount; ++i) {
    mesh.positions.emplace_back(vertices->read(i, 0), vertices->read(i, 1), vertices->read(i, 2));
    mesh.normals.emplace_back(normals->read(i, 0), normals->read(i, 1), normals->read(i, 2));
    mesh.uvs.emplace_back(uvs->read(i, 0), uvs->read(i, 1));
  }
  for (const GeometryElement& element : geometry.elements()) {
    auto& indices = mesh.elements.emplace_back();
    for (std::size_t i = 0; i < element.indexCount(); ++i) indices.push_back(element.index(i));
  }
  return mesh;
}

::testing::AssertionResult primSpans(const Bounds& box, Vec3 min, Vec3 max) {
  if (box.min == min && box.max == max) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "spans (" << box.min.x << ", " << box.min.y << ", " << box.min.z
                                       << ")…(" << box.max.x << ", " << box.max.y << ", " << box.max.z << ")";
}

/// Every shape, with sizes and counts away from the defaults (odd counts
/// test the exact extents hardest), what it spans and its element count.
/// `core` gives, for a point of the surface, a point inside the solid the
/// normal must face away from.
struct PrimCase {
  std::string name;
  PrimMaker make;
  Vec3 min;
  Vec3 max;
  std::size_t elementCount;
  std::function<Vec3(Vec3)> core;
};

Vec3 primOrigin(Vec3) {
  return Vec3(0.0f);
}

std::vector<PrimCase> primCases() {
  auto box = [](float w, float h, float l, float c, int ws, int hs, int ls, int cs) {
    return [=] {
      auto g = BoxGeometry::make(w, h, l, c);
      g->setWidthSegmentCount(ws);
      g->setHeightSegmentCount(hs);
      g->setLengthSegmentCount(ls);
      g->setChamferSegmentCount(cs);
      return std::shared_ptr<Geometry>(g);
    };
  };
  auto sphere = [](float r, int segments) {
    return [=] {
      auto g = SphereGeometry::make(r);
      g->setSegmentCount(segments);
      return std::shared_ptr<Geometry>(g);
    };
  };
  const float ring = 1.0f, pipe = 0.25f;
  auto torusCore = [ring](Vec3 p) {
    const Vec3 flat(p.x, 0.0f, p.z);
    return glm::normalize(flat) * ring;
  };
  return {
      {"box", box(1, 2, 3, 0, 1, 1, 1, 1), {-0.5f, -1, -1.5f}, {0.5f, 1, 1.5f}, 6, primOrigin},
      {"segmented box", box(1, 2, 3, 0, 3, 2, 5, 1), {-0.5f, -1, -1.5f}, {0.5f, 1, 1.5f}, 6, primOrigin},
      // 0.7 − 0.15 + 0.15 is not 0.7 in floats: the flat faces must not be summed.
      {"chamfered box",
       box(1.4f, 2, 3, 0.15f, 3, 2, 5, 4),
       {-0.7f, -1, -1.5f},
       {0.7f, 1, 1.5f},
       6,
       primOrigin},
      {"fully rounded box",
       box(0.7f, 0.7f, 0.7f, 0.35f, 2, 2, 2, 5),
       {-0.35f, -0.35f, -0.35f},
       {0.35f, 0.35f, 0.35f},
       6,
       primOrigin},
      {"plane",
       [] { return std::shared_ptr<Geometry>(PlaneGeometry::make(2, 1)); },
       {-1, -0.5f, 0},
       {1, 0.5f, 0},
       1,
       primOrigin},
      {"rounded plane",
       [] {
         auto g = PlaneGeometry::make(1.4f, 1);
         g->setCornerRadius(0.15f);
         g->setCornerSegmentCount(5);
         g->setWidthSegmentCount(3);
         return std::shared_ptr<Geometry>(g);
       },
       {-0.7f, -0.5f, 0},
       {0.7f, 0.5f, 0},
       1,
       primOrigin},
      {"sphere", sphere(0.7f, 48), {-0.7f, -0.7f, -0.7f}, {0.7f, 0.7f, 0.7f}, 1, primOrigin},
      {"sphere of 5 segments", sphere(0.7f, 5), {-0.7f, -0.7f, -0.7f}, {0.7f, 0.7f, 0.7f}, 1, primOrigin},
      {"sphere of 2 segments", sphere(1.3f, 2), {-1.3f, -1.3f, -1.3f}, {1.3f, 1.3f, 1.3f}, 1, primOrigin},
      {"cylinder",
       [] {
         auto g = CylinderGeometry::make(0.4f, 1.2f);
         g->setRadialSegmentCount(7);
         g->setHeightSegmentCount(3);
         return std::shared_ptr<Geometry>(g);
       },
       {-0.4f, -0.6f, -0.4f},
       {0.4f, 0.6f, 0.4f},
       3,
       primOrigin},
      {"cone",
       [] { return std::shared_ptr<Geometry>(ConeGeometry::make(0.2f, 0.5f, 1)); },
       {-0.5f, -0.5f, -0.5f},
       {0.5f, 0.5f, 0.5f},
       3,
       primOrigin},
      {"pointed cone",
       [] {
         auto g = ConeGeometry::make(0, 0.5f, 2);
         g->setRadialSegmentCount(9);
         g->setHeightSegmentCount(2);
         return std::shared_ptr<Geometry>(g);
       },
       {-0.5f, -1, -0.5f},
       {0.5f, 1, 0.5f},
       3,
       primOrigin},
      {"torus",
       [=] {
         auto g = TorusGeometry::make(ring, pipe);
         g->setRingSegmentCount(7);
         g->setPipeSegmentCount(5);
         return std::shared_ptr<Geometry>(g);
       },
       {-1.25f, -0.25f, -1.25f},
       {1.25f, 0.25f, 1.25f},
       1,
       torusCore},
      // The tube's inner wall faces the axis; its normals are checked by element.
      {"tube",
       [] {
         auto g = TubeGeometry::make(0.3f, 0.6f, 0.8f);
         g->setRadialSegmentCount(10);
         g->setHeightSegmentCount(2);
         return std::shared_ptr<Geometry>(g);
       },
       {-0.6f, -0.4f, -0.6f},
       {0.6f, 0.4f, 0.6f},
       4,
       nullptr},
      {"tube with its inside beyond its outside",
       [] { return std::shared_ptr<Geometry>(TubeGeometry::make(0.6f, 0.3f, 1)); },
       {-0.3f, -0.5f, -0.3f},
       {0.3f, 0.5f, 0.3f},
       4,
       nullptr},
      {"capsule",
       [] {
         auto g = CapsuleGeometry::make(0.3f, 2);
         g->setCapSegmentCount(3);
         g->setHeightSegmentCount(2);
         g->setRadialSegmentCount(6);
         return std::shared_ptr<Geometry>(g);
       },
       {-0.3f, -1, -0.3f},
       {0.3f, 1, 0.3f},
       1,
       primOrigin},
      {"capsule shorter than its caps",
       [] { return std::shared_ptr<Geometry>(CapsuleGeometry::make(0.5f, 0.4f)); },
       {-0.5f, -0.5f, -0.5f},
       {0.5f, 0.5f, 0.5f},
       1,
       primOrigin},
      {"floor",
       [] {
         auto g = FloorGeometry::make();
         g->setWidth(4);
         g->setLength(6);
         return std::shared_ptr<Geometry>(g);
       },
       {-2, 0, -3},
       {2, 0, 3},
       1,
       primOrigin},
      {"endless floor",
       [] { return std::shared_ptr<Geometry>(FloorGeometry::make()); },
       {-5000, 0, -5000},
       {5000, 0, 5000},
       1,
       primOrigin},
  };
}

TEST(Primitives, SpanExactlyTheirSizes) {
  for (const PrimCase& c : primCases()) {
    SCOPED_TRACE(c.name);
    const auto geometry = c.make();
    EXPECT_TRUE(primSpans(geometry->boundingBox(), c.min, c.max));
    EXPECT_EQ(geometry->elements().size(), c.elementCount);
  }
}

TEST(Primitives, SourcesAreTightFloatsWithUnitOutwardNormalsAndFrontFacingTriangles) {
  for (const PrimCase& c : primCases()) {
    SCOPED_TRACE(c.name);
    const auto geometry = c.make();
    const auto sources = geometry->sources();
    ASSERT_EQ(sources.size(), 3u);
    for (const GeometrySource& s : sources) {
      EXPECT_EQ(s.component, GeometrySource::Component::float32);
      EXPECT_EQ(s.dataStride, 0u);
      EXPECT_EQ(s.vectorCount, geometry->vertexCount());
    }
    EXPECT_EQ(sources[2].semantic, GeometrySource::Semantic::texcoord);
    EXPECT_EQ(sources[2].channel, 0);
    for (const GeometryElement& e : geometry->elements()) EXPECT_EQ(e.bytesPerIndex, 4);

    const PrimMeshData mesh = primRead(*geometry);
    int misses = 0;
    for (std::size_t i = 0; i < mesh.positions.size() && misses < 3; ++i) {
      const Vec3 p = mesh.positions[i], n = mesh.normals[i];
      const Vec2 uv = mesh.uvs[i];
      const bool ok = std::fabs(glm::length(n) - 1.0f) < 1e-5f && uv.x >= 0 && uv.x <= 1 && uv.y >= 0 &&
                      uv.y <= 1 && (!c.core || glm::dot(n, p - c.core(p)) >= -1e-5f);
      if (!ok) {
        ADD_FAILURE() << "vertex " << i << " at (" << p.x << ", " << p.y << ", " << p.z << ") normal (" << n.x
                      << ", " << n.y << ", " << n.z << ") uv (" << uv.x << ", " << uv.y << ")";
        ++misses;
      }
    }
    std::size_t triangles = 0;
    for (const auto& indices : mesh.elements) {
      for (std::size_t t = 0; t + 2 < indices.size() && misses < 3; t += 3) {
        const Vec3 a = mesh.positions[indices[t]], b = mesh.positions[indices[t + 1]],
                   d = mesh.positions[indices[t + 2]];
        const Vec3 face = glm::cross(b - a, d - a);
        if (glm::length(face) < 1e-9f) continue;
        ++triangles;
        const Vec3 shading =
            mesh.normals[indices[t]] + mesh.normals[indices[t + 1]] + mesh.normals[indices[t + 2]];
        if (glm::dot(face, shading) <= 0) {
          ADD_FAILURE() << "triangle " << t / 3 << " winds against its normals";
          ++misses;
        }
      }
    }
    EXPECT_GT(triangles, 0u);
  }
}

TEST(Primitives, ClosedShapesHaveNoCracks) {
  // Every edge, found by its end points across elements and seams, is met
  // once in each direction: the faces, caps and rounded edges join up and
  // wind the same way.
  const std::vector<std::string> closed = {"box",
                                           "segmented box",
                                           "chamfered box",
                                           "fully rounded box",
                                           "sphere",
                                           "sphere of 5 segments",
                                           "cylinder",
                                           "cone",
                                           "pointed cone",
                                           "torus",
                                           "tube",
                                           "capsule",
                                           "capsule shorter than its caps"};
  for (const PrimCase& c : primCases()) {
    if (std::find(closed.begin(), closed.end(), c.name) == closed.end()) continue;
    SCOPED_TRACE(c.name);
    const PrimMeshData mesh = primRead(*c.make());
    std::map<std::array<float, 6>, int> edges;
    for (const auto& indices : mesh.elements) {
      for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        for (int k = 0; k < 3; ++k) {
          const Vec3 a = mesh.positions[indices[t + k]], b = mesh.positions[indices[t + (k + 1) % 3]];
          ++edges[{a.x, a.y, a.z, b.x, b.y, b.z}];
        }
      }
    }
    int misses = 0;
    for (const auto& [edge, count] : edges) {
      const auto back = edges.find({edge[3], edge[4], edge[5], edge[0], edge[1], edge[2]});
      if (count != 1 || back == edges.end() || back->second != 1) {
        ADD_FAILURE() << "edge (" << edge[0] << ", " << edge[1] << ", " << edge[2] << ")→(" << edge[3] << ", "
                      << edge[4] << ", " << edge[5] << ") met " << count << " times";
        if (++misses == 3) break;
      }
    }
  }
}

TEST(Primitives, ElementsFaceTheirSides) {
  struct Side {
    std::string name;
    std::shared_ptr<Geometry> geometry;
    std::size_t element;
    std::function<Vec3(Vec3)> facing;
  };
  const auto box = BoxGeometry::make(1, 2, 3);
  const auto cylinder = CylinderGeometry::make(0.5f, 1);
  const auto cone = ConeGeometry::make(0.2f, 0.5f, 1);
  const auto tube = TubeGeometry::make(0.25f, 0.5f, 1);
  auto fixed = [](Vec3 d) { return [d](Vec3) { return d; }; };
  auto outwards = [](Vec3 p) { return Vec3(p.x, 0.0f, p.z); };
  auto inwards = [](Vec3 p) { return Vec3(-p.x, 0.0f, -p.z); };
  const std::vector<Side> sides = {
      {"box front", box, 0, fixed({0, 0, 1})},
      {"box right", box, 1, fixed({1, 0, 0})},
      {"box back", box, 2, fixed({0, 0, -1})},
      {"box left", box, 3, fixed({-1, 0, 0})},
      {"box top", box, 4, fixed({0, 1, 0})},
      {"box bottom", box, 5, fixed({0, -1, 0})},
      {"cylinder side", cylinder, 0, outwards},
      {"cylinder top", cylinder, 1, fixed({0, 1, 0})},
      {"cylinder bottom", cylinder, 2, fixed({0, -1, 0})},
      {"cone top", cone, 1, fixed({0, 1, 0})},
      {"cone bottom", cone, 2, fixed({0, -1, 0})},
      {"tube outer", tube, 0, outwards},
      {"tube inner", tube, 1, inwards},
      {"tube top", tube, 2, fixed({0, 1, 0})},
      {"tube bottom", tube, 3, fixed({0, -1, 0})},
  };
  for (const Side& side : sides) {
    SCOPED_TRACE(side.name);
    const PrimMeshData mesh = primRead(*side.geometry);
    ASSERT_LT(side.element, mesh.elements.size());
    const auto& indices = mesh.elements[side.element];
    ASSERT_FALSE(indices.empty());
    for (std::uint32_t i : indices) {
      const Vec3 expected = glm::normalize(side.facing(mesh.positions[i]));
      ASSERT_GT(glm::dot(mesh.normals[i], expected), 0.99f) << "vertex " << i;
    }
  }
  // A tube's walls lie exactly on its radii.
  const PrimMeshData tubeMesh = primRead(*tube);
  for (std::size_t e = 0; e < 2; ++e) {
    for (std::uint32_t i : tubeMesh.elements[e]) {
      const Vec3 p = tubeMesh.positions[i];
      EXPECT_NEAR(std::hypot(p.x, p.z), e == 0 ? 0.5f : 0.25f, 1e-6f);
    }
  }
}

TEST(Primitives, PointedConeHasATipAndNoTopCap) {
  const auto cone = ConeGeometry::make(0, 0.5f, 2);
  const PrimMeshData mesh = primRead(*cone);
  ASSERT_EQ(mesh.elements.size(), 3u);
  EXPECT_TRUE(mesh.elements[1].empty());
  EXPECT_FALSE(mesh.elements[2].empty());
  float topRadius = 0;
  for (std::uint32_t i : mesh.elements[0]) {
    const Vec3 p = mesh.positions[i];
    if (p.y == 1.0f) topRadius = std::max(topRadius, std::hypot(p.x, p.z));
  }
  EXPECT_EQ(topRadius, 0.0f);
  // The side's normals lean up by the slope: (2, 0.5) normalised in (radial, y).
  const float slope = 0.5f / std::sqrt(4.25f);
  for (std::uint32_t i : mesh.elements[0]) EXPECT_NEAR(mesh.normals[i].y, slope, 1e-5f);

  // Giving it a top radius brings the cap back.
  cone->setTopRadius(0.1f);
  EXPECT_FALSE(primRead(*cone).elements[1].empty());
}

TEST(Primitives, RadialMeasuresMatchTheSizes) {
  // The merged rider measures a round primitive's mesh along its radii and
  // refits it to the sizes; with these equal the refit changes nothing.
  auto radial = [](Vec3 p) { return std::hypot(p.x, p.z); };
  {
    SCOPED_TRACE("torus");
    auto torus = TorusGeometry::make(0.8f, 0.3f);
    torus->setRingSegmentCount(9);
    torus->setPipeSegmentCount(7);
    const PrimMeshData mesh = primRead(*torus);
    float lo = std::numeric_limits<float>::infinity(), hi = 0;
    for (Vec3 p : mesh.positions) {
      lo = std::min(lo, radial(p));
      hi = std::max(hi, radial(p));
      EXPECT_NEAR(glm::length(p - glm::normalize(Vec3(p.x, 0, p.z)) * 0.8f), 0.3f, 1e-6f);
    }
    EXPECT_NEAR(lo, 0.5f, 1e-6f);
    EXPECT_NEAR(hi, 1.1f, 1e-6f);
    const Vec3 extent = torus->boundingBox().size();
    EXPECT_NEAR((extent.x - extent.y) / 2, 0.8f, 1e-6f);
    EXPECT_NEAR(extent.y / 2, 0.3f, 1e-6f);
  }
  {
    SCOPED_TRACE("cone");
    const PrimMeshData mesh = primRead(*ConeGeometry::make(0.2f, 0.6f, 1.5f));
    float top = 0, bottom = 0;
    for (Vec3 p : mesh.positions) {
      if (p.y > 0.75f - 1e-4f) top = std::max(top, radial(p));
      if (p.y < -0.75f + 1e-4f) bottom = std::max(bottom, radial(p));
    }
    EXPECT_NEAR(top, 0.2f, 1e-6f);
    EXPECT_NEAR(bottom, 0.6f, 1e-6f);
  }
  {
    SCOPED_TRACE("tube");
    const PrimMeshData mesh = primRead(*TubeGeometry::make(0.35f, 0.5f, 1));
    float lo = std::numeric_limits<float>::infinity();
    for (Vec3 p : mesh.positions) lo = std::min(lo, radial(p));
    EXPECT_NEAR(lo, 0.35f, 1e-6f);
  }
  {
    SCOPED_TRACE("sphere");
    for (Vec3 p : primRead(*SphereGeometry::make(0.9f)).positions) EXPECT_NEAR(glm::length(p), 0.9f, 1e-6f);
  }
}

TEST(Primitives, ChamferRoundsEdgesAndCornersWithinTheSides) {
  // Held to half the smallest side, a cube's chamfer makes it a sphere.
  const auto cube = BoxGeometry::make(1, 1, 1, 5);
  EXPECT_EQ(cube->chamferRadius(), 0.5f);
  for (Vec3 p : primRead(*cube).positions) ASSERT_NEAR(glm::length(p), 0.5f, 1e-6f);

  // A chamfered box keeps its flat faces but leaves its corners and edges.
  const auto box = BoxGeometry::make(1, 2, 3, 0.25f);
  const PrimMeshData mesh = primRead(*box);
  const Vec3 inner(0.25f, 0.75f, 1.25f);
  bool onCornerArc = false;
  for (Vec3 p : mesh.positions) {
    // Every point lies within the chamfer of the shrunken box.
    const Vec3 q = glm::clamp(p, -inner, inner);
    ASSERT_LE(glm::length(p - q), 0.25f + 1e-6f);
    onCornerArc |= std::fabs(p.x) > 0.25f && std::fabs(p.y) > 0.75f && std::fabs(p.z) > 1.25f;
  }
  EXPECT_TRUE(onCornerArc);

  // A plane's rounded corners stay inside the quarter circles.
  auto plane = PlaneGeometry::make(2, 1);
  plane->setCornerRadius(0.3f);
  bool onArc = false;
  for (Vec3 p : primRead(*plane).positions) {
    const Vec2 q = glm::clamp(Vec2(p), Vec2(-0.7f, -0.2f), Vec2(0.7f, 0.2f));
    const float out = glm::length(Vec2(p) - q);
    ASSERT_LE(out, 0.3f + 1e-6f);
    onArc |= std::fabs(p.x) > 0.7f && std::fabs(p.y) > 0.2f && std::fabs(out - 0.3f) < 1e-6f;
  }
  EXPECT_TRUE(onArc);
}

TEST(Primitives, PicturesStartAtTheTopLeftAndRunWithX) {
  // The points named lie on the shapes exactly (sines and cosines of
  // quarter turns are exact), so they are looked for exactly.
  auto uvAt = [](const PrimMeshData& mesh, std::size_t element, Vec3 at) {
    for (std::uint32_t i : mesh.elements[element]) {
      if (mesh.positions[i] == at) return mesh.uvs[i];
    }
    ADD_FAILURE() << "no vertex at (" << at.x << ", " << at.y << ", " << at.z << ")";
    return Vec2(-1.0f);
  };
  const PrimMeshData box = primRead(*BoxGeometry::make(1, 2, 3));
  EXPECT_EQ(uvAt(box, 0, {-0.5f, 1, 1.5f}), Vec2(0, 0));  // front, top left
  EXPECT_EQ(uvAt(box, 0, {0.5f, -1, 1.5f}), Vec2(1, 1));
  EXPECT_EQ(uvAt(box, 1, {0.5f, 1, 1.5f}), Vec2(0, 0));    // right: its left edge meets the front
  EXPECT_EQ(uvAt(box, 4, {-0.5f, 1, -1.5f}), Vec2(0, 0));  // top, seen from above with −z up
  EXPECT_EQ(uvAt(box, 5, {-0.5f, -1, 1.5f}), Vec2(0, 0));  // bottom, seen from below with +z up

  const PrimMeshData plane = primRead(*PlaneGeometry::make(2, 1));
  EXPECT_EQ(uvAt(plane, 0, {-1, 0.5f, 0}), Vec2(0, 0));
  EXPECT_EQ(uvAt(plane, 0, {1, -0.5f, 0}), Vec2(1, 1));

  auto floor = FloorGeometry::make();
  floor->setWidth(4);
  floor->setLength(6);
  EXPECT_EQ(uvAt(primRead(*floor), 0, {-2, 0, -3}), Vec2(0, 0));

  // Round shapes: v = 0 at the top; u grows towards the right seen from
  // outside, so at the front (+z) it grows towards +x.
  const PrimMeshData sphere = primRead(*SphereGeometry::make(1));
  EXPECT_EQ(uvAt(sphere, 0, {0, 0, 1}).x, 0.5f);
  EXPECT_EQ(uvAt(sphere, 0, {1, 0, 0}).x, 0.75f);
  for (std::size_t i = 0; i < sphere.positions.size(); ++i) {
    if (sphere.positions[i].y == 1) {
      EXPECT_EQ(sphere.uvs[i].y, 0.0f);
    }
    if (sphere.positions[i].y == -1) {
      EXPECT_EQ(sphere.uvs[i].y, 1.0f);
    }
  }
  const PrimMeshData cylinder = primRead(*CylinderGeometry::make(0.5f, 1));
  EXPECT_EQ(uvAt(cylinder, 0, {0, 0.5f, 0.5f}), Vec2(0.5f, 0));
  EXPECT_EQ(uvAt(cylinder, 0, {0.5f, -0.5f, 0}), Vec2(0.75f, 1));
}

TEST(Primitives, ChangingASizeOrCountRebuildsTheMesh) {
  const auto box = BoxGeometry::make(1, 2, 3);
  const std::uint64_t first = box->meshVersion();
  const std::size_t vertices = box->vertexCount();
  box->setWidth(4);
  EXPECT_EQ(box->width(), 4.0f);
  EXPECT_TRUE(primSpans(box->boundingBox(), {-2, -1, -1.5f}, {2, 1, 1.5f}));
  const std::uint64_t second = box->meshVersion();
  EXPECT_GT(second, first);
  box->setWidth(4);  // the same value builds nothing
  EXPECT_EQ(box->meshVersion(), second);
  box->setWidthSegmentCount(3);
  EXPECT_GT(box->vertexCount(), vertices);
  EXPECT_GT(box->meshVersion(), second);

  const auto sphere = SphereGeometry::make(1);
  const std::size_t sphereVertices = sphere->vertexCount();
  sphere->setSegmentCount(8);
  EXPECT_LT(sphere->vertexCount(), sphereVertices);
  sphere->setRadius(2);
  EXPECT_TRUE(primSpans(sphere->boundingBox(), {-2, -2, -2}, {2, 2, 2}));

  // A floor's mirror settings leave its mesh alone; a size of 0 is endless.
  const auto floor = FloorGeometry::make();
  const std::uint64_t floorVersion = floor->meshVersion();
  floor->setReflectivity(0.3f);
  floor->setReflectionFalloffStart(1);
  floor->setReflectionFalloffEnd(5);
  floor->setReflectionResolutionScaleFactor(0.25f);
  EXPECT_EQ(floor->meshVersion(), floorVersion);
  EXPECT_EQ(floor->reflectivity(), 0.3f);
  EXPECT_EQ(floor->reflectionFalloffStart(), 1.0f);
  EXPECT_EQ(floor->reflectionFalloffEnd(), 5.0f);
  EXPECT_EQ(floor->reflectionResolutionScaleFactor(), 0.25f);
  floor->setWidth(10);
  EXPECT_TRUE(primSpans(floor->boundingBox(), {-5, 0, -5000}, {5, 0, 5000}));
}

TEST(Primitives, SizesAndCountsAreHeldToTheirRanges) {
  const auto box = BoxGeometry::make(-1, 2, 3, 0.2f);
  EXPECT_EQ(box->width(), 0.0f);
  EXPECT_EQ(box->chamferRadius(), 0.0f);  // half the smallest side
  box->setWidth(1);
  EXPECT_EQ(box->chamferRadius(), 0.2f);  // comes back as the box grows
  box->setWidthSegmentCount(0);
  box->setChamferSegmentCount(-3);
  EXPECT_EQ(box->widthSegmentCount(), 1);
  EXPECT_EQ(box->chamferSegmentCount(), 1);

  const auto sphere = SphereGeometry::make(std::nanf(""));
  sphere->setSegmentCount(1);
  EXPECT_EQ(sphere->radius(), 0.0f);
  EXPECT_EQ(sphere->segmentCount(), 2);

  const auto cylinder = CylinderGeometry::make();
  cylinder->setRadialSegmentCount(2);
  cylinder->setHeightSegmentCount(0);
  EXPECT_EQ(cylinder->radialSegmentCount(), 3);
  EXPECT_EQ(cylinder->heightSegmentCount(), 1);

  // The shapes report the sizes their meshes are built with.
  const auto capsule = CapsuleGeometry::make(0.5f, 0.4f);
  EXPECT_EQ(capsule->height(), 1.0f);
  const auto tube = TubeGeometry::make(0.8f, 0.5f, 1);
  EXPECT_EQ(tube->innerRadius(), 0.5f);
  auto plane = PlaneGeometry::make(2, 1);
  plane->setCornerRadius(3);
  EXPECT_EQ(plane->cornerRadius(), 0.5f);
}

TEST(Primitives, DegenerateSizesGiveValidMeshes) {
  auto as = [](auto g) { return std::shared_ptr<Geometry>(g); };
  auto roundedFlatPlane = PlaneGeometry::make(0, 1);
  roundedFlatPlane->setCornerRadius(0.2f);
  const std::vector<std::pair<std::string, std::shared_ptr<Geometry>>> cases = {
      {"empty box", as(BoxGeometry::make(0, 0, 0, 1))},
      {"flat chamfered box", as(BoxGeometry::make(-1, 2, 3, 0.5f))},
      {"empty plane", as(PlaneGeometry::make(0, 0))},
      {"rounded plane of no width", as(roundedFlatPlane)},
      {"point sphere", as(SphereGeometry::make(0))},
      {"negative sphere", as(SphereGeometry::make(-2))},
      {"line cylinder", as(CylinderGeometry::make(0, 1))},
      {"flat cylinder", as(CylinderGeometry::make(1, 0))},
      {"cone of nothing", as(ConeGeometry::make(0, 0, 0))},
      {"upside-down cone", as(ConeGeometry::make(0.5f, 0, 1))},
      {"flat cone", as(ConeGeometry::make(0.3f, 0.3f, 0))},
      {"point torus", as(TorusGeometry::make(0, 0))},
      {"torus fatter than its ring", as(TorusGeometry::make(0.2f, 0.5f))},
      {"tube inside out", as(TubeGeometry::make(0.6f, 0.3f, 1))},
      {"solid tube", as(TubeGeometry::make(0, 0.3f, 1))},
      {"point capsule", as(CapsuleGeometry::make(0, 0))},
      {"ball capsule", as(CapsuleGeometry::make(0.5f, 1))},
  };
  for (const auto& [name, geometry] : cases) {
    SCOPED_TRACE(name);
    std::vector<GeometryElement> elements;
    ASSERT_NO_THROW(elements = geometry->elements());
    EXPECT_GT(geometry->vertexCount(), 0u);
    const PrimMeshData mesh = primRead(*geometry);
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
      ASSERT_TRUE(std::isfinite(mesh.positions[i].x + mesh.positions[i].y + mesh.positions[i].z)) << i;
      ASSERT_NEAR(glm::length(mesh.normals[i]), 1.0f, 1e-5f) << i;
    }
    // A copy's geometry is as valid as the original's.
    EXPECT_EQ(geometry->copy()->vertexCount(), geometry->vertexCount());
  }
}

TEST(Primitives, CopyKeepsKindSizesAndNameWithItsOwnMaterialList) {
  const auto red = Material::make();
  const auto blue = Material::make();
  for (const PrimCase& c : primCases()) {
    SCOPED_TRACE(c.name);
    const auto original = c.make();
    original->setName("shape");
    original->setMaterials({red, blue});
    const auto copy = original->copy();
    ASSERT_NE(copy, original);
    const Geometry& copied = *copy;
    const Geometry& source = *original;
    EXPECT_EQ(typeid(copied), typeid(source));
    EXPECT_EQ(copy->name(), "shape");
    EXPECT_EQ(copy->materials(), (std::vector<std::shared_ptr<Material>>{red, blue}));
    // Same sizes and counts: the same mesh, vertex for vertex.
    EXPECT_EQ(copy->boundingBox(), original->boundingBox());
    EXPECT_EQ(copy->vertexCount(), original->vertexCount());
    EXPECT_EQ(copy->elements().size(), original->elements().size());
    copy->setMaterials({blue});
    EXPECT_EQ(original->materials().size(), 2u);
  }
  // Sizes held by a primitive that is not drawn yet copy too.
  const auto floor = FloorGeometry::make();
  floor->setReflectivity(0.6f);
  floor->setReflectionFalloffEnd(6);
  floor->setLength(8);
  const auto copied = std::dynamic_pointer_cast<FloorGeometry>(floor->copy());
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied->reflectivity(), 0.6f);
  EXPECT_EQ(copied->reflectionFalloffEnd(), 6.0f);
  EXPECT_EQ(copied->length(), 8.0f);
  const auto capsule = CapsuleGeometry::make(0.2f, 1.5f);
  capsule->setCapSegmentCount(7);
  const auto capsuleCopy = std::dynamic_pointer_cast<CapsuleGeometry>(capsule->copy());
  ASSERT_TRUE(capsuleCopy);
  EXPECT_EQ(capsuleCopy->capRadius(), 0.2f);
  EXPECT_EQ(capsuleCopy->height(), 1.5f);
  EXPECT_EQ(capsuleCopy->capSegmentCount(), 7);
}

}  // namespace
}  // namespace rivok::scene
