#pragma once

// The kind of ride an event is. Modes travel as their number in records,
// private race codes and race identities, and by their English wire name in
// the text fields of messages between peers; the rest of the system asks a
// mode's properties rather than comparing modes.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

enum class RideMode : std::uint8_t {
  freeRide,
  groupRide,
  groupWorkout,
  scratch,
  points,
  elimination,
  timeTrial,
  hillClimb,
  crit,
  chase,
  ghost
};

// Stored and exchanged as the number 0 to 10.
template <>
struct EnumTraits<RideMode> {
  static constexpr auto table = std::to_array<EnumEntry<RideMode, std::uint8_t>>({
      {RideMode::freeRide, 0},
      {RideMode::groupRide, 1},
      {RideMode::groupWorkout, 2},
      {RideMode::scratch, 3},
      {RideMode::points, 4},
      {RideMode::elimination, 5},
      {RideMode::timeTrial, 6},
      {RideMode::hillClimb, 7},
      {RideMode::crit, 8},
      {RideMode::chase, 9},
      {RideMode::ghost, 10},
  });
};
static_assert(enumTableIsValid<RideMode>());

/// The English name peers exchange ("Free ride", "Crit", …); never translated.
std::string_view wireName(RideMode mode);
/// The mode whose wire name is exactly `name` (case-sensitive, no trimming).
std::optional<RideMode> rideModeNamed(std::string_view name);

/// Looked up afresh on every call, so a change of language shows at once.
std::string title(RideMode mode);
/// One line shown under the title, in the current language.
std::string blurb(RideMode mode);
/// The name of the symbol picture drawn beside the mode.
std::string_view symbol(RideMode mode);

/// Scratch to chase; a ghost race is not a race.
bool isRace(RideMode mode);
/// Group rides and group workouts hold everyone together.
bool keepsTogether(RideMode mode);
/// Whether riders shelter behind others: off in group workouts, time trials
/// and ghost races.
bool drafting(RideMode mode);
/// Points and crit races score at intermediate sprints.
bool scoresPoints(RideMode mode);
/// Free rides and group rides hand out power-ups.
bool powerUps(RideMode mode);

}  // namespace rivok
