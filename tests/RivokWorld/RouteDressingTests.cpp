#include "RivokWorld/Route/RouteDressing.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "RivokCore/Course/Course.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"

namespace rivok::RouteDressing {
namespace {

using MarkKind = Overhead::Kind;

/// What a dressing test sets of a course; everything else is a flat road.
struct DressingSetup {
  double length = 20000;
  double raceStart = 0;
  double raceFinish = 20000;
  std::vector<CourseFeature> features;
  std::vector<CourseFork> forks;
  std::optional<double> lap;
  std::optional<SoloPlan> solo;
  bool isLap = false;

  DressingSetup withLength(double metres) const {
    return with([&](DressingSetup& s) { s.length = metres; });
  }
  DressingSetup withStart(double x) const {
    return with([&](DressingSetup& s) { s.raceStart = x; });
  }
  DressingSetup withFinish(double x) const {
    return with([&](DressingSetup& s) { s.raceFinish = x; });
  }
  DressingSetup withFeatures(std::vector<CourseFeature> list) const {
    return with([&](DressingSetup& s) { s.features = list; });
  }
  DressingSetup withForks(std::vector<CourseFork> list) const {
    return with([&](DressingSetup& s) { s.forks = list; });
  }
  DressingSetup withSolo(SoloPlan plan) const {
    return with([&](DressingSetup& s) { s.solo = plan; });
  }
  /// A lap course, with a lap road of this length when given.
  DressingSetup asLap(std::optional<double> road) const {
    return with([&](DressingSetup& s) {
      s.isLap = true;
      s.lap = road;
    });
  }

