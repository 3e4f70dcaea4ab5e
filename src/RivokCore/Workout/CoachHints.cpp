#include "RivokCore/Workout/CoachHints.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "RivokPlatform/Locale/IcuLocale.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"

namespace rivok {

namespace {

using HintKind = CoachHints::Kind;
using HintRole = WorkoutStep::Role;

/// A kind whose condition holds now, and how long it must hold before it is said.
struct HintCandidate {
  HintKind kind;
  double hold;
};

/// Hints keep this far from anything said or planned.
constexpr double clearOfSpeech = 12;

constexpr std::string_view hintDot = " \xC2\xB7 ";  // " · "

/// Rounded half away from zero, in plain decimal.
std::string hintNumber(double x) {
  return std::to_string(saturatingCast<long long>(std::round(x)));
}

double peakOf(const WorkoutStep& step) {
  return std::max(step.from, step.to);
}

/// Whether moving on to `next` changes what the rider is asked for.
bool bringsChange(const WorkoutStep& current, const WorkoutStep& next) {
  return std::abs(peakOf(next) - peakOf(current)) >= 0.05 || next.cadence != current.cadence ||
         next.isFree() != current.isFree() || next.heartZone != current.heartZone;
}

std::string replacedAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

CoachHints::CoachHints(WorkoutCoach coach, double lastSaid) : coach_(std::move(coach)), lastSaid_(lastSaid) {}

void CoachHints::heard(double t) {
  lastSaid_ = std::max(lastSaid_, t);
}

std::optional<CoachHints::Hint> CoachHints::update(const Reading& reading) {
  const Workout& workout = coach_.workout();
  const double t = reading.clock;
  if (workout.steps().empty() || workout.isTest() || !(t >= 0) || !(t < workout.duration())) {
    return std::nullopt;
  }

  // A long gap between readings (a pause, a stall) counts as two seconds.
  double dt = 0;
  if (lastClock_ && t - *lastClock_ > 0) dt = std::min(t - *lastClock_, 2.0);
  lastClock_ = t;

  if (!smooth_) {
    smooth_ = reading.power;
  } else {
    *smooth_ += std::min(dt / 6, 1.0) * (reading.power - *smooth_);
  }

  const std::size_t index = workout.stepIndex(t);
  const int stepNumber = narrowCast<int>(index).value_or(std::numeric_limits<int>::max());
  if (stepNumber != step_) {
    step_ = stepNumber;
    countInStep_.clear();
    since_.clear();
  }
  const std::vector<WorkoutStep>& steps = workout.steps();
  const WorkoutStep& step = steps[index];
  const double start = workout.starts()[index];
  const double into = t - start;
  const double left = start + step.seconds - t;
  const std::vector<WorkoutCoach::Cue>& cues = coach_.cues();

  std::vector<HintCandidate> candidates;

  if (index + 1 < steps.size() && !announced_.contains(stepNumber) && left > 12 && left <= 22) {
    const WorkoutStep& next = steps[index + 1];
    const double nextStart = workout.starts()[index + 1];
    // A planned call just before the change already speaks about it.
    const bool scripted = std::any_of(cues.begin(), cues.end(), [&](const WorkoutCoach::Cue& cue) {
      return cue.at > nextStart - 30 && cue.at < nextStart;
    });
    if (!next.calls && step.seconds >= 45 && next.seconds >= 30 && next.role != HintRole::rest &&
        next.role != HintRole::cooldown && bringsChange(step, next) && !scripted) {
      candidates.push_back({HintKind::next, 0});
    }
  }

  if (reading.cadence > 20 && step.seconds >= 40) {
    if (step.cadence) {
      const double asked = *step.cadence;
      if (reading.cadence < asked - 8) {
        candidates.push_back({HintKind::cadenceUp, 10});
      } else if (reading.cadence > asked + 10) {
        candidates.push_back({HintKind::cadenceDown, 10});
      }
    } else if (reading.held && step.role == HintRole::work && reading.cadence < 65 && peakOf(step) >= 0.85) {
      candidates.push_back({HintKind::spinUp, 15});
    }
  }

  // The trainer holds the power itself under ERG, and sprints are ridden flat out.
  if (!reading.held && !step.isShortFree() && step.cue != WorkoutStep::Cue::sprint && reading.target > 0 &&
      smooth_ && *smooth_ > 20) {
    const double power = *smooth_;
    const double ratio = power / reading.target;
    if (step.role == HintRole::work && step.seconds >= 60) {
      if (ratio > 1.1 && into < 90 && step.seconds >= 180) {
        candidates.push_back({HintKind::easeIn, 8});
      } else if (ratio > 1.08) {
        candidates.push_back({HintKind::holdIt, 12});
      } else if (ratio < 0.9) {
        candidates.push_back({HintKind::bringUp, 15});
      }
    } else if (step.role == HintRole::rest && step.seconds >= 45) {
      if (power > reading.target + 30 && ratio > 1.3) candidates.push_back({HintKind::easyNow, 10});
    } else if (step.role == HintRole::steady && step.seconds >= 120 && !step.isFree()) {
      if (ratio > 1.12) {
        candidates.push_back({HintKind::holdIt, 20});
      } else if (ratio < 0.85) {
        candidates.push_back({HintKind::bringUp, 20});
      }
    }
  }

  // A condition's hold time starts again whenever it breaks, said or not.
  const auto isCandidate = [&](HintKind kind) {
    return std::any_of(candidates.begin(), candidates.end(),
                       [kind](const HintCandidate& candidate) { return candidate.kind == kind; });
  };
  std::erase_if(since_, [&](const auto& entry) { return !isCandidate(entry.first); });
  for (const HintCandidate& candidate : candidates) since_.try_emplace(candidate.kind, t);

  const bool nearCue = std::any_of(cues.begin(), cues.end(), [t](const WorkoutCoach::Cue& cue) {
    return std::abs(cue.at - t) < clearOfSpeech;
  });
  if (!(t - lastSaid_ >= clearOfSpeech) || !(t - lastHint_ >= minSpacing) || nearCue || candidates.empty()) {
    return std::nullopt;
  }
  const bool inWindow = into >= quietStart && left >= quietEnd;

  for (const HintCandidate& candidate : candidates) {
    const HintKind kind = candidate.kind;
    if (!(t - since_.at(kind) >= candidate.hold)) continue;
    if (const auto said = lastByKind_.find(kind);
        said != lastByKind_.end() && !(t - said->second >= sameSpacing)) {
      continue;
    }
    if (kind != HintKind::next) {
      const auto count = countInStep_.find(kind);
      if (!inWindow || (count != countInStep_.end() && count->second >= perStep)) continue;
    }
    std::optional<CoachCall> call = callFor(kind, reading, index);
    if (!call) continue;

    if (kind == HintKind::next) announced_.insert(stepNumber);
    ++countInStep_[kind];
    lastByKind_[kind] = t;
    lastSaid_ = t;
    lastHint_ = t;
    since_.erase(kind);
    return Hint{kind, std::move(*call), t};
  }
  return std::nullopt;
}

std::optional<CoachCall> CoachHints::callFor(Kind kind, const Reading& reading, std::size_t index) const {
  const std::vector<WorkoutStep>& steps = coach_.workout().steps();
  const WorkoutStep& step = steps[index];
  const std::string watts = hintNumber(reading.target);
  switch (kind) {
    case Kind::next: {
      if (index + 1 >= steps.size()) return std::nullopt;
      const WorkoutStep& next = steps[index + 1];
      return CoachCall::info("COMING UP", WorkoutCoach::describe(next),
                             "Coming up: " + spokenDescription(next) + ".");
    }
    case Kind::cadenceUp:
    case Kind::cadenceDown: {
      if (!step.cadence) return std::nullopt;
      const std::string asked = std::to_string(*step.cadence);
      const std::string detail =
          asked + " rpm asked" + std::string(hintDot) + "you're on " + hintNumber(reading.cadence);
      if (kind == Kind::cadenceUp)
        return CoachCall::push("CADENCE UP", detail, "Cadence up. Find " + asked + ".");
      return CoachCall::info("EASE THE CADENCE", detail, "Ease the cadence back to " + asked + ".");
    }
    case Kind::spinUp:
      return CoachCall::info("SPIN IT UP", "Over 80 rpm makes the load kinder",
                             "Spin it up a little. The load's kinder over eighty.");
    case Kind::easeIn:
      return CoachCall::info("EASE INTO IT",
                             watts + " W is the target" + std::string(hintDot) + "settle there",
                             "Ease into it. Settle at the target.");
    case Kind::holdIt:
      if (step.role == HintRole::work) {
        return CoachCall::push("HOLD IT", "A touch over" + std::string(hintDot) + watts + " W is plenty",
                               "Hold it there. Don't chase more.");
      }
      return CoachCall::info("STEADY", watts + " W is the pace today",
                             "Steady. Hold the pace you were given.");
    case Kind::bringUp:
      return CoachCall::push("BRING IT UP",
                             watts + " W asked" + std::string(hintDot) + "you're on " +
                                 hintNumber(smooth_.value_or(reading.power)) + " W",
                             "Bring it up a little, to the target.");
    case Kind::easyNow:
      return CoachCall::relax(
          "EASY NOW",
          "Recovery" + std::string(hintDot) + "under " + hintNumber(std::round(reading.target) + 10) + " W",
          "Easy now. Let the legs recover.");
  }
  return std::nullopt;
}

double CoachHints::zoneFactor(double current, double heartRate, std::pair<int, int> zone, double dt) {
  const double lo = zone.first;
  const double hi = zone.second;
  double factor = current;
  if (heartRate - hi > 0.5) {
    factor -= dt * std::min((heartRate - hi) * 0.0012 + 0.003, 0.015);
  } else if (lo - heartRate > 3) {
    factor += dt * std::min((lo - heartRate) * 0.0003 + 0.001, 0.004);
  }
  return std::clamp(factor, 0.5, 1.25);
}

std::string CoachHints::spokenDescription(const WorkoutStep& step) {
  std::string length;
  if (step.seconds >= 60 && std::fmod(step.seconds, 60.0) == 0) {
    const long long minutes = saturatingCast<long long>(step.seconds / 60);
    length = std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
  } else {
    length = std::to_string(saturatingCast<long long>(step.seconds)) + " seconds";
  }
  // Letter by letter, so the voice does not read "VO₂" as a word.
  const std::string label = lowercased(replacedAll(step.label, "VO₂", "V O 2"), "");
  std::string target;
  if (step.isFree()) {
    target = "ridden free";
  } else if (!step.heartZone) {
    target = "at " + hintNumber(peakOf(step) * 100) + " percent";
  } else {
    target = "in heart zone " + std::to_string(*step.heartZone);
  }
  std::string text = length + " " + label + ", " + target;
  if (step.cadence) text += ", " + std::to_string(*step.cadence) + " r p m";
  return text;
}

}  // namespace rivok
