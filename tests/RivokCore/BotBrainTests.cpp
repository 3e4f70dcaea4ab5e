#include "RivokCore/Bots/BotBrain.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "RivokCore/Bots/BotStyle.hpp"
#include "RivokCore/Course/Course.hpp"
#include "RivokCore/Course/MapLap.hpp"
#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {
namespace {

constexpr double kNoLimit = std::numeric_limits<double>::infinity();

// ---- styles ----

TEST(BotStyle, RawValuesAndPersonaSpecialties) {
  EXPECT_EQ(enumFromRaw<BotStyle>(std::string_view("time-trialist")), BotStyle::timeTrialist);
  EXPECT_FALSE(enumFromRaw<BotStyle>(std::string_view("timeTrialist")));
  EXPECT_EQ(rawValue(BotStyle::allRounder), "all-rounder");
  EXPECT_EQ(botStyle(Specialty::diesel), BotStyle::rouleur);
  EXPECT_EQ(botStyle(Specialty::breakaway), BotStyle::rouleur);
  EXPECT_EQ(botStyle(Specialty::puncheur), BotStyle::puncheur);
  EXPECT_EQ(title(BotStyle::timeTrialist), "Time-trialist");
  EXPECT_EQ(bodyMass(BotStyle::climber), (ClosedRange{56, 64}));
  EXPECT_FALSE(likesHills(BotStyle::pace).has_value());
}

// ---- terrain ----

MapLap terrainTestLap(const std::string& designID,
                      const std::vector<std::pair<double, double>>& lengthAndGrade,
                      std::vector<RaceSegment> segments = {}) {
  std::vector<Segment> pieces;
  for (const auto& [length, grade] : lengthAndGrade) {
    Segment piece;
    piece.length = length;
    piece.grade = grade;
    pieces.push_back(piece);
  }
  RouteDesign design;
  design.id = designID;
  MapLap lap{design, Course("Terrain", "", CourseRequest{}, std::move(pieces), {}, std::nullopt),
             0,      {},
             {},     LapRoad(0, RoadProfile(), {}, 0),
             {},     {},
             {}};
  lap.segments = std::move(segments);
  return lap;
}

TEST(BotTerrain, ClimbsOfAtLeast150Metres) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> pieces;
    std::vector<ClosedRange> climbs;
  };
  const std::vector<Case> cases{
      {"150 m kept, 149.9 m dropped", {{100, 0}, {150, 3}, {50, 1}, {149.9, 3}, {100, 0}}, {{100, 250}}},
      {"ends on a climb", {{100, 0}, {200, 5}}, {{100, 300}}},
      {"ends on a short rise", {{100, 0}, {100, 5}}, {}},
      {"a 1.5 % piece splits two climbs", {{200, 2}, {10, 1.5}, {200, 2}}, {{0, 200}, {210, 410}}},
      {"climb over several pieces", {{100, 2}, {100, 6}, {100, 0}}, {{0, 200}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BotTerrain::build(terrainTestLap("climbs", c.pieces)).climbs, c.climbs) << c.name;
  }
}

TEST(BotTerrain, ClimbAndSprintQueries) {
  RaceSegment sprint{1, RaceSegment::Kind::sprint, "Line", 300, 400};
  RaceSegment kom{2, RaceSegment::Kind::kom, "Hill", 100, 300};
  RaceSegment backwards{3, RaceSegment::Kind::sprint, "Odd", 500, 450};
  const BotTerrain terrain =
      BotTerrain::build(terrainTestLap("queries", {{100, 0}, {200, 4}, {200, 0}}, {sprint, kom, backwards}));
  EXPECT_EQ(terrain.sprints, (std::vector<ClosedRange>{{300, 400}}));
  EXPECT_EQ(terrain.climb(100), (BotTerrain::Climb{200, 0}));
  EXPECT_EQ(terrain.climb(300), (BotTerrain::Climb{200, 200}));
  EXPECT_FALSE(terrain.climb(300.5));
  EXPECT_TRUE(terrain.onSprint(300));
  EXPECT_TRUE(terrain.onSprint(400));
  EXPECT_FALSE(terrain.onSprint(460));

  const BotTerrain flat = BotTerrain::build(terrainTestLap("flat", {{500, 0}}));
  EXPECT_TRUE(flat.sprints.empty());
  EXPECT_FALSE(flat.onSprint(0));
}

