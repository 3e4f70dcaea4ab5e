#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "RivokPlatform/Json/JSONNlohmann.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "Support/JsonValues.hpp"

namespace rivok {
namespace {

using testing::num;
using testing::str;

const std::string kControl =
    "a control character (such as a line break) inside a string; write it as an escape";
const std::string kLone = "a lone surrogate in a \\u escape";
const std::string kHex4 = "a \\u escape needs four hex digits";

std::string repeat(std::string_view text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

JSONParseLimits limits(std::int64_t depth, std::int64_t values, std::int64_t stringBytes) {
  return JSONParseLimits{depth, values, stringBytes};
}

struct Refusal {
  std::string input;
  std::string message;
  std::int64_t line;
  std::int64_t column;
  JSONParseLimits limits = {};
};

TEST(JsonParseTest, EveryRefusalNamesItsProblemAndPosition) {
  const std::string ten = "1234567890";
  const std::vector<Refusal> cases = {
      // Byte order mark, even before a valid document.
      {"\xEF\xBB\xBF{}", "the file starts with a byte order mark; save it as UTF-8 without one", 1,
       1},
      {"{} x", "unexpected text after the end of the JSON", 1, 4},
      {"truex", "unexpected text after the end of the JSON", 1, 5},
      {"", "the JSON ends too soon", 1, 1},
      {"   ", "the JSON ends too soon", 1, 4},
      {"[", "the JSON ends too soon", 1, 2},
      // The list itself is the first value, so the third element is the fourth.
      {"[1,2,3]", "too many values (more than 3)", 1, 6, limits(48, 3, 100)},
      {"[1,]", "unexpected character ']'", 1, 4},
      {".5", "unexpected character '.'", 1, 1},
      {"+1", "unexpected character '+'", 1, 1},
      // A byte of a multi-byte sequence shows as the character of its value.
      {"[\xC3\xA9]", "unexpected character '\xC3\x83'", 1, 2},
      {"\x01", "unexpected character '\x01'", 1, 1},
      {"tru", "expected true", 1, 1},
      {"[nul]", "expected null", 1, 2},
      {"  falsy", "expected false", 1, 3},
      // Number messages stand after the part of the number read so far.
      {"-", "a number needs a digit", 1, 2},
      {"[-a]", "a number needs a digit", 1, 3},
      {"01", "a number with a leading zero", 1, 2},
      {"-01", "a number with a leading zero", 1, 3},
      {"1.", "a number needs digits after the decimal point", 1, 3},
      {"1.e5", "a number needs digits after the decimal point", 1, 3},
      {"1e", "a number needs digits in its exponent", 1, 3},
      {"1E+]", "a number needs digits in its exponent", 1, 4},
      {"-" + repeat(ten, 6) + "1234", "a number written with more than 64 characters", 1, 66},
      {"1e400", "a number too big to hold", 1, 6},
      {"[-1.8e308]", "a number too big to hold", 1, 10},
      {"0." + repeat("0", 28) + "1e340", "a number too big to hold", 1, 36},
      {repeat(ten, 3) + "e280", "a number too big to hold", 1, 35},
      // Strings.
      {"\"a\tb\"", kControl, 1, 3},
      {"\"\\n\x1F\"", kControl, 1, 4},
      {"\"" + repeat("x", 65537) + "\"", "a string longer than 65536 bytes", 1, 65539},
      {"\"" + repeat("x", 65535) + "\\u00e9\"", "a string longer than 65536 bytes", 1, 65543},
      {"{\"abcde\":1}", "a string longer than 4 bytes", 1, 8, limits(48, 100, 4)},
      // With escapes the check comes before each byte: here before the e.
      {"\"\\nabcdef\"", "a string longer than 4 bytes", 1, 8, limits(48, 100, 4)},
      {"\"abcde\\n\"", "a string longer than 4 bytes", 1, 7, limits(48, 100, 4)},
      {"\"\\nabc", "a string that never ends", 1, 7, limits(48, 100, 3)},
      {"\"\xFF\"", "a string that isn't valid UTF-8", 1, 3},
      {"\"\xC3\"", "a string that isn't valid UTF-8", 1, 3},
      {"\"\xED\xA0\x80\"", "a string that isn't valid UTF-8", 1, 3},
      {"\"\\n\xC3\"", "a string that isn't valid UTF-8", 1, 5},
      {"\"abc", "a string that never ends", 1, 5},
      {"\"abc\\", "a string that never ends", 1, 6},
      {"\"\\nabc", "a string that never ends", 1, 7},
      {"\"\\x\"", "an unknown escape '\\x' in a string", 1, 3},
      {"\"\\\xC3\xA9\"", "an unknown escape '\\\xC3\x83' in a string", 1, 3},
      {"\"\\u12\"", kHex4, 1, 7},
      {"\"\\u12G4\"", kHex4, 1, 6},
      {"\"\\uD83D\\u12G4\"", kHex4, 1, 12},
      {"\"\\uD83D\\u12\"", kLone, 1, 8},
      {"\"\\uD83D\"", kLone, 1, 8},
      {"\"\\uDE00\"", kLone, 1, 8},
      {"\"\\uD83Dx\"", kLone, 1, 8},
      {"\"\\uD83D\\u0041\"", kLone, 1, 8},
      {"\"\\uD83D", kLone, 1, 8},
      // Nesting.
      {repeat("[", 49), "nested more than 48 deep", 1, 49},
      {repeat("{\"a\":", 3) + "[]}}}", "nested more than 3 deep", 1, 16, limits(3, 100, 100)},
      {"[1,2", "the JSON ends inside a list", 1, 5},
      {"[1 2]", "expected ',' or ']' in a list", 1, 4},
      {"{", "expected a key in double quotes", 1, 2},
      {"{\"a\":1,}", "expected a key in double quotes", 1, 8},
      {"{a:1}", "expected a key in double quotes", 1, 2},
      {"{\"a\" 1}", "expected ':' after the key \"a\"", 1, 6},
      {"{\"a\"", "expected ':' after the key \"a\"", 1, 5},
      {"{\"a\":1,\"a\":2}", "the key \"a\" appears twice in one object", 1, 11},
      // After an object of the same leading keys at the same depth.
      {"[{\"a\":1,\"b\":2},{\"a\":1,\"a\":2}]", "the key \"a\" appears twice in one object", 1,
       26},
      {"[{\"a\":1,\"b\":2},{\"a\":1,\"b\":2,\"a\":3}]",
       "the key \"a\" appears twice in one object", 1, 32},
      {"{\"a\\n\":1,\"a\\n\":[}", "the key \"a\n\" appears twice in one object", 1, 15},
      {"{\"a\":1", "the JSON ends inside an object", 1, 7},
      {"{\"a\":1 2}", "expected ',' or '}' in an object", 1, 8},
      // Lines count line feeds; columns count characters, and a carriage
      // return or a tab is one column.
      {"[1,\n\xC3\xA9]", "unexpected character '\xC3\x83'", 2, 1},
      {"\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\" x", "unexpected text after the end of the JSON", 1,
       7},
      {"[1,\r\n\r]", "unexpected character ']'", 2, 2},
      {"\t\tx", "unexpected character 'x'", 1, 3},
      // Limits of zero or below allow nothing; the nesting limit is capped.
      {"1", "too many values (more than 0)", 1, 1, limits(48, 0, 100)},
      {"[]", "nested more than 0 deep", 1, 1, limits(0, 100, 100)},
      {"\"\"", "a string longer than -1 bytes", 1, 2, limits(48, 100, -1)},
      {repeat("[", 513), "nested more than 512 deep", 1, 513, limits(100000, 100000, 100)},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.input.size() < 80 ? c.input : c.input.substr(0, 40) + "...");
    try {
      JSONValue::parse(c.input, c.limits);
      ADD_FAILURE() << "accepted";
    } catch (const JSONParseError& error) {
      EXPECT_EQ(error.message, c.message);
      EXPECT_EQ(error.line, c.line);
      EXPECT_EQ(error.column, c.column);
    }
  }
}

TEST(JsonParseTest, ErrorDescriptionIsLineColumnAndMessage) {
  try {
    JSONValue::parse("[1,\n  x]");
    FAIL() << "accepted";
  } catch (const JSONParseError& error) {
    EXPECT_EQ(error.description(), "line 2, column 3: unexpected character 'x'");
    EXPECT_EQ(std::string(error.what()), error.description());
  }
}

TEST(JsonParseTest, AcceptedDocumentsGiveTheirValues) {
  struct Accepted {
    std::string input;
    JSONValue expected;
    JSONParseLimits limits = {};
  };
  const std::string sixtyTwoZeros = std::string(62, '0');
  JSONValue nested = JSONValue::fromArray({});
  for (int i = 1; i < 48; ++i) nested = JSONValue::fromArray({nested});
  const std::vector<Accepted> cases = {
      {"0", num(0)},
      {"-12.5e-1", num(-1.25)},
      {"\"x\"", str("x")},
      {"true", JSONValue::fromBool(true)},
      {"false", JSONValue::fromBool(false)},
      {"null", JSONValue()},
      {" \t\r\n[1 , 2]\n", JSONValue::fromArray({num(1), num(2)})},
      {"[1,2]", JSONValue::fromArray({num(1), num(2)}), limits(48, 3, 100)},
      {"1." + sixtyTwoZeros, num(1)},
      // Exact conversion, ties to even.
      {"0.1", num(0.1)},
      {"123456.789e3", num(123456789)},
      {"9007199254740993", num(9007199254740992.0)},
      {"12345678901234567890123", num(1.2345678901234568e22)},
      {"1.7976931348623157e308", num(std::numeric_limits<double>::max())},
      {"4.9e-324", num(std::numeric_limits<double>::denorm_min())},
      {"1e-400", num(0)},
      {"0.001e-330", num(0)},
      {"\"\\uD83D\\uDE00\"", str("\xF0\x9F\x98\x80")},
      {"\"\\u00e9\\u00C9\\u20AC\"", str("\xC3\xA9\xC3\x89\xE2\x82\xAC")},
      {"\"a\\u0000b\"", str(std::string("a\0b", 3))},
      {"\"\x7F\xC3\xA9\"", str("\x7F\xC3\xA9")},
      {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", str("\"\\/\b\f\n\r\t")},
      {"\"" + repeat("x", 65536) + "\"", str(repeat("x", 65536))},
      {"\"" + repeat("x", 65534) + "\\u00e9\"", str(repeat("x", 65534) + "\xC3\xA9")},
      {"\"ab\\u00e9\"", str("ab\xC3\xA9"), limits(48, 100, 4)},
      {repeat("[", 48) + repeat("]", 48), nested},
      {"{\"b\":[true,null],\"a\":{},\"\":\"\"}",
       JSONValue::fromObject(JSONObject({{"a", JSONValue::fromObject({})},
                                         {"b", JSONValue::fromArray({JSONValue::fromBool(true),
                                                                     JSONValue()})},
                                         {"", str("")}}))},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.input.size() < 80 ? c.input : c.input.substr(0, 40) + "...");
    try {
      EXPECT_TRUE(JSONValue::parse(c.input, c.limits) == c.expected);
    } catch (const JSONParseError& error) {
      ADD_FAILURE() << error.description();
    }
  }
  EXPECT_TRUE(std::signbit(*JSONValue::parse("-0").ifNumber()));
  EXPECT_TRUE(std::signbit(*JSONValue::parse("-1e-400").ifNumber()));
  EXPECT_FALSE(std::signbit(*JSONValue::parse("1e-400").ifNumber()));
  // A caller's nesting limit above the cap still allows the cap.
  EXPECT_NO_THROW(JSONValue::parse(repeat("[", 512) + repeat("]", 512), limits(1 << 20, 1 << 20, 8)));
}

