// A whole session on the scripted radio: the rider picks a trainer and a
// strap, the ride sets a target, the trainer drops, the radio goes off and
// on, and the next launch finds the saved devices.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RivokTrainers/HubBench.hpp"

namespace rivok {
namespace {

using testing::deviceId;
using ::testing::ElementsAre;
using State = BluetoothCentral::State;

TEST(TrainerEndToEnd, PickRideDropPowerCycleAndRelaunch) {
  testing::HubBench setup;
  auto& bench = setup.bench;
  TrainerHub& hub = *setup.hub;
  const Uuid trainer = deviceId(1);
  const Uuid strap = deviceId(2);
  bench.radio.add(SimulatedRadio::fitnessMachine(trainer, "Volt"));
  bench.radio.add(SimulatedRadio::heartRateStrap(strap, "HRM"));
  int samples = 0;
  hub.onSample = [&] { ++samples; };

  hub.start();
  EXPECT_EQ(bench.radio.centralsMade(), 0u) << "nothing saved: Bluetooth untouched";
  hub.ble().startScan();
  bench.settle();
  ASSERT_EQ(hub.ble().devices().size(), 2u);
  hub.connectBluetooth(trainer);
  hub.ble().connectHR(strap);
  bench.settle();
  EXPECT_TRUE(hub.isConnected());
  EXPECT_TRUE(hub.ergReady()) << "control granted";
  EXPECT_TRUE(hub.ble().hrReady());
  EXPECT_EQ(hub.sourceName(), "Volt");

  hub.setTarget(200);
  bench.settle();
  const std::string controlPoint = "write " + trainer.text() + " 2AD9 ";
  EXPECT_EQ(bench.central().callsStartingWith(controlPoint + "05"),
            (std::vector<std::string>{controlPoint + "05 c8 00 withResponse"}));

  bench.radio.notify(trainer, BluetoothUUID("2AD2"), Data{0x44, 0x00, 0x10, 0x0E, 0xA0, 0x00, 0xC8, 0x00});
  bench.radio.notify(strap, BluetoothUUID("2A37"), Data{0x00, 0x8C});
  bench.settle();
  EXPECT_EQ(hub.power(), 200);
  EXPECT_EQ(hub.cadence(), 80);
  EXPECT_EQ(hub.heartRate(), 140);
  EXPECT_EQ(samples, 1);

  // The trainer drops: it is reconnected at once and taken under control
  // again; the strap, which had delivered, too.
  bench.radio.drop(trainer);
  bench.radio.drop(strap);
  bench.settle();
  EXPECT_TRUE(hub.isConnected());
  EXPECT_TRUE(hub.ergReady());
  EXPECT_TRUE(hub.ble().hrReady());
  EXPECT_THAT(hub.ble().log(),
              ::testing::Contains(::testing::HasSubstr("The heart-rate strap dropped: reconnecting")));

  // Radio off and on: the saved devices come back in order.
  bench.radio.setState(State::poweredOff, true);
  bench.settle();
  EXPECT_FALSE(hub.isConnected());
  EXPECT_EQ(hub.ble().hrLink(), LinkState::idle);
  const auto before = bench.central().calls().size();
  bench.radio.setState(State::poweredOn);
  bench.settle();
  std::vector<std::string> connects;
  for (auto call = bench.central().calls().begin() + static_cast<std::ptrdiff_t>(before);
       call != bench.central().calls().end(); ++call) {
    if (call->rfind("connect ", 0) == 0) connects.push_back(*call);
  }
  EXPECT_THAT(connects, ElementsAre("connect " + trainer.text(), "connect " + strap.text()));
  EXPECT_TRUE(hub.isConnected());
  EXPECT_TRUE(hub.ble().hrReady());

  // The next launch: a new hub over the same store restores them at start.
  auto storeCopy = bench.defaults.keys();
  EXPECT_THAT(storeCopy, ::testing::UnorderedElementsAre(BLEManager::trainerKey, BLEManager::hrKey));
  testing::HubBench relaunch;
  relaunch.bench.radio.add(SimulatedRadio::fitnessMachine(trainer, "Volt"));
  relaunch.bench.radio.add(SimulatedRadio::heartRateStrap(strap, "HRM"));
  for (const auto& key : storeCopy) relaunch.bench.defaults.setText(key, *bench.defaults.text(key));
  relaunch.hub->start();
  relaunch.bench.settle();
  EXPECT_TRUE(relaunch.hub->isConnected());
  EXPECT_TRUE(relaunch.hub->ble().hrReady());
  EXPECT_FALSE(relaunch.hub->ble().isScanning()) << "restoring does not scan";
}

}  // namespace
}  // namespace rivok