TEST(BotTerrain, SecondLapOfADesignComesFromTheCache) {
  const MapLap first = terrainTestLap("terrain-cache-design", {{100, 0}, {200, 4}});
  const MapLap other = terrainTestLap("terrain-cache-design", {{500, 0}});
  const BotTerrain once = BotTerrain::of(first);
  EXPECT_EQ(once.climbs, (std::vector<ClosedRange>{{100, 300}}));
  EXPECT_EQ(BotTerrain::of(other), once);
}

// ---- brain ----

BotSituation gradeOnly(double grade) {
  BotSituation s;
  s.grade = grade;
  return s;
}

TEST(BotBrain, MakingClampsFtpAndFixesPaceForm) {
  const BotBrain weak(BotStyle::climber, 50, 7, 1.0);
  EXPECT_EQ(weak.ftp(), 60);
  EXPECT_EQ(weak.wbal().cp, 60);
  EXPECT_EQ(weak.wbal().balance, 18000);
  const BotBrain pace(BotStyle::pace, 200, 7, 1.02);
  EXPECT_EQ(pace.form(), 1);
  const BotBrain formed(BotStyle::sprinter, 300, 7, 1.02);
  EXPECT_DOUBLE_EQ(formed.wbal().cp, 306);
}

TEST(BotBrain, FormOfTheDayIsAStableHash) {
  // From an independent evaluation of the rule.
  EXPECT_EQ(BotBrain::form("abc", 20000), 0.97969);
  for (int day = 0; day < 50; ++day) {
    const double form = BotBrain::form("some-key", day);
    EXPECT_GE(form, 0.97);
    EXPECT_LE(form, 1.03);
  }
}

