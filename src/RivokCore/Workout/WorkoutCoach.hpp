#pragma once

// What the workout coach shows and says: the call (kept with the workout
// model, which stores calls), the timed cue that carries a call through a
// ride, the one-line description of a step that the ride display, the hints
// and the standard scripts share, and the coach itself: a workout's timed plan
// of calls, thinned where calls crowd and padded where the ride would go quiet.

#include <string>
#include <vector>

#include "RivokCore/Workout/Workout.hpp"

namespace rivok {

class WorkoutCoach {
 public:
  using Call = CoachCall;

  /// A call due at one moment of the workout. Never stored.
  struct Cue {
    enum class Source {
      /// A step's script line or the closing call.
      script,
      /// Added by the coach against a long silence.
      checkIn,
    };

    /// Workout time in seconds at which the call is due.
    double at = 0;
    Call call;
    /// Index of the workout step the call belongs to.
    int step = 0;
    Source source = Source::script;

    bool operator==(const Cue&) const = default;
  };

  /// Least time in seconds between two kept script calls.
  static constexpr double minGap = 12;
  /// Longest silence in seconds left without a check-in.
  static constexpr double maxQuiet = 150;

  /// Keeps the workout and plans its cues once.
  explicit WorkoutCoach(Workout workout);

  const Workout& workout() const { return workout_; }
  /// The plan, ordered by time.
  const std::vector<Cue>& cues() const { return cues_; }

  /// The calls of the cues due after `from` up to and including `to`, in
  /// time order; empty when `from` is not below `to`. Asked every tick with
  /// the previous and the present workout clock, so each call comes out once.
  std::vector<Call> calls(double from, double to) const;

  /// The script cues of the workout, spaced, with check-ins added.
  static std::vector<Cue> plan(const Workout& workout);

  /// `cues` thinned so that no two kept cues are under minGap apart. Cues are
  /// weighed by their style's priority, then by time (earlier first), and a
  /// cue is compared only with the cues already kept. Sorted by time.
  static std::vector<Cue> spaced(const std::vector<Cue>& cues);

  /// `cues` (sorted by time) with check-ins in every silence longer than
  /// maxQuiet, the workout's end included: a gap is split into ⌈gap ÷ 90⌉
  /// equal parts. One counter over the whole workout picks their words.
  /// Unchanged for a workout without steps. Sorted by time.
  static std::vector<Cue> checkIns(const std::vector<Cue>& cues, const Workout& workout);

  /// "1:30 · Sprint · 150% · 110 rpm": the length (whole seconds under a
  /// minute, "N min" for whole minutes, else a clock), the label as stored,
  /// the target ("free ride", the starting share, or "heart zone N") and the
  /// cadence when there is one.
  static std::string describe(const WorkoutStep& step);

 private:
  Workout workout_;
  std::vector<Cue> cues_;
};

}  // namespace rivok
