#include "RivokCore/Course/WorkoutGantry.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <optional>
#include <vector>

#include "RivokCore/Course/CourseGenerator.hpp"

namespace rivok {
namespace {

using GantryKind = WorkoutGantry::Kind;
using GantryMark = WorkoutGantry::Mark;
using GantryRole = WorkoutStep::Role;

WorkoutStep gantryStep(GantryRole role, double seconds, double from, double to) {
  WorkoutStep s;
  s.role = role;
  s.seconds = seconds;
  s.from = from;
  s.to = to;
  return s;
}

TEST(WorkoutGantryMarks, StartingValuesAndConstants) {
  const WorkoutGantry gantry;
  EXPECT_FALSE(gantry.shown().has_value());
  EXPECT_FALSE(gantry.speed().has_value());
  EXPECT_EQ(gantry.latest(), 0);
  EXPECT_FALSE(gantry.last().has_value());
  EXPECT_EQ(gantry.doneUpTo(), -INFINITY);
  EXPECT_EQ(WorkoutGantry::lead, 30);
  EXPECT_EQ(WorkoutGantry::minLead, 8);
  EXPECT_EQ(WorkoutGantry::minGap, 20);
  EXPECT_EQ(WorkoutGantry::passMargin, 15);
  EXPECT_EQ(WorkoutGantry::lateBy, 3);
  EXPECT_EQ(enumFromRaw<GantryKind>(2), GantryKind::coolDown);
  EXPECT_FALSE(enumFromRaw<GantryKind>(3).has_value());
}

TEST(WorkoutGantryMarks, KindOfAStep) {
  struct Row {
    GantryRole role;
    double from;
    double to;
    GantryKind expected;
  };
  const Row rows[] = {
      {GantryRole::steady, 0.8, 0.8, GantryKind::easy},  // neither work nor ramp, under 0.88
      {GantryRole::rest, 0.9, 0.9, GantryKind::tough},
      {GantryRole::ramp, 0.5, 0.76, GantryKind::tough},
      {GantryRole::ramp, 0.75, 0.5, GantryKind::easy},
      {GantryRole::cooldown, 1.2, 1.2, GantryKind::coolDown},
      {GantryRole::work, 0.76, 0.76, GantryKind::tough},
      {GantryRole::work, 0.7599, 0.7599, GantryKind::easy},
      {GantryRole::warmup, 0.87, 0.87, GantryKind::easy},
      {GantryRole::warmup, 0.6, 0.88, GantryKind::tough},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(WorkoutGantry::kind(gantryStep(row.role, 60, row.from, row.to)), row.expected)
        << rawValue(row.role) << " " << row.from << "→" << row.to;
  }
}

TEST(WorkoutGantryMarks, MarksOfAWorkoutSkipTheFirstAndTinySteps) {
  const Workout workout(
      "g", "G", Workout::Focus::threshold, "",
      {gantryStep(GantryRole::warmup, 300, 0.5, 0.7), gantryStep(GantryRole::work, 240, 0.95, 0.95),
       gantryStep(GantryRole::rest, 0.4, 0.5, 0.5), gantryStep(GantryRole::rest, 180, 0.5, 0.5),
       gantryStep(GantryRole::cooldown, 300, 0.5, 0.4)},
      Workout::Origin::built);
  const std::vector<double>& starts = workout.starts();
  const std::vector<GantryMark> expected = {
      {300, GantryKind::tough}, {starts[3], GantryKind::easy}, {starts[4], GantryKind::coolDown}};
  EXPECT_EQ(WorkoutGantry::marks(workout), expected);
  EXPECT_TRUE(WorkoutGantry::marks(Workout("g", "G", Workout::Focus::threshold, "",
                                           {gantryStep(GantryRole::work, 300, 1, 1)}, Workout::Origin::built))
                  .empty());
}

TEST(WorkoutGantryMarks, SpacingByKind) {
  struct Row {
    const char* why;
    std::vector<GantryMark> marks;
    std::vector<GantryMark> kept;
  };
  const Row rows[] = {
      {"a cool-down does not hold back a tough mark",
       {{100, GantryKind::coolDown}, {110, GantryKind::tough}},
       {{100, GantryKind::coolDown}, {110, GantryKind::tough}}},
      {"but it does an easy one",
       {{110, GantryKind::easy}, {100, GantryKind::coolDown}},
       {{100, GantryKind::coolDown}}},
      {"tough marks 19.9 s apart keep the first",
       {{0, GantryKind::tough}, {19.9, GantryKind::tough}},
       {{0, GantryKind::tough}}},
      {"20 s apart keep both",
       {{0, GantryKind::tough}, {20, GantryKind::tough}},
       {{0, GantryKind::tough}, {20, GantryKind::tough}}},
      {"an earlier easy mark gives way to a tough one",
       {{0, GantryKind::easy}, {10, GantryKind::tough}, {40, GantryKind::easy}},
       {{10, GantryKind::tough}, {40, GantryKind::easy}}},
  };
  for (const Row& row : rows) EXPECT_EQ(WorkoutGantry::spaced(row.marks), row.kept) << row.why;
}

TEST(WorkoutGantryMarks, GroupWorkouts) {
  // Thirty minutes of threshold: two 8-minute efforts with 4 minutes between,
  // from the end of the warm-up to the cool-down.
  const std::vector<GantryMark> threshold = {{300, GantryKind::tough},
                                             {780, GantryKind::easy},
                                             {1020, GantryKind::tough},
                                             {1500, GantryKind::coolDown}};
  EXPECT_EQ(WorkoutGantry::marks(IntervalStyle::threshold, 30), threshold);
  EXPECT_EQ(WorkoutGantry::marks(IntervalStyle::threshold, 20), threshold);  // at least 30 minutes
  EXPECT_EQ(WorkoutGantry::marks(IntervalStyle::threshold, -5), threshold);
  EXPECT_TRUE(WorkoutGantry::marks(std::nullopt, 60).empty());

  // Easy riding fills the time the main set leaves before the cool-down.
  const std::vector<GantryMark> sprints = WorkoutGantry::marks(IntervalStyle::sprints, 60);
  ASSERT_GE(sprints.size(), 3u);
  EXPECT_EQ(sprints.back(), (GantryMark{3300, GantryKind::coolDown}));
  for (const GantryMark& mark : sprints) {
    EXPECT_GE(mark.at, 300);
    EXPECT_LE(mark.at, 3300);
  }

  // A length from a peer is held to the longest session before it sizes the set.
  const std::vector<GantryMark> longest =
      WorkoutGantry::marks(IntervalStyle::microBursts, CourseGenerator::maxDurationMinutes);
  EXPECT_EQ(WorkoutGantry::marks(IntervalStyle::microBursts, INT_MAX), longest);
  EXPECT_EQ(longest.back(), (GantryMark{1440 * 60 - 300, GantryKind::coolDown}));
}

TEST(WorkoutGantryUpdate, ShowsAMarkWithinThirtySecondsAtTheRidersPace) {
  const std::vector<GantryMark> marks = {{30, GantryKind::tough}};
  WorkoutGantry gantry;
  EXPECT_FALSE(gantry.update(marks, 0, 0));  // no speed yet
  EXPECT_EQ(gantry.last(), (WorkoutGantry::Sample{0, 0}));
  EXPECT_FALSE(gantry.speed().has_value());
  const auto shown = gantry.update(marks, 1, 10);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(*shown, (WorkoutGantry::Shown{30, GantryKind::tough, 300}));
  EXPECT_EQ(gantry.speed(), 10);
  EXPECT_EQ(gantry.latest(), 10);

  // The rider passes it 15 m beyond: done, and not shown again.
  for (double t = 2; t <= 31; t += 1) EXPECT_EQ(gantry.update(marks, t, 10 * t), shown) << t;
  EXPECT_FALSE(gantry.update(marks, 32, 320));
  EXPECT_EQ(gantry.doneUpTo(), 30);
  EXPECT_FALSE(gantry.update(marks, 33, 330));
}

TEST(WorkoutGantryUpdate, RiderStoppingShortIsLateAfterThreeSeconds) {
  const std::vector<GantryMark> marks = {{30, GantryKind::easy}, {90, GantryKind::tough}};
  WorkoutGantry gantry;
  gantry.update(marks, 0, 0);
  ASSERT_TRUE(gantry.update(marks, 1, 10));
  for (double t = 2; t <= 29; t += 1) gantry.update(marks, t, 10 * t);
  for (double t = 30; t < 33; t += 1) EXPECT_TRUE(gantry.update(marks, t, 290)) << t;
  EXPECT_FALSE(gantry.update(marks, 33, 290));
  EXPECT_FALSE(gantry.shown().has_value());
  EXPECT_EQ(gantry.doneUpTo(), 30);
}

TEST(WorkoutGantryUpdate, SlowRidersAndLateMarksGetNoGantry) {
  // Under 2.5 m/s no gantry is raised.
  WorkoutGantry slow;
  for (double t = 0; t <= 29; t += 1) EXPECT_FALSE(slow.update({{30, GantryKind::tough}}, t, 2.4 * t)) << t;

  // First considered 7 s ahead (the first update has no speed): given up for good.
  const std::vector<GantryMark> marks = {{20, GantryKind::tough}};
  WorkoutGantry late;
  EXPECT_FALSE(late.update(marks, 12, 120));
  EXPECT_FALSE(late.update(marks, 13, 130));
  EXPECT_EQ(late.doneUpTo(), 20);
  for (double t = 14; t < 20; t += 1) EXPECT_FALSE(late.update(marks, t, 10 * t)) << t;

  // An unsteady speed waits: the latest interval is far from the average.
  WorkoutGantry surging;
  surging.update(marks, 0, 0);
  EXPECT_FALSE(surging.update(marks, 1, 2));   // 2 m/s: too slow
  EXPECT_FALSE(surging.update(marks, 2, 12));  // 10 m/s now, but the average is 3.8
}

TEST(WorkoutGantryUpdate, AShownGantrySlidesTowardTheRidersNewPace) {
  const std::vector<GantryMark> marks = {{30, GantryKind::tough}};
  WorkoutGantry gantry;
  gantry.update(marks, 0, 0);
  ASSERT_EQ(gantry.update(marks, 1, 10)->distance, 300);
  // Down to 5 m/s: the gantry moves back, by at most 2.5 % of the 285 m to it.
  const auto moved = gantry.update(marks, 2, 15);
  ASSERT_TRUE(moved.has_value());
  EXPECT_DOUBLE_EQ(moved->distance, 300 - 0.025 * 285);

  // Its mark gone from the list: cleared, but not counted as done.
  EXPECT_FALSE(gantry.update({}, 3, 20));
  EXPECT_FALSE(gantry.shown().has_value());
  EXPECT_EQ(gantry.doneUpTo(), -INFINITY);
}

}  // namespace
}  // namespace rivok
