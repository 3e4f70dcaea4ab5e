#include "RivokSceneGL/ShadowFit.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace rivok::scene {

std::vector<float> cascadeSplits(float nearDistance, float farDistance, int count, float factor) {
  count = std::max(count, 1);
  nearDistance = std::max(nearDistance, 1e-4f);
  farDistance = std::max(farDistance, nearDistance);
  factor = std::clamp(factor, 0.0f, 1.0f);
  std::vector<float> splits(static_cast<std::size_t>(count) + 1);
  for (int i = 0; i <= count; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(count);
    const float even = nearDistance + (farDistance - nearDistance) * t;
    const float logarithmic = nearDistance * std::pow(farDistance / nearDistance, t);
    splits[static_cast<std::size_t>(i)] = factor * logarithmic + (1.0f - factor) * even;
  }
  // The ends are exact, whatever the powers round to.
  splits.front() = nearDistance;
  splits.back() = farDistance;
  return splits;
}

Mat4 lightViewOf(Vec3 direction) {
  const float length = glm::length(direction);
  const Vec3 d = length > 0 ? direction / length : Vec3(0.0f, 0.0f, -1.0f);
  // Any up that is not along the light; fixed, so the map's texel grid only
  // turns when the light does.
  const Vec3 up = std::abs(d.y) > 0.99f ? Vec3(0.0f, 0.0f, -1.0f) : Vec3(0.0f, 1.0f, 0.0f);
  return glm::lookAtRH(Vec3(0.0f), d, up);
}

ShadowCascade fitCascade(const Mat4& inverseView, const Mat4& projection, float zNear, float zFar,
                         float sliceNear, float sliceFar, const Mat4& lightView, int mapSize,
                         std::span<const Bounds> worldBoxes) {
  ShadowCascade out;
  out.sliceNear = sliceNear;
  out.sliceFar = sliceFar;
  // The view's corner rays are straight lines from the near plane's corners
  // to the far plane's, for a perspective and an orthographic camera alike.
  const Mat4 inverseProjection = glm::inverse(projection);
  Vec3 corners[8];
  const float range = std::max(zFar - zNear, 1e-6f);
  int n = 0;
  for (int y = -1; y <= 1; y += 2) {
    for (int x = -1; x <= 1; x += 2) {
      Vec4 nearPoint = inverseProjection * Vec4(static_cast<float>(x), static_cast<float>(y), 0.0f, 1.0f);
      Vec4 farPoint = inverseProjection * Vec4(static_cast<float>(x), static_cast<float>(y), 1.0f, 1.0f);
      const Vec3 a = Vec3(nearPoint) / nearPoint.w;
      const Vec3 b = Vec3(farPoint) / farPoint.w;
      for (const float d : {sliceNear, sliceFar}) {
        const Vec3 p = a + (b - a) * ((d - zNear) / range);
        corners[n++] = Vec3(inverseView * Vec4(p, 1.0f));
      }
    }
  }
  Vec3 centre(0.0f);
  for (const Vec3& c : corners) centre += c;
  centre /= 8.0f;
  float radius = 0;
  for (const Vec3& c : corners) radius = std::max(radius, glm::length(c - centre));
  // Rounded up so the size does not flicker with rounding as the camera turns.
  radius = std::ceil(std::max(radius, 1e-3f) * 16.0f) / 16.0f;

  const float size = static_cast<float>(std::max(mapSize, 1));
  const float texel = 2.0f * radius / size;
  Vec3 lc = Vec3(lightView * Vec4(centre, 1.0f));
  lc.x = std::floor(lc.x / texel) * texel;
  lc.y = std::floor(lc.y / texel) * texel;

  // Light space looks down −z: the light is towards +z.
  float towardsLight = lc.z + radius;
  const float awayFromLight = lc.z - radius;
  for (const Bounds& box : worldBoxes) {
    if (box.isEmpty()) continue;
    const Bounds inLight = box.transformed(lightView);
    // Only boxes over the cascade's square can throw a shadow into it.
    if (inLight.max.x < lc.x - radius || inLight.min.x > lc.x + radius || inLight.max.y < lc.y - radius ||
        inLight.min.y > lc.y + radius || inLight.max.z < awayFromLight)
      continue;
    towardsLight = std::max(towardsLight, inLight.max.z);
  }
  const Mat4 ortho = glm::orthoRH_ZO(lc.x - radius, lc.x + radius, lc.y - radius, lc.y + radius,
                                     -towardsLight, -awayFromLight);
  out.projection = ortho;
  out.viewProjection = ortho * lightView;
  out.texelSize = texel;
  out.depthRange = towardsLight - awayFromLight;
  return out;
}

}  // namespace rivok::scene
