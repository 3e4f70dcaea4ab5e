#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>

#include "RivokPlatform/Time/Clock.hpp"
#include "RivokPlatform/Time/VirtualTime.hpp"

namespace rivok {
namespace {

TEST(SystemClockTest, MonotonicReadingsNeverGoBackAndMeasureASleep) {
  Clock& clock = systemClock();
  double uptime = clock.uptime();
  double continuous = clock.continuous();
  for (int i = 0; i < 1000; ++i) {
    const double nextUptime = clock.uptime();
    const double nextContinuous = clock.continuous();
    ASSERT_GE(nextUptime, uptime);
    ASSERT_GE(nextContinuous, continuous);
    uptime = nextUptime;
    continuous = nextContinuous;
  }
  // Boot time also counts time spent asleep, so it is never behind uptime.
  // Uptime is read first: the order of a call's arguments is unspecified.
  const double uptimeFirst = clock.uptime();
  EXPECT_GE(clock.continuous(), uptimeFirst);

  const double before = clock.uptime();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const double slept = clock.uptime() - before;
  EXPECT_GE(slept, 0.019);
  EXPECT_LT(slept, 1.0);
}

TEST(SystemClockTest, WallTimeIsSecondsSince1970) {
  const double expected =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  EXPECT_NEAR(systemClock().wallTime(), expected, 0.5);
  EXPECT_EQ(&systemClock(), &systemClock());
}

TEST(NanosecondsFromSecondsTest, RoundsAndSaturates) {
  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  constexpr auto min = std::numeric_limits<std::int64_t>::min();
  const struct {
    double seconds;
    std::int64_t expected;
  } cases[] = {
      {0.0, 0},
      {0.1, 100'000'000},  // 0.1 * 1e9 is a hair above 1e8 in binary
      {0.05, 50'000'000},
      {1.0, 1'000'000'000},
      {-2.5, -2'500'000'000},
      {1e-10, 0},
      {std::nan(""), 0},
      {1e300, max},
      {std::numeric_limits<double>::infinity(), max},
      {-std::numeric_limits<double>::infinity(), min},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nanosecondsFromSeconds(c.seconds), c.expected) << c.seconds;
  }
}

TEST(VirtualClockTest, StartsAtGivenValuesAndAdvancesAllTogetherExactly) {
  VirtualClock clock({.uptime = 50.0, .continuous = 80.0, .wallTime = 1'700'000'000.0});
  EXPECT_EQ(clock.uptime(), 50.0);
  EXPECT_EQ(clock.continuous(), 80.0);
  EXPECT_EQ(clock.wallTime(), 1'700'000'000.0);

  for (int i = 0; i < 10; ++i) {
    clock.advance(0.1);
  }
  // Whole nanoseconds inside: ten tenths make exactly one second.
  EXPECT_EQ(clock.uptime(), 51.0);
  EXPECT_EQ(clock.continuous(), 81.0);
  EXPECT_EQ(clock.wallTime(), 1'700'000'001.0);

  clock.advance(-5.0);
  clock.advance(std::nan(""));
  EXPECT_EQ(clock.uptime(), 51.0);
}

TEST(VirtualClockTest, DefaultStartIsAfterZeroAndIn2024) {
  VirtualClock clock;
  EXPECT_GT(clock.uptime(), 0.0);
  EXPECT_EQ(clock.wallTime(), 1704067200.0);  // 2024-01-01T00:00:00Z
}

TEST(VirtualClockTest, SleepStopsUptimeAndWallTimeCanBeSet) {
  VirtualClock clock;
  const double uptime = clock.uptime();
  const double continuous = clock.continuous();
  const double wall = clock.wallTime();

  clock.sleep(30.0);
  EXPECT_EQ(clock.uptime(), uptime);
  EXPECT_EQ(clock.continuous(), continuous + 30.0);
  EXPECT_EQ(clock.wallTime(), wall + 30.0);

  clock.setWallTime(100.0);  // the user sets the clock back
  EXPECT_EQ(clock.wallTime(), 100.0);
  clock.advance(2.0);
  EXPECT_EQ(clock.wallTime(), 102.0);
  EXPECT_EQ(clock.uptime(), uptime + 2.0);
}

}  // namespace
}  // namespace rivok
