#include "RivokCore/Workout/WorkoutCoach.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "RivokCore/Localization/Format.hpp"
#include "RivokCore/Workout/WorkoutScripts.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"

namespace rivok {

namespace {

constexpr std::string_view separator = " \xC2\xB7 ";  // " · "

std::string wholeNumber(double x) { return Format::integer(saturatingCast<std::int64_t>(x)); }

std::string lengthText(double seconds) {
  if (seconds < 60) {
    return wholeNumber(seconds) + " s";  // cut off, never rounded up to a minute
  }
  if (std::fmod(seconds, 60.0) == 0) {
    return wholeNumber(seconds / 60) + " min";
  }
  return Format::clock(seconds);
}

std::string targetText(const WorkoutStep& step) {
  if (step.isFree()) {
    return "free ride";
  }
  if (step.heartZone) {
    return "heart zone " + Format::integer(*step.heartZone);
  }
  // A ramp shows where it starts.
  return wholeNumber(std::round(step.from * 100)) + "%";
}

}  // namespace

WorkoutCoach::WorkoutCoach(Workout workout) : workout_(std::move(workout)), cues_(plan(workout_)) {}

std::vector<WorkoutCoach::Call> WorkoutCoach::calls(double from, double to) const {
  std::vector<Call> due;
  if (!(from < to)) return due;
  const auto after = [](double t, const Cue& cue) { return t < cue.at; };
  const auto first = std::upper_bound(cues_.begin(), cues_.end(), from, after);
  const auto end = std::upper_bound(first, cues_.end(), to, after);
  for (auto cue = first; cue != end; ++cue) due.push_back(cue->call);
  return due;
}

std::vector<WorkoutCoach::Cue> WorkoutCoach::plan(const Workout& workout) {
  return checkIns(spaced(WorkoutScripts::lines(workout)), workout);
}

std::vector<WorkoutCoach::Cue> WorkoutCoach::spaced(const std::vector<Cue>& cues) {
  std::vector<Cue> byWeight = cues;
  std::stable_sort(byWeight.begin(), byWeight.end(), [](const Cue& a, const Cue& b) {
    const int pa = Call::priority(a.call.style);
    const int pb = Call::priority(b.call.style);
    if (pa != pb) return pa > pb;
    return a.at < b.at;
  });
  std::vector<Cue> kept;
  for (Cue& cue : byWeight) {
    const bool crowded = std::any_of(
        kept.begin(), kept.end(), [&](const Cue& other) { return !(std::abs(other.at - cue.at) >= minGap); });
    if (!crowded) kept.push_back(std::move(cue));
  }
  std::stable_sort(kept.begin(), kept.end(), [](const Cue& a, const Cue& b) { return a.at < b.at; });
  return kept;
}

std::vector<WorkoutCoach::Cue> WorkoutCoach::checkIns(const std::vector<Cue>& cues, const Workout& workout) {
  if (workout.steps().empty()) return cues;
  std::vector<double> times;
  times.reserve(cues.size() + 1);
  for (const Cue& cue : cues) times.push_back(cue.at);
  // The end counts as a call, so the last stretch before it is not left silent.
  times.push_back(workout.duration());

  std::vector<Cue> result = cues;
  double last = 0;
  long long counter = 0;
  for (const double t : times) {
    const double gap = t - last;
    if (gap > maxQuiet) {
      const double n = std::ceil(gap / 90);
      for (double k = 1; k < n; ++k) {
        const double at = last + gap * k / n;
        const std::size_t index = workout.stepIndex(at);
        result.push_back({at, WorkoutScripts::checkIn(workout.steps()[index].role, counter),
                          narrowCast<int>(index).value_or(std::numeric_limits<int>::max()),
                          Cue::Source::checkIn});
        ++counter;
      }
    }
    last = std::max(last, t);
  }
  std::stable_sort(result.begin(), result.end(), [](const Cue& a, const Cue& b) { return a.at < b.at; });
  return result;
}

std::string WorkoutCoach::describe(const WorkoutStep& step) {
  std::string text = lengthText(step.seconds);
  text += separator;
  text += step.label;
  text += separator;
  text += targetText(step);
  if (step.cadence) {
    text += separator;
    text += Format::integer(*step.cadence);
    text += " rpm";
  }
  return text;
}

}  // namespace rivok
