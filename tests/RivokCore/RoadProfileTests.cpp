#include "RivokCore/Course/RoadProfile.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include "RivokPlatform/Storage/JsonRecord.hpp"
#include "Support/RecordErrors.hpp"

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "RivokCore/Course/LapRoad.hpp"

namespace rivok {
namespace {

using testing::recordErrorOf;

using RoadRun = RoadProfile::Run;
using Runs = std::vector<RoadRun>;
using ::testing::HasSubstr;

// A lap with a climb, a descent and a false flat; it gains 2 m per lap.
const Runs kLap = {{400, 2}, {300, -3}, {300, 1}};

// ---- building ----

TEST(RoadProfile, BuildSizesLengthAndRise) {
  struct Case {
    const char* name;
    Runs runs;
    bool loop;
    std::size_t heights;
    double length;
    double rise;
  };
  const Case cases[] = {
      {"one run", {{100, 5}}, false, 29, 100, 5},
      {"no runs", {}, false, 9, 0, 0},
      {"no runs, loop", {}, true, 9, 0, 0},
      {"length not a multiple of 5", {{101, 0}}, false, 30, 101, 0},
      {"long loop", {{1000, 1}}, true, 209, 1000, 10},
      {"balanced loop", {{100, 5}, {100, -5}}, true, 49, 200, 0},
      {"mixed lap", kLap, true, 209, 1000, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RoadProfile profile(c.runs, c.loop);
    EXPECT_EQ(profile.heights().size(), c.heights);
    EXPECT_EQ(profile.length(), c.length);
    EXPECT_NEAR(profile.rise(), c.rise, 1e-12);
    EXPECT_EQ(profile.isLoop(), c.loop);
    // Heights are relative to the start.
    EXPECT_EQ(profile.heights()[4], 0.0);
  }
}

TEST(RoadProfile, NoRunsIsFlatEverywhere) {
  const RoadProfile profile(Runs{}, false);
  EXPECT_EQ(profile.heights(), std::vector<double>(9, 0.0));
  EXPECT_EQ(profile, RoadProfile());
  for (double s : {-1000.0, 0.0, 7.5, 1000.0}) EXPECT_EQ(profile.elevation(s), 0.0);
}

TEST(RoadProfile, ConstantGradeKeepsItsSlopeThroughSmoothingAndBeyondTheTable) {
  const RoadProfile profile({{100, 5}}, false);
  for (std::size_t k = 0; k < profile.heights().size(); ++k) {
    EXPECT_NEAR(profile.heights()[k], (static_cast<double>(k) - 4) * 0.25, 1e-12) << k;
  }
  struct Case {
    double s;
    double height;
  };
  // Inside, between samples, at both ends of the table (-20 m, 120 m) and past them.
  const Case cases[] = {{-100, -5}, {-20, -1}, {-17.5, -0.875}, {0, 0},   {2.5, 0.125},
                        {50, 2.5},  {99, 4.95}, {120, 6},        {300, 15}};
  for (const Case& c : cases) {
    EXPECT_NEAR(profile.elevation(c.s), c.height, 1e-12) << c.s;
    EXPECT_NEAR(profile.grade(c.s), 5, 1e-9) << c.s;
  }
}

TEST(RoadProfile, LeadInAndLeadOutShapeTheEnds) {
  // Without them the road continues the first and last grades: flat all along.
  const RoadProfile plain({{200, 0}}, false);
  EXPECT_EQ(plain.elevation(-20), 0.0);
  EXPECT_EQ(plain.elevation(220), 0.0);

  // A climb before and a drop after reach 60 m into the smoothed table.
  const RoadProfile shaped({{200, 0}}, false, Runs{{80, 10}}, Runs{{80, -10}});
  EXPECT_LT(shaped.elevation(-20), 0.0);
  EXPECT_LT(shaped.elevation(220), shaped.elevation(100));
  // 60 m inside both ends the smoothing sees only the flat run.
  EXPECT_NEAR(shaped.elevation(60), shaped.elevation(100), 1e-12);
  EXPECT_NEAR(shaped.elevation(140), shaped.elevation(100), 1e-12);
  EXPECT_GT(shaped.elevation(20), shaped.elevation(0));

  // An empty list is flat road, not "absent": it does not continue the run's grade.
  const RoadProfile climb({{200, 5}}, false);
  const RoadProfile flatBefore({{200, 5}}, false, Runs{}, std::nullopt);
  EXPECT_NEAR(climb.elevation(-20), -1, 1e-12);
  EXPECT_GT(flatBefore.elevation(-20), -1 + 0.1);

  // Road shorter than the lead is padded with its outer grade.
  const Runs runs = {{200, 0}};
  EXPECT_EQ(RoadProfile(runs, false, Runs{{30, 10}}, Runs{{20, -4}}),
            RoadProfile(runs, false, Runs{{80, 10}}, Runs{{80, -4}}));
  const RoadProfile shortLoop({{50, 4}}, true);
  EXPECT_NEAR(shortLoop.elevation(25), 1, 1e-12);
  EXPECT_NEAR(shortLoop.elevation(-20), -0.8, 1e-12);
  EXPECT_NEAR(shortLoop.heights().back(), 70 * 0.04, 1e-12);  // table ends at 70 m
}

TEST(RoadProfile, StoredTableInterpolatesAndExtendsItsEndPairs) {
  // Samples at -20, -15, -10 and -5 m.
  const RoadProfile profile = RoadProfile::fromStored(0, false, {1, 3, 0, 4}, 0);
  struct Case {
    double s;
    double height;
  };
  const Case cases[] = {
      {-30, -3},   // before: slope of the first pair
      {-20, 1},    {-17.5, 2}, {-15, 3}, {-12.5, 1.5}, {-7.5, 2},
      {-5, 4},     // last sample
      {0, 8},      // after: slope of the last pair
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(profile.elevation(c.s), c.height) << c.s;
  // Over -25 (extended: -1) to -5 (4).
  EXPECT_DOUBLE_EQ(profile.grade(-15), 25);
}

TEST(RoadProfile, TooShortStoredTablesReadFlat) {
  EXPECT_EQ(RoadProfile::fromStored(10, false, {}, 0).elevation(5), 0.0);
  EXPECT_EQ(RoadProfile::fromStored(10, false, {3}, 0).elevation(-50), 3.0);
  EXPECT_EQ(RoadProfile::fromStored(10, true, {3}, 2).elevation(25), 7.0);
}

TEST(RoadProfile, NonFiniteDistancesGiveNaNNotACrash) {
  const RoadProfile profile(kLap, true);
  EXPECT_TRUE(std::isnan(profile.elevation(std::numeric_limits<double>::quiet_NaN())));
  const RoadProfile line({{100, 5}}, false);
  EXPECT_TRUE(std::isnan(line.elevation(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_EQ(line.elevation(std::numeric_limits<double>::infinity()),
            std::numeric_limits<double>::infinity());
}

// ---- loops ----

TEST(RoadProfile, LoopClimbsByItsRiseEachLapWithoutAStep) {
  const RoadProfile profile({{1000, 1}}, true);
  EXPECT_NEAR(profile.elevation(1500), profile.elevation(500) + 10, 1e-9);
  EXPECT_NEAR(profile.elevation(-500), profile.elevation(500) - 10, 1e-9);
  EXPECT_NEAR(profile.elevation(1000 - 1e-6), profile.elevation(1000 + 1e-6), 1e-6);
  EXPECT_NEAR(profile.grade(1000), 1, 1e-9);
  EXPECT_NEAR(profile.grade(0), 1, 1e-9);
}

TEST(RoadProfile, BalancedLoopRepeatsAndSoftensItsPeak) {
  const RoadProfile profile({{100, 5}, {100, -5}}, true);
  // 5 m up and down, but the ±60 m of smoothing leaves 37/13 m at the top.
  EXPECT_NEAR(profile.elevation(100), 2.85, 0.005);
  EXPECT_NEAR(profile.elevation(100), 37.0 / 13.0, 1e-12);
  EXPECT_NEAR(profile.elevation(0), 0, 1e-12);
  for (double s = -40; s <= 240; s += 7.5) {
    EXPECT_NEAR(profile.elevation(s + 200), profile.elevation(s), 1e-12) << s;
    EXPECT_NEAR(profile.elevation(100 + s), profile.elevation(100 - s), 1e-12) << s;
    EXPECT_LE(profile.elevation(s), profile.elevation(100) + 1e-12) << s;
  }
  // The loop leads in with its own tail: the table before 0 mirrors the descent.
  EXPECT_NEAR(profile.heights()[0], profile.elevation(180), 1e-12);
}

// ---- cutting runs ----

TEST(RoadProfile, RunsCutsAStretchOfTheChainAsALoop) {
  const Runs chain = {{100, 2}, {50, -3}};
  struct Case {
    const char* name;
    double from;
    double to;
    Runs expected;
  };
  const Case cases[] = {
      {"across a joint", 120, 180, {{30, -3}, {30, 2}}},
      {"before 0 wraps", -20, 0, {{20, -3}}},
      {"inside one run", 10, 60, {{50, 2}}},
      {"more than a lap", 140, 310, {{10, -3}, {100, 2}, {50, -3}, {10, 2}}},
      {"from a joint", 100, 150, {{50, -3}}},
      {"empty stretch", 10, 10, {}},
      {"reversed stretch", 20, 10, {}},
      {"shorter than the tolerance", 10, 10 + 1e-10, {}},
      {"NaN end", 0, std::numeric_limits<double>::quiet_NaN(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Runs pieces = RoadProfile::runs(chain, c.from, c.to);
    ASSERT_EQ(pieces.size(), c.expected.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_NEAR(pieces[i].length, c.expected[i].length, 1e-9) << i;
      EXPECT_EQ(pieces[i].grade, c.expected[i].grade) << i;
    }
  }
  EXPECT_TRUE(RoadProfile::runs({}, 0, 100).empty());
}

TEST(RoadProfile, RunsFarFromTheStartEndsInsteadOfSpinning) {
  // Past ~1e17 a step of one run no longer moves the position.
  const Runs pieces = RoadProfile::runs({{100, 2}, {50, -3}}, 1e17, 1e17 + 1000);
  EXPECT_LE(pieces.size(), 20u);
}

// ---- branches ----

TEST(RoadProfile, BranchOfTheSameRoadReproducesTheMainRoad) {
  const RoadProfile main(kLap, true);
  const Runs same = RoadProfile::runs(kLap, 300, 650);
  const RoadProfile branch = RoadProfile::branch(same, kLap, main, 300, 650);
  EXPECT_EQ(branch.length(), 350);
  for (std::size_t k = 0; k < branch.heights().size(); ++k) {
    const double n = (static_cast<double>(k) - 4) * 5;
    EXPECT_NEAR(branch.heights()[k], main.elevation(300 + n), 1e-9) << k;
  }
}

TEST(RoadProfile, BranchJoinsTheMainRoadAtBothEnds) {
  const RoadProfile main(kLap, true);
  struct Case {
    const char* name;
    Runs alt;
    double start;
    double rejoin;
    bool startsOnMain;  // an alternative shorter than 150 m carries part of the offset
  };
  const Case cases[] = {
      {"long climb over a hill", {{200, 6}, {150, -2}}, 300, 650, true},
      {"flat bypass of the climb", {{250, 0}}, 100, 350, true},
      {"across the lap line", {{180, 4}, {90, -5}}, 900, 1100, true},
      {"short cut", {{100, -1}}, 200, 400, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RoadProfile branch = RoadProfile::branch(c.alt, kLap, main, c.start, c.rejoin);
    const RoadProfile plain(c.alt, false);
    const double lb = plain.length();
    EXPECT_EQ(branch.length(), lb);
    EXPECT_FALSE(branch.isLoop());
    EXPECT_EQ(branch.rise(), 0.0);
    EXPECT_EQ(branch.heights().size(), plain.heights().size());

    EXPECT_NEAR(branch.elevation(lb), main.elevation(c.rejoin), 1e-9);
    if (c.startsOnMain) {
      EXPECT_NEAR(branch.elevation(0), main.elevation(c.start), 1e-9);
    } else {
      EXPECT_GT(std::abs(branch.elevation(0) - main.elevation(c.start)), 0.01);
    }
    // Before the split and after the rejoin the samples are the main road's.
    for (std::size_t k = 0; k < branch.heights().size(); ++k) {
      const double n = (static_cast<double>(k) - 4) * 5;
      if (n < 0) {
        EXPECT_EQ(branch.heights()[k], main.elevation(c.start + n)) << k;
      } else if (n > lb) {
        EXPECT_EQ(branch.heights()[k], main.elevation(c.rejoin + (n - lb))) << k;
      }
    }
  }
}

TEST(RoadProfile, BranchKeepsItsOwnShapeBetweenTheBlends) {
  const RoadProfile main(kLap, true);
  const Runs alt = {{200, 6}, {150, -2}};
  const RoadProfile branch = RoadProfile::branch(alt, kLap, main, 300, 650);
  // The alternative on its own, led in and out by the main road.
  const RoadProfile own(alt, false, RoadProfile::runs(kLap, 220, 300),
                        RoadProfile::runs(kLap, 650, 730));
  // From 150 m after the split to 150 m before the rejoin neither the slope
  // bumps nor the fading offset apply: the climb is the alternative's own.
  for (double n : {150.0, 175.0, 200.0}) {
    EXPECT_NEAR(branch.elevation(n) - main.elevation(300), own.elevation(n), 1e-12) << n;
  }
  EXPECT_GT(branch.elevation(200) - branch.elevation(0), 9.0);
  // Nearer the ends the blend bends it.

  EXPECT_GT(std::abs(branch.elevation(300) - main.elevation(300) - own.elevation(300)), 0.1);
}

TEST(RoadProfile, BranchBlendsOffsetAndSlopeByTheirCurves) {
  const RoadProfile main(kLap, true);
  // Ends on the same 2 % as the main road before the rejoin, so the slopes
  // already agree there and only the fading offset acts near the end.
  const Runs alt = {{100, 8}, {200, 2}};
  const RoadProfile branch = RoadProfile::branch(alt, kLap, main, 100, 350);
  const RoadProfile own(alt, false, RoadProfile::runs(kLap, 20, 100),
                        RoadProfile::runs(kLap, 350, 430));
  const double hS = main.elevation(100);
  const double offset = main.elevation(350) - (hS + own.elevation(300));
  ASSERT_LT(offset, -5);
  struct Case {
    double n;
    double share;  // of the offset applied
  };
  // t = (300 − n) ÷ 150; share = 1 − t²(3 − 2t).
  const Case cases[] = {{150, 0}, {225, 0.5}, {270, 0.896}, {300, 1}};
  for (const Case& c : cases) {
    EXPECT_NEAR(branch.elevation(c.n), hS + own.elevation(c.n) + offset * c.share, 1e-9) << c.n;
  }

  // Near the split a bump x(1 − x/R)², R = 150, bends the 8 % start toward the
  // main road's 2 %: by the slope difference at 0, fading out by R.
  const double dS = (main.grade(100) - own.grade(0)) / 100;
  ASSERT_LT(dS, -0.02);
  for (double n : {0.0, 25.0, 50.0, 100.0, 150.0}) {
    const double bump = n * (1 - n / 150) * (1 - n / 150);
    EXPECT_NEAR(branch.elevation(n), hS + own.elevation(n) + dS * bump, 1e-9) << n;
  }
}

// ---- lap road ----

TEST(LapRoad, ProfileChoosesTheLinesRoad) {
  const RoadProfile main(kLap, true);
  const RoadProfile alt = RoadProfile::branch({{250, 0}}, kLap, main, 100, 350);
  struct Case {
    const char* name;
    std::map<int, RoadProfile> branches;
    int forkCount;
    int line;
    bool isBranch;
  };
  const Case cases[] = {
      {"main line", {{1, alt}}, 2, -1, false},
      {"own branch", {{1, alt}}, 2, 1, true},
      {"later lap's fork", {{1, alt}}, 2, 5, true},
      {"fork without a branch", {{1, alt}}, 2, 4, false},
      {"no forks", {{0, alt}}, 0, 0, false},
      {"negative fork count", {{0, alt}}, -3, 0, false},
      {"no branches", {}, 2, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LapRoad road(1000, main, c.branches, c.forkCount);
    const RoadProfile& chosen = road.profile(c.line);
    EXPECT_EQ(&chosen, c.isBranch ? &road.branches().at(1) : &road.main());
    EXPECT_EQ(road.elevation(c.line, 120), chosen.elevation(120));
  }
}

// ---- equality and hashing ----

TEST(RoadProfile, EqualityAndHashingCoverEveryField) {
  const RoadProfile base = RoadProfile::fromStored(10, false, {0, 1, 2}, 0);
  const std::vector<RoadProfile> distinct = {
      RoadProfile::fromStored(11, false, {0, 1, 2}, 0),
      RoadProfile::fromStored(10, true, {0, 1, 2}, 0),
      RoadProfile::fromStored(10, false, {0, 1, 3}, 0),
      RoadProfile::fromStored(10, false, {0, 1}, 0),
      RoadProfile::fromStored(10, false, {0, 1, 2}, 1),
  };
  for (const RoadProfile& other : distinct) EXPECT_NE(base, other);
  // -0 equals 0, so it must hash alike.
  const RoadProfile negativeZero = RoadProfile::fromStored(10, false, {-0.0, 1, 2}, -0.0);
  EXPECT_EQ(base, negativeZero);
  EXPECT_EQ(std::hash<RoadProfile>{}(base), std::hash<RoadProfile>{}(negativeZero));
  EXPECT_EQ(std::hash<RoadRun>{}(RoadRun{0.0, 1}), std::hash<RoadRun>{}(RoadRun{-0.0, 1}));
  EXPECT_NE(RoadRun({1, 2}), RoadRun({2, 1}));

  const LapRoad road(1000, base, {{0, base}}, 1);
  EXPECT_EQ(road, LapRoad(1000, negativeZero, {{0, negativeZero}}, 1));
  EXPECT_EQ(std::hash<LapRoad>{}(road),
            std::hash<LapRoad>{}(LapRoad(1000, negativeZero, {{0, negativeZero}}, 1)));
  EXPECT_NE(road, LapRoad(1000, base, {{1, base}}, 1));
  EXPECT_NE(road, LapRoad(1000, base, {{0, base}}, 2));
  EXPECT_NE(road, LapRoad(999, base, {{0, base}}, 1));
}

// ---- stored JSON ----

LapRoad sampleRoad() {
  const RoadProfile main(kLap, true);
  return LapRoad(1000, main,
                 {{0, RoadProfile::branch({{250, 0}}, kLap, main, 100, 350)},
                  {2, RoadProfile::branch({{200, 6}, {150, -2}}, kLap, main, 300, 650)}},
                 3);
}

TEST(RoadJson, RoundTripKeepsEveryValueExactly) {
  const LapRoad road = sampleRoad();
  const Json parsed = parseJson(dumpJson(road.toJson()));
  EXPECT_EQ(LapRoad::fromJson(RecordReader(parsed, "road")), road);

  const RoadRun run{12.5, -3.25};
  const Json runJson = parseJson(dumpJson(run.toJson()));
  EXPECT_EQ(RoadRun::fromJson(RecordReader(runJson, "run")), run);
}

TEST(RoadJson, KeysAreWrittenInFieldOrder) {
  EXPECT_EQ(dumpJson(RoadRun{100, 5}.toJson()), R"({"length":100.0,"grade":5.0})");
  EXPECT_EQ(dumpJson(RoadProfile::fromStored(5, true, {-1, 0.5}, 2).toJson()),
            R"({"length":5.0,"isLoop":true,"heights":[-1.0,0.5],"rise":2.0})");
  const RoadProfile tiny = RoadProfile::fromStored(0, false, {0, 0}, 0);
  EXPECT_EQ(dumpJson(LapRoad(7, tiny, {{10, tiny}, {2, tiny}}, 11).toJson()),
            R"({"length":7.0,"main":{"length":0.0,"isLoop":false,"heights":[0.0,0.0],"rise":0.0},)"
            R"("branches":{"2":{"length":0.0,"isLoop":false,"heights":[0.0,0.0],"rise":0.0},)"
            R"("10":{"length":0.0,"isLoop":false,"heights":[0.0,0.0],"rise":0.0}},"forkCount":11})");
}

TEST(RoadJson, IntegersReadAsNumbers) {
  const Json json = parseJson(
      R"({"length": 10, "main": {"length": 10, "isLoop": true, "heights": [0, 1], "rise": 1},
          "branches": {}, "forkCount": 0})");
  const LapRoad road = LapRoad::fromJson(RecordReader(json, "road"));
  EXPECT_EQ(road.main(), RoadProfile::fromStored(10, true, {0, 1}, 1));
  EXPECT_TRUE(road.branches().empty());
}

TEST(RoadJson, EveryKeyIsRequiredAndTyped) {
  const std::string profile = R"({"length": 5, "isLoop": false, "heights": [0, 1], "rise": 0})";
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"lap length missing",
       R"({"main": )" + profile + R"(, "branches": {}, "forkCount": 1})", "road.length: missing"},
      {"main missing", R"({"length": 5, "branches": {}, "forkCount": 1})", "road.main: missing"},
      {"branches missing", R"({"length": 5, "main": )" + profile + R"(, "forkCount": 1})",
       "road.branches: missing"},
      {"fork count missing", R"({"length": 5, "main": )" + profile + R"(, "branches": {}})",
       "road.forkCount: missing"},
      {"fork count not whole",
       R"({"length": 5, "main": )" + profile + R"(, "branches": {}, "forkCount": 1.5})",
       "road.forkCount: expected an integer"},
      {"branches a list", R"({"length": 5, "main": )" + profile + R"(, "branches": [], "forkCount": 1})",
       "road.branches: expected an object"},
      {"branch key not a number",
       R"({"length": 5, "main": )" + profile + R"(, "branches": {"one": )" + profile +
           R"(}, "forkCount": 1})",
       "road.branches.one: expected a line number as the key"},
      {"branch line twice",
       R"({"length": 5, "main": )" + profile + R"(, "branches": {"1": )" + profile +
           R"(, "01": )" + profile + R"(}, "forkCount": 2})",
       "line given twice"},
      {"branch not an object",
       R"({"length": 5, "main": )" + profile + R"(, "branches": {"0": 3}, "forkCount": 1})",
       "road.branches.0: expected an object"},
      {"profile length missing",
       R"({"length": 5, "main": {"isLoop": false, "heights": [0, 1], "rise": 0}, "branches": {}, "forkCount": 1})",
       "road.main.length: missing"},
      {"loop flag missing",
       R"({"length": 5, "main": {"length": 5, "heights": [0, 1], "rise": 0}, "branches": {}, "forkCount": 1})",
       "road.main.isLoop: missing"},
      {"loop flag a number",
       R"({"length": 5, "main": {"length": 5, "isLoop": 1, "heights": [0, 1], "rise": 0}, "branches": {}, "forkCount": 1})",
       "road.main.isLoop: expected a Boolean"},
      {"heights missing",
       R"({"length": 5, "main": {"length": 5, "isLoop": false, "rise": 0}, "branches": {}, "forkCount": 1})",
       "road.main.heights: missing"},
      {"heights hold text",
       R"({"length": 5, "main": {"length": 5, "isLoop": false, "heights": [0, "1"], "rise": 0}, "branches": {}, "forkCount": 1})",
       "road.main.heights: expected a list of numbers"},
      {"one height",
       R"({"length": 5, "main": {"length": 5, "isLoop": false, "heights": [0], "rise": 0}, "branches": {}, "forkCount": 1})",
       "road.main.heights: fewer than two heights"},
      {"rise missing",
       R"({"length": 5, "main": {"length": 5, "isLoop": false, "heights": [0, 1]}, "branches": {}, "forkCount": 1})",
       "road.main.rise: missing"},
      {"rise null",
       R"({"length": 5, "main": {"length": 5, "isLoop": false, "heights": [0, 1], "rise": null}, "branches": {}, "forkCount": 1})",
       "road.main.rise: missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json json = parseJson(c.text);
    EXPECT_THAT(recordErrorOf([&] { LapRoad::fromJson(RecordReader(json, "road")); }), HasSubstr(c.message));
  }

  for (const char* text : {R"({"grade": 5})", R"({"length": 100})", R"({"length": 100, "grade": true})"}) {
    const Json json = parseJson(text);
    EXPECT_THROW(RoadRun::fromJson(RecordReader(json, "run")), RecordError) << text;
  }
}

TEST(RoadJson, NonFiniteNumbersAreRefusedOnWriting) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_THROW((RoadRun{inf, 1}.toJson()), RecordError);
  EXPECT_THROW((RoadRun{1, nan}.toJson()), RecordError);
  EXPECT_THROW(RoadProfile::fromStored(nan, false, {0, 1}, 0).toJson(), RecordError);
  EXPECT_THROW(RoadProfile::fromStored(5, false, {0, inf}, 0).toJson(), RecordError);
  EXPECT_THROW(RoadProfile::fromStored(5, false, {0, 1}, -inf).toJson(), RecordError);
  const RoadProfile good = RoadProfile::fromStored(5, false, {0, 1}, 0);
  const RoadProfile bad = RoadProfile::fromStored(5, false, {nan, 1}, 0);
  EXPECT_THROW(LapRoad(inf, good, {}, 0).toJson(), RecordError);
  EXPECT_THROW(LapRoad(5, bad, {}, 0).toJson(), RecordError);
  EXPECT_THROW(LapRoad(5, good, {{0, bad}}, 1).toJson(), RecordError);
}

}  // namespace
}  // namespace rivok
