#pragma once

// One challenge a day, drawn from the local date alone so that every device
// shows the same one on the same day.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>

#include "RivokPlatform/Time/Date.hpp"

namespace rivok {

struct DailyChallenge {
  struct Win {
    bool operator==(const Win&) const = default;
  };
  struct Podium {
    bool operator==(const Podium&) const = default;
  };
  /// Finish ahead of the persona with this id.
  struct Beat {
    std::string personaID;
    bool operator==(const Beat&) const = default;
  };
  /// Metres ridden.
  struct Distance {
    double metres;
    bool operator==(const Distance&) const = default;
  };
  /// Metres climbed.
  struct Ascent {
    double metres;
    bool operator==(const Ascent&) const = default;
  };
  struct TakeFork {
    bool operator==(const TakeFork&) const = default;
  };
  struct SegmentWin {
    bool operator==(const SegmentWin&) const = default;
  };
  struct Night {
    bool operator==(const Night&) const = default;
  };
  /// Never drawn.
  struct Rain {
    bool operator==(const Rain&) const = default;
  };
  struct PerfectIntervals {
    bool operator==(const PerfectIntervals&) const = default;
  };
  struct Mars {
    bool operator==(const Mars&) const = default;
  };
  /// The cases in their fixed order; the index is part of the hash.
  using Goal = std::variant<Win, Podium, Beat, Distance, Ascent, TakeFork, SegmentWin, Night, Rain,
                            PerfectIntervals, Mars>;

  Goal goal{};
  /// Localised.
  std::string title{};
  std::string symbol{};

  /// What meeting the challenge is worth.
  static constexpr std::int64_t xp = 250;

  bool operator==(const DailyChallenge&) const = default;

  /// "2026-3-7": the Gregorian day of `date` in the given zone (the default
  /// zone for an empty id), whatever calendar the rider's locale uses.
  static std::string dayKey(Date date, const std::string& timeZoneId = {});
  /// The challenge of that day.
  static DailyChallenge today(Date date, const std::string& timeZoneId = {});
  /// The generator seed of a day: (year × 10,000 + month × 100 + day) × 7919, wrapping.
  static std::uint64_t seed(Date date, const std::string& timeZoneId = {});
};

/// The case's position, then its payload (−0 as 0).
std::size_t hashValue(const DailyChallenge::Goal& goal) noexcept;

}  // namespace rivok

template <>
struct std::hash<rivok::DailyChallenge> {
  std::size_t operator()(const rivok::DailyChallenge& challenge) const noexcept;
};
