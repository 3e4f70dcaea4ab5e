#pragma once

// Heart-rate arithmetic for the ride summary: zones, drift against power,
// steadiness and recovery after an effort. Samples are one a second.

#include <array>
#include <optional>
#include <vector>

namespace rivok {

struct HeartTrace {
  HeartTrace() = delete;

  /// Lower bounds of zones 1 to 5 as shares of the maximum heart rate.
  static constexpr std::array<double, 5> zoneFloors{0.0, 0.6, 0.7, 0.8, 0.9};

  /// Zone 1 to 5 of one heart rate; a maximum of 1 or less counts as 1.
  static int zone(double bpm, double maxHR);
  /// Seconds in zones 1 to 5; absent readings and readings of 0 or less count nowhere.
  static std::array<double, 5> zoneSeconds(const std::vector<std::optional<int>>& heart, double maxHR);
  /// Percent by which heart rate rose against power from the first half of
  /// the usable samples to the second; nothing under twenty usable minutes.
  static std::optional<double> drift(const std::vector<int>& power,
                                     const std::vector<std::optional<int>>& heart);
  /// Normalised power at most 8 % above a positive average.
  static bool isSteady(double avgPower, double normalized);
  /// The fall from the peak in the ten seconds before `end` to the first
  /// reading from `end` + `after` to 5 s later, beats per minute.
  static std::optional<double> recovery(const std::vector<double>& times,
                                        const std::vector<std::optional<int>>& heart, double end,
                                        double after);
};

}  // namespace rivok
