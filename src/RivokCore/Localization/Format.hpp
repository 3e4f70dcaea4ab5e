#pragma once

// Numbers, distances, speeds, heights, time gaps, clocks, dates, byte counts
// and ordinals as the screens show them and the voice speaks them.
//
// Texts for the eye follow the chosen language: digits and separators come
// from Localizer::locale(), unit words and patterns are looked up with tr().
// Until a language has been chosen, numbers are written in the C format (full
// stop, no grouping) so that nothing depends on the process locale, while
// dates and byte counts use the device's locale. The spoken forms are plain
// English for the voice, always with a full stop.
//
// Distances and heights arrive in metres, speeds in metres per second, times
// in seconds. A value that is not finite, or whose rounded form does not fit
// a 64-bit integer, gives the text for 0.

#include <cstdint>
#include <string>
#include <string_view>

#include "RivokCore/Localization/Units.hpp"
#include "RivokPlatform/Locale/IcuFormat.hpp"
#include "RivokPlatform/Time/Date.hpp"

namespace rivok {

struct Format {
  /// `value` with exactly `decimals` decimals (negative counts as 0, more than
  /// 100 as 100), no grouping. Not finite counts as 0.
  static std::string number(double value, int decimals);
  /// The integer's digits, no grouping.
  static std::string integer(std::int64_t value);

  /// `number` of the distance in kilometres or miles, without a unit.
  static std::string distance(double metres, Units units, int decimals);
  /// The unit word after a distance ("km", "mi").
  static std::string distanceUnit(Units units);
  /// A distance with its unit: metres (to 10) under 1 km, else kilometres
  /// with one decimal; yards (to 10) under 0.2 mi, else miles with one decimal.
  static std::string shortDistance(double metres, Units units);
  /// The speed in km/h or mph with one decimal, without a unit.
  static std::string speed(double metresPerSecond, Units units);
  /// The unit word after a speed ("km/h", "mph").
  static std::string speedUnit(Units units);
  /// A height in whole metres or feet with its unit.
  static std::string elevation(double metres, Units units);

  /// A signed time gap to another rider: "+12s", "−3s" under a minute,
  /// "−1:15" from a minute on (U+2212 for minus).
  static std::string gap(double seconds);
  /// m:ss under an hour, h:mm:ss from an hour on; negative counts as 0, and
  /// a value that is not finite or is 10^9 or more gives 0:00.
  static std::string clock(double seconds);

  /// The date in the locale's format of the given styles, in the device's
  /// time zone.
  static std::string date(Date date, DateStyle dateStyle, DateStyle timeStyle);
  /// The date by an ICU skeleton ("yMMMd"): the fields to show, in the
  /// locale's order.
  static std::string date(Date date, std::string_view skeleton);
  /// The date relative to now in words ("yesterday", "in 3 hours").
  static std::string relative(Date date);
  /// As relative(date), with `now` given.
  static std::string relative(Date date, Date now);

  /// A file size: "Zero KB", "512 bytes", "3 KB", "1.2 MB", "1.23 GB".
  ///
  /// Units step by 1000: bytes under 1000, then KB, MB, GB, TB, PB, EB. KB
  /// show no decimals, MB at most one, GB and above at most two; trailing
  /// zeros are dropped and rounding is half to even. When rounding would show
  /// 1000 of a unit, the next unit is used (999,999 bytes is "1 MB").
  /// Negative counts are written the same way with their sign.
  static std::string bytes(std::int64_t count);

  /// "1st", "2nd" in English or before a language is chosen; otherwise the
  /// ordinal format of the chosen locale ("2." in German).
  static std::string ordinal(std::int64_t n);
  /// The plain decimal digits followed by "st", "nd", "rd" or "th". Every
  /// negative number takes "th" ("-1th").
  static std::string englishOrdinal(std::int64_t n);

  /// A duration in English words for the voice: "1 second", "40 seconds",
  /// "a minute", "a minute 15", "2 minutes 10".
  static std::string spokenSeconds(double seconds);
  /// A distance in English words for the voice: "50 metres",
  /// "2.4 kilometres", "12 kilometres", "300 yards", "1.5 miles".
  static std::string spokenDistance(double metres, Units units);
};

}  // namespace rivok
