#pragma once

// The coach that watches the rider during a workout and now and then says
// something about what the rider is doing: power sagging below the target, an
// effort started too hard, cadence off the asked one, a preview of a change
// coming up. Hints keep clear of the scripted calls and of each other, are
// said only once a condition has lasted a while, and are rationed per step and
// per kind. Also the heart-zone controller that scales a heart-zone step's
// target power. The texts are fixed English, as the scripts' are.

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "RivokCore/Workout/WorkoutCoach.hpp"
#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

class CoachHints {
 public:
  enum class Kind {
    /// The next step brings a change.
    next,
    /// Cadence well below the step's target cadence.
    cadenceUp,
    /// Cadence well above it.
    cadenceDown,
    /// Slow pedalling on a hard step while the trainer holds the power.
    spinUp,
    /// A long effort started too hard.
    easeIn,
    /// Power above the target.
    holdIt,
    /// Power below the target.
    bringUp,
    /// A recovery ridden far too hard.
    easyNow,
  };

  /// One tick's measurements.
  struct Reading {
    /// Seconds on the workout's clock.
    double clock = 0;
    /// Watts (the ride passes its three-second average).
    double power = 0;
    /// Revolutions per minute.
    double cadence = 0;
    /// The target power in force now, in watts.
    double target = 0;
    /// The trainer itself holds the target (ERG on a step that is not free).
    bool held = false;

    bool operator==(const Reading&) const = default;
  };

  struct Hint {
    Kind kind = Kind::next;
    CoachCall call;
    /// The reading's clock.
    double at = 0;

    bool operator==(const Hint&) const = default;
  };

  /// Least time between two hints.
  static constexpr double minSpacing = 45;
  /// Least time between two hints of one kind.
  static constexpr double sameSpacing = 120;
  /// Most hints of one kind in one step.
  static constexpr int perStep = 2;
  /// A step's first seconds, kept free of hints.
  static constexpr double quietStart = 10;
  /// A step's last seconds, kept free of hints.
  static constexpr double quietEnd = 12;
  /// Kept with the others; nothing reads it.
  static constexpr double settle = 10;

  /// `lastSaid` is the ride time at which something was last said.
  explicit CoachHints(WorkoutCoach coach, double lastSaid = -1000);

  const WorkoutCoach& coach() const { return coach_; }
  double lastSaid() const { return lastSaid_; }
  double lastHint() const { return lastHint_; }
  const std::map<Kind, double>& lastByKind() const { return lastByKind_; }
  const std::map<Kind, int>& countInStep() const { return countInStep_; }
  /// When each kind's condition began to hold without a break.
  const std::map<Kind, double>& since() const { return since_; }
  /// The current step's index; -1 before the first reading.
  int step() const { return step_; }
  /// Smoothed power in watts.
  const std::optional<double>& smooth() const { return smooth_; }
  const std::optional<double>& lastClock() const { return lastClock_; }
  /// Steps whose successor has been previewed.
  const std::set<int>& announced() const { return announced_; }

  /// Speech from elsewhere at ride time `t`: hints keep 12 s clear of it.
  void heard(double t);

  /// Takes one tick's reading; the hint to show and say, if any. Readings
  /// before the start, at or after the end, and every reading of a test
  /// workout change nothing.
  std::optional<Hint> update(const Reading& reading);

  /// The next heart-zone factor after `dt` seconds: lowered while the heart
  /// rate is above the zone (lowest and highest beats per minute, both in
  /// it), raised while it is more than 3 beats below, held within 0.5 … 1.25.
  static double zoneFactor(double current, double heartRate, std::pair<int, int> zone, double dt);

  /// How the coach voice says a step: "5 minutes threshold, at 95 percent,
  /// 90 r p m".
  static std::string spokenDescription(const WorkoutStep& step);

 private:
  std::optional<CoachCall> callFor(Kind kind, const Reading& reading, std::size_t index) const;

  WorkoutCoach coach_;
  double lastSaid_;
  double lastHint_ = -1000;
  std::map<Kind, double> lastByKind_;
  std::map<Kind, int> countInStep_;
  std::map<Kind, double> since_;
  int step_ = -1;
  std::optional<double> smooth_;
  std::optional<double> lastClock_;
  std::set<int> announced_;
};

template <>
struct EnumTraits<CoachHints::Kind> {
  static constexpr auto table = std::to_array<EnumEntry<CoachHints::Kind>>({
      {CoachHints::Kind::next, "next"},
      {CoachHints::Kind::cadenceUp, "cadenceUp"},
      {CoachHints::Kind::cadenceDown, "cadenceDown"},
      {CoachHints::Kind::spinUp, "spinUp"},
      {CoachHints::Kind::easeIn, "easeIn"},
      {CoachHints::Kind::holdIt, "holdIt"},
      {CoachHints::Kind::bringUp, "bringUp"},
      {CoachHints::Kind::easyNow, "easyNow"},
  });
};
static_assert(enumTableIsValid<CoachHints::Kind>());

}  // namespace rivok
