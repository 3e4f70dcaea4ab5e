// Changes to a running workout and its alternates. The ride never changes its
// clock: it swaps in the workout these return and reads on at the same time.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "RivokCore/Workout/Workout.hpp"

namespace rivok {

namespace {

using ChangeRole = WorkoutStep::Role;

// A step that is cut short keeps at least this long, so the ride has a step
// to be in at the moment of the change.
constexpr double shortestCut = 0.1;

WorkoutStep withoutNumbersOrCalls(WorkoutStep step) {
  step.rep.reset();
  step.repCount.reset();
  step.work.reset();
  step.calls.reset();
  return step;
}

}  // namespace

Workout Workout::with(std::vector<WorkoutStep> steps) const {
  return Workout(id_, name_, focus_, summary_, numbered(std::move(steps)), origin_, note_, finish_);
}

Workout Workout::skipping(double at) const {
  // A NaN would pass the "past the end" test and write NaN seconds.
  if (steps_.empty() || !std::isfinite(at) || at >= duration_) return *this;
  const std::size_t i = stepIndex(at);
  const double elapsed = std::max(at - starts_[i], shortestCut);
  std::vector<WorkoutStep> steps = steps_;
  WorkoutStep& step = steps[i];
  if (step.seconds > 0) {
    // A ramp ends at the target it had reached.
    const double f = std::clamp(elapsed / step.seconds, 0.0, 1.0);
    step.to = step.from + f * (step.to - step.from);
  }
  step.seconds = elapsed;
  return with(std::move(steps));
}

Workout Workout::extending(double at, double by) const {
  if (steps_.empty() || !std::isfinite(at) || at >= duration_ || !std::isfinite(by) || !(by > 0)) {
    return *this;
  }
  const std::size_t i = stepIndex(at);
  std::vector<WorkoutStep> steps = steps_;
  if (steps[i].from == steps[i].to) {
    steps[i].seconds += by;
  } else {
    // The moving target is kept; the extra time holds its end target.
    WorkoutStep hold = withoutNumbersOrCalls(steps[i]);
    hold.seconds = by;
    hold.from = steps[i].to;
    if (hold.role == ChangeRole::work) {
      hold.role = ChangeRole::steady;
      hold.set.reset();
      hold.setCount.reset();
    }
    steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(hold));
  }
  return with(std::move(steps));
}

bool Workout::canRepeat(double at) const {
  if (steps_.empty() || !std::isfinite(at) || at >= duration_ || origin_ == Origin::test) {
    return false;
  }
  const std::size_t i = stepIndex(at);
  switch (steps_[i].role) {
    case ChangeRole::work:
      return true;
    case ChangeRole::rest:
      return std::any_of(steps_.begin(), steps_.begin() + static_cast<std::ptrdiff_t>(i),
                         [](const WorkoutStep& step) { return step.role == ChangeRole::work; });
    default:
      return false;
  }
}

std::optional<Workout> Workout::repeating(double at) const {
  if (!canRepeat(at)) return std::nullopt;
  const std::size_t i = stepIndex(at);
  std::size_t w = i;
  while (steps_[w].role != ChangeRole::work) --w;  // canRepeat found one at or before i

  // Same set and set count: after numbering it is one more repetition of its set.
  WorkoutStep effort = withoutNumbersOrCalls(steps_[w]);
  WorkoutStep recovery;
  if (w + 1 < steps_.size() && steps_[w + 1].role == ChangeRole::rest) {
    recovery = steps_[w + 1];
  } else if (w > 0 && steps_[w - 1].role == ChangeRole::rest) {
    recovery = steps_[w - 1];
  } else {
    recovery.role = ChangeRole::rest;
    recovery.seconds = std::clamp(steps_[w].seconds, 30.0, 180.0);
    recovery.from = 0.5;
    recovery.to = 0.5;
    recovery.cue = WorkoutStep::Cue::steady;
    recovery.label = "Easy";
  }
  recovery.calls.reset();

  std::vector<WorkoutStep> steps = steps_;
  const auto after = steps.begin() + static_cast<std::ptrdiff_t>(i) + 1;
  if (steps_[i].role == ChangeRole::work) {
    // Finish this effort, recover, and do it again.
    steps.insert(after, {std::move(recovery), std::move(effort)});
  } else {
    // Finish this rest, do the effort again, and recover.
    steps.insert(after, {std::move(effort), std::move(recovery)});
  }
  return with(std::move(steps));
}