TEST(JsonParseTest, ObjectsKeepKeysInByteOrderAndRefuseDuplicatesAtAnySize) {
  std::string wide = "{";
  for (int i = 39; i >= 0; --i) wide += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  const JSONValue parsed = JSONValue::parse(wide + "\"\xC3\xA9\":[" + wide + "\"Z\":0}],\"Z\":0}");
  const JSONObject& object = *parsed.ifObject();
  ASSERT_EQ(object.size(), 42u);
  EXPECT_EQ(object.members().front().first, "Z");
  EXPECT_EQ(object.members().back().first, "\xC3\xA9");
  for (std::size_t i = 1; i < object.size(); ++i) {
    EXPECT_LT(object.members()[i - 1].first, object.members()[i].first);
  }
  EXPECT_EQ(*object.find("k7")->ifNumber(), 7);
  EXPECT_EQ(object.find("\xC3\xA9")->ifArray()->at(0).ifObject()->size(), 41u);

  // The 41st key repeats the 8th; a large object finds it as a small one does.
  try {
    JSONValue::parse(wide + "\"k7\":1}");
    FAIL() << "accepted";
  } catch (const JSONParseError& error) {
    EXPECT_EQ(error.message, "the key \"k7\" appears twice in one object");
    EXPECT_EQ(error.column, static_cast<std::int64_t>(wide.size()) + 5);
  }
  // Records repeating the previous record's keys, then breaking off: the
  // repeat is still found, among 20 keys as among a few.
  std::string record = "{";
  for (int i = 0; i < 19; ++i) record += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  const std::string records = "[" + record + "\"z\":0}," + record + "\"z\":0}," + record;
  EXPECT_EQ(JSONValue::parse(records + "\"z\":0}]").ifArray()->at(2).ifObject()->size(), 20u);
  try {
    JSONValue::parse(records + "\"k3\":0}]");
    FAIL() << "accepted";
  } catch (const JSONParseError& error) {
    EXPECT_EQ(error.message, "the key \"k3\" appears twice in one object");
    EXPECT_EQ(error.column, static_cast<std::int64_t>(records.size()) + 5);
  }
}

