#include "RivokTrainers/TacxFEC.hpp"

#include <gtest/gtest.h>

#include "Support/BikeSamples.hpp"
#include "Support/HexData.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "RivokTrainers/FakeTrainerLink.hpp"
#include "Support/Numbers.hpp"

namespace rivok {
namespace {

using testing::inf;
using testing::nan;
using testing::sample;

using testing::hexData;

// Pages and messages this system writes, byte for byte.
struct PageCase {
  const char* what;
  std::optional<Data> built;
  const char* expected;
};

TEST(TacxFEC, WritesItsPagesByteForByte) {
  const PageCase cases[] = {
      {"200 W framed, with its checksum", TacxFEC::frame(TacxFEC::targetPowerPage(200)),
       "A4 09 4F 05 31 FF FF FF FF FF 20 03 0A"},
      {"a negative target is 0", TacxFEC::targetPowerPage(-5), "31 FF FF FF FF FF 00 00"},
      {"16383 W is the last exact quarter", TacxFEC::targetPowerPage(16383), "31 FF FF FF FF FF FC FF"},
      {"16384 W holds at 65535", TacxFEC::targetPowerPage(16384), "31 FF FF FF FF FF FF FF"},
      {"no overflow at the int limit", TacxFEC::targetPowerPage(std::numeric_limits<int>::max()),
       "31 FF FF FF FF FF FF FF"},
      {"rider of 70 kg on the 8 kg bike", TacxFEC::riderConfigurationPage(78), "37 58 1B FF 00 0A 46 00"},
      {"a rider never weighs under 20 kg", TacxFEC::riderConfigurationPage(25), "37 D0 07 FF 00 0A 46 00"},
      {"wind 0.51 kg/m, still air, no draft", TacxFEC::windResistancePage(0.51, 0, 1.0),
       "32 FF FF FF FF 33 7F 64"},
      {"wind speed rounds half away from zero", TacxFEC::windResistancePage(0.51, -2.5, 1.0),
       "32 FF FF FF FF 33 7C 64"},
      {"wind fields hold to a byte", TacxFEC::windResistancePage(9.0, 500, -1.0), "32 FF FF FF FF FF FF 00"},
      {"flat road", TacxFEC::trackResistancePage(0, 0.004), "33 FF FF FF FF 20 4E 50"},
      {"5 %", TacxFEC::trackResistancePage(5, 0.004), "33 FF FF FF FF 14 50 50"},
      {"250 % is sent as 200 %", TacxFEC::trackResistancePage(250, 0.004), "33 FF FF FF FF 40 9C 50"},
      {"-200 % is 0", TacxFEC::trackResistancePage(-200, 0.004), "33 FF FF FF FF 00 00 50"},
      {"-250 % is 0", TacxFEC::trackResistancePage(-250, 0.004), "33 FF FF FF FF 00 00 50"},
      // 8.125 kg is 162.5 twentieths: half away from zero gives 163 (0xA3).
      {"bicycle weight and wheel split across bytes 4-6", TacxFEC::userConfigurationPage(70, 8.125, 2.1234),
       "37 58 1B FF 33 0A D4 00"},
      {"a wheel past 2559 mm has no centimetre byte", TacxFEC::userConfigurationPage(70, 8, 2.56),
       "37 58 1B FF 00 0A FF 00"},
      {"a negative wheel is 0", TacxFEC::userConfigurationPage(70, 8, -1), "37 58 1B FF 00 0A 00 00"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.built.has_value()) << c.what;
    EXPECT_EQ(*c.built, hexData(c.expected)) << c.what;
  }
}

TEST(TacxFEC, RefusesValuesThatAreNotFinite) {
  EXPECT_FALSE(TacxFEC::trackResistancePage(nan, 0.004));
  EXPECT_FALSE(TacxFEC::trackResistancePage(inf, 0.004));
  EXPECT_FALSE(TacxFEC::trackResistancePage(0, nan));
  EXPECT_FALSE(TacxFEC::windResistancePage(0.51, -inf, 1.0));
  EXPECT_FALSE(TacxFEC::userConfigurationPage(nan, 8, 0.7));
  EXPECT_FALSE(TacxFEC::userConfigurationPage(70, 8, inf));
  EXPECT_FALSE(TacxFEC::riderConfigurationPage(nan));
}

TEST(TacxFEC, UnframesOnlyWholeCheckedMessages) {
  const Data good = hexData("A4 09 4F 05 31 FF FF FF FF FF 20 03 0A");
  EXPECT_EQ(TacxFEC::unframe(good), hexData("31 FF FF FF FF FF 20 03"));

  Data longer = good;
  longer.push_back(0x77);  // bytes after the 13th are not read
  EXPECT_EQ(TacxFEC::unframe(longer), hexData("31 FF FF FF FF FF 20 03"));

  Data badChecksum = good;
  badChecksum.back() ^= 0x01;
  EXPECT_FALSE(TacxFEC::unframe(badChecksum));
  EXPECT_FALSE(TacxFEC::unframe(Data(good.begin(), good.end() - 1)));

  // Sync and length are checked on their own, not only through the checksum.
  Data badSync = hexData("A5 09 4F 05 31 FF FF FF FF FF 20 03 0A");
  badSync.back() ^= 0x01;
  EXPECT_FALSE(TacxFEC::unframe(badSync));
  // Message type and channel may be anything.
  EXPECT_EQ(TacxFEC::unframe(TacxFEC::frame(hexData("10 00 00 00 10 27 FF 00"))).value().front(), 0x10);
}

struct ReadCase {
  const char* what;
  const char* page;
  std::optional<BikeData> expected;
};

TEST(TacxFEC, ReadsGeneralAndTrainerPages) {
  const ReadCase cases[] = {
      {"speed FFFF and heart rate 0: nothing", "10 19 00 00 FF FF 00 24", std::nullopt},
      {"36 km/h, heart rate FF invalid", "10 19 00 00 10 27 FF 24", sample({}, {}, 36.0)},
      {"speed and heart rate", "10 19 00 00 10 27 8C 24", sample({}, {}, 36.0, 140)},
      {"heart rate alone", "10 19 00 00 FF FF 01 24", sample({}, {}, {}, 1)},
      {"cadence FF and power FFF: nothing", "19 00 FF 00 00 FF 0F 00", std::nullopt},
      {"cadence 90, power FFF invalid", "19 00 5A 00 00 FF 0F 00", sample({}, 90)},
      {"12-bit power ignores the high nibble", "19 00 5A 00 00 23 F1 00", sample(291, 90)},
      {"other pages are ignored", "11 00 5A 00 00 23 01 00", std::nullopt},
      {"a short page is ignored", "19 00 5A 00 00 23 01", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TacxFEC::readPage(hexData(c.page)), c.expected) << c.what;
  }
}

TEST(TacxFEC, IdentityAndTrigger) {
  const MakerControlType& type = TacxFEC::type();
  EXPECT_EQ(type.name, "Tacx FE-C");
  EXPECT_EQ(type.trigger, BluetoothUUID("6E40FEC3-B5A3-F393-E0A9-E50E24DCCA9E"));
  EXPECT_EQ(type.services, std::vector<BluetoothUUID>{"6E40FEC1-B5A3-F393-E0A9-E50E24DCCA9E"});
  EXPECT_EQ(type.advertisedServices, type.services);
  EXPECT_EQ(type.notifies, std::vector<BluetoothUUID>{"6E40FEC2-B5A3-F393-E0A9-E50E24DCCA9E"});
}

// The control on a fake link.
class TacxControl : public ::testing::Test {
 protected:
  TacxControl() {
    MakerControlEvents events;
    events.ready = [this] { ++ready; };
    events.data = [this](const BikeData& sample) { samples.push_back(sample); };
    events.sentTarget = [this](int watts) { sent.push_back(watts); };
    tacx.setEvents(events);
  }

