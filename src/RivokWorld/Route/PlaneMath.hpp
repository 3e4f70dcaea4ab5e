#pragma once

// Single-precision vector steps on the ground plane, each product and sum
// rounded on its own, so route geometry is written out one step at a time
// and gives the same bits everywhere.

#include <algorithm>
#include <cmath>

#include "RivokPlatform/Math/Float2.hpp"

namespace rivok::plane {

constexpr Float2 add(Float2 a, Float2 b) noexcept {
  return {a.x + b.x, a.y + b.y};
}
constexpr Float2 sub(Float2 a, Float2 b) noexcept {
  return {a.x - b.x, a.y - b.y};
}
constexpr Float2 mul(Float2 a, float k) noexcept {
  return {a.x * k, a.y * k};
}
constexpr Float2 div(Float2 a, float k) noexcept {
  return {a.x / k, a.y / k};
}
constexpr float dot(Float2 a, Float2 b) noexcept {
  return a.x * b.x + a.y * b.y;
}
/// a.x·b.y − a.y·b.x.
constexpr float cross(Float2 a, Float2 b) noexcept {
  return a.x * b.y - a.y * b.x;
}
constexpr float lengthSquared(Float2 a) noexcept {
  return a.x * a.x + a.y * a.y;
}
/// Correctly rounded, so the same on every machine.
inline float length(Float2 a) noexcept {
  return std::sqrt(lengthSquared(a));
}
/// Squared distance from p to the segment a–b, the foot clamped to its ends;
/// a segment of squared length below 10⁻⁶ divides by 10⁻⁶ instead.
inline float segmentDistanceSquared(Float2 p, Float2 a, Float2 b) noexcept {
  const Float2 ab = sub(b, a);
  const float t = std::clamp(dot(sub(p, a), ab) / std::max(lengthSquared(ab), 0.000001f), 0.0f, 1.0f);
  return lengthSquared(sub(p, add(a, mul(ab, t))));
}
/// t²(3 − 2t) with t held to 0 … 1 (NaN stays NaN).
constexpr float smooth(float t) noexcept {
  const float c = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  return (c * c) * (3.0f - 2.0f * c);
}
/// The same step written 3t² − 2t³, each product rounded on its own: the
/// coast, reef, sea-colour and biome-factor rules are defined in this form,
/// and its last bit can differ from `smooth`'s.
constexpr float smoothCubic(float t) noexcept {
  const float c = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  const float c2 = c * c;
  return 3.0f * c2 - 2.0f * (c2 * c);
}

}  // namespace rivok::plane
