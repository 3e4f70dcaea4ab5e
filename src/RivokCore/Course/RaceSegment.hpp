#pragma once

// Timed segments of a course: climbs timed as KOMs and short hard efforts
// timed as sprints, and the result of riding one. Which features become
// segments, and the keys under which bests are kept, are members of Course.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "RivokPlatform/Storage/JsonRecordFwd.hpp"
#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

struct RaceSegment {
  enum class Kind { kom, sprint };

  /// The id of the course feature it comes from.
  int id = 0;
  Kind kind = Kind::kom;
  /// The feature's name, or the generic "Climb" / "Sprint".
  std::string name;
  /// Where timing starts and stops, metres along the course as ridden.
  double start = 0;
  double end = 0;

  double length() const noexcept { return end - start; }

  bool operator==(const RaceSegment&) const = default;
};

struct SegmentResult {
  int id = 0;
  RaceSegment::Kind kind = RaceSegment::Kind::kom;
  std::string name;
  /// The rider's time over the segment, seconds.
  double time = 0;
  /// The rider's best before this ride.
  std::optional<double> previousBest;
  std::optional<std::string> leaderName;
  std::optional<double> leaderTime;
  /// The rider's time was the fastest of the ride's field.
  bool wonOverall = false;

  /// No previous best, or strictly faster than it.
  bool isPB() const noexcept { return !previousBest || time < *previousBest; }

  bool operator==(const SegmentResult&) const = default;

  /// The optional keys are left out when absent.
  Json toJson() const;
  /// The optional keys may be missing or null; the others are required.
  static SegmentResult fromJson(const RecordReader& record);
};

template <>
struct EnumTraits<RaceSegment::Kind> {
  static constexpr auto table = std::to_array<EnumEntry<RaceSegment::Kind>>({
      {RaceSegment::Kind::kom, "kom"},
      {RaceSegment::Kind::sprint, "sprint"},
  });
};
static_assert(enumTableIsValid<RaceSegment::Kind>());

}  // namespace rivok

template <>
struct std::hash<rivok::RaceSegment> {
  std::size_t operator()(const rivok::RaceSegment& segment) const noexcept;
};

template <>
struct std::hash<rivok::SegmentResult> {
  std::size_t operator()(const rivok::SegmentResult& result) const noexcept;
};
