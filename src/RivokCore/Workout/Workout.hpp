#pragma once

// The structured workout: a named, flat list of timed steps whose targets are
// shares of threshold power (1.0 is FTP). Repeats are not nested; each
// repetition is a step of its own that only carries its rep and set numbers.
// Workouts are plain values: copied, compared and stored whole.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RivokPlatform/Storage/JsonRecordFwd.hpp"
#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

// MARK: Coach call

/// One call of the workout coach: a caption, an optional detail line, a style
/// and an optional sentence for the coach voice. Stored inside workouts (the
/// closing call) and steps (their own script lines).
struct CoachCall {
  enum class Style { go, push, info, relax, done };

  std::string text;
  std::optional<std::string> detail;
  Style style = Style::info;
  std::optional<std::string> spoken;

  bool operator==(const CoachCall&) const = default;

  /// Higher wins when calls crowd: done 4, go 3, push 2, relax 1, info 0.
  static int priority(Style style);

  // One maker per style, for writing script lines: text, detail, spoken.
  static CoachCall go(std::string text, std::optional<std::string> detail = std::nullopt,
                      std::optional<std::string> say = std::nullopt);
  static CoachCall push(std::string text, std::optional<std::string> detail = std::nullopt,
                        std::optional<std::string> say = std::nullopt);
  static CoachCall info(std::string text, std::optional<std::string> detail = std::nullopt,
                        std::optional<std::string> say = std::nullopt);
  static CoachCall relax(std::string text, std::optional<std::string> detail = std::nullopt,
                         std::optional<std::string> say = std::nullopt);
  static CoachCall done(std::string text, std::optional<std::string> detail = std::nullopt,
                        std::optional<std::string> say = std::nullopt);

  /// {"text", "detail"?, "style", "spoken"?}.
  Json toJson() const;
  /// Requires "text" and "style"; "detail" and "spoken" may be missing but
  /// must be text when present. Throws RecordError.
  static CoachCall fromJson(const Json& object, std::string context = "call");
};

template <>
struct EnumTraits<CoachCall::Style> {
  static constexpr auto table = std::to_array<EnumEntry<CoachCall::Style>>({
      {CoachCall::Style::go, "go"},
      {CoachCall::Style::push, "push"},
      {CoachCall::Style::info, "info"},
      {CoachCall::Style::relax, "relax"},
      {CoachCall::Style::done, "done"},
  });
};
static_assert(enumTableIsValid<CoachCall::Style>());

// MARK: Script line

/// A coach call pinned to a place inside one workout step.
struct ScriptLine {
  struct Anchor {
    enum class Kind {
      /// `seconds` after the step begins.
      start,
      /// `seconds` before the step ends.
      end,
      /// `seconds` before the step begins (inside the step before it).
      ahead,
    };
    Kind kind = Kind::start;
    double seconds = 0;

    bool operator==(const Anchor&) const = default;
  };

  Anchor anchor;
  CoachCall call;

  bool operator==(const ScriptLine&) const = default;

  static ScriptLine at(double seconds, CoachCall call);
  static ScriptLine toGo(double seconds, CoachCall call);
  static ScriptLine ahead(double seconds, CoachCall call);

  /// The workout time at which the line is said, for a step starting at
  /// `start` and lasting `seconds`; nothing when the line does not fit it.
  std::optional<double> time(double start, double seconds) const;

  /// {"anchor": {"start"|"end"|"ahead": {"_0": seconds}}, "call": {...}}.
  Json toJson() const;
  /// Throws RecordError; the anchor must hold exactly one of its three keys.
  static ScriptLine fromJson(const Json& object, std::string context = "line");
};

template <>
struct EnumTraits<ScriptLine::Anchor::Kind> {
  static constexpr auto table = std::to_array<EnumEntry<ScriptLine::Anchor::Kind>>({
      {ScriptLine::Anchor::Kind::start, "start"},
      {ScriptLine::Anchor::Kind::end, "end"},
      {ScriptLine::Anchor::Kind::ahead, "ahead"},
  });
};
static_assert(enumTableIsValid<ScriptLine::Anchor::Kind>());

// MARK: Workout step

struct WorkoutStep {
  enum class Role { warmup, work, rest, steady, cooldown, ramp };
  /// The kind of effort, which the coach scripts choose their words by.
  enum class Cue { effort, sprint, climb, spin, steady };

