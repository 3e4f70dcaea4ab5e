#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "RivokScene/Camera.hpp"
#include "RivokScene/Geometry.hpp"
#include "RivokScene/Material.hpp"
#include "RivokScene/Node.hpp"
#include "RivokScene/Primitives.hpp"
#include "RivokScene/Projection.hpp"
#include "RivokScene/SceneMath.hpp"

namespace rivok::scene {
namespace {

constexpr float kProjDegrees = 3.14159265358979f / 180.0f;

Camera projCamera(float fov, Camera::ProjectionDirection direction, float zNear, float zFar) {
  Camera camera;
  camera.fieldOfView = fov;
  camera.projectionDirection = direction;
  camera.zNear = zNear;
  camera.zFar = zFar;
  return camera;
}

NodePresentation projPov(const Camera& camera, Vec3 position = Vec3(0.0f),
                         Quat orientation = identityQuat()) {
  NodePresentation pov;
  pov.position = position;
  pov.orientation = orientation;
  pov.transform = composeTransform(position, orientation, Vec3(1.0f));
  pov.worldTransform = pov.transform;
  pov.camera = camera;
  return pov;
}

void projExpectNear(Vec3 actual, Vec3 expected, float tolerance, const std::string& what = {}) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " component " << i;
}

// The ground point under a screen point as the map view finds it: the ray
// between the unprojections at depth 0 and 1 meets the plane y = h.
std::optional<Vec3> projGroundPoint(const NodePresentation& pov, Viewport viewport, float x, float y,
                                    float h) {
  const Vec3 nearPoint = unprojectPoint(pov, viewport, {x, y, 0.0f});
  const Vec3 farPoint = unprojectPoint(pov, viewport, {x, y, 1.0f});
  const float d = farPoint.y - nearPoint.y;
  if (std::abs(d) <= 1e-6f) return std::nullopt;
  const float t = (h - nearPoint.y) / d;
  if (t <= 0) return std::nullopt;
  return nearPoint + (farPoint - nearPoint) * t;
}

// A name tag's width on screen: 1.5 m at the tag's depth.
float projTagWidth(const NodePresentation& pov, Viewport viewport, Vec3 tag) {
  const Vec3 a = projectPoint(pov, viewport, tag);
  const Vec3 b = projectPoint(pov, viewport, tag + 0.75f * pov.worldRight());
  return 2 * glm::length(Vec2(b) - Vec2(a));
}

std::shared_ptr<Node> projBoxNode(Vec3 position, const std::string& name) {
  auto node = Node::make(BoxGeometry::make(1, 1, 1));
  node->setName(name);
  node->setPosition(position);
  return node;
}

// ---- projection ----

TEST(Projection, RoundTripsForBothFieldOfViewDirectionsAndViewportShapes) {
  struct Case {
    Camera::ProjectionDirection direction;
    float fov;
    Viewport viewport;
  };
  const Case cases[] = {
      {Camera::ProjectionDirection::vertical, 60, {800, 600}},
      {Camera::ProjectionDirection::vertical, 36, {600, 800}},
      {Camera::ProjectionDirection::horizontal, 90, {800, 600}},
      {Camera::ProjectionDirection::horizontal, 70, {450, 800}},
  };
  const Vec3 eye(3, 2, 10);
  const Quat turn = quatFromEuler({-0.2f, 0.4f, 0.1f});
  for (const Case& c : cases) {
    const auto pov = projPov(projCamera(c.fov, c.direction, 0.5f, 500), eye, turn);
    const std::string what = std::to_string(c.fov) + " " + std::to_string(c.viewport.width);
    // World points around the view, one of them behind the camera.
    const Vec3 front = pov.worldFront(), right = pov.worldRight(), up = pov.worldUp();
    const Vec3 worldPoints[] = {eye + 5.0f * front, eye + 20.0f * front + 3.0f * right - 2.0f * up,
                                eye + 1.0f * front - 0.3f * right + 0.2f * up,
                                eye + 40.0f * front + 10.0f * up, eye - 4.0f * front + 1.0f * right};
    for (const Vec3 p : worldPoints) {
      const Vec3 view = projectPoint(pov, c.viewport, p);
      projExpectNear(unprojectPoint(pov, c.viewport, view), p, 2e-3f * glm::length(p - eye), what);
    }
    // View points from corner to corner and near to far.
    const float w = c.viewport.width, h = c.viewport.height;
    const Vec3 viewPoints[] = {
        {w / 2, h / 2, 0.5f}, {0, 0, 0}, {w, h, 0.9f}, {0.3f * w, 0.8f * h, 0.99f}, {w, 0, 0.2f}};
    for (const Vec3 v : viewPoints) {
      const Vec3 back = projectPoint(pov, c.viewport, unprojectPoint(pov, c.viewport, v));
      EXPECT_NEAR(back.x, v.x, 0.05f) << what;
      EXPECT_NEAR(back.y, v.y, 0.05f) << what;
      EXPECT_NEAR(back.z, v.z, 1e-5f) << what;
    }
  }
}

TEST(Projection, CentreEdgesAndDepthRangeLandWhereTheViewShowsThem) {
  const Viewport viewport{800, 600};
  const float tan30 = std::tan(30 * kProjDegrees);
  // Vertical 60°: the height spans tan 30° either side; the width 4/3 of it.
  const auto vertical = projPov(projCamera(60, Camera::ProjectionDirection::vertical, 0.1f, 100));
  // Horizontal 90°: the width spans tan 45° = 1 either side; the height 3/4.
  const auto horizontal = projPov(projCamera(90, Camera::ProjectionDirection::horizontal, 0.1f, 100));
  // Depth at 5 m: f / (f − n) × (1 − n / 5).
  const float at5 = 100 / 99.9f * (1 - 0.1f / 5);
  struct Case {
    const NodePresentation* pov;
    Vec3 world;
    Vec3 view;
  };
  const Case cases[] = {
      {&vertical, {0, 0, -0.1f}, {400, 300, 0}},
      {&vertical, {0, 0, -100}, {400, 300, 1}},
      {&vertical, {0, 5 * tan30, -5}, {400, 0, at5}},            // top edge: y runs down
      {&vertical, {0, -5 * tan30, -5}, {400, 600, at5}},         // bottom edge
      {&vertical, {5 * tan30 * 4 / 3, 0, -5}, {800, 300, at5}},  // right edge
      {&horizontal, {-5, 0, -5}, {0, 300, at5}},                 // left edge
      {&horizontal, {0, 5 * 0.75f, -5}, {400, 0, at5}},          // top edge
  };
  for (const Case& c : cases) {
    projExpectNear(projectPoint(*c.pov, viewport, c.world), c.view, 2e-3f);
  }
}

TEST(Projection, PointsBehindTheCameraHaveDepthAboveOne) {
  struct Case {
    float zNear, zFar;
    Vec3 point;  // the camera sits at the origin looking down −z
  };
  const Case cases[] = {
      {0.1f, 100, {0, 0, 1}},
      {0.1f, 100, {3, -2, 1000}},
      {0.1f, 100, {0, 0, 1e-3f}},
      {0.1f, 100, {1, 0, 0}},  // on the camera's own plane
      // The far plane so far beyond the near one that the depth rounds to 1.
      {0.001f, 1e6f, {0, 0, 1e5f}},
  };
  for (const Case& c : cases) {
    const auto pov = projPov(projCamera(60, Camera::ProjectionDirection::vertical, c.zNear, c.zFar));
    const float depth = projectPoint(pov, {800, 600}, c.point).z;
    EXPECT_GT(depth, 1.0f) << c.point.x << " " << c.point.y << " " << c.point.z;
  }
  // In front but nearer than the near plane is below 0.
  const auto pov = projPov(projCamera(60, Camera::ProjectionDirection::vertical, 0.1f, 100));
  EXPECT_LT(projectPoint(pov, {800, 600}, {0, 0, -0.05f}).z, 0.0f);
}

TEST(Projection, WithoutCameraOrViewportAreaThereIsNothing) {
  NodePresentation noCamera;
  const auto withCamera = projPov(projCamera(60, Camera::ProjectionDirection::vertical, 0.1f, 100));
  const auto box = projBoxNode({0, 0, -5}, "box");
  struct Case {
    const NodePresentation* pov;
    Viewport viewport;
  };
  const Case cases[] = {{&noCamera, {800, 600}},
                        {&withCamera, {0, 600}},
                        {&withCamera, {800, 0}},
                        {&withCamera, {-800, 600}},
                        {&withCamera, {std::nanf(""), 600}}};
  for (const Case& c : cases) {
    EXPECT_FALSE(viewProjection(*c.pov, c.viewport).has_value());
    EXPECT_EQ(projectPoint(*c.pov, c.viewport, {0, 0, -5}), Vec3(0.0f));
    EXPECT_EQ(unprojectPoint(*c.pov, c.viewport, {400, 300, 0.5f}), Vec3(0.0f));
    EXPECT_FALSE(Frustum::of(*c.pov, c.viewport).has_value());
    EXPECT_FALSE(isNodeInsideFrustum(*box, *c.pov, c.viewport));
    EXPECT_TRUE(nodesInsideFrustum(box, *c.pov, c.viewport).empty());
  }
}

TEST(Projection, GroundPointUnderAScreenPointIsWhereTheCameraSeesIt) {
  auto cameraNode = Node::make("camera");
  auto camera = Camera::make();
  camera->fieldOfView = 36;
  camera->zNear = 0.05f;
  camera->zFar = 200;
  cameraNode->setCamera(camera);
  cameraNode->setPosition({0, 31, 19});
  cameraNode->look({0, 0, 0});
  const auto pov = cameraNode->presentation();
  const Viewport viewport{800, 600};

  // The camera looks at the origin, so the view's centre is over it.
  const auto centre = projGroundPoint(pov, viewport, 400, 300, 0);
  ASSERT_TRUE(centre.has_value());
  projExpectNear(*centre, Vec3(0.0f), 0.01f, "centre");

  // Ground points elsewhere come back from where they are seen.
  for (const Vec3 ground : {Vec3(4, 0, -3), Vec3(-6, 0, 5), Vec3(2, 1.5f, 8)}) {
    const Vec3 seen = projectPoint(pov, viewport, ground);
    ASSERT_GT(seen.z, 0.0f);
    ASSERT_LT(seen.z, 1.0f);
    const auto back = projGroundPoint(pov, viewport, seen.x, seen.y, ground.y);
    ASSERT_TRUE(back.has_value());
    projExpectNear(*back, ground, 0.01f, "ground");
  }
}

TEST(Projection, NameTagWidthShrinksWithDistance) {
  const Viewport viewport{800, 600};
  auto cameraNode = Node::make("camera");
  auto camera = Camera::make();
  camera->fieldOfView = 36;
  camera->zNear = 0.05f;
  camera->zFar = 200;
  cameraNode->setCamera(camera);
  cameraNode->setPosition({2, 1.5f, 0});
  cameraNode->setOrientation(quatFromEuler({0, 0.5f, 0}));
  const auto pov = cameraNode->presentation();
  // 1.5 m across at a distance d along the view is 1.5 × focal / d points.
  const float focal = 300 / std::tan(18 * kProjDegrees);
  float previous = std::numeric_limits<float>::infinity();
  for (const float d : {2.0f, 5.0f, 10.0f, 40.0f, 150.0f}) {
    const Vec3 tag = pov.worldPosition() + d * pov.worldFront() + 0.4f * pov.worldUp();
    const float depth = projectPoint(pov, viewport, tag).z;
    EXPECT_GT(depth, 0.0f);
    EXPECT_LT(depth, 1.0f);
    const float width = projTagWidth(pov, viewport, tag);
    EXPECT_NEAR(width, 1.5f * focal / d, 1e-3f * width) << d;
    EXPECT_LT(width, previous) << d;
    previous = width;
  }
}

// ---- hit tests ----

TEST(SegmentHitTest, FindsEveryBoxOnTheSegmentNearestFirst) {
  auto root = Node::make("root");
  auto farBox = projBoxNode({0, 0, -10}, "far");
  auto nearBox = projBoxNode({0, 0, -5}, "near");
  root->addChild(farBox);  // first in the tree, last in the results
  root->addChild(nearBox);
  root->addChild(projBoxNode({3, 0, -5}, "aside"));

  // Off the face diagonals, so one triangle per face is hit.
  const auto hits = hitTestSegment(root, {0.2f, 0.1f, 0}, {0.2f, 0.1f, -20});
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].node, nearBox);
  EXPECT_NEAR(hits[0].distanceFraction, 4.5f / 20, 1e-6f);
  projExpectNear(hits[0].worldCoordinates, {0.2f, 0.1f, -4.5f}, 1e-5f);
  projExpectNear(hits[0].localCoordinates, {0.2f, 0.1f, 0.5f}, 1e-5f);
  projExpectNear(hits[0].worldNormal, {0, 0, 1}, 1e-6f);
  EXPECT_EQ(hits[0].geometryIndex, 0u);  // the front (+z) face
  EXPECT_EQ(hits[1].node, farBox);
  EXPECT_NEAR(hits[1].distanceFraction, 9.5f / 20, 1e-6f);

  // A segment that stops short, or starts past a box, does not meet it.
  const auto shortHits = hitTestSegment(root, {0.2f, 0.1f, 0}, {0.2f, 0.1f, -8});
  ASSERT_EQ(shortHits.size(), 1u);
  EXPECT_EQ(shortHits[0].node, nearBox);
  EXPECT_TRUE(hitTestSegment(root, {0.2f, 0.1f, 0}, {0.2f, 0.1f, -4.4f}).empty());
  EXPECT_TRUE(hitTestSegment(root, {0.2f, 0.1f, -11}, {0.2f, 0.1f, -20}).empty());
}

