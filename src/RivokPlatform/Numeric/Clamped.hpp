#pragma once

namespace rivok {

/// `value` raised to `lower` when below it, then lowered to `upper` when
/// above it. Unlike std::clamp, `lower` > `upper` is allowed (upper wins)
/// and a NaN stays NaN.
template <class T>
constexpr T clamped(const T& value, const T& lower, const T& upper) {
  T out = value < lower ? lower : value;
  return upper < out ? upper : out;
}

}  // namespace rivok
