#include "RivokTrainers/DemoTrainer.hpp"

#include <algorithm>
#include <cmath>

#include "RivokPlatform/Numeric/NumericCast.hpp"

namespace rivok {

DemoTrainer::DemoTrainer(Scheduler& scheduler, SeededRNG random, const LaunchFlags& flags)
    : scheduler_(scheduler), random_(random), flags_(flags) {}

void DemoTrainer::start() {
  if (task_.isActive()) return;
  task_ = scheduler_.after(0, [this] { step(); });
}

void DemoTrainer::stop() { task_.cancel(); }

void DemoTrainer::step() {
  advance(kStep);
  // Replacing the handle cancels this (finished) one-shot task, not the next.
  task_ = scheduler_.after(kStep, [this] { step(); });
}

void DemoTrainer::advance(double dt) {
  const double scale = timeScale.value_or(flags_.timeScale());
  const double h = dt * scale;
  const double t = t_ + h;
  // The draws are taken whatever happens, so a seeded run keeps its order.
  double w = 1 + 0.025 * std::sin(1.7 * t) + 0.015 * std::sin(4.3 * t) + random_.closed(-0.02, 0.02);

  // The hold power is cut to whole watts through the saturating conversion:
  // the hub's value could be anything.
  const double goal = followsTargets ? static_cast<double>(target.value_or(saturatingCast<int>(hold)))
                                     : hold;
  double tau = 1.1;
  if (free) {
    w += 0.06 * std::sin(2.9 * t) + random_.closed(-0.05, 0.05);
    tau = 0.5;
  }
  const double power = power_ + (goal * w - power_) * (1 - std::exp(-h / tau));
  const double threshold = std::max(ftp, 100.0);
  const double r = std::max(goal / threshold - 1, 0.0);
  const double cadence =
      cadence_ + (1 - std::exp(-h / 2)) * (89 + 5 * std::sin(t / 37) - 22 * r + random_.closed(-1.5, 1.5) - cadence_);
  const double hr = hr_ + (1 - std::exp(-h / 30)) * (64 + 112 * std::min(power / threshold, 1.3) - hr_);

  if (std::isfinite(h) && h >= 0 && std::isfinite(t) && std::isfinite(power) && std::isfinite(cadence) &&
      std::isfinite(hr)) {
    t_ = t;
    power_ = power;
    cadence_ = cadence;
    hr_ = hr;
  }

  if (!onSample) return;
  BikeData sample;
  sample.heartRate = hr_;
  if (flags_.demoIdle() && t_ > 8) {
    sample.power = 0.0;
    sample.cadence = 0.0;
  } else {
    sample.power = power_ > 0 ? power_ : 0.0;
    sample.cadence = cadence_ > 0 ? cadence_ : 0.0;
  }
  onSample(sample);
}

}  // namespace rivok
