#pragma once

// A race tactic and the power plan it gives one bot's brain.

#include <array>
#include <optional>
#include <string>

#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

enum class RaceTactic {
  sitIn,
  pull,
  swingOff,
  attack,
  breakaway,
  cover,
  chase,
  bridge,
  sitUp,
  cracked,
  sprint,
  defend,
  tempo
};

template <>
struct EnumTraits<RaceTactic> {
  static constexpr auto table = std::to_array<EnumEntry<RaceTactic>>({
      {RaceTactic::sitIn, "sitIn"},
      {RaceTactic::pull, "pull"},
      {RaceTactic::swingOff, "swingOff"},
      {RaceTactic::attack, "attack"},
      {RaceTactic::breakaway, "breakaway"},
      {RaceTactic::cover, "cover"},
      {RaceTactic::chase, "chase"},
      {RaceTactic::bridge, "bridge"},
      {RaceTactic::sitUp, "sitUp"},
      {RaceTactic::cracked, "cracked"},
      {RaceTactic::sprint, "sprint"},
      {RaceTactic::defend, "defend"},
      {RaceTactic::tempo, "tempo"},
  });
};
static_assert(enumTableIsValid<RaceTactic>());

/// "Sitting in", "On the front", …, in the current language.
std::string title(RaceTactic tactic);

struct RacePlan {
  RaceTactic tactic = RaceTactic::sitIn;
  /// Factor on the power the bot's brain would ride otherwise.
  double scale = 1;
  /// Least power, as a multiple of threshold.
  std::optional<double> floor{};
  /// Most power, as a multiple of threshold.
  std::optional<double> cap{};
  /// Hold the wheel ahead.
  bool sitIn = false;
  /// Move out of the slipstream.
  bool outOfWheel = false;

  bool operator==(const RacePlan&) const = default;
};

}  // namespace rivok