TEST(SegmentHitTest, HiddenNodesAndTheirChildrenAreSkippedUnlessAsked) {
  auto root = Node::make("root");
  auto hidden = projBoxNode({0, 0, -5}, "hidden");
  hidden->setHidden(true);
  auto child = projBoxNode({0, 0, -5}, "child of hidden");  // at z = −10
  hidden->addChild(child);
  auto visible = projBoxNode({0, 0, -15}, "visible");
  root->addChild(hidden);
  root->addChild(visible);
  const Vec3 from(0.2f, 0.1f, 0), to(0.2f, 0.1f, -20);

  const auto skipping = hitTestSegment(root, from, to);
  ASSERT_EQ(skipping.size(), 1u);
  EXPECT_EQ(skipping[0].node, visible);

  HitTestOptions all;
  all.ignoreHiddenNodes = false;
  const auto everything = hitTestSegment(root, from, to, all);
  ASSERT_EQ(everything.size(), 3u);
  EXPECT_EQ(everything[0].node, hidden);
  EXPECT_EQ(everything[1].node, child);
  EXPECT_EQ(everything[2].node, visible);

  // A hidden root hides everything.
  root->setHidden(true);
  EXPECT_TRUE(hitTestSegment(root, from, to).empty());
}

TEST(SegmentHitTest, BackFacesCountOnlyOnDoubleSidedMaterialsOrWithoutCulling) {
  enum class Dressing { none, singleSided, doubleSided };
  struct Case {
    bool fromBehind;
    Dressing dressing;
    bool culling;
    bool hit;
  };
  const Case cases[] = {
      {false, Dressing::none, true, true},       {false, Dressing::singleSided, true, true},
      {true, Dressing::none, true, false},       {true, Dressing::singleSided, true, false},
      {true, Dressing::doubleSided, true, true}, {true, Dressing::singleSided, false, true},
  };
  for (const Case& c : cases) {
    auto plane = PlaneGeometry::make(2, 2);  // faces +z
    if (c.dressing != Dressing::none) {
      auto material = Material::make();
      material->setDoubleSided(c.dressing == Dressing::doubleSided);
      plane->setMaterials({material});
    }
    auto node = Node::make(plane);
    HitTestOptions options;
    options.backFaceCulling = c.culling;
    const float side = c.fromBehind ? -1.0f : 1.0f;
    const auto hits = hitTestSegment(node, {0.3f, -0.2f, side}, {0.3f, -0.2f, -side}, options);
    ASSERT_EQ(hits.size(), c.hit ? 1u : 0u)
        << c.fromBehind << " " << static_cast<int>(c.dressing) << c.culling;
    if (c.hit) {
      EXPECT_NEAR(hits[0].distanceFraction, 0.5f, 1e-6f);
      projExpectNear(hits[0].worldNormal, {0, 0, 1}, 1e-6f);  // the face's own normal, either side
    }
  }
}

