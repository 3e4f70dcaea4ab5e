#include "RivokPlatform/Storage/JsonRecord.hpp"

#include "Support/RecordErrors.hpp"
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

namespace rivok {

enum class RecordCaseShade { light, dark };

template <>
struct EnumTraits<RecordCaseShade> {
  static constexpr auto table = std::to_array<EnumEntry<RecordCaseShade>>({
      {RecordCaseShade::light, "light"},
      {RecordCaseShade::dark, "dark"},
  });
};

namespace {

using ::testing::HasSubstr;

const auto errorOf = ::rivok::testing::recordErrorOf;

TEST(JsonRecordTest, MissingOrNullTakesDefaultInEveryMode) {
  const Json json = parseJson(R"({"weight": null})");
  RecordReader reader(json, "profile");
  for (auto mode : {FieldMode::strict, FieldMode::lenient}) {
    EXPECT_EQ(reader.get<int>("ftp", 200, mode), 200);
    EXPECT_EQ(reader.get<double>("weight", 75.0, mode), 75.0);
    EXPECT_EQ(reader.get<std::string>("name", "Rider", mode), "Rider");
    EXPECT_EQ(reader.optional<bool>("metric", mode), std::nullopt);
  }
  EXPECT_FALSE(reader.has("weight"));
  EXPECT_EQ(errorOf([&] { reader.require<std::string>("name"); }), "profile.name: missing");
}

TEST(JsonRecordTest, WrongTypeIsReportedWithItsKeyOrDefaultsWhenLenient) {
  const Json json = parseJson(
      R"({"ftp": "250", "weight": true, "name": 7, "metric": 1, "tags": ["a", 2],
          "bike": {"mass": "heavy"}, "fraction": 2.5})");
  RecordReader reader(json, "profile");
  struct Case {
    std::function<void(FieldMode)> read;
    const char* message;
  };
  const Case cases[] = {
      {[&](FieldMode m) { reader.get<int>("ftp", 0, m); }, "profile.ftp: expected an integer"},
      {[&](FieldMode m) { reader.get<std::int64_t>("fraction", 0, m); },
       "profile.fraction: expected an integer"},
      {[&](FieldMode m) { reader.get<double>("weight", 0, m); },
       "profile.weight: expected a number"},
      {[&](FieldMode m) { reader.get<std::string>("name", "", m); },
       "profile.name: expected text"},
      {[&](FieldMode m) { reader.get<bool>("metric", false, m); },
       "profile.metric: expected a Boolean"},
      {[&](FieldMode m) { reader.get<std::vector<std::string>>("tags", {}, m); },
       "profile.tags: expected a list of text"},
      {[&](FieldMode m) { reader.optionalObject("name", m); },
       "profile.name: expected an object"},
      {[&](FieldMode m) { reader.object("bike").get<double>("mass", 1, m); },
       "profile.bike.mass: expected a number"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(errorOf([&] { test.read(FieldMode::strict); }), test.message);
    EXPECT_EQ(errorOf([&] { test.read(FieldMode::lenient); }), "(no error)") << test.message;
  }
  EXPECT_EQ(reader.get<int>("ftp", 180, FieldMode::lenient), 180);
}

TEST(JsonRecordTest, IntegersAreExactAndRangeChecked) {
  const Json json = parseJson(R"({
      "u64max": 18446744073709551615, "i64min": -9223372036854775808,
      "i64max": 9223372036854775807, "twoTo63": 9223372036854775808,
      "negative": -1, "big": 300, "wholeReal": 3.0, "exponent": 1e3,
      "hugeReal": 1e30, "negZero": -0.0})");
  RecordReader reader(json, "r");

