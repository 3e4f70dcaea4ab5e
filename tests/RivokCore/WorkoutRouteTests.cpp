#include "RivokCore/Course/WorkoutRoute.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "RivokCore/Course/LapRoad.hpp"
#include "Support/Numbers.hpp"

namespace rivok {
namespace {

using RRole = WorkoutStep::Role;
using RCue = WorkoutStep::Cue;
using ::rivok::testing::inf;
using ::rivok::testing::nan;

// A lap without a road: its grade comes from the course's own profile.
Course routeLap(const std::vector<std::pair<double, double>>& lengthsAndGrades) {
  std::vector<Segment> segments;
  for (const auto& [length, grade] : lengthsAndGrades) {
    Segment s;
    s.kind = grade > 0 ? Segment::Kind::climb : Segment::Kind::flat;
    s.length = length;
    s.grade = grade;
    s.targetPct = 0.7;
    s.estDuration = length / 8;
    segments.push_back(s);
  }
  return Course("Lap", "", CourseRequest{}, std::move(segments), {}, std::nullopt);
}

// The same lap as a map's road: the grade comes from the road's profile.
Course routeRoadLap(const std::vector<std::pair<double, double>>& lengthsAndGrades) {
  std::vector<RoadProfile::Run> runs;
  double length = 0;
  for (const auto& [runLength, grade] : lengthsAndGrades) {
    runs.push_back({runLength, grade});
    length += runLength;
  }
  Segment flat;
  flat.length = length;
  flat.targetPct = 0.7;
  flat.estDuration = length / 8;
  return Course("Road", "", CourseRequest{}, {flat}, {}, LapRoad(length, RoadProfile(runs, true), {}, 0));
}

WorkoutStep routeStep(RRole role, double seconds, double target, RCue cue = RCue::steady) {
  WorkoutStep s;
  s.role = role;
  s.seconds = seconds;
  s.from = target;
  s.to = target;
  s.cue = cue;
  s.label = "Step";
  return s;
}

Workout routeWorkout(std::vector<WorkoutStep> steps) {
  return Workout("route", "Route", Workout::Focus::climbing, "", Workout::numbered(std::move(steps)),
                 Workout::Origin::built);
}

// Two minutes of climbing at so little power that the rider crawls at the
// 0.5 m/s floor on a steep hill and rolls about 80 m a tick on the flat.
const Workout& crawlingClimb() {
  static const Workout w = routeWorkout({routeStep(RRole::work, 120, 1.0, RCue::climb)});
  return w;
}
constexpr double crawlFtp = 10;  // 10 W counts as 40 W
constexpr double routeMass = 89;

TEST(WorkoutRoute, TheSearchAppliesOnlyToLongLapsAndClimbsOrSprints) {
  const Course lap = routeLap({{100, 0}, {100, 20}});
  EXPECT_EQ(WorkoutRoute::bestStart(crawlingClimb(), lap, 200, crawlFtp, routeMass), 0);
  const Course longer = routeLap({{125, 0}, {125, 20}});
  const Workout plain = routeWorkout(
      {routeStep(RRole::work, 120, 1.0, RCue::effort), routeStep(RRole::steady, 120, 1.0, RCue::climb)});
  EXPECT_EQ(WorkoutRoute::bestStart(plain, longer, 250, crawlFtp, routeMass), 0);
  for (double length : {nan, inf, -inf, 0.0, -500.0}) {
    EXPECT_EQ(WorkoutRoute::bestStart(crawlingClimb(), longer, length, crawlFtp, routeMass), 0) << length;
  }
  // A workout without end is never ridden through.
  const Workout endless = routeWorkout({routeStep(RRole::work, inf, 1.0, RCue::climb)});
  EXPECT_EQ(WorkoutRoute::bestStart(endless, longer, 250, crawlFtp, routeMass), 0);
  // Nor is one without length.
  const Workout none = routeWorkout({routeStep(RRole::work, 0, 1.0, RCue::climb)});
  EXPECT_EQ(WorkoutRoute::bestStart(none, longer, 250, crawlFtp, routeMass), 0);
}

TEST(WorkoutRoute, CandidatesAreEvenlySpacedUpToOneHundredAndTwenty) {
  // 250 m: starts 0 and 125 m; from 125 m every tick is on the hill.
  EXPECT_EQ(
      WorkoutRoute::bestStart(crawlingClimb(), routeLap({{125, 0}, {125, 20}}), 250, crawlFtp, routeMass),
      125);
  // 50 km: 120 starts 416.67 m apart; the first on the hill (which begins at
  // 30.2 km, between two of them) wins over the equal ones after it.
  const Course big = routeLap({{30'200, 0}, {1'000, 20}, {18'800, 0}});
  EXPECT_EQ(WorkoutRoute::bestStart(crawlingClimb(), big, 50'000, crawlFtp, routeMass), 50'000.0 * 73 / 120);
}

TEST(WorkoutRoute, AFlatLapKeepsTheStartLine) {
  const Workout sprints =
      routeWorkout({routeStep(RRole::warmup, 300, 0.6), routeStep(RRole::work, 20, 1.5, RCue::sprint),
                    routeStep(RRole::rest, 120, 0.5), routeStep(RRole::work, 300, 1.0, RCue::climb)});
  EXPECT_EQ(WorkoutRoute::bestStart(sprints, routeLap({{5'000, 0}}), 5'000, 250, 80), 0);
  EXPECT_EQ(WorkoutRoute::bestStart(sprints, routeRoadLap({{5'000, 0}}), 5'000, 250, 80), 0);
}

TEST(WorkoutRoute, ClimbingEffortsFindTheHill) {
  // 3 km flat, then 500 m up at 8 % and 500 m down: two minutes of climbing
  // from the start line would be ridden on the flat.
  const std::vector<std::pair<double, double>> shape = {{3'000, 0}, {500, 8}, {500, -8}};
  const Workout climb = routeWorkout({routeStep(RRole::work, 120, 1.0, RCue::climb)});
  for (const Course& lap : {routeLap(shape), routeRoadLap(shape)}) {
    const double start = WorkoutRoute::bestStart(climb, lap, 4'000, 250, 80);
    EXPECT_GE(start, 3'000) << lap.name();
    EXPECT_LT(start, 3'500) << lap.name();
    EXPECT_EQ(std::fmod(start, 100), 0) << "starts are 100 m apart on a 4 km lap";
  }
}

}  // namespace
}  // namespace rivok