TEST(SegmentHitTest, BoundsOnlyHitsTheBoxCornerThatTheSphereMisses) {
  auto sphere = Node::make(SphereGeometry::make(0.5f));
  sphere->setPosition({0, 0, -3});
  // 0.45 √2 ≈ 0.64 from the axis: inside the box, outside the sphere.
  const Vec3 from(0.45f, 0.45f, 0), to(0.45f, 0.45f, -6);
  EXPECT_TRUE(hitTestSegment(sphere, from, to).empty());

  HitTestOptions boxes;
  boxes.boundingBoxOnly = true;
  const auto boxHits = hitTestSegment(sphere, from, to, boxes);
  ASSERT_EQ(boxHits.size(), 1u);
  EXPECT_NEAR(boxHits[0].distanceFraction, 2.5f / 6, 1e-6f);
  projExpectNear(boxHits[0].worldCoordinates, {0.45f, 0.45f, -2.5f}, 1e-5f);
  projExpectNear(boxHits[0].worldNormal, {0, 0, 1}, 1e-6f);

  // Through the middle the triangles are met near the true surface.
  const auto centreHits = hitTestSegment(sphere, {0.01f, 0.02f, 0}, {0.01f, 0.02f, -6});
  ASSERT_FALSE(centreHits.empty());
  EXPECT_NEAR(centreHits[0].worldCoordinates.z, -2.5f, 0.01f);
  EXPECT_NEAR(glm::length(centreHits[0].worldNormal), 1.0f, 1e-5f);
  EXPECT_GT(centreHits[0].worldNormal.z, 0.99f);
}

