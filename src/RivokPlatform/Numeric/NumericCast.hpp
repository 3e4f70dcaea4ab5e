#pragma once

// Conversions between floating-point and integer types, and between integer
// types, that never hit undefined behaviour. A plain static_cast<int>(double)
// is undefined for NaN, infinities and values whose truncation does not fit,
// so every such conversion in the system goes through one of these.

#include <concepts>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

namespace rivok {

template <class T>
concept CastInteger = std::integral<T> && !std::same_as<std::remove_cv_t<T>, bool>;

namespace numeric_detail {

// 2^digits of T: the first value above T's maximum. Exact as a double (a power
// of two), unlike double(max), which rounds up to it for 64-bit types.
template <CastInteger T>
constexpr double integerUpperBoundExclusive() {
  double bound = 1.0;
  for (int i = 0; i < std::numeric_limits<T>::digits; ++i) {
    bound *= 2.0;
  }
  return bound;
}

// Whether trunc(x) lies in T's range, for a non-NaN x. The lowest value of a
// signed T is -2^digits, exact as a double. min - 1 is not representable for
// 64-bit types (it rounds to min), hence the separate equality test.
template <CastInteger T>
constexpr bool truncationFits(double x) {
  constexpr double upper = integerUpperBoundExclusive<T>();
  constexpr double lower = static_cast<double>(std::numeric_limits<T>::min());
  return x < upper && (x == lower || x > lower - 1.0);
}

}  // namespace numeric_detail

/// `x` truncated toward zero, clamped to T: NaN gives 0, +inf and values too
/// large give max, -inf and values too small give min. For example 255.9 gives
/// 255 as uint8_t, -0.9 gives 0, -1.0 as uint32_t gives 0.
template <CastInteger T>
constexpr T saturatingCast(double x) noexcept {
  if (x != x) {
    return 0;
  }
  if (x >= numeric_detail::integerUpperBoundExclusive<T>()) {
    return std::numeric_limits<T>::max();
  }
  if (!numeric_detail::truncationFits<T>(x)) {
    return std::numeric_limits<T>::min();
  }
  return static_cast<T>(x);
}

template <CastInteger T>
constexpr T saturatingCast(float x) noexcept {
  return saturatingCast<T>(static_cast<double>(x));
}

/// `x` exactly, or nothing when it is NaN, infinite, has a fractional part, or
/// does not fit T. -0.0 gives 0.
template <CastInteger T>
constexpr std::optional<T> checkedCast(double x) noexcept {
  if (x != x || !numeric_detail::truncationFits<T>(x)) {
    return std::nullopt;
  }
  T value = static_cast<T>(x);
  if (static_cast<double>(value) != x) {
    return std::nullopt;
  }
  return value;
}

template <CastInteger T>
constexpr std::optional<T> checkedCast(float x) noexcept {
  return checkedCast<T>(static_cast<double>(x));
}

/// `x` truncated toward zero, or nothing when it is NaN, infinite or its
/// truncation does not fit T. 255.9 gives 255 as uint8_t; 256.0 gives nothing.
template <CastInteger T>
constexpr std::optional<T> checkedTruncate(double x) noexcept {
  if (x != x || !numeric_detail::truncationFits<T>(x)) {
    return std::nullopt;
  }
  return static_cast<T>(x);
}

template <CastInteger T>
constexpr std::optional<T> checkedTruncate(float x) noexcept {
  return checkedTruncate<T>(static_cast<double>(x));
}

/// `value` as T when T holds it exactly, otherwise nothing (300 as uint8_t,
/// -1 as any unsigned type). Character types are not accepted, as for std::in_range.
template <CastInteger T, CastInteger U>
constexpr std::optional<T> narrowCast(U value) noexcept {
  if (!std::in_range<T>(value)) {
    return std::nullopt;
  }
  return static_cast<T>(value);
}

/// a + b, held at the type's limits instead of overflowing (signed overflow
/// is undefined).
template <CastInteger T>
constexpr T addSaturating(T a, T b) noexcept {
  T sum{};
  if (__builtin_add_overflow(a, b, &sum)) {
    return b > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
  }
  return sum;
}

}  // namespace rivok
