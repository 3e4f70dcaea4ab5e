#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RivokWire/Json/WireCodec.hpp"
#include "RivokWire/Messages/HideList.hpp"
#include "RivokWire/Messages/PeerCard.hpp"
#include "RivokWire/Messages/RaceMessages.hpp"

namespace rivok {
namespace {

// A message of every field kind the layer knows.
struct WireSampleInner {
  std::int32_t n = 0;
  std::optional<std::string> label;
  friend bool operator==(const WireSampleInner&, const WireSampleInner&) = default;
};

struct WireSample {
  std::uint64_t id = 0;
  std::int64_t delta = 0;
  std::uint8_t small = 0;
  double ratio = 0;
  bool on = false;
  std::string text;
  Data blob;
  std::vector<Data> blobs;
  std::vector<std::int64_t> days;
  std::vector<std::string> tags;
  WireSampleInner inner;
  std::vector<WireSampleInner> inners;
  std::optional<std::uint32_t> maybe;
  CrossingMsg::Kind kind = CrossingMsg::Kind::lap;
  friend bool operator==(const WireSample&, const WireSample&) = default;
};

}  // namespace

template <>
struct WireSchema<WireSampleInner> {
  static constexpr auto fields =
      std::make_tuple(wireField("n", &WireSampleInner::n), wireField("label", &WireSampleInner::label));
};

template <>
struct WireSchema<WireSample> {
  static constexpr auto fields =
      std::make_tuple(wireField("id", &WireSample::id), wireField("delta", &WireSample::delta),
                      wireField("small", &WireSample::small), wireField("ratio", &WireSample::ratio),
                      wireField("on", &WireSample::on), wireField("text", &WireSample::text),
                      wireField("blob", &WireSample::blob), wireField("blobs", &WireSample::blobs),
                      wireField("days", &WireSample::days), wireField("tags", &WireSample::tags),
                      wireField("inner", &WireSample::inner), wireField("inners", &WireSample::inners),
                      wireField("maybe", &WireSample::maybe), wireField("kind", &WireSample::kind));
};

namespace {

std::string encodedText(const auto& value) {
  return toString(JSONWire::encode(value));
}

template <class T>
std::optional<T> decodeText(std::string_view json) {
  return JSONWire::decode<T>(asBytes(json));
}

WireSample sample() {
  WireSample value;
  value.id = std::numeric_limits<std::uint64_t>::max();
  value.delta = std::numeric_limits<std::int64_t>::min();
  value.small = 255;
  value.ratio = 0.1;
  value.on = true;
  value.text = "a\"b\\c\n\x01\xC3\xA9/";
  value.blob = {0x00, 0x01, 0x02, 0xFF};
  value.blobs = {{}, {0xFB}};
  value.days = {3, -1};
  value.tags = {"x", ""};
  value.inner = {-5, std::nullopt};
  value.inners = {{1, "one"}};
  value.kind = CrossingMsg::Kind::kom;
  return value;
}

TEST(JSONWireTest, WritesOneCompactObjectWithSortedKeysExactIntegersAndBase64) {
  const WireSample value = sample();
  EXPECT_EQ(encodedText(value),
            R"({"blob":"AAEC/w==","blobs":["","+w=="],"days":[3,-1],"delta":-9223372036854775808,)"
            R"("id":18446744073709551615,"inner":{"n":-5},"inners":[{"label":"one","n":1}],"kind":"kom",)"
            R"("on":true,"ratio":0.1,"small":255,"tags":["x",""],"text":"a\"b\\c\n\u0001é/"})");
  EXPECT_EQ(JSONWire::decode<WireSample>(JSONWire::encode(value)), value);

  WireSample withMaybe = value;
  withMaybe.maybe = 0;
  EXPECT_NE(encodedText(withMaybe).find(R"("kind":"kom","maybe":0,"on")"), std::string::npos);
  EXPECT_EQ(JSONWire::decode<WireSample>(JSONWire::encode(withMaybe)), withMaybe);
}

TEST(JSONWireTest, DoublesTakeTheShortestTextThatReadsBackExactly) {
  for (const double ratio : {0.1, 100.0, -0.0, 1e21, 5e-324, 1.7976931348623157e308, 1.0 / 3.0, -2.5e-7}) {
    SCOPED_TRACE(ratio);
    WireSample value;
    value.ratio = ratio;
    const auto back = JSONWire::decode<WireSample>(JSONWire::encode(value));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ratio, ratio);
    EXPECT_EQ(std::signbit(back->ratio), std::signbit(ratio));
  }
  WireSample value;
  value.ratio = -0.0;
  EXPECT_NE(encodedText(value).find(R"("ratio":-0,)"), std::string::npos);
  value.ratio = 1e21;
  EXPECT_NE(encodedText(value).find(R"("ratio":1e+21,)"), std::string::npos);
}

