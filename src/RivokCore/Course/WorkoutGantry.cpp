#include "RivokCore/Course/WorkoutGantry.hpp"

#include <algorithm>
#include <cmath>

#include "RivokCore/Course/CourseGenerator.hpp"

namespace rivok {

namespace {

using GantryKind = WorkoutGantry::Kind;
using GantryMark = WorkoutGantry::Mark;

/// Just under 0.76, so a target written as 76 % counts as tough.
constexpr double toughEffort = 0.759999999;
constexpr double toughAnyStep = 0.88;
/// Marks this close in time are the same change.
constexpr double sameMark = 0.5;

}  // namespace

WorkoutGantry::Kind WorkoutGantry::kind(const WorkoutStep& step) {
  const double peak = std::max(step.from, step.to);
  if (step.role == WorkoutStep::Role::cooldown) return Kind::coolDown;
  if ((step.role == WorkoutStep::Role::work || step.role == WorkoutStep::Role::ramp) && peak >= toughEffort) {
    return Kind::tough;
  }
  if (peak >= toughAnyStep) return Kind::tough;
  return Kind::easy;
}

std::vector<WorkoutGantry::Mark> WorkoutGantry::marks(const Workout& workout) {
  std::vector<Mark> marks;
  const std::vector<WorkoutStep>& steps = workout.steps();
  // The first step is under way when the ride starts: nothing to announce.
  for (std::size_t i = 1; i < steps.size(); ++i) {
    if (steps[i].seconds >= sameMark) marks.push_back({workout.starts()[i], kind(steps[i])});
  }
  return spaced(std::move(marks));
}

std::vector<WorkoutGantry::Mark> WorkoutGantry::marks(std::optional<IntervalStyle> groupWorkout,
                                                      int minutes) {
  if (!groupWorkout) return {};
  // An event's length comes from the calendar or from peers, and it sizes the
  // main set: it is held to the longest session first.
  const int bounded = std::max(std::min(minutes, CourseGenerator::maxDurationMinutes), 30);
  const double end = bounded * 60.0 - 300;
  const CourseGenerator::IntervalSet set = CourseGenerator::intervalSet(*groupWorkout, end - 300, 1);

  std::vector<Mark> marks;
  double t = 300;
  for (const CourseGenerator::Block& block : set.blocks) {
    if (block.duration >= sameMark) {
      const bool tough =
          (block.pct >= toughEffort && block.kind == Segment::Kind::effort) || block.pct >= toughAnyStep;
      marks.push_back({t, tough ? Kind::tough : Kind::easy});
    }
    t += block.duration;
  }
  if (t < end - sameMark) marks.push_back({t, Kind::easy});
  marks.push_back({end, Kind::coolDown});
  return spaced(std::move(marks));
}

std::vector<WorkoutGantry::Mark> WorkoutGantry::spaced(std::vector<Mark> marks) {
  std::stable_sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) { return a.at < b.at; });
  std::vector<Mark> kept;
  for (const Mark& mark : marks) {
    if (mark.kind == Kind::coolDown) kept.push_back(mark);
  }
  const auto crowdedBy = [&kept](const Mark& mark, bool toughOnly) {
    return std::any_of(kept.begin(), kept.end(), [&](const Mark& other) {
      return (!toughOnly || other.kind == Kind::tough) && std::abs(other.at - mark.at) < minGap;
    });
  };
  // Cool-down marks never hold back a tough one; easy marks give way to all.
  for (const Mark& mark : marks) {
    if (mark.kind == Kind::tough && !crowdedBy(mark, true)) kept.push_back(mark);
  }
  for (const Mark& mark : marks) {
    if (mark.kind == Kind::easy && !crowdedBy(mark, false)) kept.push_back(mark);
  }
  std::stable_sort(kept.begin(), kept.end(), [](const Mark& a, const Mark& b) { return a.at < b.at; });
  return kept;
}

std::optional<WorkoutGantry::Shown> WorkoutGantry::update(const std::vector<Mark>& marks, double clock,
                                                          double distance) {
  double dt = 0;
  if (!last_) {
    last_ = Sample{clock, distance};
  } else {
    dt = clock - last_->t;
    if (dt > 0) {
      const double v = std::max(distance - last_->d, 0.0) / dt;
      // An exponential average with a four-second time constant.
      speed_ = speed_ ? *speed_ + (1 - std::exp(-0.25 * dt)) * (v - *speed_) : v;
      latest_ = v;
      last_ = Sample{clock, distance};
    }
  }
  const double placing = speed_ && *speed_ > 1.5 ? *speed_ : 1.5;

  if (shown_) {
    Shown& gantry = *shown_;
    const bool passed = distance >= gantry.distance + passMargin ||
                        (clock >= gantry.at + lateBy && distance < gantry.distance);
    if (passed) {
      doneUpTo_ = std::max(doneUpTo_, gantry.at);
      shown_.reset();
    } else if (std::any_of(marks.begin(), marks.end(), [&](const Mark& mark) {
                 return mark.kind == gantry.kind && std::abs(mark.at - gantry.at) < sameMark;
               })) {
      const double ahead = gantry.distance - distance;
      if (dt > 0 && gantry.at - clock > 4 && ahead > 35) {
        // Slide toward where the rider will be at the mark's time, gently.
        const double target = distance + placing * (gantry.at - clock);
        const double step = dt * std::max({1.0, 0.2 * placing, 0.025 * ahead});
        gantry.distance += std::clamp(target - gantry.distance, -step, step);
      }
      return gantry;
    } else {
      // Its mark is gone from the list: not passed, so not marked done.
      shown_.reset();
    }
  }

  if (!speed_) return std::nullopt;
  const auto next = std::find_if(marks.begin(), marks.end(), [&](const Mark& mark) {
    return mark.at > clock && mark.at > doneUpTo_ + sameMark;
  });
  if (next == marks.end()) return std::nullopt;
  const double ahead = next->at - clock;
  if (ahead < minLead) {
    doneUpTo_ = std::max(doneUpTo_, next->at);
    return std::nullopt;
  }
  const bool steady = std::abs(latest_ - *speed_) <= std::max(0.15 * *speed_, 0.6);
  if (ahead <= lead && *speed_ >= 2.5 && steady) {
    shown_ = Shown{next->at, next->kind, distance + placing * ahead};
    return shown_;
  }
  return std::nullopt;
}

}  // namespace rivok
