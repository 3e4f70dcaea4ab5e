#pragma once

// What describes a computer rider's character: its riding specialty and the
// personality of its banter. Both are stored by their case names, through the
// shared enum tables (rawValue / enumFromRaw, exact and case-sensitive).

#include <array>
#include <string>
#include <string_view>

#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

enum class Specialty { climber, rouleur, sprinter, allRounder, diesel, timeTrialist, puncheur, breakaway };

template <>
struct EnumTraits<Specialty> {
  static constexpr auto table = std::to_array<EnumEntry<Specialty>>({
      {Specialty::climber, "climber"},
      {Specialty::rouleur, "rouleur"},
      {Specialty::sprinter, "sprinter"},
      {Specialty::allRounder, "allRounder"},
      {Specialty::diesel, "diesel"},
      {Specialty::timeTrialist, "timeTrialist"},
      {Specialty::puncheur, "puncheur"},
      {Specialty::breakaway, "breakaway"},
  });
};
static_assert(enumTableIsValid<Specialty>());

/// Shown to the rider, in the current language.
std::string title(Specialty specialty);
/// Name of the symbol picture shown beside the specialty.
std::string_view symbol(Specialty specialty);
/// One line on where the rider is strong, in the current language.
std::string strength(Specialty specialty);

enum class Personality { roaster, friendly, hype, coach, deadpan, rival, chaotic, philosopher };

template <>
struct EnumTraits<Personality> {
  static constexpr auto table = std::to_array<EnumEntry<Personality>>({
      {Personality::roaster, "roaster"},
      {Personality::friendly, "friendly"},
      {Personality::hype, "hype"},
      {Personality::coach, "coach"},
      {Personality::deadpan, "deadpan"},
      {Personality::rival, "rival"},
      {Personality::chaotic, "chaotic"},
      {Personality::philosopher, "philosopher"},
  });
};
static_assert(enumTableIsValid<Personality>());

/// Shown to the rider, in the current language.
std::string title(Personality personality);
/// The character as told to the banter writer; always English.
std::string_view promptDescription(Personality personality);

}  // namespace rivok