  Role role = Role::steady;
  /// Length in seconds.
  double seconds = 0;
  /// Target at the step's start and end as shares of threshold power; equal
  /// for a steady step, linear in between for a ramp.
  double from = 0;
  double to = 0;
  Cue cue = Cue::steady;
  /// Revolutions per minute.
  std::optional<int> cadence;
  /// As stored; see title().
  std::string label;
  /// True for a free-ride step without a power target.
  std::optional<bool> free;
  /// A heart-rate zone to ride in instead of a power target.
  std::optional<int> heartZone;
  // Filled by Workout::numbered: 1-based rep within its set, the set's size,
  // 1-based set, number of sets, 1-based number among all work steps.
  std::optional<int> rep;
  std::optional<int> repCount;
  std::optional<int> set;
  std::optional<int> setCount;
  std::optional<int> work;
  /// The step's own coach lines; when present (even empty) they replace the
  /// standard lines.
  std::optional<std::vector<ScriptLine>> calls;

  bool operator==(const WorkoutStep&) const = default;

  /// The target `t` seconds into the step: `from` for a step of no length,
  /// otherwise linear from `from` to `to` with t clamped to the step.
  double pct(double t) const;
  bool isFree() const { return free.value_or(false); }
  /// A free work step of at most 30 s: a sprint, not a free-ride stretch.
  bool isShortFree() const;
  bool isLastRepOfSet() const;
  /// The label, looked up as data text.
  std::string title() const;

  /// Keys in order; absent optionals are left out. Throws RecordError for a
  /// non-finite number.
  Json toJson() const;
  /// Strict: "role", "seconds", "from", "to", "cue", "label" required; a
  /// present optional of the wrong type fails. A negative or non-finite
  /// "seconds" is refused. Throws RecordError.
  static WorkoutStep fromJson(const Json& object, std::string context = "step");
};

template <>
struct EnumTraits<WorkoutStep::Role> {
  static constexpr auto table = std::to_array<EnumEntry<WorkoutStep::Role>>({
      {WorkoutStep::Role::warmup, "warmup"},
      {WorkoutStep::Role::work, "work"},
      {WorkoutStep::Role::rest, "rest"},
      {WorkoutStep::Role::steady, "steady"},
      {WorkoutStep::Role::cooldown, "cooldown"},
      {WorkoutStep::Role::ramp, "ramp"},
  });
};
static_assert(enumTableIsValid<WorkoutStep::Role>());

template <>
struct EnumTraits<WorkoutStep::Cue> {
  static constexpr auto table = std::to_array<EnumEntry<WorkoutStep::Cue>>({
      {WorkoutStep::Cue::effort, "effort"},
      {WorkoutStep::Cue::sprint, "sprint"},
      {WorkoutStep::Cue::climb, "climb"},
      {WorkoutStep::Cue::spin, "spin"},
      {WorkoutStep::Cue::steady, "steady"},
  });
};
static_assert(enumTableIsValid<WorkoutStep::Cue>());

// MARK: Workout

class Workout {
 public:
  enum class Focus {
    recovery,
    endurance,
    tempo,
    sweetSpot,
    threshold,
    vo2,
    anaerobic,
    sprint,
    cadence,
    climbing,
    mixed,
    test,
  };

  enum class Origin {
    /// The built-in catalogue.
    library,
    /// Read from a file.
    imported,
    /// Made in the builder.
    built,
    /// A threshold test.
    test,
  };

  /// A length filter of the workouts page, by rounded minutes.
  enum class LengthBand { short_ = 0, medium = 1, hour = 2, long_ = 3, epic = 4 };

  /// How much a workout takes out of the rider, by training stress.
  enum class Stress { light = 0, moderate = 1, hard = 2, veryHard = 3 };

  /// The focuses a rider can train for: every focus but `test`, in order.
  static constexpr std::array<Focus, 11> trainingFocuses = {
      Focus::recovery, Focus::endurance, Focus::tempo,  Focus::sweetSpot,
      Focus::threshold, Focus::vo2,      Focus::anaerobic, Focus::sprint,
      Focus::cadence,  Focus::climbing,  Focus::mixed,
  };

  /// How much the ramp test's target rises every minute (6 % of threshold).
  static constexpr double rampStep = 0.06;
  /// The ramp test's threshold as a share of the best one-minute power.
  static constexpr double rampFactor = 0.75;

  /// An empty workout: no id, no name, no steps, origin library.
  Workout() = default;
  /// Computes starts and duration from `steps`; does not number them (call
  /// numbered() first when assembling steps).
  Workout(std::string id, std::string name, Focus focus, std::string summary,
          std::vector<WorkoutStep> steps, Origin origin,
          std::optional<std::string> note = std::nullopt,
          std::optional<CoachCall> finish = std::nullopt);

