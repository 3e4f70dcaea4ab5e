#include "RivokCore/Workout/CoachHints.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "RivokCore/Localization/Localizer.hpp"

namespace rivok {
namespace {

using HintKind = CoachHints::Kind;
using HintRole = WorkoutStep::Role;

WorkoutStep hintStep(HintRole role, double seconds, double share, const char* label,
                     std::optional<std::vector<double>> lineTimes = std::nullopt) {
  WorkoutStep s;
  s.role = role;
  s.seconds = seconds;
  s.from = share;
  s.to = share;
  s.label = label;
  if (lineTimes) {
    std::vector<ScriptLine> lines;
    for (double at : *lineTimes) lines.push_back(ScriptLine::at(at, CoachCall::info("LINE")));
    s.calls = std::move(lines);
  }
  return s;
}

Workout hintWorkout(std::vector<WorkoutStep> steps, Workout::Origin origin = Workout::Origin::built) {
  return Workout("hints", "Hints", Workout::Focus::threshold, "", std::move(steps), origin);
}

/// Ten minutes of threshold at a cadence of 90 (planned lines at 100, 250,
/// 400 and 520), then a steady step: no check-ins, so the quiet stretches are
/// known.
Workout thresholdWorkout() {
  WorkoutStep work = hintStep(HintRole::work, 600, 1.0, "Threshold", std::vector<double>{100, 250, 400, 520});
  work.cadence = 90;
  return hintWorkout({work, hintStep(HintRole::steady, 200, 0.6, "Endurance", std::vector<double>{60})});
}

struct Ride {
  double from;
  double to;
  double power;
  double cadence = 90;
  double target = 250;
};

/// One reading a second over each stretch; the hints said, by time and kind.
std::vector<std::pair<double, HintKind>> hintsOver(CoachHints& hints, const std::vector<Ride>& stretches,
                                                   std::optional<double> heardAt = std::nullopt,
                                                   std::optional<double> heldAt = std::nullopt) {
  std::vector<std::pair<double, HintKind>> said;
  for (const Ride& ride : stretches) {
    for (double t = ride.from; t <= ride.to; t += 1) {
      if (heardAt && *heardAt == t) hints.heard(t);
      const bool held = heldAt && *heldAt == t;
      if (auto hint = hints.update({t, ride.power, ride.cadence, ride.target, held})) {
        EXPECT_EQ(hint->at, t);
        said.emplace_back(hint->at, hint->kind);
      }
    }
  }
  return said;
}

TEST(CoachHintsStart, StartingValuesAndConstants) {
  const CoachHints hints{WorkoutCoach(Workout())};
  EXPECT_EQ(hints.lastSaid(), -1000);
  EXPECT_EQ(hints.lastHint(), -1000);
  EXPECT_EQ(hints.step(), -1);
  EXPECT_FALSE(hints.smooth().has_value());
  EXPECT_FALSE(hints.lastClock().has_value());
  EXPECT_TRUE(hints.announced().empty());
  EXPECT_TRUE(hints.countInStep().empty());
  EXPECT_TRUE(hints.lastByKind().empty());
  EXPECT_TRUE(hints.since().empty());
  EXPECT_EQ(CoachHints::minSpacing, 45);
  EXPECT_EQ(CoachHints::sameSpacing, 120);
  EXPECT_EQ(CoachHints::perStep, 2);
  EXPECT_EQ(CoachHints::quietStart, 10);
  EXPECT_EQ(CoachHints::quietEnd, 12);
  EXPECT_EQ(CoachHints::settle, 10);
  EXPECT_EQ(CoachHints(WorkoutCoach(Workout()), 42).lastSaid(), 42);

  EXPECT_EQ(enumFromRaw<HintKind>("cadenceDown"), HintKind::cadenceDown);
  EXPECT_FALSE(enumFromRaw<HintKind>("cadencedown").has_value());
  EXPECT_EQ(allCases<HintKind>().size(), 8u);
}

TEST(CoachHintsUpdate, SmoothingAndTheCappedTimeStep) {
  CoachHints hints{WorkoutCoach(thresholdWorkout())};
  EXPECT_FALSE(hints.update({10, 100, 90, 250, false}));
  EXPECT_EQ(hints.smooth(), 100);  // the first reading is taken as it is
  EXPECT_EQ(hints.lastClock(), 10);
  EXPECT_EQ(hints.step(), 0);
  hints.update({13, 400, 90, 250, false});
  EXPECT_DOUBLE_EQ(*hints.smooth(), 200);  // 3 s count as 2: a third of the way
  hints.update({13, 1000, 90, 250, false});
  EXPECT_DOUBLE_EQ(*hints.smooth(), 200);  // no time passed, no change
}

TEST(CoachHintsUpdate, ReadingsOutsideTheWorkoutOrOfATestChangeNothing) {
  const Workout workout = thresholdWorkout();
  CoachHints hints{WorkoutCoach(workout)};
  for (double t : {-1.0, workout.duration(), workout.duration() + 5}) {
    EXPECT_FALSE(hints.update({t, 100, 90, 250, false}));
  }
  EXPECT_FALSE(hints.lastClock().has_value());
  EXPECT_EQ(hints.step(), -1);

  CoachHints test{WorkoutCoach(hintWorkout(thresholdWorkout().steps(), Workout::Origin::test))};
  EXPECT_TRUE(hintsOver(test, {{15, 200, 150}}).empty());
  EXPECT_FALSE(test.smooth().has_value());
}

TEST(CoachHintsUpdate, WhenAHintMaySpeak) {
  struct Row {
    const char* why;
    std::vector<Ride> ride;
    std::vector<std::pair<double, HintKind>> said;
    double lastSaid = 0;
    std::optional<double> heardAt = std::nullopt;
    std::optional<double> heldAt = std::nullopt;
  };
  const double sag = 212.5;   // 85 % of 250 W
  const double over = 287.5;  // 115 %
  const Row rows[] = {
      {"a sag: after 15 s, again 120 s later, never a third time in the step",
       {{15, 599, sag}},
       {{30, HintKind::bringUp}, {150, HintKind::bringUp}}},
      {"12 s clear of speech heard from elsewhere", {{15, 60, sag}}, {{37, HintKind::bringUp}}, 0, 25},
      {"12 s clear of the ride's start speech", {{15, 60, sag}}, {{35, HintKind::bringUp}}, 23},
      {"12 s clear of a planned line", {{80, 130, sag}}, {{112, HintKind::bringUp}}},
      {"a broken condition holds again from the start",
       {{15, 60, sag}},
       {{42, HintKind::bringUp}},
       0,
       {},
       26},
      {"the last 12 s of a step stay quiet", {{574, 599, sag}}, {}},
      {"12 s left is still in the step", {{573, 599, sag}}, {{588, HintKind::bringUp}}},
      {"an effort started too hard, after 8 s but not in the first 10",
       {{0, 30, over}},
       {{10, HintKind::easeIn}},
       -1000},
      {"too hard later on is holdIt, after 12 s", {{120, 160, over}}, {{132, HintKind::holdIt}}},
      {"easeIn turns into holdIt at 90 s and holds afresh", {{82, 130, over}}, {{112, HintKind::holdIt}}},
      {"cadence 82 at a target of 90 is fine", {{15, 60, 250, 82}}, {}},
      {"cadence 81 asks for more after 10 s", {{15, 60, 250, 81}}, {{25, HintKind::cadenceUp}}},
      {"cadence 100 is fine", {{15, 60, 250, 100}}, {}},
      {"cadence 101 asks to ease after 10 s", {{15, 60, 250, 101}}, {{25, HintKind::cadenceDown}}},
      {"two kinds: 45 s between hints, 120 s per kind, two per step",
       {{15, 599, sag, 80}},
       {{25, HintKind::cadenceUp},
        {70, HintKind::bringUp},
        {145, HintKind::cadenceUp},
        {190, HintKind::bringUp}}},
  };
  for (const Row& row : rows) {
    CoachHints hints(WorkoutCoach(thresholdWorkout()), row.lastSaid);
    EXPECT_EQ(hintsOver(hints, row.ride, row.heardAt, row.heldAt), row.said) << row.why;
  }
}

TEST(CoachHintsUpdate, AStepChangeResetsTheStepCountsButNotTheRation) {
  CoachHints hints{WorkoutCoach(thresholdWorkout())};
  hintsOver(hints, {{15, 40, 212.5}});
  EXPECT_EQ(hints.countInStep().at(HintKind::bringUp), 1);
  EXPECT_TRUE(hints.since().contains(HintKind::bringUp));
  hints.update({600, 212.5, 90, 250, false});
  EXPECT_EQ(hints.step(), 1);
  EXPECT_TRUE(hints.countInStep().empty());
  EXPECT_FALSE(hints.since().contains(HintKind::bringUp));  // 0.85 is not below 0.85
  EXPECT_EQ(hints.lastByKind().at(HintKind::bringUp), 30);
}

TEST(CoachHintsUpdate, PowerHintsByRole) {
  struct Row {
    const char* why;
    WorkoutStep step;
    Ride ride;
    std::optional<CoachHints::Hint> first;
  };
  WorkoutStep freeSteady = hintStep(HintRole::steady, 300, 0.7, "Free", std::vector<double>{});
  freeSteady.free = true;
  WorkoutStep sprint = hintStep(HintRole::work, 300, 1.5, "Sprint", std::vector<double>{});
  sprint.cue = WorkoutStep::Cue::sprint;
  const Row rows[] = {
      {"a steady step ridden over",
       hintStep(HintRole::steady, 300, 0.7, "Endurance", std::vector<double>{}),
       {15, 60, 227, 90, 200},
       CoachHints::Hint{
           HintKind::holdIt,
           CoachCall::info("STEADY", "200 W is the pace today", "Steady. Hold the pace you were given."),
           35}},
      {"a steady step ridden under",
       hintStep(HintRole::steady, 300, 0.7, "Endurance", std::vector<double>{}),
       {15, 60, 169.5, 90, 200.4},
       CoachHints::Hint{HintKind::bringUp,
                        CoachCall::push("BRING IT UP", "200 W asked · you're on 170 W",
                                        "Bring it up a little, to the target."),
                        35}},
      {"a recovery ridden far too hard",
       hintStep(HintRole::rest, 300, 0.5, "Easy", std::vector<double>{}),
       {15, 60, 170, 90, 125},
       CoachHints::Hint{
           HintKind::easyNow,
           CoachCall::relax("EASY NOW", "Recovery · under 135 W", "Easy now. Let the legs recover."), 25}},
      {"over on an effort",
       hintStep(HintRole::work, 120, 1.0, "Threshold", std::vector<double>{}),
       {15, 60, 280, 90, 250},
       CoachHints::Hint{
           HintKind::holdIt,
           CoachCall::push("HOLD IT", "A touch over · 250 W is plenty", "Hold it there. Don't chase more."),
           27}},
      {"an effort started too hard",
       hintStep(HintRole::work, 300, 1.0, "Threshold", std::vector<double>{}),
       {15, 60, 280, 90, 250},
       CoachHints::Hint{HintKind::easeIn,
                        CoachCall::info("EASE INTO IT", "250 W is the target · settle there",
                                        "Ease into it. Settle at the target."),
                        23}},
      {"a free steady step is not judged", freeSteady, {15, 60, 100, 90, 200}, std::nullopt},
      {"sprints are not judged", sprint, {15, 60, 100, 90, 375}, std::nullopt},
      {"a warm-up is not judged",
       hintStep(HintRole::warmup, 300, 0.6, "Warm up", std::vector<double>{}),
       {15, 60, 100, 90, 150},
       std::nullopt},
      {"a rest over by less than 30 W is fine",
       hintStep(HintRole::rest, 300, 0.3, "Easy", std::vector<double>{}),
       {15, 60, 100, 90, 75},
       std::nullopt},
  };
  for (const Row& row : rows) {
    // A long quiet step after it, so that the closing call is far away.
    CoachHints hints(WorkoutCoach(hintWorkout({row.step, hintStep(HintRole::steady, 200, 0.5, "After",
                                                                  std::vector<double>{60, 150})})),
                     0);
    std::optional<CoachHints::Hint> first;
    for (double t = row.ride.from; t <= row.ride.to && !first; t += 1) {
      first = hints.update({t, row.ride.power, row.ride.cadence, row.ride.target, false});
    }
    EXPECT_EQ(first, row.first) << row.why;
  }
}

TEST(CoachHintsUpdate, SlowPedallingUnderErgOnAHardEffort) {
  const WorkoutStep work = hintStep(HintRole::work, 300, 0.9, "Threshold", std::vector<double>{});
  CoachHints hints(WorkoutCoach(hintWorkout(
                       {work, hintStep(HintRole::steady, 200, 0.5, "After", std::vector<double>{60, 150})})),
                   0);
  std::optional<CoachHints::Hint> first;
  for (double t = 15; t <= 60 && !first; t += 1) first = hints.update({t, 225, 60, 225, true});
  const CoachHints::Hint expected{HintKind::spinUp,
                                  CoachCall::info("SPIN IT UP", "Over 80 rpm makes the load kinder",
                                                  "Spin it up a little. The load's kinder over eighty."),
                                  30};
  EXPECT_EQ(first, expected);
}

TEST(CoachHintsUpdate, PreviewOfTheNextChange) {
  // A 60 s step at 300 s, then a change: the preview falls 22 … 12 s before it.
  const auto ride = [](WorkoutStep next) {
    CoachHints hints{
        WorkoutCoach(hintWorkout({hintStep(HintRole::steady, 300, 0.6, "Endurance"),
                                  hintStep(HintRole::steady, 60, 0.6, "Easy"), std::move(next)}))};
    std::vector<CoachHints::Hint> said;
    for (double t = 300; t < 360; t += 1) {
      if (auto hint = hints.update({t, 150, 90, 150, true})) said.push_back(*hint);
    }
    return said;
  };

  WorkoutStep tempo = hintStep(HintRole::steady, 300, 0.8, "Tempo");
  tempo.cadence = 90;
  const std::vector<CoachHints::Hint> expected = {
      {HintKind::next,
       CoachCall::info("COMING UP", "5 min · Tempo · 80% · 90 rpm",
                       "Coming up: 5 minutes tempo, at 80 percent, 90 r p m."),
       338},
  };
  EXPECT_EQ(ride(tempo), expected);  // once only, though the window lasts 10 s

  // An effort's scripted "GET READY" comes 15 s before it: nothing to add.
  EXPECT_TRUE(ride(hintStep(HintRole::work, 300, 1.0, "Threshold", std::nullopt)).empty());
  // The same effort with its own lines and none before it: still not previewed.
  EXPECT_TRUE(ride(hintStep(HintRole::work, 300, 1.0, "Threshold", std::vector<double>{30})).empty());
  // No real change, or a change into a rest: nothing.
  EXPECT_TRUE(ride(hintStep(HintRole::steady, 300, 0.64, "Endurance")).empty());
  EXPECT_TRUE(ride(hintStep(HintRole::rest, 300, 0.4, "Easy")).empty());
}

TEST(CoachHintsSpoken, StepsAsTheVoiceSaysThem) {
  struct Row {
    double seconds;
    const char* label;
    double from;
    double to;
    std::optional<int> cadence;
    std::optional<bool> free;
    std::optional<int> heartZone;
    const char* expected;
  };
  const Row rows[] = {
      {300, "Threshold", 0.95, 0.95, 90, {}, {}, "5 minutes threshold, at 95 percent, 90 r p m"},
      {60, "VO₂ max", 1.2, 1.2, {}, {}, {}, "1 minute v o 2 max, at 120 percent"},
      {90.7, "Sprint", 1.5, 1.5, {}, true, {}, "90 seconds sprint, ridden free"},
      {1200, "Zone Two", 0.6, 0.6, {}, {}, 2, "20 minutes zone two, in heart zone 2"},
      {45, "Ramp", 0.8, 1.055, {}, {}, {}, "45 seconds ramp, at 106 percent"},
  };
  for (const Row& row : rows) {
    WorkoutStep step = hintStep(HintRole::steady, row.seconds, row.from, row.label);
    step.to = row.to;
    step.cadence = row.cadence;
    step.free = row.free;
    step.heartZone = row.heartZone;
    EXPECT_EQ(CoachHints::spokenDescription(step), row.expected);
  }
}

TEST(CoachHintsZone, FactorFollowsTheHeartRate) {
  struct Row {
    double current;
    double heartRate;
    double dt;
    double expected;
  };
  const Row rows[] = {
      {1.0, 160, 1, 0.985},                       // 10 over: 0.0012 × 10 + 0.003
      {1.0, 200, 1, 0.985},                       // capped at 1.5 % a second
      {1.0, 151, 2, 0.9916},                      // 1 over: 0.0042 a second
      {1.0, 150.5, 1, 1.0},                       // half a beat over is in the zone
      {1.0, 148, 1, 1.0},    {1.0, 137, 1, 1.0},  // 3 under is close enough
      {1.0, 136, 1, 1.0022},                      // 4 under: 0.0003 × 4 + 0.001
      {1.0, 130, 1, 1.004},                       // 10 under: capped at 0.4 % a second
      {0.51, 200, 10, 0.5},  {1.24, 100, 10, 1.25}, {2.0, 145, 1, 1.25},
  };
  for (const Row& row : rows) {
    EXPECT_NEAR(CoachHints::zoneFactor(row.current, row.heartRate, {140, 150}, row.dt), row.expected, 1e-12)
        << row.heartRate << " for " << row.dt << " s";
  }
}

}  // namespace
}  // namespace rivok
