#pragma once

// The standard coach script: what the coach shows and says through a workout
// whose author wrote nothing for a step. Lines are chosen by the step's role,
// cue, length, cadence and place in the workout (first and last effort, last
// set, halfway, minutes to go, countdowns), with short tips to fill long
// steps, the closing call, and the check-ins the coach drops into long quiet
// stretches. The texts are fixed English, never looked up: the coach voice
// speaks English, and numbers in them are plain decimal.

#include <cstddef>
#include <vector>

#include "RivokCore/Workout/ScriptLine.hpp"
#include "RivokCore/Workout/WorkoutCoach.hpp"

namespace rivok {

struct WorkoutScripts {
  /// One cue per line of every step (the step's own lines when it has any,
  /// even none, else the standard ones) that falls after 0 and no later than
  /// the end, then the closing cue at the end; sorted by time, cues of equal
  /// time in step order, then line order, the closing cue last. Empty for a
  /// workout without steps or length.
  static std::vector<WorkoutCoach::Cue> lines(const Workout& workout);

  /// The check-in for a step of `role`, picked cyclically by `k` (negative
  /// values too).
  static CoachCall checkIn(WorkoutStep::Role role, long long k);

  /// The standard lines of step `index` of `workout`, whose place is `place`,
  /// in the order they are written. Lines that will not fit are still listed:
  /// lines() drops them.
  static std::vector<ScriptLine> standardLines(const Workout& workout, std::size_t index,
                                               const ScriptStep& place);

  /// The steps of `workout` with their places in it.
  static std::vector<ScriptStep> context(const Workout& workout) { return ScriptStep::context(workout); }
};

}  // namespace rivok