 private:
  template <class Edit>
  DressingSetup with(Edit edit) const {
    DressingSetup copy = *this;
    edit(copy);
    return copy;
  }
};

CourseFeature dressingFeature(CourseFeature::Kind kind, double start, double end, std::optional<int> rep = {},
                              std::optional<int> repCount = {}) {
  CourseFeature feature;
  feature.kind = kind;
  feature.start = start;
  feature.end = end;
  feature.rep = rep;
  feature.repCount = repCount;
  return feature;
}

CourseFork dressingFork(int id, double start, double mainLength = 400) {
  CourseFork fork;
  fork.id = id;
  fork.start = start;
  fork.baseStart = start;
  fork.mainLength = mainLength;
  fork.altLength = mainLength;
  return fork;
}

SoloPlan dressingPlan(SoloMode mode, bool powerUps = true) {
  SoloPlan plan;
  plan.mode = mode;
  plan.powerUps = powerUps;
  return plan;
}

// The stored form keeps every value as written, so a course with exactly
// these race bounds, features, forks and lap is read back from it.
Course dressingCourse(const DressingSetup& setup) {
  CourseRequest request;
  request.isLap = setup.isLap;
  request.solo = setup.solo;
  Segment flat;
  flat.length = setup.length;
  flat.targetPct = 0.6;
  flat.estDuration = setup.length / 8;
  Json stored = Course("Test", "", request, {flat}, {}, std::nullopt).toJson();
  stored["raceStart"] = setup.raceStart;
  stored["raceFinish"] = setup.raceFinish;
  stored["features"] = Json::array();
  for (const CourseFeature& feature : setup.features) stored["features"].push_back(feature.toJson());
  stored["forks"] = Json::array();
  for (const CourseFork& fork : setup.forks) stored["forks"].push_back(fork.toJson());
  if (setup.lap) stored["road"] = LapRoad(*setup.lap, RoadProfile(), {}, 0).toJson();
  return Course::fromJson(RecordReader(stored, "course"));
}

std::vector<Overhead> dressingMainMarks(const Course& course, const std::optional<Race>& race,
                                        const std::vector<CourseFork>& forks = {}) {
  return overheads(course, course.totalLength(), 0, false, true, forks, race);
}

TEST(RouteDressingTest, RacesFollowThePlanAndTheLap) {
  struct Case {
    std::string name;
    DressingSetup setup;
    std::optional<Race> solo, preview;
    std::vector<std::optional<Race>> possible;
  };
  const Race whole{300, 20000};
  const std::vector<Case> cases = {
      {"no plan", DressingSetup{}.withStart(300), whole, whole, {whole}},
      {"race plan",
       DressingSetup{}.withStart(300).withSolo(dressingPlan(SoloMode::race)),
       whole,
       whole,
       {whole}},
      {"just ride",
       DressingSetup{}.withStart(300).withSolo(dressingPlan(SoloMode::justRide)),
       {},
       {},
       {std::nullopt}},
      {"workout",
       DressingSetup{}.withStart(300).withSolo(dressingPlan(SoloMode::workout)),
       {},
       {},
       {std::nullopt}},
      // ⌈2501 / 2000⌉ = 2 laps; ⌈2501 / 3000⌉ = 1 lap.
      {"lap 2000",
       DressingSetup{}.withStart(0).asLap(2000),
       Race{0, 20000},
       {},
       {std::nullopt, Race{0, 4000}}},
      {"lap 3000",
       DressingSetup{}.withStart(0).asLap(3000),
       Race{0, 20000},
       {},
       {std::nullopt, Race{0, 3000}}},
      {"lap without road",
       DressingSetup{}.withStart(0).asLap(std::nullopt),
       Race{0, 20000},
       {},
       {std::nullopt, Race{0, 20000}}},
      {"lap with climbs",
       DressingSetup{}
           .withStart(0)
           .withFeatures({dressingFeature(CourseFeature::Kind::climb, 100, 400),
                          dressingFeature(CourseFeature::Kind::climb, 1000, 1800),
                          dressingFeature(CourseFeature::Kind::climb, 5000, 6000)})
           .asLap(3000),
       Race{0, 20000},
       {},
       {std::nullopt, Race{0, 3000}, Race{0, 1800}}},
  };
  for (const Case& c : cases) {
    const Course course = dressingCourse(c.setup);
    EXPECT_EQ(Race::solo(course), c.solo) << c.name;
    EXPECT_EQ(Race::preview(course), c.preview) << c.name;
    EXPECT_EQ(Race::possible(course), c.possible) << c.name;
  }
  std::unordered_set<Race> races{Race{1, 2}, Race{1, 2}, Race{2, 1}};
  EXPECT_EQ(races.size(), 2u);
}

TEST(RouteDressingTest, StartFinishAndFeatureMarks) {
  struct Case {
    std::string name;
    DressingSetup setup;
    std::optional<Race> race;
    std::vector<Overhead> want;
  };
  using FK = CourseFeature::Kind;
  const std::vector<Case> cases = {
      {"no race", {}, std::nullopt, {{MarkKind::line(), 4}}},
      {"start at 10 m", {}, Race{10, 2000}, {{MarkKind::raceStart(), 4}, {MarkKind::finish(), 2000}}},
      // The roll-out line 7 m before a race start at 11 m gives way to it.
      {"start at 11 m", {}, Race{11, 2000}, {{MarkKind::raceStart(), 11}, {MarkKind::finish(), 2000}}},
      {"start at 100 m",
       {},
       Race{100, 2000},
       {{MarkKind::rollOut(), 4}, {MarkKind::raceStart(), 100}, {MarkKind::finish(), 2000}}},
      {"2500 m race", {}, Race{0, 2500}, {{MarkKind::raceStart(), 4}, {MarkKind::finish(), 2500}}},
      {"2500.5 m race",
       {},
       Race{0, 2500.5},
       {{MarkKind::raceStart(), 4}, {MarkKind::flammeRouge(), 1500.5}, {MarkKind::finish(), 2500.5}}},
      // A finish beyond the stretch has no place; the start marks still stand.
      {"finish off the road",
       DressingSetup{}.withLength(3000),
       Race{100, 5000},
       {{MarkKind::rollOut(), 4}, {MarkKind::raceStart(), 100}}},
      {"finish at the very end",
       DressingSetup{}.withLength(3000),
       Race{0, 3000},
       {{MarkKind::raceStart(), 4}, {MarkKind::flammeRouge(), 2000}, {MarkKind::finish(), 2999.5}}},
      {"climbs of 499 and 500 m",
       DressingSetup{}.withFeatures(
           {dressingFeature(FK::climb, 1000, 1499), dressingFeature(FK::climb, 3000, 3500)}),
       std::nullopt,
       {{MarkKind::line(), 4}, {MarkKind::summit(1), 3500}}},
      {"efforts: repetitions only with their count",
       DressingSetup{}.withFeatures({dressingFeature(FK::effort, 1000, 1200),
                                     dressingFeature(FK::effort, 2000, 2100, 1),
                                     dressingFeature(FK::effort, 3000, 3100, 0, 4)}),
       std::nullopt,
       {{MarkKind::line(), 4}, {MarkKind::effort(0), 1000}, {MarkKind::effort(2), 3000}}},
      // Summit (60) beats effort (50) at 49.9 m; at 50 m both stand.
      {"49.9 m apart",
       DressingSetup{}.withFeatures(
           {dressingFeature(FK::effort, 1000, 1100), dressingFeature(FK::climb, 450.1, 1049.9)}),
       std::nullopt,
       {{MarkKind::line(), 4}, {MarkKind::summit(1), 1049.9}}},
      {"50 m apart",
       DressingSetup{}.withFeatures(
           {dressingFeature(FK::effort, 1000, 1100), dressingFeature(FK::climb, 450, 1050)}),
       std::nullopt,
       {{MarkKind::line(), 4}, {MarkKind::effort(0), 1000}, {MarkKind::summit(1), 1050}}},
      // Equal priorities: the smaller s wins.
      {"equal priority",
       DressingSetup{}.withFeatures(
           {dressingFeature(FK::effort, 1040, 1100), dressingFeature(FK::effort, 1000, 1100)}),
       std::nullopt,
       {{MarkKind::line(), 4}, {MarkKind::effort(1), 1000}}},
  };
  for (const Case& c : cases) {
    const Course course = dressingCourse(c.setup);
    EXPECT_EQ(dressingMainMarks(course, c.race), c.want) << c.name;
  }
}

TEST(RouteDressingTest, WrappingSideStretchesAndEmptyLengths) {
  using FK = CourseFeature::Kind;
  const Course course = dressingCourse(DressingSetup{}.withLength(20000).withFeatures(
      {dressingFeature(FK::effort, 10, 100), dressingFeature(FK::effort, 4980, 5100),
       dressingFeature(FK::effort, 7000, 7100)}));
  // On a 5000 m loop 10 and 4980 are 30 m apart: the smaller s stands.
  EXPECT_EQ(overheads(course, 5000, 0, true, false, {}, std::nullopt),
            (std::vector<Overhead>{{MarkKind::effort(0), 10}}));
  // A side stretch uses only the features starting on it, placed from its offset.
  EXPECT_EQ(overheads(course, 3000, 4500, false, false, {}, std::nullopt),
            (std::vector<Overhead>{{MarkKind::effort(1), 480}, {MarkKind::effort(2), 2500}}));
  EXPECT_EQ(overheads(course, 20000, 0, true, false, {}, std::nullopt).size(), 3u);
  for (double length : {0.0, -5.0}) {
    EXPECT_TRUE(overheads(course, length, 0, true, true, {}, Race{0, 100}).empty()) << length;
  }
}

TEST(RouteDressingTest, ForkGantriesTryTheirPositionsInOrder) {
  using FK = CourseFeature::Kind;
  const Course course =
      dressingCourse(DressingSetup{}.withFeatures({dressingFeature(FK::effort, 2830, 2900)}));
  const std::vector<CourseFork> forks = {
      dressingFork(3, 1000),  // 830 is free
      dressingFork(4, 3000),  // 2830 is taken by the effort; 2780 is 50 m off it
      dressingFork(5, 150),   // every trial is off the road or near the start line
      dressingFork(6, 6000),
  };
  EXPECT_EQ(dressingMainMarks(course, std::nullopt, forks),
            (std::vector<Overhead>{{MarkKind::line(), 4},
                                   {MarkKind::fork(3), 830},
                                   {MarkKind::fork(4), 2780},
                                   {MarkKind::effort(0), 2830},
                                   {MarkKind::fork(6), 5830}}));
  EXPECT_TRUE((Overhead{MarkKind::fork(3), 1}).isGantry());
  EXPECT_FALSE((Overhead{MarkKind::summit(3), 1}).isGantry());
  EXPECT_NE(MarkKind::fork(3), MarkKind::fork(4));
  EXPECT_NE(MarkKind::fork(3), MarkKind::summit(3));
}

TEST(RouteDressingTest, PowerUpGates) {
  using FK = CourseFeature::Kind;
  struct Case {
    std::string name;
    DressingSetup setup;
    std::vector<double> want;
  };
  const std::vector<Case> cases = {
      {"no plan", DressingSetup{}.withStart(0).withFinish(9000), {1200, 3700, 6200}},
      {"race with power-ups",
       DressingSetup{}.withFinish(9000).withSolo(dressingPlan(SoloMode::race)),
       {1200, 3700, 6200}},
      {"race without power-ups",
       DressingSetup{}.withFinish(9000).withSolo(dressingPlan(SoloMode::race, false)),
       {}},
      {"just ride", DressingSetup{}.withFinish(9000).withSolo(dressingPlan(SoloMode::justRide)), {}},
      {"too short", DressingSetup{}.withStart(100).withFinish(2000), {}},
      // Efforts every 60 m keep the gate moving; after four moves it stays
      // put although 1440 is marked too.
      {"moved 240 m",
       DressingSetup{}.withFinish(4000).withFeatures(
           {dressingFeature(FK::effort, 1200, 1210), dressingFeature(FK::effort, 1260, 1270),
            dressingFeature(FK::effort, 1320, 1330), dressingFeature(FK::effort, 1380, 1390),
            dressingFeature(FK::effort, 1440, 1450)}),
       {1440}},
      {"moved once",
       DressingSetup{}.withFinish(4000).withFeatures({dressingFeature(FK::effort, 1180, 1190)}),
       {1260}},
      // A gate inside a fork's stretch (widened by 50 m) is dropped.
      {"on a fork", DressingSetup{}.withFinish(9000).withForks({dressingFork(0, 3000, 651)}), {1200, 6200}},
      {"at a fork's widened end",
       DressingSetup{}.withFinish(9000).withForks({dressingFork(0, 3000, 650)}),
       {1200, 3700, 6200}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(powerUpGates(dressingCourse(c.setup)), c.want) << c.name;
  }
  // On a lap the marks are measured at the gate's place on the lap: an effort
  // at 4200 stands at 1200 of a 3000 m lap and moves the first gate, and the
  // finish at 9000 stands at the lap's start.
  const Course lapped = dressingCourse(
      DressingSetup{}.withFinish(9000).withFeatures({dressingFeature(FK::effort, 4200, 4210)}).asLap(3000));
  EXPECT_EQ(powerUpGates(lapped), (std::vector<double>{1260, 3700, 6200}));
}

}  // namespace
}  // namespace rivok::RouteDressing
