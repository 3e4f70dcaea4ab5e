#include "RivokScene/Camera.hpp"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/trigonometric.hpp>

#include <cmath>

namespace rivok::scene {

Mat4 Camera::projectionTransform(float width, float height) const {
  const float aspect = (width > 0 && height > 0) ? width / height : 1.0f;
  if (usesOrthographicProjection) {
    const float halfHeight = orthographicScale;
    const float halfWidth = halfHeight * aspect;
    return glm::orthoRH_ZO(-halfWidth, halfWidth, -halfHeight, halfHeight, zNear, zFar);
  }
  float fovY = glm::radians(fieldOfView);
  if (projectionDirection == ProjectionDirection::horizontal) {
    // The field of view spans the width: the height's follows from the aspect.
    fovY = 2.0f * std::atan(std::tan(fovY / 2.0f) / aspect);
  }
  return glm::perspectiveRH_ZO(fovY, aspect, zNear, zFar);
}

}  // namespace rivok::scene