// Off by default (above); readers of hand-edited files may take the last value.
TEST(JsonParseTest, ALastRepeatedKeyWinsWhenAsked) {
  JSONParseLimits lastWins;
  lastWins.lastRepeatedKeyWins = true;
  const auto parse = [&](const std::string& text) { return JSONValue::parse(text, lastWins); };

  EXPECT_EQ(parse(R"({"a":1,"b":2,"a":3})"), JSONValue::parse(R"({"b":2,"a":3})"));
  // Whatever was nested under the first value is gone; the second nests freely.
  EXPECT_EQ(parse(R"({"a":{"x":[1,{"y":2}]},"b":0,"a":{"z":[{"a":1,"a":2}]},"c":[]})"),
            JSONValue::parse(R"({"a":{"z":[{"a":2}]},"b":0,"c":[]})"));
  // Records that repeat the last record's keys, then a key of their own twice.
  EXPECT_EQ(parse(R"([{"a":1,"b":2},{"a":1,"b":2,"a":3,"c":4}])"),
            JSONValue::parse(R"([{"a":1,"b":2},{"a":3,"b":2,"c":4}])"));

  // Large objects look keys up in a table; the keys after a repeat still count.
  std::string wide = "{";
  std::string expected = "{";
  for (int i = 0; i < 40; ++i) {
    wide += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    expected += "\"k" + std::to_string(i) + "\":" + std::to_string(i == 7 ? -1 : i) + ",";
  }
  EXPECT_EQ(parse(wide + R"("k7":-1,"k40":40,"k7":-1})"), JSONValue::parse(expected + R"("k40":40})"));
}

