#pragma once

// Cameras as data: the projection and the settings of the picture's
// post-processing. A camera looks along its node's −z axis with +y up.

#include <cstdint>
#include <memory>

#include "RivokScene/SceneMath.hpp"

namespace rivok::scene {

struct Camera {
  /// Which side of the picture the field of view spans.
  enum class ProjectionDirection : std::uint8_t { vertical, horizontal };

  float fieldOfView = 60;  // degrees
  ProjectionDirection projectionDirection = ProjectionDirection::vertical;
  float zNear = 1;
  float zFar = 100;
  bool usesOrthographicProjection = false;
  float orthographicScale = 1;  // half the picture's height in scene units

  // High dynamic range and the passes after the scene.
  bool wantsHDR = false;
  bool wantsExposureAdaptation = true;
  float exposureOffset = 0;
  float bloomIntensity = 0;
  float bloomThreshold = 1;
  float bloomBlurRadius = 4;
  float saturation = 1;
  float contrast = 0;
  float vignettingIntensity = 0;
  float vignettingPower = 0;
  float colourFringeStrength = 0;
  float colourFringeIntensity = 1;
  float grainIntensity = 0;
  float grainScale = 1;
  bool grainIsColoured = false;

  /// The projection for a viewport of `width` × `height` (any unit): clip
  /// space x and y in [−1, 1], depth 0 at the near plane and 1 at the far
  /// one, right-handed view space. A viewport without area gives the
  /// projection of a square one.
  Mat4 projectionTransform(float width, float height) const;

  static std::shared_ptr<Camera> make() { return std::make_shared<Camera>(); }
  bool operator==(const Camera&) const = default;
};

}  // namespace rivok::scene
