#pragma once

// Two small models of a rider's effort and shelter in a race with others:
// the anaerobic reserve above threshold (W′) and the drag of a rider behind
// others on a five-lane road.

#include <optional>
#include <span>

namespace rivok {

struct WPrimeBalance {
  /// Threshold (critical) power in watts; never below 50 when made here.
  double cp = 50;
  /// The full reserve in joules.
  double capacity = 0;
  /// What is left, in joules; within 0 … capacity after an update.
  double balance = 0;

  WPrimeBalance() = default;
  WPrimeBalance(double cp, double capacity, double balance) : cp(cp), capacity(capacity), balance(balance) {}
  /// A full reserve; `ftp` of 50 or less counts as 50.
  static WPrimeBalance make(double ftp, double capacity);

  /// The share left, within 0 … 1.
  double fraction() const;
  /// One step of `dt` seconds at `power` watts: drains above cp, refills
  /// below it, fastest when empty.
  void update(double power, double dt);

  bool operator==(const WPrimeBalance&) const = default;
};

struct LaneDraft {
  LaneDraft() = delete;

  static constexpr int lowestLane = -2;
  static constexpr int highestLane = 2;
  static constexpr float laneWidth = 0.9f;

  struct Other {
    double s = 0;
    int lane = 0;
  };

  /// The lane sheltered by a rider in `lane`: one lane over in a crosswind
  /// stronger than 4 either way.
  static int pocket(int lane, double crosswind);
  /// The drag factor (1: no shelter) of a rider at `s` in `lane` among
  /// `others`; gaps wrap across the lap line when `lapLength` is above 0.
  static double drag(double s, int lane, std::span<const Other> others, double crosswind,
                     std::optional<double> lapLength);
};

}  // namespace rivok
