#include "RivokScene/SceneMath.hpp"

#include <glm/ext/matrix_transform.hpp>
#include <glm/ext/quaternion_common.hpp>
#include <glm/ext/quaternion_trigonometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>

namespace rivok::scene {

Quat quatFromEuler(Vec3 euler) {
  const Quat rx = glm::angleAxis(euler.x, Vec3(1.0f, 0.0f, 0.0f));
  const Quat ry = glm::angleAxis(euler.y, Vec3(0.0f, 1.0f, 0.0f));
  const Quat rz = glm::angleAxis(euler.z, Vec3(0.0f, 0.0f, 1.0f));
  return rx * ry * rz;
}

Vec3 eulerFromQuat(Quat q) {
  // R = Rx·Ry·Rz: R[2][0] (column 2, row 0) = sin y; the x and z angles come
  // from the other entries of row 0 and column 2.
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  const float sy = std::clamp(m[2][0], -1.0f, 1.0f);
  const float y = std::asin(sy);
  float x = 0;
  float z = 0;
  if (std::abs(sy) < 0.9999999f) {
    x = std::atan2(-m[2][1], m[2][2]);
    z = std::atan2(-m[1][0], m[0][0]);
  } else {
    // Gimbal lock: x and z turn about the same axis; put it all in x.
    x = std::atan2(m[1][2], m[1][1]);
  }
  return {x, y, z};
}

Mat4 composeTransform(Vec3 position, Quat orientation, Vec3 scale) {
  Mat4 m = glm::mat4_cast(orientation);
  m[0] *= scale.x;
  m[1] *= scale.y;
  m[2] *= scale.z;
  m[3] = Vec4(position, 1.0f);
  return m;
}

void decomposeTransform(const Mat4& m, Vec3& position, Quat& orientation, Vec3& scale) {
  position = Vec3(m[3]);
  Vec3 x(m[0]);
  Vec3 y(m[1]);
  Vec3 z(m[2]);
  scale = Vec3(glm::length(x), glm::length(y), glm::length(z));
  if (glm::dot(glm::cross(x, y), z) < 0) scale.x = -scale.x;
  glm::mat3 r(1.0f);
  if (scale.x != 0) r[0] = x / scale.x;
  if (scale.y != 0) r[1] = y / scale.y;
  if (scale.z != 0) r[2] = z / scale.z;
  orientation = glm::normalize(glm::quat_cast(r));
}

Vec3 transformPoint(const Mat4& m, Vec3 p) {
  return Vec3(m * Vec4(p, 1.0f));
}

Vec3 transformDirection(const Mat4& m, Vec3 d) {
  return Vec3(m * Vec4(d, 0.0f));
}

void Bounds::add(Vec3 p) {
  min = glm::min(min, p);
  max = glm::max(max, p);
}

void Bounds::add(const Bounds& other) {
  if (other.isEmpty()) return;
  add(other.min);
  add(other.max);
}

Bounds Bounds::transformed(const Mat4& m) const {
  Bounds out;
  if (isEmpty()) return out;
  for (int i = 0; i < 8; ++i) {
    const Vec3 corner((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z);
    out.add(transformPoint(m, corner));
  }
  return out;
}

float linearFromSrgb(float c) {
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float srgbFromLinear(float c) {
  return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

Colour colourFromHex(unsigned rgb, float alpha) {
  return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
          static_cast<float>(rgb & 0xFF) / 255.0f, alpha};
}

}  // namespace rivok::scene
