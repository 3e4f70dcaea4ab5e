#pragma once

// Places the riders of a bunch across the road: each rides at its wish, or
// on the wheel of a rider just ahead, and keeps clear of riders beside it
// and of slower riders ahead that it closes on. Riders are placed front
// first, so nobody gives way to a free rider behind. Lateral places are in
// single precision throughout.

#include <vector>

namespace rivok {

struct BunchLayout {
  struct Rider {
    /// Metres along the road; all riders of one call share the origin.
    double along = 0;
    /// Present lateral place, metres from the middle of the road.
    float across = 0;
    /// The lateral place the rider wishes to ride at.
    float wants = 0;
    /// Metres per second along the road.
    double speed = 0;
    /// May take the wheel of a rider just ahead.
    bool follows = true;
    /// Not placed: keeps `across`, and the others keep clear of it.
    bool fixed = false;
    bool operator==(const Rider&) const = default;
  };

  /// Room one rider takes along the road (m).
  static constexpr double length = 2.0;
  /// Room one rider takes across the road (m).
  static constexpr float width = 0.8f;
  /// A wheel is less than this far ahead (m).
  static constexpr double wheelReach = 6.0;
  /// Seconds over which a closing rider counts a slower one ahead as a blocker.
  static constexpr double lookAhead = 2.5;

  /// The lateral target of each rider, in the order given. `half` is half the
  /// usable road; `shelter` how far to the side of a followed wheel to ride.
  static std::vector<float> targets(const std::vector<Rider>& riders, float half, float shelter);
  /// The free place nearest to `to` (ties within 0.05 m go to the one nearer
  /// `now`); the clamped wish when no place is free.
  static float nearestFree(float to, float now, const std::vector<float>& blockers, float half);
};

}  // namespace rivok
