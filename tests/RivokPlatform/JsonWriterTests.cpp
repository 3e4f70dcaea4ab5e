#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokPlatform/Text/NumberText.hpp"
#include "Support/JsonValues.hpp"

namespace rivok {
namespace {

using testing::arr;
using testing::obj;
using testing::str;

using Member = JSONObject::Member;

std::string canonical(const JSONValue& value) { return toString(value.canonicalData()); }
std::string pretty(const JSONValue& value) { return toString(value.prettyData()); }

TEST(JsonWriter, CanonicalNumbers) {
  const std::vector<std::pair<double, std::string>> cases = {
      {0.0, "0"},
      {-0.0, "0"},
      {1, "1"},
      {-1, "-1"},
      {999999999999999, "999999999999999"},
      {-999999999999999, "-999999999999999"},
      {1e15, "1000000000000000"},
      {1e16, "10000000000000000"},
      {1e21, "1e+21"},
      {1.5e20, "150000000000000000000"},
      {1e-7, "1e-7"},
      {1.5e-7, "1.5e-7"},
      {1e-6, "0.000001"},
      {0.0123, "0.0123"},
      {123.456, "123.456"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {4.35, "4.35"},
      {0.1 + 0.2, "0.30000000000000004"},
      {9007199254740992.0, "9007199254740992"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {1e300, "1e+300"},
      {-1e-7, "-1e-7"},
      {123456789012345678901234.0, "1.2345678901234569e+23"},
      {1e20, "100000000000000000000"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(JSONValue::canonicalNumber(value), text) << text;
  }
}

// The number samples of RFC 8785, given as IEEE 754 bit patterns.
TEST(JsonWriter, CanonicalNumbersMatchTheRfcSamples) {
  const std::vector<std::pair<std::uint64_t, std::string>> samples = {
      {0x0000000000000000, "0"},
      {0x8000000000000000, "0"},
      {0x0000000000000001, "5e-324"},
      {0x8000000000000001, "-5e-324"},
      {0x7fefffffffffffff, "1.7976931348623157e+308"},
      {0xffefffffffffffff, "-1.7976931348623157e+308"},
      {0x4340000000000000, "9007199254740992"},
      {0xc340000000000000, "-9007199254740992"},
      {0x4430000000000000, "295147905179352830000"},
      {0x44b52d02c7e14af5, "9.999999999999997e+22"},
      {0x44b52d02c7e14af6, "1e+23"},
      {0x44b52d02c7e14af7, "1.0000000000000001e+23"},
      {0x444b1ae4d6e2ef4e, "999999999999999700000"},
      {0x444b1ae4d6e2ef4f, "999999999999999900000"},
      {0x444b1ae4d6e2ef50, "1e+21"},
      {0x3eb0c6f7a0b5ed8c, "9.999999999999997e-7"},
      {0x3eb0c6f7a0b5ed8d, "0.000001"},
      {0x41b3de4355555553, "333333333.3333332"},
      {0x41b3de4355555554, "333333333.33333325"},
      {0x41b3de4355555555, "333333333.3333333"},
      {0x41b3de4355555556, "333333333.3333334"},
      {0x41b3de4355555557, "333333333.33333343"},
      {0xbecbf647612f3696, "-0.0000033333333333333333"},
      {0x43143ff3c1cb0959, "1424953923781206.2"},
  };
  for (const auto& [bits, text] : samples) {
    EXPECT_EQ(JSONValue::canonicalNumber(std::bit_cast<double>(bits)), text) << text;
  }
}

// Whatever the branch (integer, fixed, small fraction, exponent), the text
// reads back to the same double.
TEST(JsonWriter, CanonicalNumbersReadBackExactly) {
  std::mt19937_64 random(5);
  for (int i = 0; i < 40000; ++i) {
    // Half the draws keep the binary exponent between 2^-27 and 2^77, where
    // the fixed forms and the 10^-6 and 10^21 thresholds lie.
    std::uint64_t bits = random();
    if (i % 2 == 0) {
      bits = (bits & 0x800FFFFFFFFFFFFFull) | ((996 + bits % 104) << 52);
    }
    const double value = std::bit_cast<double>(bits);
    if (!std::isfinite(value)) {
      continue;
    }
    const std::string text = JSONValue::canonicalNumber(value);
    ASSERT_EQ(parseDouble(text), value) << text;
    ASSERT_EQ(text.find('+') == std::string::npos, !(std::fabs(value) >= 1e21)) << text;
  }
}

TEST(JsonWriter, NonFiniteNumbersAreRefusedWithoutTouchingTheBuffer) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double bad : {inf, -inf, nan}) {
    EXPECT_THROW(JSONValue::canonicalNumber(bad), std::invalid_argument);
    const JSONValue value = obj({{"a", JSONValue::num(1)}, {"b", arr({JSONValue::num(bad)})}});
    EXPECT_THROW(value.canonicalData(), std::invalid_argument);
    EXPECT_THROW(value.prettyData(), std::invalid_argument);
    Data out = toData("kept");
    EXPECT_THROW(value.writeCanonical(out), std::invalid_argument);
    EXPECT_EQ(toString(out), "kept");
    EXPECT_THROW(value.writePretty(out, 0), std::invalid_argument);
    EXPECT_EQ(toString(out), "kept");
  }
}

TEST(JsonWriter, CanonicalStructure) {
  const JSONValue value = obj({
      {"list", arr({JSONValue::null(), JSONValue::fromBool(true), JSONValue::fromBool(false), JSONValue::num(-0.5)})},
      {"empty", obj({})},
      {"none", arr({})},
      {"nested", obj({{"x", str("y")}})},
  });
  EXPECT_EQ(canonical(value), R"({"empty":{},"list":[null,true,false,-0.5],"nested":{"x":"y"},"none":[]})");
  EXPECT_EQ(canonical(JSONValue::null()), "null");
  EXPECT_EQ(canonical(str("")), "\"\"");
}

TEST(JsonWriter, KeysInUtf16Order) {
  EXPECT_EQ(canonical(obj({{"a", JSONValue::num(1)}, {"B", JSONValue::num(2)}, {"ab", JSONValue::num(3)}})),
            R"({"B":2,"a":1,"ab":3})");
  // The RFC 8785 sorting sample: U+1F600 (surrogates D83D DE00) before U+FB33,
  // although its UTF-8 bytes sort after.
  const JSONValue sample = obj({
      {"\xE2\x82\xAC", str("Euro Sign")},
      {"\r", str("Carriage Return")},
      {"\xEF\xAC\xB3", str("Hebrew Letter Dalet With Dagesh")},
      {"1", str("One")},
      {"\xF0\x9F\x98\x80", str("Emoji: Grinning Face")},
      {"\xC2\x80", str("Control")},
      {"\xC3\xB6", str("Latin Small Letter O With Diaeresis")},
  });
  EXPECT_EQ(canonical(sample),
            "{\"\\r\":\"Carriage Return\",\"1\":\"One\",\"\xC2\x80\":\"Control\","
            "\"\xC3\xB6\":\"Latin Small Letter O With Diaeresis\",\"\xE2\x82\xAC\":\"Euro Sign\","
            "\"\xF0\x9F\x98\x80\":\"Emoji: Grinning Face\",\"\xEF\xAC\xB3\":\"Hebrew Letter Dalet With Dagesh\"}");
  // Non-ASCII after ASCII, and a supplementary key after ASCII.
  EXPECT_EQ(canonical(obj({{"\xF0\x90\x80\x80", JSONValue::num(1)}, {"\xC3\xA9", JSONValue::num(2)}, {"z", JSONValue::num(3)}})),
            "{\"z\":3,\"\xC3\xA9\":2,\"\xF0\x90\x80\x80\":1}");
}

TEST(JsonWriter, CanonicalBytesDoNotDependOnSetOrder) {
  JSONObjectBuilder forward;
  JSONObjectBuilder backward;
  const std::vector<std::string> keys = {"zeta", "\xEF\xBF\xBD", "alpha", "\xF0\x9F\x98\x80", "Beta", "a"};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    forward.set(keys[i], JSONValue::num(static_cast<double>(i)));
  }
  for (std::size_t i = keys.size(); i-- > 0;) {
    backward.set(keys[i], JSONValue::num(static_cast<double>(i)));
  }
  EXPECT_EQ(canonical(forward.value()), canonical(backward.value()));
  EXPECT_EQ(pretty(forward.value()), pretty(backward.value()));
}

TEST(JsonWriter, StringEscapes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a\nb", R"("a\nb")"},
      {"\t", R"("\t")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"back\\slash", R"("back\\slash")"},
      {"\b\f\r", R"("\b\f\r")"},
      {"\x01", R"("\u0001")"},
      {"\x1f", R"("\u001f")"},
      {std::string(1, '\0'), R"("\u0000")"},
      {"\xC3\xA9", "\"\xC3\xA9\""},
      {"a/b", R"("a/b")"},
      {"\x7F", "\"\x7F\""},
      {"\xF0\x9F\x98\x80 \xE2\x80\xA8", "\"\xF0\x9F\x98\x80 \xE2\x80\xA8\""},
  };
  for (const auto& [text, written] : cases) {
    EXPECT_EQ(canonical(str(text)), written);
  }
  EXPECT_EQ(canonical(obj({{"k\"\n", JSONValue::num(1)}})), R"({"k\"\n":1})");
}

TEST(JsonWriter, WriteCanonicalAppends) {
  Data out = toData("x");
  JSONValue::num(2).writeCanonical(out);
  str("y").writeCanonical(out);
  EXPECT_EQ(toString(out), "x2\"y\"");
}

TEST(JsonWriter, PrettyForm) {
  EXPECT_EQ(pretty(obj({{"b", arr({JSONValue::num(1), JSONValue::num(2)})}, {"a", str("x")}})),
            "{\n  \"a\": \"x\",\n  \"b\": [1,2]\n}\n");

  const auto numbers = [](int count) {
    JSONValue::Array items;
    for (int i = 1; i <= count; ++i) {
      items.push_back(JSONValue::num(i * 1.5));
    }
    return arr(std::move(items));
  };
  EXPECT_EQ(pretty(numbers(4)), "[1.5,3,4.5,6]\n");
  EXPECT_EQ(pretty(numbers(5)), "[\n  1.5,\n  3,\n  4.5,\n  6,\n  7.5\n]\n");
  EXPECT_EQ(pretty(arr({JSONValue::num(1), str("a")})), "[\n  1,\n  \"a\"\n]\n");
  EXPECT_EQ(pretty(arr({})), "[]\n");
  EXPECT_EQ(pretty(obj({})), "{}\n");
  EXPECT_EQ(pretty(str("x")), "\"x\"\n");

  const JSONValue nested = obj({
      {"empty", obj({})},
      {"none", arr({})},
      {"points", arr({JSONValue::pt({1, 2}), JSONValue::pt({3, -4.25})})},
      {"inner", obj({{"flag", JSONValue::fromBool(true)}, {"names", JSONValue::strs({"a", "b"})}})},
  });
  EXPECT_EQ(pretty(nested),
            "{\n"
            "  \"empty\": {},\n"
            "  \"inner\": {\n"
            "    \"flag\": true,\n"
            "    \"names\": [\n"
            "      \"a\",\n"
            "      \"b\"\n"
            "    ]\n"
            "  },\n"
            "  \"none\": [],\n"
            "  \"points\": [\n"
            "    [1,2],\n"
            "    [3,-4.25]\n"
            "  ]\n"
            "}\n");
}

TEST(JsonWriter, WritePrettyContinuesAtTheGivenDepth) {
  Data out = toData("    ");
  obj({{"a", JSONValue::num(1)}}).writePretty(out, 2);
  EXPECT_EQ(toString(out), "    {\n      \"a\": 1\n    }");
}

TEST(JsonWriter, BuilderLeavesOutDefaults) {
  JSONObjectBuilder builder;
  builder.set("equal", 2.0, 2.0);
  builder.set("negativeZero", -0.0, 0.0);
  builder.set("differs", 0.5, 0.0);
  builder.setList("empty", {});
  builder.setList("list", {JSONValue::num(1)});
  builder.set("absent", std::optional<std::string>());
  builder.set("text", std::optional<std::string>("t"));
  builder.set("null", JSONValue::null());
  EXPECT_EQ(canonical(builder.value()), R"({"differs":0.5,"list":[1],"null":null,"text":"t"})");

  // A key set earlier keeps its value when a later call leaves the builder unchanged.
  builder.set("differs", 0.0, 0.0);
  builder.setList("list", {});
  builder.set("text", std::nullopt);
  EXPECT_EQ(canonical(builder.value()), R"({"differs":0.5,"list":[1],"null":null,"text":"t"})");

  builder.set("differs", 7.0, 0.0);
  builder.set("text", std::optional<std::string>("u"));
  EXPECT_EQ(canonical(builder.value()), R"({"differs":7,"list":[1],"null":null,"text":"u"})");
}

TEST(JsonWriter, Builders) {
  EXPECT_EQ(canonical(JSONValue::pt({1.5, -2})), "[1.5,-2]");
  EXPECT_EQ(canonical(JSONValue::pt3({1, 2, 3.25})), "[1,2,3.25]");
  EXPECT_EQ(canonical(JSONValue::pts({{0, 1}, {2, 3}})), "[[0,1],[2,3]]");
  EXPECT_EQ(canonical(JSONValue::pts({})), "[]");
  EXPECT_EQ(canonical(JSONValue::strs({"b", "a"})), R"(["b","a"])");
}

// Canonical text read back gives an equal value, and writing that again gives
// the same bytes.
TEST(JsonWriter, ReadWriteReadIsIdentity) {
  const std::vector<std::string> documents = {
      R"({"format":2,"name":"Harbour Loop","author":{"name":"A. Rider","nick":null},
          "world":{"size":4096.5,"seed":12345678901234,"terrain":{"hills":[{"centre":[100.25,-3e-7],"height":1e21}],
          "coasts":[]}},"routes":[{"name":"Caf\u00e9 \"run\"\n","laps":3,"grade":-0.0125,"closed":true}]})",
      R"([0.1,0.30000000000000004,5e-324,1.7976931348623157e308,-0,9007199254740993,"\u0001\t/\u007f"])",
      "{\"\xEF\xAC\xB3\":1,\"\xF0\x9F\x98\x80\":2,\"\xE2\x82\xAC\":[],\"\":{}}",
  };
  for (const auto& document : documents) {
    const JSONValue first = JSONValue::parse(document);
    const Data bytes = first.canonicalData();
    const JSONValue second = JSONValue::parse(ByteView(bytes));
    EXPECT_EQ(second, first) << document;
    EXPECT_EQ(second.canonicalData(), bytes) << document;
    EXPECT_EQ(JSONValue::parse(ByteView(first.prettyData())), first) << document;
  }
}

}  // namespace
}  // namespace rivok
