#pragma once

// The shapes of the plausibility limits that game messages share. Text limits
// count UTF-8 bytes; "finite, lo to hi" refuses NaN and infinities and counts
// -0 as 0; a limit on an optional holds only when it has a value.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace rivok::wire_limits {

constexpr bool within(std::int64_t value, std::int64_t lo, std::int64_t hi) {
  return value >= lo && value <= hi;
}

inline bool finiteWithin(double value, double lo, double hi) {
  return std::isfinite(value) && value >= lo && value <= hi;
}

inline bool optionalWithin(const std::optional<std::int64_t>& value, std::int64_t lo, std::int64_t hi) {
  return !value || within(*value, lo, hi);
}

inline bool optionalFiniteWithin(const std::optional<double>& value, double lo, double hi) {
  return !value || finiteWithin(*value, lo, hi);
}

inline bool optionalBytesAtMost(const std::optional<std::string>& text, std::size_t bytes) {
  return !text || text->size() <= bytes;
}

}  // namespace rivok::wire_limits