Workout Workout::endingRamp(double at) const {
  if (steps_.empty() || !std::isfinite(at) || at >= duration_) return *this;
  const std::size_t i = stepIndex(at);
  if (steps_[i].role != ChangeRole::ramp) return *this;
  std::vector<WorkoutStep> steps(steps_.begin(), steps_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
  std::copy_if(steps_.begin() + static_cast<std::ptrdiff_t>(i) + 1, steps_.end(), std::back_inserter(steps),
               [](const WorkoutStep& step) { return step.role != ChangeRole::ramp; });
  steps[i].seconds = std::max(at - starts_[i], shortestCut);
  return with(std::move(steps));
}

// MARK: Alternates

Workout::Alternates Workout::alternates(const std::vector<Workout>& list) const {
  struct Candidate {
    const Workout* workout;
    std::int64_t minutes;
    double tss;
    double intensity;
    std::int64_t gap;
  };
  const std::int64_t ownMinutes = minutes();
  const double ownTss = tss();
  const double ownIntensity = intensity();

  std::vector<Candidate> candidates;
  for (const Workout& workout : list) {
    if (workout.id() == id_ || workout.focus() == Focus::test) continue;
    const std::int64_t length = workout.minutes();
    candidates.push_back(
        {&workout, length, workout.tss(), workout.intensity(), std::abs(length - ownMinutes)});
  }

  // The candidate with the smallest score among those `fits` lets through;
  // on a tie the first stays.
  const auto best = [&candidates](auto fits, auto score) -> const Candidate* {
    const Candidate* chosen = nullptr;
    double chosenScore = 0;
    for (const Candidate& candidate : candidates) {
      if (!fits(candidate)) continue;
      const double value = score(candidate);
      if (chosen == nullptr || value < chosenScore) {
        chosen = &candidate;
        chosenScore = value;
      }
    }
    return chosen;
  };

  const Candidate* easier = best(
      [&](const Candidate& c) {
        return c.gap < 16 && c.tss < ownTss - 3 && c.intensity <= ownIntensity + 0.02;
      },
      [&](const Candidate& c) { return (ownTss - c.tss) + 0.5 * static_cast<double>(c.gap); });
  const Candidate* harder = best(
      [&](const Candidate& c) {
        return c.gap < 16 && c.tss > ownTss + 3 && c.intensity >= ownIntensity - 0.02;
      },
      [&](const Candidate& c) { return (c.tss - ownTss) + 0.5 * static_cast<double>(c.gap); });

  const auto setAside = [&](const Candidate& c) {
    return (easier != nullptr && c.workout->id() == easier->workout->id()) ||
           (harder != nullptr && c.workout->id() == harder->workout->id());
  };
  // Another focus costs as much as an hour's difference; 0.1 of intensity as 4 minutes.
  const auto distance = [&](const Candidate& c) {
    const double focusCost = c.workout->focus() == focus_ ? 0 : 60;
    return static_cast<double>(c.gap) + focusCost + 40 * std::abs(c.intensity - ownIntensity);
  };
  const Candidate* shorter =
      best([&](const Candidate& c) { return c.minutes < ownMinutes && !setAside(c); }, distance);
  const Candidate* longer =
      best([&](const Candidate& c) { return c.minutes > ownMinutes && !setAside(c); }, distance);

  const auto chosen = [](const Candidate* c) -> std::optional<Workout> {
    if (c == nullptr) return std::nullopt;
    return *c->workout;
  };
  return Alternates{chosen(easier), chosen(harder), chosen(shorter), chosen(longer)};
}

}  // namespace rivok
