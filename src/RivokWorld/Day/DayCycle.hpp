#pragma once

// The day cycle: the minutes of the 75-minute day and how a minute is found.

#include "RivokCore/Vocabulary/WorldChoices.hpp"

namespace rivok {

class DayCycle {
 public:
  /// Minutes in one day.
  static constexpr double dayMinutes = 75.0;

  /// Where a solo ride's clock starts for its time of day.
  static double startMinute(TimeOfDay time) noexcept;
  /// x folded into [0, 75): fmod, plus 75 when negative.
  static double wrap(double x) noexcept;
  /// The minute every rider of a group shares at a wall-clock time (seconds
  /// since 1970); Unix time 0 is minute 35.
  static double sharedMinute(double unixTime) noexcept;
};

}  // namespace rivok
