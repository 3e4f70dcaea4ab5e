#include "RivokTrainers/Network/ShifterProtocols.hpp"

#include <gtest/gtest.h>

#include "Support/HexData.hpp"

namespace rivok {
namespace {

using testing::hexData;
using Held = std::set<std::string, std::less<>>;

TEST(ShifterKind, RawValuesAreExactCaseNames) {
  EXPECT_EQ(enumFromRaw<ShifterKind>("zwiftClickV2"), ShifterKind::zwiftClickV2);
  EXPECT_EQ(enumFromRaw<ShifterKind>("openBikeControl"), ShifterKind::openBikeControl);
  EXPECT_EQ(enumFromRaw<ShifterKind>("ZwiftClick"), std::nullopt);
  EXPECT_EQ(rawValue(ShifterKind::zwiftRide), "zwiftRide");
  EXPECT_TRUE(mayBeLocked(ShifterKind::zwiftRide));
  EXPECT_FALSE(mayBeLocked(ShifterKind::zwiftPlay));
}

TEST(ZwiftShifters, RecognisesKindFromManufacturerData) {
  struct Case {
    std::optional<std::string> hex;
    std::optional<ShifterKind> kind;
  };
  const std::vector<Case> cases{
      {"4A 09 09", ShifterKind::zwiftClick},
      {"4A 09 0A", ShifterKind::zwiftClickV2},
      {"4A 09 0B FF", ShifterKind::zwiftClickV2},
      {"4A 09 02", ShifterKind::zwiftPlay},
      {"4A 09 03", ShifterKind::zwiftPlay},
      {"4A 09 0E", ShifterKind::zwiftPlay},
      {"4A 09 07", ShifterKind::zwiftRide},
      {"4A 09 08", ShifterKind::zwiftRide},
      {"4A 09 04", std::nullopt},
      {"4A 09 0C", std::nullopt},
      {"09 4A 09", std::nullopt},
      {"4A 09", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto data = c.hex ? std::optional<Data>(hexData(*c.hex)) : std::nullopt;
    EXPECT_EQ(ZwiftShifters::kind(data), c.kind) << c.hex.value_or("absent");
  }
  EXPECT_EQ(ZwiftShifters::buttons().uuidString(), "00000002-19CA-4651-86E5-FA29DCDD09D1");
  EXPECT_EQ(toString(ZwiftShifters::rideOn), "RideOn");
}

TEST(ZwiftShifters, FieldsKeepWhatReadBeforeAStop) {
  // 1: varint 150, 2: "ab", 1 again (replaces), fixed64 and fixed32 skipped, 2 again.
  const auto all =
      ZwiftShifters::fields(hexData("08 96 01 12 02 61 62 08 05 19 0102030405060708 25 01020304 12 00"));
  EXPECT_EQ(all.varints, (std::map<std::uint64_t, std::uint64_t>{{1, 5}}));
  EXPECT_EQ(all.payloads.at(2), (std::vector<Data>{hexData("61 62"), Data{}}));

  struct Case {
    std::string hex;
    std::size_t varints;
  };
  const std::vector<Case> stops{
      {"08 01 10 80", 1},                                // value cut short
      {"08 01 12 05 61", 1},                             // payload runs past the end
      {"08 01 19 01 02", 1},                             // fixed64 cut short
      {"08 01 0B 10 02", 1},                             // wire type 3 stops
      {"08 01 10 FF FF FF FF FF FF FF FF FF 7F", 2},     // ten-byte varint
      {"08 01 10 FF FF FF FF FF FF FF FF FF 80 01", 1},  // tenth byte continues
  };
  for (const auto& c : stops) {
    const auto read = ZwiftShifters::fields(hexData(c.hex));
    EXPECT_EQ(read.varints.size(), c.varints) << c.hex;
    EXPECT_EQ(read.varints.at(1), 1u) << c.hex;
  }
}

TEST(ShiftReader, OpenBikeControlCountsEachPressOnce) {
  struct Step {
    std::string hex;
    int steps;
    Held held;
  };
  const std::vector<Step> script{
      {"01 01 01", +1, {"obcUp"}},
      {"01 01 01", 0, {"obcUp"}},
      {"01 01 00", 0, {}},
      {"01 01 01", +1, {"obcUp"}},
      {"01 01 00 02 80", -1, {"obcDown"}},
      {"01 02 02", 0, {}},
      {"01 01 01 02 01", 0, {"obcUp", "obcDown"}},
      {"01 01", 0, {"obcUp", "obcDown"}},
      {"02 01 00", 0, {"obcUp", "obcDown"}},
      {"01 01 00 02 00 03 01", 0, {}},
      {"01 01 01 02", +1, {"obcUp"}},
  };
  ShiftReader reader;
  for (const auto& step : script) {
    EXPECT_EQ(reader.readOpenBikeControl(hexData(step.hex)), step.steps) << step.hex;
    EXPECT_EQ(reader.held, step.held) << step.hex;
  }
}

TEST(ShiftReader, ZwiftReports) {
  // Reports encoded with the reference Protocol Buffers library.
  struct Step {
    std::string hex;
    int steps;
    Held held;
  };
  const std::vector<Step> script{
      {"37 08 00 10 01", +1, {"plus"}},
      {"37 08 00 10 01", 0, {"plus"}},
      {"37 10 00", -1, {"minus"}},  // field 1 absent releases "plus"
      {"", 0, {"minus"}},
      {"99 08 00", 0, {"minus"}},
      {"37", 0, {}},
      {"23", 0, {}},  // no button map: everything up
      // Bits 8 and 12 clear, paddle at location 1 with value -50.
      {"23 08 FF DD 03 1A 04 08 01 10 63", +1, {"Lup", "Rup", "paddleR"}},
      {"23 08 FF FF 03 1A 04 08 01 10 62", 0, {}},  // paddle 49 releases
      // Location 0 at 80, then replaced by 10: not pressed.
      {"23 08 FF FF 03 1A 05 08 00 10 A0 01 1A 04 08 00 10 14", 0, {}},
      {"07 08 01 38 00", -1, {"sideL"}},
      {"07 38 00", +1, {"sideL", "sideR"}},
      // Right side with the most negative paddle value: still a full press.
      {"07 08 00 38 01 40 FF FF FF FF FF FF FF FF FF 01", +1, {"sideL", "paddleR"}},
  };
  ShiftReader reader;
  for (const auto& step : script) {
    EXPECT_EQ(reader.readZwift(hexData(step.hex)), step.steps) << step.hex;
    EXPECT_EQ(reader.held, step.held) << step.hex;
  }
}

TEST(OpenBikeControl, CutsEachChunkOnItsOwn) {
  struct Case {
    std::string chunk;
    std::vector<std::string> reports;
  };
  const std::vector<Case> cases{
      {"01 01 01 02 00", {"01 01 01 02 00"}},
      {"01 01 01 02 AA BB", {"01 01 01"}},  // then a skipped message
      {"01 01 01 05", {"01 01 01"}},        // 05 ends the chunk
      {"01 02 AA BB", {"01"}},              // empty report, skipped message
      {"02 AA BB 01 01 01", {"01 01 01"}},
      {"01", {"01"}},
      {"01 01 00 01 01 01", {"01 01 00 01 01", "01"}},  // odd tail starts a new report
      {"03 01 01 01", {}},
      {"02 01", {}},
  };
  for (const auto& c : cases) {
    std::vector<Data> cut;
    const Data chunk = hexData(c.chunk);
    for (ByteView report : OpenBikeControl::cutReports(chunk)) cut.emplace_back(report.begin(), report.end());
    std::vector<Data> expected;
    for (const auto& hex : c.reports) expected.push_back(hexData(hex));
    EXPECT_EQ(cut, expected) << c.chunk;
  }
}

}  // namespace
}  // namespace rivok
