#include "RivokTrainers/TrainerDrivers.hpp"

#include <gtest/gtest.h>

#include "Support/BikeSamples.hpp"
#include "Support/HexData.hpp"

#include <cmath>
#include <limits>

namespace rivok {
namespace {

using testing::sample;

using testing::hexData;

TEST(FTMSIndoorBikeData, ReadsFieldsAndKeepsWhatWasReadBeforeATruncatedField) {
  const auto none = std::nullopt;
  struct Case {
    const char* bytes;
    std::optional<BikeData> expected;
  };
  const Case cases[] = {
      // speed 100.00 km/h, cadence 90, power 300
      {"44001027b4002c01", sample(300, 90, 100)},
      // More Data set, power only
      {"4100c800", sample(200, none, none)},
      // More Data clear but no room for the speed: every field absent
      {"000000", BikeData{}},
      {"00", std::nullopt},
      {"", std::nullopt},
      // heart rate flag with a zero byte: no heart rate
      {"0102" "00", BikeData{}},
      {"0102" "48", sample(none, none, none, 72)},
      // power flag set but its last byte missing: speed and cadence kept
      {"4400" "1027" "b400" "2c", sample(none, 90, 100)},
      // every skipped field present: avg speed, avg cadence, distance 0x010203,
      // resistance, power -5, avg power, energy (5 bytes), heart rate 150
      {"fe03" "1027" "1111" "b400" "2222" "030201" "3333" "fbff" "4444" "5555555555" "96",
       sample(-5, 90, 100, 150, 66051)},
      // a skipped field cut short ends the reading too
      {"0e00" "1027" "1111" "b400" "22", sample(none, 90, 100)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FTMS::parseIndoorBikeData(hexData(c.bytes)), c.expected) << c.bytes;
  }
}

TEST(FTMSCyclingPower, CrankRevolutionsGiveCadenceWithStopsJumpsAndWrap) {
  FTMS::CrankState crank;
  // flags 0x20: crank data at offset 4; power 250
  auto measure = [&](std::uint16_t revs, std::uint16_t time, double now) {
    Data d{0x20, 0x00, 0xFA, 0x00};
    d.push_back(static_cast<std::uint8_t>(revs & 0xFF));
    d.push_back(static_cast<std::uint8_t>(revs >> 8));
    d.push_back(static_cast<std::uint8_t>(time & 0xFF));
    d.push_back(static_cast<std::uint8_t>(time >> 8));
    return FTMS::parseCyclingPower(d, crank, now).value();
  };
  EXPECT_EQ(measure(100, 1000, 10).cadence, 0.0);  // first reading: nothing to compare with
  const BikeData riding = measure(110, 1000 + 6656, 16.5);  // 10 revolutions in 6.5 s
  EXPECT_EQ(riding.power, 250.0);
  EXPECT_NEAR(*riding.cadence, 92.3, 0.05);
  EXPECT_NEAR(*measure(110, 1000 + 6656, 17.5).cadence, 92.3, 0.05);  // repeat within 2.5 s keeps it
  EXPECT_EQ(measure(110, 1000 + 6656, 19.5).cadence, 0.0);            // 3 s after the change: stopped
  EXPECT_EQ(measure(135, 20000, 20).cadence, 0.0);                    // 25 at once: no new cadence
  EXPECT_EQ(crank.revs, 135);

  FTMS::CrankState wrap;
  wrap.revs = 65530;
  wrap.eventTime = 65000;
  Data d = hexData("2000fa00" "0400" "0000");  // counters wrapped: 10 revolutions in 536 ticks
  const auto wrapped = FTMS::parseCyclingPower(d, wrap, 5);
  EXPECT_NEAR(*wrapped->cadence, 10.0 / (536.0 / 1024.0) * 60.0, 1e-9);
  EXPECT_EQ(wrap.lastChange, 5.0);
}

TEST(FTMSCyclingPower, SkippedFieldsShiftTheCrankDataAndShortRecordsKeepPower) {
  FTMS::CrankState crank;
  crank.revs = 10;
  crank.eventTime = 0;
  // balance (1) + torque (2) + wheel (6) before the crank data; power -20
  const Data full = hexData("3500ecff" "11" "2222" "333333333333" "0c00" "0004");
  const auto read = FTMS::parseCyclingPower(full, crank, 1);
  EXPECT_EQ(read->power, -20.0);
  EXPECT_NEAR(*read->cadence, 120.0, 1e-9);  // 2 revolutions in 1 s

  FTMS::CrankState untouched;
  EXPECT_EQ(FTMS::parseCyclingPower(hexData("3500ecff" "11" "2222" "3333"), untouched, 1), sample(-20, {}, {}));
  EXPECT_EQ(FTMS::parseCyclingPower(hexData("0000c800" "0c00"), untouched, 1), sample(200, {}, {}));
  EXPECT_EQ(untouched, FTMS::CrankState{});
  EXPECT_EQ(FTMS::parseCyclingPower(hexData("2000c8"), untouched, 1), std::nullopt);
}

TEST(FTMSSmallRecords, HeartRateStatusResponseAndPowerRange) {
  EXPECT_EQ(FTMS::heartRate(hexData("014000")), 64);
  EXPECT_EQ(FTMS::heartRate(hexData("0048")), 72);
  EXPECT_EQ(FTMS::heartRate(hexData("0140")), std::nullopt);
  EXPECT_EQ(FTMS::heartRate(hexData("00")), std::nullopt);
  EXPECT_EQ(FTMS::heartRate(hexData("")), std::nullopt);

  using S = FTMS::Status;
  EXPECT_EQ(FTMS::parseStatus(hexData("082c01")), S::targetPowerChanged(300));
  EXPECT_EQ(FTMS::parseStatus(hexData("08")), S::other(0x08));
  EXPECT_EQ(FTMS::parseStatus(hexData("ff")), S::simple(S::Kind::controlLost));
  EXPECT_EQ(FTMS::parseStatus(hexData("01")), S::simple(S::Kind::reset));
  EXPECT_EQ(FTMS::parseStatus(hexData("02")), S::simple(S::Kind::stoppedByUser));
  EXPECT_EQ(FTMS::parseStatus(hexData("04")), S::simple(S::Kind::startedByUser));
  EXPECT_EQ(FTMS::parseStatus(hexData("12")), S::other(0x12));
  EXPECT_EQ(FTMS::parseStatus(hexData("")), std::nullopt);

  EXPECT_EQ(FTMS::parseResponse(hexData("800501")), (FTMS::Response{0x05, 0x01}));
  EXPECT_EQ(FTMS::parseResponse(hexData("8005")), std::nullopt);
  EXPECT_EQ(FTMS::parseResponse(hexData("810501")), std::nullopt);

  EXPECT_EQ(FTMS::parsePowerRange(hexData("0000d007")), (PowerRange{0, 2000}));
  EXPECT_EQ(FTMS::parsePowerRange(hexData("ceffd007")), (PowerRange{-50, 2000}));
  EXPECT_EQ(FTMS::parsePowerRange(hexData("64006400")), std::nullopt);
  EXPECT_EQ(FTMS::parsePowerRange(hexData("d0070000")), std::nullopt);
  EXPECT_EQ(FTMS::parsePowerRange(hexData("0000d0")), std::nullopt);

  EXPECT_EQ(FTMS::opCode(0x11), FTMS::OpCode::setSimulation);
  EXPECT_EQ(FTMS::opCode(0x02), std::nullopt);
  EXPECT_EQ(FTMS::resultCode(0x05), FTMS::ResultCode::notPermitted);
  EXPECT_EQ(FTMS::resultCode(0x00), std::nullopt);
}

TEST(FTMSMessages, TargetPowerAndGradeEncodeAtTheirLimits) {
  struct PowerCase {
    int watts;
    const char* bytes;
  };
  for (const PowerCase& c : {PowerCase{250, "05fa00"}, PowerCase{40000, "05ff7f"}, PowerCase{-40000, "050080"},
                             PowerCase{-1, "05ffff"}}) {
    EXPECT_EQ(FTMS::targetPower(c.watts), hexData(c.bytes)) << c.watts;
  }
  struct GradeCase {
    double grade;
    const char* bytes;
  };
  const GradeCase grades[] = {
      {-2.5, "11000006ff2833"},  {3.7, "11000072012833"},  {0, "11000000002833"},
      {0.125, "1100000d002833"},   // 12.5 hundredths round away from zero
      {-0.125, "110000f3ff2833"},  // and so does their negative
      {0.004, "11000000002833"},   {327.67, "110000ff7f2833"},
      {1000, "110000ff7f2833"},    {-1e300, "11000000802833"},
  };
  for (const GradeCase& c : grades) {
    EXPECT_EQ(FTMS::simulation(c.grade), hexData(c.bytes)) << c.grade;
  }
  EXPECT_EQ(FTMS::simulation(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
  EXPECT_EQ(FTMS::simulation(std::numeric_limits<double>::infinity()), std::nullopt);
  EXPECT_EQ(FTMS::simulation(-std::numeric_limits<double>::infinity()), std::nullopt);
  EXPECT_EQ(FTMS::requestControl(), hexData("00"));
  EXPECT_EQ(FTMS::reset(), hexData("01"));
  EXPECT_EQ(FTMS::start(), hexData("07"));
  EXPECT_EQ(FTMS::controlPoint(), BluetoothUUID("2ad9"));
}

TEST(TrainerDriverRegistry, NamesAndServicesPickTheFirstMatchingKind) {
  TrainerDriverType atom;
  atom.name = "Atom";
  atom.advertisedNames = {"wattbike", "atom"};
  atom.neverConnect = {"atomshifter"};
  atom.service = BluetoothUUID("B4CC1223-BC02-4CAE-ADB9-1217AD2860D1");
  TrainerDriverType other;
  other.name = "Other";
  other.service = atom.service;
  const std::vector<const TrainerDriverType*> kinds{&atom, &other};

  EXPECT_TRUE(TrainerDrivers::isKnownTrainer(std::string("ATOM123"), kinds));
  EXPECT_TRUE(TrainerDrivers::isKnownTrainer(std::string("My Wattbike"), kinds));
  EXPECT_FALSE(TrainerDrivers::isKnownTrainer(std::string("AtomShifter 1"), kinds));
  EXPECT_TRUE(TrainerDrivers::isNeverConnect(std::string("AtomShifter 1"), kinds));
  EXPECT_FALSE(TrainerDrivers::isKnownTrainer(std::string("Road Trainer 2"), kinds));
  EXPECT_FALSE(TrainerDrivers::isKnownTrainer(std::nullopt, kinds));
  EXPECT_FALSE(TrainerDrivers::isNeverConnect(std::nullopt, kinds));

  EXPECT_EQ(TrainerDrivers::driver({FTMS::service(), BluetoothUUID("b4cc1223-bc02-4cae-adb9-1217ad2860d1")}, kinds),
            &atom);
  EXPECT_EQ(TrainerDrivers::driver({FTMS::service()}, kinds), nullptr);
}

}  // namespace
}  // namespace rivok
