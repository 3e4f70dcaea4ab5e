#pragma once

// The gantry over the road during a workout ride: it stands where the rider
// will be when the next change of effort begins, so the change is seen coming.
// Marks (a change in workout time and its kind) come from a workout's steps or
// from a group workout's interval style, thinned where they crowd; on every
// tick the gantry decides which mark stands and where, from the rider's
// smoothed speed. A mark is shown at most once.

#include <array>
#include <limits>
#include <optional>
#include <vector>

#include "RivokCore/Vocabulary/CourseKinds.hpp"
#include "RivokCore/Workout/Workout.hpp"
#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

class WorkoutGantry {
 public:
  enum class Kind {
    /// A hard effort begins.
    tough = 0,
    /// Easier riding begins.
    easy = 1,
    /// The cool-down begins.
    coolDown = 2,
  };

  struct Mark {
    /// Workout time in seconds at which the change happens.
    double at = 0;
    Kind kind = Kind::tough;

    bool operator==(const Mark&) const = default;
  };

  struct Shown {
    double at = 0;
    Kind kind = Kind::tough;
    /// Course distance in metres where the gantry stands.
    double distance = 0;

    bool operator==(const Shown&) const = default;
  };

  /// Clock and distance of an update.
  struct Sample {
    double t = 0;
    double d = 0;

    bool operator==(const Sample&) const = default;
  };

  /// A mark is shown at most this many seconds before its time.
  static constexpr double lead = 30;
  /// A mark not yet shown with less than this many seconds to go is given up.
  static constexpr double minLead = 8;
  /// Least time in seconds between two kept marks.
  static constexpr double minGap = 20;
  /// Metres beyond a gantry at which the rider has passed it.
  static constexpr double passMargin = 15;
  /// Seconds after its time at which a gantry not yet reached is given up.
  static constexpr double lateBy = 3;

  WorkoutGantry() = default;

  /// The mark standing now.
  const std::optional<Shown>& shown() const { return shown_; }
  /// The rider's smoothed speed in metres per second.
  const std::optional<double>& speed() const { return speed_; }
  /// The speed over the latest interval.
  double latest() const { return latest_; }
  const std::optional<Sample>& last() const { return last_; }
  /// Time of the latest mark passed or given up.
  double doneUpTo() const { return doneUpTo_; }

  /// The change a step begins: the cool-down; a tough effort for a work or
  /// ramp step reaching 0.76 of threshold or any step reaching 0.88; else easy.
  static Kind kind(const WorkoutStep& step);
  /// A mark at the start of every step but the first that lasts at least half
  /// a second, spaced.
  static std::vector<Mark> marks(const Workout& workout);
  /// The marks of a group workout of `minutes` (held to 30 … maxDurationMinutes)
  /// in the interval style `groupWorkout`: five minutes' warm-up, the style's
  /// main set, easy riding, and the cool-down over the last five minutes.
  /// None without a style. Spaced.
  static std::vector<Mark> marks(std::optional<IntervalStyle> groupWorkout, int minutes);
  /// Sorted by time and thinned: every cool-down kept, a tough mark dropped
  /// within minGap of a kept tough one, an easy mark within minGap of any kept.
  static std::vector<Mark> spaced(std::vector<Mark> marks);

  /// One tick while riding: the rider's workout clock in seconds and course
  /// distance in metres. The mark to show, or nothing.
  std::optional<Shown> update(const std::vector<Mark>& marks, double clock, double distance);

 private:
  std::optional<Shown> shown_;
  std::optional<double> speed_;
  double latest_ = 0;
  std::optional<Sample> last_;
  double doneUpTo_ = -std::numeric_limits<double>::infinity();
};

template <>
struct EnumTraits<WorkoutGantry::Kind> {
  static constexpr auto table = std::to_array<EnumEntry<WorkoutGantry::Kind, int>>({
      {WorkoutGantry::Kind::tough, 0},
      {WorkoutGantry::Kind::easy, 1},
      {WorkoutGantry::Kind::coolDown, 2},
  });
};
static_assert(enumTableIsValid<WorkoutGantry::Kind>());

}  // namespace rivok
