#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "RivokWire/Json/JSONWire.hpp"
#include "RivokWire/LedgerWire.hpp"
#include "RivokWire/Messages/RaceMessages.hpp"
#include "Support/HexData.hpp"

namespace rivok {
namespace {

using testing::hexData;

ResultMsg ledgerResult() {
  return ResultMsg{.race = 77,
                   .map = "hills",
                   .mode = "scratch",
                   .name = "Bo",
                   .flag = "",
                   .category = "A",
                   .time = 1200.0,
                   .laps = 3,
                   .place = 2,
                   .points = 10,
                   .avgPower = 250,
                   .best20 = 260,
                   .best5 = 300,
                   .series = std::nullopt,
                   .bot = std::nullopt,
                   .ageBand = std::nullopt,
                   .gender = std::nullopt};
}

LapMsg bestLap(double seconds) {
  return LapMsg{"coast", seconds, 1.7e9, "Cy", "SE", "C", 240, true};
}

/// A JSON object with the given members, padded with an unknown key to
/// exactly `size` bytes.
std::string paddedTo(const std::string& members, std::size_t size) {
  const std::string head = "{" + members + R"(,"pad":")";
  return head + std::string(size - head.size() - 2, 'x') + "\"}";
}

std::optional<std::string> subjectText(std::uint8_t topic, const std::string& body) {
  const auto subject = LedgerWire::subject(topic, asBytes(body));
  if (!subject) return std::nullopt;
  return toString(*subject);
}

TEST(LedgerWireTest, SubjectsComeFromTheProbedFieldsOfLedgerTopicsOnly) {
  const std::string rating1024 = paddedTo(R"("map":"abc","stars":5)", 1024);
  ASSERT_EQ(rating1024.size(), 1024u);
  struct Row {
    std::string what;
    std::uint8_t topic;
    std::string body;
    std::optional<std::string> subject;
  };
  const std::vector<Row> rows = {
      {"rating of 1024 bytes", 8, rating1024, "abc"},
      {"rating of 1025 bytes", 8, paddedTo(R"("map":"abc")", 1025), std::nullopt},
      {"rating with an empty map", 8, R"({"map":""})", std::nullopt},
      {"rating map not text", 8, R"({"map":5})", std::nullopt},
      {"rating without map", 8, R"({"maps":"abc"})", std::nullopt},
      {"rating not JSON", 8, R"({"map":"abc")", std::nullopt},
      {"tally of 256 bytes", 10, R"({"subject":")" + std::string(256, 's') + "\"}", std::string(256, 's')},
      {"tally of 257 bytes", 10, R"({"subject":")" + std::string(257, 's') + "\"}", std::nullopt},
      {"ridden", 9, R"({"version":"c","map":"a","course":"b","rides":1})", "a:b:c"},
      {"ridden without version", 9, R"({"map":"a","course":"b"})", std::nullopt},
      {"ridden with a numeric version", 9, R"({"map":"a","course":"b","version":3})", std::nullopt},
      {"lap", 6, toString(JSONWire::encode(bestLap(90))), "coast"},
      {"lap of no map", 6, R"({"map":"","lapTime":1,"at":0,"name":"","flag":"","category":"","avgPower":0})",
       std::nullopt},
      {"lap missing a field", 6, R"({"map":"coast"})", std::nullopt},
      {"result", 5, toString(JSONWire::encode(ledgerResult())), toString(hexData("00 00 00 00 00 00 00 4d"))},
      {"result missing a field", 5, R"({"race":77})", std::nullopt},
      {"start", 7, R"({"race":1,"at":1,"map":"abc"})", std::nullopt},
      {"crossing", 1, R"({"map":"abc"})", std::nullopt},
      {"hide list", 4, R"({"map":"abc"})", std::nullopt},
      {"topic 0", 0, R"({"map":"abc","subject":"abc"})", std::nullopt},
      {"topic 11", 11, R"({"map":"abc","subject":"abc"})", std::nullopt},
      {"topic 255", 255, R"({"map":"abc","subject":"abc"})", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(subjectText(row.topic, row.body), row.subject);
  }
  EXPECT_EQ(LedgerWire::topics(), (std::set<std::uint8_t>{5, 6, 8, 9, 10}));
}

