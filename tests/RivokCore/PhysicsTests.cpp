#include "RivokCore/Physics/Physics.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Support/Numbers.hpp"

namespace rivok {
namespace {

using testing::inf;
using testing::nan;

TEST(PhysicsSteadySpeed, MatchesTheRootOfThePowerBalance) {
  // Reference roots of power × 0.97 = v (K + 0.196 v²), solved to 40 digits
  // with the angle taken by atan, sin and cos.
  struct Case {
    double power, grade, mass, speed;
  };
  const std::vector<Case> cases{
      {200, 0, 80, 9.43070772406},    {250, 5, 80, 5.11103398581},   {300, 8, 75, 4.44427572449},
      {400, 12, 70, 4.39279741232},   {50, 3, 100, 1.43729673351},   {150, -2, 80, 11.3723018684},
      {100, -5, 80, 14.7483588515},   {0, -10, 80, 19.5572025905},   {0, -20, 80, 27.7409393187},
      {1000, -3, 90, 19.3192809722},  {2000, 0, 80, 21.2221747207},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Physics::steadySpeed(c.power, c.grade, c.mass), c.speed, 1e-9)
        << c.power << " W on " << c.grade << " % with " << c.mass << " kg";
  }
}

TEST(PhysicsSteadySpeed, ClampsToItsEnds) {
  // Too little power to hold 0.05 m/s.
  EXPECT_EQ(Physics::steadySpeed(0, 0, 80), 0.5);
  EXPECT_EQ(Physics::steadySpeed(0, 10, 80), 0.5);
  EXPECT_EQ(Physics::steadySpeed(-50, -1, 80), 0.5);
  // More than the need at 28 m/s, by power or by gravity.
  EXPECT_EQ(Physics::steadySpeed(6000, 0, 80), 28.0);
  EXPECT_EQ(Physics::steadySpeed(0, -25, 80), 28.0);
}

TEST(PhysicsStep, OneSubStepOnAGentleDescentByHand) {
  // 12 m/s, no power, −2 %, 80 kg, 0.1 s, alone: the rider slows, so half of
  // the extra braking applies (the easing share at −2 % is 0.5).
  const double theta = std::atan(-2.0 / 100);
  const double weight = 80 * 9.81;
  const double gravity = weight * std::sin(theta);              // ≈ −15.69
  const double rolling = weight * 0.004 * std::cos(theta);      // ≈ 3.139
  const double air = 0.196 * 1 * 12 * 12;                       // 28.224
  const double drive = 0 * 0.97 / 12;                           // 0
  double force = drive - (air + rolling) - gravity;             // ≈ −15.67
  const double shortfall = (air + rolling) - drive;             // ≈ 31.36
  force -= 3 * std::min(shortfall, -force) * 0.5;               // ≈ −39.18
  const double expected = 12 + 0.1 * force / (80 + 1.5);        // ≈ 11.952

  EXPECT_NEAR(Physics::step(12, 0, -2, 80, 0.1, 1), expected, 1e-12);
  EXPECT_NEAR(expected, 11.95193, 1e-5);
}

TEST(PhysicsStep, WorkedSubSteps) {
  struct Case {
    double v, power, grade, mass, dt, drag, expected, tolerance;
  };
  const std::vector<Case> cases{
      // A stopped rider with no power stays put.
      {0, 0, 0, 80, 0.1, 1, 0, 0},
      // From standstill the push is that of 1 m/s: (194 − 3.1392) / 81.5 × 0.1.
      {0, 200, 0, 80, 0.1, 1, (194 - 3.1392) / 81.5 * 0.1, 1e-12},
      // Coasting on the flat: 22.7392 N of drag, quadrupled by the easing.
      {10, 0, 0, 80, 0.1, 1, 10 - 0.1 * 4 * 22.7392 / 81.5, 1e-12},
      // Coasting down −5 %: no easing, gravity wins.
      {10, 0, -5, 80, 0.1, 1, 10.0201911146, 1e-9},
      // Pedalling up 4 % in a slipstream, accelerating: bare forces.
      {8, 400, 4, 75, 0.1, 0.68, 8.0099646371, 1e-9},
      // Slowing up 4 % while the drive still covers air and rolling: gravity
      // alone is short, so there is no extra braking.
      {8, 250, 4, 75, 0.1, 0.68, 7.9861901273, 1e-9},
      // Easing off on a 6 % climb: only the 2.106 N shortfall against air
      // and rolling is tripled, not the 49.1 N net deceleration.
      {6, 50, 6, 80, 0.1, 1, 5.9319896993, 1e-9},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Physics::step(c.v, c.power, c.grade, c.mass, c.dt, c.drag), c.expected, c.tolerance)
        << c.v << " m/s, " << c.power << " W, " << c.grade << " %";
  }
  // Without the easing the flat coast would only reach about 9.972 m/s.
  EXPECT_NEAR(10 - 0.1 * 22.7392 / 81.5, 9.9721, 1e-4);
}

