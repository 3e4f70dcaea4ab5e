#include "RivokCore/Course/LapForks.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "RivokCore/Course/MapLap.hpp"
#include "Support/Segments.hpp"

namespace rivok {
namespace {

using testing::rise;

using ::testing::ElementsAre;

SplitDesign split(double u0, double u1, std::vector<Double2> alt = {},
                  std::vector<Leg> altLegs = {}, std::optional<std::string> altName = {}) {
  return SplitDesign{u0, u1, std::move(alt), std::move(altLegs), std::move(altName), {}};
}

/// A straight open road of 4000 m drawn left to right: 1000 m flat, a
/// climb of `climb` metres at 5 %, the descent back and flat to the end.
RouteDesign straightRoad(std::vector<SplitDesign> splits, double climb = 400, int index = 0) {
  RouteDesign d;
  d.id = "straight";
  d.index = index;
  d.name = "Straight";
  d.points = {{0.1, 0.5}, {0.5, 0.5}, {0.9, 0.5}};
  d.legs = {Leg::flat(1000, 0), Leg::up(climb, 5), Leg::down(climb, 5),
            Leg::flat(3000 - 2 * climb, 0)};
  d.splits = std::move(splits);
  return d;
}

std::vector<double> grades(const std::vector<Segment>& segments) {
  std::vector<double> out;
  for (const Segment& s : segments) out.push_back(s.grade);
  return out;
}

TEST(LapFork, SplitsThatCannotForkUseUpNoId) {
  const MapLap lap = MapLap::build(straightRoad({
      split(0.5, 0.3),   // rejoins before it leaves
      split(0.5, 1.0),   // rejoins at the lap's end, where no segment starts
      split(0.9, 0.1),   // wraps past the start line
      split(0.1, 0.2),
      split(0.1, 0.2),   // the same point again
  }));
  ASSERT_EQ(lap.forks.size(), 2u);
  EXPECT_EQ(lap.forks[0].id, 0);
  EXPECT_EQ(lap.forks[1].id, 1);
  EXPECT_EQ(lap.forks[0].start, 400);
  EXPECT_EQ(lap.forks[1].start, 400);
  EXPECT_EQ(lap.forks[0].baseStart, 400);
  EXPECT_EQ(lap.forks[0].mainLength, 400);
  EXPECT_EQ(lap.forks[0].u0, 0.1);
  EXPECT_EQ(lap.forks[0].u1, 0.2);
  EXPECT_FALSE(lap.forks[0].tookAlt.has_value());
}

TEST(LapFork, MadeUpAlternativeClimbsBesideAFlatMainWay) {
  // The main way from 900 to 1500 m climbs 500 m at 5 %: 25 m, still "flat".
  const MapLap lap = MapLap::build(straightRoad({split(0.225, 0.375)}, 500));
  ASSERT_EQ(lap.forks.size(), 1u);
  const CourseFork& f = lap.forks[0];
  EXPECT_NEAR(f.mainAscent, 25, 1e-9);
  EXPECT_EQ(f.mainClimbs, 1);
  EXPECT_EQ(f.mainTitle, "FLATS");
  EXPECT_EQ(f.altTitle, "HILLS");
  ASSERT_EQ(f.altSegments.size(), 5u);
  EXPECT_EQ(f.altSegments[1].label, "The Shortcut");
  EXPECT_EQ(f.altSegments[1].kind, Segment::Kind::climb);
  EXPECT_FALSE(f.altSegments[0].label.has_value());
  // It ends as high as the main way: its flat legs take up the difference.
  EXPECT_NEAR(rise(f.altSegments), 25, 1e-9);
  EXPECT_NEAR(f.altSegments[0].grade, f.altSegments[2].grade, 1e-12);
  EXPECT_GT(f.altSegments[0].grade, 0);
  EXPECT_EQ(f.altClimbs, 1);
}

TEST(LapFork, MadeUpAlternativeIsFlatBesideAClimbingMainWay) {
  const MapLap lap = MapLap::build(straightRoad({split(0.225, 0.45)}, 600));
  const CourseFork& f = lap.forks.at(0);
  EXPECT_GT(f.mainAscent, 25);
  EXPECT_EQ(f.mainTitle, "HILLS");
  EXPECT_EQ(f.altTitle, "FLATS");
  ASSERT_EQ(f.altSegments.size(), 2u);
  EXPECT_EQ(f.altSegments[0].length, f.altSegments[1].length);
  // Main way: 100 m flat, 600 m up at 5 %, 200 m down at 5 %: 20 m.
  EXPECT_NEAR(rise(f.altSegments), 20, 1e-9);
  EXPECT_EQ(f.altClimbs, 0);
}

TEST(LapFork, MadeUpLengthFollowsTheDrawingButIsAtLeast400Metres) {
  // Without alt points the branch runs straight along the road: 15 % of the
  // drawing is 600 m; 5 % would be 200 m and is raised to 400.
  const MapLap wide = MapLap::build(straightRoad({split(0.1, 0.25)}));
  EXPECT_NEAR(wide.forks.at(0).altLength, 600, 1e-9);
  const MapLap narrow = MapLap::build(straightRoad({split(0.1, 0.15)}));
  EXPECT_NEAR(narrow.forks.at(0).altLength, 400, 1e-9);
}

TEST(LapFork, ShortcutGradeFollowsTheSeed) {
  struct Case {
    int index;
    int fork;
    double grade;
  };
  // seed = index × 31 + forks made before.
  const Case cases[] = {{0, 0, 5.5}, {0, 1, 6.1}, {1, 0, 6.1}, {2, 0, 6.7}, {3, 0, 5.5}};
  for (const Case& c : cases) {
    const MapLap lap =
        MapLap::build(straightRoad({split(0.025, 0.1), split(0.025, 0.1)}, 400, c.index));
    const auto& alt = lap.forks.at(static_cast<std::size_t>(c.fork)).altSegments;
    EXPECT_DOUBLE_EQ(alt.at(1).grade, c.grade) << c.index << "/" << c.fork;
    EXPECT_DOUBLE_EQ(alt.at(3).grade, -(0.36 * 400 * c.grade) / (0.32 * 400));
  }
}

TEST(LapFork, GivenLegsMatchTheMainRiseAndKeepTheirNames) {
  // Main way 1000 → 1400 m climbs 20 m.
  RouteDesign d = straightRoad({split(0.25, 0.35, {{0.4, 0.3}},
                                      {Leg::flat(200, 1), Leg::up(300, 8, "Steep"),
                                       Leg::flat(100, 0)},
                                      "Col de l'étoile")});
  d.streets = {{0, "Flat Road"}, {0.2, "Hauptstraße"}, {0.5, "Far Lane"}};
  const MapLap lap = MapLap::build(d);
  const CourseFork& f = lap.forks.at(0);
  EXPECT_EQ(f.start, 1000);
  EXPECT_EQ(f.mainLength, 400);
  ASSERT_EQ(f.altSegments.size(), 3u);
  // Rise 2 + 24 = 26 m against 20: the flat legs lose 6 m over 300 m.
  EXPECT_THAT(grades(f.altSegments), ElementsAre(1 + (20.0 - 26) / 300 * 100, 8,
                                                 0 + (20.0 - 26) / 300 * 100));
  EXPECT_NEAR(rise(f.altSegments), 20, 1e-9);
  EXPECT_EQ(f.altSegments[1].label, "Steep");
  EXPECT_FALSE(f.altSegments[0].label.has_value());
  EXPECT_EQ(f.altLength, 600);
  EXPECT_NEAR(f.altAscent, 24, 1e-9);
  EXPECT_EQ(f.mainTitle, "HAUPTSTRASSE");
  EXPECT_EQ(f.altTitle, "COL DE L'ÉTOILE");
  EXPECT_EQ(f.altSide, -1);  // (0.4, 0.3) lies at lower y than the road
}

TEST(LapFork, GivenLegsWithoutAFlatRoadLegCorrectOnTheLongest) {
  const MapLap lap = MapLap::build(straightRoad(
      {split(0.25, 0.35, {}, {Leg::up(250, 4), Leg::sprint(400, "Dash"), Leg::up(250, 3)})}));
  const CourseFork& f = lap.forks.at(0);
  // Rise 10 + 0 + 7.5 against 20: the 400 m sprint (longest) takes 2.5 m.
  EXPECT_THAT(grades(f.altSegments), ElementsAre(4, 0 + 2.5 / 400 * 100, 3));
  EXPECT_EQ(f.altSegments[1].kind, Segment::Kind::effort);
  EXPECT_EQ(f.altSegments[1].label, "Dash");
  EXPECT_EQ(f.mainTitle, "FLATS");  // no street: the fallback for 20 m
  EXPECT_EQ(f.altTitle, "FLATS");
}

TEST(LapFork, SideOfTheAlternative) {
  struct Case {
    const char* name;
    std::vector<Double2> alt;
    int side;
  };
  const Case cases[] = {
      {"higher y", {{0.35, 0.7}}, 1},
      {"lower y", {{0.35, 0.3}}, -1},
      {"no points: the main line's own midpoint, on the line", {}, -1},
  };
  for (const Case& c : cases) {
    const MapLap lap = MapLap::build(straightRoad({split(0.25, 0.35, c.alt)}));
    EXPECT_EQ(lap.forks.at(0).altSide, c.side) << c.name;
    EXPECT_EQ(lap.forks.at(0).leftIsAlt(), c.side < 0) << c.name;
  }
}

TEST(LapFork, ClimbCountNeedsLengthAndSteepness) {
  const auto seg = [](double length, double grade) {
    Segment s;
    s.length = length;
    s.grade = grade;
    return s;
  };
  struct Case {
    const char* name;
    std::vector<Segment> segments;
    int climbs;
  };
  const Case cases[] = {
      {"none", {}, 0},
      {"250 m at 2.5 %", {seg(250, 2.5)}, 1},
      {"249 m at 8 %", {seg(249, 8)}, 0},
      {"two pieces make one run", {seg(150, 3), seg(150, 3)}, 1},
      {"1.5 % breaks a run", {seg(150, 3), seg(10, 1.5), seg(150, 3)}, 0},
      {"gentle pieces keep the average low", {seg(500, 1.6), seg(100, 6)}, 0},
      {"two climbs", {seg(300, 5), seg(100, -2), seg(300, 5)}, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(LapForks::climbCount(c.segments), c.climbs) << c.name;
}

TEST(LapFork, BranchProfileLeavesAndRejoinsTheMainRoad) {
  const MapLap lap = MapLap::build(straightRoad(
      {split(0.25, 0.35, {{0.4, 0.7}}, {Leg::flat(100, 0), Leg::up(300, 8), Leg::flat(300, 0)})}));
  const CourseFork& f = lap.forks.at(0);
  const RoadProfile& branch = lap.road.branches().at(f.id);
  const RoadProfile& main = lap.road.main();
  EXPECT_NEAR(branch.elevation(0), main.elevation(f.start), 1e-6);
  EXPECT_NEAR(branch.elevation(f.altLength), main.elevation(f.start + f.mainLength), 1e-6);
  EXPECT_GT(branch.elevation(400), main.elevation(f.start + 200) + 5);

  // The alternative course rides it.
  const Course& alt = lap.altCourses.at(f.id);
  EXPECT_EQ(alt.place(f.start + 350).line, f.id);
  EXPECT_NEAR(alt.elevation(f.start + 350), branch.elevation(350) + Course::startElevation, 1e-9);
  EXPECT_DOUBLE_EQ(alt.totalLength(), lap.length + f.altLength - f.mainLength);
}

}  // namespace
}  // namespace rivok
