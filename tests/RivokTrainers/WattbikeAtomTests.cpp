#include "RivokTrainers/WattbikeAtom.hpp"

#include <gtest/gtest.h>

#include "Support/HexData.hpp"

#include <string>

#include "RivokTrainers/FakeTrainerLink.hpp"

namespace rivok {
namespace {

using testing::FakeTrainerLink;

using testing::hexData;

TEST(Wattbike, FramesAndNotificationsByteForByte) {
  EXPECT_EQ(WattbikeAtom::setGear(12, 65), hexData("41 03 B5 0C"));
  EXPECT_EQ(WattbikeAtom::setGear(-3, 0), hexData("00 03 B5 00"));
  EXPECT_EQ(WattbikeAtom::setGear(300, 255), hexData("FF 03 B5 FF"));

  using Report = WattbikeAtom::GearReport;
  EXPECT_EQ(WattbikeAtom::gearReport(hexData("07 03 B6 0C 00")), (Report{12, true}));
  EXPECT_EQ(WattbikeAtom::gearReport(hexData("07 03 B6 0C 01")), (Report{12, false}));
  EXPECT_EQ(WattbikeAtom::gearReport(hexData("07 03 B6 0C 01 99")), (Report{12, false}));
  EXPECT_FALSE(WattbikeAtom::gearReport(hexData("07 03 B6 0C")));  // cut short
  EXPECT_FALSE(WattbikeAtom::gearReport(hexData("07 04 B6 0C 00")));
  EXPECT_FALSE(WattbikeAtom::gearReport(hexData("07 03 BA 02 05")));

  EXPECT_EQ(WattbikeAtom::resistanceLevel(hexData("07 03 BA 02 05")), 5);
  EXPECT_FALSE(WattbikeAtom::resistanceLevel(hexData("07 03 BA 03 05")));
  EXPECT_FALSE(WattbikeAtom::resistanceLevel(hexData("07 03 BA 02")));
}

TEST(Wattbike, IdentityInTheDriverRegistry) {
  const TrainerDriverType& type = WattbikeAtom::type();
  EXPECT_EQ(type.name, "Wattbike Atom");
  EXPECT_EQ(type.service, BluetoothUUID("B4CC1223-BC02-4CAE-ADB9-1217AD2860D1"));
  EXPECT_EQ(type.notifies, std::vector<BluetoothUUID>{"B4CC1224-BC02-4CAE-ADB9-1217AD2860D1"});
  EXPECT_FALSE(type.takesFTMSControlAtConnect);
  EXPECT_TRUE(TrainerDrivers::isKnownTrainer("ATOM123"));
  EXPECT_TRUE(TrainerDrivers::isKnownTrainer("Wattbike 7"));
  EXPECT_TRUE(TrainerDrivers::isNeverConnect("AtomShifter 1"));
  EXPECT_FALSE(TrainerDrivers::isKnownTrainer("AtomShifter 1"));
  EXPECT_EQ(TrainerDrivers::driver({"1826", "b4cc1223-bc02-4cae-adb9-1217ad2860d1"}), &type);
}

class WattbikeDriver : public ::testing::Test {
 protected:
  std::vector<Data> written() const { return link.valuesTo(WattbikeAtom::toBike()); }

