#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokPlatform/Random/SplitMix.hpp"
#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok {
namespace {

constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();
constexpr std::int64_t kMinI64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMaxI64 = std::numeric_limits<std::int64_t>::max();

double correctlyRounded(const std::string& text) {
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

struct ExactCase {
  std::string text;
  bool writtenAsInteger;
  std::optional<std::uint64_t> asUnsigned;
  std::optional<std::int64_t> asSigned;
};

TEST(JsonExactIntegerTest, PlainIntegersKeepTheirExactValueBesideTheDouble) {
  const std::vector<ExactCase> cases = {
      {"0", true, 0, 0},
      {"42", true, 42, 42},
      {"-42", true, std::nullopt, -42},
      {"-0", true, 0, 0},
      {"9007199254740993", true, 9007199254740993u, 9007199254740993},
      {"9223372036854775807", true, 9223372036854775807u, kMaxI64},
      {"9223372036854775808", true, 9223372036854775808u, std::nullopt},
      {"-9223372036854775808", true, std::nullopt, kMinI64},
      {"18446744073709551615", true, kMaxU64, std::nullopt},
      // Plain integers beyond 64 bits: written so, but with no exact value.
      {"18446744073709551616", true, std::nullopt, std::nullopt},
      {"-9223372036854775809", true, std::nullopt, std::nullopt},
      {"123456789012345678901234", true, std::nullopt, std::nullopt},
      // A fraction or an exponent is not a plain integer, whatever its value.
      {"5.0", false, std::nullopt, std::nullopt},
      {"1e3", false, std::nullopt, std::nullopt},
      {"1E0", false, std::nullopt, std::nullopt},
      {"-0.0", false, std::nullopt, std::nullopt},
      {"0.5", false, std::nullopt, std::nullopt},
  };
  for (const ExactCase& c : cases) {
    SCOPED_TRACE(c.text);
    const JSONValue value = JSONValue::parse(c.text);
    EXPECT_EQ(value.isWrittenAsInteger(), c.writtenAsInteger);
    EXPECT_EQ(value.ifExactUnsigned(), c.asUnsigned);
    EXPECT_EQ(value.ifExactSigned(), c.asSigned);
    // The double every existing reader sees is untouched, sign of zero included.
    const double expected = correctlyRounded(c.text);
    ASSERT_TRUE(value.ifNumber());
    EXPECT_EQ(*value.ifNumber(), expected);
    EXPECT_EQ(std::signbit(*value.ifNumber()), std::signbit(expected));
  }
}

TEST(JsonExactIntegerTest, EveryValueNearTheRoundingEdgesComesBackExactly) {
  // Where doubles are sparsest the exact value lies furthest from its double.
  std::vector<std::uint64_t> values;
  for (std::uint64_t start :
       {(std::uint64_t{1} << 53) - 1500, (std::uint64_t{1} << 63) - 1500, kMaxU64 - 2999}) {
    for (std::uint64_t k = 0; k < 3000; ++k) values.push_back(start + k);
  }
  std::uint64_t state = 27;
  for (int i = 0; i < 20000; ++i) values.push_back(splitMixNext(state));
  for (std::uint64_t v : values) {
    const std::string text = formatInteger(v);
    const JSONValue value = JSONValue::parse(text);
    ASSERT_EQ(value.ifExactUnsigned(), v) << text;
    ASSERT_EQ(*value.ifNumber(), correctlyRounded(text)) << text;
    if (v <= static_cast<std::uint64_t>(kMaxI64)) {
      const std::string negative = "-" + text;
      const JSONValue parsed = JSONValue::parse(negative);
      ASSERT_EQ(parsed.ifExactSigned(), -static_cast<std::int64_t>(v)) << negative;
      ASSERT_EQ(*parsed.ifNumber(), correctlyRounded(negative)) << negative;
    }
  }
}

TEST(JsonExactIntegerTest, ExactValuesTravelWithCopiesAndOnlyParsedNumbersHaveThem) {
  const JSONValue document = JSONValue::parse(R"({"ids":[18446744073709551615, 7]})");
  JSONValue copy = (*document.ifObject()->find("ids")->ifArray())[0];
  EXPECT_EQ(copy.ifExactUnsigned(), kMaxU64);
  JSONValue moved = std::move(copy);
  EXPECT_EQ(moved.ifExactUnsigned(), kMaxU64);
  JSONValue assigned;
  assigned = moved;
  EXPECT_EQ(assigned.ifExactUnsigned(), kMaxU64);

  // Equality still compares the doubles, as before.
  EXPECT_EQ(JSONValue::parse("18446744073709551615"), JSONValue::parse("18446744073709551614"));

  const JSONValue built = JSONValue::fromNumber(7);
  EXPECT_FALSE(built.isWrittenAsInteger());
  EXPECT_FALSE(built.ifExactUnsigned());
  EXPECT_FALSE(JSONValue::parse("\"7\"").ifExactSigned());
  EXPECT_FALSE(JSONValue::parse("true").isWrittenAsInteger());
}

}  // namespace
}  // namespace rivok
