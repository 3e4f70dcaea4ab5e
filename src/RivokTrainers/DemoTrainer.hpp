#pragma once

#include <functional>
#include <optional>

#include "RivokCore/Random/SeededRNG.hpp"
#include "RivokCore/Settings/LaunchFlags.hpp"
#include "RivokPlatform/Time/Scheduler.hpp"
#include "RivokTrainers/BikeData.hpp"

namespace rivok {

/// Stands in for a trainer when the rider has none: a believable stream of
/// power, cadence and heart rate four times a second that follows the ERG
/// target or a fixed power, wobbles more in a free ride, and runs its own
/// time faster or slower.
///
/// The trainer hub owns one, writes its settings directly, and starts and
/// stops its loop. The loop runs on the given scheduler; the wobble draws
/// from the given generator, so a test with a fixed seed and a virtual
/// scheduler sees the same ride every time.
class DemoTrainer {
 public:
  static constexpr double kStep = 0.25;  // s of real time between samples

  DemoTrainer(Scheduler& scheduler, SeededRNG random, const LaunchFlags& flags = LaunchFlags::process());
  DemoTrainer(const DemoTrainer&) = delete;
  DemoTrainer& operator=(const DemoTrainer&) = delete;

  // Settings the hub writes.
  std::optional<int> target;             // W, the ERG target
  double ftp = 250;                      // W, the rider's threshold power
  double hold = 180;                     // W, ridden when no target applies
  bool followsTargets = true;
  std::optional<double> timeScale;       // none: the launch setting
  bool free = false;                     // a free ride is under way
  std::function<void(const BikeData&)> onSample;

  /// Starts the loop unless it runs; the first step comes at once (on the
  /// scheduler's next turn), then one every 0.25 s.
  void start();
  /// Cancels the loop. The model's values and its clock carry over.
  void stop();
  bool isRunning() const { return task_.isActive(); }

  /// One step of the model, `dt` real seconds long. A step whose scaled
  /// length is not a finite, non-negative number (a time scale of NaN,
  /// infinity or below zero from the launch switch) leaves the model as it
  /// is, as does a step that would make any value non-finite: samples are
  /// always finite.
  void advance(double dt);

  double power() const { return power_; }
  double cadence() const { return cadence_; }
  double heartRate() const { return hr_; }
  /// The bike's own clock, in scaled seconds.
  double clockTime() const { return t_; }

 private:
  void step();

  Scheduler& scheduler_;
  SeededRNG random_;
  const LaunchFlags& flags_;
  ScopedTask task_;
  double power_ = 0;
  double cadence_ = 0;
  double hr_ = 72;
  double t_ = 0;
};

}  // namespace rivok