TEST(BotBrain, EdgeCases) {
  struct Case {
    const char* name;
    BotStyle style;
    BotSituation situation;
    double want;
  };
  auto racing = [](double grade) {
    BotSituation s;
    s.grade = grade;
    s.racing = true;
    return s;
  };
  BotSituation sprint = racing(-5);
  sprint.onSprint = true;
  BotSituation finale = racing(0);
  finale.toFinish = 250;
  BotSituation group;
  group.group = true;
  group.workoutPct = 0.65;
  BotSituation longClimb = racing(5);
  longClimb.climbLength = 2000;
  longClimb.climbDone = 500;
  const std::vector<Case> cases{
      {"rouleur on the flat", BotStyle::rouleur, racing(0), 0.9 * 1.08},
      {"sprinter on a sprint downhill", BotStyle::sprinter, sprint, 1.9 * 0.9},
      {"climber kick", BotStyle::climber, finale, 1.3},
      {"group workout", BotStyle::puncheur, group, 0.65},
      {"sprinter fading on a long climb", BotStyle::sprinter, longClimb, 0.9 * (0.95 - 0.12 * 500 / 1000)},
      {"pace uphill", BotStyle::pace, racing(4), 1.08},
      {"alone, climber uphill", BotStyle::climber, gradeOnly(12), 0.76 * (1 + 0.035 * 9)},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(BotBrain::intent(c.style, c.situation), c.want) << c.name;

  // Pace bots: 216 W up 4 %, 110 W down 4 %, 40 W under a limit of 10.
  struct PaceCase {
    double grade;
    double limit;
    double watts;
  };
  for (const PaceCase& c : {PaceCase{4, 1000, 216}, PaceCase{-4, 1000, 110}, PaceCase{0, 10, 40}}) {
    BotBrain pace(BotStyle::pace, 200, 1, 1.0);
    EXPECT_DOUBLE_EQ(pace.power(gradeOnly(c.grade), 1, c.limit, std::nullopt, std::nullopt, 1), c.watts);
  }
}

TEST(BotBrain, OnlyATempoPlanKeepsTheKick) {
  BotSituation finale;
  finale.racing = true;
  finale.toFinish = 250;
  const RacePlan sitting{RaceTactic::sitIn, 1.0, std::nullopt, std::nullopt, false, false};
  const RacePlan tempo{RaceTactic::tempo, 1.0, std::nullopt, std::nullopt, false, false};
  BotBrain a(BotStyle::climber, 300, 3, 1.0);
  const double threshold = a.threshold();
  const double planned = a.power(finale, 0.1, kNoLimit, sitting, std::nullopt, 1);
  // The swell with a plan is at most ±3.5 %.
  EXPECT_NEAR(planned / threshold, 0.81, 0.81 * 0.035);
  BotBrain b(BotStyle::climber, 300, 3, 1.0);
  EXPECT_NEAR(b.power(finale, 0.1, kNoLimit, tempo, std::nullopt, 1) / threshold, 1.3, 1.3 * 0.035);
}

TEST(BotBrain, CracksWhenEmptyAndRecoversAbove35Percent) {
  BotBrain brain(BotStyle::rouleur, 300, 11, 1.0);
  BotSituation race;
  race.racing = true;
  const RacePlan flatOut{RaceTactic::attack, 1.0, 3.0, std::nullopt, false, false};
  int steps = 0;
  while (!brain.cracked() && steps++ < 1000) {
    const double matchesBefore = brain.matches();
    const double threshold = brain.threshold();
    const double watts = brain.power(race, 1, kNoLimit, flatOut, std::nullopt, 1);
    if (brain.cracked()) {
      EXPECT_LT(matchesBefore, 0.05);
      EXPECT_DOUBLE_EQ(watts, 0.88 * threshold);
    }
  }
  ASSERT_TRUE(brain.cracked());
  bool recovered = false;
  for (int i = 0; i < 5000 && !recovered; ++i) {
    const double threshold = brain.threshold();
    const double matchesBefore = brain.matches();
    const double watts = brain.power(race, 1, kNoLimit, flatOut, std::nullopt, 1);
    EXPECT_LE(watts, 0.88 * threshold + 1e-9);
    if (!brain.cracked()) {
      EXPECT_GT(matchesBefore, 0.35);
      recovered = true;
    }
  }
  EXPECT_TRUE(recovered);
}

TEST(BotBrain, RaceWorkLowersThresholdToAFloor) {
  BotBrain brain(BotStyle::rouleur, 300, 5, 1.0);
  BotSituation race;
  race.racing = true;
  const BotSituation easy;
  auto spendOneCapacity = [&] {
    // One huge step empties the reserve; a long easy step outside a race
    // fills it again exactly.
    brain.power(race, 1, kNoLimit, std::nullopt, 1e7, 1e9);
    EXPECT_EQ(brain.wbal().balance, 0);
    brain.power(easy, 1000, kNoLimit, std::nullopt, std::nullopt, 1);
    EXPECT_EQ(brain.wbal().balance, brain.wbal().capacity);
  };
  for (int i = 0; i < 3; ++i) spendOneCapacity();
  EXPECT_EQ(brain.spent(), 3 * 18000);
  EXPECT_NEAR(brain.threshold() / 300, 0.955, 1e-12);
  for (int i = 0; i < 8; ++i) spendOneCapacity();
  EXPECT_DOUBLE_EQ(brain.threshold(), 300 * 0.85);
  brain.newRace();
  EXPECT_EQ(brain.spent(), 0);
  EXPECT_EQ(brain.threshold(), 300);
}

TEST(BotBrain, EqualBrainsGiveEqualPowersAttacksIncluded) {
  for (BotStyle style : allCases<BotStyle>()) {
    BotBrain a(style, 280, 424242, 1.01);
    BotBrain b(style, 280, 424242, 1.01);
    bool attacked = false;
    for (int i = 0; i < 3000; ++i) {
      BotSituation s;
      s.racing = true;
      s.t = i * 0.5;
      s.grade = (i / 200) % 2 == 0 ? 0 : 5;
      s.climbLength = s.grade > 0 ? 800 : 0;
      const double pa = a.power(s, 0.5, kNoLimit, std::nullopt, std::nullopt, 1.1);
      const double pb = b.power(s, 0.5, kNoLimit, std::nullopt, std::nullopt, 1.1);
      ASSERT_EQ(pa, pb) << rawValue(style) << " step " << i;
      attacked = attacked || a.attacking();
    }
    EXPECT_EQ(a.wbal(), b.wbal());
    EXPECT_EQ(a.spent(), b.spent());
    const bool attacker = style == BotStyle::climber || style == BotStyle::rouleur ||
                          style == BotStyle::puncheur || style == BotStyle::allRounder;
    EXPECT_EQ(attacked, attacker) << rawValue(style);
  }
}

}  // namespace
}  // namespace rivok
