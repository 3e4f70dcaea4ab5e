#pragma once

// Where a directional light's shadow cascades lie, worked out on the CPU:
// the view's depth range split into slices, and for each slice an
// orthographic projection seen from the light. A slice is covered by the
// sphere around its corners, so the map's texel size stays the same however
// the camera turns, and the sphere's centre moves in whole texels, so shadow
// edges do not crawl as the camera moves. The depth range is stretched
// towards the light over every box given, so casters outside the view still
// land in the map.

#include <span>
#include <vector>

#include "RivokScene/SceneMath.hpp"

namespace rivok::scene {

struct ShadowCascade {
  /// World to light clip space: x and y in [−1, 1], depth 0 (towards the
  /// light) to 1.
  Mat4 viewProjection = identityMat4();
  /// The orthographic half of it (after the light's view).
  Mat4 projection = identityMat4();
  /// View distances (along −z) the slice covers.
  float sliceNear = 0;
  float sliceFar = 0;
  /// World size of one map texel.
  float texelSize = 0;
  /// World length of the map's depth range.
  float depthRange = 0;
};

/// `count` + 1 view distances from `nearDistance` to `farDistance`: even
/// splits for `factor` 0, logarithmic ones for 1, a blend of the two between.
std::vector<float> cascadeSplits(float nearDistance, float farDistance, int count, float factor);

/// The view from a light shining along `direction` (world space), looking
/// from the origin.
Mat4 lightViewOf(Vec3 direction);

/// Fits one cascade. `inverseView` is the camera's world transform and
/// `projection` its own (clip depth 0 near, 1 far) with `zNear`/`zFar`.
ShadowCascade fitCascade(const Mat4& inverseView, const Mat4& projection, float zNear, float zFar,
                         float sliceNear, float sliceFar, const Mat4& lightView, int mapSize,
                         std::span<const Bounds> worldBoxes);

}  // namespace rivok::scene
