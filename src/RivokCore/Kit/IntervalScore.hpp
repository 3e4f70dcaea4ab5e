#pragma once

// The score of one work rep of an interval session, shown as stars.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "RivokPlatform/Storage/JsonRecordFwd.hpp"

namespace rivok {

struct IntervalScore {
  /// The rep's number in the workout; also the score's identity.
  std::int64_t rep = 0;
  /// Share of the rep spent on the power target, 0 to 1.
  double onTarget = 0;
  std::optional<std::string> label{};
  std::optional<double> seconds{};
  /// Watts.
  std::optional<double> target{};
  std::optional<double> avgPower{};
  std::optional<double> peakPower{};
  std::optional<double> avgCadence{};
  std::optional<double> avgHR{};
  std::optional<std::int64_t> cadenceTarget{};
  std::optional<double> cadenceOn{};
  /// The rider chose the effort (a free sprint).
  std::optional<bool> free{};
  /// Ride time at the rep's end, seconds.
  std::optional<double> endedAt{};

  std::int64_t id() const { return rep; }
  /// 3 from 0.9 on target, 2 from 0.72, 1 from 0.45, else 0 (NaN too).
  int stars() const;

  bool operator==(const IntervalScore&) const = default;

  /// Absent optionals are left out.
  Json toJson() const;
  /// "rep" and "onTarget" are required; the rest may be missing or null.
  /// A value of the wrong type throws RecordError.
  static IntervalScore fromJson(const Json& value);
};

}  // namespace rivok

template <>
struct std::hash<rivok::IntervalScore> {
  std::size_t operator()(const rivok::IntervalScore& score) const noexcept;
};