TEST(JsonParseTest, JsonObjectBuildsSortedAndLaterMembersWin) {
  JSONObject object({{"b", num(1)}, {"\xC3\xA9", num(2)}, {"a", num(3)}, {"b", num(4)}});
  object.set("A", num(5));
  object.set("a", num(6));
  std::vector<std::string> keys;
  for (const auto& [key, value] : object) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"A", "a", "b", "\xC3\xA9"}));
  EXPECT_EQ(*object.find("b")->ifNumber(), 4);
  EXPECT_EQ(*object.find("a")->ifNumber(), 6);
  EXPECT_EQ(object.find("c"), nullptr);
}

TEST(JsonParseTest, KindsAndTheirNames) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"true", "true or false"},
      {"1", "a number"},
      {"\"\"", "a string"},
      {"[]", "a list [ \xE2\x80\xA6 ]"},
      {"{}", "an object { \xE2\x80\xA6 }"},
      {"null", "null"},
  };
  for (const auto& [input, name] : cases) {
    EXPECT_EQ(JSONValue::parse(input).kindName(), name) << input;
  }
  const JSONValue number = JSONValue::parse("2");
  EXPECT_EQ(number.ifBool(), std::nullopt);
  EXPECT_EQ(number.ifString(), nullptr);
  EXPECT_EQ(number.ifArray(), nullptr);
  EXPECT_EQ(number.ifObject(), nullptr);
  EXPECT_EQ(JSONValue::parse("\"2\"").ifNumber(), std::nullopt);
}

