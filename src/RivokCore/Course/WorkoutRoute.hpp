#pragma once

// Where on a map's lap a workout should start: the workout is ridden in a
// quick simulation from up to 120 starting points around the lap, and the
// start whose road suits it best wins (sprints on the flat, climbing efforts
// uphill, other efforts on gentle rises, recoveries downhill). The start
// line wins unless another start is clearly better.

#include "RivokCore/Course/Course.hpp"
#include "RivokCore/Workout/Workout.hpp"

namespace rivok {

class WorkoutRoute {
 public:
  WorkoutRoute() = delete;

  /// The start in metres from the lap's start line, 0 up to less than
  /// `lapLength`. 0 when the lap is 200 m or shorter, the workout has no
  /// sprint or climb effort, the lap length or the workout's duration is not
  /// finite, or no start beats the start line by more than 20 points.
  /// `ftp` in watts; `mass` of rider and bike in kilograms.
  static double bestStart(const Workout& workout, const Course& lap, double lapLength, double ftp,
                          double mass);
};

}  // namespace rivok