TEST(LedgerWireTest, RaceSubjectsAndRiddenKeysAreExactBytes) {
  EXPECT_EQ(LedgerWire::subject(std::uint64_t{1}), hexData("00 00 00 00 00 00 00 01"));
  EXPECT_EQ(LedgerWire::subject(std::uint64_t{0x0102030405060708}), hexData("01 02 03 04 05 06 07 08"));
  EXPECT_EQ(LedgerWire::riddenKey("hills", "loop", "3"), "hills:loop:3");
  EXPECT_EQ(LedgerWire::riddenKey("a:b", "", "c"), "a:b::c");  // joined as they are

  ResultMsg unraced = ledgerResult();
  unraced.race = 0;
  EXPECT_EQ(LedgerWire::subject(5, JSONWire::encode(unraced)), Data(8, 0));
}

TEST(LedgerWireTest, LedgerRecordsAreNamedRealResultsAndBestLapsOverThirtySeconds) {
  const auto resultWith = [](auto change) {
    ResultMsg result = ledgerResult();
    change(result);
    return result.isLedgerRecord();
  };
  const auto lapWith = [](auto change) {
    LapMsg lap = bestLap(90);
    change(lap);
    return lap.isLedgerRecord();
  };
  EXPECT_TRUE(resultWith([](ResultMsg&) {}));
  EXPECT_TRUE(resultWith([](ResultMsg& r) { r.bot = false; }));
  EXPECT_FALSE(resultWith([](ResultMsg& r) { r.bot = true; }));
  EXPECT_FALSE(resultWith([](ResultMsg& r) { r.race = 0; }));
  EXPECT_FALSE(resultWith([](ResultMsg& r) { r.map.clear(); }));
  EXPECT_FALSE(resultWith([](ResultMsg& r) { r.place = 0; }));  // not plausible

  EXPECT_TRUE(lapWith([](LapMsg&) {}));
  EXPECT_FALSE(lapWith([](LapMsg& l) { l.lapTime = 30.0; }));
  EXPECT_TRUE(lapWith([](LapMsg& l) { l.lapTime = 30.001; }));
  EXPECT_FALSE(lapWith([](LapMsg& l) { l.best.reset(); }));
  EXPECT_FALSE(lapWith([](LapMsg& l) { l.best = false; }));
  EXPECT_FALSE(lapWith([](LapMsg& l) { l.lapTime = 1e8; }));  // not plausible
}

TEST(LedgerWireTest, TheNetworkPolicyChecksWritersAndRecordsAndExemptsTallyKeys) {
  const Data tallyKey(32, 0xAA);
  const ArchivePolicy policy = LedgerWire::networkPolicy({tallyKey});
  EXPECT_EQ(policy.topics, LedgerWire::topics());
  EXPECT_EQ(policy.limits.perWriter, 5000);
  EXPECT_EQ(policy.limits.perExempt, 2'000'000);
  EXPECT_EQ(policy.limits.maxRecord, ArchiveLimits{}.maxRecord);
  EXPECT_EQ(policy.budgets, ArchiveBudgets{});
  ASSERT_TRUE(policy.exempt);
  EXPECT_TRUE(policy.exempt(tallyKey));
  EXPECT_FALSE(policy.exempt(Data(32, 0xAB)));
  EXPECT_FALSE(LedgerWire::networkPolicy({}).exempt);

  ResultMsg unraced = ledgerResult();
  unraced.race = 0;
  struct Row {
    std::string what;
    std::uint8_t topic;
    Data body;
    std::optional<Data> subject;
  };
  const std::vector<Row> rows = {
      {"result", 5, JSONWire::encode(ledgerResult()), hexData("00 00 00 00 00 00 00 4d")},
      {"result of race 0", 5, JSONWire::encode(unraced), std::nullopt},
      {"best lap", 6, JSONWire::encode(bestLap(90)), toData("coast")},
      {"lap of 30 s", 6, JSONWire::encode(bestLap(30)), std::nullopt},
      {"rating", 8, toData(R"({"map":"abc"})"), toData("abc")},
      {"ridden", 9, toData(R"({"map":"a","course":"b","version":"c"})"), toData("a:b:c")},
      {"tally", 10, toData(R"({"subject":"day"})"), toData("day")},
      {"start", 7, toData(R"({"race":1,"at":1})"), std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(policy.subject(row.topic, row.body, Data(32, 1)), row.subject);
    for (const std::size_t length : {0u, 31u, 33u}) {
      EXPECT_EQ(policy.subject(row.topic, row.body, Data(length, 1)), std::nullopt) << length;
    }
  }
}

}  // namespace
}  // namespace rivok