TEST(SegmentHitTest, FirstFoundOnlyGivesTheNearestWhereverItIsInTheTree) {
  auto root = Node::make("root");
  root->addChild(projBoxNode({0, 0, -15}, "far"));
  auto middle = projBoxNode({0, 0, -10}, "middle");
  root->addChild(middle);
  auto nearest = projBoxNode({0, 0, 7}, "nearest");  // at z = −3 in the world
  middle->addChild(nearest);
  root->addChild(projBoxNode({0, 0, -8}, "last"));
  HitTestOptions options;
  options.firstFoundOnly = true;
  for (const bool boundsOnly : {false, true}) {
    options.boundingBoxOnly = boundsOnly;
    const auto hits = hitTestSegment(root, {0.2f, 0.1f, 0}, {0.2f, 0.1f, -20}, options);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].node, nearest);
    EXPECT_NEAR(hits[0].distanceFraction, 2.5f / 20, 1e-6f);
  }
}

TEST(SegmentHitTest, NodeUnderAMovedTurnedAndScaledParent) {
  auto parent = Node::make("parent");
  parent->setPosition({10, 0, 0});
  parent->setOrientation(quatXYZW(0, std::sqrt(0.5f), 0, std::sqrt(0.5f)));  // 90° about y
  parent->setScale(Vec3(2.0f));
  auto box = projBoxNode({0, 0, -2}, "box");  // a 2 m cube centred on (6, 0, 0)
  parent->addChild(box);

  const auto hits = hitTestSegment(parent, {6.3f, 0.2f, 10}, {6.3f, 0.2f, -10});
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].node, box);
  EXPECT_NEAR(hits[0].distanceFraction, 9.0f / 20, 1e-5f);
  projExpectNear(hits[0].worldCoordinates, {6.3f, 0.2f, 1}, 1e-4f);
  projExpectNear(hits[0].worldNormal, {0, 0, 1}, 1e-5f);
  // The box's −x face, turned to face +z.
  projExpectNear(hits[0].localCoordinates, {-0.5f, 0.1f, 0.15f}, 1e-5f);
  EXPECT_EQ(hits[0].geometryIndex, 3u);

  HitTestOptions boxes;
  boxes.boundingBoxOnly = true;
  const auto boxHits = hitTestSegment(parent, {6.3f, 0.2f, 10}, {6.3f, 0.2f, -10}, boxes);
  ASSERT_EQ(boxHits.size(), 1u);
  projExpectNear(boxHits[0].worldNormal, {0, 0, 1}, 1e-5f);
  projExpectNear(boxHits[0].localCoordinates, {-0.5f, 0.1f, 0.15f}, 1e-5f);
}

