#include "RivokCore/Localization/Format.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <functional>
#include <limits>
#include <locale>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "RivokCore/Localization/Localizer.hpp"
#include "RivokPlatform/Time/Clock.hpp"
#include "Support/Numbers.hpp"

namespace rivok {
namespace {

using testing::inf;
using testing::nan;

// 2024-03-05T14:07:09Z, a Tuesday.
constexpr Date tuesday{1709647629};

// A clean localizer with no device region, so that "en" means "en" and "de"
// means "de" whatever machine runs the tests; dates in UTC.
class FormatTests : public ::testing::Test {
 protected:
  void SetUp() override {
    Localizer::shared().resetForTesting();
    Localizer::shared().setEnvironment([](std::string_view) { return std::nullopt; });
    previousZone_ = defaultTimeZoneId();
    setDefaultTimeZoneId("UTC");
  }
  void TearDown() override {
    Localizer::shared().resetForTesting();
    setDefaultTimeZoneId(previousZone_);
  }
  static void choose(const char* code) { Localizer::shared().setLanguage(*AppLanguage::named(code)); }

 private:
  std::string previousZone_;
};

struct Example {
  const char* what;
  std::function<std::string()> text;
  const char* expected;
};

// The worked examples. Every one reads the same before a language is chosen
// (C format) and with English chosen (ICU's English).
const Example examples[] = {
    {"shortDistance 994 m", [] { return Format::shortDistance(994, Units::metric); }, "990 m"},
    {"shortDistance 996 m", [] { return Format::shortDistance(996, Units::metric); }, "1000 m"},
    {"shortDistance 1000 m", [] { return Format::shortDistance(1000, Units::metric); }, "1.0 km"},
    {"shortDistance 12.46 km", [] { return Format::shortDistance(12460, Units::metric); }, "12.5 km"},
    {"shortDistance 5 m", [] { return Format::shortDistance(5, Units::metric); }, "10 m"},
    {"shortDistance 321 m imp", [] { return Format::shortDistance(321, Units::imperial); }, "350 yd"},
    {"shortDistance 322 m imp", [] { return Format::shortDistance(322, Units::imperial); }, "0.2 mi"},
    {"shortDistance NaN", [] { return Format::shortDistance(nan, Units::metric); }, "0 m"},
    {"shortDistance -1e300 imp", [] { return Format::shortDistance(-1e300, Units::imperial); }, "0 yd"},
    {"distance metric", [] { return Format::distance(12460, Units::metric, 2); }, "12.46"},
    {"distance imperial", [] { return Format::distance(3218.688, Units::imperial, 1); }, "2.0"},
    {"distanceUnit metric", [] { return Format::distanceUnit(Units::metric); }, "km"},
    {"distanceUnit imperial", [] { return Format::distanceUnit(Units::imperial); }, "mi"},
    {"speed 10 metric", [] { return Format::speed(10, Units::metric); }, "36.0"},
    {"speed 10 imperial", [] { return Format::speed(10, Units::imperial); }, "22.4"},
    {"speedUnit metric", [] { return Format::speedUnit(Units::metric); }, "km/h"},
    {"speedUnit imperial", [] { return Format::speedUnit(Units::imperial); }, "mph"},
    {"elevation 123.5 m", [] { return Format::elevation(123.5, Units::metric); }, "124 m"},
    {"elevation -0.5 m", [] { return Format::elevation(-0.5, Units::metric); }, "-1 m"},
    {"elevation 100 m imp", [] { return Format::elevation(100, Units::imperial); }, "328 ft"},
    {"elevation inf", [] { return Format::elevation(inf, Units::imperial); }, "0 ft"},
    {"elevation 1e300", [] { return Format::elevation(1e300, Units::metric); }, "0 m"},
    {"gap 0", [] { return Format::gap(0); }, "+0s"},
    {"gap -0.4", [] { return Format::gap(-0.4); }, "\u22120s"},
    {"gap 12", [] { return Format::gap(12); }, "+12s"},
    {"gap 59.6", [] { return Format::gap(59.6); }, "+1:00"},
    {"gap -75", [] { return Format::gap(-75); }, "\u22121:15"},
    {"gap -125", [] { return Format::gap(-125); }, "\u22122:05"},
    {"gap 3725", [] { return Format::gap(3725); }, "+62:05"},
    {"gap NaN", [] { return Format::gap(nan); }, "+0s"},
    {"gap -1e300", [] { return Format::gap(-1e300); }, "+0s"},
    {"clock 59.5", [] { return Format::clock(59.5); }, "1:00"},
    {"clock 3599.6", [] { return Format::clock(3599.6); }, "1:00:00"},
    {"clock 3725", [] { return Format::clock(3725); }, "1:02:05"},
    {"clock -5", [] { return Format::clock(-5); }, "0:00"},
    {"clock NaN", [] { return Format::clock(nan); }, "0:00"},
    {"clock 1e9", [] { return Format::clock(1e9); }, "0:00"},
    {"clock just under 1e9", [] { return Format::clock(999999999); }, "277777:46:39"},
    {"number 1234567.25", [] { return Format::number(1234567.25, 2); }, "1234567.25"},
    {"number negative decimals", [] { return Format::number(2.6, -1); }, "3"},
    {"number NaN", [] { return Format::number(nan, 2); }, "0.00"},
    {"number -inf", [] { return Format::number(-inf, 1); }, "0.0"},
    {"integer", [] { return Format::integer(-1234567); }, "-1234567"},
    {"ordinal 2", [] { return Format::ordinal(2); }, "2nd"},
    {"ordinal 111", [] { return Format::ordinal(111); }, "111th"},
    {"englishOrdinal 1", [] { return Format::englishOrdinal(1); }, "1st"},
    {"englishOrdinal 11", [] { return Format::englishOrdinal(11); }, "11th"},
    {"englishOrdinal 22", [] { return Format::englishOrdinal(22); }, "22nd"},
    {"englishOrdinal 103", [] { return Format::englishOrdinal(103); }, "103rd"},
    {"englishOrdinal 113", [] { return Format::englishOrdinal(113); }, "113th"},
    {"englishOrdinal -1", [] { return Format::englishOrdinal(-1); }, "-1th"},
    {"englishOrdinal min",
     [] { return Format::englishOrdinal(std::numeric_limits<std::int64_t>::min()); },
     "-9223372036854775808th"},
    {"spokenSeconds 0", [] { return Format::spokenSeconds(0); }, "0 seconds"},
    {"spokenSeconds 1.4", [] { return Format::spokenSeconds(1.4); }, "1 second"},
    {"spokenSeconds 59.4", [] { return Format::spokenSeconds(59.4); }, "59 seconds"},
    {"spokenSeconds 60", [] { return Format::spokenSeconds(60); }, "a minute"},
    {"spokenSeconds 75", [] { return Format::spokenSeconds(75); }, "a minute 15"},
    {"spokenSeconds 119.6", [] { return Format::spokenSeconds(119.6); }, "2 minutes"},
    {"spokenSeconds 130", [] { return Format::spokenSeconds(130); }, "2 minutes 10"},
    {"spokenSeconds 3600", [] { return Format::spokenSeconds(3600); }, "60 minutes"},
    {"spokenSeconds NaN", [] { return Format::spokenSeconds(nan); }, "0 seconds"},
    {"spokenDistance 10 m", [] { return Format::spokenDistance(10, Units::metric); }, "50 metres"},
    {"spokenDistance 975 m", [] { return Format::spokenDistance(975, Units::metric); }, "1000 metres"},
    {"spokenDistance 2400 m", [] { return Format::spokenDistance(2400, Units::metric); },
     "2.4 kilometres"},
    {"spokenDistance 9999 m", [] { return Format::spokenDistance(9999, Units::metric); },
     "10.0 kilometres"},
    {"spokenDistance 10000 m", [] { return Format::spokenDistance(10000, Units::metric); },
     "10 kilometres"},
    {"spokenDistance 12500 m", [] { return Format::spokenDistance(12500, Units::metric); },
     "13 kilometres"},
    {"spokenDistance NaN", [] { return Format::spokenDistance(nan, Units::metric); }, "50 metres"},
    {"spokenDistance 1e300", [] { return Format::spokenDistance(1e300, Units::metric); },
     "50 metres"},
    {"spokenDistance 0 imp", [] { return Format::spokenDistance(0, Units::imperial); }, "50 yards"},
    {"spokenDistance 100 m imp", [] { return Format::spokenDistance(100, Units::imperial); },
     "100 yards"},
    {"spokenDistance 482 m imp", [] { return Format::spokenDistance(482, Units::imperial); },
     "550 yards"},
    {"spokenDistance 483 m imp", [] { return Format::spokenDistance(483, Units::imperial); },
     "0.3 miles"},
    {"spokenDistance 10 mi", [] { return Format::spokenDistance(16093.44, Units::imperial); },
     "10.0 miles"},
    {"spokenDistance -1e300 imp", [] { return Format::spokenDistance(-1e300, Units::imperial); },
     "50 yards"},
};

TEST_F(FormatTests, WorkedExamplesBeforeALanguageIsChosen) {
  for (const auto& example : examples) {
    EXPECT_EQ(example.text(), example.expected) << example.what;
  }
}

TEST_F(FormatTests, WorkedExamplesWithEnglishChosen) {
  choose("en");
  ASSERT_EQ(Localizer::shared().formatLocale(), "en");
  for (const auto& example : examples) {
    EXPECT_EQ(example.text(), example.expected) << example.what;
  }
}

TEST_F(FormatTests, ByteCounts) {
  choose("en");
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "Zero KB"},
      {1, "1 byte"},
      {512, "512 bytes"},
      {999, "999 bytes"},
      {1000, "1 KB"},
      {3000, "3 KB"},
      {2500, "2 KB"},  // half to even
      {999'499, "999 KB"},
      {999'999, "1 MB"},  // 1000 KB would show; the next unit takes it
      {1'000'000, "1 MB"},
      {1'234'567, "1.2 MB"},
      {999'960'000, "1 GB"},
      {1'234'567'890, "1.23 GB"},
      {2'000'000'000'000, "2 TB"},
      {std::numeric_limits<std::int64_t>::max(), "9.22 EB"},
      {-1, "-1 byte"},
      {-1'234'567, "-1.2 MB"},
      {std::numeric_limits<std::int64_t>::min(), "-9.22 EB"},
  };
  for (const auto& [count, expected] : cases) {
    EXPECT_EQ(Format::bytes(count), expected) << count;
  }
}

TEST_F(FormatTests, ChosenLanguageSetsDigitsAndSeparators) {
  choose("de");
  EXPECT_EQ(Format::number(1234.5, 1), "1234,5");
  EXPECT_EQ(Format::number(1234567.0, 0), "1234567");  // never grouped
  EXPECT_EQ(Format::integer(1234567), "1234567");
  EXPECT_EQ(Format::shortDistance(1500, Units::metric), "1,5 km");
  EXPECT_EQ(Format::speed(10, Units::imperial), "22,4");
  EXPECT_EQ(Format::clock(3725), "1:02:05");
  EXPECT_EQ(Format::bytes(1'234'567), "1,2 MB");
  EXPECT_EQ(Format::ordinal(2), "2.");
  // The voice stays English with a full stop.
  EXPECT_EQ(Format::spokenDistance(2400, Units::metric), "2.4 kilometres");
  EXPECT_EQ(Format::englishOrdinal(2), "2nd");
}

TEST_F(FormatTests, TwoDigitFieldUsesTheLocalesDigits) {
  // Arabic-Indic digits show that the padded field is formatted, not pasted.
  choose("ar");
  EXPECT_EQ(Format::clock(65), "\u0661:\u0660\u0665");
  EXPECT_EQ(Format::gap(-65), "\u2212\u0661:\u0660\u0665");
}

// Every looked-up text uses its exact key: a German table that marks each key
// shows which one was used.
TEST_F(FormatTests, UnitTextsAreLookedUpByTheirKeys) {
  const char* keys[] = {"km",      "mi",      "km/h",    "mph",      "%@ m",    "%@ km",
                        "%@ yd",   "%@ mi",   "%@ ft",   "%@%@s",    "Zero KB", "%@ byte",
                        "%@ bytes", "%@ KB",  "%@ MB",   "%@ GB"};
  std::map<std::string, std::string> entries;
  for (const char* key : keys) {
    entries[key] = std::string("<") + key + ">";
  }
  Localizer::shared().setStrings(StringsTable(entries), "de");
  choose("de");
  EXPECT_EQ(Format::distanceUnit(Units::metric), "<km>");
  EXPECT_EQ(Format::distanceUnit(Units::imperial), "<mi>");
  EXPECT_EQ(Format::speedUnit(Units::metric), "<km/h>");
  EXPECT_EQ(Format::speedUnit(Units::imperial), "<mph>");
  EXPECT_EQ(Format::shortDistance(120, Units::metric), "<120 m>");
  EXPECT_EQ(Format::shortDistance(1500, Units::metric), "<1,5 km>");
  EXPECT_EQ(Format::shortDistance(100, Units::imperial), "<110 yd>");
  EXPECT_EQ(Format::shortDistance(1609.344, Units::imperial), "<1,0 mi>");
  EXPECT_EQ(Format::elevation(12, Units::metric), "<12 m>");
  EXPECT_EQ(Format::elevation(12, Units::imperial), "<39 ft>");
  EXPECT_EQ(Format::gap(-3), "<\u22123s>");
  EXPECT_EQ(Format::gap(-75), "\u22121:15");  // from a minute on, nothing is looked up
  EXPECT_EQ(Format::bytes(0), "<Zero KB>");
  EXPECT_EQ(Format::bytes(1), "<1 byte>");
  EXPECT_EQ(Format::bytes(512), "<512 bytes>");
  EXPECT_EQ(Format::bytes(3000), "<3 KB>");
  EXPECT_EQ(Format::bytes(1'500'000), "<1,5 MB>");
  EXPECT_EQ(Format::bytes(1'500'000'000), "<1,5 GB>");
}

TEST_F(FormatTests, OrdinalsFollowTheChosenLanguage) {
  EXPECT_EQ(Format::ordinal(2), "2nd");  // nothing chosen yet
  choose("de");
  EXPECT_EQ(Format::ordinal(2), "2.");
  choose("fr");
  EXPECT_EQ(Format::ordinal(1), "1er");
  choose("en");
  EXPECT_EQ(Format::ordinal(23), "23rd");
}

TEST_F(FormatTests, DatesFollowTheChosenLanguageInTheDevicesZone) {
  choose("de");
  EXPECT_EQ(Format::date(tuesday, DateStyle::medium, DateStyle::short_), "05.03.2024, 14:07");
  EXPECT_EQ(Format::date(tuesday, "yMMMd"), "5. März 2024");
  setDefaultTimeZoneId("Europe/Berlin");
  EXPECT_EQ(Format::date(tuesday, DateStyle::none, DateStyle::short_), "15:07");
  choose("en");
  EXPECT_EQ(Format::date(tuesday, "yMMMd"), "Mar 5, 2024");
  EXPECT_EQ(Format::date(tuesday, DateStyle::none, DateStyle::none), "");
}

TEST_F(FormatTests, RelativeDates) {
  choose("en");
  EXPECT_EQ(Format::relative(Date{tuesday.secondsSince1970 - 86400}, tuesday), "yesterday");
  EXPECT_EQ(Format::relative(Date{tuesday.secondsSince1970 + 3 * 3600}, tuesday), "in 3 hours");
  const double now = systemClock().wallTime();
  EXPECT_EQ(Format::relative(Date{now - 86400}), "yesterday");
  choose("de");
  EXPECT_EQ(Format::relative(Date{tuesday.secondsSince1970 - 86400}, tuesday), "gestern");
}

// Qt sets the process locale from the user's; numbers must not pick it up.
class FormatProcessLocaleTests : public FormatTests {
 protected:
  void SetUp() override {
    FormatTests::SetUp();
    previousC_ = std::setlocale(LC_ALL, nullptr);
    previousCpp_ = std::locale();
    try {
      std::locale::global(std::locale("de_DE.UTF-8"));
    } catch (const std::runtime_error&) {
      GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    }
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    switched_ = true;
  }
  void TearDown() override {
    if (switched_) {
      std::locale::global(previousCpp_);
      std::setlocale(LC_ALL, previousC_.c_str());
    }
    FormatTests::TearDown();
  }

 private:
  std::string previousC_;
  std::locale previousCpp_;
  bool switched_ = false;
};

TEST_F(FormatProcessLocaleTests, NumbersIgnoreTheProcessLocaleUntilALanguageIsChosen) {
  EXPECT_EQ(Format::number(1234.5, 1), "1234.5");
  EXPECT_EQ(Format::speed(10, Units::metric), "36.0");
  EXPECT_EQ(Format::shortDistance(1500, Units::metric), "1.5 km");
  EXPECT_EQ(Format::spokenDistance(2400, Units::metric), "2.4 kilometres");
  choose("de");
  EXPECT_EQ(Format::number(1234.5, 1), "1234,5");
  EXPECT_EQ(Format::ordinal(2), "2.");
  EXPECT_EQ(Format::spokenDistance(2400, Units::metric), "2.4 kilometres");
  choose("en");
  EXPECT_EQ(Format::number(1234.5, 1), "1234.5");
  EXPECT_EQ(Format::ordinal(2), "2nd");
}

}  // namespace
}  // namespace rivok
