#include "RivokPlatform/Text/NumberText.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>

namespace rivok {
namespace {

// Runs each test under a comma-decimal process locale, as Qt sets it for a
// German user, and restores the previous one afterwards.
class CommaDecimalLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    savedCLocale_ = std::setlocale(LC_ALL, nullptr);
    try {
      savedGlobal_ = std::locale::global(std::locale("de_DE.UTF-8"));
      changed_ = true;
    } catch (const std::runtime_error&) {
      GTEST_SKIP() << "locale de_DE.UTF-8 is not installed; scripts/setup.sh generates it";
    }
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr ||
        std::string(std::localeconv()->decimal_point) != ",") {
      GTEST_SKIP() << "de_DE.UTF-8 did not give a comma decimal point";
    }
  }

  void TearDown() override {
    if (changed_) {
      std::locale::global(savedGlobal_);
    }
    std::setlocale(LC_ALL, savedCLocale_.c_str());
  }

 private:
  std::string savedCLocale_;
  std::locale savedGlobal_;
  bool changed_ = false;
};

bool sameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

TEST_F(CommaDecimalLocale, FormattingIgnoresProcessLocale) {
  // The locale really is in force: the C library and streams follow it.
  char viaPrintf[16];
  std::snprintf(viaPrintf, sizeof viaPrintf, "%.1f", 0.1);
  ASSERT_STREQ(viaPrintf, "0,1");
  std::ostringstream viaStream;
  viaStream << 1234567;
  ASSERT_EQ(viaStream.str(), "1.234.567");

  EXPECT_EQ(formatShortest(0.1), "0.1");
  EXPECT_EQ(formatShortest(2.5f), "2.5");
  EXPECT_EQ(formatFixed(2.5, 2), "2.50");
  EXPECT_EQ(formatInteger(1234567), "1234567");
}

TEST_F(CommaDecimalLocale, ParsingIgnoresProcessLocale) {
  EXPECT_EQ(parseDouble("2.5"), 2.5);
  EXPECT_EQ(parseFloat("2.5"), 2.5f);
  EXPECT_EQ(parseDouble("2,5"), std::nullopt);
  EXPECT_EQ(parseDouble("1e-400"), 0.0);
  EXPECT_EQ(parseDouble("1e400"), std::nullopt);
  // The strtod-shaped reader too: its forms, but always a point.
  EXPECT_EQ(parseRealLikeStrtod("2.5"), 2.5);
  EXPECT_EQ(parseRealLikeStrtod("+0x1p4"), 16.0);
  EXPECT_EQ(parseRealLikeStrtod("2,5"), std::nullopt);
  EXPECT_EQ(parseRealLikeStrtod(" 2.5"), std::nullopt);
}

TEST_F(CommaDecimalLocale, ShortestTextRoundTrips) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.1 + 0.2, "0.30000000000000004"},
      {1e-7, "1e-07"},
      {5e-324, "5e-324"},
      {2.2250738585072014e-308, "2.2250738585072014e-308"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {-std::numeric_limits<double>::max(), "-1.7976931348623157e+308"},
      {-0.0, "-0"},
      {0.0, "0"},
      {1.0 / 3.0, "0.3333333333333333"},
      {100.0, "100"},
      {1e21, "1e+21"},
      {9007199254740992.0, "9007199254740992"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = formatShortest(c.value);
    EXPECT_EQ(text, c.text);
    auto back = parseDouble(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(sameBits(*back, c.value)) << *back;
  }
}

TEST_F(CommaDecimalLocale, FloatShortestTextRoundTrips) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {0.1f, "0.1"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
      {16777216.0f, "16777216"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(formatShortest(c.value), c.text);
    EXPECT_EQ(parseFloat(c.text), c.value);
  }
}

TEST_F(CommaDecimalLocale, FixedDigits) {
  struct Case {
    double value;
    int digits;
    const char* text;
  };
  const Case cases[] = {
      {2.5, 2, "2.50"},
      {0.125, 2, "0.12"},  // exact tie rounds to even
      {2.675, 2, "2.67"},  // the double is just below 2.675
      {-0.001, 2, "-0.00"},
      {1e21, 0, "1000000000000000000000"},
      {2.5, -1, "2"},
      {0.1, 20, "0.10000000000000000555"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(formatFixed(c.value, c.digits), c.text);
  }
}

TEST(NumberText, FullFormWritesAPointOnWholeValues) {
  const std::vector<std::pair<double, std::string>> cases = {
      {1000, "1000.0"}, {999.5, "999.5"}, {-0.0, "-0.0"}, {0, "0.0"}, {0.1, "0.1"},
      {1e16, "1e+16"},  {1e-7, "1e-07"},  {-42, "-42.0"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(formatFull(value), text) << text;
  EXPECT_EQ(formatFull(std::numeric_limits<double>::infinity()), "inf");
}

TEST(NumberText, NonFiniteValuesHaveFixedTexts) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(formatShortest(nan), "nan");
  EXPECT_EQ(formatShortest(-nan), "nan");
  EXPECT_EQ(formatShortest(inf), "inf");
  EXPECT_EQ(formatShortest(-inf), "-inf");
  EXPECT_EQ(formatShortest(std::numeric_limits<float>::quiet_NaN()), "nan");
  EXPECT_EQ(formatFixed(-nan, 2), "nan");
  EXPECT_EQ(formatFixed(-inf, 2), "-inf");
}

TEST(NumberText, ParseDoubleRefusesAnythingButAPlainDecimal) {
  const char* refused[] = {
      "",    " 1",  "1 ",   "+1",   "2,5",       "nan",   "-nan", "inf",    "-inf",
      "infinity", "0x1p3", "0x10", "1e",   "1e+",  ".",  "-",  "1.5.2", "1_000", "e5",
      "1e5.5", "--1",
  };
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parseDouble(text), std::nullopt);
  }
  // An embedded NUL is part of the text, not its end.
  EXPECT_EQ(parseDouble(std::string_view("1\0", 2)), std::nullopt);
}

TEST(NumberText, ParseDoubleAcceptedForms) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {".5", 0.5},         {"5.", 5.0},           {"1E5", 1e5},  {"1e+5", 1e5},
      {"1e-5", 1e-5},      {"007", 7.0},          {"-2.5", -2.5}, {"0.1", 0.1},
      {"5e-324", 5e-324},  {"2.5e-324", 5e-324},  // rounds up to the smallest subnormal
      {"0e99999999999999999999", 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto value = parseDouble(c.text);
    ASSERT_TRUE(value.has_value());
    EXPECT_TRUE(sameBits(*value, c.value)) << *value;
  }
  auto negativeZero = parseDouble("-0");
  ASSERT_TRUE(negativeZero.has_value());
  EXPECT_TRUE(std::signbit(*negativeZero));
}

