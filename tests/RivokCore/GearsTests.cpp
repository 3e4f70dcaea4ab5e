#include "RivokCore/Physics/ErgStartGuard.hpp"
#include "RivokCore/Physics/VirtualGears.hpp"
#include "RivokPlatform/Storage/DefaultsStore.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace rivok {
namespace {

// One call to the guard and what should come of it.
struct GuardCall {
  double now;
  int target;
  double cadence;
  std::optional<double> power;
  int watts;
  bool stopped;
  bool ramping;
};

void play(const std::vector<GuardCall>& calls, ErgStartGuard guard = {}) {
  for (const GuardCall& call : calls) {
    EXPECT_EQ(guard.watts(call.target, call.cadence, call.power, call.now), call.watts)
        << "at " << call.now;
    EXPECT_EQ(guard.stopped, call.stopped) << "at " << call.now;
    EXPECT_EQ(guard.resumedAt.has_value(), call.ramping) << "at " << call.now;
  }
}

TEST(ErgStartGuard, StopsAfterASecondAndRampsBackOverSix) {
  play({
      {0.0, 250, 0, std::nullopt, 250, false, false},  // under from now on
      {0.5, 250, 0, std::nullopt, 250, false, false},
      {1.0, 250, 0, std::nullopt, 40, true, false},    // a full second under
      {1.5, 30, 0, std::nullopt, 30, true, false},     // rest never raises a lower target
      {2.0, 250, 90, std::nullopt, 40, false, true},   // pedalling again: the ramp starts
      {5.0, 250, 90, std::nullopt, 145, false, true},  // half way: 40 + 0.5 × 210
      {8.0, 250, 90, std::nullopt, 250, false, false}, // six seconds: ramp over
      {9.0, 300, 90, std::nullopt, 300, false, false},
  });
}

TEST(ErgStartGuard, ShortDipsChangeNothing) {
  play({
      {0.0, 250, 90, std::nullopt, 250, false, false},
      {1.0, 250, 10, std::nullopt, 250, false, false},
      {1.9, 250, 10, std::nullopt, 250, false, false},  // 0.9 s under
      {2.0, 250, 90, std::nullopt, 250, false, false},  // the dip's clock resets
      {2.5, 250, 10, std::nullopt, 250, false, false},
      {3.4, 250, 10, std::nullopt, 250, false, false},
      {3.5, 250, 10, std::nullopt, 40, true, false},    // a full second since 2.5
  });
}

TEST(ErgStartGuard, PowerCountsAsPedalling) {
  play({
      // 100 W against 250 W: the threshold is 75 W.
      {0.0, 250, 10, 100.0, 250, false, false},
      {2.0, 250, 10, 100.0, 250, false, false},
      // 70 W is under it.
      {2.5, 250, 10, 70.0, 250, false, false},
      {3.5, 250, 10, 70.0, 40, true, false},
      // 60 W against 100 W: 30 W would be below the rest level, so 40 W counts.
      {4.0, 100, 10, 60.0, 40, false, true},
      {7.0, 100, 10, 39.0, 70, false, true},            // a dip inside the ramp goes on
      {8.0, 100, 10, 39.0, 40, true, false},
  });
}

TEST(ErgStartGuard, RampRoundsHalvesAwayFromZero) {
  ErgStartGuard guard;
  guard.stopped = true;
  // Half way to 41 W is 40.5 W: 41, where rounding to even would send 40.
  play({{0.0, 41, 90, std::nullopt, 40, false, true}, {3.0, 41, 90, std::nullopt, 41, false, true}},
       guard);
  // A dip 0.5 s into a ramp keeps ramping: 40 + (3.5 / 6) × 210 = 162.5.
  guard = {};
  guard.stopped = true;
  play({{0.0, 250, 90, std::nullopt, 40, false, true},
        {3.0, 250, 0, std::nullopt, 145, false, true},
        {3.5, 250, 0, std::nullopt, 163, false, true},
        {4.0, 250, 0, std::nullopt, 40, true, false}},
       guard);
}

TEST(VirtualGears, DevelopmentRunsGeometricallyFromTwoPointOneToNinePointNine) {
  const std::vector<double> rounded{2.1,    2.2609, 2.4342, 2.6207, 2.8216, 3.0378,
                                    3.2706, 3.5212, 3.7910, 4.0816, 4.3943, 4.7311,
                                    5.0936, 5.4840, 5.9042, 6.3567, 6.8438, 7.3683,
                                    7.9329, 8.5408, 9.1953, 9.9};
  const auto& development = VirtualGears::development();
  ASSERT_EQ(development.size(), rounded.size());
  for (std::size_t k = 0; k < rounded.size(); ++k) {
    EXPECT_NEAR(development[k], rounded[k], 5e-5) << "gear " << k + 1;
    EXPECT_DOUBLE_EQ(development[k], 2.1 * std::pow(33.0 / 7.0, double(k) / 21.0)) << k + 1;
    if (k > 0) {
      EXPECT_NEAR(development[k] / development[k - 1], std::pow(33.0 / 7.0, 1.0 / 21.0), 1e-14);
    }
  }
  EXPECT_EQ(development.front(), 2.1);
  EXPECT_EQ(development.back(), 9.9);
}

TEST(VirtualGears, ShiftsWithinOneToTwentyTwo) {
  VirtualGears gears;
  EXPECT_EQ(gears.gear, VirtualGears::start);
  EXPECT_EQ(gears.title(), "11");
  gears.up();
  EXPECT_EQ(gears.gear, 12);
  gears.shift(50);
  EXPECT_EQ(gears.gear, 22);
  EXPECT_TRUE(gears.isHardest());
  gears.up();
  EXPECT_EQ(gears.gear, 22);
  gears.shift(-3);
  EXPECT_EQ(gears.gear, 19);
  EXPECT_FALSE(gears.isHardest());
  gears.shift(INT_MIN);
  EXPECT_EQ(gears.gear, 1);
  EXPECT_TRUE(gears.isEasiest());
  gears.down();
  EXPECT_EQ(gears.gear, 1);
  EXPECT_EQ(gears.title(), "1");
  gears.gear = INT_MAX;
  gears.shift(INT_MAX);
  EXPECT_EQ(gears.gear, 22);
}

TEST(VirtualGears, SpeedFromGearAndCadence) {
  const auto& development = VirtualGears::development();
  struct Case {
    int gear;
    double cadence, speed;
  };
  const std::vector<Case> cases{
      {11, 90, 1.5 * development[10]},  // ≈ 6.59 m/s
      {11, -20, 0},
      {1, 60, 2.1},
      {0, 60, 2.1},
      {INT_MIN, 60, 2.1},
      {22, 120, 19.8},
      {40, 120, 19.8},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(VirtualGears::speed(c.gear, c.cadence), c.speed) << c.gear << " " << c.cadence;
    EXPECT_DOUBLE_EQ(VirtualGears{c.gear}.speed(c.cadence), c.speed);
  }
  EXPECT_NEAR(VirtualGears::speed(11, 90), 6.5915, 1e-4);
}

TEST(VirtualGears, TargetIsThePowerToHoldTheGearsSpeed) {
  // Gear 11 at 90 rpm up 2 % in a slipstream (drag 0.7), 80 kg, by hand.
  const double v = 90.0 / 60 * VirtualGears::development()[10];
  const double theta = std::atan(0.02);
  const double power =
      v * (0.196 * 0.7 * v * v + 80 * 9.81 * (std::sin(theta) + 0.004 * std::cos(theta))) / 0.97;
  EXPECT_NEAR(VirtualGears{11}.target(90, 2, 80, 0.7, 30, 1500), power, 1e-9);

  struct Case {
    const char* what;
    int gear;
    double cadence, grade, mass, floor, ceiling, expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Case> cases{
      {"not pedalling", 11, 0, 5, 80, 30, 1500, 30},
      {"at most 0.3 m/s", 1, 8, 10, 80, 0, 1500, 0},
      {"just above 0.3 m/s", 1, 9, 10, 80, 0, 1500,
       0.315 * (0.196 * 0.315 * 0.315 + 784.8 * (0.1 + 0.004) / std::sqrt(1.01)) / 0.97},
      {"the ceiling", 22, 120, 10, 80, 30, 1500, 1500},
      {"a steep descent", 11, 90, -8, 80, 30, 1500, 30},
      {"floor above ceiling", 11, 90, 0, 80, 300, 200, 200},
      {"mass NaN", 11, 90, 5, nan, 30, 1500, 30},
      {"mass infinite", 11, 90, 5, inf, 30, 1500, 30},
      {"mass −infinite", 11, 90, 5, -inf, 30, 1500, 30},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(VirtualGears{c.gear}.target(c.cadence, c.grade, c.mass, 1, c.floor, c.ceiling),
                c.expected, 1e-9)
        << c.what;
  }
}

TEST(VirtualGears, DirectionOnlyForBigJumps) {
  struct Case {
    int from, to;
    std::optional<int> direction;
  };
  const std::vector<Case> cases{
      {3, 8, 1},  {3, 7, std::nullopt}, {10, 5, -1}, {10, 6, std::nullopt}, {5, 5, std::nullopt},
      {1, 22, 1}, {22, 1, -1},          {INT_MIN, INT_MAX, 1},              {INT_MAX, INT_MIN, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VirtualGears::direction(c.from, c.to), c.direction) << c.from << " → " << c.to;
  }
}

TEST(VirtualGears, SavedGearIsClampedOnReading) {
  MemoryDefaultsStore store;
  EXPECT_EQ(VirtualGears::saved(store), 11);

  struct Case {
    int stored, read;
  };
  for (const Case& c : std::vector<Case>{{7, 7}, {0, 1}, {40, 22}, {-3, 1}, {22, 22}}) {
    ASSERT_TRUE(VirtualGears::setSaved(store, c.stored));
    EXPECT_EQ(store.integer("rivok.gear"), c.stored);  // kept as given
    EXPECT_EQ(VirtualGears::saved(store), c.read) << c.stored;
  }

  // Anything but an integer reads as the start gear.
  store.setText("rivok.gear", "7");
  EXPECT_EQ(VirtualGears::saved(store), 11);
  store.setReal("rivok.gear", 7.0);
  EXPECT_EQ(VirtualGears::saved(store), 11);
}

TEST(VirtualGears, SavedGearRoundTrip) {
  MemoryDefaultsStore store;
  VirtualGears gears{VirtualGears::saved(store)};
  gears.shift(4);
  VirtualGears::setSaved(store, gears.gear);
  EXPECT_EQ(VirtualGears{VirtualGears::saved(store)}, (VirtualGears{15}));
}

TEST(VirtualGears, JsonHoldsTheGear) {
  EXPECT_EQ(VirtualGears{7}.toJson().dump(), R"({"gear":7})");
  EXPECT_EQ(VirtualGears::fromJson(Json::parse(R"({"gear": 7})")).gear, 7);
  EXPECT_EQ(VirtualGears::fromJson(Json::parse(R"({"gear": 7.0})")).gear, 7);
  EXPECT_EQ(VirtualGears::fromJson(VirtualGears{22}.toJson()), (VirtualGears{22}));
  for (const char* bad : {R"({})", R"({"gear": null})", R"({"gear": "7"})", R"({"gear": 7.5})",
                          R"([7])"}) {
    EXPECT_THROW(VirtualGears::fromJson(Json::parse(bad)), RecordError) << bad;
  }
}

}  // namespace
}  // namespace rivok