  FakeTrainerLink link;
  WattbikeAtom bike{link};
};

TEST_F(WattbikeDriver, FindingTheCommandCharacteristicSetsTheBikeUp) {
  bike.found(WattbikeAtom::fromBike());
  EXPECT_FALSE(bike.hasOwnGears());
  bike.found(WattbikeAtom::toBike());
  EXPECT_TRUE(bike.hasOwnGears());
  EXPECT_EQ(written(), (std::vector<Data>{hexData("41 03 C1 0F 00"), hexData("42 03 39 03 01 00")}));
  ASSERT_EQ(link.writes.size(), 2u);
  EXPECT_TRUE(link.writes[0].withResponse);
  EXPECT_EQ(link.notes,
            (std::vector<std::string>{"write Wattbike 41 03 c1 0f 00", "write Wattbike 42 03 39 03 01 00"}));
}

TEST_F(WattbikeDriver, WithoutSetupItIsWritableAtOnce) {
  EXPECT_TRUE(WattbikeAtom::Options::from(LaunchFlags({"rivok"})).sendSetup);
  const auto options =
      WattbikeAtom::Options::from(LaunchFlags({"rivok", "-rivok-demo", "-rivok-wb-nosetup"}));
  EXPECT_FALSE(options.sendSetup);
  WattbikeAtom quiet(link, options);
  quiet.found(WattbikeAtom::toBike());
  EXPECT_TRUE(quiet.hasOwnGears());
  EXPECT_TRUE(link.writes.empty());
  quiet.setGear(3);
  EXPECT_EQ(written(), std::vector<Data>{hexData("41 03 B5 03")});
}

TEST_F(WattbikeDriver, GearsBeforeTheCommandCharacteristicAreOnlyRemembered) {
  bike.setGear(7);
  EXPECT_TRUE(link.writes.empty());
  EXPECT_EQ(bike.seq(), 64);
  EXPECT_EQ(bike.wantedGear(), 7);
}

TEST_F(WattbikeDriver, SequenceWrapsAndGearsAreHeldToAByte) {
  bike.found(WattbikeAtom::toBike());             // 65, 66
  for (int i = 0; i < 189; ++i) bike.setGear(1);  // 67 … 255
  EXPECT_EQ(bike.seq(), 255);
  bike.setGear(-3);
  bike.setGear(300);
  const auto all = written();
  EXPECT_EQ(all[all.size() - 3], hexData("FF 03 B5 01"));
  EXPECT_EQ(all[all.size() - 2], hexData("00 03 B5 00"));
  EXPECT_EQ(all[all.size() - 1], hexData("01 03 B5 FF"));
}

TEST_F(WattbikeDriver, ReportsGearsAndNotesResistance) {
  bike.received(hexData("07 03 B6 0C 00"), WattbikeAtom::fromBike());
  bike.received(hexData("07 03 B6 0C 01"), WattbikeAtom::fromBike());
  bike.received(hexData("07 03 BA 02 05"), WattbikeAtom::fromBike());
  bike.received(hexData("07 03 BA 03 05"), WattbikeAtom::fromBike());
  bike.received(hexData("07 03 B6 0C"), WattbikeAtom::fromBike());
  bike.received(hexData("07 03 B6 0D 00"), WattbikeAtom::toBike());
  EXPECT_EQ(link.events,
            (std::vector<TrainerEvent>{TrainerEvent::gear(12, true), TrainerEvent::gear(12, false)}));
  EXPECT_EQ(link.notes,
            (std::vector<std::string>{"Wattbike gear 12 from its shifter", "Wattbike gear 12 confirmed",
                                      "Wattbike resistance level 5"}));
}

TEST_F(WattbikeDriver, AfterAResetTheGearWaitsAndTheLastAskedWins) {
  bike.found(WattbikeAtom::toBike());
  link.writes.clear();
  bike.rideOwnGears(5, true);
  link.advance(0.3);
  bike.rideOwnGears(9, true);
  link.advance(0.69);
  EXPECT_TRUE(link.writes.empty());
  link.advance(0.01);
  EXPECT_EQ(written(), std::vector<Data>{hexData("43 03 B5 09")});

  // A gear set during the wait goes at once, and again when the wait ends.
  bike.rideOwnGears(4, true);
  bike.setGear(6);
  link.advance(1);
  EXPECT_EQ(written(), (std::vector<Data>{hexData("43 03 B5 09"), hexData("44 03 B5 06"), hexData("45 03 B5 06")}));
}

TEST_F(WattbikeDriver, WithoutAResetTheGearGoesAtTheNextTurn) {
  bike.found(WattbikeAtom::toBike());
  link.writes.clear();
  bike.rideOwnGears(8, false);
  EXPECT_TRUE(link.writes.empty());
  link.advance(0);
  EXPECT_EQ(written(), std::vector<Data>{hexData("43 03 B5 08")});
}

TEST_F(WattbikeDriver, LeavingOrLosingTheBikeAbandonsThePendingSwitch) {
  bike.found(WattbikeAtom::toBike());
  link.writes.clear();
  bike.rideOwnGears(5, true);
  bike.leaveOwnGears();
  link.advance(1);
  EXPECT_TRUE(link.writes.empty());

  bike.rideOwnGears(5, true);
  bike.disconnected();
  link.advance(1);
  EXPECT_TRUE(link.writes.empty());
  EXPECT_FALSE(bike.hasOwnGears());
  bike.setGear(2);
  EXPECT_TRUE(link.writes.empty());

  // The next connection continues the sequence.
  bike.found(WattbikeAtom::toBike());
  EXPECT_EQ(written().front()[0], 0x43);
}

}  // namespace
}  // namespace rivok