// One triangle in the plane x + y = 1 (front facing away from the origin),
// its positions stored in each of the forms a vertex source may take.
std::shared_ptr<Geometry> projSlantedTriangle(const std::string& form) {
  const std::vector<Vec3> corners{{1, 0, 1}, {1, 0, -1}, {0, 1, 0}};
  if (form == "packed") {
    return Geometry::make({GeometrySource::vertices(corners)}, {GeometryElement::triangles({0, 1, 2})});
  }
  GeometrySource source;
  source.vectorCount = 3;
  if (form == "interleaved") {
    // An 8-byte header, then position and normal side by side.
    std::vector<std::uint8_t> bytes(8 + 3 * 24, 0xEE);
    for (int i = 0; i < 3; ++i) {
      const float values[6] = {corners[i].x, corners[i].y, corners[i].z, 0.7f, 0.7f, 0};
      std::memcpy(bytes.data() + 8 + i * 24, values, sizeof values);
    }
    source.data = shareBytes(std::move(bytes));
    source.dataOffset = 8;
    source.dataStride = 24;
    return Geometry::make({source}, {GeometryElement::triangles({0, 1, 2})});
  }
  // Half floats: 1 = 0x3C00, −1 = 0xBC00, 0 = 0; 16-bit indices.
  const std::uint16_t halves[9] = {0x3C00, 0, 0x3C00, 0x3C00, 0, 0xBC00, 0, 0x3C00, 0};
  std::vector<std::uint8_t> bytes(sizeof halves);
  std::memcpy(bytes.data(), halves, sizeof halves);
  source.data = shareBytes(std::move(bytes));
  source.component = GeometrySource::Component::float16;
  return Geometry::make({source}, {GeometryElement::triangles16({0, 1, 2})});
}

