#include "RivokCore/Workout/WorkoutCoach.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "RivokCore/Localization/Localizer.hpp"
#include "RivokCore/Workout/WorkoutScripts.hpp"

namespace rivok {
namespace {

using Role = WorkoutStep::Role;

struct DescribeRow {
  const char* why;
  Role role;
  double seconds;
  const char* label;
  double from;
  double to;
  std::optional<int> cadence;
  std::optional<bool> free;
  std::optional<int> heartZone;
  const char* expected;
};

class WorkoutCoachDescribe : public ::testing::Test {
 protected:
  // Numbers in the C form whatever an earlier test chose.
  void SetUp() override { Localizer::shared().resetForTesting(); }
  void TearDown() override { Localizer::shared().resetForTesting(); }
};

TEST_F(WorkoutCoachDescribe, LengthLabelTargetAndCadence) {
  const DescribeRow rows[] = {
      {"clock and cadence", Role::work, 90, "Sprint", 1.5, 1.5, 110, {}, {}, "1:30 · Sprint · 150% · 110 rpm"},
      {"whole minutes", Role::warmup, 300, "Warm up", 0.55, 0.55, {}, {}, {}, "5 min · Warm up · 55%"},
      {"seconds are cut, not rounded", Role::work, 59.9, "Go", 1.2, 1.2, {}, {}, {}, "59 s · Go · 120%"},
      {"a minute exactly", Role::rest, 60, "Easy", 0.5, 0.5, {}, {}, {}, "1 min · Easy · 50%"},
      {"two minutes", Role::rest, 120, "Easy", 0.5, 0.5, {}, {}, {}, "2 min · Easy · 50%"},
      {"an hour and more", Role::steady, 3723, "Long", 0.7, 0.7, {}, {}, {}, "1:02:03 · Long · 70%"},
      {"whole hours stay minutes", Role::steady, 3600, "Long", 0.7, 0.7, {}, {}, {}, "60 min · Long · 70%"},
      {"a ramp shows its start", Role::warmup, 600, "Warm up", 0.45, 0.75, {}, {}, {}, "10 min · Warm up · 45%"},
      {"half a percent goes up", Role::work, 45, "Hard", 1.055, 1.055, {}, {}, {}, "45 s · Hard · 106%"},
      {"free ride ignores shares", Role::work, 20, "Sprint", 1.5, 1.5, {}, true, 3, "20 s · Sprint · free ride"},
      {"free false is a target", Role::work, 20, "Sprint", 1.5, 1.5, {}, false, {}, "20 s · Sprint · 150%"},
      {"heart zone instead of share", Role::steady, 1200, "Zone two", 0.6, 0.6, 85, {}, 2,
       "20 min · Zone two · heart zone 2 · 85 rpm"},
      {"label kept as stored", Role::work, 30, "ÉTAPE · 1", 1.0, 1.0, {}, {}, {}, "30 s · ÉTAPE · 1 · 100%"},
  };
  for (const DescribeRow& row : rows) {
    WorkoutStep step;
    step.role = row.role;
    step.seconds = row.seconds;
    step.label = row.label;
    step.from = row.from;
    step.to = row.to;
    step.cadence = row.cadence;
    step.free = row.free;
    step.heartZone = row.heartZone;
    EXPECT_EQ(WorkoutCoach::describe(step), row.expected) << row.why;
  }
}

}  // namespace
}  // namespace rivok

