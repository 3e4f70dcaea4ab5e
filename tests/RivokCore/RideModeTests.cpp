#include "RivokCore/Events/RideMode.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "RivokPlatform/Storage/JsonRecord.hpp"
#include "Support/LocalizedTexts.hpp"
#include "Support/RecordErrors.hpp"

namespace rivok {
namespace {

TEST(RideMode, PropertiesFollowTheModeTable) {
  struct Row {
    RideMode mode;
    std::uint8_t raw;
    std::string_view wire;
    bool race, together, draft, points, powerUps;
  };
  const Row rows[] = {
      {RideMode::freeRide, 0, "Free ride", false, false, true, false, true},
      {RideMode::groupRide, 1, "Group ride", false, true, true, false, true},
      {RideMode::groupWorkout, 2, "Group workout", false, true, false, false, false},
      {RideMode::scratch, 3, "Scratch race", true, false, true, false, false},
      {RideMode::points, 4, "Points race", true, false, true, true, false},
      {RideMode::elimination, 5, "Elimination", true, false, true, false, false},
      {RideMode::timeTrial, 6, "Time trial", true, false, false, false, false},
      {RideMode::hillClimb, 7, "Hill climb", true, false, true, false, false},
      {RideMode::crit, 8, "Crit", true, false, true, true, false},
      {RideMode::chase, 9, "Chase", true, false, true, false, false},
      {RideMode::ghost, 10, "Ghost race", false, false, false, false, false},
  };
  ASSERT_EQ(std::size(rows), allCases<RideMode>().size());
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.wire);
    EXPECT_EQ(allCases<RideMode>()[i], row.mode);
    EXPECT_EQ(rawValue(row.mode), row.raw);
    EXPECT_EQ(wireName(row.mode), row.wire);
    EXPECT_EQ(isRace(row.mode), row.race);
    EXPECT_EQ(keepsTogether(row.mode), row.together);
    EXPECT_EQ(drafting(row.mode), row.draft);
    EXPECT_EQ(scoresPoints(row.mode), row.points);
    EXPECT_EQ(powerUps(row.mode), row.powerUps);
  }
  EXPECT_EQ(symbol(RideMode::freeRide), "bicycle");
  EXPECT_EQ(symbol(RideMode::hillClimb), "mountain.2.fill");
  EXPECT_EQ(symbol(RideMode::ghost), "figure.outdoor.cycle");
}

TEST(RideMode, WireNamesAndNumbersNameExactlyOneMode) {
  for (RideMode mode : allCases<RideMode>()) {
    EXPECT_EQ(rideModeNamed(wireName(mode)), mode);
    EXPECT_EQ(enumFromRaw<RideMode>(rawValue(mode)), mode);
  }
  const struct {
    std::string_view name;
    std::optional<RideMode> mode;
  } names[] = {
      {"Crit", RideMode::crit}, {"crit", std::nullopt},          {"Free ride ", std::nullopt},
      {"", std::nullopt},       {"Ghost race", RideMode::ghost},
  };
  for (const auto& c : names) EXPECT_EQ(rideModeNamed(c.name), c.mode) << '"' << c.name << '"';
  for (std::uint8_t raw : {11, 12, 255}) EXPECT_FALSE(enumFromRaw<RideMode>(raw)) << +raw;
}

TEST(RideMode, RecordsStoreTheNumberAndRefuseOneThatNamesNoMode) {
  const Json stored = RecordWriter().putInteger("mode", rawValue(RideMode::chase)).json();
  EXPECT_EQ(dumpJson(stored), R"({"mode":9})");
  EXPECT_EQ(RecordReader(stored, "event").requireCase<RideMode>("mode"), RideMode::chase);

  const struct {
    const char* json;
    const char* error;
  } refused[] = {
      {R"({"mode":11})", "event.mode: unknown value 11"},
      {R"({"mode":"Chase"})", "event.mode: expected an integer"},
      {R"({"mode":3.5})", "event.mode: expected an integer"},
      {R"({"mode":256})", "event.mode: integer out of range"},
  };
  for (const auto& c : refused) {
    const Json json = parseJson(c.json);
    EXPECT_EQ(testing::recordErrorOf([&] { RecordReader(json, "event").requireCase<RideMode>("mode"); }),
              c.error)
        << c.json;
  }
  const Json unknown = parseJson(R"({"mode":11})");
  EXPECT_EQ(RecordReader(unknown, "event").lenientCase("mode", RideMode::freeRide), RideMode::freeRide);
}

class RideModeTexts : public testing::LocalizedTextsTest {};

TEST_F(RideModeTexts, TitlesAreLookedUpByWireNameAndBlurbsByTheirEnglishText) {
  expectTexts({
      {[] { return title(RideMode::scratch); }, "Scratch race"},
      {[] { return title(RideMode::crit); }, "Crit"},
      {[] { return blurb(RideMode::crit); }, "Short laps, prime sprints, elbows out."},
      {[] { return blurb(RideMode::hillClimb); }, "Valley to summit. Climbers' day."},
      {[] { return blurb(RideMode::freeRide); }, "Ride laps of the map with whoever's out there."},
  });
}

}  // namespace
}  // namespace rivok