  // The pages written, unframed; every message must be a valid frame.
  std::vector<Data> pages() const {
    std::vector<Data> result;
    for (const Data& message : link.valuesTo(TacxFEC::toTrainer())) {
      const auto page = TacxFEC::unframe(message);
      EXPECT_TRUE(page.has_value());
      if (page) result.push_back(*page);
    }
    return result;
  }

  testing::FakeTrainerLink link;
  TacxFEC tacx{link};
  int ready = 0;
  std::vector<BikeData> samples;
  std::vector<int> sent;
};

TEST_F(TacxControl, StartSendsTheRiderAndAFlatRoadThenIsReady) {
  tacx.setMass(78);
  tacx.start();
  EXPECT_EQ(ready, 1);
  EXPECT_EQ(pages(), (std::vector<Data>{hexData("37 58 1B FF 00 0A 46 00"), hexData("33 FF FF FF FF 20 4E 50")}));
  for (const auto& write : link.writes) EXPECT_FALSE(write.withResponse);
}

TEST_F(TacxControl, WindResistanceGoesOnceBetweenTargets) {
  tacx.start();
  link.writes.clear();
  tacx.setTargetPower(200);
  EXPECT_EQ(link.writes.back().value, hexData("A4 09 4F 05 31 FF FF FF FF FF 20 03 0A"));
  EXPECT_TRUE(tacx.setSimulation(5));
  EXPECT_TRUE(tacx.setSimulation(6));
  tacx.release();
  tacx.setTargetPower(210);
  EXPECT_TRUE(tacx.setSimulation(-1));
  EXPECT_EQ(pages(), (std::vector<Data>{
                         hexData("31 FF FF FF FF FF 20 03"), hexData("32 FF FF FF FF 33 7F 64"),
                         hexData("33 FF FF FF FF 14 50 50"),  // 5 %: 20500
                         hexData("33 FF FF FF FF 78 50 50"),  // 6 %
                         hexData("33 FF FF FF FF 20 4E 50"),  // release: 0 %
                         hexData("31 FF FF FF FF FF 48 03"), hexData("32 FF FF FF FF 33 7F 64"),
                         hexData("33 FF FF FF FF BC 4D 50"),  // -1 %
                     }));
  EXPECT_EQ(sent, (std::vector<int>{200, 210}));
}

TEST_F(TacxControl, MassIsWrittenOnlyWhenItChangesWhileReady) {
  tacx.setMass(90);  // not ready: kept for the start
  EXPECT_TRUE(link.writes.empty());
  tacx.start();
  link.writes.clear();
  tacx.setMass(90);
  tacx.setMass(std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(link.writes.empty());
  EXPECT_EQ(tacx.mass(), 90);
  tacx.setMass(78);
  EXPECT_EQ(pages(), std::vector<Data>{hexData("37 58 1B FF 00 0A 46 00")});
}

TEST_F(TacxControl, NothingBeforeStartOrAfterDisconnect) {
  tacx.setTargetPower(200);
  EXPECT_FALSE(tacx.setSimulation(1));
  tacx.release();
  EXPECT_TRUE(link.writes.empty());

  tacx.start();
  tacx.setSimulation(1);
  tacx.disconnected();
  EXPECT_FALSE(tacx.isReady());
  EXPECT_FALSE(tacx.inSimulation());
  link.writes.clear();
  tacx.setTargetPower(200);
  EXPECT_FALSE(tacx.setSimulation(1));
  EXPECT_TRUE(link.writes.empty());
  EXPECT_TRUE(sent.empty());

  EXPECT_FALSE(tacx.isReady());
  tacx.start();
  link.writes.clear();
  EXPECT_FALSE(tacx.setSimulation(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_TRUE(link.writes.empty());
  tacx.setSimulation(1);  // wind resistance again on the new connection
  EXPECT_EQ(pages().front()[0], 0x32);
}

TEST_F(TacxControl, ReportsMeasurementsFromTheTrainerOnly) {
  tacx.received(TacxFEC::frame(hexData("19 00 5A 00 00 2C 01 00")), TacxFEC::fromTrainer());
  tacx.received(TacxFEC::frame(hexData("19 00 5A 00 00 2C 01 00")), TacxFEC::toTrainer());
  Data corrupt = TacxFEC::frame(hexData("10 19 00 00 10 27 8C 24"));
  corrupt[6] ^= 0x10;
  tacx.received(corrupt, TacxFEC::fromTrainer());
  tacx.received(TacxFEC::frame(hexData("10 19 00 00 10 27 8C 24")), TacxFEC::fromTrainer());
  EXPECT_EQ(samples, (std::vector<BikeData>{sample(300, 90), sample({}, {}, 36.0, 140)}));
}

}  // namespace
}  // namespace rivok