TEST(NumberText, OverflowIsRefusedUnderflowGivesSignedZero) {
  const char* overflows[] = {"1e400", "-1e400", "1.7976931348623159e308", "1e99999999999999999999",
                             "100000e304"};
  for (const char* text : overflows) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parseDouble(text), std::nullopt);
  }
  // Large mantissa with a negative exponent: still an overflow, not zero.
  EXPECT_EQ(parseDouble("1" + std::string(400, '0') + "e-50"), std::nullopt);
  EXPECT_EQ(parseDouble("0.00001e313"), 1e308);

  struct Case {
    std::string text;
    bool negative;
  };
  const Case underflows[] = {
      {"1e-400", false},
      {"-1e-400", true},
      {"2.4e-324", false},
      {"123456e-330", false},
      {"-1e-99999999999999999999", true},
      // Small mantissa with a positive exponent: still an underflow.
      {"0." + std::string(400, '0') + "1e50", false},
  };
  for (const auto& c : underflows) {
    SCOPED_TRACE(c.text);
    auto value = parseDouble(c.text);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, 0.0);
    EXPECT_EQ(std::signbit(*value), c.negative);
  }

  // Float judges its own range.
  EXPECT_EQ(parseFloat("3.5e38"), std::nullopt);
  EXPECT_EQ(parseFloat("1e-50"), 0.0f);
  EXPECT_EQ(parseFloat("1e-45"), std::numeric_limits<float>::denorm_min());
}

TEST(NumberText, IntegersFormatAsNumbersForEveryType) {
  EXPECT_EQ(formatInteger(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(formatInteger(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
  EXPECT_EQ(formatInteger(std::int8_t{-128}), "-128");
  EXPECT_EQ(formatInteger(static_cast<unsigned char>(255)), "255");
  EXPECT_EQ(formatInteger(0), "0");
}

TEST(NumberText, ParseIntegersStrictly) {
  EXPECT_EQ(parseInt64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(parseInt64("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(parseInt64("9223372036854775808"), std::nullopt);
  EXPECT_EQ(parseUInt64("18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(parseUInt64("18446744073709551616"), std::nullopt);
  EXPECT_EQ(parseUInt64("-1"), std::nullopt);
  EXPECT_EQ(parseUInt64("-0"), std::nullopt);
  EXPECT_EQ(parseInt32("2147483648"), std::nullopt);
  EXPECT_EQ(parseUInt32("4294967295"), 4294967295u);
  EXPECT_EQ(parseInt32("007"), 7);
  EXPECT_EQ(parseInteger<std::uint8_t>("256"), std::nullopt);

  const char* refused[] = {"", "+5", " 5", "5 ", "1.0", "1e3", "0x10", "5a", "-", "1,000"};
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parseInt64(text), std::nullopt);
  }
}

}  // namespace
}  // namespace rivok
