#include "RivokPlatform/Json/JSONFields.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RivokPlatform/Json/JSONValue.hpp"
#include "Support/JsonValues.hpp"

namespace rivok {
namespace {

using testing::arr;
using testing::num;
using testing::obj;
using testing::str;

using Member = JSONObject::Member;
using Array = JSONValue::Array;

const std::string ellipsis = "\xE2\x80\xA6";

/// Runs `read` and gives the description of the MapDecodeError it throws.
std::string failure(const std::function<void()>& read) {
  try {
    read();
  } catch (const MapDecodeError& error) {
    EXPECT_EQ(std::string(error.what()), error.description());
    return error.description();
  }
  ADD_FAILURE() << "no MapDecodeError";
  return {};
}

TEST(JsonAccess, KindErrorsNameWhatWasFound) {
  const JSONValue text = str("x");
  EXPECT_EQ(failure([&] { JSONValue::number(text, "a.b"); }), "a.b: expected a number, found a string");
  EXPECT_EQ(failure([&] { JSONValue::string(num(1), "p"); }), "p: expected a string, found a number");
  EXPECT_EQ(failure([&] { JSONValue::boolean(JSONValue::null(), "p"); }), "p: expected true or false, found null");
  EXPECT_EQ(failure([&] { JSONValue::array(obj({}), "p"); }),
            "p: expected a list [ " + ellipsis + " ], found an object { " + ellipsis + " }");
  EXPECT_EQ(failure([&] { JSONValue::number(arr({}), ""); }),
            "expected a number, found a list [ " + ellipsis + " ]");
  EXPECT_EQ(failure([&] { JSONValue::string(JSONValue::fromBool(true), "p"); }), "p: expected a string, found true or false");
  EXPECT_EQ(JSONValue::number(num(2.5), "p"), 2.5);
  EXPECT_EQ(JSONValue::string(text, "p"), "x");
  EXPECT_FALSE(JSONValue::boolean(JSONValue::fromBool(false), "p"));
}

TEST(JsonAccess, Integers) {
  EXPECT_EQ(JSONValue::integer(num(3.0), "n"), 3);
  EXPECT_EQ(JSONValue::integer(num(-7), "n"), -7);
  EXPECT_EQ(JSONValue::integer(num(9007199254740992.0), "n"), 9007199254740992);
  EXPECT_EQ(JSONValue::integer(num(-9007199254740992.0), "n"), -9007199254740992);
  const std::int64_t zero = JSONValue::integer(num(-0.0), "n");
  EXPECT_EQ(zero, 0);

  const std::vector<std::pair<double, std::string>> refused = {
      {2.5, "2.5"},
      {9007199254740994.0, "9007199254740994"},
      {-9007199254740994.0, "-9007199254740994"},
      {1e300, "1e+300"},
      {1e-7, "1e-7"},
  };
  for (const auto& [value, text] : refused) {
    const double number = value;
    EXPECT_EQ(failure([&] { JSONValue::integer(num(number), "n"); }), "n: expected a whole number, found " + text);
  }
  EXPECT_EQ(failure([&] { JSONValue::integer(str("3"), "n"); }), "n: expected a number, found a string");
}

TEST(JsonAccess, Points) {
  EXPECT_EQ(JSONValue::point(arr({num(1), num(-2.5)}), "p"), (Double2{1, -2.5}));
  EXPECT_EQ(JSONValue::point3(arr({num(1), num(2), num(3)}), "p"), (Double3{1, 2, 3}));
  EXPECT_EQ(failure([&] { JSONValue::point(arr({num(1), num(2), num(3)}), "c"); }),
            "c: expected a point [x, y], found a list of 3");
  EXPECT_EQ(failure([&] { JSONValue::point(arr({num(1), str("a")}), "c"); }), "c[1]: expected a number, found a string");
  EXPECT_EQ(failure([&] { JSONValue::point(num(1), "c"); }),
            "c: expected a list [ " + ellipsis + " ], found a number");
  EXPECT_EQ(failure([&] { JSONValue::point3(arr({num(1), num(2)}), "c"); }),
            "c: expected a point [x, y, height], found a list of 2");
  EXPECT_EQ(failure([&] { JSONValue::point3(arr({num(1), num(2), JSONValue::null()}), "c"); }),
            "c[2]: expected a number, found null");
}

TEST(JsonAccess, ListsReadInOrderAndStopAtTheFirstError) {
  EXPECT_EQ(JSONValue::elementPath("a.b", 12), "a.b[12]");
  EXPECT_EQ(JSONValue::elementPath("", 0), "[0]");

  std::vector<std::string> seen;
  const auto reader = [&seen](const JSONValue& value, std::string_view path) {
    seen.emplace_back(path);
    return JSONValue::integer(value, path);
  };
  EXPECT_EQ(JSONValue::list(arr({num(1), num(2)}), "xs", reader), (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(seen, (std::vector<std::string>{"xs[0]", "xs[1]"}));

  seen.clear();
  EXPECT_EQ(failure([&] { JSONValue::list(arr({num(1), num(1.5), str("x")}), "", reader); }),
            "[1]: expected a whole number, found 1.5");
  EXPECT_EQ(seen.size(), 2u);

  seen.clear();
  EXPECT_TRUE(JSONValue::list(arr({}), "xs", reader).empty());
  EXPECT_TRUE(seen.empty());
}

TEST(JsonFields, RefusesWhatIsNotAnObject) {
  EXPECT_EQ(failure([] { JSONFields(arr({}), "world.terrain"); }),
            "world.terrain: expected an object { " + ellipsis + " }, found a list [ " + ellipsis + " ]");
  EXPECT_EQ(failure([] { JSONFields(JSONValue::null(), ""); }), "expected an object { " + ellipsis + " }, found null");
}

TEST(JsonFields, Paths) {
  JSONFields top(obj({}), "");
  EXPECT_EQ(top.path(), "");
  EXPECT_EQ(top.at("format"), "format");
  JSONFields nested(obj({}), "routes[0]");
  EXPECT_EQ(nested.at("legs"), "routes[0].legs");
  EXPECT_EQ(failure([&] { top.need("format"); }), "format: is missing (it's required)");
  EXPECT_EQ(failure([&] { nested.need("legs"); }), "routes[0].legs: is missing (it's required)");
}

class JsonFieldsReading : public ::testing::Test {
 protected:
  JSONFields fields{obj({
                        {"name", str("Loop")},
                        {"gone", JSONValue::null()},
                        {"count", num(3)},
                        {"half", num(2.5)},
                        {"flag", JSONValue::fromBool(true)},
                        {"tags", JSONValue::strs({"a", "b"})},
                        {"mixed", arr({str("a"), num(1)})},
                        {"centre", JSONValue::pt({1, 2})},
                        {"line", JSONValue::pts({{0, 0}, {3, 4}})},
                        {"badLine", arr({JSONValue::pt({0, 0}), arr({num(1)})})},
                        {"hills", arr({obj({{"centre", JSONValue::pt({5, 6})}}), obj({{"centre", arr({num(1)})}})})},
                    }),
                    "world.terrain"};

  std::string fails(const std::function<void(JSONFields&)>& read) {
    return failure([&] { read(fields); });
  }
};

TEST_F(JsonFieldsReading, PresentValues) {
  EXPECT_EQ(fields.need("count"), num(3));
  EXPECT_EQ(fields.value("count"), num(3));
  EXPECT_EQ(fields.string("name"), "Loop");
  EXPECT_EQ(fields.optString("name"), "Loop");
  EXPECT_EQ(fields.integer("count"), 3);
  EXPECT_EQ(fields.optInteger("count"), 3);
  EXPECT_EQ(fields.number("half"), 2.5);
  EXPECT_EQ(fields.number("half", 9), 2.5);
  EXPECT_TRUE(fields.boolean("flag", false));
  EXPECT_EQ(fields.strings("tags"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(fields.point("centre"), (Double2{1, 2}));
  EXPECT_EQ(fields.points("line"), (std::vector<Double2>{{0, 0}, {3, 4}}));
  EXPECT_EQ(fields.optPoints("line"), (std::vector<Double2>{{0, 0}, {3, 4}}));
}

// A null value reads exactly like a missing key.
TEST_F(JsonFieldsReading, NullAndAbsentAreTheSame) {
  for (const char* key : {"gone", "nothere"}) {
    const std::string path = std::string("world.terrain.") + key;
    const std::string missing = path + ": is missing (it's required)";
    EXPECT_EQ(fails([&](JSONFields& f) { f.need(key); }), missing);
    EXPECT_EQ(fails([&](JSONFields& f) { f.string(key); }), missing);
    EXPECT_EQ(fails([&](JSONFields& f) { f.integer(key); }), missing);
    EXPECT_EQ(fails([&](JSONFields& f) { f.number(key); }), missing);
    EXPECT_EQ(fails([&](JSONFields& f) { f.point(key); }), missing);
    EXPECT_EQ(fails([&](JSONFields& f) { f.points(key); }), missing);
    EXPECT_EQ(fails([&](JSONFields& f) { f.list(key, JSONValue::number); }), missing);
    EXPECT_FALSE(fields.value(key));
    EXPECT_FALSE(fields.optString(key));
    EXPECT_FALSE(fields.optInteger(key));
    EXPECT_EQ(fields.number(key, 4.5), 4.5);
    EXPECT_TRUE(fields.boolean(key, true));
    EXPECT_TRUE(fields.strings(key).empty());
    EXPECT_TRUE(fields.optPoints(key).empty());
    EXPECT_TRUE(fields.optList(key, JSONValue::number).empty());
  }
}

TEST_F(JsonFieldsReading, WrongValuesFailAtTheirPaths) {
  EXPECT_EQ(fails([](JSONFields& f) { f.integer("half"); }), "world.terrain.half: expected a whole number, found 2.5");
  EXPECT_EQ(fails([](JSONFields& f) { f.optInteger("name"); }), "world.terrain.name: expected a number, found a string");
  EXPECT_EQ(fails([](JSONFields& f) { f.number("name", 0); }), "world.terrain.name: expected a number, found a string");
  EXPECT_EQ(fails([](JSONFields& f) { f.boolean("count", false); }),
            "world.terrain.count: expected true or false, found a number");
  EXPECT_EQ(fails([](JSONFields& f) { f.optString("count"); }), "world.terrain.count: expected a string, found a number");
  EXPECT_EQ(fails([](JSONFields& f) { f.strings("mixed"); }), "world.terrain.mixed[1]: expected a string, found a number");
  EXPECT_EQ(fails([](JSONFields& f) { f.strings("name"); }),
            "world.terrain.name: expected a list [ " + ellipsis + " ], found a string");
  EXPECT_EQ(fails([](JSONFields& f) { f.optPoints("badLine"); }),
            "world.terrain.badLine[1]: expected a point [x, y], found a list of 1");
  EXPECT_EQ(fails([](JSONFields& f) { f.point("line"); }),
            "world.terrain.line[0]: expected a number, found a list [ " + ellipsis + " ]");
}

// Nested objects are read with a reader built at the field's path.
TEST_F(JsonFieldsReading, NestedListReadersReportFullPaths) {
  const auto hill = [](const JSONValue& value, std::string_view path) {
    JSONFields hillFields(value, path);
    return hillFields.point("centre");
  };
  EXPECT_EQ(fails([&](JSONFields& f) { f.optList("hills", hill); }),
            "world.terrain.hills[1].centre: expected a point [x, y], found a list of 1");
  EXPECT_EQ(fails([&](JSONFields& f) { f.list("tags", hill); }),
            "world.terrain.tags[0]: expected an object { " + ellipsis + " }, found a string");

  JSONFields good(obj({{"hills", arr({obj({{"centre", JSONValue::pt({5, 6})}})})}}), "");
  EXPECT_EQ(good.list("hills", hill), (std::vector<Double2>{{5, 6}}));
}

TEST(JsonFields, UnknownKeys) {
  JSONFields fields(obj({{"b", num(1)}, {"a", num(2)}, {"c", num(3)}}), "");
  EXPECT_EQ(fields.unknownKeys(), (std::vector<std::string>{"a", "b", "c"}));
  fields.integer("c");
  EXPECT_EQ(fields.unknownKeys(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(fields.unknownKeys(), (std::vector<std::string>{"a", "b"}));  // asking marks nothing

  // Asked-for keys are known, present, null or absent; a null nobody asked for is not.
  JSONFields other(obj({{"x", JSONValue::null()}, {"y", JSONValue::null()}, {"z", num(1)}}), "p");
  EXPECT_THROW(other.need("x"), MapDecodeError);
  EXPECT_THROW(other.need("missing"), MapDecodeError);
  EXPECT_EQ(other.at("z"), "p.z");  // naming a path does not mark
  EXPECT_EQ(other.unknownKeys(), (std::vector<std::string>{"y", "z"}));

  // Code-point order, which for UTF-8 is byte order.
  JSONFields unicode(obj({{"\xF0\x9F\x98\x80", num(1)}, {"\xEF\xAC\xB3", num(2)}, {"z", num(3)}, {"Z", num(4)}}), "");
  EXPECT_EQ(unicode.unknownKeys(), (std::vector<std::string>{"Z", "z", "\xEF\xAC\xB3", "\xF0\x9F\x98\x80"}));
}

// A failed read still marks its key: the key is known, only its value is wrong.
TEST(JsonFields, FailedReadsMarkTheirKeys) {
  JSONFields fields(obj({{"n", str("x")}, {"m", num(1)}}), "");
  EXPECT_THROW(fields.number("n"), MapDecodeError);
  EXPECT_EQ(fields.unknownKeys(), (std::vector<std::string>{"m"}));
}

TEST(JsonFields, CopiesKeepTheTreeAndTheirOwnMarks) {
  JSONFields copy = [] {
    JSONFields original(obj({{"a", str("kept")}, {"b", num(1)}}), "");
    original.value("b");
    return original;
  }();
  EXPECT_EQ(copy.string("a"), "kept");
  EXPECT_TRUE(copy.unknownKeys().empty());
}

TEST(MapDecodeErrorText, DescriptionAndWhat) {
  const MapDecodeError top("", "is broken");
  EXPECT_EQ(top.description(), "is broken");
  EXPECT_STREQ(top.what(), "is broken");
  const MapDecodeError nested("world.terrain.hills[3].centre", "expected a point [x, y], found a list of 1");
  EXPECT_EQ(nested.description(), "world.terrain.hills[3].centre: expected a point [x, y], found a list of 1");
  EXPECT_EQ(nested.path, "world.terrain.hills[3].centre");
  EXPECT_EQ(nested.message, "expected a point [x, y], found a list of 1");
  EXPECT_EQ(std::string(nested.what()), nested.description());
}

}  // namespace
}  // namespace rivok
