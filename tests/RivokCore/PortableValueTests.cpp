#include "RivokCore/Localization/PortableLocalizationValue.hpp"

#include "RivokCore/Localization/StringsTable.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace rivok {
namespace {

using Value = PortableLocalizationValue;
using Argument = Value::Argument;
using ArgumentKind = Argument::Kind;

TEST(PortableValueBuilding, InterpolationWritesPlaceholdersAndDoublesPercentSigns) {
  Value::StringInterpolation lap(12, 2);
  lap.appendLiteral("Lap ");
  lap.appendInterpolation(3);
  lap.appendLiteral(" of ");
  lap.appendInterpolation(10);
  const Value value = lap.build();
  EXPECT_EQ(value.key, "Lap %lld of %lld");
  EXPECT_EQ(value.arguments, (std::vector{Argument::integer(3), Argument::integer(10)}));
  EXPECT_EQ(value.resolved(nullptr, "en"), "Lap 3 of 10");

  Value::StringInterpolation grade;
  grade.appendInterpolation(std::int8_t{5});
  grade.appendLiteral("% up, 100% sure");
  EXPECT_EQ(grade.key(), "%lld%% up, 100%% sure");
  EXPECT_EQ(grade.build().resolved(nullptr, "en"), "5% up, 100% sure");
}

TEST(PortableValueBuilding, EachValueKindBecomesItsArgument) {
  Value::StringInterpolation builder;
  builder.appendInterpolation(std::string("s"));
  builder.appendInterpolation(std::string_view("v"));
  builder.appendInterpolation("c");
  builder.appendInterpolation('x');
  builder.appendInterpolation(std::int8_t{-8});
  builder.appendInterpolation(std::int16_t{-16});
  builder.appendInterpolation(std::int64_t{-64});
  builder.appendInterpolation(std::uint8_t{8});
  builder.appendInterpolation(std::uint32_t{32});
  builder.appendInterpolation(std::size_t{99});
  builder.appendInterpolation(std::numeric_limits<std::uint64_t>::max());
  builder.appendInterpolation(0.5f);
  builder.appendInterpolation(2.25);
  EXPECT_EQ(builder.key(), "%@%@%@%@%lld%lld%lld%llu%llu%llu%llu%lf%lf");
  const std::vector<Argument> expected{
      Argument::text("s"),           Argument::text("v"),
      Argument::text("c"),           Argument::text("x"),
      Argument::integer(-8),         Argument::integer(-16),
      Argument::integer(-64),        Argument::unsignedInteger(8),
      Argument::unsignedInteger(32), Argument::unsignedInteger(99),
      Argument::unsignedInteger(std::numeric_limits<std::uint64_t>::max()),
      Argument::real(0.5),           Argument::real(2.25)};
  EXPECT_EQ(builder.arguments(), expected);
}

TEST(PortableValueBuilding, FormattedChecksPlaceholdersAgainstValues) {
  const Value value = Value::formatted("%@ rode %lld km (%llu%%) at %lf", "Ana", 42, 7u, 31.5);
  EXPECT_EQ(value.key, "%@ rode %lld km (%llu%%) at %lf");
  EXPECT_EQ(value.arguments, (std::vector{Argument::text("Ana"), Argument::integer(42),
                                          Argument::unsignedInteger(7), Argument::real(31.5)}));
  EXPECT_EQ(Value::formatted("No values, 100%%"), Value("No values, 100%%"));

  EXPECT_THROW(Value::formatted("Lap %lld of %lld", 3), std::invalid_argument);
  EXPECT_THROW(Value::formatted("Lap %lld", 3, 10), std::invalid_argument);
  EXPECT_THROW(Value::formatted("Lap %lld", "three"), std::invalid_argument);
  EXPECT_THROW(Value::formatted("Lap %llu", -3), std::invalid_argument);
  EXPECT_THROW(Value::formatted("Lap %d", 3), std::invalid_argument);
  EXPECT_THROW(Value::formatted("Lap %1$lld", 3), std::invalid_argument);
  EXPECT_THROW(Value::formatted("50% up"), std::invalid_argument);
  EXPECT_THROW(Value::formatted("ends in %"), std::invalid_argument);
}

TEST(PortableValueEquality, ComparesKindsAndRealsNumerically) {
  EXPECT_EQ(Argument::real(0.0), Argument::real(-0.0));
  EXPECT_NE(Argument::real(std::nan("")), Argument::real(std::nan("")));
  EXPECT_NE(Argument::integer(1), Argument::unsignedInteger(1));
  EXPECT_NE(Argument::integer(1), Argument::real(1.0));
  EXPECT_NE(Value("a"), Value("a", {Argument::text("")}));
  EXPECT_EQ(Argument::unsignedInteger(3).kind(), ArgumentKind::unsignedInteger);
}

TEST(PortableValueFilling, FollowsThePlaceholderRules) {
  struct Case {
    const char* format;
    std::vector<std::string> texts;
    const char* expected;
  };
  const Case cases[] = {
      {"Lap %lld of %lld", {"3", "10"}, "Lap 3 of 10"},
      {"100%% %@", {"x"}, "100% x"},
      {"%2$@ before %1$@", {"a", "b"}, "b before a"},
      {"%1$@, %@, %@", {"a", "b"}, "a, a, b"},
      {"ends in %", {"a"}, "ends in %"},
      {"%k and %@", {"a"}, "%k and a"},
      {"%@-%@-%@", {"a"}, "a--"},
      {"%@", {"a", "b"}, "a"},
      {"%5.1f", {"2.500000"}, "2.500000"},
      {"%-+# 08.3lld|%hhd|%zu|%jd|%tLf|%qd", {"1", "2", "3", "4", "5", "6"}, "1|2|3|4|5|6"},
      {"%x %X %o %c %C %s %S %e %E %g %G %F %D %U %i", {"a", "b", "c", "d", "e", "f", "g", "h", "i",
                                                        "j", "k", "l", "m", "n", "o"},
       "a b c d e f g h i j k l m n o"},
      {"[%0$@]", {"a"}, "[]"},
      {"[%3$@]", {"a"}, "[]"},
      {"%1$k", {"a"}, "%1$k"},
      {"%1$", {"a"}, "%1$"},
      {"%5", {"a"}, "%5"},
      {"%$@", {"a"}, "%$@"},
      {"%99999999999999999999$@", {"a"}, "%99999999999999999999$@"},
      {"%99999999999999999999@", {"a"}, "a"},
      {"%9223372036854775807$@", {"a"}, ""},
      {"é %@ ü %@", {"ß", "🚴"}, "é ß ü 🚴"},
      {"%@", {"%@ %%"}, "%@ %%"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fillPlaceholders(c.format, c.texts), c.expected) << c.format;
  }
}

TEST(PortableValueResolving, UsesTranslationAndKeepsTemplatesWithoutArguments) {
  const StringsTable table(std::map<std::string, std::string>{
      {"%@ passed %@", "%2$@ wurde von %1$@ überholt"},
      {"Grade", "Steigung %%"},
      {"Watts %lld", "%lld Watt"}});

  EXPECT_EQ(Value::formatted("%@ passed %@", "Ana", "Bo").resolved(&table, "de"),
            "Bo wurde von Ana überholt");
  // Without arguments the template is shown as it stands, never filled.
  EXPECT_EQ(Value("Grade").resolved(&table, "de"), "Steigung %%");
  EXPECT_EQ(Value("Untranslated %@").resolved(&table, "de"), "Untranslated %@");
  EXPECT_EQ(Value::formatted("Watts %lld", 250).resolved(nullptr, "de"), "Watts 250");
  EXPECT_EQ(Value::formatted("Watts %lld", 250).resolved(&table, "de"), "250 Watt");
}

TEST(PortableValueResolving, FormatsArgumentsForTheLocale) {
  auto one = [](Value value, const char* locale) { return value.resolved(nullptr, locale); };
  EXPECT_EQ(one(Value::formatted("%lld", 1234), "en"), "1,234");
  EXPECT_EQ(one(Value::formatted("%lld", -1234567), "en"), "-1,234,567");
  EXPECT_EQ(one(Value::formatted("%llu", std::numeric_limits<std::uint64_t>::max()), "en"),
            "18,446,744,073,709,551,615");
  EXPECT_EQ(one(Value::formatted("%lf", 2.5), "en"), "2.500000");
  EXPECT_EQ(one(Value::formatted("%lf", 1234.5), "en"), "1,234.500000");
  EXPECT_EQ(one(Value::formatted("%lf", 1234.5), "de"), "1.234,500000");
  EXPECT_EQ(one(Value::formatted("%lld", 1234), "de"), "1.234");
  EXPECT_EQ(one(Value::formatted("%@", "1234 % text"), "de"), "1234 % text");
}

}  // namespace
}  // namespace rivok
