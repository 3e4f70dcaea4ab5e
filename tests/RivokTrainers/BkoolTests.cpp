#include "RivokTrainers/BkoolTrainer.hpp"

#include <gtest/gtest.h>

#include "Support/HexData.hpp"

#include <limits>
#include <string>

#include "RivokTrainers/FakeTrainerLink.hpp"

namespace rivok {
namespace {

using testing::FakeTrainerLink;

using testing::hexData;

class Bkool : public ::testing::Test {
 protected:
  Bkool() {
    MakerControlEvents events;
    events.ready = [this] { ++ready; };
    events.sentTarget = [this](int watts) { sent.push_back(watts); };
    bkool.setEvents(events);
  }

  std::vector<Data> written() const { return link.valuesTo(BkoolTrainer::control()); }

  FakeTrainerLink link;
  BkoolTrainer bkool{link};
  int ready = 0;
  std::vector<int> sent;
};

TEST_F(Bkool, Identity) {
  const MakerControlType& type = BkoolTrainer::type();
  EXPECT_EQ(type.name, "Bkool's own control");
  EXPECT_EQ(type.trigger, BluetoothUUID("F03EE002-4910-473C-BE46-960948C2F59C"));
  EXPECT_EQ(type.services, std::vector<BluetoothUUID>{"F03EEE01-4910-473C-BE46-960948C2F59C"});
  EXPECT_TRUE(type.notifies.empty());
  EXPECT_TRUE(type.advertisedServices.empty());
}

// The pages of the protocol, bare, on the control characteristic, never
// asking for a response.
TEST_F(Bkool, WritesBarePagesWithoutResponse) {
  bkool.setMass(78);
  bkool.start();
  EXPECT_EQ(ready, 1);
  bkool.setTargetPower(250);
  EXPECT_TRUE(bkool.setSimulation(0));
  EXPECT_TRUE(bkool.setSimulation(-3.25));
  bkool.release();
  EXPECT_EQ(written(), (std::vector<Data>{
                           hexData("37 58 1B FF 00 0A 46 00"),  // rider 70 kg
                           hexData("31 25 FF FF FF FF E8 03"),  // 250 W
                           hexData("33 25 FF FF FF 20 4E 50"),  // 0 %
                           hexData("33 25 FF FF FF DB 4C 50"),  // -3.25 %: 19675
                           hexData("33 25 FF FF FF 20 4E 50"),  // release: flat road
                       }));
  EXPECT_EQ(link.writes.size(), 5u);
  for (const auto& write : link.writes) EXPECT_FALSE(write.withResponse);
  EXPECT_EQ(sent, std::vector<int>{250});
}

TEST_F(Bkool, LightRiderIsTwentyKilograms) {
  bkool.setMass(25);
  bkool.start();
  EXPECT_EQ(written(), std::vector<Data>{hexData("37 D0 07 FF 00 0A 46 00")});
}

TEST_F(Bkool, NothingBeforeStartOrAfterDisconnect) {
  bkool.setTargetPower(250);
  EXPECT_FALSE(bkool.setSimulation(2));
  bkool.release();
  bkool.setMass(90);  // stored for the next start, never written on its own
  EXPECT_TRUE(link.writes.empty());
  EXPECT_TRUE(sent.empty());

  bkool.start();
  bkool.disconnected();
  bkool.setTargetPower(250);
  EXPECT_FALSE(bkool.setSimulation(2));
  EXPECT_EQ(written(), std::vector<Data>{hexData("37 08 20 FF 00 0A 46 00")});  // 82 kg rider
}

TEST_F(Bkool, GradeThatIsNotFiniteIsRefused) {
  bkool.start();
  link.writes.clear();
  EXPECT_FALSE(bkool.setSimulation(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(bkool.setSimulation(std::numeric_limits<double>::infinity()));
  EXPECT_TRUE(link.writes.empty());
}

}  // namespace
}  // namespace rivok
