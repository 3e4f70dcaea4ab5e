#pragma once

// A bot's riding style, the picture of the road its brain gets every step,
// and the climbs and sprints of a map's lap that feed that picture.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RivokCore/Vocabulary/Persona.hpp"
#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

struct MapLap;

enum class BotStyle { climber, sprinter, rouleur, puncheur, timeTrialist, allRounder, pace };

template <>
struct EnumTraits<BotStyle> {
  static constexpr auto table = std::to_array<EnumEntry<BotStyle>>({
      {BotStyle::climber, "climber"},
      {BotStyle::sprinter, "sprinter"},
      {BotStyle::rouleur, "rouleur"},
      {BotStyle::puncheur, "puncheur"},
      {BotStyle::timeTrialist, "time-trialist"},
      {BotStyle::allRounder, "all-rounder"},
      {BotStyle::pace, "pace"},
  });
};
static_assert(enumTableIsValid<BotStyle>());

/// A closed range of doubles, lower end first.
struct ClosedRange {
  double lower = 0;
  double upper = 0;
  bool contains(double x) const { return lower <= x && x <= upper; }
  bool operator==(const ClosedRange&) const = default;
};

/// "Climber", … in the current language.
std::string title(BotStyle style);
/// One line on how the style rides, in the current language.
std::string blurb(BotStyle style);
std::string_view symbol(BotStyle style);
/// Body mass range in kilograms.
ClosedRange bodyMass(BotStyle style);
/// Anaerobic reserve (W′) in joules.
double wPrime(BotStyle style);
/// None for the styles without a preference.
std::optional<bool> likesHills(BotStyle style);
/// The style of a persona's specialty (diesel and breakaway ride as rouleurs).
BotStyle botStyle(Specialty specialty);

struct BotSituation {
  /// Percent, positive uphill.
  double grade = 0;
  /// Metres of the climb the bot is on; 0 on none.
  double climbLength = 0;
  double climbDone = 0;
  bool onSprint = false;
  std::optional<double> toFinish{};
  bool racing = false;
  bool group = false;
  /// Share of threshold a group workout asks for now.
  std::optional<double> workoutPct{};
  /// The bot's clock, seconds.
  double t = 0;

  bool operator==(const BotSituation&) const = default;
};

struct BotTerrain {
  struct Climb {
    double length = 0;
    double done = 0;
    bool operator==(const Climb&) const = default;
  };

  std::vector<ClosedRange> climbs;
  std::vector<ClosedRange> sprints;

  /// The terrain of a lap, computed once per design id and then served from
  /// a process-wide cache.
  static BotTerrain of(const MapLap& lap);
  /// The terrain computed afresh, without the cache.
  static BotTerrain build(const MapLap& lap);

  /// The first climb containing the distance (ends included).
  std::optional<Climb> climb(double distance) const;
  bool onSprint(double distance) const;

  bool operator==(const BotTerrain&) const = default;
};

}  // namespace rivok