namespace rivok {
namespace {

using CoachCue = WorkoutCoach::Cue;
using CoachStyle = CoachCall::Style;

CoachCue coachCue(double at, CoachStyle style, const char* text = "CALL") {
  return {at, CoachCall{text, std::nullopt, style, std::nullopt}, 0, CoachCue::Source::script};
}

std::vector<double> timesOf(const std::vector<CoachCue>& cues) {
  std::vector<double> times;
  for (const CoachCue& cue : cues) times.push_back(cue.at);
  return times;
}

/// One steady step of `seconds` with the given own lines (empty: none at all).
Workout coachWorkout(double seconds, std::vector<ScriptLine> lines = {}) {
  WorkoutStep step;
  step.role = WorkoutStep::Role::steady;
  step.seconds = seconds;
  step.from = 0.6;
  step.to = 0.6;
  step.label = "Ride";
  step.calls = std::move(lines);
  return Workout("coach", "Coach", Workout::Focus::endurance, "", {step}, Workout::Origin::built);
}

TEST(WorkoutCoachPlan, SpacingKeepsTheWeightierCallAndComparesOnlyWithKeptOnes) {
  struct Row {
    const char* why;
    std::vector<CoachCue> cues;
    std::vector<CoachCue> kept;
  };
  const Row rows[] = {
      {"11.9 s apart: the lower priority goes",
       {coachCue(0, CoachStyle::info), coachCue(11.9, CoachStyle::push)},
       {coachCue(11.9, CoachStyle::push)}},
      {"11.9 s apart at equal priority: the later goes",
       {coachCue(0, CoachStyle::relax, "A"), coachCue(11.9, CoachStyle::relax, "B")},
       {coachCue(0, CoachStyle::relax, "A")}},
      {"exactly 12 s apart: both stay",
       {coachCue(0, CoachStyle::info), coachCue(12, CoachStyle::go)},
       {coachCue(0, CoachStyle::info), coachCue(12, CoachStyle::go)}},
      {"done outweighs an earlier go",
       {coachCue(100, CoachStyle::go), coachCue(105, CoachStyle::done)},
       {coachCue(105, CoachStyle::done)}},
      {"a dropped cue blocks nothing",
       {coachCue(0, CoachStyle::info, "A"), coachCue(10, CoachStyle::info, "B"),
        coachCue(20, CoachStyle::info, "C")},
       {coachCue(0, CoachStyle::info, "A"), coachCue(20, CoachStyle::info, "C")}},
  };
  for (const Row& row : rows) EXPECT_EQ(WorkoutCoach::spaced(row.cues), row.kept) << row.why;
}

TEST(WorkoutCoachPlan, CheckInsSplitLongSilencesEvenly) {
  struct Row {
    double seconds;
    std::vector<double> checkIns;
  };
  const Row rows[] = {
      {150, {}},
      {151, {75.5}},
      {400, {80, 160, 240, 320}},
  };
  for (const Row& row : rows) {
    const WorkoutCoach coach(coachWorkout(row.seconds));
    std::vector<double> added;
    for (const CoachCue& cue : coach.cues()) {
      if (cue.source == CoachCue::Source::checkIn) added.push_back(cue.at);
    }
    EXPECT_EQ(added, row.checkIns) << row.seconds;
    // The closing call is the plan's last cue.
    EXPECT_EQ(coach.cues().back().call.text, "WORKOUT COMPLETE") << row.seconds;
  }

  // Twenty minutes with only the closing call: ⌈1200 ÷ 90⌉ − 1 = 13 check-ins,
  // 1200/14 s apart, worded by one running counter.
  const WorkoutCoach coach(coachWorkout(1200));
  ASSERT_EQ(coach.cues().size(), 14u);
  for (std::size_t k = 0; k < 13; ++k) {
    const CoachCue& cue = coach.cues()[k];
    EXPECT_NEAR(cue.at, 1200.0 * static_cast<double>(k + 1) / 14, 1e-9) << k;
    EXPECT_EQ(cue.source, CoachCue::Source::checkIn);
    EXPECT_EQ(cue.step, 0);
    EXPECT_EQ(cue.call.text, k % 2 == 0 ? "STEADY" : "DRINK") << k;
  }
  EXPECT_EQ(coach.cues().back().at, 1200);
}

TEST(WorkoutCoachPlan, CheckInCounterRunsOverTheWholeWorkoutAndFollowsTheStep) {
  WorkoutStep first;
  first.role = WorkoutStep::Role::steady;
  first.seconds = 151;
  first.from = first.to = 0.6;
  first.calls = std::vector<ScriptLine>{ScriptLine::toGo(0, CoachCall::info("CHANGE"))};
  WorkoutStep second = first;
  second.role = WorkoutStep::Role::rest;
  second.seconds = 400;
  second.calls = std::vector<ScriptLine>{};
  const WorkoutCoach coach(
      Workout("c", "C", Workout::Focus::endurance, "", {first, second}, Workout::Origin::built));
  std::vector<std::pair<int, std::string>> checkIns;
  for (const CoachCue& cue : coach.cues()) {
    if (cue.source == CoachCue::Source::checkIn) checkIns.emplace_back(cue.step, cue.call.text);
  }
  const std::vector<std::pair<int, std::string>> expected = {
      {0, "STEADY"}, {1, "BREATHE"}, {1, "STAY EASY"}, {1, "BREATHE"}, {1, "STAY EASY"},
  };
  EXPECT_EQ(checkIns, expected);
}

TEST(WorkoutCoachPlan, CallsComeOutOnceAsTheClockAdvances) {
  const CoachCall due = CoachCall::push("NOW");
  const WorkoutCoach coach(coachWorkout(100, {ScriptLine::at(10, due)}));
  ASSERT_EQ(timesOf(coach.cues()), (std::vector<double>{10, 100}));
  EXPECT_TRUE(coach.calls(10, 10).empty());
  EXPECT_EQ(coach.calls(9.9, 10), std::vector<CoachCall>{due});
  EXPECT_TRUE(coach.calls(10, 20).empty());
  EXPECT_TRUE(coach.calls(20, 5).empty());
  const std::vector<CoachCall> all = coach.calls(-1, 100);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0], due);
  EXPECT_EQ(all[1].style, CoachStyle::done);
}

TEST(WorkoutCoachPlan, WorkoutWithoutStepsIsSilent) {
  const WorkoutCoach coach{Workout()};
  EXPECT_TRUE(coach.cues().empty());
  EXPECT_TRUE(coach.calls(-100, 100).empty());
  const std::vector<CoachCue> cues = {coachCue(0, CoachStyle::info)};
  EXPECT_EQ(WorkoutCoach::checkIns(cues, Workout()), cues);
}

TEST(WorkoutCoachPlan, LibraryPlansAreSpacedAndNeverQuietForLong) {
  for (const Workout& workout : Workout::library()) {
    const WorkoutCoach coach(workout);
    EXPECT_EQ(coach.cues(),
              WorkoutCoach::checkIns(WorkoutCoach::spaced(WorkoutScripts::lines(workout)), workout));
    double last = 0;
    const CoachCue* lastScript = nullptr;
    for (const CoachCue& cue : coach.cues()) {
      EXPECT_GE(cue.at, last) << workout.id();
      EXPECT_LE(cue.at - last, WorkoutCoach::maxQuiet) << workout.id() << " at " << cue.at;
      last = cue.at;
      if (cue.source == CoachCue::Source::script) {
        if (lastScript != nullptr) {
          EXPECT_GE(cue.at - lastScript->at, WorkoutCoach::minGap) << workout.id();
        }
        lastScript = &cue;
      }
    }
    EXPECT_EQ(last, workout.duration()) << workout.id();
  }
}

}  // namespace
}  // namespace rivok
