#include "RivokCore/Bots/RaceBrain.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rivok {
namespace {

Data brainKey(std::string_view name) {
  return Data(name.begin(), name.end());
}

RaceRead::Rider brainRider(std::string_view name, double progress, double speed = 10,
                           bool sprinting = false) {
  return RaceRead::Rider{brainKey(name), progress, speed, false, sprinting};
}

// A bot in a 40 km scratch race at `t`, with everything rested.
RaceBrain::Situation brainSituation(double t, double progress, std::vector<RaceRead::Rider> field,
                                    std::optional<double> wheelGap = std::nullopt) {
  RaceBrain::Situation s;
  s.t = t;
  s.mode = RideMode::scratch;
  s.total = 40000;
  s.toFinish = 40000 - progress;
  s.reserve = 1;
  s.me = brainRider("me", progress);
  s.field = std::move(field);
  s.wheelGap = wheelGap;
  return s;
}

BotTraits brainTraits(double aggression, double nerve, double craft, double workRate = 0.5) {
  return BotTraits(aggression, 0.5, nerve, workRate, 0.5, craft);
}

void expectPlan(const RacePlan& plan, const RacePlan& expected) {
  EXPECT_EQ(plan.tactic, expected.tactic) << rawValue(plan.tactic);
  EXPECT_DOUBLE_EQ(plan.scale, expected.scale);
  EXPECT_EQ(plan.floor.has_value(), expected.floor.has_value());
  if (plan.floor && expected.floor) {
    EXPECT_DOUBLE_EQ(*plan.floor, *expected.floor);
  }
  EXPECT_EQ(plan.cap.has_value(), expected.cap.has_value());
  if (plan.cap && expected.cap) {
    EXPECT_DOUBLE_EQ(*plan.cap, *expected.cap);
  }
  EXPECT_EQ(plan.sitIn, expected.sitIn);
  EXPECT_EQ(plan.outOfWheel, expected.outOfWheel);
}

const std::nullopt_t brainNone = std::nullopt;

TEST(RaceBrain, LaunchAndReactionComeFromStyleTraitsAndTheSeed) {
  const struct {
    const char* what;
    BotStyle style;
    double nerve, craft;
    std::uint64_t seed;
    double launch, reaction;
  } cases[] = {
      {"a crafty pace bot never launches", BotStyle::pace, 0.5, 1, 7, 0, 0.6},
      // First output of seed 7 ^ 0xB0B5EED5 is 3332131681329077729: u = 0.729.
      {"an unskilled pace bot launches on its draw alone", BotStyle::pace, 0.5, 0, 7, 131.22, 4.1},
      {"a bold crafty time-trialist goes from a kilometre", BotStyle::timeTrialist, 1, 1, 3, 1000, 0.6},
      {"a timid sprinter", BotStyle::sprinter, 0, 1, 3, 184, 0.6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RaceBrain brain(c.style, brainTraits(0.5, c.nerve, c.craft), c.seed);
    EXPECT_DOUBLE_EQ(brain.launch, c.launch);
    EXPECT_DOUBLE_EQ(brain.reaction, c.reaction);
    EXPECT_EQ(brain.tactic, RaceTactic::sitIn);
    EXPECT_EQ(brain.lastAttack, -1e9);
    expectPlan(brain.last, {RaceTactic::sitIn, 1, brainNone, brainNone, true, false});
  }
}

TEST(RaceBrain, AgainstTheClockTheBotRidesTempoByTheRaceLength) {
  const struct {
    RideMode mode;
    double total, speed;
    bool cracked;
    double floor;
  } cases[] = {
      {RideMode::timeTrial, 12000, 10, false, 1.045},  // 20 minutes
      {RideMode::hillClimb, 12000, 10, false, 1.045},
      {RideMode::timeTrial, 6000, 10, false, 1.085},   // 10 minutes
      {RideMode::timeTrial, 18000, 10, false, 1.005},  // 30 minutes is not under 30
      {RideMode::timeTrial, 6000, 2, false, 1.045},    // the speed counts as 5 m/s
      {RideMode::timeTrial, 6000, 10, true, 1.085},    // even cracked
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.total);
    RaceBrain brain(BotStyle::rouleur, brainTraits(0.5, 0.5, 0.5), 1);
    RaceBrain::Situation s = brainSituation(200, 0, {brainRider("a", 5)});
    s.mode = c.mode;
    s.total = c.total;
    s.toFinish = 10;
    s.me.speed = c.speed;
    s.cracked = c.cracked;
    expectPlan(brain.plan(s), {RaceTactic::tempo, 1, c.floor, brainNone, false, false});
    EXPECT_EQ(brain.tactic, RaceTactic::tempo);
    EXPECT_EQ(brain.until, 0);
  }
}

TEST(RaceBrain, CrackedSprintsAndTheStartComeBeforeReadingTheRace) {
  struct Case {
    const char* what;
    BotStyle style;
    double aggression;
    RideMode mode;
    double t, toFinish, reserve;
    bool onSprint, cracked;
    RacePlan expected;
  };
  const Case cases[] = {
      {"cracked at the line",
       BotStyle::sprinter,
       0.5,
       RideMode::scratch,
       100,
       100,
       1,
       false,
       true,
       {RaceTactic::cracked, 1, brainNone, 0.86, true, false}},
      {"final sprint on a sliver of reserve",
       BotStyle::sprinter,
       0.5,
       RideMode::scratch,
       100,
       200,
       0.05,
       false,
       false,
       {RaceTactic::sprint, 1, 1.95 * 0.98, brainNone, false, true}},
      {"no final sprint at 0.04",
       BotStyle::sprinter,
       0.5,
       RideMode::scratch,
       10,
       200,
       0.04,
       false,
       false,
       {RaceTactic::sitIn, 1, 1.1, brainNone, true, false}},
      {"intermediate sprint for a sprinter",
       BotStyle::sprinter,
       0,
       RideMode::points,
       100,
       9000,
       0.46,
       true,
       false,
       {RaceTactic::sprint, 1, 1.6575, brainNone, false, true}},
      {"intermediate sprint for a puncheur in a crit",
       BotStyle::puncheur,
       0,
       RideMode::crit,
       100,
       9000,
       1,
       true,
       false,
       {RaceTactic::sprint, 1, 1.36, brainNone, false, true}},
      {"an aggressive all-rounder contests",
       BotStyle::allRounder,
       0.61,
       RideMode::points,
       100,
       9000,
       1,
       true,
       false,
       {RaceTactic::sprint, 1, 1.275, brainNone, false, true}},
      {"a calm all-rounder does not",
       BotStyle::allRounder,
       0.6,
       RideMode::points,
       10,
       9000,
       1,
       true,
       false,
       {RaceTactic::sitIn, 1, 1.1, brainNone, true, false}},
      {"no intermediate sprint at 0.45",
       BotStyle::sprinter,
       0.5,
       RideMode::points,
       10,
       9000,
       0.45,
       true,
       false,
       {RaceTactic::sitIn, 1, 1.1, brainNone, true, false}},
      {"no intermediate sprint where it does not score",
       BotStyle::sprinter,
       0.5,
       RideMode::scratch,
       10,
       9000,
       1,
       true,
       false,
       {RaceTactic::sitIn, 1, 1.1, brainNone, true, false}},
      {"the first 20 s sit in with a floor",
       BotStyle::rouleur,
       0.5,
       RideMode::scratch,
       19.9,
       9000,
       1,
       false,
       false,
       {RaceTactic::sitIn, 1, 1.1, brainNone, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Sprinter launch: 230 × 1.025 plus at most 45 m, far under 9000 and over 200.
    RaceBrain brain(c.style, brainTraits(c.aggression, 0.5, 0.5), 11);
    RaceBrain::Situation s = brainSituation(c.t, 1000, {brainRider("a", 1002), brainRider("b", 998)}, 2.0);
    s.mode = c.mode;
    s.toFinish = c.toFinish;
    s.total = 10000;
    s.reserve = c.reserve;
    s.onSprint = c.onSprint;
    s.cracked = c.cracked;
    const RacePlan plan = brain.plan(s);
    expectPlan(plan, c.expected);
    EXPECT_EQ(brain.last, plan);
  }
}

TEST(RaceBrain, TheLastThreeNearAnEliminationLineFightToStayIn) {
  const struct {
    const char* what;
    double myProgress;
    std::optional<double> toLapLine;
    int lapsLeft;
    double reserve;
    bool defends;
  } cases[] = {
      {"fourth of five", 1000, 400, 1, 0.5, true},
      {"level with the third keeps its place ahead", 1001, 400, 1, 0.5, true},
      {"second of five", 1003, 400, 1, 0.5, false},
      {"450 m from the line", 1000, 450, 1, 0.5, false},
      {"no lap line", 1000, std::nullopt, 1, 0.5, false},
      {"last lap done", 1000, 400, 0, 0.5, false},
      {"nothing left", 1000, 400, 1, 0.08, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RaceBrain brain(BotStyle::rouleur, brainTraits(0.5, 0.5, 0.5), 5);
    RaceBrain::Situation s = brainSituation(
        100, c.myProgress,
        {brainRider("a", 1004), brainRider("b", 1002), brainRider("c", 1001), brainRider("d", 999)}, 1.0);
    s.mode = RideMode::elimination;
    s.toLapLine = c.toLapLine;
    s.lapsLeft = c.lapsLeft;
    s.reserve = c.reserve;
    const RacePlan plan = brain.plan(s);
    if (c.defends) {
      expectPlan(plan, {RaceTactic::defend, 1, 1.275, brainNone, false, true});
    } else {
      EXPECT_NE(plan.tactic, RaceTactic::defend);
    }
  }
}

TEST(RaceBrain, AloneTheBotBridgesBreaksSitsUpOrRidesTempo) {
  struct Case {
    const char* what;
    std::optional<double> ahead, behind;  // seconds at 10 m/s
    double reserve;
    RacePlan expected;
    double until;
  };
  const Case cases[] = {
      {"a group 8 s ahead", 8, std::nullopt, 0.5, {RaceTactic::bridge, 1, 1.18, brainNone, false, true}, 135},
      {"too tired to bridge",
       8,
       std::nullopt,
       0.35,
       {RaceTactic::tempo, 0.98, brainNone, brainNone, false, false},
       0},
      {"clear of a group 5 s back",
       std::nullopt,
       5,
       0.1,
       {RaceTactic::breakaway, 1, 1.005, brainNone, false, false},
       120},
      {"3 s clear with reserve",
       std::nullopt,
       3,
       0.31,
       {RaceTactic::breakaway, 1, 1.005, brainNone, false, false},
       120},
      {"3 s clear and spent",
       std::nullopt,
       3,
       0.3,
       {RaceTactic::sitUp, 0.8, brainNone, 0.82, true, false},
       130},
      {"between a far group and one behind",
       20,
       10,
       1,
       {RaceTactic::sitUp, 0.8, brainNone, 0.82, true, false},
       130},
      {"a group 12 s ahead and one behind",
       12,
       10,
       0.3,
       {RaceTactic::tempo, 0.98, brainNone, brainNone, false, false},
       0},
      {"the group behind 25 s back",
       12,
       25,
       0.2,
       {RaceTactic::tempo, 0.98, brainNone, brainNone, false, false},
       0},
      {"nobody anywhere",
       std::nullopt,
       std::nullopt,
       1,
       {RaceTactic::tempo, 0.98, brainNone, brainNone, false, false},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RaceBrain brain(BotStyle::rouleur, brainTraits(0.5, 0.5, 0.5), 9);
    std::vector<RaceRead::Rider> field;
    if (c.ahead) field.push_back(brainRider("ahead", 5000 + *c.ahead * 10));
    if (c.behind) field.push_back(brainRider("behind", 5000 - *c.behind * 10));
    RaceBrain::Situation s = brainSituation(100, 5000, field);
    s.reserve = c.reserve;
    s.toFinish = 5000;  // the break floor's finish term is still 0
    expectPlan(brain.plan(s), c.expected);
    EXPECT_EQ(brain.until, c.until);
    EXPECT_EQ(brain.nextThink, 101);
  }
}

TEST(RaceBrain, AttacksAreLookedForOnlyPastEveryGate) {
  struct Case {
    const char* what;
    double t, reserve, toFinish, lastAttack, nextAttackLook;
    bool looks;
  };
  const Case cases[] = {
      {"open", 100, 1, 10000, -1e9, 0, true},
      {"45 s into the race", 45, 1, 10000, -1e9, 0, false},
      {"just after 45 s", 45.5, 1, 10000, -1e9, 0, true},
      {"reserve 0.55", 100, 0.55, 10000, -1e9, 0, false},
      {"600 m to go", 100, 1, 600, -1e9, 0, false},
      {"601 m to go", 100, 1, 601, -1e9, 0, true},
      {"60 s after the last attack", 100, 1, 10000, 40, 0, false},
      {"61 s after the last attack", 100, 1, 10000, 39, 0, true},
      {"the next look not yet due", 100, 1, 10000, -1e9, 100.5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RaceBrain brain(BotStyle::allRounder, brainTraits(1, 0.5, 0.5), 21);
    brain.lastAttack = c.lastAttack;
    brain.nextAttackLook = c.nextAttackLook;
    // Second wheel of a bunch with a wheel ahead: no turn, no move to answer.
    RaceBrain::Situation s = brainSituation(c.t, 1000, {brainRider("a", 1002), brainRider("b", 998)}, 2.0);
    s.reserve = c.reserve;
    s.toFinish = c.toFinish;
    brain.plan(s);
    EXPECT_EQ(brain.nextAttackLook, c.looks ? c.t + 8 : c.nextAttackLook);
  }
}

TEST(RaceBrain, AttackChanceFollowsTerrainTimingAndASlowingBunchUpToItsCap) {
  RaceBrain::Situation s = brainSituation(100, 1000, {});
  const auto chance = [&](BotStyle style, BotTraits traits, double grade, double climb, double racePct,
                          std::vector<double> memory, double groupSpeed) {
    RaceBrain brain(style, traits, 1);
    brain.paceMemory = std::move(memory);
    s.grade = grade;
    s.climbLength = climb;
    return brain.attackChance(s, racePct, groupSpeed);
  };
  const BotTraits keen(1, 0.5, 0.5, 0.5, 0.5, 0.5);
  const std::vector<double> steady(11, 10.0);
  // Patience 0.5 at half distance: timing = 0.9 + (0.9 − 0.9) · 0.5 = 0.9.
  EXPECT_DOUBLE_EQ(chance(BotStyle::climber, keen, 4, 600, 0.5, {}, 10), 3.0 * 0.022 * 0.9 + 0.005);
  EXPECT_DOUBLE_EQ(chance(BotStyle::climber, keen, 4, 500, 0.5, {}, 10), 0.25 * 0.022 * 0.9 + 0.005);
  EXPECT_DOUBLE_EQ(chance(BotStyle::puncheur, keen, 3, 1400, 0.5, {}, 10), 3.4 * 0.022 * 0.9 + 0.005);
  EXPECT_DOUBLE_EQ(chance(BotStyle::rouleur, keen, 2.9, 0, 0.5, {}, 10), 1.3 * 0.022 * 0.9 + 0.005);
  EXPECT_EQ(chance(BotStyle::pace, keen, 4, 600, 0.5, {}, 10), 0.005);
  // No bonus at aggression 0.85.
  EXPECT_DOUBLE_EQ(chance(BotStyle::rouleur, BotTraits(0.85, 0.5, 0.5, 0.5, 0.5, 0.5), 0, 0, 0.5, {}, 10),
                   1.3 * 0.85 * 0.022 * 0.9);
  // An impatient bot goes early, a patient one late.
  const BotTraits impatient(1, 0, 0.5, 0.5, 0.5, 0.5), patient(1, 1, 0.5, 0.5, 0.5, 0.5);
  EXPECT_DOUBLE_EQ(chance(BotStyle::rouleur, impatient, 0, 0, 0, {}, 10), 1.3 * 0.022 * 1.3 + 0.005);
  EXPECT_DOUBLE_EQ(chance(BotStyle::rouleur, patient, 0, 0, 1, {}, 10), 1.3 * 0.022 * 1.65 + 0.005);
  // A bunch slower than 0.97 of its remembered pace (more than ten speeds) gets 1.6 times the chance.
  const double plain = chance(BotStyle::rouleur, keen, 0, 0, 0.5, steady, 9.7);
  EXPECT_DOUBLE_EQ(plain, 1.3 * 0.022 * 0.9 + 0.005);
  EXPECT_DOUBLE_EQ(chance(BotStyle::rouleur, keen, 0, 0, 0.5, steady, 9.69), 1.3 * 0.022 * 0.9 * 1.6 + 0.005);
  EXPECT_DOUBLE_EQ(chance(BotStyle::rouleur, keen, 0, 0, 0.5, std::vector<double>(10, 10.0), 5), plain);
  // Traits read from a record are not limited to 1: the chance still stops at 0.35.
  const BotTraits wild = BotTraits::unchecked(5, 1, 0.5, 0.5, 0.5, 0.5);
  EXPECT_EQ(chance(BotStyle::puncheur, wild, 5, 800, 1, steady, 5), 0.35);
}

// A bunch of five with "a" riding off the front and, when `follower` is set,
// "b" already going with it.
RaceBrain::Situation brainMoveSituation(double t, bool follower) {
  return brainSituation(t, 1000,
                        {brainRider("a", 1005, 12.5), brainRider("b", 1003, follower ? 11 : 10.5),
                         brainRider("c", 999), brainRider("d", 998)},
                        1.0);
}

TEST(RaceBrain, AMoveIsAnsweredAfterTheReactionTimeWithTheSpecifiedChance) {
  // Aggression, craft 0.5: 0.1 + 0.15 + 0.125 = 0.375; 0.35 of that when "b" already follows.
  for (const bool follower : {false, true}) {
    SCOPED_TRACE(follower);
    int answered = 0;
    for (std::uint64_t seed = 1; seed <= 2000; ++seed) {
      RaceBrain brain(BotStyle::rouleur, brainTraits(0.5, 0.5, 0.5, 0), seed);
      brain.plan(brainMoveSituation(100, follower));
      EXPECT_EQ(brain.seenMoves.at(brainKey("a")), 100);
      if (brain.pending) {
        ++answered;
        EXPECT_EQ(brain.pending->key, brainKey("a"));
        EXPECT_DOUBLE_EQ(brain.pending->at, 100 + brain.reaction);
      }
    }
    const double share = answered / 2000.0;
    EXPECT_NEAR(share, follower ? 0.375 * 0.35 : 0.375, 0.04);
  }
}

TEST(RaceBrain, AMoverSeenInTheLast25SecondsIsIgnored) {
  RaceBrain brain(BotStyle::rouleur, brainTraits(0.5, 0.5, 0.5, 0), 3);
  brain.nextAttackLook = 1e9;
  brain.plan(brainMoveSituation(100, false));
  brain.pending.reset();
  brain.plan(brainMoveSituation(125, false));
  EXPECT_EQ(brain.seenMoves.at(brainKey("a")), 100);
  brain.pending.reset();
  brain.nextThink = 0;
  brain.plan(brainMoveSituation(125.5, false));
  EXPECT_EQ(brain.seenMoves.at(brainKey("a")), 125.5);

  // A rider contesting a sprint is no move; nor is anything when the bot is spent.
  RaceBrain sprinting(BotStyle::rouleur, brainTraits(0.5, 0.5, 0.5, 0), 3);
  RaceBrain::Situation s = brainMoveSituation(100, false);
  s.field[0].sprinting = true;
  sprinting.plan(s);
  EXPECT_TRUE(sprinting.seenMoves.empty());
  RaceBrain spent(BotStyle::rouleur, brainTraits(0.5, 0.5, 0.5, 0), 3);
  s = brainMoveSituation(100, false);
  s.reserve = 0.3;
  spent.plan(s);
  EXPECT_TRUE(spent.seenMoves.empty());
}

TEST(RaceBrain, AScheduledAnswerCoversAndTheCoverEndsWhenCaughtGoneOrSpent) {
  RaceBrain brain(BotStyle::rouleur, brainTraits(0.5, 0.5, 0.5, 0), 3);
  brain.pending = RaceBrain::Pending{brainKey("a"), 99};
  const RacePlan cover = brain.plan(brainMoveSituation(100, false));
  expectPlan(cover, {RaceTactic::cover, 1, 1.25, brainNone, false, true});
  EXPECT_EQ(brain.until, 125);
  EXPECT_EQ(brain.target, brainKey("a"));
  EXPECT_FALSE(brain.pending);

  const struct {
    const char* what;
    std::optional<double> lead;  // none: the covered rider is gone from the field
    double reserve;
    bool covers;
  } cases[] = {
      {"still 50 m to close", 50, 1, true},    {"caught at 3.9 m", 3.9, 1, false},
      {"4 m is not caught", 4, 1, true},       {"gone at 120.5 m", 120.5, 1, false},
      {"out of sight", std::nullopt, 1, true}, {"reserve under 0.245", 50, 0.24, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RaceBrain running = brain;
    running.nextThink = 200;  // between thinks: a dropped cover leaves only `last`
    RaceBrain::Situation s = brainSituation(110, 1000, {brainRider("c", 999)}, 1.0);
    if (c.lead) s.field.push_back(brainRider("a", 1000 + *c.lead));
    s.reserve = c.reserve;
    const RacePlan plan = running.plan(s);
    EXPECT_EQ(plan, cover);
    EXPECT_EQ(running.tactic, c.covers ? RaceTactic::cover : RaceTactic::sitIn);
    EXPECT_EQ(running.target.has_value(), c.covers);
    EXPECT_EQ(running.until, c.covers ? 125 : 0);
  }

  // A pending rider no more than 4 m ahead is not covered.
  RaceBrain near(BotStyle::rouleur, brainTraits(0.5, 0.5, 0.5, 0), 3);
  near.pending = RaceBrain::Pending{brainKey("c"), 99};
  near.nextThink = 200;
  EXPECT_NE(near.plan(brainSituation(100, 1000, {brainRider("c", 1004)}, 4.0)).tactic, RaceTactic::cover);
  EXPECT_FALSE(near.pending);
}

TEST(RaceBrain, ATurnOnTheFrontEndsInASwingOffAndLastHoldsBetweenThinks) {
  // workRate 0.5: turn 27 s, base 1.0, ×0.9 while a group is ahead.
  RaceBrain brain(BotStyle::rouleur, brainTraits(0, 0.5, 0.5, 0.5), 4);
  brain.nextAttackLook = 1e9;
  brain.nextChaseLook = 1e9;
  const auto leading = [](double t, double wheelGap) {
    return brainSituation(t, 1000, {brainRider("b", 999), brainRider("ahead", 1100)}, wheelGap);
  };
  const RacePlan pull = brain.plan(leading(100, 100));
  expectPlan(pull, {RaceTactic::pull, 0.9, brainNone, brainNone, false, false});
  EXPECT_EQ(brain.until, 127);

  // While the turn runs the plan is the plain pull, but `last` keeps the one it began with.
  expectPlan(brain.plan(leading(110, 100)), {RaceTactic::pull, 1.0, brainNone, brainNone, false, false});
  EXPECT_EQ(brain.last, pull);

  const RacePlan swing = brain.plan(leading(127, 100));
  expectPlan(swing, {RaceTactic::swingOff, 0.82, brainNone, 0.9, false, true});
  EXPECT_EQ(brain.until, 133);
  expectPlan(brain.plan(leading(130, 100)), swing);

  // Passed during the turn (not first, a wheel within 8 m): the pull is dropped.
  RaceBrain passed = brain;
  passed.tactic = RaceTactic::pull;
  passed.until = 200;
  passed.nextThink = 1e9;
  passed.plan(brainSituation(150, 1000, {brainRider("b", 1005)}, 5.0));
  EXPECT_EQ(passed.tactic, RaceTactic::sitIn);
  EXPECT_EQ(passed.until, 0);
}

TEST(RaceBrain, FrontDutyGoesToTheLeaderOrTheSecondWithNoWheelAhead) {
  const struct {
    const char* what;
    double myProgress;
    std::optional<double> wheelGap;
    double aheadAt;  // 0: no group ahead
    RaceTactic tactic;
  } cases[] = {
      {"leader", 1002, std::nullopt, 0, RaceTactic::pull},
      {"second with no wheel", 1000, std::nullopt, 0, RaceTactic::pull},
      {"second on a wheel", 1000, 2.0, 0, RaceTactic::sitIn},
      {"third", 998, std::nullopt, 0, RaceTactic::sitIn},
      {"leader with a group 5 s ahead", 1002, std::nullopt, 1052, RaceTactic::sitIn},
      {"leader with a group 7 s ahead", 1002, std::nullopt, 1072, RaceTactic::pull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RaceBrain brain(BotStyle::rouleur, brainTraits(0, 0.5, 0.5, 0), 4);
    brain.nextAttackLook = 1e9;
    brain.nextChaseLook = 1e9;
    std::vector<RaceRead::Rider> field{brainRider("b", 1001), brainRider("c", 999)};
    if (c.aheadAt > 0) field.push_back(brainRider("ahead", c.aheadAt));
    const RacePlan plan = brain.plan(brainSituation(100, c.myProgress, field, c.wheelGap));
    EXPECT_EQ(plan.tactic, c.tactic);
  }
}

TEST(RaceBrain, AChasingGroupsLeaderChasesUntilTheGroupAheadIsOutOfReach) {
  RaceBrain brain(BotStyle::rouleur, brainTraits(0, 0.5, 0.5, 1), 4);
  brain.nextAttackLook = 1e9;
  brain.chasingUntil = 500;
  // workRate 1: turn 50 s, base 1.06.
  const auto situation = [](double t, double aheadAt) {
    return brainSituation(t, 1000, {brainRider("b", 999), brainRider("ahead", aheadAt)});
  };
  expectPlan(brain.plan(situation(100, 1400)),
             {RaceTactic::chase, 1.06 * 1.12, brainNone, brainNone, false, false});
  EXPECT_DOUBLE_EQ(brain.until, 100 + 35 + 8);
  EXPECT_EQ(brain.nextChaseLook, 110);

  // More than 150 s ahead: the chase is dropped and the chase time cleared.
  brain.plan(situation(101, 2600));
  EXPECT_EQ(brain.chasingUntil, 0);
  EXPECT_EQ(brain.tactic, RaceTactic::pull);
}

// A scripted 6 km scratch race: a bunch of four riding 10 m/s with the bot
// third wheel, where "c" jumps away at 200 s for 20 s, and a break of two
// 150 m up the road that fades after two minutes. Only the bot moves by its
// plans: 10 m/s times its plan's share, the wheel's speed when it sits in on
// a wheel; efforts above threshold drain its reserve.
std::vector<std::pair<int, RaceTactic>> brainScriptedRace(std::uint64_t seed) {
  RaceBrain brain(BotStyle::allRounder, BotTraits(0.9, 0.4, 0.6, 0.6, 0.3, 0.6), seed);
  const double dt = 0.5;
  const double total = 6000;
  double progress = 0;
  double reserve = 1;
  double bunch = 5;  // progress of the bunch's front rider
  double cJump = 0;  // metres "c" has gained on the bunch
  double breakAt = 150;
  std::vector<std::pair<int, RaceTactic>> changes;
  for (int step = 0; progress < total && step < 4000; ++step) {
    const double t = step * dt;
    const double cSpeed = t >= 200 && t < 220 ? 13 : 10;
    const double breakSpeed = t < 120 ? 10.3 : 9.4;
    std::vector<RaceRead::Rider> field{brainRider("a", bunch, 10),
                                       brainRider("b", bunch - 2, 10),
                                       brainRider("c", bunch - 7 + cJump, cSpeed),
                                       brainRider("d", bunch - 9, 10),
                                       brainRider("e", breakAt, breakSpeed),
                                       brainRider("f", breakAt - 2, breakSpeed)};
    std::optional<double> wheelGap;
    for (const auto& rider : field) {
      const double gap = rider.progress - progress;
      if (gap > 0 && gap < 30 && (!wheelGap || gap < *wheelGap)) wheelGap = gap;
    }
    RaceBrain::Situation s = brainSituation(t, progress, field, wheelGap);
    s.total = total;
    s.toFinish = total - progress;
    s.reserve = reserve;
    s.cracked = reserve <= 0;
    const RacePlan plan = brain.plan(s);
    if (changes.empty() || changes.back().second != plan.tactic)
      changes.emplace_back(static_cast<int>(t), plan.tactic);

    double share = std::max(plan.scale, plan.floor.value_or(0));
    if (plan.cap) share = std::min(share, *plan.cap);
    const bool onWheel = plan.sitIn && wheelGap && *wheelGap < 8;
    reserve = std::clamp(reserve - (share - 1) * dt * (share > 1 ? 0.02 : 0.01), 0.0, 1.0);
    progress += (onWheel ? 10 : 10 * share) * dt;
    bunch += 10 * dt;
    cJump += (cSpeed - 10) * dt;
    breakAt += breakSpeed * dt;
  }
  return changes;
}

TEST(RaceBrain, AScriptedRaceGivesOnePinnedTacticSequencePerSeed) {
  using T = RaceTactic;
  const struct {
    std::uint64_t seed;
    std::vector<std::pair<int, RaceTactic>> changes;  // whole seconds of each change
  } races[] = {
      // Covers the jump of "c", attacks, stays away and sprints until it is spent.
      {2,
       {{0, T::sitIn},
        {204, T::cover},
        {224, T::sitIn},
        {272, T::attack},
        {308, T::breakaway},
        {530, T::sprint},
        {547, T::breakaway}}},
      // Attacks early, bridges to the fading break, takes its turn and goes alone.
      {6,
       {{0, T::sitIn},
        {126, T::attack},
        {156, T::bridge},
        {171, T::sitIn},
        {199, T::pull},
        {231, T::swingOff},
        {237, T::breakaway},
        {530, T::sprint},
        {549, T::breakaway}}},
  };
  for (const auto& race : races) {
    SCOPED_TRACE(race.seed);
    EXPECT_EQ(brainScriptedRace(race.seed), race.changes);
  }
}

}  // namespace
}  // namespace rivok