TEST(PhysicsStep, AMassWithoutAMeaningLeavesTheSpeedAsItIs) {
  for (double mass : {nan, inf, -inf, -2.0, -1.5}) {
    EXPECT_EQ(Physics::step(7.5, 300, 3, mass, 0.1, 1), 7.5) << mass;
    EXPECT_EQ(Physics::step(0, 300, -8, mass, 0.1, 1), 0.0) << mass;
  }
  // Just above the edge the step runs normally.
  EXPECT_GT(Physics::step(7.5, 300, 0, -1.4, 0.1, 1), 7.5);
}

TEST(PhysicsStep, StaysWithinZeroAndTheSpeedCap) {
  for (double v : {0.0, 0.4, 5.0, 27.9, 28.0, 35.0}) {
    for (double power : {0.0, 250.0, 2000.0, 1e7}) {
      for (double grade : {-40.0, -5.0, -2.5, 0.0, 6.0, 40.0}) {
        for (double dt : {0.01, 0.1, 30.0}) {
          for (double drag : {0.0, 0.45, 1.0}) {
            const double next = Physics::step(v, power, grade, 80, dt, drag);
            EXPECT_GE(next, 0.0);
            EXPECT_LE(next, Physics::maxSpeed);
          }
        }
      }
    }
  }
  EXPECT_EQ(Physics::step(27.9, 1e7, 0, 80, 0.1, 1), 28.0);
  EXPECT_EQ(Physics::step(1, 0, 40, 80, 1, 1), 0.0);
}

TEST(PhysicsResistance, AgreesWithTheTrigonometricAngle) {
  EXPECT_NEAR(Physics::resistance(10, 5, 80, 1), 61.92632512, 1e-8);
  EXPECT_DOUBLE_EQ(Physics::resistance(10, 0, 0, 1),
                   0.5 * Physics::airDensity * Physics::dragArea * 100);
  EXPECT_LT(Physics::resistance(0, -5, 80, 1), 0.0);

  // The square-root form of the angle's sine and cosine stays within a few
  // units in the last place of atan, sin and cos.
  for (double grade : {-100.0, -25.0, -7.3, -0.01, 0.0, 0.5, 3.0, 12.0, 40.0, 250.0, 1e6}) {
    const double theta = std::atan(grade / 100);
    for (double v : {0.0, 8.0}) {
      const double trig =
          0.196 * 0.8 * v * v + 75 * 9.81 * (std::sin(theta) + 0.004 * std::cos(theta));
      EXPECT_NEAR(Physics::resistance(v, grade, 75, 0.8), trig, 1e-12 * (1 + std::fabs(trig)))
          << grade << " %";
    }
  }
  // A vertical wall, even one whose slope squared overflows.
  EXPECT_DOUBLE_EQ(Physics::resistance(0, inf, 80, 1), 784.8);
  EXPECT_DOUBLE_EQ(Physics::resistance(0, -1e300, 80, 1), -784.8);
}

TEST(PhysicsEasingShare, RisesFromMinusThreeToMinusOnePercent) {
  const std::vector<std::pair<double, double>> cases{
      {-10, 0}, {-3, 0}, {-2.5, 0.25}, {-2, 0.5}, {-1.5, 0.75}, {-1, 1}, {0, 1}, {8, 1}};
  for (const auto& [grade, share] : cases) {
    EXPECT_DOUBLE_EQ(Physics::easingShare(grade), share) << grade;
  }
}

TEST(Interpolate, ClampsAndJoinsTheTableLinearly) {
  EXPECT_EQ(interpolate(3, {}), 0.0);
  for (double x : {-1e9, 0.0, 4.0, 1e9}) {
    EXPECT_EQ(interpolate(x, {{4, 7}}), 7.0);
  }

  const std::vector<std::pair<double, double>> table{{0, 0}, {10, 5}, {20, -5}};
  const std::vector<std::pair<double, double>> cases{
      {-1, 0}, {0, 0}, {5, 2.5}, {10, 5}, {15, 0}, {19, -4}, {20, -5}, {25, -5}};
  for (const auto& [x, y] : cases) {
    EXPECT_DOUBLE_EQ(interpolate(x, table), y) << x;
  }

  // A repeated x is a step: the first pair at it answers, the next starts the
  // following segment.
  const std::vector<std::pair<double, double>> step{{0, 0}, {5, 1}, {5, 3}, {10, 4}};
  EXPECT_DOUBLE_EQ(interpolate(4, step), 0.8);
  EXPECT_DOUBLE_EQ(interpolate(5, step), 1.0);
  EXPECT_DOUBLE_EQ(interpolate(7.5, step), 3.5);
  EXPECT_EQ(interpolate(nan, step), 4.0);
}

TEST(Lerp, DoesNotClamp) {
  EXPECT_EQ(lerp(2, 4, 1.5), 5.0);
  EXPECT_EQ(lerp(2, 4, -1), 0.0);
  EXPECT_EQ(lerp(2, 4, 0.25), 2.5);
  EXPECT_EQ(lerp(-3, 3, 0.5), 0.0);
}

}  // namespace
}  // namespace rivok
