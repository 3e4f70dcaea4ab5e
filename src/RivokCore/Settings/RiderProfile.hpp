#pragma once

// Who rides: the stored profile with the values derived from it.

#include <optional>
#include <string>

#include "RivokCore/Events/AgeBand.hpp"
#include "RivokPlatform/Storage/JsonRecordFwd.hpp"

namespace rivok {

struct RiderProfile {
  std::string name;
  /// Functional threshold power, watts: every target, rival and workout
  /// scales from it.
  double ftp = 250;
  double weightKg = 78;
  double maxHR = 185;
  std::optional<int> birthYear;
  std::optional<RiderGender> gender;

  bool operator==(const RiderProfile&) const = default;

  /// The mass the physics moves: the rider plus a fixed 9 kg of bike.
  double systemMass() const { return weightKg + 9; }
  /// ftp ÷ weight, a weight of 1 kg or less counting as 1.
  double wattsPerKg() const { return ftp / (weightKg <= 1 ? 1 : weightKg); }

  /// The accepted birth years in a calendar year: 1920 through `year` − 10.
  /// Before 1930 (a clock set wrong) the range is empty.
  struct YearRange {
    int first = 0;
    int last = 0;
    bool isEmpty() const { return first > last; }
    bool contains(int year) const { return first <= year && year <= last; }
  };
  static YearRange birthYears(int year);
  /// The year of today's date in the Gregorian calendar and the default time
  /// zone, read afresh on every call.
  static int currentYear();

  /// `year` − birth year, when a birth year is set and accepted in `year`.
  std::optional<int> racingAge(int year) const;
  std::optional<AgeBand> ageBand(int year) const;

  /// {"name", "ftp", "weightKg", "maxHR", "birthYear", "gender"}, the last
  /// two left out when unset.
  Json toJson() const;
  /// Tolerant: a key that is missing, null or of the wrong type keeps its
  /// default, and a birth year outside birthYears(year) or an unknown gender
  /// gives none. Throws RecordError only when `value` is not an object.
  static RiderProfile fromJson(const Json& value, int year = currentYear());
};

}  // namespace rivok
