#pragma once

// The solo ride plan: ride the route freely for a time, race the computer
// riders over laps, or follow a workout. It travels inside the course request
// and is stored with the ride set-up.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "RivokCore/Workout/Workout.hpp"
#include "RivokPlatform/Storage/JsonRecordFwd.hpp"
#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

enum class SoloMode { justRide, race, workout };

enum class RaceFormat { road, points, elimination };

template <>
struct EnumTraits<SoloMode> {
  static constexpr auto table = std::to_array<EnumEntry<SoloMode>>({
      {SoloMode::justRide, "justRide"},
      {SoloMode::race, "race"},
      {SoloMode::workout, "workout"},
  });
};
static_assert(enumTableIsValid<SoloMode>());

template <>
struct EnumTraits<RaceFormat> {
  static constexpr auto table = std::to_array<EnumEntry<RaceFormat>>({
      {RaceFormat::road, "road"},
      {RaceFormat::points, "points"},
      {RaceFormat::elimination, "elimination"},
  });
};
static_assert(enumTableIsValid<RaceFormat>());

constexpr std::string_view id(SoloMode mode) { return rawValue(mode); }
/// Shown to the rider, in the current language.
std::string title(SoloMode mode);
std::string blurb(SoloMode mode);
/// The platform symbol name of the mode's icon.
std::string_view symbol(SoloMode mode);

constexpr std::string_view id(RaceFormat format) { return rawValue(format); }
std::string title(RaceFormat format);
std::string blurb(RaceFormat format);
std::string_view symbol(RaceFormat format);

/// Points of the first four riders at a sprint or summit banner.
inline constexpr std::array<int, 4> raceBannerPoints = {5, 3, 2, 1};
/// Points of the first four riders at the finish.
inline constexpr std::array<int, 4> raceFinishPoints = {10, 6, 4, 2};

struct SoloPlan {
  /// The ride lengths in minutes offered to the rider.
  static constexpr std::array<int, 8> rideLengths = {20, 30, 45, 60, 75, 90, 120, 180};
  /// workoutBias is kept within ±this when read.
  static constexpr double maxWorkoutBias = 0.2;

  SoloMode mode = SoloMode::justRide;
  /// Minutes to ride, for justRide.
  int rideMinutes = 45;
  /// Laps to race, for race.
  int raceLaps = 2;
  RaceFormat raceFormat = RaceFormat::road;
  bool powerUps = true;
  std::string workoutID = "ss-30";
  /// The rider's own (imported or built) workout, kept with the plan.
  std::optional<Workout> custom;
  /// Whether computer riders ride along.
  bool company = true;
  /// The workout's harder-or-easier offset, a share of threshold power.
  double workoutBias = 0;
  /// Whether a workout's sprints are ridden free rather than held by the trainer.
  bool freeSprints = true;
  /// Heart-rate ceiling in beats per minute during a workout.
  std::optional<int> hrCap;

  bool operator==(const SoloPlan&) const = default;

  /// The custom workout when its id is workoutID, else the workout found by
  /// workoutID, else the library's first (an empty workout if the library is).
  Workout chosenWorkout() const;
  /// chosenWorkout() in workout mode, otherwise nothing.
  std::optional<Workout> workout() const;
  /// Makes `workout` the choice; the rider's own workouts are kept in
  /// `custom`, and a test clears the bias and the heart-rate ceiling.
  void choose(const Workout& workout);
  /// justRide: the chosen minutes; race: nothing; workout: its duration.
  std::optional<double> plannedSeconds() const;

  /// Whether the heart-rate ceiling applies to a step: not to efforts, ramps
  /// or free-ride steps.
  static bool holdsHeartRate(const WorkoutStep& step);

  /// Keys in order; "custom" and "hrCap" left out when absent.
  Json toJson() const;
  /// Lenient key by key: a missing, null, wrongly typed or unknown value takes
  /// its default. Throws RecordError only when `object` is not an object.
  static SoloPlan fromJson(const Json& object, std::string context = "solo");
};

}  // namespace rivok