  bool operator==(const Workout& other) const;

  // Stored fields. id, name, focus, summary and steps never change after the
  // workout is made, so starts and duration always agree with the steps.
  const std::string& id() const { return id_; }
  const std::string& name() const { return name_; }
  Focus focus() const { return focus_; }
  const std::string& summary() const { return summary_; }
  const std::vector<WorkoutStep>& steps() const { return steps_; }
  Origin origin() const { return origin_; }
  const std::optional<std::string>& note() const { return note_; }
  /// The closing call; nothing means the standard one.
  const std::optional<CoachCall>& finish() const { return finish_; }

  void setOrigin(Origin origin) { origin_ = origin; }
  void setNote(std::optional<std::string> note) { note_ = std::move(note); }
  void setFinish(std::optional<CoachCall> finish) { finish_ = std::move(finish); }

  // Derived figures.
  /// Start of each step in seconds from the workout's start.
  const std::vector<double>& starts() const { return starts_; }
  /// Sum of the steps' seconds.
  double duration() const { return duration_; }
  /// Duration in whole minutes, halves away from zero.
  int minutes() const;
  /// Training stress score: hours times the intensity factor squared times 100.
  double tss() const;
  /// Intensity factor: fourth-power mean of the target share over time.
  double intensity() const;
  Stress stress() const;
  LengthBand lengthBand() const;
  int workCount() const;
  bool isTest() const { return origin_ == Origin::test; }
  /// The name, translated for built-in workouts, as stored for the rider's own.
  std::string title() const;
  /// The summary, by the same rule as title().
  std::string subtitle() const;
  /// The note when present and not empty, else the focus's explanation.
  std::string why() const;

  // Look-ups made every tick; nothing is allocated.
  /// Index of the step running `t` seconds into the workout. A time on a
  /// boundary belongs to the step starting there; of several steps starting
  /// together (zero-second steps) the last is chosen; clamped to the steps.
  std::size_t stepIndex(double t) const;
  /// Target `t` seconds into the workout; 0.6 without steps.
  double pct(double t) const;
  /// Index of the first work step after the one running at `t`.
  std::optional<std::size_t> nextWork(double t) const;

  /// `steps` with rep, repCount, set, setCount and work filled on work steps;
  /// other steps are returned unchanged.
  static std::vector<WorkoutStep> numbered(std::vector<WorkoutStep> steps);

  static LengthBand lengthBandOf(int minutes);
  static Stress stressOf(double tss);

  // Changes to a running workout. `at` is seconds since the workout began;
  // each change returns a new workout whose starts, duration and step
  // numbers are worked out again, so the ride reads on at the same time. An
  // `at` at or past the duration, or not finite, changes nothing.

  /// This workout (id, name, focus, summary, origin, note, finish) with
  /// `steps`, numbered.
  Workout with(std::vector<WorkoutStep> steps) const;
  /// The current step ends at `at` (at least 0.1 s into it); a ramp ends at
  /// the target it had reached.
  Workout skipping(double at) const;
  /// The current step lasts `by` seconds longer; a step whose target moves
  /// is followed by a hold of `by` seconds at its end target instead.
  /// Unchanged for a `by` that is not more than 0 or not finite.
  Workout extending(double at, double by) const;
  /// Whether the last effort can be ridden again now: in a work step, or in
  /// a rest after one; never in a test.
  bool canRepeat(double at) const;
  /// The last effort once more with a recovery, right after the current
  /// step; nothing when canRepeat(at) is false.
  std::optional<Workout> repeating(double at) const;
  /// In a ramp step: it ends at `at` and every later ramp step is dropped,
  /// so the ride goes on with what follows the ramp.
  Workout endingRamp(double at) const;

  /// The easier, harder, shorter and longer versions of a workout.
  struct Alternates;
  /// Up to four alternatives from `list` (which may hold this workout);
  /// deterministic, ties go to the earlier workout of the list.
  Alternates alternates(const std::vector<Workout>& list) const;

  /// The built-in workouts in catalogue order, taken once from the catalogue.
  static const std::vector<Workout>& library();
  /// The distinct minutes of the library's workouts, ascending.
  static const std::vector<int>& lengths();
  /// The built-in ramp test; a placeholder "ramp-test" without steps when the
  /// catalogue holds none. Made once.
  static const Workout& rampTest();
  /// The ramp test when its id matches, else the first library workout with
  /// that id. The rider's own workouts are not searched.
  static std::optional<Workout> find(std::string_view id);
  /// Best one-minute power of a ramp test times 0.75, rounded half away from zero.
  static int rampThreshold(double bestMinute);