  EXPECT_EQ(reader.require<std::uint64_t>("u64max"), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(reader.require<std::int64_t>("i64min"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(reader.require<std::int64_t>("i64max"), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(reader.require<std::uint64_t>("twoTo63"), std::uint64_t{1} << 63);
  EXPECT_EQ(reader.require<int>("wholeReal"), 3);
  EXPECT_EQ(reader.require<std::uint16_t>("exponent"), 1000);
  EXPECT_EQ(reader.require<int>("negZero"), 0);
  EXPECT_EQ(reader.require<double>("u64max"), 18446744073709551615.0);

  for (const auto& [read, key] :
       std::initializer_list<std::pair<std::function<void()>, const char*>>{
           {[&] { reader.require<std::int64_t>("u64max"); }, "u64max"},
           {[&] { reader.require<std::int64_t>("twoTo63"); }, "twoTo63"},
           {[&] { reader.require<std::uint64_t>("negative"); }, "negative"},
           {[&] { reader.require<std::uint8_t>("big"); }, "big"},
           {[&] { reader.require<std::int8_t>("big"); }, "big"},
           {[&] { reader.require<std::int64_t>("hugeReal"); }, "hugeReal"},
           {[&] { reader.require<std::uint32_t>("i64min"); }, "i64min"},
       }) {
    EXPECT_EQ(errorOf(read), std::string("r.") + key + ": integer out of range");
  }
  EXPECT_EQ(reader.get<std::uint8_t>("big", 7, FieldMode::lenient), 7);
}

TEST(JsonRecordTest, WriterRefusesNonFiniteNumbers) {
  RecordWriter writer("ride");
  writer.putNumber("distance", 12.5)
      .putInteger("joules", std::numeric_limits<std::uint64_t>::max())
      .putInteger("offset", std::numeric_limits<std::int64_t>::min())
      .putBool("done", true)
      .putText("name", "Morning");
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(errorOf([&] { writer.putNumber("speed", bad); }),
              "ride.speed: NaN or infinity cannot be stored");
    Json nested = {{"samples", {1.0, bad}}};
    EXPECT_EQ(errorOf([&] { writer.putJson("stats", nested); }),
              "ride.stats.samples[1]: NaN or infinity cannot be stored");
    Json plain = Json::object();
    EXPECT_THROW(putNumber(plain, "x", bad), RecordError);
    EXPECT_TRUE(plain.empty());
  }
  EXPECT_FALSE(writer.json().contains("speed"));
  EXPECT_FALSE(writer.json().contains("stats"));

  const Json back = parseJson(dumpJson(writer.json()));
  RecordReader reader(back, "ride");
  EXPECT_EQ(reader.require<std::uint64_t>("joules"), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(reader.require<std::int64_t>("offset"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(dumpJson(writer.json()),
            R"({"distance":12.5,"joules":18446744073709551615,)"
            R"("offset":-9223372036854775808,"done":true,"name":"Morning"})");
}

TEST(JsonRecordTest, DumpRefusesWhatJsonCannotHold) {
  Json withNaN = {{"a", {{"b", std::nan("")}}}};
  EXPECT_EQ(errorOf([&] { dumpJson(withNaN); }), "a.b: NaN or infinity cannot be stored");
  Json badText = {{"name", "caf\xe9"}};
  EXPECT_THAT(errorOf([&] { dumpJson(badText); }), HasSubstr("cannot write JSON"));
  Json badKey = {{"\xff", 1}};
  EXPECT_THROW(dumpJson(badKey), RecordError);
}

TEST(JsonRecordTest, ParseRefusesMalformedText) {
  const std::string deep = std::string(300, '[') + std::string(300, ']');
  for (const std::string& bad :
       {std::string("NaN"), std::string(R"({"a": NaN})"), std::string(R"({"a": Infinity})"),
        std::string(R"({"a": 1e400})"), std::string("{\"a\": \"\xff\"}"),
        std::string("{\"a\": \"\xed\xa0\x80\"}"), std::string(R"({"a": 1} x)"),
        std::string(R"({"a": 1,})"), std::string(""), deep}) {
    EXPECT_THROW(parseJson(bad), RecordError) << bad.substr(0, 40);
  }
  const std::string shallow = std::string(200, '[') + std::string(200, ']');
  EXPECT_NO_THROW(parseJson(shallow));
  EXPECT_THROW(parseJson(shallow, 100), RecordError);
}

TEST(JsonRecordTest, Utf8Validation) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain", true},
      {"\xc3\xa9\xe2\x80\xa6\xf0\x9f\x9a\xb2", true},  // é … 🚲
      {"\xf4\x8f\xbf\xbf", true},                        // U+10FFFF
      {"\xc0\x80", false},                               // overlong NUL
      {"\xe0\x80\xaf", false},                           // overlong '/'
      {"\xed\xa0\x80", false},                           // surrogate
      {"\xf4\x90\x80\x80", false},                       // past U+10FFFF
      {"\xe2\x80", false},                               // cut short
      {"\x80", false},                                   // lone continuation
      {"\xf8\x88\x80\x80\x80", false},                   // five-byte form
  };
  for (const auto& test : cases) EXPECT_EQ(isValidUtf8(test.text), test.valid) << test.text;
}

TEST(JsonRecordTest, ReaderNeedsAnObject) {
  const Json list = Json::array();
  EXPECT_EQ(errorOf([&] { RecordReader(list, "plan"); }),
            "plan: expected an object, found a list");
}

// Stored enumerations: strict reads name the key and the text; lenient reads
// and the fallback form treat wrong types and unknown texts as absent.
TEST(JsonRecordTest, EnumerationsReadStrictlyOrLeniently) {
  const Json json = parseJson(R"({"known": "dark", "unknown": "grey", "number": 2, "none": null})");
  const RecordReader reader(json, "theme");
  using Shade = RecordCaseShade;
  EXPECT_EQ(reader.optionalCase<Shade>("known"), Shade::dark);
  EXPECT_EQ(reader.requireCase<Shade>("known"), Shade::dark);
  EXPECT_EQ(reader.optionalCase<Shade>("none"), std::nullopt);
  EXPECT_EQ(errorOf([&] { reader.optionalCase<Shade>("unknown"); }), "theme.unknown: unknown value \"grey\"");
  EXPECT_THAT(errorOf([&] { reader.optionalCase<Shade>("number"); }), HasSubstr("theme.number"));
  EXPECT_EQ(errorOf([&] { reader.requireCase<Shade>("none"); }), "theme.none: missing");

  for (const char* key : {"unknown", "number", "none", "absent"}) {
    EXPECT_EQ(reader.optionalCase<Shade>(key, FieldMode::lenient), std::nullopt) << key;
    EXPECT_EQ(reader.lenientCase(key, Shade::light), Shade::light) << key;
  }
  EXPECT_EQ(reader.optionalCase<Shade>("known", FieldMode::lenient), Shade::dark);
  EXPECT_EQ(reader.lenientCase("known", Shade::light), Shade::dark);
}

}  // namespace
}  // namespace rivok