TEST(JSONWireTest, AValueWithoutAWireFormGivesAnEmptyBody) {
  struct Row {
    std::string what;
    WireSample value;
  };
  std::vector<Row> rows;
  for (const double ratio :
       {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    WireSample value;
    value.ratio = ratio;
    rows.push_back({"ratio " + std::to_string(ratio), value});
  }
  for (const std::string bad : {"\xFF", "\xC3", "\xED\xA0\x80", "\xC0\xAF"}) {
    WireSample inText;
    inText.text = bad;
    rows.push_back({"text", inText});
    WireSample nested;
    nested.inners = {{1, "ok"}, {2, bad}};
    rows.push_back({"nested label", nested});
    WireSample listed;
    listed.tags = {"ok", bad};
    rows.push_back({"tag", listed});
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_TRUE(JSONWire::encode(row.value).empty());
  }
  StartMsg start{1, std::nan("")};
  EXPECT_TRUE(JSONWire::encode(start).empty());
  EXPECT_FALSE(JSONWire::decode<StartMsg>(Data{}));
}

template <class T>
bool reads(std::string_view json) {
  return decodeText<T>(json).has_value();
}

struct DecodeRow {
  bool (*reads)(std::string_view);
  std::string json;
  bool expected;
};

TEST(JSONWireTest, DecodingRefusesWhatIsNotExactlyTheMessage) {
  const std::string card =
      R"("accent":0,"app":"rivok/1.1","category":"","flag":"","helmet":0,"massKg":0,"name":"n","network":"x",)"
      R"("pattern":"solid","pow":0,"role":"observer")";
  const std::vector<DecodeRow> rows = {
      {reads<StartMsg>, R"({"race":18446744073709551615,"at":1})", true},
      {reads<StartMsg>, R"({"race":18446744073709551616,"at":1})", false},
      {reads<StartMsg>, R"({"race":1.8446744073709552e19,"at":1})", false},
      {reads<StartMsg>, R"({"race":-1,"at":1})", false},
      {reads<StartMsg>, R"({"race":-1.0,"at":1})", false},
      {reads<StartMsg>, R"({"race":-0,"at":1})", true},
      {reads<StartMsg>, R"({"race":5.5,"at":1})", false},
      {reads<StartMsg>, R"({"race":5.0,"at":1})", true},
      {reads<StartMsg>, R"({"race":1e3,"at":1})", true},
      {reads<StartMsg>, R"({"race":"5","at":1})", false},
      {reads<StartMsg>, R"({"race":null,"at":1})", false},
      {reads<StartMsg>, R"({"race":1})", false},
      {reads<StartMsg>, R"({"race":1,"at":"1"})", false},
      {reads<StartMsg>, R"({"race":1,"at":1,"extra":{"any":[1,null]}})", true},
      {reads<StartMsg>, R"({"race":1,"at":1,"race":2})", false},
      {reads<StartMsg>, R"( {"at" : 1 , "race" : 1} )", true},
      {reads<StartMsg>, R"([{"race":1,"at":1}])", false},
      {reads<StartMsg>, R"({"race":1,"at":1}x)", false},
      {reads<StartMsg>, "", false},
      {reads<StartMsg>, "null", false},
      {reads<PeerCard>, "{" + card + R"(,"nameSince":0,"jersey":4294967295})", true},
      {reads<PeerCard>, "{" + card + R"(,"nameSince":0,"jersey":4294967296})", false},
      {reads<PeerCard>, "{" + card + R"(,"jersey":0})", false},
      {reads<PeerCard>, "{" + card + R"(,"nameSince":0,"jersey":0,"bot":1})", false},
      {reads<PeerCard>, "{" + card + R"(,"nameSince":0,"jersey":0,"worlds":["a",1]})", false},
      {reads<PeerCard>, "{" + card + R"(,"nameSince":0,"jersey":0,"worlds":"a"})", false},
      {reads<PeerCard>, "{" + card + R"(,"nameSince":0,"jersey":0,"massKg":9223372036854775808})", false},
      {reads<CrossingMsg>, R"({"race":1,"kind":"lap","index":0,"lap":0,"time":0})", true},
      {reads<CrossingMsg>, R"({"race":1,"kind":"Lap","index":0,"lap":0,"time":0})", false},
      {reads<CrossingMsg>, R"({"race":1,"kind":"lap ","index":0,"lap":0,"time":0})", false},
      {reads<CrossingMsg>, R"({"race":1,"kind":"lap","index":-9223372036854775808,"lap":0,"time":0})", true},
      {reads<CrossingMsg>, R"({"race":1,"kind":"lap","index":-9223372036854775809,"lap":0,"time":0})", false},
      {reads<CrossingMsg>, R"({"race":1,"kind":"lap","index":9223372036854775808,"lap":0,"time":0})", false},
      {reads<ReportMsg>, R"({"target":"a","nameHash":"b","reason":"spam"})", false},
      {reads<ReportMsg>, R"({"target":"a","nameHash":"b","reason":"advertising"})", true},
      {reads<HideList>, R"({"version":1,"issued":0,"entries":[],"signature":"","maintainer":""})", true},
      {reads<HideList>, R"({"version":1,"issued":0,"entries":[{"key":"a"}],"signature":"","maintainer":""})",
       false},
      {reads<HideList>, R"({"version":1,"issued":0,"entries":{},"signature":"","maintainer":""})", false},
  };
  for (const DecodeRow& row : rows) {
    SCOPED_TRACE(row.json);
    EXPECT_EQ(row.reads(row.json), row.expected);
  }
}

TEST(JSONWireTest, DecodedValuesAreExact) {
  const auto start = decodeText<StartMsg>(R"({"race":18446744073709551615,"at":1700000000})");
  ASSERT_TRUE(start);
  EXPECT_EQ(start->race, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(start->at, 1700000000.0);  // an integer for a double
  EXPECT_EQ(JSONWire::decode<StartMsg>(JSONWire::encode(*start)), start);

  EXPECT_EQ(decodeText<StartMsg>(R"({"race":9007199254740993,"at":0})").value().race, 9007199254740993u);
  EXPECT_EQ(decodeText<StartMsg>(R"({"race":5.0,"at":0})").value().race, 5u);
  EXPECT_EQ(decodeText<StartMsg>(R"({"race":1e3,"at":0})").value().race, 1000u);

  const auto lap = decodeText<LapMsg>(
      R"({"map":"m","lapTime":60,"at":0,"name":"","flag":"","category":"","avgPower":0,"best":null})");
  ASSERT_TRUE(lap);
  EXPECT_EQ(lap->best, std::nullopt);
}

TEST(JSONWireTest, TheSizeLimitComesBeforeParsingAndCallersCanRaiseIt) {
  const std::string head = R"({"race":1,"at":1,"pad":")";
  std::string body = head + std::string(JSONWire::defaultMaxBytes - head.size() - 2, 'x') + "\"}";
  ASSERT_EQ(body.size(), JSONWire::defaultMaxBytes);
  EXPECT_TRUE(reads<StartMsg>(body));
  body.insert(head.size(), "y");
  EXPECT_FALSE(reads<StartMsg>(body));
  EXPECT_TRUE(JSONWire::decode<StartMsg>(asBytes(body), JSONWire::defaultMaxBytes + 1));
  EXPECT_FALSE(JSONWire::decode<StartMsg>(asBytes(R"({"race":1,"at":1})"), 16));
}

TEST(JSONWireTest, MessagesEncodeWithSortedKeysAndWithoutAbsentOptionals) {
  EXPECT_EQ(encodedText(CrossingMsg{7, CrossingMsg::Kind::kom, 2, 1, 95.5}),
            R"({"index":2,"kind":"kom","lap":1,"race":7,"time":95.5})");

  ResultMsg result{.race = 18446744073709551615u,
                   .map = "hills",
                   .mode = "scratch",
                   .name = "Ana",
                   .flag = "NO",
                   .category = "B",
                   .time = std::nullopt,
                   .laps = 3,
                   .place = std::nullopt,
                   .points = 12,
                   .avgPower = 250,
                   .best20 = 260,
                   .best5 = 300,
                   .series = std::nullopt,
                   .bot = std::nullopt,
                   .ageBand = std::nullopt,
                   .gender = std::nullopt};
  EXPECT_EQ(encodedText(result),
            R"({"avgPower":250,"best20":260,"best5":300,"category":"B","flag":"NO","laps":3,"map":"hills",)"
            R"("mode":"scratch","name":"Ana","points":12,"race":18446744073709551615})");
  EXPECT_EQ(JSONWire::decode<ResultMsg>(JSONWire::encode(result)), result);

  result.place = 1;
  result.time = 1234.5;
  result.bot = false;
  EXPECT_EQ(
      encodedText(result),
      R"({"avgPower":250,"best20":260,"best5":300,"bot":false,"category":"B","flag":"NO","laps":3,)"
      R"("map":"hills","mode":"scratch","name":"Ana","place":1,"points":12,"race":18446744073709551615,)"
      R"("time":1234.5})");
  EXPECT_EQ(JSONWire::decode<ResultMsg>(JSONWire::encode(result)), result);
}

}  // namespace
}  // namespace rivok
