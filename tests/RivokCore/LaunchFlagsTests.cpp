#include "RivokCore/Settings/LaunchFlags.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <cstdint>
#include <string>
#include <vector>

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

// The typed members' rules, checked once in the C locale and once under a
// decimal-comma locale, which must change nothing.
void expectTypedSwitchRules() {
  // Unsigned seeds.
  EXPECT_EQ(flags({"-rivok-seed"}).seed(), std::nullopt);
  EXPECT_EQ(flags({"-rivok-seed", "42", "-rivok-seed", "7"}).seed(), 42u);
  EXPECT_EQ(flags({"-rivok-seed", "-5"}).seed(), std::nullopt);
  EXPECT_EQ(flags({"-rivok-seed", "-0"}).seed(), 0u);
  EXPECT_EQ(flags({"-rivok-seed", "-000"}).seed(), 0u);
  EXPECT_EQ(flags({"-rivok-seed", "+18446744073709551615"}).seed(), 18446744073709551615ULL);
  EXPECT_EQ(flags({"-rivok-seed", "18446744073709551616"}).seed(), std::nullopt);
  EXPECT_EQ(flags({"-rivok-seed", " 4"}).seed(), std::nullopt);
  // Integers.
  struct IntegerCase {
    const char* text;
    std::optional<std::int64_t> expected;
  };
  const IntegerCase integers[] = {
      {"30.5", std::nullopt}, {"+30", 30},  {"-30", -30}, {"+", std::nullopt}, {"-", std::nullopt},
      {"", std::nullopt},     {"3 0", std::nullopt},      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN}, {"9223372036854775808", std::nullopt}, {"0x10", std::nullopt},
  };
  for (const IntegerCase& c : integers) {
    EXPECT_EQ(flags({"-rivok-ride-minutes", c.text}).rideMinutes(), c.expected) << c.text;
  }
  EXPECT_EQ(flags({"-rivok-laps", "3", "-rivok-hrcap", "160"}).raceLaps(), 3);
  EXPECT_EQ(flags({"-rivok-laps", "3", "-rivok-hrcap", "160"}).heartCap(), 160);
  // Reals as strtod reads them in the POSIX locale.
  EXPECT_EQ(flags({"-rivok-skip", "0.5"}).skipTo(), 0.5);
  EXPECT_EQ(flags({"-rivok-skip", "0,5"}).skipTo(), std::nullopt);
  EXPECT_EQ(flags({"-rivok-skip", "-1e3"}).skipTo(), -1000);
  EXPECT_EQ(flags({"-rivok-dayclock", "19.5x"}).dayClock(), std::nullopt);
  // Texts are taken as they stand; presence does not care where.
  const LaunchFlags mapThenSolo = flags({"-rivok-map", "-rivok-solo"});
  EXPECT_EQ(mapThenSolo.map(), "-rivok-solo");
  EXPECT_TRUE(mapThenSolo.solo());
  EXPECT_FALSE(mapThenSolo.multiplayer());
  // Choices.
  EXPECT_EQ(flags({"-rivok-graphics", "balanced"}).graphics(), GraphicsQuality::balanced);
  EXPECT_EQ(flags({"-rivok-graphics", "batterySaver"}).graphics(), GraphicsQuality::balanced);
  EXPECT_EQ(flags({"-rivok-graphics", "Ultra"}).graphics(), std::nullopt);
  EXPECT_EQ(flags({"-rivok-mode", "race", "-rivok-race-format", "elimination"}).soloMode(), SoloMode::race);
  EXPECT_EQ(flags({"-rivok-mode", "race", "-rivok-race-format", "elimination"}).raceFormat(),
            RaceFormat::elimination);
  EXPECT_EQ(flags({"-rivok-world", "auto", "-rivok-weather", "rain"}).world(), WorldChoice::auto_);
  EXPECT_EQ(flags({"-rivok-world", "auto", "-rivok-weather", "rain"}).weather(), WeatherChoice::rain);
  EXPECT_EQ(flags({"-rivok-course", "hilly"}).courseType(), CourseType::hilly);
  EXPECT_EQ(flags({"-rivok-time", "Night"}).time(), std::nullopt);
  EXPECT_EQ(flags({"-rivok-metalfx", "on"}).metalFX(), true);
  EXPECT_EQ(flags({"-rivok-metalfx", "off"}).metalFX(), false);
  EXPECT_EQ(flags({"-rivok-metalfx", "On"}).metalFX(), std::nullopt);
  EXPECT_EQ(flags({"-rivok-voices", "YES"}).voices(), true);
  EXPECT_EQ(flags({"-rivok-voices", "Kokoro"}).voices(), true);
  EXPECT_EQ(flags({"-rivok-voices", "off"}).voices(), false);
  EXPECT_EQ(flags({"-rivok-voices"}).voices(), std::nullopt);
  // Start-up.
  EXPECT_EQ(flags({"-rivok-startup"}).startup(), "show");
  EXPECT_EQ(flags({"-rivok-startup", "-rivok-solo"}).startup(), "show");
  EXPECT_EQ(flags({"-rivok-startup", "hold"}).startup(), "hold");
  EXPECT_EQ(flags({}).startup(), std::nullopt);
  EXPECT_TRUE(flags({"-rivok-anything"}).scripted());
  EXPECT_FALSE(flags({"--rivok-perf"}).scripted());
  // Lists.
  EXPECT_EQ(flags({"-rivok-mac-window", "1280x800"}).macWindow(), (std::vector<double>{1280, 800}));
  EXPECT_EQ(flags({"-rivok-mac-window", "1280x800+40+60"}).macWindow(), (std::vector<double>{1280, 800, 40, 60}));
  EXPECT_EQ(flags({"-rivok-mac-window", "1280x800+40"}).macWindow(), std::nullopt);
  EXPECT_EQ(flags({"-rivok-mac-window", "1280xabcx800"}).macWindow(), (std::vector<double>{1280, 800}));
  EXPECT_EQ(flags({"-rivok-mac-window", "1280,5x800"}).macWindow(), std::nullopt);
  const LaunchFlags shots =
      flags({"-rivok-snapshot", "a.png", "2", "-rivok-snapshot", "b.png", "soon", "-rivok-snapshot", "c.png", "0.5"});
  EXPECT_EQ(shots.snapshots(),
            (std::vector<LaunchFlags::Snapshot>{{"a.png", 2}, {"c.png", 0.5}}));
  EXPECT_TRUE(flags({"-rivok-snapshot", "a.png"}).snapshots().empty());
}

TEST(LaunchFlags, TypedSwitchesFollowTheirRules) {
  {
    SCOPED_TRACE("C locale");
    expectTypedSwitchRules();
  }
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is installed by setup.sh";
  {
    SCOPED_TRACE("de_DE");
    expectTypedSwitchRules();
  }
  std::setlocale(LC_ALL, saved.c_str());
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
