#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "RivokWire/Messages/RiderState.hpp"
#include "Support/HexData.hpp"

namespace rivok {
namespace {

using testing::hexData;

constexpr float kFloatNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kFloatInf = std::numeric_limits<float>::infinity();

/// Overwrites the 4 bytes at `offset` with a float's bit pattern, big-endian.
Data withFloat(Data bytes, std::size_t offset, float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(bits >> (24 - 8 * i));
  return bytes;
}

TEST(RiderStateTest, EveryFieldSitsAtItsOffsetBigEndian) {
  EXPECT_EQ(
      RiderState().encoded(),
      hexData(
          "00000000 00 00 0000000000000000 0000 FF 00000000 00000000 00000000 0000 00 00 00 FF 00000000"));

  RiderState state;
  state.seq = 0x01020304;
  state.map = 9;
  state.mode = 5;
  state.ready = true;
  state.race = 0x1122334455667788;
  state.lap = 0x0203;
  state.line = -2;
  state.s = 1.5f;
  state.progress = -2.0f;
  state.speed = 12.25f;
  state.power = 1024;
  state.cadence = 90;
  state.lane = -3;
  state.flags = RiderState::Flags::drafting() | RiderState::Flags::inPen();
  state.matches = 200;
  state.raceTime = 0.5f;
  // Independently packed (big-endian struct of the same fields).
  const Data expected = hexData(
      "01 02 03 04 09 85 11 22 33 44 55 66 77 88 02 03 fe 3f c0 00 00 c0 00 00 00 41 44 00 00 04 00 5a fd 81 "
      "c8 3f "
      "00 00 00");
  EXPECT_EQ(state.encoded(), expected);
  EXPECT_EQ(RiderState::decode(expected), state);

  state.sentAt = 258;
  const Data stamped = state.encoded();
  ASSERT_EQ(stamped.size(), 43u);
  EXPECT_EQ(Data(stamped.end() - 4, stamped.end()), hexData("00 00 01 02"));
  EXPECT_EQ(RiderState::decode(stamped), state);
}

TEST(RiderStateTest, OnlySevenBitsOfModeTravelBesideTheReadyBit) {
  RiderState state;
  state.mode = 200;
  EXPECT_EQ(state.encoded()[5], 72);
  state.mode = 5;
  state.ready = true;
  EXPECT_EQ(state.encoded()[5], 0x85);

  const auto back = RiderState::decode(state.encoded());
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->ready);
  EXPECT_EQ(back->mode, 5);
}

TEST(RiderStateTest, TheLengthAloneSaysWhetherTheSendStampIsThere) {
  RiderState state;
  state.sentAt = 0xA1B2C3D4;
  Data bytes = state.encoded();
  bytes.push_back(0xEE);  // 44 bytes: the 44th is ignored

  struct Row {
    std::size_t length;
    bool reads;
    std::optional<std::uint32_t> sentAt;
  };
  for (const Row& row : std::vector<Row>{{38, false, std::nullopt},
                                         {39, true, std::nullopt},
                                         {42, true, std::nullopt},
                                         {43, true, 0xA1B2C3D4},
                                         {44, true, 0xA1B2C3D4}}) {
    SCOPED_TRACE(row.length);
    const auto read = RiderState::decode(ByteView(bytes).first(row.length));
    ASSERT_EQ(read.has_value(), row.reads);
    if (read) {
      EXPECT_EQ(read->sentAt, row.sentAt);
    }
  }
}

TEST(RiderStateTest, FloatsOutOfRangeOrNotFiniteRefuseTheRecord) {
  const Data base = RiderState().encoded();
  constexpr std::size_t s = 17, progress = 21, speed = 25, raceTime = 35;
  struct Row {
    std::size_t offset;
    float value;
    bool reads;
  };
  const std::vector<Row> rows = {
      {speed, -1.0f, false},   {speed, 200.0f, false},    {speed, -0.99f, true},
      {speed, 199.9f, true},   {speed, kFloatNaN, false}, {s, 1e8f, false},
      {s, -1e8f, false},       {s, 9.9e7f, true},         {s, kFloatInf, false},
      {progress, 1e8f, false}, {progress, -9.9e7f, true}, {raceTime, kFloatNaN, false},
      {raceTime, 1e7f, false}, {raceTime, -9.9e6f, true}, {raceTime, -kFloatInf, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "offset " << row.offset << " value " << row.value);
    EXPECT_EQ(RiderState::decode(withFloat(base, row.offset, row.value)).has_value(), row.reads);
  }
}

TEST(RiderStateTest, AcrossRoundsHalvesAwayFromZeroAndSaturates) {
  struct Row {
    float metres;
    std::int8_t lane;
  };
  for (const Row& row : std::vector<Row>{{0.26f, 3},
                                         {0.25f, 3},
                                         {-0.25f, -3},
                                         {0.24f, 2},
                                         {-20.0f, -128},
                                         {20.0f, 127},
                                         {kFloatNaN, 0},
                                         {kFloatInf, 127},
                                         {-kFloatInf, -128}}) {
    SCOPED_TRACE(row.metres);
    RiderState state;
    state.lane = 55;
    state.setAcross(row.metres);
    EXPECT_EQ(state.lane, row.lane);
  }
  RiderState state;
  state.lane = -7;
  EXPECT_EQ(state.across(), -0.7f);
}

TEST(RiderStateTest, LaneIndexRoundsAcrossLaneWidthsAndClamps) {
  struct Row {
    std::int8_t lane;
    int index;
  };
  for (const Row& row :
       std::vector<Row>{{8, 1}, {-8, -1}, {7, 0}, {16, 1}, {24, 2}, {127, 2}, {-25, -2}, {-128, -2}}) {
    SCOPED_TRACE(static_cast<int>(row.lane));
    RiderState state;
    state.lane = row.lane;
    EXPECT_EQ(state.laneIndex(), row.index);
  }
}

TEST(RiderStateTest, StampsAreWholeMillisecondsModuloTwoToThe32) {
  struct Row {
    double seconds;
    std::uint32_t stamp;
  };
  for (const Row& row : std::vector<Row>{{1.5, 1500},
                                         {0.0005, 1},
                                         {-0.0005, 4294967295u},
                                         {-0.001, 4294967295u},
                                         {4294967.295, 4294967295u},
                                         {4294967.296, 0},
                                         {1700000000.123, 1700000000123 % 4294967296},
                                         {std::nan(""), 0},
                                         {std::numeric_limits<double>::infinity(), 0},
                                         {1e16, 0},
                                         {-1e16, 0}}) {
    SCOPED_TRACE(row.seconds);
    EXPECT_EQ(RiderState::stamp(row.seconds), row.stamp);
  }
}

TEST(RiderStateTest, AgeWorksAcrossTheWrapAndRefusesTheFutureAndTheStale) {
  struct Row {
    std::uint32_t sentAt;
    double now;
    std::optional<double> age;
  };
  for (const Row& row : std::vector<Row>{{4294967295u, 0.001, 0.002},
                                         {1000, 0.849, std::nullopt},
                                         {1000, 0.85, 0.0},
                                         {1000, 1.0, 0.0},
                                         {1000, 6.0, 5.0},
                                         {1000, 6.001, std::nullopt},
                                         {4294967000u, 4.704, 5.0}}) {
    SCOPED_TRACE(::testing::Message() << row.sentAt << " at " << row.now);
    EXPECT_EQ(RiderState::age(row.sentAt, row.now), row.age);
  }
}

}  // namespace
}  // namespace rivok
