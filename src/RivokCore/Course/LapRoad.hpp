#pragma once

#include <cstddef>
#include <functional>
#include <map>

#include "RivokCore/Course/RoadProfile.hpp"
#include "RivokPlatform/Storage/JsonRecordFwd.hpp"

namespace rivok {

/// A map lap's roads: the main line's profile (a loop) and the profiles of the
/// alternative roads of its forks, keyed by line number (the fork's id).
class LapRoad {
 public:
  LapRoad(double length, RoadProfile main, std::map<int, RoadProfile> branches, int forkCount);

  double length() const noexcept { return length_; }
  const RoadProfile& main() const noexcept { return main_; }
  const std::map<int, RoadProfile>& branches() const noexcept { return branches_; }
  int forkCount() const noexcept { return forkCount_; }

  /// The profile line `line` rides on: the main profile for line < 0, for a
  /// lap without forks or branches, and for a line whose branch is absent;
  /// otherwise the branch stored under line modulo forkCount.
  const RoadProfile& profile(int line) const noexcept;
  /// Height at `s` metres along line `line`.
  double elevation(int line, double s) const noexcept;

  bool operator==(const LapRoad&) const = default;

  /// {"length", "main", "branches", "forkCount"}, branches keyed by the line
  /// number's decimal text; throws RecordError for NaN or infinity.
  Json toJson() const;
  /// Every key is required; a branch key that is not a decimal line number,
  /// or names a line twice ("1" and "01"), is refused.
  static LapRoad fromJson(const RecordReader& record);

 private:
  double length_;
  RoadProfile main_;
  std::map<int, RoadProfile> branches_;
  int forkCount_;
};

}  // namespace rivok

template <>
struct std::hash<rivok::LapRoad> {
  std::size_t operator()(const rivok::LapRoad& road) const noexcept;
};
