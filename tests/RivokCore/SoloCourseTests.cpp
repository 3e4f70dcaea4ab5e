#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "RivokCore/Course/Course.hpp"
#include "RivokCore/Course/CourseGenerator.hpp"
#include "RivokCore/Course/GradeTables.hpp"
#include "RivokCore/Course/MapLap.hpp"
#include "RivokCore/Course/SoloCourses.hpp"
#include "RivokCore/Maps/BuiltInPacks.hpp"
#include "RivokCore/Maps/MapLibrary.hpp"
#include "RivokCore/Physics/Physics.hpp"
#include "RivokCore/Workout/Workout.hpp"
#include "Support/TestData.hpp"

namespace rivok {
namespace {

namespace fs = std::filesystem;
namespace CG = CourseGenerator;
using Piece = CG::Piece;
using SoloPieces = std::vector<std::pair<double, Piece>>;

RouteDesign namedDesign() {
  RouteDesign d;
  d.id = "sc-named";
  d.name = "Heron Water";
  return d;
}

SoloPlan racePlan(int laps) {
  SoloPlan plan;
  plan.mode = SoloMode::race;
  plan.raceLaps = laps;
  return plan;
}

SoloPlan ridePlan(int minutes) {
  SoloPlan plan;
  plan.rideMinutes = minutes;
  return plan;
}

Workout workoutOf(double seconds) {
  WorkoutStep step;
  step.role = WorkoutStep::Role::steady;
  step.seconds = seconds;
  step.from = 0.6;
  step.to = 0.6;
  return Workout("sc-own", "My Long Ride", Workout::Focus::endurance, "", {step}, Workout::Origin::imported);
}

SoloPlan workoutPlan(double seconds) {
  SoloPlan plan;
  plan.mode = SoloMode::workout;
  plan.choose(workoutOf(seconds));
  return plan;
}

// MARK: Layout (pieces, names, subtitles)

TEST(SoloCourseLayout, PiecesAndSubtitlesByMode) {
  struct Case {
    const char* name;
    SoloPlan plan;
    double lap;
    SoloPieces pieces;
    std::string title;
    std::string subtitle;
  };
  const std::vector<Case> cases = {
      {"race of 1 lap on 5 km",
       racePlan(1),
       5000,
       {{500, Piece::rollOut}, {4500, Piece::race}, {1500, Piece::cooldown}},
       "Road race · Heron Water",
       "1 lap of 5.0 km"},
      {"race of 3 laps on 12 km: roll-out capped",
       racePlan(3),
       12000,
       {{800, Piece::rollOut}, {35200, Piece::race}, {1500, Piece::cooldown}},
       "Road race · Heron Water",
       "3 laps of 12.0 km"},
      {"raceLaps 0 races one lap",
       racePlan(0),
       5000,
       {{500, Piece::rollOut}, {4500, Piece::race}, {1500, Piece::cooldown}},
       "Road race · Heron Water",
       "1 lap of 5.0 km"},
      {"a lap under 100 m counts as 100 m",
       racePlan(2),
       40,
       {{10, Piece::rollOut}, {190, Piece::race}, {1500, Piece::cooldown}},
       "Road race · Heron Water",
       "2 laps of 0.1 km"},
      {"just ride 45 minutes",
       ridePlan(45),
       8550,
       {{45200, Piece::ride}},
       "Heron Water",
       "Just ride · 45 min · laps of 8.6 km"},
      {"workout of 30 min",
       workoutPlan(1800),
       8550,
       {{8550 + (1800 + 1800) * 16 + 2000, Piece::ride}},
       "My Long Ride",
       "Workout · 30 min · Heron Water"},
      {"workout minutes rounded",
       workoutPlan(1890),
       8550,
       {{8550 + (1890 + 1800) * 16 + 2000, Piece::ride}},
       "My Long Ride",
       "Workout · 32 min · Heron Water"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CG::SoloLayout layout = CG::soloLayout(c.plan, namedDesign(), c.lap);
    EXPECT_EQ(layout.pieces, c.pieces);
    EXPECT_EQ(layout.name, c.title);
    EXPECT_EQ(layout.subtitle, c.subtitle);
  }
}

// Minutes, laps and workout lengths from stored plans are built at the
// bounds; the plan itself is not touched. (Integers in subtitles are grouped
// as the language writes them.)
TEST(SoloCourseLayout, StoredValuesAreClampedToTheBounds) {
  struct Case {
    const char* name;
    SoloPlan huge;
    SoloPlan atBound;
    std::string subtitle;
  };
  const std::vector<Case> cases = {
      {"ride minutes", ridePlan(100000), ridePlan(CG::maxRideMinutes),
       "Just ride · 1,440 min · laps of 8.6 km"},
      {"ride minutes at int max", ridePlan(std::numeric_limits<int>::max()), ridePlan(CG::maxRideMinutes),
       "Just ride · 1,440 min · laps of 8.6 km"},
      {"race laps", racePlan(1000000000), racePlan(CG::maxRaceLaps), "200 laps of 8.6 km"},
      {"workout length", workoutPlan(1e9), workoutPlan(CG::maxWorkoutSeconds),
       "Workout · 1,440 min · Heron Water"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CG::SoloLayout huge = CG::soloLayout(c.huge, namedDesign(), 8550);
    const CG::SoloLayout bound = CG::soloLayout(c.atBound, namedDesign(), 8550);
    EXPECT_EQ(huge.pieces, bound.pieces);
    EXPECT_EQ(huge.subtitle, c.subtitle);
    EXPECT_EQ(bound.subtitle, c.subtitle);
  }
  EXPECT_EQ(CG::maxRideMinutes, 1440);
  EXPECT_EQ(CG::maxRaceLaps, 200);
  EXPECT_EQ(CG::maxWorkoutSeconds, 1440 * 60);
}

TEST(SoloCourseLayout, PieceShares) {
  Segment climb;
  climb.kind = Segment::Kind::climb;
  climb.grade = 6;
  climb.targetPct = 0.97;
  Segment sprint;
  sprint.kind = Segment::Kind::effort;
  sprint.grade = 0;
  sprint.targetPct = 1.3;
  const SoloPlan race = racePlan(2);
  const SoloPlan ride = ridePlan(45);
  EXPECT_EQ(CG::soloPiecePct(climb, Piece::rollOut, race), 0.62);
  EXPECT_EQ(CG::soloPiecePct(sprint, Piece::rollOut, race), 0.62);
  EXPECT_EQ(CG::soloPiecePct(climb, Piece::cooldown, race), 0.5);
  EXPECT_EQ(CG::soloPiecePct(climb, Piece::race, race), 0.97 * 1.06);
  EXPECT_EQ(CG::soloPiecePct(sprint, Piece::race, race), 1.3);
  EXPECT_EQ(CG::soloPiecePct(climb, Piece::ride, ride), 0.97 * 0.97);
  EXPECT_EQ(CG::soloPiecePct(sprint, Piece::ride, ride), 1.0);
}

// MARK: Courses on the built-in laps

class SoloCourse : public ::testing::Test {
 protected:
  void SetUp() override {
    BuiltInPacks::use(testing::sourceRoot() / "Content" / "Maps");
    MapLibrary::removeDownloaded();
  }

  static CourseRequest request(const std::string& mapID, SoloPlan plan) {
    CourseRequest r(CourseType::hilly, IntervalStyle::threshold, 45, Intensity::moderate, 7, mapID, false);
    r.solo = std::move(plan);
    return r;
  }

  static double sumLengths(const std::vector<Segment>& segments, Segment::Kind kind) {
    double sum = 0;
    for (const Segment& s : segments) {
      if (s.kind == kind) sum += s.length;
    }
    return sum;
  }
};

TEST_F(SoloCourse, RaceLaysRollOutRaceAndCoolDownOverTheLap) {
  const auto lap = MapLap::of(1);
  ASSERT_NE(lap, nullptr);
  const double n = lap->length;
  const CourseRequest r = request("kestrel-hill-loop", racePlan(2));
  const Course course = CG::makeSolo(r, *r.solo, 250, 84);

  EXPECT_EQ(course.request(), r);
  EXPECT_EQ(course.name(), "Road race · " + lap->design.name);
  EXPECT_NEAR(course.totalLength(), 2 * n + 1500, 0.01);
  EXPECT_NEAR(sumLengths(course.segments(), Segment::Kind::warmup), 800, 0.002);
  EXPECT_NEAR(sumLengths(course.segments(), Segment::Kind::cooldown), 1500, 0.002);
  EXPECT_NEAR(course.raceStart(), 800, 0.002);
  EXPECT_NEAR(course.raceFinish(), 2 * n, 0.01);
  ASSERT_TRUE(course.road().has_value());

  // Labels only on the first segment of the roll-out and of the cool-down.
  int rollOutLabels = 0;
  int coolDownLabels = 0;
  bool sawSprint = false;
  for (std::size_t i = 0; i < course.segments().size(); ++i) {
    const Segment& s = course.segments()[i];
    SCOPED_TRACE("segment " + std::to_string(i));
    EXPECT_FALSE(s.rep.has_value());
    const Segment& road = lap->course.segment(std::fmod(course.starts()[i] + s.length / 2, n));
    EXPECT_EQ(s.grade, road.grade);
    if (s.kind == Segment::Kind::warmup) {
      rollOutLabels += s.label.has_value() ? 1 : 0;
      EXPECT_EQ(s.label.has_value(), i == 0);
      EXPECT_EQ(s.targetPct, std::min(CG::pctForGrade(s.grade), 0.62));
    } else if (s.kind == Segment::Kind::cooldown) {
      coolDownLabels += s.label.has_value() ? 1 : 0;
      EXPECT_EQ(s.targetPct, 0.5);
    } else if (s.kind == Segment::Kind::effort) {
      sawSprint = true;
      EXPECT_EQ(s.targetPct, road.targetPct);  // the lap's own sprint target
    } else {
      EXPECT_EQ(s.targetPct, CG::roadPct(s.grade, s.kind, SoloMode::race));
    }
    EXPECT_TRUE(std::isfinite(s.estDuration));
    EXPECT_GT(s.estDuration, 0);
  }
  EXPECT_EQ(rollOutLabels, 1);
  EXPECT_EQ(coolDownLabels, 1);
  EXPECT_TRUE(sawSprint);
  EXPECT_EQ(course.segments().front().label, std::optional<std::string>("Neutral roll-out"));
}

TEST_F(SoloCourse, EffortsAskForThresholdWhenJustRidingAndBecomeRoadUnderAWorkout) {
  const CourseRequest ride = request("kestrel-hill-loop", ridePlan(20));
  const Course justRide = CG::makeSolo(ride, *ride.solo, 250, 84);
  EXPECT_NEAR(justRide.totalLength(), 20 * 60 * 16 + 2000, 0.01);
  EXPECT_EQ(justRide.subtitle().rfind("Just ride · 20 min · laps of ", 0), 0u);
  int efforts = 0;
  for (const Segment& s : justRide.segments()) {
    if (s.kind == Segment::Kind::effort) {
      ++efforts;
      EXPECT_EQ(s.targetPct, 1.0);
    }
  }
  EXPECT_GT(efforts, 0);

  const CourseRequest work = request("kestrel-hill-loop", workoutPlan(1200));
  const Course workout = CG::makeSolo(work, *work.solo, 250, 84);
  EXPECT_EQ(workout.name(), "My Long Ride");
  for (const Segment& s : workout.segments()) {
    EXPECT_NE(s.kind, Segment::Kind::effort);
    EXPECT_EQ(s.targetPct, CG::roadPct(s.grade, s.kind, SoloMode::workout));
  }
}

TEST_F(SoloCourse, TimingRidesTheCourseAndNeverStalls) {
  const CourseRequest r = request("kestrel-hill-loop", racePlan(1));
  // A rider of 250 W: the simulated times sum to about the course's length
  // at a plausible speed; with no power at all every segment still gets a
  // finite time from the 0.5 m/s floor.
  for (const double ftp : {250.0, 0.0}) {
    SCOPED_TRACE(ftp);
    const Course course = CG::makeSolo(r, *r.solo, ftp, 84);
    double time = 0;
    for (const Segment& s : course.segments()) {
      EXPECT_TRUE(std::isfinite(s.estDuration));
      EXPECT_GE(s.estDuration, 0);
      time += s.estDuration;
    }
    const double speed = course.totalLength() / time;
    EXPECT_GT(speed, ftp > 0 ? 6.0 : 0.5);
    EXPECT_LT(speed, ftp > 0 ? 14.0 : 10.0);
  }

  // A hand-made course: each segment's time is where the half-second steps
  // cross its end, so the times add up to the crossing of the last end.
  Segment flat;
  flat.kind = Segment::Kind::flat;
  flat.length = 1000;
  flat.targetPct = 0.8;
  flat.estDuration = 1;
  Segment up = flat;
  up.grade = 6;
  const Course hand("H", "S", CourseRequest(), {flat, up, flat}, {}, std::nullopt);
  const std::vector<Segment> timed = CG::timed(hand, 250, 84);
  ASSERT_EQ(timed.size(), 3u);
  const double v = Physics::steadySpeed(200, 0, 84);
  EXPECT_NEAR(timed[0].estDuration, 1000 / v, 1000 / v * 0.05);  // starts at steady speed
  EXPECT_GT(timed[1].estDuration, 2 * timed[0].estDuration);     // the climb is slower
  EXPECT_TRUE(CG::timed(Course("E", "S", CourseRequest(), {}, {}, std::nullopt), 250, 84).empty());
}

TEST_F(SoloCourse, LapForksRepeatInsideTheRaceWithTheModesShares) {
  const auto lap = MapLap::of(2);
  ASSERT_NE(lap, nullptr);
  ASSERT_EQ(lap->forks.size(), 1u);
  const CourseFork& t = lap->forks[0];
  const double n = lap->length;

  const CourseRequest r = request("heron-water-circuit", racePlan(3));
  const Course course = CG::makeSolo(r, *r.solo, 250, 84);
  std::vector<int> ids;
  for (int i = 0; i <= 4; ++i) {
    const double start = n * i + t.start;
    if (start > course.raceStart() + 1 && start + t.mainLength < course.raceFinish() - 1) {
      ids.push_back(t.id + i);
    }
  }
  ASSERT_EQ(course.forks().size(), ids.size());
  ASSERT_FALSE(ids.empty());
  for (std::size_t k = 0; k < ids.size(); ++k) {
    const CourseFork& fork = course.forks()[k];
    EXPECT_EQ(fork.id, ids[k]);
    EXPECT_EQ(fork.baseStart, n * (fork.id - t.id) + t.start);
    for (const Segment& alt : fork.altSegments) {
      EXPECT_EQ(alt.targetPct, CG::roadPct(alt.grade, alt.kind, SoloMode::race));
      const double v = Physics::steadySpeed(std::max(250 * alt.targetPct, 40.0), alt.grade, 84);
      EXPECT_EQ(alt.estDuration, alt.length / std::max(v, 0.5));
    }
  }
  // Taking the first fork's alternative swaps its segments in.
  const Course taken = course.resolving(course.forks().front().id, true);
  EXPECT_EQ(taken.forks().front().tookAlt, std::optional<bool>(true));

  const CourseRequest w = request("heron-water-circuit", workoutPlan(3600));
  const Course workout = CG::makeSolo(w, *w.solo, 250, 84);
  EXPECT_FALSE(workout.forks().empty());
  for (const CourseFork& fork : workout.forks()) {
    for (const Segment& alt : fork.altSegments) EXPECT_EQ(alt.targetPct, 0.7);
  }
}

TEST_F(SoloCourse, HugeStoredValuesBuildAtTheBoundAndStayInTheRequest) {
  const CourseRequest huge = request("kestrel-hill-loop", racePlan(1000000000));
  const CourseRequest bound = request("kestrel-hill-loop", racePlan(CG::maxRaceLaps));
  const Course a = CG::makeSolo(huge, *huge.solo, 250, 84);
  const Course b = CG::makeSolo(bound, *bound.solo, 250, 84);
  EXPECT_EQ(a.request().solo->raceLaps, 1000000000);
  EXPECT_EQ(a.segments(), b.segments());
  EXPECT_EQ(a.subtitle(), b.subtitle());
  EXPECT_EQ(a.forks(), b.forks());

  const CourseRequest ride = request("kestrel-hill-loop", ridePlan(100000));
  const Course long_ = CG::makeSolo(ride, *ride.solo, 250, 84);
  EXPECT_EQ(long_.request().solo->rideMinutes, 100000);
  EXPECT_NEAR(long_.totalLength(), 1440.0 * 60 * 16 + 2000, 0.1);
}

}  // namespace
}  // namespace rivok
