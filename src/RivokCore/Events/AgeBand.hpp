#pragma once

// The two classifications of a rider that split a race's results into
// rankings: the age band, from the birth year, and the gender. Both are
// stored and sent by their raw values.

#include <array>
#include <string>

#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

/// Age bands, youngest first; bands compare in this order.
enum class AgeBand { under30, thirties, forties, fifties, sixties, over70 };

template <>
struct EnumTraits<AgeBand> {
  static constexpr auto table = std::to_array<EnumEntry<AgeBand>>({
      {AgeBand::under30, "U30"},
      {AgeBand::thirties, "30-39"},
      {AgeBand::forties, "40-49"},
      {AgeBand::fifties, "50-59"},
      {AgeBand::sixties, "60-69"},
      {AgeBand::over70, "70+"},
  });
};
static_assert(enumTableIsValid<AgeBand>());

/// The band of an age: under 30, 30–39, … 60–69, 70 and over; a negative age
/// is under 30.
AgeBand ageBandOf(int age);
/// The age a rider reaches during the calendar year `year`, whatever the
/// birthday: `year` − `birthYear`.
int racingAge(int birthYear, int year);
/// The band of that racing age: a rider changes band on 1 January of the
/// year of the birthday.
AgeBand ageBandOf(int birthYear, int year);
/// The band's index, 0 (under 30) to 5 (70 and over).
constexpr int rank(AgeBand band) {
  return static_cast<int>(band);
}
/// "U30" (localised); the other bands their raw value with an en dash.
std::string title(AgeBand band);

enum class RiderGender { woman, man };

template <>
struct EnumTraits<RiderGender> {
  static constexpr auto table = std::to_array<EnumEntry<RiderGender>>({
      {RiderGender::woman, "F"},
      {RiderGender::man, "M"},
  });
};
static_assert(enumTableIsValid<RiderGender>());

/// "Woman" or "Man", localised.
std::string title(RiderGender gender);

}  // namespace rivok
