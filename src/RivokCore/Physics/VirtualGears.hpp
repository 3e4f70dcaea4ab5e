#pragma once

#include "RivokPlatform/Storage/JsonRecordFwd.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace rivok {

class DefaultsStore;

/// A 22-speed virtual gearbox for trainers without gears: the gear and the
/// cadence give a road speed, and the power to hold that speed on the current
/// gradient becomes the trainer's resistance target. Stored as {"gear": n}.
struct VirtualGears {
  static constexpr int count = 22;
  /// The gear used when nothing is saved.
  static constexpr int start = 11;
  /// The defaults key of the last gear.
  static constexpr std::string_view savedKey = "rivok.gear";

  /// 1 (easiest) ... 22 (hardest).
  int gear = start;

  /// Metres per crank turn in gear k + 1: 2.1 × (33/7)^(k/21), from 2.1 m to
  /// 9.9 m, each gear about 7.7 % longer than the one before.
  static const std::array<double, count>& development();

  /// The last gear kept in `store`, clamped to 1 ... 22; `start` when none is
  /// stored or the stored value is not an integer.
  static int saved(const DefaultsStore& store);
  /// Keeps `gear` as given; the next read clamps it. False when the store
  /// could not keep it.
  static bool setSaved(DefaultsStore& store, int gear);

  void up();
  void down();
  /// Moves by `steps` gears (negative is easier), clamped to 1 ... 22.
  void shift(int steps);

  bool isEasiest() const { return gear <= 1; }
  bool isHardest() const { return gear >= count; }
  /// The gear number in decimal digits.
  std::string title() const;

  /// Road speed in m/s at `cadence` rpm in the current gear.
  double speed(double cadence) const { return speed(gear, cadence); }
  /// Road speed in m/s at `cadence` rpm in `gear`; a gear outside 1 ... 22
  /// uses the nearest end of the table, a negative cadence gives 0.
  static double speed(int gear, double cadence);

  /// The resistance target in watts: the power to hold the current gear's
  /// speed on `grade` with the physics' force model, raised to `floor` and
  /// then lowered to `ceiling`. `floor` when the speed is 0.3 m/s or less, or
  /// the mass is not finite.
  double target(double cadence, double grade, double mass, double drag, double floor,
                double ceiling) const;

  /// +1 for a change of more than four gears up, −1 for more than four down,
  /// otherwise nothing.
  static std::optional<int> direction(int from, int to);

  Json toJson() const;
  /// Throws RecordError when "gear" is missing, null or not an integer.
  static VirtualGears fromJson(const Json& object, std::string context = "gears");

  bool operator==(const VirtualGears&) const = default;
};

}  // namespace rivok