  /// The plain (untranslated) intensity word for a share of threshold power:
  /// "Easy", "Endurance", "Tempo", "Sweet spot", "Threshold", "VO₂", "Anaerobic".
  static std::string zoneLabel(double level);
  /// What a list of steps trains, judged by the time of its work steps.
  static Focus focusOf(const std::vector<WorkoutStep>& steps);

  /// {"id", "name", "focus", "summary", "steps", "origin", "note"?, "finish"?};
  /// starts and duration are never written. Throws RecordError for a
  /// non-finite number.
  Json toJson() const;
  /// "id", "name" and "steps" are required and every step must read; focus,
  /// summary and origin fall back to mixed, "" and imported; a note or finish
  /// that does not read is dropped. Steps are not renumbered. Throws RecordError.
  static Workout fromJson(const Json& object, std::string context = "workout");

 private:
  std::string id_;
  std::string name_;
  Focus focus_ = Focus::mixed;
  std::string summary_;
  std::vector<WorkoutStep> steps_;
  Origin origin_ = Origin::library;
  std::optional<std::string> note_;
  std::optional<CoachCall> finish_;
  std::vector<double> starts_;
  double duration_ = 0;
};

struct Workout::Alternates {
  std::optional<Workout> easier;
  std::optional<Workout> harder;
  std::optional<Workout> shorter;
  std::optional<Workout> longer;

  bool operator==(const Alternates&) const = default;

  bool isEmpty() const { return !easier && !harder && !shorter && !longer; }
};

template <>
struct EnumTraits<Workout::Focus> {
  static constexpr auto table = std::to_array<EnumEntry<Workout::Focus>>({
      {Workout::Focus::recovery, "recovery"},
      {Workout::Focus::endurance, "endurance"},
      {Workout::Focus::tempo, "tempo"},
      {Workout::Focus::sweetSpot, "sweetSpot"},
      {Workout::Focus::threshold, "threshold"},
      {Workout::Focus::vo2, "vo2"},
      {Workout::Focus::anaerobic, "anaerobic"},
      {Workout::Focus::sprint, "sprint"},
      {Workout::Focus::cadence, "cadence"},
      {Workout::Focus::climbing, "climbing"},
      {Workout::Focus::mixed, "mixed"},
      {Workout::Focus::test, "test"},
  });
};
static_assert(enumTableIsValid<Workout::Focus>());

template <>
struct EnumTraits<Workout::Origin> {
  static constexpr auto table = std::to_array<EnumEntry<Workout::Origin>>({
      {Workout::Origin::library, "library"},
      {Workout::Origin::imported, "imported"},
      {Workout::Origin::built, "built"},
      {Workout::Origin::test, "test"},
  });
};
static_assert(enumTableIsValid<Workout::Origin>());

template <>
struct EnumTraits<Workout::LengthBand> {
  static constexpr auto table = std::to_array<EnumEntry<Workout::LengthBand, int>>({
      {Workout::LengthBand::short_, 0},
      {Workout::LengthBand::medium, 1},
      {Workout::LengthBand::hour, 2},
      {Workout::LengthBand::long_, 3},
      {Workout::LengthBand::epic, 4},
  });
};
static_assert(enumTableIsValid<Workout::LengthBand>());

template <>
struct EnumTraits<Workout::Stress> {
  static constexpr auto table = std::to_array<EnumEntry<Workout::Stress, int>>({
      {Workout::Stress::light, 0},
      {Workout::Stress::moderate, 1},
      {Workout::Stress::hard, 2},
      {Workout::Stress::veryHard, 3},
  });
};
static_assert(enumTableIsValid<Workout::Stress>());

// MARK: Texts of the enumerations (shown texts are looked up on every call)

constexpr std::string_view id(Workout::Focus focus) { return rawValue(focus); }
std::string title(Workout::Focus focus);
/// The platform symbol name of the focus's icon.
std::string_view symbol(Workout::Focus focus);
/// Why one would ride a workout of this focus.
std::string why(Workout::Focus focus);
/// How it should feel.
std::string feel(Workout::Focus focus);

/// "≤ 30 MIN", "45 MIN", "1 H", "75–90 MIN", "2 H +", translated.
std::string title(Workout::LengthBand band);
/// "LIGHT", "MODERATE", "HARD", "VERY HARD", translated.
std::string title(Workout::Stress stress);

}  // namespace rivok
