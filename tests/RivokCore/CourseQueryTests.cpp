#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "RivokCore/Course/Course.hpp"
#include "RivokCore/Course/GradeTables.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"

namespace rivok {
namespace {

using Kind = Segment::Kind;
using ::testing::ElementsAre;

Segment querySeg(Kind kind, double length, double grade = 0, double targetPct = 0.7,
                 double estDuration = -1) {
  Segment s;
  s.kind = kind;
  s.length = length;
  s.grade = grade;
  s.targetPct = targetPct;
  s.estDuration = estDuration < 0 ? length / 8 : estDuration;
  return s;
}

Course queryCourse(std::vector<Segment> segments, std::vector<CourseFork> forks = {},
                   CourseRequest request = {}) {
  return Course("Test", "", std::move(request), std::move(segments), std::move(forks),
                std::nullopt);
}

CourseFork fork(int id, double start, double mainLength, std::vector<Segment> alt) {
  CourseFork f;
  f.id = id;
  f.start = start;
  f.baseStart = start;
  f.mainLength = mainLength;
  for (const Segment& s : alt) f.altLength += s.length;
  f.altSegments = std::move(alt);
  return f;
}

TEST(CourseQuery, SegmentIndexIsTheLastStartAtOrBefore) {
  const Course course =
      queryCourse({querySeg(Kind::flat, 100), querySeg(Kind::flat, 200), querySeg(Kind::flat, 50)});
  const std::pair<double, std::size_t> cases[] = {
      {100, 1}, {99.9, 0}, {-5, 0}, {0, 0}, {300, 2}, {10000, 2}, {NAN, 0}};
  for (const auto& [x, index] : cases) EXPECT_EQ(course.segmentIndex(x), index) << x;
  EXPECT_EQ(queryCourse({querySeg(Kind::flat, 10)}).segmentIndex(500), 0u);
  EXPECT_EQ(course.segment(150).length, 200);
}

TEST(CourseQuery, FeaturesContainTheirStartButNotTheirEnd) {
  const Course course = queryCourse(
      {querySeg(Kind::flat, 1000), querySeg(Kind::effort, 400, 0, 1.2), querySeg(Kind::flat, 600)});
  ASSERT_EQ(course.features().size(), 1u);
  EXPECT_TRUE(course.feature(1000).has_value());
  EXPECT_TRUE(course.feature(1399.9).has_value());
  EXPECT_FALSE(course.feature(1400).has_value());
  EXPECT_TRUE(course.nextFeature(999).has_value());
  EXPECT_FALSE(course.nextFeature(1000).has_value());
}

TEST(CourseQuery, NextForkIsTheNearestUndecidedOneUpTo1MetreBehind) {
  const std::vector<Segment> segments = {querySeg(Kind::flat, 2000), querySeg(Kind::flat, 500),
                                         querySeg(Kind::flat, 2000)};
  const Course course = queryCourse(segments, {fork(7, 4000, 300, {querySeg(Kind::flat, 300)}),
                                               fork(1, 2000, 500, {querySeg(Kind::flat, 600)}),
                                               fork(2, 2000, 500, {querySeg(Kind::flat, 700)})});
  ASSERT_TRUE(course.nextFork(2000.5).has_value());
  EXPECT_EQ(course.nextFork(2000.5)->id, 1);  // equal starts: the first in fork order
  EXPECT_EQ(course.nextFork(0)->id, 1);
  EXPECT_EQ(course.nextFork(2001.5)->id, 7);
  const Course decided = course.resolving(1, false).resolving(2, false);
  EXPECT_EQ(decided.nextFork(0)->id, 7);
  EXPECT_FALSE(decided.resolving(7, true).nextFork(0).has_value());
}

TEST(CourseQuery, RemainingTimeCountsWhatIsLeft) {
  const Course course =
      queryCourse({querySeg(Kind::flat, 100, 0, 0.7, 20), querySeg(Kind::flat, 0.5, 0, 0.7, 10),
                   querySeg(Kind::flat, 200, 0, 0.7, 40)});
  EXPECT_DOUBLE_EQ(course.remainingTime(-50), 70);
  EXPECT_DOUBLE_EQ(course.remainingTime(25), 15 + 10 + 40);
  // Within a segment of 1 m or less the ridden part is the metres themselves.
  EXPECT_DOUBLE_EQ(course.remainingTime(100.25), 10 * 0.75 + 40);
  EXPECT_DOUBLE_EQ(course.remainingTime(300.5), 0);
  EXPECT_DOUBLE_EQ(course.remainingTime(1e9), 0);
}

TEST(CourseQuery, EstimatedTrainingStress) {
  EXPECT_NEAR(queryCourse({querySeg(Kind::flat, 30000, 0, 1.0, 3600)}).estimatedTSS(), 100, 1e-9);
  EXPECT_EQ(queryCourse({}).estimatedTSS(), 0);
  // Half an hour at threshold and half an hour at 0.5: factor⁴ = (1 + 0.0625) / 2.
  const double factor = std::pow((1 + 0.0625) / 2, 0.25);
  EXPECT_NEAR(queryCourse({querySeg(Kind::flat, 1, 0, 1.0, 1800), querySeg(Kind::flat, 1, 0, 0.5, 1800)})
                  .estimatedTSS(),
              factor * factor * 100, 1e-9);
}

TEST(CourseQuery, GradeReadsTheProfileAndIsZeroWithout) {
  const Course course =
      queryCourse({querySeg(Kind::flat, 500), querySeg(Kind::climb, 500, 6), querySeg(Kind::flat, 500)});
  EXPECT_NEAR(course.grade(750), 6, 1e-6);
  EXPECT_NEAR(course.grade(100), 0, 1e-6);
  EXPECT_DOUBLE_EQ(course.grade(-100), course.grade(0));

  Json stored = course.toJson();
  stored.erase("ownProfile");
  const Course bare = Course::fromJson(RecordReader(stored, "course"));
  EXPECT_EQ(bare.grade(750), 0);
  EXPECT_EQ(bare.elevation(750), 40);
}

TEST(CourseQuery, TargetFollowsTheRoadForSoloRidesExceptEfforts) {
  const std::vector<Segment> segments = {querySeg(Kind::flat, 500), querySeg(Kind::climb, 500, 6, 0.9),
                                         querySeg(Kind::effort, 200, 6, 1.3), querySeg(Kind::flat, 500)};
  EXPECT_EQ(queryCourse(segments).targetPct(750), 0.9);

  CourseRequest race;
  race.solo = SoloPlan();
  race.solo->mode = SoloMode::race;
  const Course solo = queryCourse(segments, {}, race);
  EXPECT_DOUBLE_EQ(solo.targetPct(750),
                   CourseGenerator::roadPct(solo.grade(750), Kind::climb, SoloMode::race));
  EXPECT_EQ(solo.targetPct(1100), 1.3);

  race.solo->mode = SoloMode::workout;
  EXPECT_EQ(queryCourse(segments, {}, race).targetPct(750), 0.9);
}

TEST(CourseQuery, ResolvingSplicesTheAlternativeOnSegmentBoundaries) {
  const std::vector<Segment> segments = {querySeg(Kind::flat, 1000), querySeg(Kind::flat, 500),
                                         querySeg(Kind::flat, 1000), querySeg(Kind::flat, 1000)};
  const std::vector<Segment> alt = {querySeg(Kind::climb, 400, 5), querySeg(Kind::descent, 250, -5)};
  const Course course = queryCourse(segments, {fork(0, 1000.3, 500, alt), fork(1, 2500, 1000, alt)});

  const Course taken = course.resolving(0, true);
  EXPECT_EQ(taken.id(), course.id());
  EXPECT_EQ(taken.forks()[0].tookAlt, true);
  EXPECT_EQ(taken.segments().size(), 5u);
  EXPECT_EQ(taken.segments()[1], alt[0]);
  EXPECT_DOUBLE_EQ(taken.totalLength(), course.totalLength() + 150);
  EXPECT_DOUBLE_EQ(taken.forks()[1].start, 2650);
  EXPECT_DOUBLE_EQ(taken.forks()[1].baseStart, 2500);
  EXPECT_EQ(taken.climbCount(), 1);

  // Deciding the same fork again changes nothing.
  const Course again = taken.resolving(0, false);
  EXPECT_EQ(again.forks(), taken.forks());
  EXPECT_EQ(again.segments(), taken.segments());
  EXPECT_EQ(course.resolving(42, true).forks(), course.forks());

  // The fork's ends at the lap end count as a boundary.
  const Course atEnd = taken.resolving(1, true);
  EXPECT_EQ(atEnd.forks()[1].tookAlt, true);
  EXPECT_DOUBLE_EQ(atEnd.totalLength(), taken.totalLength() - 350);
}

TEST(CourseQuery, AlternativeOffTheBoundariesIsRecordedAsMain) {
  const std::vector<Segment> segments = {querySeg(Kind::flat, 1000), querySeg(Kind::flat, 500),
                                         querySeg(Kind::flat, 1000)};
  const Course course = queryCourse(segments, {fork(0, 1000.7, 500, {querySeg(Kind::flat, 900)})});
  const Course resolved = course.resolving(0, true);
  EXPECT_EQ(resolved.forks()[0].tookAlt, false);
  EXPECT_EQ(resolved.segments(), segments);
  EXPECT_EQ(resolved.totalLength(), 2500);
}

TEST(GradeTable, LookupsAreClampedAndLinear) {
  const std::pair<double, double> pct[] = {
      {-20, 0.48}, {-6, 0.48}, {-2, 0.56}, {0, 0.70}, {0.5, 0.72}, {9, 1.045}, {10, 1.06},
      {40, 1.06}};
  for (const auto& [grade, share] : pct) {
    EXPECT_NEAR(CourseGenerator::pctForGrade(grade), share, 1e-12) << grade;
  }
  const std::pair<double, double> grade[] = {
      {0.1, -2.0}, {0.5, -1.75}, {0.8, 1.75}, {1.05, 6.25}, {1.35, 9.75}, {2.0, 11.0}};
  for (const auto& [share, g] : grade) {
    EXPECT_NEAR(CourseGenerator::gradeForPct(share), g, 1e-12) << share;
  }
}

TEST(GradeTable, RoadPctByKindAndMode) {
  using CourseGenerator::roadPct;
  for (double g : {-10.0, 0.0, 12.0}) {
    EXPECT_EQ(roadPct(g, Kind::cooldown, SoloMode::race), 0.5);
    EXPECT_LE(roadPct(g, Kind::warmup, SoloMode::race), 0.62);
    EXPECT_LE(roadPct(g, Kind::climb, SoloMode::race), 1.15);
  }
  EXPECT_DOUBLE_EQ(roadPct(0, Kind::warmup, SoloMode::justRide), 0.62);
  EXPECT_DOUBLE_EQ(roadPct(-6, Kind::warmup, SoloMode::justRide), 0.48);
  EXPECT_DOUBLE_EQ(roadPct(0, Kind::flat, SoloMode::race), 0.70 * 1.06);
  EXPECT_DOUBLE_EQ(roadPct(0, Kind::flat, SoloMode::justRide), 0.70 * 0.97);
  EXPECT_DOUBLE_EQ(roadPct(10, Kind::climb, SoloMode::race), 1.1236);
  EXPECT_DOUBLE_EQ(roadPct(10, Kind::effort, SoloMode::race), 1.1236);
}

}  // namespace
}  // namespace rivok
