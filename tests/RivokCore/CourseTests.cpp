#include "RivokCore/Course/Course.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include "RivokPlatform/Storage/JsonRecord.hpp"
#include "Support/RecordErrors.hpp"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace rivok {
namespace {

using testing::recordErrorOf;

using Kind = Segment::Kind;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

Segment seg(Kind kind, double length, double grade = 0, std::optional<int> rep = std::nullopt,
            std::optional<std::string> label = std::nullopt) {
  Segment s;
  s.kind = kind;
  s.length = length;
  s.grade = grade;
  s.targetPct = 0.7;
  s.estDuration = length / 8;
  s.label = std::move(label);
  s.rep = rep;
  return s;
}

Course make(std::vector<Segment> segments, std::vector<CourseFork> forks = {},
            std::optional<LapRoad> road = std::nullopt) {
  return Course("Test", "sub", CourseRequest(), std::move(segments), std::move(forks),
                std::move(road));
}

LapRoad flatLap(double length, int forkCount = 0) {
  return LapRoad(length, RoadProfile({{length, 0}}, true), {}, forkCount);
}

CourseFork fork(int id, double start, double mainLength, double altLength,
                std::optional<bool> tookAlt = std::nullopt) {
  CourseFork f;
  f.id = id;
  f.start = start;
  f.baseStart = start;
  f.mainLength = mainLength;
  f.altLength = altLength;
  f.altSegments = {seg(Kind::flat, altLength)};
  f.tookAlt = tookAlt;
  return f;
}

// ---- the initialiser ----

TEST(Course, EmptyCourseHasOneSampleAndNothingElse) {
  const Course course = make({});
  EXPECT_TRUE(course.starts().empty());
  EXPECT_EQ(course.totalLength(), 0);
  EXPECT_EQ(course.raceStart(), 0);
  EXPECT_EQ(course.raceFinish(), 0);
  EXPECT_THAT(course.elevations(), ElementsAre(40.0));
  EXPECT_EQ(course.ascent(), 0);
  EXPECT_TRUE(course.features().empty());
  EXPECT_THAT(course.lapStarts(), ElementsAre(0.0));
  EXPECT_TRUE(course.lapForks().empty());
  EXPECT_TRUE(course.ownProfile().has_value());
}

TEST(Course, StartsTotalsAndLastSampleAtTheEnd) {
  const Course twelve = make({seg(Kind::flat, 7), seg(Kind::flat, 5)});
  EXPECT_THAT(twelve.starts(), ElementsAre(0.0, 7.0));
  EXPECT_EQ(twelve.totalLength(), 12);
  EXPECT_DOUBLE_EQ(twelve.estDuration(), 1.5);
  EXPECT_EQ(twelve.elevations().size(), 4u);  // 0, 5, 10, 12
  EXPECT_EQ(make({seg(Kind::flat, 10)}).elevations().size(), 3u);
}

TEST(Course, RaceBoundsFollowWarmupsAndCooldowns) {
  struct Case {
    const char* name;
    std::vector<Segment> segments;
    double raceStart;
    double raceFinish;
  };
  const Case cases[] = {
      {"none", {seg(Kind::flat, 100)}, 0, 100},
      {"warm-up later too",
       {seg(Kind::warmup, 100), seg(Kind::flat, 200), seg(Kind::warmup, 50), seg(Kind::flat, 10)},
       350, 360},
      {"two cool-downs",
       {seg(Kind::flat, 100), seg(Kind::cooldown, 50), seg(Kind::flat, 10),
        seg(Kind::cooldown, 20)},
       0, 100},
      {"all warm-up", {seg(Kind::warmup, 100), seg(Kind::warmup, 30)}, 130, 130},
  };
  for (const Case& c : cases) {
    const Course course = make(c.segments);
    EXPECT_EQ(course.raceStart(), c.raceStart) << c.name;
    EXPECT_EQ(course.raceFinish(), c.raceFinish) << c.name;
  }
}

TEST(Course, LapLayoutReachesPastTheEndByALap) {
  const Course course = make({seg(Kind::flat, 3000)}, {}, flatLap(1000));
  EXPECT_THAT(course.lapStarts(), ElementsAre(0.0, 1000.0, 2000.0, 3000.0, 4000.0, 5000.0));
  ASSERT_EQ(course.lapForks().size(), 5u);
  for (const auto& lap : course.lapForks()) EXPECT_TRUE(lap.empty());
  EXPECT_FALSE(course.ownProfile().has_value());
}

TEST(Course, OnlyATakenAlternativeMovesLaterLaps) {
  const std::vector<Segment> segments = {seg(Kind::flat, 2000)};
  for (std::optional<bool> took : {std::optional<bool>(), std::optional<bool>(false)}) {
    const Course course = make(segments, {fork(0, 400, 200, 500, took)}, flatLap(1000, 1));
    EXPECT_THAT(course.lapStarts(), ElementsAre(0.0, 1000.0, 2000.0, 3000.0, 4000.0));
  }
  // A later fork on lap 1 lists under lap 1; forks are sorted by baseStart.
  const Course taken =
      make(segments, {fork(1, 1400, 200, 500), fork(0, 400, 200, 500, true)}, flatLap(1000, 2));
  EXPECT_THAT(taken.lapStarts(), ElementsAre(0.0, 1300.0, 2300.0, 3300.0));
  ASSERT_GE(taken.lapForks().size(), 2u);
  EXPECT_THAT(taken.lapForks()[0], ElementsAre(1));
  EXPECT_THAT(taken.lapForks()[1], ElementsAre(0));
}

TEST(Course, LapLayoutStopsAtTheLapLimit) {
  // A lap of 1 m under a course of a million metres would need a million laps.
  const Course course = make({seg(Kind::flat, 1'000'000)}, {}, flatLap(1));
  EXPECT_EQ(course.lapForks().size(), Course::maxLaps);
  EXPECT_EQ(course.lapStarts().size(), Course::maxLaps + 1);
}

TEST(Course, NonFiniteLengthIsRefused) {
  EXPECT_THROW(make({seg(Kind::flat, INFINITY)}), std::invalid_argument);
}

TEST(Course, AscentAndElevationsFollowTheProfile) {
  const Course course = make({seg(Kind::flat, 200), seg(Kind::climb, 500, 4),
                              seg(Kind::flat, 200), seg(Kind::descent, 500, -4),
                              seg(Kind::flat, 200)});
  EXPECT_NEAR(course.ascent(), 20, 0.01);
  EXPECT_NEAR(course.maxElevation(), 60, 0.01);
  EXPECT_NEAR(course.minElevation(), 40, 0.01);
  EXPECT_DOUBLE_EQ(course.elevation(-50), course.elevation(0));
  EXPECT_DOUBLE_EQ(course.elevation(5000), course.elevation(course.totalLength()));
}

// ---- the feature rule ----

TEST(Course, FeatureRuleKeepsEffortsAndRealClimbs) {
  const Course course = make({
      seg(Kind::flat, 300),
      seg(Kind::climb, 240, 6, std::nullopt, "Short"),  // run 0: too short, dropped
      seg(Kind::flat, 300),
      seg(Kind::effort, 100, 0, 1, "Rep"),  // run 1
      seg(Kind::effort, 100, 0, 2),         // run 2: another rep
      seg(Kind::effort, 50),                // run 3 and its neighbour without rep
      seg(Kind::effort, 50),
      seg(Kind::flat, 300),
      seg(Kind::climb, 300, 5),  // run 4 and 5: a flat between climbs splits them
      seg(Kind::flat, 10),
      seg(Kind::climb, 200, 5),
      seg(Kind::climb, 200, 5, std::nullopt, "Col"),
      seg(Kind::flat, 300),
  });
  std::vector<int> ids;
  for (const CourseFeature& f : course.features()) ids.push_back(f.id);
  EXPECT_THAT(ids, ElementsAre(1, 2, 3, 4, 5));
  const auto& f = course.features();
  EXPECT_EQ(f[0].kind, CourseFeature::Kind::effort);
  EXPECT_EQ(f[0].name, "Rep");
  EXPECT_EQ(f[0].rep, 1);
  EXPECT_EQ(f[2].length(), 100);  // two rep-less efforts, one run
  EXPECT_DOUBLE_EQ(f[2].estDuration, 100.0 / 8);
  EXPECT_EQ(f[3].kind, CourseFeature::Kind::climb);
  EXPECT_FALSE(f[3].name.has_value());
  EXPECT_EQ(f[4].name, "Col");  // the first label of the run
  EXPECT_EQ(f[4].length(), 400);
  EXPECT_EQ(course.effortCount(), 3);
  EXPECT_EQ(course.climbCount(), 2);
}

TEST(Course, ClimbKeptFromTwoAndAHalfPerCentOver250Metres) {
  const auto climbFeatures = [](double length, double grade) {
    return make({seg(Kind::flat, 500), seg(Kind::climb, length, grade), seg(Kind::flat, 500)});
  };
  EXPECT_TRUE(climbFeatures(240, 6).features().empty());
  EXPECT_TRUE(climbFeatures(300, 2).features().empty());
  // The average is read from the smoothed elevation samples at both ends.
  const Course kept = climbFeatures(300, 3);
  ASSERT_EQ(kept.features().size(), 1u);
  const auto& e = kept.elevations();
  EXPECT_DOUBLE_EQ(kept.features()[0].avgGrade, (e[160] - e[100]) / 300 * 100);
  EXPECT_GE(kept.features()[0].avgGrade, 2.5);
}

// ---- place and elevation ----

TEST(Course, PlaceOnAndAroundATakenAlternative) {
  // Lap of 1000 m with a fork at 400 whose 500 m alternative replaces 200 m.
  const Course course = make({seg(Kind::flat, 2300)}, {fork(3, 400, 200, 500, true)},
                             flatLap(1000, 4));
  struct Case {
    double x;
    LapPosition expected;
  };
  const Case cases[] = {
      {399.9, {-1, 399.9}},   // just before the split
      {400, {3, 0}},          // exactly at the split
      {650, {3, 250}},        // on the alternative
      {900, {-1, 600}},       // rejoined: 300 m further on the main line
      {1299, {-1, 999}},      // the lap ends 300 m late
      {1300, {-1, 0}},        // lap 1 has no fork
      {1700, {-1, 400}},      // the fork lies on lap 0 only
  };
  for (const Case& c : cases) {
    const LapPosition at = course.place(c.x);
    EXPECT_EQ(at.line, c.expected.line) << c.x;
    EXPECT_NEAR(at.s, c.expected.s, 1e-9) << c.x;
  }
  EXPECT_EQ(make({seg(Kind::flat, 100)}).place(70), (LapPosition{-1, 70}));
}

TEST(Course, PlacePastTheLastLapBelongsToTheLastLap) {
  const Course course = make({}, {}, flatLap(1000));
  ASSERT_EQ(course.lapStarts().back(), 2000);
  EXPECT_EQ(course.place(2500), (LapPosition{-1, 1500}));
  EXPECT_EQ(course.place(-20), (LapPosition{-1, -20}));
}

TEST(Course, ElevationReadsTheBranchOfATakenFork) {
  RoadProfile main({{1000, 0}}, true);
  const RoadProfile branch =
      RoadProfile::branch({{100, 0}, {300, 10}, {100, 0}}, {{1000, 0}}, main, 400, 600);
  const LapRoad road(1000, main, {{0, branch}}, 1);
  const Course course = make({seg(Kind::flat, 2000)}, {fork(0, 400, 200, 500, true)}, road);
  EXPECT_NEAR(course.elevation(650), branch.elevation(250) + 40, 1e-9);
  EXPECT_GT(course.elevation(800), 60);
  EXPECT_NEAR(course.elevation(200), 40, 1e-9);
}

// ---- stored form ----

TEST(Course, RequestReadsDefaultsAndDropsAnUnreadableSoloPlan) {
  const Json empty = Json::object();
  EXPECT_EQ(CourseRequest::fromJson(RecordReader(empty, "request")), CourseRequest());

  const Json withBadSolo = {{"solo", 12}, {"type", "crit"}, {"seed", 99}};
  const CourseRequest read = CourseRequest::fromJson(RecordReader(withBadSolo, "request"));
  EXPECT_FALSE(read.solo.has_value());
  EXPECT_EQ(read.type, CourseType::crit);
  EXPECT_EQ(read.seed, 99u);

  CourseRequest request(CourseType::intervals, IntervalStyle::vo2, 60, Intensity::hard,
                        18446744073709551615ull, "alps", true);
  request.solo = SoloPlan();
  request.solo->mode = SoloMode::race;
  const Json stored = request.toJson();
  EXPECT_EQ(CourseRequest::fromJson(RecordReader(stored, "request")), request);
  EXPECT_EQ(std::hash<CourseRequest>{}(request),
            std::hash<CourseRequest>{}(CourseRequest::fromJson(RecordReader(stored, "r"))));
}

TEST(Course, RequestRefusesWrongTypesAndUnknownCases) {
  const std::pair<Json, const char*> cases[] = {
      {{{"type", "gravel"}}, "request.type"},
      {{{"intensity", 3}}, "request.intensity"},
      {{{"durationMin", "45"}}, "request.durationMin"},
      {{{"isLap", 1}}, "request.isLap"},
  };
  for (const auto& [json, field] : cases) {
    const Json& object = json;
    EXPECT_THAT(recordErrorOf([&] { CourseRequest::fromJson(RecordReader(object, "request")); }),
                HasSubstr(field));
  }
}

Course forkedLapCourse() {
  CourseFork f = fork(0, 400, 200, 500);
  f.mainTitle = "MAIN";
  f.altTitle = "ALT";
  f.u0 = 0.4;
  f.u1 = 0.6;
  RoadProfile main({{1000, 0}}, true);
  const RoadProfile branch = RoadProfile::branch({{500, 2}}, {{1000, 0}}, main, 400, 600);
  std::vector<Segment> segments = {seg(Kind::warmup, 400), seg(Kind::flat, 200),
                                   seg(Kind::climb, 300, 5, 2, "Hill"), seg(Kind::effort, 100)};
  segments[2].repCount = 3;
  return Course("Lap", "Lap · 1.0 km", CourseRequest(), segments, {f},
                LapRoad(1000, main, {{0, branch}}, 1))
      .resolving(0, true);
}

TEST(Course, StoredFormRoundTripsWithoutDerivingAgain) {
  const Course course = forkedLapCourse();
  ASSERT_EQ(course.forks()[0].tookAlt, true);
  Json json = course.toJson();
  EXPECT_FALSE(json.contains("ownProfile"));
  EXPECT_EQ(json["id"], course.id().text());

  const Course read = Course::fromJson(RecordReader(json, "course"));
  EXPECT_EQ(read.toJson(), json);
  EXPECT_EQ(read.id(), course.id());
  EXPECT_EQ(read.segments(), course.segments());
  EXPECT_EQ(read.features(), course.features());
  EXPECT_EQ(read.forks(), course.forks());
  EXPECT_EQ(read.road(), course.road());

  // A stored value is kept as written, even where deriving would differ.
  json["ascent"] = 1234.5;
  json["elevations"] = {1, 2};
  const Course kept = Course::fromJson(RecordReader(json, "course"));
  EXPECT_EQ(kept.ascent(), 1234.5);
  EXPECT_THAT(kept.elevations(), ElementsAre(1.0, 2.0));

  // Optional keys holding null read as absent.
  Json nulls = make({seg(Kind::flat, 10)}).toJson();
  nulls["road"] = nullptr;
  nulls["segments"][0]["label"] = nullptr;
  const Course fromNulls = Course::fromJson(RecordReader(nulls, "course"));
  EXPECT_FALSE(fromNulls.road().has_value());
  EXPECT_FALSE(fromNulls.segments()[0].label.has_value());
}

TEST(Course, CorruptStoredCoursesAreRefusedNamingTheField) {
  const Json good = forkedLapCourse().toJson();
  struct Case {
    const char* name;
    std::function<void(Json&)> corrupt;
    const char* message;
  };
  const Case cases[] = {
      {"starts out of order", [](Json& j) { j["starts"] = {0, 400, 300, 1000}; },
       "course.starts: not in ascending order"},
      {"a start missing", [](Json& j) { j["starts"].erase(3); },
       "course.starts: expected one start per segment"},
      {"start not a number", [](Json& j) { j["starts"][1] = "400"; }, "course.starts"},
      {"lap starts out of order", [](Json& j) { j["lapStarts"][1] = -5; },
       "course.lapStarts: not in ascending order"},
      {"lap starts not one more than laps", [](Json& j) { j["lapStarts"].erase(1); },
       "course.lapStarts: expected one lap start more"},
      {"no lap start", [](Json& j) { j["lapStarts"] = Json::array(); }, "course.lapStarts"},
      {"fork position out of range", [](Json& j) { j["lapForks"][0] = {1}; },
       "course.lapForks: names a fork"},
      {"negative fork position", [](Json& j) { j["lapForks"][0] = {-1}; }, "course.lapForks"},
      {"one profile height", [](Json& j) { j["road"]["main"]["heights"] = {0}; },
       "heights: fewer than two heights"},
      {"one branch height", [](Json& j) { j["road"]["branches"]["0"]["heights"] = {0}; },
       "heights: fewer than two heights"},
      {"negative segment length", [](Json& j) { j["segments"][1]["length"] = -1; },
       "course.segments[1].length: negative"},
      {"negative alternative length",
       [](Json& j) { j["forks"][0]["altSegments"][0]["length"] = -3; },
       "course.forks[0].altSegments[0].length: negative"},
      {"key missing", [](Json& j) { j.erase("elevations"); }, "course.elevations: missing"},
      {"fork u0 missing", [](Json& j) { j["forks"][0].erase("u0"); }, "course.forks[0].u0"},
      {"unknown kind", [](Json& j) { j["segments"][0]["kind"] = "sprint"; },
       "course.segments[0].kind"},
      {"not a UUID", [](Json& j) { j["id"] = "1234"; }, "course.id"},
  };
  for (const Case& c : cases) {
    Json json = good;
    c.corrupt(json);
    EXPECT_THAT(recordErrorOf([&] { Course::fromJson(RecordReader(json, "course")); }), HasSubstr(c.message))
        << c.name;
  }
}

TEST(Course, ValuesHashLikeTheyCompare) {
  const Course course = forkedLapCourse();
  const CourseFork a = course.forks()[0];
  CourseFork b = a;
  EXPECT_EQ(std::hash<CourseFork>{}(a), std::hash<CourseFork>{}(b));
  b.tookAlt.reset();
  EXPECT_NE(a, b);
  EXPECT_NE(std::hash<CourseFork>{}(a), std::hash<CourseFork>{}(b));
  Segment s = course.segments()[0];
  Segment t = s;
  t.grade = -0.0;
  s.grade = 0.0;
  EXPECT_EQ(s, t);
  EXPECT_EQ(std::hash<Segment>{}(s), std::hash<Segment>{}(t));
}

}  // namespace
}  // namespace rivok