TEST(JsonParseTest, EqualityAndHashAgree) {
  const std::vector<std::pair<std::string, std::string>> equal = {
      {"0", "-0"},
      {"1", "1.0e0"},
      {"{\"a\":1,\"b\":[2,{\"c\":null}]}", "{ \"b\" : [2, {\"c\":null}], \"a\" : 1 }"},
      {"\"\\u00e9\"", "\"\xC3\xA9\""},
  };
  for (const auto& [left, right] : equal) {
    const JSONValue a = JSONValue::parse(left), b = JSONValue::parse(right);
    EXPECT_TRUE(a == b) << left << " vs " << right;
    EXPECT_EQ(a.hash(), b.hash()) << left << " vs " << right;
  }
  const std::vector<std::string> distinct = {
      "null", "false", "true", "0", "1", "\"\"", "\"0\"", "[]", "{}", "[0]", "[[]]", "[1,2]",
      "[2,1]", "{\"a\":1}", "{\"b\":1}", "{\"a\":2}", "{\"a\":1,\"b\":1}", "\"e\xCC\x81\"", "\"\xC3\xA9\""};
  for (std::size_t i = 0; i < distinct.size(); ++i) {
    for (std::size_t j = 0; j < distinct.size(); ++j) {
      EXPECT_EQ(JSONValue::parse(distinct[i]) == JSONValue::parse(distinct[j]), i == j)
          << distinct[i] << " vs " << distinct[j];
    }
  }
}

TEST(JsonParseTest, SubtreesOutliveTheirDocumentAndShareAcrossThreads) {
  JSONValue kept;
  {
    const JSONValue document = JSONValue::parse(
        R"({"a":{"b":["a text longer than the small-string buffer",[1,2]]},"c":"x"})");
    kept = *document.ifObject()->find("a");
  }
  const JSONValue expected =
      JSONValue::parse(R"({"b":["a text longer than the small-string buffer",[1,2]]})");
  std::vector<std::thread> threads;
  std::atomic<int> mismatches = 0;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) {
        const JSONValue copy = kept;
        JSONValue::Array items = *copy.ifObject()->find("b")->ifArray();
        if (!(copy == expected) || items.size() != 2) ++mismatches;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, 0);
  EXPECT_TRUE(kept == expected);
}

TEST(JsonParseTest, NlohmannFormRoundTrips) {
  const JSONValue value = JSONValue::parse(
      "{\"n\":-0,\"x\":[1.5,true,null,\"\\u0000\xC3\xA9\"],\"o\":{\"z\":{},\"a\":[]}}");
  const nlohmann::ordered_json encoded = toNlohmann(value);
  EXPECT_EQ(encoded.dump(), "{\"n\":-0.0,\"o\":{\"a\":[],\"z\":{}},\"x\":[1.5,true,null,\"\\u0000\xC3\xA9\"]}");
  EXPECT_TRUE(fromNlohmann(encoded) == value);
  EXPECT_TRUE(std::signbit(*fromNlohmann(encoded).ifObject()->find("n")->ifNumber()));

  // Integers of the record coder become doubles.
  const JSONValue integers =
      fromNlohmann(nlohmann::ordered_json::parse("[3, -4, 18446744073709551615]"));
  EXPECT_TRUE(integers == JSONValue::parse("[3, -4, 18446744073709551615]"));

  for (const nlohmann::ordered_json& bad :
       {nlohmann::ordered_json(std::nan("")), nlohmann::ordered_json::array({1, INFINITY}),
        nlohmann::ordered_json("\xFF"), nlohmann::ordered_json::object({{"\xC3", 1}}),
        nlohmann::ordered_json::binary({1, 2})}) {
    EXPECT_THROW(fromNlohmann(bad), std::invalid_argument) << bad.type_name();
  }
}

}  // namespace
}  // namespace rivok
