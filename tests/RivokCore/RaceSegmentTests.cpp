#include "RivokCore/Course/RaceSegment.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include "RivokPlatform/Storage/JsonRecord.hpp"
#include "Support/LocalizedTexts.hpp"
#include "Support/RecordErrors.hpp"

#include <optional>
#include <string>
#include <vector>

#include "RivokCore/Course/Course.hpp"

namespace rivok {
namespace {

using Kind = Segment::Kind;
using ::testing::HasSubstr;

Segment raceSeg(Kind kind, double length, double grade = 0, double targetPct = 0.7,
                std::optional<int> rep = std::nullopt, std::optional<std::string> label = std::nullopt) {
  Segment s;
  s.kind = kind;
  s.length = length;
  s.grade = grade;
  s.targetPct = targetPct;
  s.estDuration = length / 8;
  s.rep = rep;
  s.label = std::move(label);
  return s;
}

Course raceCourse(std::vector<Segment> segments, CourseRequest request = {},
                  std::vector<CourseFork> forks = {}, std::optional<LapRoad> road = std::nullopt) {
  return Course("Test", "", std::move(request), std::move(segments), std::move(forks),
                std::move(road));
}

std::vector<std::pair<RaceSegment::Kind, double>> timed(const Course& course) {
  std::vector<std::pair<RaceSegment::Kind, double>> out;
  for (const RaceSegment& s : course.raceSegments()) out.emplace_back(s.kind, s.length());
  return out;
}

TEST(RaceSegment, ClimbsOfAtLeast500MetresAreTimed) {
  const auto kom = RaceSegment::Kind::kom;
  const Course course =
      raceCourse({raceSeg(Kind::flat, 500), raceSeg(Kind::climb, 500, 5), raceSeg(Kind::flat, 500),
                  raceSeg(Kind::climb, 499.9, 5), raceSeg(Kind::flat, 500)});
  ASSERT_EQ(course.climbCount(), 2);
  EXPECT_EQ(timed(course), (std::vector<std::pair<RaceSegment::Kind, double>>{{kom, 500}}));
}

TEST(RaceSegment, SprintRules) {
  struct Case {
    const char* name;
    std::vector<Segment> segments;
    bool timed;
  };
  const Case cases[] = {
      {"1500 m at threshold", {raceSeg(Kind::flat, 100), raceSeg(Kind::effort, 1500, 0, 1.0)}, true},
      {"1500.1 m", {raceSeg(Kind::flat, 100), raceSeg(Kind::effort, 1500.1, 0, 1.0)}, false},
      {"a repeat", {raceSeg(Kind::flat, 100), raceSeg(Kind::effort, 300, 0, 1.3, 1)}, false},
      {"at 0.95", {raceSeg(Kind::flat, 100), raceSeg(Kind::effort, 300, 0, 0.95)}, false},
      {"before the race start",
       {raceSeg(Kind::effort, 300, 0, 1.3), raceSeg(Kind::warmup, 100), raceSeg(Kind::flat, 100)},
       false},
      {"right at the race start", {raceSeg(Kind::warmup, 100), raceSeg(Kind::effort, 300, 0, 1.3)}, true},
  };
  for (const Case& c : cases) {
    const auto segments = raceCourse(c.segments).raceSegments();
    EXPECT_EQ(segments.size(), c.timed ? 1u : 0u) << c.name;
    if (!segments.empty()) {
      EXPECT_EQ(segments[0].kind, RaceSegment::Kind::sprint) << c.name;
    }
  }
}

TEST(RaceSegment, TakesTheFeaturesIdAndName) {
  const Course course =
      raceCourse({raceSeg(Kind::flat, 100), raceSeg(Kind::climb, 100, 5),  // feature 0, dropped
                  raceSeg(Kind::flat, 100), raceSeg(Kind::climb, 600, 5, 0.9, std::nullopt, "Col du Test"),
                  raceSeg(Kind::flat, 100), raceSeg(Kind::climb, 600, 5), raceSeg(Kind::flat, 100),
                  raceSeg(Kind::effort, 200, 0, 1.4)});
  const auto segments = course.raceSegments();
  ASSERT_EQ(segments.size(), 3u);
  EXPECT_EQ(segments[0], (RaceSegment{1, RaceSegment::Kind::kom, "Col du Test", 300, 900}));
  EXPECT_EQ(segments[1].id, 2);
  EXPECT_EQ(segments[1].name, "Climb");
  EXPECT_EQ(segments[2].id, 3);
  EXPECT_EQ(segments[2].name, "Sprint");
}

using RaceSegmentTexts = ::rivok::testing::LocalizedTextsTest;

TEST_F(RaceSegmentTexts, GenericNamesAreLookedUp) {
  const Course course = raceCourse({raceSeg(Kind::flat, 100), raceSeg(Kind::climb, 600, 5),
                                    raceSeg(Kind::flat, 100), raceSeg(Kind::effort, 200, 0, 1.4)});
  expectTexts({{[&] { return course.raceSegments()[0].name; }, "Climb"},
               {[&] { return course.raceSegments()[1].name; }, "Sprint"}});
}

TEST(RaceSegment, ResultIsPBOnlyWhenStrictlyFaster) {
  SegmentResult result{7, RaceSegment::Kind::kom, "Hill", 60.0, std::nullopt, std::nullopt,
                       std::nullopt, false};
  EXPECT_TRUE(result.isPB());
  result.previousBest = 60.0;
  EXPECT_FALSE(result.isPB());
  result.time = 59.99;
  EXPECT_TRUE(result.isPB());
}

TEST(RaceSegment, ResultJson) {
  SegmentResult full{3, RaceSegment::Kind::sprint, "Line", 12.5, 13.0, "Ann", 12.0, true};
  const Json json = full.toJson();
  EXPECT_EQ(json.dump(),
            R"({"id":3,"kind":"sprint","name":"Line","time":12.5,"previousBest":13.0,)"
            R"("leaderName":"Ann","leaderTime":12.0,"wonOverall":true})");
  EXPECT_EQ(SegmentResult::fromJson(RecordReader(json, "result")), full);

  const Json nulls = {{"id", 1},          {"kind", "kom"},        {"name", "x"},
                      {"time", 2},        {"previousBest", nullptr}, {"leaderName", nullptr},
                      {"wonOverall", false}};
  const SegmentResult read = SegmentResult::fromJson(RecordReader(nulls, "result"));
  EXPECT_FALSE(read.previousBest.has_value());
  EXPECT_FALSE(read.leaderTime.has_value());

  Json badKind = json;
  badKind["kind"] = "climb";
  EXPECT_THAT(::rivok::testing::recordErrorOf(
                  [&] { SegmentResult::fromJson(RecordReader(badKind, "result")); }),
              HasSubstr("result.kind"));
  Json missing = json;
  missing.erase("wonOverall");
  EXPECT_THAT(::rivok::testing::recordErrorOf(
                  [&] { SegmentResult::fromJson(RecordReader(missing, "result")); }),
              HasSubstr("result.wonOverall: missing"));
}

TEST(RaceSegment, SegmentPlaceWithoutLapRoadSkipsTakenBranches) {
  CourseFork taken;
  taken.id = 4;
  taken.start = 5000;
  taken.baseStart = 5000;
  taken.mainLength = 1000;
  taken.altLength = 1200;
  taken.tookAlt = true;
  CourseFork later = taken;
  later.id = 5;
  later.start = 9000;
  later.tookAlt = false;
  const Course course = raceCourse({raceSeg(Kind::flat, 10000)}, {}, {later, taken});
  EXPECT_EQ(course.segmentPlace(5300), (Course::SegmentPlace{4, 300}));
  EXPECT_EQ(course.segmentPlace(7000), (Course::SegmentPlace{-1, 6800}));
  EXPECT_EQ(course.segmentPlace(4000), (Course::SegmentPlace{-1, 4000}));
  EXPECT_EQ(course.segmentPlace(9500), (Course::SegmentPlace{-1, 9300}));
}

TEST(RaceSegment, RecordKeys) {
  const CourseRequest generated(CourseType::intervals, IntervalStyle::sweetSpot, 60,
                                Intensity::moderate, 18446744073709551615ull, "auto", false);
  EXPECT_EQ(raceCourse({}, generated).recordKey(), "intervals|sweetSpot|60|moderate|18446744073709551615");

  CourseRequest solo = generated;
  solo.mapID = "alps";
  solo.solo = SoloPlan();
  EXPECT_EQ(raceCourse({}, solo).recordKey(), "solo|ride|alps");
  solo.solo->mode = SoloMode::race;
  solo.solo->raceLaps = 3;
  EXPECT_EQ(raceCourse({}, solo).recordKey(), "solo|race|alps|3");
  solo.solo->mode = SoloMode::workout;
  solo.solo->workoutID = "vo2-5x3";
  EXPECT_EQ(raceCourse({}, solo).recordKey(), "solo|workout|vo2-5x3");
}

TEST(RaceSegment, SegmentKeysRoundAndWrapTheStation) {
  const CourseRequest request(CourseType::hilly, IntervalStyle::threshold, 45,
                              Intensity::moderate, 7, "auto", false);
  const Course generated = raceCourse({raceSeg(Kind::flat, 3000)}, request);
  const std::string base = "hilly|threshold|45|moderate|7";
  EXPECT_EQ(generated.segmentRecordKey({0, RaceSegment::Kind::kom, "", 1250, 1800}),
            base + "|seg@-1|1250");
  EXPECT_EQ(generated.segmentRecordKey({0, RaceSegment::Kind::kom, "", 1249.5, 1800}),
            base + "|seg@-1|1250");
  EXPECT_EQ(generated.segmentRecordKey({0, RaceSegment::Kind::kom, "", 1249.4999999, 1800}),
            base + "|seg@-1|1250");

  // Past the last laid-out lap a main-line station exceeds the lap and wraps.
  const Course lapped = raceCourse({}, request, {}, LapRoad(4000, RoadProfile({{4000, 0}}, true), {}, 0));
  ASSERT_EQ(lapped.lapStarts().back(), 8000);
  EXPECT_EQ(lapped.segmentRecordKey({0, RaceSegment::Kind::kom, "", 8250, 8300}),
            base + "|seg@-1|250");
}

}  // namespace
}  // namespace rivok
