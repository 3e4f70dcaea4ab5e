#pragma once

#include "RivokPlatform/Math/Float2.hpp"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace rivok {

/// A ground grid that would be too large, or whose size is not a finite
/// count: one stray point far away in a map file would otherwise ask for
/// billions of cells.
class GroundGridError : public std::runtime_error {
 public:
  explicit GroundGridError(const std::string& message) : std::runtime_error(message) {}
};

namespace ground {

/// The most cells any ground grid may hold (the wood mask's own cap).
inline constexpr std::int64_t maxCells = 40'000'000;

/// A grid dimension from a float count: throws GroundGridError when it is
/// not finite or does not fit.
std::int64_t gridCount(float v, const char* what);
/// Throws GroundGridError unless w × h stays within maxCells.
void checkGridSize(std::int64_t w, std::int64_t h, const char* what);
/// Throws GroundGridError unless the cell side is finite and positive.
void checkCellSide(float cell, const char* what);

/// Truncation toward zero of a cell coordinate: NaN is no cell, values
/// beyond the 64-bit range saturate (they are clamped to the grid anyway).
std::optional<std::int64_t> cellTruncate(float v);
/// floor, with the same rules.
std::optional<std::int64_t> cellFloor(float v);

bool finite(Float2 p);

/// Component-wise least and greatest of the points, NaN components passed
/// over; a component with no value keeps 0.
struct Bounds {
  Float2 lo;
  Float2 hi;
  bool any = false;  // whether some x and some y were seen
};
Bounds boundsOf(const std::vector<Float2>& pts);
void widen(Bounds& bounds, Float2 p);
Bounds finish(Bounds bounds);

/// The even-odd test of a closed ring; an empty ring contains nothing.
bool ringContains(const std::vector<Float2>& pts, Float2 p);

/// The closest point to p on a → b; a segment shorter than 0.001 m acts as
/// its start point.
Float2 closestOnSegment(Float2 a, Float2 b, Float2 p);

/// Fills flat buckets (`start`: cells + 1 offsets, `items`) from `each`,
/// which calls its argument with (cell, entry) for every listing in order;
/// it is run twice, once to count and once to place. Throws GroundGridError
/// when the total does not fit 32 bits. Needs no memory beyond the result.
template <class Each>
void fillFlatBuckets(std::size_t cells, const Each& each, std::vector<std::int32_t>& start,
                     std::vector<std::int32_t>& items, const char* what) {
  start.assign(cells + 2, 0);
  // A cell's count never exceeds the number of entries, which fits 32 bits.
  each([&](std::size_t c, std::int32_t) { ++start[c + 2]; });
  std::int64_t total = 0;
  for (std::size_t i = 2; i < start.size(); ++i) {
    total += start[i];
    if (total > 2147483647) {
      throw GroundGridError(std::string(what) + ": too many bucket entries");
    }
    start[i] = static_cast<std::int32_t>(total);
  }
  items.assign(static_cast<std::size_t>(total), 0);
  each([&](std::size_t c, std::int32_t entry) { items[static_cast<std::size_t>(start[c + 1]++)] = entry; });
  start.pop_back();
}

inline float squaredDistance(Float2 a, Float2 b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  return dx * dx + dy * dy;
}

}  // namespace ground

}  // namespace rivok
