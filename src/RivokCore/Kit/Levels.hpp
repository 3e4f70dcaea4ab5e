#pragma once

// Experience points, the levels they reach and the rank titles, and the
// record of what a finished ride earned.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "RivokPlatform/Storage/JsonRecordFwd.hpp"

namespace rivok {

struct Levels {
  Levels() = delete;

  static constexpr int maxLevel = 99;

  /// The total XP at which `level` begins: 0 below level 2, else
  /// 250 × (level − 1)^1.5 truncated (saturating for absurd levels).
  static std::int64_t xpNeeded(std::int64_t level);
  /// The largest level from 1 to 99 whose start `xp` has reached.
  static int level(std::int64_t xp);
  /// How far `xp` has come from its level's start towards the next; not
  /// clamped (above 1 past level 100's start, negative below 0).
  static double fraction(std::int64_t xp);
  /// The rank title of a level, in the current language.
  static std::string title(std::int64_t level);
};

/// One line of a ride's rewards.
struct RewardLine {
  /// Shown as it stands (already localised); also the line's identity.
  std::string title{};
  std::int64_t xp = 0;

  const std::string& id() const { return title; }

  bool operator==(const RewardLine&) const = default;

  Json toJson() const;
  /// Both keys are required; anything missing or of the wrong type throws RecordError.
  static RewardLine fromJson(const Json& value, const std::string& context = "line");
};

struct RideRewards {
  std::vector<RewardLine> lines{};
  int levelBefore = 1;
  int levelAfter = 1;
  /// Ids of the badges earned on this ride.
  std::vector<std::string> badges{};
  /// Names of the jersey designs this ride unlocked.
  std::vector<std::string> unlocked{};
  bool challengeDone = false;
  bool courseRecord = false;

  /// The sum of the lines' XP.
  std::int64_t xp() const;

  bool operator==(const RideRewards&) const = default;

  Json toJson() const;
  /// Every key is required; anything missing or of the wrong type throws RecordError.
  static RideRewards fromJson(const Json& value);
};

}  // namespace rivok

template <>
struct std::hash<rivok::RewardLine> {
  std::size_t operator()(const rivok::RewardLine& line) const noexcept;
};

template <>
struct std::hash<rivok::RideRewards> {
  std::size_t operator()(const rivok::RideRewards& rewards) const noexcept;
};
