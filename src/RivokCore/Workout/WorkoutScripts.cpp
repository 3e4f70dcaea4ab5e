#include "RivokCore/Workout/WorkoutScripts.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "RivokPlatform/Locale/IcuLocale.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"

namespace rivok {

namespace {

using ScriptRole = WorkoutStep::Role;
using ScriptCue = WorkoutStep::Cue;

constexpr std::string_view scriptDot = " \xC2\xB7 ";  // " · "

// MARK: Fixed lists

const std::vector<CoachCall>& warmupTips() {
  static const std::vector<CoachCall> tips = {
      CoachCall::info("SPIN THE LEGS", "Light gear, quick and easy", "Spin the legs. Light and easy."),
      CoachCall::info("LOOSEN UP", "Drop your shoulders, soft hands", "Loosen up. Drop your shoulders."),
      CoachCall::info("BREATHE DEEP", "Long, slow breaths as it warms up", "Long, slow breaths."),
      CoachCall::info("DRINK", "A few sips before the work starts"),
      CoachCall::info("SETTLE IN", "Find a smooth, easy rhythm"),
  };
  return tips;
}

const std::vector<CoachCall>& workTips() {
  static const std::vector<CoachCall> tips = {
      CoachCall::info("SETTLE IN", "Find your rhythm. Breathe steady", "Settle in. Breathe steady."),
      CoachCall::info("RELAX UP TOP", "Loose shoulders, still upper body"),
      CoachCall::push("BREATHE", "Deep and rhythmic. Don't hold it", "Breathe deep."),
      CoachCall::info("FORM CHECK", "Knees in line, smooth circles"),
      CoachCall::push("STAY FOCUSED", "Strong and steady to the end", "Stay focused."),
  };
  return tips;
}

const std::vector<CoachCall>& lastEffortTips() {
  static const std::vector<CoachCall> tips = {
      CoachCall::push("LAST ONE", "Make it your best", "Last one. Make it your best."),
      CoachCall::push("DIG IN", "This is where it counts", "Dig in. This is where it counts."),
      CoachCall::push("STAY ON IT", "Don't let the power drift"),
      CoachCall::push("STAY STRONG", "Every minute here counts", "Stay strong."),
  };
  return tips;
}

const std::vector<CoachCall>& recoveryTips() {
  static const std::vector<CoachCall> tips = {
      CoachCall::relax("RECOVER", "Spin easy. Breathe it all out", "Recover. Spin easy."),
      CoachCall::relax("EASE OFF", "Light pedalling. Let the legs refill", "Ease off. Let the legs refill."),
      CoachCall::relax("SPIN EASY", "Shake out your hands and relax", "Spin easy."),
      CoachCall::relax("BREATHE", "Slow your breathing right down", "Breathe it down."),
  };
  return tips;
}

const std::vector<CoachCall>& betweenTips() {
  static const std::vector<CoachCall> tips = {
      CoachCall::info("DRINK", "Sip while it's easy"),
      CoachCall::info("RESET", "Mind on the next one. Calm start"),
      CoachCall::info("STAY LOOSE", "Relax your shoulders and grip"),
  };
  return tips;
}

const std::vector<CoachCall>& steadyTips() {
  static const std::vector<CoachCall> tips = {
      CoachCall::info("FIND A RHYTHM", "Smooth, even pedalling"),
      CoachCall::info("RELAX", "Loose hands, soft elbows"),
      CoachCall::info("DRINK", "Little and often"),
      CoachCall::info("BREATHE", "Calm, steady breathing"),
      CoachCall::info("FORM CHECK", "Knees in line, smooth circles"),
      CoachCall::info("STAY SMOOTH", "Even pressure through every stroke"),
  };
  return tips;
}

const std::vector<CoachCall>& cooldownTips() {
  static const std::vector<CoachCall> tips = {
      CoachCall::relax("SPIN IT OUT", "Easy gear. Let your heart rate fall",
                       "Spin it out. Let your heart rate fall."),
      CoachCall::relax("STRETCH", "Sit up tall, roll your shoulders"),
      CoachCall::relax("DRINK", "Start refuelling now"),
  };
  return tips;
}

const std::vector<CoachCall>& checkInsOf(ScriptRole role) {
  static const std::vector<CoachCall> warmup = {
      CoachCall::info("KEEP SPINNING", "Easy and relaxed. No rush"),
      CoachCall::info("STAY LOOSE", "Soft hands, relaxed shoulders"),
  };
  static const std::vector<CoachCall> work = {
      CoachCall::push("STAY ON IT", "Steady pressure. Breathe deep"),
      CoachCall::push("HOLD IT", "Smooth and strong"),
  };
  static const std::vector<CoachCall> rest = {
      CoachCall::relax("STAY EASY", "Spin light. Let the legs refill"),
      CoachCall::relax("BREATHE", "Slow it right down"),
  };
  static const std::vector<CoachCall> steady = {
      CoachCall::info("STEADY", "Same smooth pace"),
      CoachCall::info("DRINK", "A sip while you ride"),
  };
  static const std::vector<CoachCall> cooldown = {
      CoachCall::relax("EASY SPIN", "Let everything settle"),
      CoachCall::relax("STRETCH", "Sit up tall, roll your shoulders"),
  };
  static const std::vector<CoachCall> ramp = {
      CoachCall::push("HOLD IT", "Keep the legs turning"),
  };
  switch (role) {
    case ScriptRole::warmup:
      return warmup;
    case ScriptRole::work:
      return work;
    case ScriptRole::rest:
      return rest;
    case ScriptRole::steady:
      return steady;
    case ScriptRole::cooldown:
      return cooldown;
    case ScriptRole::ramp:
      return ramp;
  }
  return steady;
}

/// Entry ((k mod count) + count) mod count: any k, negative too, picks cyclically.
const CoachCall& cyclicPick(const std::vector<CoachCall>& list, long long k) {
  const auto count = static_cast<long long>(list.size());
  return list[static_cast<std::size_t>(((k % count) + count) % count)];
}

// MARK: Text

std::string plainNumber(long long value) {
  return std::to_string(value);
}

int cueStep(std::size_t index) {
  return narrowCast<int>(index).value_or(std::numeric_limits<int>::max());
}

/// Halves away from zero.
long long roundedWhole(double x) {
  return saturatingCast<long long>(std::round(x));
}

std::string cadenceSuffix(const WorkoutStep& step) {
  if (!step.cadence) return "";
  return std::string(scriptDot) + plainNumber(*step.cadence) + " rpm";
}

/// Offsets first, first + every, … while the offset is at most `last`.
template <class Body>
void everyOffset(double first, double every, double last, Body body) {
  for (long long j = 0;; ++j) {
    const double offset = first + every * static_cast<double>(j);
    if (!(offset <= last)) break;
    body(offset);
  }
}

// MARK: Lines by role

void openerLines(const WorkoutStep& step, std::vector<ScriptLine>& lines) {
  lines.push_back(ScriptLine::at(0, CoachCall::info("OPENER",
                                                    plainNumber(saturatingCast<long long>(step.seconds)) +
                                                        " s of quick feet" + cadenceSuffix(step),
                                                    "Opener. Quick feet.")));
}

void warmupLines(const Workout& workout, std::size_t index, std::vector<ScriptLine>& lines) {
  const WorkoutStep& step = workout.steps()[index];
  const double start = workout.starts()[index];
  std::optional<double> firstWorkStart;
  for (std::size_t j = 0; j < workout.steps().size(); ++j) {
    if (workout.steps()[j].role == ScriptRole::work) {
      firstWorkStart = workout.starts()[j];
      break;
    }
  }
  everyOffset(index == 0 ? 3 : 45, 90, step.seconds - 30, [&](double k) {
    const double slot = std::trunc((start + k) / 90);
    CoachCall call;
    if (slot >= 1) {
      call = cyclicPick(warmupTips(), saturatingCast<long long>(slot) - 1);
    } else if (!firstWorkStart) {
      call = CoachCall::info("WARM UP EASY", "Let the legs wake up gently", "Warm up easy.");
    } else {
      const std::string m = plainNumber(std::max(roundedWhole(*firstWorkStart / 60), 1LL));
      call = CoachCall::info("WARM UP EASY", "First effort in " + m + " min",
                             "Warm up easy. First effort in " + m + " minutes.");
    }
    lines.push_back(ScriptLine::at(k, std::move(call)));
  });
}

void workLines(const Workout& workout, std::size_t index, const ScriptStep& place,
               std::vector<ScriptLine>& lines) {
  const std::vector<WorkoutStep>& steps = workout.steps();
  const WorkoutStep& step = steps[index];
  const double n = step.seconds;
  const bool last = place.isLast();
  const std::string description = WorkoutCoach::describe(step);
  const WorkoutStep* prev = index > 0 ? &steps[index - 1] : nullptr;
  const WorkoutStep* next = index + 1 < steps.size() ? &steps[index + 1] : nullptr;

  // Get ready, after a stretch long enough to say it in.
  if (prev != nullptr && prev->role != ScriptRole::work && prev->seconds >= 30) {
    lines.push_back(ScriptLine::ahead(
        15, last ? CoachCall::info("LAST EFFORT NEXT", description, "Last effort in fifteen. Make it count.")
                 : CoachCall::info("GET READY", description, "Get ready. Next effort in fifteen.")));
  }

  // The start, by the kind of effort.
  CoachCall go;
  switch (step.cue) {
    case ScriptCue::spin:
      go = CoachCall::go("SPIN IT UP!", "Quick feet, light pressure" + cadenceSuffix(step),
                         "Spin it up! Quick feet.");
      break;
    case ScriptCue::climb:
      go = CoachCall::go("CLIMB!", description, "Climb! Settle in and drive.");
      break;
    case ScriptCue::sprint:
      go = CoachCall::go("SPRINT!", step.isFree() ? "Everything you've got" : description,
                         "Sprint! Everything you've got!");
      break;
    case ScriptCue::effort:
    case ScriptCue::steady:
      go = CoachCall::go("GO!", description, "Go!");
      break;
  }
  std::string textPrefix;
  std::string spokenPrefix;
  if (last) {
    textPrefix = "LAST ONE · ";
    spokenPrefix = "Last one! Make it count. ";
  } else if (step.setCount && *step.setCount >= 2 && step.set && *step.set == *step.setCount &&
             (!step.rep || *step.rep == 1)) {
    textPrefix = "LAST SET · ";
    spokenPrefix = "Last set! ";
  } else if (step.repCount && *step.repCount >= 2 && step.rep && *step.rep == *step.repCount) {
    textPrefix = "LAST REP · ";
    spokenPrefix = "Last rep of the set! ";
  }
  go.text = textPrefix + go.text;
  go.spoken = spokenPrefix + go.spoken.value_or("");
  lines.push_back(ScriptLine::at(0, std::move(go)));

  if (n >= 25 && n < 120) {
    const double h = static_cast<double>(roundedWhole(n * 0.5));
    CoachCall hold;
    if (step.cadence) {
      const std::string c = plainNumber(*step.cadence);
      hold = CoachCall::push("HOLD " + c + " RPM", "Smooth, even strokes", "Cadence " + c + ". Hold it.");
    } else if (last) {
      hold = CoachCall::push("DIG DEEP", "The last effort. Hold it", "Dig deep!");
    } else {
      hold = CoachCall::push("HOLD IT", "Breathe deep. Stay smooth", "Hold it.");
    }
    lines.push_back(ScriptLine::at(h, std::move(hold)));
  }

  if (n >= 120) {
    std::vector<std::pair<double, CoachCall>> marks;
    if (n >= 240) {
      const double half = static_cast<double>(roundedWhole(n * 0.5));
      marks.emplace_back(half, last ? CoachCall::push("HALFWAY", "Half of the last effort. Dig in",
                                                      "Halfway through the last one. Dig in.")
                                    : CoachCall::push("HALFWAY", "Hold it right there",
                                                      "Halfway through this one. Hold it."));
    }
    if (n >= 480 && n - 150 >= 300) {
      everyOffset(300, 300, n - 150, [&](double k) {
        const double offset = n - k;
        const bool crowded = std::any_of(
            marks.begin(), marks.end(), [&](const auto& mark) { return std::abs(mark.first - offset) < 45; });
        if (crowded) return;
        const std::string m = plainNumber(saturatingCast<long long>(k / 60));
        marks.emplace_back(offset,
                           CoachCall::push(m + " MIN TO GO",
                                           last ? "The last of the work. Stay on it" : "Same steady pressure",
                                           m + " minutes to go."));
      });
    }
    for (const auto& mark : marks) lines.push_back(ScriptLine::at(mark.first, mark.second));

    long long fillers = 0;
    everyOffset(60, 90, n - 55, [&](double offset) {
      const bool nearMark = std::any_of(marks.begin(), marks.end(),
                                        [&](const auto& mark) { return std::abs(mark.first - offset) < 30; });
      if (nearMark) return;
      CoachCall filler;
      if (step.cadence && fillers == 0) {
        const std::string c = plainNumber(*step.cadence);
        filler = CoachCall::info(c + " RPM", "Hold the cadence. Round, even strokes",
                                 "Cadence " + c + ". Smooth and even.");
      } else {
        // The last effort's second half gets its own encouragement.
        const auto& tips = last && n * 0.5 < offset ? lastEffortTips() : workTips();
        filler = cyclicPick(tips, fillers + place.effort);
      }
      lines.push_back(ScriptLine::at(offset, std::move(filler)));
      ++fillers;
    });

    lines.push_back(ScriptLine::toGo(
        30, last ? CoachCall::push("30 SECONDS!", "The last 30 of the work. Hold it",
                                   "Thirty seconds. The last of the work!")
                 : CoachCall::push("30 SECONDS", "Hold it to the end", "Thirty seconds left.")));
  }

  // Back-to-back efforts run straight on: no countdown between them.
  if (n >= 60 && (next == nullptr || next->role != ScriptRole::work)) {
    lines.push_back(ScriptLine::toGo(
        10, last ? CoachCall::push("10 SECONDS!", "Empty the tank", "Ten seconds! Empty the tank!")
                 : CoachCall::push("10 SECONDS", "Nearly there", "Ten seconds.")));
  }
}

void recoveryLines(const WorkoutStep& step, const ScriptStep& place, std::vector<ScriptLine>& lines) {
  const double n = step.seconds;
  if (n < 30) return;
  CoachCall first;
  if (place.effort == place.efforts) {
    first =
        CoachCall::relax("WORK DONE", "Spin easy. The hard part's over", "That's the work done. Spin easy.");
  } else if (place.effort + 1 == place.efforts) {
    first = CoachCall::relax("ONE LEFT", "Recover well. The last effort's next", "Spin easy. One left.");
  } else {
    first = cyclicPick(recoveryTips(), static_cast<long long>(place.nth) - 1);
  }
  lines.push_back(ScriptLine::at(3, std::move(first)));
  if (n >= 120) {
    long long j = 0;
    everyOffset(60, 90, n - 40, [&](double offset) {
      lines.push_back(ScriptLine::at(offset, cyclicPick(betweenTips(), place.nth + j)));
      ++j;
    });
  }
}

void plainLines(const Workout& workout, std::size_t index, const ScriptStep& place,
                std::vector<ScriptLine>& lines) {
  const WorkoutStep& step = workout.steps()[index];
  if (workout.starts()[index] > 1) {
    std::string text = uppercased(step.label, "");
    if (graphemeCount(text) > 18) text = "STEADY";
    std::string detail;
    if (place.efforts > 0 && place.effort == place.efforts && !step.isFree()) {
      detail = "The hard work's done. Ride steady";
    } else if (step.isFree()) {
      detail = "Ride as you like" + cadenceSuffix(step);
    } else if (!step.heartZone) {
      detail = plainNumber(place.pct()) + "%" + cadenceSuffix(step) + std::string(scriptDot) +
               "settle into a rhythm";
    } else {
      detail = "Heart zone " + plainNumber(*step.heartZone) + cadenceSuffix(step) + std::string(scriptDot) +
               "settle in";
    }
    lines.push_back(ScriptLine::at(0, CoachCall::info(std::move(text), std::move(detail))));
  }
  long long j = 0;
  everyOffset(100, 100, step.seconds - 30, [&](double offset) {
    CoachCall filler;
    if (step.cadence && j == 0) {
      const std::string c = plainNumber(*step.cadence);
      filler = CoachCall::info(c + " RPM", "Hold the cadence there", "Cadence " + c + ".");
    } else {
      filler = cyclicPick(steadyTips(), j + (static_cast<long long>(place.nth) - 1) * 3);
    }
    lines.push_back(ScriptLine::at(offset, std::move(filler)));
    ++j;
  });
}

void cooldownLines(const Workout& workout, const WorkoutStep& step, std::vector<ScriptLine>& lines) {
  const double n = step.seconds;
  const int efforts = workout.workCount();
  // "efforts" even for one: the line is said as written.
  lines.push_back(ScriptLine::at(
      3, CoachCall::relax("COOL DOWN",
                          efforts < 1 ? "Ease right off. You've earned it"
                                      : plainNumber(efforts) + " efforts done. You've earned it",
                          "Cool down now. You've earned it.")));
  if (n - 75 >= 100) {
    long long j = 0;
    everyOffset(100, 100, n - 75, [&](double offset) {
      lines.push_back(ScriptLine::at(offset, cyclicPick(cooldownTips(), j)));
      ++j;
    });
  }
  if (n >= 150) {
    lines.push_back(ScriptLine::toGo(
        60, CoachCall::relax("ALMOST DONE", "One minute to go", "Almost done. One minute.")));
  }
}

}  // namespace

std::vector<ScriptLine> WorkoutScripts::standardLines(const Workout& workout, std::size_t index,
                                                      const ScriptStep& place) {
  std::vector<ScriptLine> lines;
  const std::vector<WorkoutStep>& steps = workout.steps();
  if (index >= steps.size() || index >= workout.starts().size()) return lines;
  const WorkoutStep& step = steps[index];
  switch (step.role) {
    case ScriptRole::warmup:
      if (step.cue == ScriptCue::spin) {
        openerLines(step, lines);
      } else {
        warmupLines(workout, index, lines);
      }
      break;
    case ScriptRole::work:
      workLines(workout, index, place, lines);
      break;
    case ScriptRole::rest:
      if (index > 0 && steps[index - 1].role == ScriptRole::work && place.effort >= 1) {
        recoveryLines(step, place, lines);
      } else {
        plainLines(workout, index, place, lines);
      }
      break;
    case ScriptRole::steady:
      plainLines(workout, index, place, lines);
      break;
    case ScriptRole::cooldown:
      cooldownLines(workout, step, lines);
      break;
    case ScriptRole::ramp:
      lines.push_back(
          ScriptLine::at(0, CoachCall::push(plainNumber(place.pct()) + "%", "Hold it as long as you can")));
      break;
  }
  return lines;
}

std::vector<WorkoutCoach::Cue> WorkoutScripts::lines(const Workout& workout) {
  using Cue = WorkoutCoach::Cue;
  std::vector<Cue> cues;
  const std::vector<WorkoutStep>& steps = workout.steps();
  const double duration = workout.duration();
  if (steps.empty() || !(duration > 0)) return cues;

  const std::vector<ScriptStep> places = context(workout);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const WorkoutStep& step = steps[i];
    if (!(step.seconds > 0)) continue;
    // A step's own lines, even none, stand in for the standard ones.
    const std::vector<ScriptLine> own = step.calls ? *step.calls : standardLines(workout, i, places[i]);
    for (const ScriptLine& line : own) {
      const std::optional<double> at = line.time(workout.starts()[i], step.seconds);
      // Lines at the very start (0) and past the end are dropped.
      if (!at || !(*at > 0 && *at <= duration)) continue;
      cues.push_back({*at, line.call, cueStep(i), Cue::Source::script});
    }
  }

  CoachCall finish = workout.finish().value_or(
      CoachCall::done("WORKOUT COMPLETE", workout.name(), "Workout complete. Brilliant riding."));
  cues.push_back({duration, std::move(finish), cueStep(steps.size() - 1), Cue::Source::script});

  std::stable_sort(cues.begin(), cues.end(), [](const Cue& a, const Cue& b) { return a.at < b.at; });
  return cues;
}

CoachCall WorkoutScripts::checkIn(WorkoutStep::Role role, long long k) {
  return cyclicPick(checkInsOf(role), k);
}

}  // namespace rivok
