#include "RivokCore/Settings/LaunchFlags.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace rivok {
namespace {

LaunchFlags flags(std::vector<std::string> rest) {
  rest.insert(rest.begin(), "/usr/bin/rivok");
  return LaunchFlags(std::move(rest));
}

TEST(LaunchFlags, ValuesComeFromTheFirstOccurrenceAndAreTakenAsTheyStand) {
  const LaunchFlags f = flags({"-rivok-map", "-rivok-solo", "-rivok-seed", "42", "-rivok-seed", "7", "-rivok-last"});
  EXPECT_EQ(f.value("-rivok-map"), "-rivok-solo");
  EXPECT_TRUE(f.has("-rivok-solo"));
  EXPECT_EQ(f.value("-rivok-seed"), "42");
  EXPECT_EQ(f.value("-rivok-last"), std::nullopt);
  EXPECT_EQ(f.value("-rivok-absent"), std::nullopt);
  EXPECT_FALSE(f.has("-RIVOK-SOLO"));
  EXPECT_FALSE(f.has("-rivok-sol"));
}

TEST(LaunchFlags, TimeScaleReadsLikeStrtodWithoutRangeCheckAndDefaultsToOne) {
  struct Case {
    std::vector<std::string> arguments;
    double expected;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {{}, 1},
      {{"-rivok-timescale"}, 1},
      {{"-rivok-timescale", "fast"}, 1},
      {{"-rivok-timescale", " 0.5"}, 1},
      {{"-rivok-timescale", "\t2"}, 1},
      {{"-rivok-timescale", "0.5x"}, 1},
      {{"-rivok-timescale", ""}, 1},
      {{"-rivok-timescale", "0.5"}, 0.5},
      {{"-rivok-timescale", "+4"}, 4},
      {{"-rivok-timescale", "-2"}, -2},
      {{"-rivok-timescale", "0"}, 0},
      {{"-rivok-timescale", "2e1"}, 20},
      {{"-rivok-timescale", ".5"}, 0.5},
      {{"-rivok-timescale", "0x1p3"}, 8},
      {{"-rivok-timescale", "INF"}, inf},
      {{"-rivok-timescale", "-infinity"}, -inf},
      {{"-rivok-timescale", "1e400"}, inf},
      {{"-rivok-timescale", std::string("2\0" "5", 3)}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(flags(c.arguments).timeScale(), c.expected) << (c.arguments.size() > 1 ? c.arguments[1] : "");
  }
  EXPECT_TRUE(std::isnan(flags({"-rivok-timescale", "nan"}).timeScale()));
}

TEST(LaunchFlags, RealsIgnoreTheProcessLocale) {
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
    GTEST_SKIP() << "no decimal-comma locale installed";
  }
  const double half = flags({"-rivok-timescale", "0.5"}).timeScale();
  const double comma = flags({"-rivok-timescale", "0,5"}).timeScale();
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(half, 0.5);
  EXPECT_EQ(comma, 1.0);
}

TEST(LaunchFlags, DemoIdleIsAPresenceSwitch) {
  EXPECT_TRUE(flags({"-rivok-demo", "-rivok-demo-idle"}).demoIdle());
  EXPECT_FALSE(flags({"-rivok-demo"}).demoIdle());
  EXPECT_FALSE(flags({"-rivok-demo-idle-not"}).demoIdle());
}

TEST(LaunchFlags, ProcessArgumentsStartWithTheProgram) {
  const LaunchFlags& process = LaunchFlags::process();
  ASSERT_FALSE(process.arguments().empty());
  EXPECT_NE(process.arguments().front().find("RivokCoreTests"), std::string::npos);
  EXPECT_EQ(&process, &LaunchFlags::process());
  EXPECT_EQ(process.timeScale(), 1.0);
}

}  // namespace
}  // namespace rivok
