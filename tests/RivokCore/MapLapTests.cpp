#include "RivokCore/Course/MapLap.hpp"

#include "Support/LocalizedTexts.hpp"
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "RivokCore/Course/GradeTables.hpp"
#include "RivokCore/Physics/Physics.hpp"
#include "RivokPlatform/Text/NumberText.hpp"
#include "Support/Segments.hpp"

namespace rivok {
namespace {

using testing::rise;

using ::testing::ElementsAre;

/// A square loop with a flat start, a named climb, the descent that undoes
/// it and a sprint to the line; one split over the flat and one wind zone.
RouteDesign smallLoop() {
  RouteDesign d;
  d.id = "test-loop";
  d.index = 2;
  d.name = "Test Loop";
  d.isLoop = true;
  d.points = {{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.2, 0.8}};
  d.legs = {Leg::flat(1000, 0), Leg::up(500, 6, "Hill"), Leg::down(600, 5),
            Leg::sprint(200, "Line")};
  d.splits = {SplitDesign{0.1, 0.4, {{0.5, 0.1}}, {}, std::nullopt, {}}};
  d.wind = {WindZone{0.1, 0.3, 4.25, -0.4}};
  return d;
}

/// The small loop with its alternative given as legs, so that nothing of
/// the fingerprint depends on how the drawing is resampled.
RouteDesign fingerprintLoop() {
  RouteDesign d = smallLoop();
  d.splits[0].altLegs = {Leg::flat(100, 0), Leg::up(300, 4.5, "Back Road"), Leg::down(350, 4)};
  return d;
}

std::vector<double> lengths(const std::vector<Segment>& segments) {
  std::vector<double> out;
  for (const Segment& s : segments) out.push_back(s.length);
  return out;
}

// ---- the fingerprint ----

TEST(MapLap, PhysicsFingerprintOfASmallLap) {
  const MapLap lap = MapLap::build(fingerprintLoop());
  // Reviewed by hand: the flat leg cut at the split's points (230 and 920 m),
  // the fork over the flat 690 m with its given alternative (its flat leg
  // takes the 0.5 m it must lose: 0.5 %), the KOM over the 500 m climb, the
  // sprint to the line and the wind (4.25 rounds to even, −0.4° keeps its
  // sign as "-0"). The digest was checked with a second SHA-256.
  EXPECT_EQ(lap.physicsText(),
            "v3|test-loop|"
            "230.00,0.000;690.00,0.000;80.00,0.000;500.00,6.000;600.00,-5.000;200.00,0.000;"
            "f230.00,690.00:100.00,0.500;300.00,4.500;350.00,-4.000;"
            "kom1000-1500;sprint2100-2300;"
            "w0.100-0.300@4.2/-0;");
  EXPECT_EQ(lap.physicsHash, "7f150ea8c5dd7b7e");
}

TEST(MapLap, FingerprintCarriesAMadeUpAlternative) {
  const MapLap lap = MapLap::build(smallLoop());
  const CourseFork& f = lap.forks.at(0);
  // Seed 62 climbs at 6.7 % and loses it again at −(0.36 × 6.7) ÷ 0.32 %.
  std::string alt = "f230.00,690.00:";
  for (const Segment& s : f.altSegments) {
    alt += formatFixed(s.length, 2) + "," + formatFixed(s.grade, 3) + ";";
  }
  EXPECT_NE(lap.physicsText().find(alt + "kom1000-1500;"), std::string::npos);
  EXPECT_NE(alt.find(",6.700;"), std::string::npos);
  EXPECT_NE(alt.find(",-7.537;"), std::string::npos);
}

TEST(MapLap, FingerprintIgnoresNamesAndFollowsPhysics) {
  const RouteDesign base = smallLoop();
  const std::string hash = MapLap::build(base).physicsHash;
  ASSERT_EQ(hash.size(), 16u);

  RouteDesign renamed = base;
  renamed.name = "Other";
  renamed.legs[1].name = "Other Hill";
  renamed.streets = {{0, "High Street"}};
  EXPECT_EQ(MapLap::build(renamed).physicsHash, hash);

  RouteDesign windier = base;
  windier.wind[0].speed = 4.5;
  EXPECT_NE(MapLap::build(windier).physicsHash, hash);
  RouteDesign steeper = base;
  steeper.legs[1].grade = 6.5;
  EXPECT_NE(MapLap::build(steeper).physicsHash, hash);
}

// ---- building ----

TEST(MapLap, BuildsSegmentsCourseAndRequest) {
  const MapLap lap = MapLap::build(smallLoop());
  EXPECT_EQ(lap.length, 2300);
  EXPECT_THAT(lengths(lap.course.segments()), ElementsAre(230, 690, 80, 500, 600, 200));
  const auto& s = lap.course.segments();
  EXPECT_EQ(s[3].kind, Segment::Kind::climb);
  EXPECT_EQ(s[3].label, "Hill");
  EXPECT_EQ(s[4].kind, Segment::Kind::descent);
  EXPECT_EQ(s[5].kind, Segment::Kind::effort);
  EXPECT_EQ(s[5].targetPct, 1.3);
  EXPECT_EQ(s[5].label, "Line");
  EXPECT_DOUBLE_EQ(s[3].targetPct, CourseGenerator::pctForGrade(6));
  EXPECT_DOUBLE_EQ(s[3].estDuration, 500 / Physics::steadySpeed(s[3].targetPct * 250, 6, 84));

  const CourseRequest& r = lap.course.request();
  EXPECT_EQ(r.type, CourseType::rolling);
  EXPECT_EQ(r.mapID, "test-loop");
  EXPECT_TRUE(r.isLap);
  EXPECT_EQ(r.durationMin, 0);
  EXPECT_EQ(r.seed, 2u * 7919 + 17);
  EXPECT_EQ(lap.course.name(), "Test Loop");
  EXPECT_EQ(lap.course.subtitle(), "Lap · 2.3 km");

  ASSERT_EQ(lap.segments.size(), 2u);
  EXPECT_EQ(lap.segments[0].kind, RaceSegment::Kind::kom);
  EXPECT_EQ(lap.segments[0].name, "Hill");
  EXPECT_EQ(lap.segments[1].kind, RaceSegment::Kind::sprint);

  EXPECT_EQ(lap.road.length(), 2300);
  EXPECT_EQ(lap.road.forkCount(), 1);
  EXPECT_EQ(lap.road.branches().size(), 1u);
  EXPECT_EQ(lap.drawn.pts.size(), lap.drawn.cum.size());
  ASSERT_EQ(lap.altCourses.size(), 1u);
  EXPECT_EQ(lap.altCourses.at(0).forks()[0].tookAlt, true);
  EXPECT_EQ(lap.altCourses.at(0).id(), lap.course.id());
}

TEST(MapLap, SeedWrapsForLargeIndexes) {
  RouteDesign d = smallLoop();
  d.index = 255;
  d.suits = {CourseType::mountain, CourseType::flat};
  const MapLap lap = MapLap::build(d);
  EXPECT_EQ(lap.course.request().seed, 255u * 7919 + 17);
  EXPECT_EQ(lap.course.request().type, CourseType::mountain);
}

TEST(MapLap, DesignWithoutLegsRidesEightKilometresOfFlat) {
  RouteDesign d = smallLoop();
  d.legs.clear();
  d.splits.clear();
  const MapLap plain = MapLap::build(d);
  EXPECT_THAT(lengths(plain.course.segments()), ElementsAre(8000));
  EXPECT_EQ(plain.course.segments()[0].kind, Segment::Kind::flat);

  d.metresPerUnit = 1234.0;
  const MapLap scaled = MapLap::build(d);
  const double drawn = scaled.drawn.cum.back();
  EXPECT_EQ(scaled.length, std::round(drawn * 1234 / 10) * 10);
}

TEST(MapLap, TrueScaleStretchesEveryLeg) {
  RouteDesign d = smallLoop();
  d.splits.clear();
  d.metresPerUnit = 2000.0;
  const MapLap lap = MapLap::build(d);
  const double target = std::round(lap.drawn.cum.back() * 2000 / 10) * 10;
  EXPECT_NEAR(lap.length, target, 1e-9);
  EXPECT_NEAR(lap.course.segments()[1].length, 500 * target / 2300, 1e-9);
}

TEST(MapLap, HeightIsClosedOnFlatRoadLegsOrTheLongestLeg) {
  RouteDesign d = smallLoop();
  d.splits.clear();
  d.legs = {Leg::flat(1000, 1), Leg::up(500, 6), Leg::flat(500, -1), Leg::sprint(300, "S")};
  MapLap lap = MapLap::build(d);
  // Rise 30 + 10 − 5 = 35 m over 1500 m of flat road.
  const auto& s = lap.course.segments();
  EXPECT_DOUBLE_EQ(s[0].grade, 1 - 100 * 35.0 / 1500);
  EXPECT_DOUBLE_EQ(s[1].grade, 6);
  EXPECT_DOUBLE_EQ(s[2].grade, -1 - 100 * 35.0 / 1500);
  EXPECT_NEAR(rise(s), 0, 1e-9);

  d.legs = {Leg::up(600, 3), Leg::up(800, 4), Leg::down(800, 2), Leg::sprint(100, "S")};
  lap = MapLap::build(d);
  // No flat road leg: the first of the two longest takes the whole 34 m.
  EXPECT_DOUBLE_EQ(lap.course.segments()[0].grade, 3);
  EXPECT_DOUBLE_EQ(lap.course.segments()[1].grade, 4 - 100 * 34.0 / 800);
  EXPECT_DOUBLE_EQ(lap.course.segments()[2].grade, -2);
}

TEST(MapLap, CutPointsNearALegsEndAreNotUsed) {
  RouteDesign d = smallLoop();
  // u0 × 2300 = 1000.5 rounds to 1001, within 1 m of the first leg's end.
  d.splits = {SplitDesign{1000.5 / 2300, 0.7, {}, {}, std::nullopt, {}}};
  const MapLap lap = MapLap::build(d);
  EXPECT_THAT(lengths(lap.course.segments()), ElementsAre(1000, 500, 110, 490, 200));
  ASSERT_EQ(lap.forks.size(), 1u);
  EXPECT_EQ(lap.forks[0].start, 1000);  // the leg's end serves as the split
  EXPECT_EQ(lap.forks[0].mainLength, 610);
}

TEST(MapLap, LabelsFirstPiecesAndClimbingRoadPieces) {
  RouteDesign d = smallLoop();
  d.legs = {Leg::flat(1000, 0), Leg::up(1000, 5, "Climb A"), Leg::down(1000, 5),
            Leg::sprint(200, "Line")};
  d.legs[2].name = "Way down";
  d.splits = {SplitDesign{0.25, 0.5, {}, {}, std::nullopt, {}},
              SplitDesign{0.55, 0.7, {}, {}, std::nullopt, {}}};
  const MapLap lap = MapLap::build(d);
  std::vector<std::optional<std::string>> labels;
  for (const Segment& s : lap.course.segments()) labels.push_back(s.label);
  // Cuts at 800, 1600, 1760 and 2240.
  EXPECT_THAT(labels, ElementsAre(std::nullopt, std::nullopt, "Climb A", "Climb A", "Climb A",
                                  "Way down", std::nullopt, "Line"));
}

TEST(MapLap, UnnamedClimbsTakeTheirStreetUnlessATunnel) {
  struct Case {
    const char* name;
    std::vector<StreetSpan> streets;
    std::optional<std::string> label;
  };
  // The climb runs from 1000 to 1500 m of 2300: middle 0.5435, end − 20 m
  // 0.6435, start + 20 m 0.4435.
  const Case cases[] = {
      {"middle", {{0, "Flat Road"}, {0.5, "Hill Street"}}, "Hill Street"},
      {"tunnel in the middle, street near the end",
       {{0, "Flat Road"}, {0.5, "Hill Tunnel"}, {0.6, "Top Lane"}}, "Top Lane"},
      {"near the start",
       {{0, "Low Lane"}, {0.5, "Hill Tunnel"}, {0.8, "Back Tunnel"}}, "Low Lane"},
      {"tunnels everywhere", {{0, "Tunnel A"}, {0.5, "Tunnel B"}}, std::nullopt},
      {"lower-case tunnel is a street", {{0, "tunnel road"}}, "tunnel road"},
  };
  for (const Case& c : cases) {
    RouteDesign d = smallLoop();
    d.legs[1].name.reset();
    d.splits.clear();
    d.streets = c.streets;
    const MapLap lap = MapLap::build(d);
    EXPECT_EQ(lap.course.segments()[1].label, c.label) << c.name;
  }
  // A run that has a label anywhere keeps its labels.
  RouteDesign d = smallLoop();
  d.splits.clear();
  d.legs = {Leg::flat(1000, 0), Leg::up(300, 5), Leg::up(200, 6, "Named"), Leg::down(600, 5),
            Leg::sprint(200, "Line")};
  d.streets = {{0, "Main Street"}};
  const MapLap lap = MapLap::build(d);
  EXPECT_FALSE(lap.course.segments()[1].label.has_value());
  EXPECT_EQ(lap.course.segments()[2].label, "Named");
}

// ---- queries ----

/// The small loop: 2300 m with one fork at 230 m over 690 m of main line.
class MapLapQueries : public ::testing::Test {
 protected:
  MapLapQueries() : lap(MapLap::build(smallLoop())) {}
  MapLap lap;
};

TEST_F(MapLapQueries, AdvanceOnTheMainLineEntersChosenForks) {
  const CourseFork& f = lap.forks.at(0);
  EXPECT_EQ(lap.advance(-1, 100, 50, {0}), (MapLap::Step{-1, 150, false}));
  EXPECT_EQ(lap.advance(-1, 200, 50, {}), (MapLap::Step{-1, 250, false}));
  EXPECT_EQ(lap.advance(-1, 200, 50, {0}), (MapLap::Step{0, 20, false}));
  // From exactly the split the fork is behind: from < start fails.
  EXPECT_EQ(lap.advance(-1, f.start, 10, {0}), (MapLap::Step{-1, f.start + 10, false}));
  // Crossing the line wraps once and reports it.
  EXPECT_EQ(lap.advance(-1, 2290, 30, {0}), (MapLap::Step{-1, 20, true}));
  // An id that names no fork is the main line.
  EXPECT_EQ(lap.advance(9, 100, 50, {9}), (MapLap::Step{-1, 150, false}));
}

TEST_F(MapLapQueries, AdvanceOnAnAlternativeRejoinsAtItsEnd) {
  const CourseFork& f = lap.forks.at(0);
  EXPECT_EQ(lap.advance(0, 10, 20, {0}), (MapLap::Step{0, 30, false}));
  const MapLap::Step exact = lap.advance(0, f.altLength - 5, 5, {0});
  EXPECT_EQ(exact, (MapLap::Step{-1, f.start + f.mainLength, false}));
  const MapLap::Step over = lap.advance(0, f.altLength - 5, 12, {0});
  EXPECT_EQ(over.line, -1);
  EXPECT_DOUBLE_EQ(over.s, f.start + f.mainLength + 7);
}

TEST(MapLap, ForkJustAfterTheLineIsEnteredInTheWrappingStep) {
  RouteDesign d = smallLoop();
  d.splits = {SplitDesign{10.0 / 2300, 0.1, {}, {}, std::nullopt, {}},
              SplitDesign{2270.0 / 2300, 2285.0 / 2300, {}, {}, std::nullopt, {}}};
  const MapLap lap = MapLap::build(d);
  ASSERT_EQ(lap.forks.size(), 2u);
  ASSERT_EQ(lap.forks[0].start, 10);
  ASSERT_EQ(lap.forks[1].start, 2270);
  // From 2260 by 60: the fork at 2270 lies before the line and is not
  // entered; the one 10 m past the line is.
  EXPECT_EQ(lap.advance(-1, 2260, 60, {0, 1}), (MapLap::Step{0, 10, true}));
  EXPECT_EQ(lap.forkCrossed({1}, 2260, 2320), (MapLap::Crossing{-1, true, 20}));
  EXPECT_EQ(lap.forkCrossed({0}, 2290, 2300), (MapLap::Crossing{-1, true, 0}));
}

TEST(MapLap, RejoinOnAForkStartDoesNotEnterIt) {
  RouteDesign d = smallLoop();
  d.splits = {SplitDesign{0.1, 0.4, {}, {}, std::nullopt, {}},
              SplitDesign{0.4, 0.6, {}, {}, std::nullopt, {}}};
  const MapLap lap = MapLap::build(d);
  ASSERT_EQ(lap.forks.size(), 2u);
  const CourseFork& first = lap.forks[0];
  ASSERT_EQ(lap.forks[1].start, first.start + first.mainLength);
  EXPECT_EQ(lap.advance(0, first.altLength - 1, 1, {0, 1}),
            (MapLap::Step{-1, lap.forks[1].start, false}));
  // Carried 1 m past it, still not entered: the rejoin point is not before it.
  EXPECT_EQ(lap.advance(0, first.altLength - 1, 2, {0, 1}),
            (MapLap::Step{-1, lap.forks[1].start + 1, false}));
}

TEST_F(MapLapQueries, LineLengthGradeAndMainEquivalent) {
  const CourseFork& f = lap.forks.at(0);
  EXPECT_EQ(lap.lineLength(-1), 2300);
  EXPECT_EQ(lap.lineLength(0), f.altLength);
  EXPECT_EQ(lap.lineLength(5), 2300);

  EXPECT_NEAR(lap.grade(-1, 1250), 6, 1e-9);
  EXPECT_DOUBLE_EQ(lap.grade(-1, 1250 + 2300), lap.grade(-1, 1250));  // the main line wraps
  EXPECT_DOUBLE_EQ(lap.grade(7, 1250), lap.grade(-1, 1250));
  const RoadProfile& branch = lap.road.branches().at(0);
  EXPECT_DOUBLE_EQ(lap.grade(0, f.altLength / 2), branch.grade(f.altLength / 2));
  EXPECT_DOUBLE_EQ(lap.grade(0, -40), branch.grade(0));
  EXPECT_DOUBLE_EQ(lap.grade(0, f.altLength + 40), branch.grade(f.altLength));

  EXPECT_EQ(lap.mainEquivalent(-1, 777), 777);
  EXPECT_DOUBLE_EQ(lap.mainEquivalent(0, f.altLength / 2), f.start + f.mainLength / 2);
  EXPECT_DOUBLE_EQ(lap.mainEquivalent(0, -5), f.start);
  EXPECT_DOUBLE_EQ(lap.mainEquivalent(0, 1e6), f.start + f.mainLength);
}

TEST(MapLap, MainEquivalentOnAShortAlternativeUsesMetresAsTheShare) {
  MapLap lap = MapLap::build(smallLoop());
  lap.forks[0].altLength = 0.8;
  const CourseFork& f = lap.forks[0];
  EXPECT_DOUBLE_EQ(lap.mainEquivalent(0, 0.5), f.start + f.mainLength * 0.5);
  EXPECT_DOUBLE_EQ(lap.mainEquivalent(0, 0.9), f.start + f.mainLength * 0.9);
}

TEST_F(MapLapQueries, HeadingFollowsTheDrawingAndClampsAtItsEnds) {
  for (double d : {0.0, 300.0, 1150.0, 2299.0, 2300.0, -100.0}) {
    const Double2 h = lap.heading(d);
    EXPECT_NEAR(std::hypot(h.x, h.y), 1, 1e-9) << d;
  }
  // The whole lap further on reads the same place.
  const Double2 a = lap.heading(300);
  const Double2 b = lap.heading(300 + 2300);
  EXPECT_NEAR(a.x, b.x, 1e-12);
  EXPECT_NEAR(a.y, b.y, 1e-12);

  MapLap flat = lap;
  flat.drawn = {};
  EXPECT_EQ(flat.heading(100), (Double2{0, -1}));
}

TEST_F(MapLapQueries, CrosswindBlowsAlongTheHeadingInsideItsZone) {
  // Zone 0.1…0.3 of 4.25 m/s from −0.4°: nearly from +x, so it pushes a rider
  // heading −x and holds back one heading +x.
  const double theta = -0.4 * std::numbers::pi / 180;
  EXPECT_NEAR(lap.crosswind(460, {-1, 0}), 4.25 * std::cos(theta), 1e-12);
  EXPECT_NEAR(lap.crosswind(460, {1, 0}), -4.25 * std::cos(theta), 1e-12);
  EXPECT_EQ(lap.crosswind(100, {1, 0}), 0);
  EXPECT_EQ(lap.crosswind(460 + 2300, {1, 0}), 0);  // not wrapped

  RouteDesign d = smallLoop();
  d.wind = {WindZone{0.9, 1.2, 3, 90}};
  const MapLap beyond = MapLap::build(d);
  EXPECT_NEAR(beyond.crosswind(2400, {0, -1}), 3, 1e-12);
}

TEST(MapLap, RoadNameWrapsAndRunsOnThroughTheStartLine) {
  RouteDesign d = smallLoop();
  d.streets = {{0.2, "Second"}, {0.6, "Third"}};
  const MapLap lap = MapLap::build(d);
  EXPECT_EQ(lap.roadName(100), "Third");  // before the first span
  EXPECT_EQ(lap.roadName(0.3 * 2300), "Second");
  EXPECT_EQ(lap.roadName(2300 + 0.7 * 2300), "Third");
  EXPECT_EQ(lap.roadName(-0.7 * 2300), "Second");
  EXPECT_FALSE(MapLap::build(smallLoop()).roadName(100).has_value());
}

// ---- the cache ----

TEST(MapLap, CacheKeepsTheFirstLapOfAnId) {
  RouteDesign d = smallLoop();
  d.id = "cache-test";
  const auto first = MapLap::of(d);
  d.legs[0].metres = 3000;
  const auto second = MapLap::of(d);
  EXPECT_EQ(second, first);
  EXPECT_EQ(second->length, 2300);

  d.id = "cache-test-2";
  EXPECT_EQ(MapLap::of(d)->length, 4300);
}

TEST(MapLap, CacheServesManyThreads) {
  RouteDesign d = smallLoop();
  d.id = "cache-threads";
  std::vector<std::shared_ptr<const MapLap>> laps(4);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < laps.size(); ++i) {
    threads.emplace_back([&, i] { laps[i] = MapLap::of(d); });
  }
  for (std::thread& t : threads) t.join();
  for (const auto& lap : laps) EXPECT_EQ(lap->physicsHash, laps[0]->physicsHash);
  EXPECT_EQ(MapLap::of(d), MapLap::of(d));
}

// ---- texts ----

using MapLapTexts = ::rivok::testing::LocalizedTextsTest;

TEST_F(MapLapTexts, SubtitleIsLookedUpWithTheLengthInTheRidersLanguage) {
  Localizer::shared().setStrings(
      StringsTable(std::map<std::string, std::string>{{"Lap · %@", "Runde · %@"},
                                                      {"%@ km", "%@ Kilometer"}}),
      "de");
  Localizer::shared().setLanguage(*AppLanguage::named("de"));
  EXPECT_EQ(MapLap::build(smallLoop()).course.subtitle(), "Runde · 2,3 Kilometer");
}

}  // namespace
}  // namespace rivok
