#pragma once

// From the scene to the view and back, hit tests along a segment, and tests
// against the camera's view volume.
//
// View coordinates are points of a viewport `width` × `height`, x to the
// right and y down, and a depth of 0 at the near plane and 1 at the far one;
// a point behind a perspective camera projects with a depth above 1 (an
// orthographic one gives a point nearer than its near plane a depth below 0,
// behind the camera or not). Projection works from the point of view's
// presentation (what the renderer last drew), so the main thread never reads
// what the render thread is moving.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "RivokScene/Node.hpp"
#include "RivokScene/SceneMath.hpp"

namespace rivok::scene {

struct Viewport {
  float width = 0;
  float height = 0;
};

/// The camera's projection times its view transform; nothing without a
/// camera or a viewport without area.
std::optional<Mat4> viewProjection(const NodePresentation& pointOfView, Viewport viewport);

/// (x, y, depth) of a world point; (0, 0, 0) without a camera or viewport.
Vec3 projectPoint(const NodePresentation& pointOfView, Viewport viewport, Vec3 world);
/// The world point at view coordinates (x, y, depth); (0, 0, 0) without a
/// camera or viewport.
Vec3 unprojectPoint(const NodePresentation& pointOfView, Viewport viewport, Vec3 view);

struct HitTestOptions {
  /// Stop at the first hit (the nearest one still comes first).
  bool firstFoundOnly = false;
  /// Hidden nodes (and their descendants) are skipped unless this is false.
  bool ignoreHiddenNodes = true;
  /// Test against bounding boxes only, not triangles.
  bool boundingBoxOnly = false;
  /// Faces seen from behind count only on double-sided materials, unless
  /// this is false.
  bool backFaceCulling = true;
};

struct HitTestResult {
  std::shared_ptr<Node> node;
  Vec3 worldCoordinates{0.0f};
  Vec3 worldNormal{0.0f};
  Vec3 localCoordinates{0.0f};
  /// 0 at the segment's start, 1 at its end.
  float distanceFraction = 0;
  std::size_t geometryIndex = 0;  // the element hit
  std::size_t faceIndex = 0;      // the triangle within it
};

/// Every geometry under `root` (itself included) that the segment from `from`
/// to `to` (world space) meets, nearest first. Uses live transforms: the
/// caller holds the scene's lock when the tree is in a scene.
std::vector<HitTestResult> hitTestSegment(const std::shared_ptr<Node>& root, Vec3 from, Vec3 to,
                                          const HitTestOptions& options = {});

/// The six planes of a point of view's view volume (inward normals:
/// n · p + w ≥ 0 inside).
struct Frustum {
  Vec4 planes[6]{};
  static std::optional<Frustum> of(const NodePresentation& pointOfView, Viewport viewport);
  bool intersects(const Bounds& worldBox) const;
  bool contains(Vec3 worldPoint) const;
};

/// Whether any of the node's geometry (its bounding box in world space, live
/// transform) lies inside the view volume.
bool isNodeInsideFrustum(const Node& node, const NodePresentation& pointOfView, Viewport viewport);
/// The nodes under `root` with geometry inside the view volume, pre-order;
/// hidden branches are skipped.
std::vector<std::shared_ptr<Node>> nodesInsideFrustum(const std::shared_ptr<Node>& root,
                                                      const NodePresentation& pointOfView, Viewport viewport);

}  // namespace rivok::scene