TEST(SegmentHitTest, EveryVertexFormHitsTheSameSlantedFaceWithItsNormalTurnedCorrectly) {
  for (const std::string form : {"packed", "interleaved", "half"}) {
    auto node = Node::make(projSlantedTriangle(form));
    // Stretched along x the plane becomes x/2 + y = 1, whose normal leans
    // towards y: (1/2, 1, 0) normalised, not the stretched (2, 1, 0).
    node->setScale({2, 1, 1});
    const auto hits = hitTestSegment(node, {3, 3, 0}, {0, 0, 0});
    ASSERT_EQ(hits.size(), 1u) << form;
    EXPECT_NEAR(hits[0].distanceFraction, 7.0f / 9, 1e-5f) << form;
    projExpectNear(hits[0].worldCoordinates, {2.0f / 3, 2.0f / 3, 0}, 1e-5f, form);
    projExpectNear(hits[0].localCoordinates, {1.0f / 3, 2.0f / 3, 0}, 1e-5f, form);
    projExpectNear(hits[0].worldNormal, glm::normalize(Vec3(0.5f, 1, 0)), 1e-5f, form);
    EXPECT_EQ(hits[0].faceIndex, 0u);
    // Just past the triangle's edge (local z beyond ±(1 − 2u − v)) is a miss.
    EXPECT_TRUE(hitTestSegment(node, {3, 3, 0.4f}, {0, 0, 0.4f}).empty()) << form;
  }
}

// ---- view volume ----

