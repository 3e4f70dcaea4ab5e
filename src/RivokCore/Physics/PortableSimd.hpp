#pragma once

#include "RivokPlatform/Math/Float2.hpp"
#include "RivokPlatform/Math/Float3.hpp"
#include "RivokPlatform/Math/Double2.hpp"

#include <cmath>
#include <type_traits>

namespace rivok {

/// Vector functions written lane by lane in a fixed order, so every machine
/// computes the same bits: no hardware vector unit decides the order of a sum
/// or whether a product is fused. Fused multiply-adds are explicit (std::fma /
/// std::fmaf, correctly rounded everywhere), and the single-precision
/// reciprocal square root reproduces the estimate-and-refine instructions it
/// was first written for, in software.
///
/// Vectors: Float2, Float3 (single precision), Double2, Double3 (double).
namespace PortableSimd {

template <class V>
struct Lanes;
template <>
struct Lanes<Float2> {
  using Scalar = float;
  static constexpr int count = 2;
};
template <>
struct Lanes<Float3> {
  using Scalar = float;
  static constexpr int count = 3;
};
template <>
struct Lanes<Double2> {
  using Scalar = double;
  static constexpr int count = 2;
};
template <>
struct Lanes<Double3> {
  using Scalar = double;
  static constexpr int count = 3;
};

template <class V>
concept Vector = requires { typename Lanes<V>::Scalar; };
template <class V>
concept Vector2 = Vector<V> && Lanes<V>::count == 2;
template <class V>
concept Vector3 = Vector<V> && Lanes<V>::count == 3;

template <Vector V>
using ScalarOf = typename Lanes<V>::Scalar;

namespace simd_detail {

inline float fusedMultiplyAdd(float a, float b, float c) { return std::fmaf(a, b, c); }
inline double fusedMultiplyAdd(double a, double b, double c) { return std::fma(a, b, c); }

template <Vector V, class F>
V lanewise(V a, V b, F f) {
  if constexpr (Lanes<V>::count == 2) {
    return {f(a.x, b.x), f(a.y, b.y)};
  } else {
    return {f(a.x, b.x), f(a.y, b.y), f(a.z, b.z)};
  }
}

template <Vector V>
V subtract(V a, V b) {
  return lanewise(a, b, [](auto p, auto q) { return p - q; });
}

template <Vector V>
V scale(V v, ScalarOf<V> s) {
  if constexpr (Lanes<V>::count == 2) {
    return {v.x * s, v.y * s};
  } else {
    return {v.x * s, v.y * s, v.z * s};
  }
}

}  // namespace simd_detail

// Scalars.

/// IEEE 754 minNum: a signalling NaN gives a quiet NaN (the first signalling
/// operand, quieted); one quiet NaN gives the other operand; two quiet NaNs
/// give the first; −0 is below +0.
float minNumber(float a, float b);
double minNumber(double a, double b);
/// IEEE 754 maxNum, with the same NaN rules; +0 is above −0.
float maxNumber(float a, float b);
double maxNumber(double a, double b);

/// Bit for bit the single-precision FRSQRTE estimate: 8 significant bits of
/// 1 / √x. A NaN gives the same NaN quieted, ±0 gives ±infinity, a negative
/// number the default NaN, +infinity +0. Subnormals are used, not flushed.
float rsqrtEstimate(float x);
/// The FRSQRTS refinement step (3 − a·b) / 2 with one rounding: 0 × infinity
/// gives 1.5, another infinite product an infinity, a NaN operand a NaN.
float rsqrtStep(float a, float b);
/// The estimate refined by two steps.
float rsqrt(float x);

// Vectors.

/// Lane products summed left to right: (a.x·b.x + a.y·b.y) + a.z·b.z.
template <Vector V>
ScalarOf<V> dot(V a, V b) {
  if constexpr (Lanes<V>::count == 2) {
    return a.x * b.x + a.y * b.y;
  } else {
    return (a.x * b.x + a.y * b.y) + a.z * b.z;
  }
}

template <Vector V>
ScalarOf<V> lengthSquared(V v) {
  return dot(v, v);
}

template <Vector V>
ScalarOf<V> length(V v) {
  return std::sqrt(dot(v, v));
}

template <Vector V>
ScalarOf<V> distance(V a, V b) {
  return length(simd_detail::subtract(a, b));
}

template <Vector V>
ScalarOf<V> distanceSquared(V a, V b) {
  const V d = simd_detail::subtract(a, b);
  return dot(d, d);
}

/// (0, 0, fma(a.x, b.y, −(a.y·b.x))).
inline Float3 cross(Float2 a, Float2 b) {
  return {0.0f, 0.0f, simd_detail::fusedMultiplyAdd(a.x, b.y, -(a.y * b.x))};
}
inline Double3 cross(Double2 a, Double2 b) {
  return {0.0, 0.0, simd_detail::fusedMultiplyAdd(a.x, b.y, -(a.y * b.x))};
}

/// Each lane fma(a.p, b.q, −(a.q·b.p)).
template <Vector3 V>
V cross(V a, V b) {
  using simd_detail::fusedMultiplyAdd;
  return {fusedMultiplyAdd(a.y, b.z, -(a.z * b.y)), fusedMultiplyAdd(a.z, b.x, -(a.x * b.z)),
          fusedMultiplyAdd(a.x, b.y, -(a.y * b.x))};
}

/// fma(t, b − a, a) per lane.
template <Vector V>
V mix(V a, V b, V t) {
  using simd_detail::fusedMultiplyAdd;
  if constexpr (Lanes<V>::count == 2) {
    return {fusedMultiplyAdd(t.x, b.x - a.x, a.x), fusedMultiplyAdd(t.y, b.y - a.y, a.y)};
  } else {
    return {fusedMultiplyAdd(t.x, b.x - a.x, a.x), fusedMultiplyAdd(t.y, b.y - a.y, a.y),
            fusedMultiplyAdd(t.z, b.z - a.z, a.z)};
  }
}

/// Double precision: v × (1 / √s); single precision: v × rsqrt(s); s = dot(v, v).
template <Vector V>
V normalize(V v) {
  const ScalarOf<V> s = dot(v, v);
  if constexpr (std::is_same_v<ScalarOf<V>, double>) {
    return simd_detail::scale(v, 1 / std::sqrt(s));
  } else {
    return simd_detail::scale(v, rsqrt(s));
  }
}

/// Lane-wise minNumber / maxNumber.
template <Vector V>
V min(V a, V b) {
  return simd_detail::lanewise(a, b, [](auto p, auto q) { return minNumber(p, q); });
}
template <Vector V>
V max(V a, V b) {
  return simd_detail::lanewise(a, b, [](auto p, auto q) { return maxNumber(p, q); });
}

/// Single-precision two lanes: a NaN lane is ignored. Double-precision two
/// lanes: the default NaN when either lane is NaN. Three lanes:
/// minNumber(minNumber(x, z), y), and likewise for the maximum.
float reduceMin(Float2 v);
double reduceMin(Double2 v);
float reduceMin(Float3 v);
double reduceMin(Double3 v);
float reduceMax(Float2 v);
double reduceMax(Double2 v);
float reduceMax(Float3 v);
double reduceMax(Double3 v);

/// Lane-wise magnitude.
template <Vector V>
V abs(V v) {
  if constexpr (Lanes<V>::count == 2) {
    return {std::fabs(v.x), std::fabs(v.y)};
  } else {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
  }
}

}  // namespace PortableSimd
}  // namespace rivok
