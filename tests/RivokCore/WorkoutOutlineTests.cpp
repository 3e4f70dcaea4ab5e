#include "RivokCore/Workout/WorkoutOutline.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "RivokCore/Localization/Localizer.hpp"

namespace rivok {

// Readable failures for whole outlines.
void PrintTo(const WorkoutOutlineLine& line, std::ostream* os) {
  *os << "{" << line.id << ", \"" << line.text << "\", " << line.pct << ", " << line.seconds << "}";
}

namespace {

using Role = WorkoutStep::Role;
using Cue = WorkoutStep::Cue;
using Focus = Workout::Focus;
using Line = WorkoutOutlineLine;

WorkoutStep step(Role role, double seconds, const char* label, double from, double to = -1) {
  WorkoutStep s;
  s.role = role;
  s.seconds = seconds;
  s.label = label;
  s.from = from;
  s.to = to < 0 ? from : to;
  s.cue = role == Role::work ? Cue::effort : Cue::steady;
  return s;
}

WorkoutStep effort(double seconds, double pct) { return step(Role::work, seconds, "Effort", pct); }
WorkoutStep easy(double seconds) { return step(Role::rest, seconds, "Easy", 0.5); }

Workout outlineWorkout(std::vector<WorkoutStep> steps, Focus focus = Focus::mixed, std::string summary = "") {
  return Workout("w", "Built", focus, std::move(summary), std::move(steps), Workout::Origin::built);
}

std::vector<WorkoutStep> block(int reps, double lastRest) {
  std::vector<WorkoutStep> steps;
  for (int i = 0; i < reps; ++i) {
    steps.push_back(effort(300, 1.05));
    steps.push_back(easy(i + 1 == reps ? lastRest : 120));
  }
  return steps;
}

std::vector<WorkoutStep> ramps(int count, double start) {
  std::vector<WorkoutStep> steps;
  for (int k = 0; k < count; ++k) {
    steps.push_back(step(Role::ramp, 60, "Ramp", start + k * Workout::rampStep));
  }
  return steps;
}

template <class... Steps>
std::vector<WorkoutStep> concat(std::vector<WorkoutStep> first, const Steps&... rest) {
  (first.insert(first.end(), rest.begin(), rest.end()), ...);
  return first;
}

class WorkoutOutlineTests : public ::testing::Test {
 protected:
  void SetUp() override { Localizer::shared().resetForTesting(); }
  void TearDown() override { Localizer::shared().resetForTesting(); }
};

// MARK: Outline

TEST_F(WorkoutOutlineTests, LinesOfWholeWorkouts) {
  WorkoutStep cadenced = effort(300, 1.05);
  cadenced.cadence = 95;
  WorkoutStep sprint = step(Role::work, 20, "Sprint", 1.5);
  sprint.free = true;
  WorkoutStep longFree = step(Role::work, 60, "Sprint", 1.5);
  longFree.free = true;
  longFree.cue = Cue::sprint;
  WorkoutStep freeRide = step(Role::steady, 600, "Free", 0.7);
  freeRide.free = true;
  WorkoutStep hr = step(Role::steady, 1200, "Zone two", 0.6, 0.9);
  hr.heartZone = 2;

  struct Row {
    const char* why;
    std::vector<WorkoutStep> steps;
    std::vector<Line> lines;
  };
  const Row rows[] = {
      {"nothing to outline", {}, {}},
      {"repeats with their recoveries, the last one folded in",
       concat(std::vector{step(Role::warmup, 600, "Warm up", 0.45, 0.75)}, block(4, 120),
              std::vector{step(Role::cooldown, 300, "Cool down", 0.5)}),
       {{0, "10:00 warm up from 45% to 75%", 0.6, 600},
        {1, "4 × 5:00 effort at 105%, 2:00 easy", 1.05, 1680},
        {9, "5:00 cool down at 50%", 0.5, 300}}},
      {"a longer last recovery stands apart", block(4, 180),
       {{0, "4 × 5:00 effort at 105%, 2:00 easy", 1.05, 1560}, {7, "3:00 easy at 50%", 0.5, 180}}},
      {"repeats without recoveries",
       {effort(30, 1.5), effort(30, 1.5), effort(30, 1.5)},
       {{0, "3 × 0:30 effort at 150%", 1.5, 90}}},
      {"a lone effort keeps its rest on a line of its own",
       {cadenced, easy(120)},
       {{0, "5:00 effort at 105% · 95 rpm", 1.05, 300}, {1, "2:00 easy at 50%", 0.5, 120}}},
      {"efforts within half a second match",
       {effort(300.3, 1.0), effort(300.6, 1.0)},
       {{0, "2 × 5:00 effort at 100%", 1.0, 600.6}}},
      {"half a second apart does not match",
       {effort(300, 1.0), effort(300.5, 1.0)},
       {{0, "5:00 effort at 100%", 1.0, 300}, {1, "5:01 effort at 100%", 1.0, 300.5}}},
      {"targets must agree within half a percent",
       {effort(60, 1.0), effort(60, 1.004), effort(60, 1.01)},
       {{0, "2 × 1:00 effort at 100%", 1.0, 120}, {2, "1:00 effort at 101%", 1.01, 60}}},
      {"a different recovery ends the run",
       {effort(60, 1.2), easy(60), effort(60, 1.2), easy(90), effort(60, 1.2)},
       {{0, "2 × 1:00 effort at 120%, 1:00 easy", 1.2, 180},
        {3, "1:30 easy at 50%", 0.5, 90},
        {4, "1:00 effort at 120%", 1.2, 60}}},
      {"a ramp run between warm-up and cool-down",
       concat(std::vector{step(Role::warmup, 300, "Warm up", 0.4, 0.5)}, ramps(10, 0.5),
              std::vector{step(Role::cooldown, 300, "Cool down", 0.5, 0.25)}),
       {{0, "5:00 warm up from 40% to 50%", 0.45, 300},
        {1, "Up to 10:00 of ramp: 50%, then 6% harder every minute until you stop", 1.0, 600},
        {11, "5:00 cool down from 50% to 25%", 0.375, 300}}},
      {"free and heart-zone targets",
       {sprint, longFree, freeRide, hr},
       {{0, "0:20 sprint flat out", 1.5, 20},
        {1, "1:00 sprint flat out", 1.5, 60},
        {2, "10:00 free ridden free", 0.7, 600},
        {3, "20:00 zone two in heart zone 2", 0.75, 1200}}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(outline(outlineWorkout(row.steps)), row.lines) << row.why;
  }
}

TEST_F(WorkoutOutlineTests, AFreeWorkStepOverHalfAMinuteIsRiddenFree) {
  WorkoutStep free = step(Role::work, 31, "Float", 0.9);
  free.free = true;
  ASSERT_EQ(outline(outlineWorkout({free})).size(), 1u);
  EXPECT_EQ(outline(outlineWorkout({free}))[0].text, "0:31 float ridden free");
}

// MARK: Described

TEST_F(WorkoutOutlineTests, GeneratedSummaries) {
  WorkoutStep rising = step(Role::work, 240, "Effort", 1.0, 1.2);
  struct Row {
    std::vector<WorkoutStep> steps;
    const char* summary;
  };
  const Row rows[] = {
      {{step(Role::warmup, 300, "Warm up", 0.5), effort(180, 1.10), easy(120)}, "1 effort of up to 3:00, to 110%"},
      {{effort(60, 1.3), easy(60), rising, easy(60), effort(200, 1.1), effort(30, 1.15), effort(45, 1.0)},
       "5 efforts of up to 4:00, to 130%"},
      {{step(Role::steady, 2700, "Ride", 0.7)}, "45 min of steady riding"},
      {{step(Role::steady, 2000, "Ride", 0.7), step(Role::steady, 730, "Ride", 0.6)}, "46 min of steady riding"},
      {{}, "0 min of steady riding"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(described(outlineWorkout(row.steps)).summary(), row.summary);
  }
}

TEST_F(WorkoutOutlineTests, DescribedKeepsWhatIsThere) {
  std::vector<WorkoutStep> hard = {effort(300, 1.2), easy(120), effort(300, 1.2)};
  Workout tempo("t", "Tempo", Focus::tempo, "Word for word.", hard, Workout::Origin::imported,
                std::string("A note"), CoachCall{"DONE", std::nullopt, CoachCall::Style::done, std::nullopt});
  EXPECT_EQ(described(tempo), tempo);

  for (Focus focus : {Focus::mixed, Focus::test}) {
    Workout workout("m", "Mixed", focus, "", hard, Workout::Origin::test, std::string("n"));
    const Workout result = described(workout);
    EXPECT_EQ(result.focus(), Workout::focusOf(hard));
    EXPECT_EQ(result.id(), "m");
    EXPECT_EQ(result.name(), "Mixed");
    EXPECT_EQ(result.steps(), hard);
    EXPECT_EQ(result.origin(), Workout::Origin::test);
    EXPECT_EQ(result.note(), std::optional<std::string>("n"));
    EXPECT_EQ(result.duration(), 720);
    EXPECT_EQ(result.starts(), (std::vector<double>{0, 300, 420}));
  }
}

}  // namespace
}  // namespace rivok