TEST(ViewFrustum, BoxesAndPointsAgainstTheViewVolume) {
  const auto pov = projPov(projCamera(60, Camera::ProjectionDirection::vertical, 0.1f, 100));
  const auto frustum = Frustum::of(pov, {800, 600});
  ASSERT_TRUE(frustum.has_value());
  const auto box = [](Vec3 centre, float half) {
    Bounds b;
    b.add(centre - Vec3(half));
    b.add(centre + Vec3(half));
    return b;
  };
  // At 10 m the right edge is at x = 10 tan 30° × 4/3 ≈ 7.70.
  struct Case {
    const char* what;
    Bounds bounds;
    bool inside;
  };
  const Case cases[] = {
      {"in front", box({0, 0, -10}, 0.5f), true},
      {"behind", box({0, 0, 10}, 0.5f), false},
      {"far off to the side", box({100, 0, -10}, 0.5f), false},
      {"beyond the far plane", box({0, 0, -200}, 0.5f), false},
      {"across the right edge", box({7.9f, 0, -10}, 0.5f), true},
      {"just past the right edge", box({8.7f, 0, -10}, 0.5f), false},  // 8.08 at z = −10.5
      {"around the camera", box({0, 0, 0}, 1), true},
      {"empty", Bounds{}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(frustum->intersects(c.bounds), c.inside) << c.what;

  EXPECT_TRUE(frustum->contains({0, 0, -10}));
  EXPECT_TRUE(frustum->contains({0, 0, -99}));
  EXPECT_FALSE(frustum->contains({0, 0, -0.05f}));
  EXPECT_FALSE(frustum->contains({0, 0, -101}));
  EXPECT_FALSE(frustum->contains({0, 0, 5}));
  EXPECT_FALSE(frustum->contains({0, 8, -10}));

  // Normalised planes give distances. From 1 m ahead: sin 30° to the top and
  // bottom, the sine of the horizontal half-angle to the sides, 0.9 m past
  // the near plane and 99 m before the far one.
  const float side = std::sin(std::atan(std::tan(30 * kProjDegrees) * 4 / 3));
  std::vector<float> distances;
  for (const Vec4& plane : frustum->planes)
    distances.push_back(glm::dot(Vec3(plane), Vec3(0, 0, -1)) + plane.w);
  std::sort(distances.begin(), distances.end());
  const float expected[6] = {0.5f, 0.5f, side, side, 0.9f, 99};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(distances[i], expected[i], 1e-4f * expected[i]) << i;
}

TEST(ViewFrustum, NodesInsideFollowWorldTransformsAndSkipHiddenBranches) {
  auto cameraNode = Node::make("camera");
  cameraNode->setCamera(Camera::make());  // 60°, near 1, far 100
  cameraNode->setPosition({0, 0, 10});
  const auto pov = cameraNode->presentation();
  const Viewport viewport{800, 600};

  auto root = Node::make("root");  // no geometry: never inside itself
  auto seen = projBoxNode({0, 0, 0}, "seen");
  auto group = Node::make("group");
  group->setPosition({0, 0, 20});  // behind the camera
  auto behind = projBoxNode({0, 0, 0}, "behind");
  auto broughtBack = projBoxNode({0, 0, -25}, "brought back");  // world z = −5
  group->addChild(behind);
  group->addChild(broughtBack);
  auto hidden = projBoxNode({1, 0, 0}, "hidden");
  hidden->setHidden(true);
  auto underHidden = projBoxNode({0, 1, 0}, "under hidden");
  hidden->addChild(underHidden);
  root->addChild(seen);
  root->addChild(group);
  root->addChild(hidden);

  EXPECT_FALSE(isNodeInsideFrustum(*root, pov, viewport));
  EXPECT_TRUE(isNodeInsideFrustum(*seen, pov, viewport));
  EXPECT_FALSE(isNodeInsideFrustum(*behind, pov, viewport));
  EXPECT_TRUE(isNodeInsideFrustum(*broughtBack, pov, viewport));

  const auto inside = nodesInsideFrustum(root, pov, viewport);
  ASSERT_EQ(inside.size(), 2u);
  EXPECT_EQ(inside[0], seen);
  EXPECT_EQ(inside[1], broughtBack);
}

}  // namespace
}  // namespace rivok::scene
