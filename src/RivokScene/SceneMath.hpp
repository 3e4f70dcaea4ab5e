#pragma once

// The scene graph's vector types. GLM's types are used as they are; what
// differs from the way the rest of the system writes them is spelled out here
// once:
// - glm::quat's constructor takes w first; `quatXYZW` takes the order the
//   rest of the system writes (x, y, z, w).
// - GLM leaves default-constructed values uninitialised in some builds: every
//   field in the scene graph has an explicit initial value.
// - Clip space depth runs 0 (near) to 1 (far): projections use the *_ZO forms.
//   No GLM_FORCE_* switch is defined anywhere, so every file sees the same GLM.

#include <glm/ext/matrix_float4x4.hpp>
#include <glm/ext/quaternion_float.hpp>
#include <glm/ext/vector_float2.hpp>
#include <glm/ext/vector_float3.hpp>
#include <glm/ext/vector_float4.hpp>

#include <limits>

namespace rivok::scene {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Mat4 = glm::mat4;
using Quat = glm::quat;

/// A quaternion from its components in x, y, z, w order.
inline Quat quatXYZW(float x, float y, float z, float w) {
  return Quat(w, x, y, z);
}
inline constexpr Quat identityQuat() {
  return Quat(1.0f, 0.0f, 0.0f, 0.0f);
}
inline constexpr Mat4 identityMat4() {
  return Mat4(1.0f);
}

/// The rotation of Euler angles (radians) composed Rx·Ry·Rz: a vector is
/// turned about z first, then y, then x, so the y angle turns about an axis
/// already tilted by x (a tilted dish swings about its own y axis).
Quat quatFromEuler(Vec3 euler);
/// Angles that quatFromEuler turns back into `q`: y in [−π/2, π/2], x and z in
/// (−π, π].
Vec3 eulerFromQuat(Quat q);

/// position · rotation · scale.
Mat4 composeTransform(Vec3 position, Quat orientation, Vec3 scale);
/// The position, rotation and scale of a matrix without shear. A negative
/// determinant is carried by a negative x scale.
void decomposeTransform(const Mat4& m, Vec3& position, Quat& orientation, Vec3& scale);

/// The point `p` moved by `m` (w = 1) and the direction `d` turned by it (w = 0).
Vec3 transformPoint(const Mat4& m, Vec3 p);
Vec3 transformDirection(const Mat4& m, Vec3 d);

/// An axis-aligned box; empty until a point is added.
struct Bounds {
  Vec3 min{std::numeric_limits<float>::infinity()};
  Vec3 max{-std::numeric_limits<float>::infinity()};

  bool isEmpty() const { return !(min.x <= max.x && min.y <= max.y && min.z <= max.z); }
  Vec3 size() const { return isEmpty() ? Vec3(0.0f) : max - min; }
  Vec3 centre() const { return isEmpty() ? Vec3(0.0f) : (min + max) * 0.5f; }
  void add(Vec3 p);
  void add(const Bounds& other);
  /// The box around this one's eight corners moved by `m`.
  Bounds transformed(const Mat4& m) const;
  bool operator==(const Bounds&) const = default;
};

/// A colour as four floats, red, green, blue, alpha. Which space it is in is
/// said where it is used: material, light and background colours are sRGB,
/// vertex colours and shader values pass as given.
using Colour = Vec4;

/// Channels of the sRGB curve, both ways (threshold 0.04045 / 0.0031308).
float linearFromSrgb(float c);
float srgbFromLinear(float c);
/// An 0xRRGGBB word as a colour with the given alpha (no conversion).
Colour colourFromHex(unsigned rgb, float alpha = 1.0f);

}  // namespace rivok::scene
