#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "RivokPlatform/Storage/JsonRecordFwd.hpp"

namespace rivok {

/// The ground under a course: a chain of runs (road of one length and one
/// gradient) turned into a smoothed table of heights, one every `step` metres,
/// from which any distance's elevation and gradient are read. A loop repeats
/// itself lap after lap; a branch profile is an alternative road blended into
/// its main road at both ends.
///
/// heights[k] lies at distance step × (k − 4): the table starts 20 m before the
/// start. A profile built from runs has heights[4] == 0; a branch profile's
/// heights are in its main road's frame.
///
/// Queries are total: outside the table heights extend linearly.
class RoadProfile {
 public:
  /// A piece of road: metres and a gradient in per cent, constant over it.
  struct Run {
    double length = 0;
    double grade = 0;

    bool operator==(const Run&) const = default;

    Json toJson() const;
    /// Both keys are required; throws RecordError naming the field.
    static Run fromJson(const RecordReader& record);
  };

  /// Metres between heights.
  static constexpr double step = 5.0;
  /// Metres of lead-in and lead-out around the runs.
  static constexpr double reach = 80.0;
  /// Metres each side of a point over which its gradient is measured.
  static constexpr double halfSpan = 10.0;

  /// The profile of no runs: length 0, nine heights of 0.
  RoadProfile();

  /// Builds the profile of `runs`. A loop leads in with its own tail and out
  /// with its own head; otherwise `before` and `after` give the road around
  /// it, or, when absent, 80 m continuing the first and last run's grade.
  /// An empty `before`/`after` means flat road, not "absent".
  RoadProfile(const std::vector<Run>& runs, bool loop,
              const std::optional<std::vector<Run>>& before = std::nullopt,
              const std::optional<std::vector<Run>>& after = std::nullopt);

  /// A profile exactly as stored; nothing is derived.
  static RoadProfile fromStored(double length, bool isLoop, std::vector<double> heights,
                                double rise);

  double length() const noexcept { return length_; }
  bool isLoop() const noexcept { return isLoop_; }
  const std::vector<double>& heights() const noexcept { return heights_; }
  /// Height gained over one lap; 0 for a branch profile.
  double rise() const noexcept { return rise_; }

  /// Height in metres at distance `s`. A loop climbs by `rise` each lap.
  double elevation(double s) const noexcept;
  /// Gradient in per cent at `s`, over ± `halfSpan`.
  double grade(double s) const noexcept;

  /// The runs covering [from, to) of the chain, which is treated as a loop:
  /// a stretch before 0 or past the total length wraps around.
  static std::vector<Run> runs(const std::vector<Run>& runs, double from, double to);

  /// The profile of an alternative road `alt` that leaves `mainRuns` at
  /// `start` and rejoins at `rejoin`, blended into `mainProfile` so that it
  /// starts and ends at the main road's heights and slopes.
  static RoadProfile branch(const std::vector<Run>& alt, const std::vector<Run>& mainRuns,
                            const RoadProfile& mainProfile, double start, double rejoin);

  bool operator==(const RoadProfile&) const = default;

  /// {"length", "isLoop", "heights", "rise"}; throws RecordError for NaN or
  /// infinity.
  Json toJson() const;
  /// Every key is required. A table of fewer than two heights is refused:
  /// it cannot answer an elevation.
  static RoadProfile fromJson(const RecordReader& record);

 private:
  RoadProfile(double length, bool isLoop, std::vector<double> heights, double rise);

  double length_ = 0;
  bool isLoop_ = false;
  std::vector<double> heights_;
  double rise_ = 0;
};

}  // namespace rivok

template <>
struct std::hash<rivok::RoadProfile::Run> {
  std::size_t operator()(const rivok::RoadProfile::Run& run) const noexcept;
};

template <>
struct std::hash<rivok::RoadProfile> {
  std::size_t operator()(const rivok::RoadProfile& profile) const noexcept;
};
