#pragma once

// The ZWO writer: a workout as the XML file that many cycling training
// applications and coaches exchange. Targets are fractions of threshold power
// (1.0 is FTP), durations whole seconds; an effort repeated with the same
// recovery becomes one IntervalsT element, coach words become text events.
// Number text is always the C locale's, whatever the process locale is.
// The reader of the same format is ZWOReader, run by the workout import.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "RivokCore/Workout/Workout.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

class WorkoutZWO {
 public:
  WorkoutZWO() = delete;

  /// One planned element of the document.
  struct Element {
    std::string tag;
    /// Names and unescaped values, in the order they are written.
    std::vector<std::pair<std::string, std::string>> attributes;
    /// Seconds from the workout's start at which the element begins.
    double start = 0;
    /// The time the element covers.
    double seconds = 0;

    bool operator==(const Element&) const = default;
  };

  /// A timed message: seconds from the workout's start, and the text.
  struct TextEvent {
    double time = 0;
    std::string message;

    bool operator==(const TextEvent&) const = default;
  };

  /// The workout's id followed by ".zwo".
  static std::string fileName(const Workout& workout);
  /// The whole document as UTF-8, lines joined by line feeds and ending in
  /// one; no XML declaration. Never fails.
  static Data encode(const Workout& workout, std::string_view author);

  /// Heart-zone notes and the steps' coach calls that fall inside the
  /// workout, by time; events of equal time keep the order they were made in.
  static std::vector<TextEvent> textEvents(const Workout& workout);
  /// The element plan: an IntervalsT for every run of two or more equal
  /// (work, rest) pairs, one element per step otherwise.
  static std::vector<Element> elements(const Workout& workout);
  /// One step's element, starting at `start` and covering the step.
  static Element element(const WorkoutStep& step, double start);

  /// & < > " ' as entities; line feed, carriage return and tab as one space
  /// each; every other byte kept.
  static std::string escaped(std::string_view text);
  /// Whole seconds, halves away from zero, at least 1.
  static std::string secondsText(double seconds);
  /// Rounded to three decimals: a whole value as "%.1f" ("1.0"), any other as
  /// "%g" ("0.756"), always with a point.
  static std::string fractionText(double fraction);
};

}  // namespace rivok
