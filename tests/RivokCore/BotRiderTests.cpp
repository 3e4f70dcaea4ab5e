#include "RivokCore/Bots/BotRider.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RivokPlatform/Time/VirtualTime.hpp"

namespace rivok {
namespace {

using RiderMode = BotRider::Mode;

constexpr double riderNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double riderWall = 1704067200.75;

Segment riderSegment(Segment::Kind kind, double length, double grade, double targetPct) {
  Segment segment;
  segment.kind = kind;
  segment.length = length;
  segment.grade = grade;
  segment.targetPct = targetPct;
  segment.estDuration = length / 8;
  return segment;
}

// Warm-up 0–200, flat to 3200, a 6 % climb to 4200, flat to 6200 (the race
// finish), cool-down to 6700.
const Course& riderCourse() {
  static const Course course(
      "Bot test", "", CourseRequest{},
      {riderSegment(Segment::Kind::warmup, 200, 0, 0.6), riderSegment(Segment::Kind::flat, 3000, 0, 0.8),
       riderSegment(Segment::Kind::climb, 1000, 6, 1.0), riderSegment(Segment::Kind::flat, 2000, 0, 0.8),
       riderSegment(Segment::Kind::cooldown, 500, 0, 0.5)},
      {}, std::nullopt);
  return course;
}

BotProfile riderPersona(Specialty specialty = Specialty::allRounder, double aggression = 0.5,
                        Personality personality = Personality::rival) {
  BotProfile profile;
  profile.id = "tess";
  profile.specialty = specialty;
  profile.personality = personality;
  profile.strength = 1;
  profile.aggression = aggression;
  return profile;
}

BotRider riderAt(double distance, BotProfile profile = riderPersona(), double wall = riderWall,
                 int index = 0) {
  const VirtualClock clock(VirtualClock::Start{.wallTime = wall});
  BotRider bot(std::move(profile), 0, 0, riderCourse(), index, clock);
  bot.setDistance(distance);
  bot.setSpeed(10);
  return bot;
}

BotRider::StepContext riderContext(double raceTime, double userDistance) {
  return BotRider::StepContext{.course = riderCourse(),
                               .ftp = 250,
                               .mass = 84,
                               .difficulty = Difficulty::matched,
                               .raceTime = raceTime,
                               .userDistance = userDistance};
}

void riderSetReserve(BotRider& bot, double share) {
  bot.reserveJ = share * bot.capacityJ;
  bot.setReserve(share);
}

TEST(BotRider, SeedsFromTheIndexAndTheWallClockThroughTheCheckedConversion) {
  const struct {
    double wall;
    int index;
    std::uint64_t seed;
  } cases[] = {
      {riderWall, 0, 7919u + 1704067200u},
      {riderWall, 3, 4 * 7919u + 1704067200u},
      {riderNaN, 1, 2 * 7919u},
      {-5.5, 0, 7919u - 5u},
      {std::numeric_limits<double>::infinity(), 0, 7919u + 0x7FFFFFFFFFFFFFFFu},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wall);
    const BotRider bot = riderAt(0, riderPersona(Specialty::sprinter), c.wall, c.index);
    SeededRNG expected(c.seed);
    EXPECT_EQ(bot.phase, expected.closed(0, 2 * std::numbers::pi));
    EXPECT_EQ(bot.nextAttackCheck, expected.closed(20, 45));
    EXPECT_EQ(bot.rng.state, expected.state);
  }
  const BotRider bot = riderAt(0, riderPersona(Specialty::sprinter));
  EXPECT_EQ(bot.trail.size(), 672u);
  EXPECT_TRUE(std::isnan(bot.trail.front()) && std::isnan(bot.trail.back()));
  EXPECT_EQ(bot.trailIndex, -1);
  EXPECT_EQ(bot.capacityJ, 26000);
  EXPECT_EQ(bot.reserveJ, 26000);
  EXPECT_EQ(bot.reserve(), 1);
  EXPECT_EQ(bot.nextCoverCheck, 0);
  EXPECT_EQ(bot.id(), "tess");
}

TEST(BotRider, StandsAtTheEndOfTheCourseAndTellsOnlyRealChanges) {
  BotRider bot = riderAt(riderCourse().totalLength());
  bot.setPower(180);
  bot.fillTrail(3);
  const std::vector<double> trail = bot.trail;
  const auto rngState = bot.rng.state;
  std::vector<BotRider::Field> changes;
  bot.onChange = [&](BotRider::Field field) { changes.push_back(field); };

  EXPECT_FALSE(bot.advance(riderContext(500, 0), 0.1));
  EXPECT_EQ(changes, (std::vector{BotRider::Field::speed, BotRider::Field::power}));
  EXPECT_EQ(bot.distance(), riderCourse().totalLength());
  EXPECT_EQ(bot.rng.state, rngState);
  EXPECT_EQ(bot.nextAttackCheck, riderAt(0).nextAttackCheck);
  EXPECT_EQ(bot.trail.size(), trail.size());
  EXPECT_EQ(bot.trail[5], trail[5]);

  changes.clear();
  bot.advance(riderContext(501, 0), 0.1);
  bot.setMode(RiderMode::sittingIn);
  EXPECT_TRUE(changes.empty());
  bot.setMode(RiderMode::attacking);
  EXPECT_EQ(changes, std::vector{BotRider::Field::mode});
}

TEST(BotRider, AttackGatesHoldWhileTheCheckStillMovesOn) {
  struct Case {
    const char* what;
    double t;
    std::function<void(BotRider&)> set;
    int draws;
  };
  const Case cases[] = {
      {"the first 30 s", 30, [](BotRider&) {}, 0},
      {"payback", 100, [](BotRider& b) { b.paybackUntil = 100.5; }, 0},
      {"cracked", 100, [](BotRider& b) { b.crackedUntilRecovered = true; }, 0},
      {"reserve 0.45", 100, [](BotRider& b) { riderSetReserve(b, 0.45); }, 0},
      {"250 m from the finish", 100, [](BotRider& b) { b.setDistance(riderCourse().raceFinish() - 250); }, 0},
      {"aggression 0", 100, [](BotRider& b) { b = riderAt(2000, riderPersona(Specialty::allRounder, 0)); },
       1},
      {"time-trialist", 100,
       [](BotRider& b) { b = riderAt(2000, riderPersona(Specialty::timeTrialist, 100)); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Aggression 100 makes every allowed check an attack.
    BotRider bot = riderAt(2000, riderPersona(Specialty::allRounder, 100));
    c.set(bot);
    bot.nextAttackCheck = c.t;
    SeededRNG expected = bot.rng;
    for (int i = 0; i < c.draws; ++i) expected.closed(0, 1);
    EXPECT_FALSE(bot.advance(riderContext(c.t, bot.distance()), 0.1));
    EXPECT_EQ(bot.nextAttackCheck, c.t + 15);
    EXPECT_EQ(bot.rng.state, expected.state);
    EXPECT_EQ(bot.attackUntil, -1);
    EXPECT_FALSE(bot.isAttacking());
  }

  // Before the check is due nothing is drawn and the check stays.
  BotRider early = riderAt(2000, riderPersona(Specialty::allRounder, 100));
  early.nextAttackCheck = 100;
  const auto state = early.rng.state;
  EXPECT_FALSE(early.advance(riderContext(99.9, 2000), 0.1));
  EXPECT_EQ(early.nextAttackCheck, 100);
  EXPECT_EQ(early.rng.state, state);
}

TEST(BotRider, AnAttackDrawsItsLengthAndBoostInOrder) {
  BotRider bot = riderAt(2000, riderPersona(Specialty::allRounder, 100));
  BotRider plain = riderAt(2000, riderPersona(Specialty::allRounder, 0));
  bot.nextAttackCheck = 100;
  plain.nextAttackCheck = 1e9;
  SeededRNG replay = bot.rng;
  replay.closed(0, 1);  // the chance, certain at this aggression
  const double length = replay.closed(0, 1);
  const double boost = replay.closed(0, 1);

  EXPECT_TRUE(bot.advance(riderContext(100, 2000), 0.1));
  plain.advance(riderContext(100, 2000), 0.1);
  EXPECT_EQ(bot.attackUntil, 100 + 15 + 20 * length);
  EXPECT_EQ(bot.paybackUntil, bot.attackUntil + 25);
  EXPECT_EQ(bot.attackBoost, 1.15 + 0.13 * boost);
  EXPECT_TRUE(bot.isAttacking());
  EXPECT_EQ(bot.mode(), RiderMode::attacking);
  EXPECT_NEAR(bot.power() / plain.power(), bot.attackBoost, 1e-12);
  EXPECT_EQ(bot.rng.state, replay.state);
}

TEST(BotRider, CoversAtAggressionZeroWithHalfTheWeight) {
  // A rival covers with 0.75 × (0 + 0.5).
  int covered = 0;
  int missed = 0;
  for (int second = 0; second < 40; ++second) {
    BotRider bot = riderAt(2000, riderPersona(Specialty::allRounder, 0, Personality::rival), second);
    bot.nextAttackCheck = 1e9;
    SeededRNG replay = bot.rng;
    const bool expected = replay.closed(0, 1) < 0.375;
    auto ctx = riderContext(100, 2010);
    ctx.userAttacking = true;
    bot.advance(ctx, 0.1);
    EXPECT_EQ(bot.justCovered, expected) << second;
    EXPECT_EQ(bot.coverUntil, expected ? 120 : -1);
    EXPECT_EQ(bot.mode(), expected ? RiderMode::covering : RiderMode::sittingIn);
    EXPECT_EQ(bot.nextCoverCheck, 106);
    EXPECT_EQ(bot.rng.state, replay.state);
    (expected ? covered : missed) += 1;
  }
  EXPECT_GT(covered, 0);
  EXPECT_GT(missed, 0);
}

TEST(BotRider, CoverGatesDrawNothing) {
  struct Case {
    const char* what;
    double userAhead;
    std::function<void(BotRider&)> set;
    double nextCheck;
  };
  const Case cases[] = {
      {"check not due", 10, [](BotRider& b) { b.nextCoverCheck = 100.5; }, 100.5},
      {"cover running", 10, [](BotRider& b) { b.coverUntil = 100; }, 0},
      {"cracked", 10, [](BotRider& b) { b.crackedUntilRecovered = true; }, 0},
      {"reserve 0.35", 10, [](BotRider& b) { riderSetReserve(b, 0.35); }, 0},
      {"own attack running", 10, [](BotRider& b) { b.attackUntil = 100.5; }, 0},
      {"rider 15 m behind", -15, [](BotRider&) {}, 106},
      {"rider 80 m ahead", 80, [](BotRider&) {}, 106},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BotRider bot = riderAt(2000, riderPersona(Specialty::allRounder, 100, Personality::rival));
    bot.nextAttackCheck = 1e9;
    c.set(bot);
    const auto state = bot.rng.state;
    auto ctx = riderContext(100, 2000 + c.userAhead);
    ctx.userAttacking = true;
    bot.advance(ctx, 0.1);
    EXPECT_FALSE(bot.justCovered);
    EXPECT_EQ(bot.nextCoverCheck, c.nextCheck);
    EXPECT_EQ(bot.rng.state, state);
  }
}

TEST(BotRider, TacticalStatesScaleThePower) {
  struct Case {
    const char* what;
    std::function<void(BotRider&)> set;
    double factor;
    RiderMode mode;
  };
  const Case cases[] = {
      {"attack",
       [](BotRider& b) {
         b.attackUntil = 120;
         b.attackBoost = 1.2;
       },
       1.2, RiderMode::attacking},
      {"cover", [](BotRider& b) { b.coverUntil = 120; }, 1.09, RiderMode::covering},
      {"payback", [](BotRider& b) { b.paybackUntil = 120; }, 0.93, RiderMode::sittingIn},
      {"cracked", [](BotRider& b) { b.crackedUntilRecovered = true; }, 0.8, RiderMode::cracked},
      {"power-up", [](BotRider& b) { b.boostUntil = 120; }, 1.08, RiderMode::boosted},
      {"drafting", [](BotRider& b) { b.setDrafting(true); }, 0.9, RiderMode::sittingIn},
      {"after a lead-out",
       [](BotRider& b) {
         b.leadOutDone = true;
         b.leadOutUntil = 70;
       },
       0.82, RiderMode::sittingIn},
  };
  BotRider plain = riderAt(2000);
  plain.nextAttackCheck = 1e9;
  plain.advance(riderContext(100, 2000), 0.1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BotRider bot = riderAt(2000);
    bot.nextAttackCheck = 1e9;
    c.set(bot);
    bot.advance(riderContext(100, 2000), 0.1);
    EXPECT_NEAR(bot.power() / plain.power(), c.factor, 1e-12);
    EXPECT_EQ(bot.mode(), c.mode);
  }
}

TEST(BotRider, LeadsOutATeammateOnceAndPaysForIt) {
  BotProfile leader = riderPersona(Specialty::rouleur);
  leader.leadsOut = "mate";
  BotRider bot = riderAt(riderCourse().raceFinish() - 1000, leader);
  BotRider plain = riderAt(riderCourse().raceFinish() - 1000, riderPersona(Specialty::rouleur));
  bot.nextAttackCheck = plain.nextAttackCheck = 1e9;
  auto ctx = riderContext(100, bot.distance());
  ctx.teammateDistance = bot.distance() + 44;
  bot.advance(ctx, 0.1);
  plain.advance(ctx, 0.1);
  EXPECT_TRUE(bot.justLedOut);
  EXPECT_TRUE(bot.leadOutDone);
  EXPECT_EQ(bot.leadOutUntil, 128);
  EXPECT_EQ(bot.mode(), RiderMode::leadingOut);
  EXPECT_NEAR(bot.power() / plain.power(), 1.24 * 0.82, 1e-12);

  // Never twice in a ride.
  bot.justLedOut = false;
  ctx.raceTime = 200;
  bot.advance(ctx, 0.1);
  EXPECT_FALSE(bot.justLedOut);
  EXPECT_EQ(bot.leadOutUntil, 128);
}

TEST(BotRider, PacingFollowsTheSpecialtyAndTheRoad) {
  // Against an all-rounder (factor 1) at the same place: 2000 m is flat at
  // progress 0.3, 3700 m is on the 1000 m climb of 6 %.
  const RaceSegment kom{.id = 1, .kind = RaceSegment::Kind::kom, .name = "Climb", .start = 3200, .end = 4200};
  const RaceSegment sprint{
      .id = 2, .kind = RaceSegment::Kind::sprint, .name = "Sprint", .start = 2050, .end = 2300};
  const struct {
    Specialty specialty;
    double distance;
    std::vector<RaceSegment> segments;
    double factor;
  } cases[] = {
      {Specialty::climber, 2000, {}, 0.95},
      {Specialty::climber, 3700, {}, 1.07 + 0.012 * 3},
      {Specialty::climber, 3700, {kom}, (1.07 + 0.012 * 3) * 1.04},
      {Specialty::rouleur, 2000, {}, 1.13},
      {Specialty::rouleur, 3700, {}, 0.92},
      {Specialty::rouleur, 2000, {sprint}, 1.13 * 1.03},
      {Specialty::sprinter, 2000, {}, 1.01},
      {Specialty::sprinter, 2000, {sprint}, 1.01 * 1.07},
      {Specialty::sprinter, 2000, {kom}, 1.01},
      {Specialty::diesel, 2000, {}, 0.93 + 0.14 * 0.3},
      {Specialty::puncheur, 2000, {}, 0.99},
      {Specialty::puncheur, 3700, {kom}, 1.12 * 1.05},
      {Specialty::breakaway, 2000, {}, 1.1 - 0.19 * 0.3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(rawValue(c.specialty));
    SCOPED_TRACE(c.distance);
    BotRider base = riderAt(c.distance);
    BotRider bot = riderAt(c.distance, riderPersona(c.specialty));
    base.nextAttackCheck = bot.nextAttackCheck = 1e9;
    auto ctx = riderContext(100, c.distance);
    ctx.segments = c.segments;
    base.advance(ctx, 0.1);
    bot.advance(ctx, 0.1);
    EXPECT_NEAR(bot.power() / base.power(), c.factor, 1e-12);
  }

  // Near the line the sprinter kicks; the others get the final-sprint lift.
  const double nearLine = riderCourse().raceFinish() - 300;
  BotRider base = riderAt(nearLine);
  BotRider sprinter = riderAt(nearLine, riderPersona(Specialty::sprinter));
  base.nextAttackCheck = sprinter.nextAttackCheck = 1e9;
  base.advance(riderContext(100, nearLine), 0.1);
  sprinter.advance(riderContext(100, nearLine), 0.1);
  EXPECT_NEAR(sprinter.power() / base.power(), 1.4645 / 1.08, 1e-12);
  EXPECT_EQ(sprinter.mode(), RiderMode::sprinting);
  EXPECT_EQ(base.mode(), RiderMode::sprinting);
}

TEST(BotRider, RubberBandHoldsAt086And114) {
  const struct {
    double ahead;
    Difficulty difficulty;
    double factor;
  } cases[] = {
      {400, Difficulty::matched, 1},     {-400, Difficulty::matched, 1},
      {700, Difficulty::matched, 0.925}, {960, Difficulty::matched, 0.86},
      {3000, Difficulty::chill, 0.86},   {-700, Difficulty::matched, 1.075},
      {-960, Difficulty::matched, 1.14}, {-3000, Difficulty::brutal, 1.14},
      {3000, Difficulty::brutal, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ahead);
    BotRider level = riderAt(2000);
    BotRider bot = riderAt(2000);
    level.nextAttackCheck = bot.nextAttackCheck = 1e9;
    auto ctx = riderContext(100, 2000);
    ctx.difficulty = c.difficulty;
    level.advance(ctx, 0.1);
    ctx.userDistance = 2000 - c.ahead;
    bot.advance(ctx, 0.1);
    EXPECT_NEAR(bot.power() / level.power(), c.factor, 1e-12);
  }
}

TEST(BotRider, FinishTimeIsInterpolatedBackByTheOvershoot) {
  const double finish = riderCourse().raceFinish();
  const struct {
    double before;
    double speed;
    double dt;
  } cases[] = {{finish - 1, 10, 0.5}, {finish - 1e-9, 0, 0.01}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    BotRider bot = riderAt(c.before);
    bot.setSpeed(c.speed);
    bot.attackUntil = 300;
    bot.setAttacking(true);
    bot.nextAttackCheck = 1e9;
    bot.advance(riderContext(200, c.before), c.dt);
    ASSERT_TRUE(bot.finishTime().has_value());
    ASSERT_GE(bot.distance(), finish);
    EXPECT_DOUBLE_EQ(*bot.finishTime(), 200 - (bot.distance() - finish) / std::max(bot.speed(), 0.1));
    EXPECT_FALSE(bot.isAttacking());
    EXPECT_EQ(bot.mode(), RiderMode::sittingIn);

    // Rolling out: half the rider's threshold, no trail, no reserve change.
    const double finishTime = *bot.finishTime();
    const std::int64_t trailIndex = bot.trailIndex;
    const double reserveJ = bot.reserveJ;
    bot.advance(riderContext(210, c.before), 1);
    EXPECT_EQ(bot.power(), 125);
    EXPECT_EQ(*bot.finishTime(), finishTime);
    EXPECT_EQ(bot.trailIndex, trailIndex);
    EXPECT_EQ(bot.reserveJ, reserveJ);
  }
}

TEST(BotRider, CrackingEndsTheAttackAndCoverUntilTheReserveIsBack) {
  BotRider bot = riderAt(3700);  // on the climb, where an attack drains fast
  bot.nextAttackCheck = 1e9;
  riderSetReserve(bot, 0.061);
  bot.attackUntil = 150;
  bot.attackBoost = 1.28;
  bot.coverUntil = 150;
  bot.setAttacking(true);
  bot.advance(riderContext(100, 3700), 1);
  EXPECT_EQ(bot.mode(), RiderMode::attacking);
  EXPECT_LT(bot.reserve(), 0.06);
  EXPECT_TRUE(bot.crackedUntilRecovered);
  EXPECT_EQ(bot.attackUntil, -1);
  EXPECT_EQ(bot.coverUntil, -1);
  EXPECT_FALSE(bot.isAttacking());

  riderSetReserve(bot, 0.39);
  bot.advance(riderContext(101, 3700), 1);
  EXPECT_EQ(bot.mode(), RiderMode::cracked);
  EXPECT_LE(bot.reserve(), 0.4);
  EXPECT_TRUE(bot.crackedUntilRecovered);
  bot.advance(riderContext(102, 3700), 100);
  EXPECT_GT(bot.reserve(), 0.4);
  EXPECT_FALSE(bot.crackedUntilRecovered);
}

TEST(BotRider, PowerNeverFallsBelow40Watts) {
  for (const double ftp : {0.0, 10.0, 45.0}) {
    SCOPED_TRACE(ftp);
    BotRider bot = riderAt(2000);
    bot.nextAttackCheck = 1e9;
    bot.crackedUntilRecovered = true;
    auto ctx = riderContext(100, 2000);
    ctx.ftp = ftp;
    bot.advance(ctx, 0.1);
    EXPECT_EQ(bot.power(), 40);
  }
}

TEST(BotRider, NitroFiresNearTheLineOrWithTwoPerCentFarFromIt) {
  int fired = 0;
  int held = 0;
  for (int second = 0; second < 300; ++second) {
    BotRider bot = riderAt(2000, riderPersona(), second);
    bot.heldPowerUp = PowerUp::nitro;
    SeededRNG replay = bot.rng;
    const bool expected = replay.closed(0, 1) < 0.02;
    EXPECT_EQ(bot.usePowerUp(riderContext(100, 2000)).has_value(), expected) << second;
    EXPECT_EQ(bot.rng.state, replay.state);
    EXPECT_EQ(bot.boostUntil, expected ? 115 : -1);
    (expected ? fired : held) += 1;
  }
  EXPECT_GT(fired, 0);
  EXPECT_GT(held, 0);

  BotRider near = riderAt(riderCourse().raceFinish() - 899);
  near.heldPowerUp = PowerUp::nitro;
  const auto state = near.rng.state;
  EXPECT_EQ(near.usePowerUp(riderContext(100, 0)), PowerUp::nitro);
  EXPECT_EQ(near.rng.state, state);
  EXPECT_EQ(near.boostUntil, 115);
  EXPECT_FALSE(near.heldPowerUp.has_value());

  // Nothing fires while a power-up runs or after the finish.
  near.heldPowerUp = PowerUp::nitro;
  EXPECT_FALSE(near.usePowerUp(riderContext(115, 0)).has_value());
  near.setFinishTime(110);
  EXPECT_FALSE(near.usePowerUp(riderContext(200, 0)).has_value());
}

TEST(BotRider, OtherPowerUpsWaitForTheirRoad) {
  const struct {
    PowerUp kind;
    double distance;
    bool drafting;
    bool fires;
  } cases[] = {
      {PowerUp::feather, 3700, false, true},   {PowerUp::feather, 2000, false, false},
      {PowerUp::aero, 2000, false, true},      {PowerUp::aero, 3700, false, false},
      {PowerUp::slipstream, 2000, true, true}, {PowerUp::slipstream, 2000, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(rawValue(c.kind));
    SCOPED_TRACE(c.distance);
    BotRider bot = riderAt(c.distance);
    bot.heldPowerUp = c.kind;
    bot.setDrafting(c.drafting);
    EXPECT_EQ(bot.usePowerUp(riderContext(100, 0)).has_value(), c.fires);
    EXPECT_EQ(bot.boostUntil, c.fires ? 130 : -1);
    EXPECT_EQ(bot.heldPowerUp.has_value(), !c.fires);
  }
}

TEST(BotRider, TrailHoldsTheTimeOfEveryPassedTenMetres) {
  BotRider bot = riderAt(0);
  bot.fillTrail(0);
  bot.setDistance(35);
  bot.fillTrail(4);
  bot.setDistance(31);
  bot.fillTrail(5);  // no slot passed since the last write
  bot.setDistance(riderNaN);
  bot.fillTrail(6);  // lies on no slot

  const struct {
    double at;
    double time;
  } cases[] = {
      {0, 0},
      {9.99, 0},
      {10, 4},
      {39.9, 4},
      {40, riderNaN},
      {-0.5, riderNaN},
      {riderNaN, riderNaN},
      {6715, riderNaN},
      {6720, riderNaN},
      {1e300, riderNaN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    if (std::isnan(c.time)) {
      EXPECT_TRUE(std::isnan(bot.trailValue(c.at)));
    } else {
      EXPECT_EQ(bot.trailValue(c.at), c.time);
    }
  }
  EXPECT_EQ(bot.trailIndex, 3);

  // At the end of the course the last slot written is the end's.
  bot.setDistance(riderCourse().totalLength());
  bot.fillTrail(9);
  EXPECT_EQ(bot.trailIndex, 670);
  EXPECT_EQ(bot.trailValue(6700), 9);
}

// Slot i of a trail filled every 10 m holds the time i.
BotRider riderWithTrail(double distance) {
  BotRider bot = riderAt(0);
  for (int i = 0; 10.0 * i <= distance; ++i) {
    bot.setDistance(10.0 * i);
    bot.fillTrail(i);
  }
  bot.setDistance(distance);
  return bot;
}

CourseFork riderFork() {
  CourseFork fork;
  fork.id = 3;
  fork.start = 1000;
  fork.baseStart = 900;
  fork.mainLength = 500;
  fork.altLength = 700;
  return fork;
}

TEST(BotRider, AForkSendsABotInsideItBackBeforeTheJunction) {
  BotRider bot = riderWithTrail(1030);
  bot.followFork(riderFork(), 6900);
  EXPECT_EQ(bot.distance(), 970);
  ASSERT_TRUE(bot.wrongWay.has_value());
  EXPECT_EQ(*bot.wrongWay, (BotRider::WrongWay{.junction = 1000, .baseJunction = 900}));
  EXPECT_EQ(bot.trail.size(), 692u);
  EXPECT_EQ(bot.trailValue(960), 96);
  for (const double at : {970.0, 1000.0, 1030.0, 2000.0}) EXPECT_TRUE(std::isnan(bot.trailValue(at))) << at;
  EXPECT_EQ(bot.trailIndex, 96);

  // Riding back to the junction clears the wrong way and refills the trail.
  bot.nextAttackCheck = 1e9;
  for (double t = 200; t < 300 && bot.distance() < 1000; t += 1) {
    EXPECT_TRUE(bot.wrongWay.has_value());
    bot.advance(riderContext(t, 1000), 1);
  }
  EXPECT_FALSE(bot.wrongWay.has_value());
  EXPECT_FALSE(std::isnan(bot.trailValue(990)));
}

TEST(BotRider, AForkMapsTheTrailOfBotsBeforeAndPastIt) {
  // Past the fork: the alternative road's slots take the proportional place on
  // the old main road, later slots move by the difference in length.
  BotRider past = riderWithTrail(2000);
  past.followFork(riderFork(), 6900);
  EXPECT_EQ(past.distance(), 2200);
  EXPECT_FALSE(past.wrongWay.has_value());
  const struct {
    double at;
    double time;
  } cases[] = {{990, 99}, {1000, 100}, {1200, 114}, {1690, 149}, {1700, 150}, {2200, 200}};
  for (const auto& c : cases) EXPECT_EQ(past.trailValue(c.at), c.time) << c.at;
  EXPECT_TRUE(std::isnan(past.trailValue(2210)));
  EXPECT_EQ(past.trailIndex, 220);

  BotRider before = riderWithTrail(500);
  before.followFork(riderFork(), 6900);
  EXPECT_EQ(before.distance(), 500);
  EXPECT_EQ(before.trailIndex, 50);

  // A course length that cannot size a trail gives the two spare slots only.
  for (const double length : {riderNaN, -50.0}) {
    BotRider bot = riderWithTrail(500);
    bot.followFork(riderFork(), length);
    EXPECT_EQ(bot.trail.size(), 2u);
    EXPECT_EQ(bot.trailIndex, 1);
  }
}

TEST(BotRider, ModesRoundTripTheirCaseNames) {
  for (const auto& entry : EnumTraits<RiderMode>::table) {
    EXPECT_EQ(enumFromRaw<RiderMode>(std::string_view(entry.second)), entry.first);
  }
  EXPECT_EQ(rawValue(RiderMode::leadingOut), "leadingOut");
  EXPECT_FALSE(enumFromRaw<RiderMode>(std::string_view("sitting in")));
}

}  // namespace
}  // namespace rivok
