#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "RivokCore/Workout/Workout.hpp"
#include "RivokPlatform/Text/NumberText.hpp"
#include "Support/Numbers.hpp"

namespace rivok {
namespace {

using CRole = WorkoutStep::Role;
using ::rivok::testing::inf;
using ::rivok::testing::nan;

WorkoutStep changeStep(CRole role, double seconds, double from, double to = -1) {
  WorkoutStep s;
  s.role = role;
  s.seconds = seconds;
  s.from = from;
  s.to = to < 0 ? from : to;
  s.cue = role == CRole::work ? WorkoutStep::Cue::effort : WorkoutStep::Cue::steady;
  s.label = std::string(rawValue(role));
  return s;
}

WorkoutStep changeWork(double seconds, double from, std::optional<int> set = std::nullopt, double to = -1) {
  WorkoutStep s = changeStep(CRole::work, seconds, from, to);
  s.set = set;
  s.calls = std::vector<ScriptLine>{ScriptLine::at(0, CoachCall::go("Go"))};
  return s;
}

Workout changeWorkout(std::vector<WorkoutStep> steps, Workout::Origin origin = Workout::Origin::built) {
  Workout workout("changes", "Changes", Workout::Focus::threshold, "As written",
                  Workout::numbered(std::move(steps)), origin, std::string("note"), CoachCall::done("Done"));
  return workout;
}

// role seconds from>to, and the numbers of work steps.
std::vector<std::string> changeLines(const Workout& w) {
  std::vector<std::string> lines;
  for (const WorkoutStep& s : w.steps()) {
    std::string line = std::string(rawValue(s.role)) + " " + formatShortest(s.seconds) + " " +
                       formatShortest(s.from) + ">" + formatShortest(s.to);
    if (s.role == CRole::work) {
      line += " " + formatInteger(s.rep.value_or(0)) + "/" + formatInteger(s.repCount.value_or(0)) +
              " of set " + formatInteger(s.set.value_or(0)) + "/" + formatInteger(s.setCount.value_or(0)) +
              " #" + formatInteger(s.work.value_or(0));
    }
    lines.push_back(line);
  }
  return lines;
}

// What every change must keep: the fields that are not steps, starts as
// running sums, the duration as the total, and the numbering.
void expectRebuilt(const Workout& changed, const Workout& original) {
  EXPECT_EQ(changed.id(), original.id());
  EXPECT_EQ(changed.name(), original.name());
  EXPECT_EQ(changed.focus(), original.focus());
  EXPECT_EQ(changed.summary(), original.summary());
  EXPECT_EQ(changed.origin(), original.origin());
  EXPECT_EQ(changed.note(), original.note());
  EXPECT_EQ(changed.finish(), original.finish());
  double at = 0;
  ASSERT_EQ(changed.starts().size(), changed.steps().size());
  for (std::size_t i = 0; i < changed.steps().size(); ++i) {
    EXPECT_EQ(changed.starts()[i], at);
    at += changed.steps()[i].seconds;
  }
  EXPECT_EQ(changed.duration(), at);
  EXPECT_EQ(changed.steps(), Workout::numbered(changed.steps()));
}

const Workout& threeSteps() {
  static const Workout w = changeWorkout(
      {changeStep(CRole::warmup, 300, 0.5, 0.7), changeWork(180, 1.1), changeStep(CRole::rest, 120, 0.5)});
  return w;
}

TEST(WorkoutChanges, WithRebuildsAndNumbers) {
  const Workout w = threeSteps().with({changeWork(60, 1.2, 7), changeStep(CRole::rest, 30, 0.5),
                                       changeWork(60, 1.2, 7), changeWork(20, 1.5)});
  expectRebuilt(w, threeSteps());
  EXPECT_EQ(changeLines(w), (std::vector<std::string>{"work 60 1.2>1.2 1/2 of set 1/2 #1", "rest 30 0.5>0.5",
                                                      "work 60 1.2>1.2 2/2 of set 1/2 #2",
                                                      "work 20 1.5>1.5 1/1 of set 2/2 #3"}));
  EXPECT_EQ(w.duration(), 170);
}

TEST(WorkoutChanges, Skipping) {
  const Workout ramp =
      changeWorkout({changeStep(CRole::steady, 600, 0.5, 1.0), changeStep(CRole::rest, 60, 0.5)});
  struct Case {
    const Workout* workout;
    double at;
    std::vector<std::string> steps;
  };
  const std::vector<Case> cases = {
      // At the very start of a step: 0.1 s of it stays.
      {&threeSteps(), 300, {"warmup 300 0.5>0.7", "work 0.1 1.1>1.1 1/1 of set 1/1 #1", "rest 120 0.5>0.5"}},
      {&threeSteps(),
       100,
       {"warmup 100 0.5>0.5666666666666667", "work 180 1.1>1.1 1/1 of set 1/1 #1", "rest 120 0.5>0.5"}},
      {&ramp, 150, {"steady 150 0.5>0.625", "rest 60 0.5>0.5"}},
      // In the last step the workout ends at `at`, or 0.1 s into the step.
      {&threeSteps(), 550, {"warmup 300 0.5>0.7", "work 180 1.1>1.1 1/1 of set 1/1 #1", "rest 70 0.5>0.5"}},
      {&threeSteps(),
       480.05,
       {"warmup 300 0.5>0.7", "work 180 1.1>1.1 1/1 of set 1/1 #1", "rest 0.1 0.5>0.5"}},
      // Before the start counts as the first step's start.
      {&threeSteps(),
       -20,
       {"warmup 0.1 0.5>0.5000666666666667", "work 180 1.1>1.1 1/1 of set 1/1 #1", "rest 120 0.5>0.5"}},
  };
  for (const Case& c : cases) {
    const Workout skipped = c.workout->skipping(c.at);
    EXPECT_EQ(changeLines(skipped), c.steps) << c.at;
    expectRebuilt(skipped, *c.workout);
  }
  EXPECT_EQ(threeSteps().skipping(300).starts()[2], 300.1);
  EXPECT_EQ(threeSteps().skipping(480.05).duration(), 480.1);
  for (double at : {600.0, 700.0, nan, inf, -inf}) {
    EXPECT_EQ(changeLines(threeSteps().skipping(at)), changeLines(threeSteps())) << at;
  }
  EXPECT_EQ(changeWorkout({}).skipping(0).steps().size(), 0u);
}

TEST(WorkoutChanges, Extending) {
  const Workout rising =
      changeWorkout({changeStep(CRole::warmup, 300, 0.5), changeWork(300, 0.9, std::nullopt, 1.1),
                     changeWork(300, 1.0), changeStep(CRole::cooldown, 300, 0.6, 0.4)});
  const Workout flat = changeWorkout(
      {changeStep(CRole::warmup, 300, 0.5), changeWork(300, 1.0), changeStep(CRole::rest, 120, 0.5)});
  struct Case {
    const Workout* workout;
    double at;
    double by;
    std::vector<std::string> steps;
  };
  const std::vector<Case> cases = {
      {&flat, 400, 60, {"warmup 300 0.5>0.5", "work 360 1>1 1/1 of set 1/1 #1", "rest 120 0.5>0.5"}},
      // A moving target holds its end; the hold of a work step is steady and
      // leaves the numbering of the efforts alone.
      {&rising,
       400,
       60,
       {"warmup 300 0.5>0.5", "work 300 0.9>1.1 1/1 of set 1/2 #1", "steady 60 1.1>1.1",
        "work 300 1>1 1/1 of set 2/2 #2", "cooldown 300 0.6>0.4"}},
      {&rising,
       1000,
       30,
       {"warmup 300 0.5>0.5", "work 300 0.9>1.1 1/1 of set 1/2 #1", "work 300 1>1 1/1 of set 2/2 #2",
        "cooldown 300 0.6>0.4", "cooldown 30 0.4>0.4"}},
  };
  for (const Case& c : cases) {
    const Workout extended = c.workout->extending(c.at, c.by);
    EXPECT_EQ(changeLines(extended), c.steps) << c.at;
    expectRebuilt(extended, *c.workout);
    EXPECT_EQ(extended.duration(), c.workout->duration() + c.by);
  }
  const Workout held = rising.extending(400, 60);
  EXPECT_EQ(held.starts()[3], 660);
  EXPECT_EQ(held.steps()[2].calls, std::nullopt);
  EXPECT_EQ(held.steps()[2].cue, WorkoutStep::Cue::effort);
  EXPECT_EQ(held.steps()[2].label, "work");
  EXPECT_EQ(held.steps()[2].set, std::nullopt);

  // A ramp step's hold stays a ramp step.
  const Workout test = changeWorkout({changeStep(CRole::ramp, 60, 0.5, 0.56)}, Workout::Origin::test);
  EXPECT_EQ(changeLines(test.extending(30, 20)),
            (std::vector<std::string>{"ramp 60 0.5>0.56", "ramp 20 0.56>0.56"}));

  struct Unchanged {
    double at;
    double by;
  };
  for (const Unchanged& u : {Unchanged{400, 0}, Unchanged{400, -5}, Unchanged{400, nan}, Unchanged{400, inf},
                             Unchanged{720, 60}, Unchanged{nan, 60}, Unchanged{inf, 60}}) {
    EXPECT_EQ(changeLines(flat.extending(u.at, u.by)), changeLines(flat)) << u.at << " " << u.by;
  }
}

TEST(WorkoutChanges, WhereARepeatIsOffered) {
  const Workout w = changeWorkout({changeStep(CRole::warmup, 300, 0.5), changeStep(CRole::rest, 60, 0.5),
                                   changeWork(120, 1.1), changeStep(CRole::rest, 60, 0.5),
                                   changeStep(CRole::steady, 60, 0.7), changeStep(CRole::cooldown, 60, 0.4)});
  struct Case {
    double at;
    bool can;
  };
  for (const Case& c :
       {Case{100, false}, Case{330, false}, Case{400, true}, Case{500, true}, Case{560, false},
        Case{620, false}, Case{660, false}, Case{nan, false}, Case{-inf, false}}) {
    EXPECT_EQ(w.canRepeat(c.at), c.can) << c.at;
    EXPECT_EQ(w.repeating(c.at).has_value(), c.can) << c.at;
  }
  const Workout test =
      changeWorkout({changeWork(120, 1.1), changeStep(CRole::rest, 60, 0.5)}, Workout::Origin::test);
  EXPECT_FALSE(test.canRepeat(10));
  EXPECT_FALSE(test.canRepeat(130));
  EXPECT_FALSE(changeWorkout({}).canRepeat(0));
}

TEST(WorkoutChanges, Repeating) {
  const WorkoutStep rest = changeStep(CRole::rest, 60, 0.5);
  std::vector<WorkoutStep> setOfFour = {changeStep(CRole::warmup, 300, 0.5)};
  for (int k = 0; k < 4; ++k) {
    setOfFour.push_back(changeWork(120, 1.1, 1));
    setOfFour.push_back(rest);
  }
  WorkoutStep lastRest = rest;
  lastRest.calls = std::vector<ScriptLine>{ScriptLine::at(0, CoachCall::relax("Easy now"))};
  lastRest.label = "last";
  setOfFour.back() = lastRest;
  setOfFour.push_back(changeWork(30, 1.5));
  const Workout four = changeWorkout(setOfFour);

  struct Case {
    std::vector<WorkoutStep> steps;
    double at;
    std::vector<std::string> result;
  };
  const std::vector<Case> cases = {
      // In the last step, an effort: the recovery (the rest before it) and the effort again.
      {{changeStep(CRole::rest, 90, 0.5), changeWork(60, 1.2)},
       100,
       {"rest 90 0.5>0.5", "work 60 1.2>1.2 1/2 of set 1/1 #1", "rest 90 0.5>0.5",
        "work 60 1.2>1.2 2/2 of set 1/1 #2"}},
      // No rest on either side: a new one, 30 s … 180 s long.
      {{changeWork(20, 1.5)},
       5,
       {"work 20 1.5>1.5 1/2 of set 1/1 #1", "rest 30 0.5>0.5", "work 20 1.5>1.5 2/2 of set 1/1 #2"}},
      {{changeWork(600, 1.0)},
       5,
       {"work 600 1>1 1/2 of set 1/1 #1", "rest 180 0.5>0.5", "work 600 1>1 2/2 of set 1/1 #2"}},
      {{changeWork(90, 1.0), changeStep(CRole::cooldown, 60, 0.4)},
       5,
       {"work 90 1>1 1/2 of set 1/1 #1", "rest 90 0.5>0.5", "work 90 1>1 2/2 of set 1/1 #2",
        "cooldown 60 0.4>0.4"}},
      // In a rest after an effort: the effort again, then that rest.
      {{changeWork(120, 1.1), changeStep(CRole::rest, 60, 0.55), changeStep(CRole::steady, 60, 0.7)},
       150,
       {"work 120 1.1>1.1 1/2 of set 1/1 #1", "rest 60 0.55>0.55", "work 120 1.1>1.1 2/2 of set 1/1 #2",
        "rest 60 0.55>0.55", "steady 60 0.7>0.7"}},
  };
  for (const Case& c : cases) {
    const Workout w = changeWorkout(c.steps);
    const std::optional<Workout> again = w.repeating(c.at);
    ASSERT_TRUE(again.has_value()) << c.at;
    EXPECT_EQ(changeLines(*again), c.result);
    expectRebuilt(*again, w);
  }

  // In the rest after the fourth effort of a set of four: the set becomes
  // five, renumbered in order, and nothing repeated carries coach calls.
  const std::optional<Workout> five = four.repeating(300 + 4 * 180 - 30);
  ASSERT_TRUE(five.has_value());
  expectRebuilt(*five, four);
  EXPECT_EQ(five->duration(), four.duration() + 180);
  const auto& steps = five->steps();
  ASSERT_EQ(steps.size(), 12u);
  EXPECT_EQ(changeLines(*five)[9], "work 120 1.1>1.1 5/5 of set 1/2 #5");
  EXPECT_EQ(changeLines(*five)[11], "work 30 1.5>1.5 1/1 of set 2/2 #6");
  EXPECT_EQ(steps[10].label, "last");
  EXPECT_EQ(steps[9].calls, std::nullopt);
  EXPECT_EQ(steps[10].calls, std::nullopt);
  EXPECT_TRUE(steps[8].calls.has_value());
}

TEST(WorkoutChanges, EndingARamp) {
  std::vector<WorkoutStep> steps = {changeStep(CRole::warmup, 300, 0.4, 0.5)};
  for (int k = 0; k < 10; ++k) steps.push_back(changeStep(CRole::ramp, 60, 0.5 + 0.06 * k));
  steps.push_back(changeStep(CRole::cooldown, 300, 0.5, 0.35));
  const Workout ramp = changeWorkout(steps, Workout::Origin::test);

  const Workout ended = ramp.endingRamp(300 + 120 + 45);
  expectRebuilt(ended, ramp);
  EXPECT_EQ(changeLines(ended),
            (std::vector<std::string>{"warmup 300 0.4>0.5", "ramp 60 0.5>0.5", "ramp 60 0.56>0.56",
                                      "ramp 45 0.62>0.62", "cooldown 300 0.5>0.35"}));
  EXPECT_EQ(ended.duration(), 765);
  EXPECT_EQ(ramp.endingRamp(300 + 120.05).steps()[3].seconds, 0.1);

  for (double at : {100.0, 1000.0, 1200.0, nan}) {
    EXPECT_EQ(changeLines(ramp.endingRamp(at)), changeLines(ramp)) << at;
  }
}

}  // namespace
}  // namespace rivok
