#include <gtest/gtest.h>

#include <cmath>

#include "RivokWorld/Day/DayClock.hpp"
#include "RivokWorld/Day/DayCycle.hpp"

namespace rivok {
namespace {

TEST(DayClockTest, WrapFoldsIntoTheDay) {
  struct Case {
    double x, want;
  };
  const Case cases[] = {{-1, 74}, {75, 0}, {150.5, 0.5}, {0, 0}, {74.5, 74.5}, {-150, 0}, {-1e-20, 0}};
  for (const Case& c : cases) {
    const double got = DayCycle::wrap(c.x);
    EXPECT_EQ(got, c.want) << c.x;
    EXPECT_TRUE(got >= 0 && got < 75) << c.x;
  }
}

TEST(DayClockTest, SharedMinuteAndStartMinutes) {
  EXPECT_EQ(DayCycle::sharedMinute(0), 35);
  EXPECT_EQ(DayCycle::sharedMinute(2400), 0);
  EXPECT_NEAR(DayCycle::sharedMinute(1700000000), 18.333, 0.001);
  EXPECT_EQ(DayCycle::startMinute(TimeOfDay::sunrise), 74);
  EXPECT_EQ(DayCycle::startMinute(TimeOfDay::day), 18);
  EXPECT_EQ(DayCycle::startMinute(TimeOfDay::sunset), 53);
  EXPECT_EQ(DayCycle::startMinute(TimeOfDay::night), 65);
  EXPECT_EQ((DayClock{18, true}), (DayClock{18, true}));
  EXPECT_NE((DayClock{18, true}), (DayClock{18, false}));
}

}  // namespace
}  // namespace rivok
