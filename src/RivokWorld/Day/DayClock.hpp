#pragma once

// Which minute of the 75-minute day a ride is at, as the scene is told it.

namespace rivok {

struct DayClock {
  /// 0 ≤ minute < 75; one minute of the day is one real minute.
  double minute = 0;
  /// The shared wall-clock minute of a ride with others, not the ride's own.
  bool shared = false;

  bool operator==(const DayClock&) const = default;
};

}  // namespace rivok
