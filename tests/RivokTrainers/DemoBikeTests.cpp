#include "RivokTrainers/DemoTrainer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "RivokPlatform/Time/VirtualTime.hpp"

namespace rivok {
namespace {

LaunchFlags launch(std::vector<std::string> rest = {}) {
  rest.insert(rest.begin(), "rivok");
  return LaunchFlags(std::move(rest));
}

class DemoBikeTest : public ::testing::Test {
 protected:
  // A bike on the fixture's virtual scheduler that records its samples.
  DemoTrainer& bike(const LaunchFlags& flags, std::vector<BikeData>& into, std::uint64_t seed = 7) {
    bikes_.push_back(std::make_unique<DemoTrainer>(scheduler, SeededRNG(seed), flags));
    bikes_.back()->onSample = [&into](const BikeData& d) { into.push_back(d); };
    return *bikes_.back();
  }

  VirtualClock clock;
  VirtualScheduler scheduler{clock};
  LaunchFlags plain = launch();

 private:
  std::vector<std::unique_ptr<DemoTrainer>> bikes_;
};

TEST_F(DemoBikeTest, SettlesNearThresholdFiguresWithAFixedSeed) {
  std::vector<BikeData> atFtp, atTwice;
  DemoTrainer& steady = bike(plain, atFtp);
  steady.target = 250;
  DemoTrainer& hard = bike(plain, atTwice);
  hard.target = 500;
  steady.start();
  hard.start();
  scheduler.advance(600);

  EXPECT_NEAR(steady.heartRate(), 176, 4);
  EXPECT_NEAR(steady.cadence(), 89, 7);
  EXPECT_NEAR(steady.power(), 250, 15);
  EXPECT_NEAR(hard.heartRate(), 209.6, 0.5);
  EXPECT_NEAR(hard.cadence(), 67, 7);
  ASSERT_EQ(atFtp.size(), 2401u);  // one sample at start, then every 0.25 s
  EXPECT_EQ(atFtp.back().speedKph, std::nullopt);
  EXPECT_EQ(atFtp.back().distance, std::nullopt);

  // The same seed rides the same ride.
  std::vector<BikeData> again;
  DemoTrainer& replay = bike(plain, again);
  replay.target = 250;
  for (int i = 0; i < 2401; ++i) replay.advance(DemoTrainer::kStep);
  EXPECT_EQ(again, atFtp);
}

// Settings that the model must treat alike give the very same stream.
TEST_F(DemoBikeTest, GoalAndThresholdRules) {
  auto ride = [&](auto configure) {
    std::vector<BikeData> samples;
    DemoTrainer& b = bike(plain, samples);
    configure(b);
    for (int i = 0; i < 400; ++i) b.advance(DemoTrainer::kStep);
    return samples;
  };
  // With no target, the hold power is cut to whole watts.
  EXPECT_EQ(ride([](DemoTrainer& b) { b.hold = 180.9; }), ride([](DemoTrainer& b) { b.hold = 180; }));
  // Not following targets: the target is ignored and the hold is not cut.
  const auto notFollowing = ride([](DemoTrainer& b) {
    b.followsTargets = false;
    b.target = 300;
    b.hold = 180.5;
  });
  EXPECT_EQ(notFollowing, ride([](DemoTrainer& b) {
              b.followsTargets = false;
              b.hold = 180.5;
            }));
  EXPECT_NE(notFollowing, ride([](DemoTrainer& b) { b.hold = 180.5; }));
  // A threshold under 100 W counts as 100 W.
  EXPECT_EQ(ride([](DemoTrainer& b) {
              b.ftp = 80;
              b.target = 150;
            }),
            ride([](DemoTrainer& b) {
              b.ftp = 100;
              b.target = 150;
            }));
  // A free ride wobbles more (and draws one more number a step).
  EXPECT_NE(ride([](DemoTrainer& b) { b.free = true; }), ride([](DemoTrainer&) {}));
}

TEST_F(DemoBikeTest, IdleSwitchZeroesPowerAndCadenceAfterEightScaledSeconds) {
  const LaunchFlags idle = launch({"-rivok-demo-idle"});
  std::vector<BikeData> idleSamples, normal;
  DemoTrainer& a = bike(idle, idleSamples);
  DemoTrainer& b = bike(plain, normal);
  for (int i = 0; i < 60; ++i) {
    a.advance(DemoTrainer::kStep);
    b.advance(DemoTrainer::kStep);
  }
  for (std::size_t i = 0; i < idleSamples.size(); ++i) {
    const double t = DemoTrainer::kStep * static_cast<double>(i + 1);
    EXPECT_EQ(idleSamples[i].heartRate, normal[i].heartRate);
    if (t > 8) {
      EXPECT_EQ(idleSamples[i].power, 0.0) << t;
      EXPECT_EQ(idleSamples[i].cadence, 0.0) << t;
    } else {
      EXPECT_EQ(idleSamples[i].power, normal[i].power) << t;
      EXPECT_GT(*idleSamples[i].power, 0.0) << t;
    }
  }
}

TEST_F(DemoBikeTest, TimeScaleSpeedsTheModelNotTheLoop) {
  std::vector<BikeData> fromLaunch, own;
  const LaunchFlags twice = launch({"-rivok-timescale", "2"});
  DemoTrainer& a = bike(twice, fromLaunch);
  DemoTrainer& b = bike(twice, own);
  b.timeScale = 0.5;
  a.start();
  b.start();
  scheduler.advance(10);
  EXPECT_EQ(fromLaunch.size(), 41u);
  EXPECT_EQ(own.size(), 41u);
  EXPECT_DOUBLE_EQ(a.clockTime(), 20.5);  // 41 steps of 0.5 s
  EXPECT_DOUBLE_EQ(b.clockTime(), 5.125);
}

TEST_F(DemoBikeTest, StartingTwiceRunsOneLoopAndStoppingKeepsTheModel) {
  std::vector<BikeData> samples;
  DemoTrainer& b = bike(plain, samples);
  b.start();
  b.start();
  scheduler.advance(1);
  EXPECT_EQ(samples.size(), 5u);
  EXPECT_TRUE(b.isRunning());
  b.stop();
  EXPECT_FALSE(b.isRunning());
  scheduler.advance(5);
  EXPECT_EQ(samples.size(), 5u);
  const double t = b.clockTime();
  b.start();
  scheduler.advance(0);
  EXPECT_EQ(samples.size(), 6u);
  EXPECT_DOUBLE_EQ(b.clockTime(), t + DemoTrainer::kStep);
}

TEST_F(DemoBikeTest, UnusableTimeScalesNeverProduceNonFiniteSamples) {
  for (const char* scale : {"nan", "inf", "-inf", "-1", "1e308"}) {
    const LaunchFlags flags = launch({"-rivok-timescale", scale});
    std::vector<BikeData> samples;
    DemoTrainer& b = bike(flags, samples);
    b.target = 300;
    b.free = true;
    for (int i = 0; i < 50; ++i) b.advance(DemoTrainer::kStep);
    for (const BikeData& s : samples) {
      ASSERT_TRUE(std::isfinite(*s.power) && std::isfinite(*s.cadence) && std::isfinite(*s.heartRate)) << scale;
    }
    EXPECT_TRUE(std::isfinite(b.clockTime())) << scale;
  }
  // A hold the hub got wrong is cut without undefined behaviour.
  std::vector<BikeData> samples;
  DemoTrainer& b = bike(plain, samples);
  b.hold = std::numeric_limits<double>::quiet_NaN();
  b.advance(DemoTrainer::kStep);
  EXPECT_EQ(samples.back().power, 0.0);
}

}  // namespace
}  // namespace rivok
