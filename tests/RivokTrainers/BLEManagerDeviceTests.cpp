#include "RivokTrainers/Bluetooth/BLEManager.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RivokTrainers/BluetoothBench.hpp"

namespace rivok {
namespace {

using testing::BluetoothBench;
using testing::deviceId;
using ::testing::ElementsAre;
using State = BluetoothCentral::State;

// Two trainers, a strap and a power meter in reach, listed by a scan.
class SavedDevicesTest : public ::testing::Test {
 protected:
  SavedDevicesTest() {
    bench.radio.add(SimulatedRadio::fitnessMachine(trainerA, "Volt A"));
    bench.radio.add(SimulatedRadio::fitnessMachine(trainerB, "Volt B"));
    bench.radio.add(SimulatedRadio::heartRateStrap(strap, "HRM"));
    bench.radio.add(SimulatedRadio::powerMeter(meter, "Pedals"));
    ble.startScan();
    bench.settle();
  }

  std::vector<std::string> calls(const std::string& prefix) const {
    return bench.central().callsStartingWith(prefix);
  }
  std::string call(const std::string& verb, const Uuid& id) const { return verb + " " + id.text(); }
  /// The log's lines about connections (the trainer control's notes left
  /// out), past their time stamps.
  std::vector<std::string> logTexts() const {
    std::vector<std::string> texts;
    for (const auto& line : ble.log()) {
      const std::string text = line.substr(9);
      for (const char* start : {"Connect", "Bike disconnected", "No data", "Couldn't"}) {
        if (text.rfind(start, 0) == 0) texts.push_back(text);
      }
    }
    return texts;
  }

  BluetoothBench bench;
  BLEManager ble{bench.environment(), bench.radio.factory()};
  Uuid trainerA = deviceId(1);
  Uuid trainerB = deviceId(2);
  Uuid strap = deviceId(3);
  Uuid meter = deviceId(4);
};

TEST_F(SavedDevicesTest, ChoosingAnotherTrainerDropsTheOldOneForGood) {
  ble.connectTrainer(trainerA);
  bench.settle();
  ASSERT_EQ(ble.trainerLink(), LinkState::ready);
  ASSERT_TRUE(ble.hasFTMS());

  ble.connectTrainer(trainerB);
  EXPECT_EQ(ble.userDisconnected(), (std::set<Uuid>{trainerA}));
  EXPECT_FALSE(ble.hasFTMS()) << "the control was reset";
  EXPECT_TRUE(ble.radio().characteristics().empty());
  EXPECT_EQ(bench.defaults.text(BLEManager::trainerKey), trainerB.text());
  bench.settle();
  // A's disconnection changes nothing for B.
  EXPECT_EQ(ble.trainerLink(), LinkState::ready);
  EXPECT_EQ(ble.trainerName(), "Volt B");
  EXPECT_EQ(calls("cancel"), (std::vector<std::string>{call("cancel", trainerA)}));
  EXPECT_THAT(logTexts(), ElementsAre("Connecting to Volt A\u2026", "Connected to Volt A",
                                      "Connecting to Volt B\u2026", "Connected to Volt B"));
  EXPECT_FALSE(bench.central().isConnected(trainerA));
}

TEST_F(SavedDevicesTest, ChoosingTheSameTrainerAgainAsksAgainWithoutCancelling) {
  ble.connectTrainer(trainerA);
  bench.settle();
  ble.connectTrainer(trainerA);
  EXPECT_EQ(ble.trainerLink(), LinkState::connecting);
  bench.settle();
  EXPECT_EQ(ble.trainerLink(), LinkState::ready);
  EXPECT_EQ(calls("connect").size(), 2u);
  EXPECT_TRUE(calls("cancel").empty());
}

TEST_F(SavedDevicesTest, ThePowerMetersDeviceTakenAsTrainerIsForgottenAsMeter) {
  ble.connectMeter(trainerA);
  bench.settle();
  ASSERT_EQ(ble.meterLink(), LinkState::ready);
  ble.connectTrainer(trainerA);
  EXPECT_FALSE(bench.defaults.contains(BLEManager::meterKey));
  EXPECT_EQ(ble.meterLink(), LinkState::idle);
  EXPECT_EQ(bench.defaults.text(BLEManager::trainerKey), trainerA.text());
  EXPECT_TRUE(ble.userDisconnected().empty());
  bench.settle();
  EXPECT_EQ(ble.trainerLink(), LinkState::ready);

  ble.connectMeter(trainerA);  // the trainer's device cannot be the meter too
  EXPECT_FALSE(ble.meterID());
  bench.radio.drop(trainerA);
  bench.settle();
  EXPECT_EQ(ble.trainerLink(), LinkState::ready) << "dropped, and reconnected";
}

TEST_F(SavedDevicesTest, ForgettingAndRestartingDecideWhetherADropReconnects) {
  ble.connectTrainer(trainerA);
  bench.settle();
  ble.restart();
  EXPECT_EQ(ble.trainerLink(), LinkState::ready) << "unchanged until the disconnection";
  bench.settle();
  EXPECT_EQ(ble.trainerLink(), LinkState::ready);
  EXPECT_EQ(calls("connect").size(), 2u) << "reconnected at once";

  ble.forgetTrainer();
  EXPECT_EQ(ble.trainerLink(), LinkState::idle);
  EXPECT_FALSE(bench.defaults.contains(BLEManager::trainerKey));
  bench.settle();
  EXPECT_EQ(ble.trainerLink(), LinkState::idle);
  EXPECT_EQ(calls("connect").size(), 2u);
  ble.restart();  // nothing chosen
  // The forgotten trainer is no longer the trainer when its disconnection
  // arrives, so that says nothing.
  EXPECT_THAT(logTexts(), ElementsAre("Connecting to Volt A\u2026", "Connected to Volt A",
                                      "No data from the bike for a minute: reconnecting",
                                      "Bike disconnected, reconnecting", "Connected to Volt A"));
}

TEST_F(SavedDevicesTest, AFailedAttemptLeavesTheTrainerChosenAndIdle) {
  bench.radio.peripheral(trainerA)->faults.connectFailure = "Connection refused";
  ble.connectTrainer(trainerA);
  bench.settle();
  EXPECT_EQ(ble.trainerLink(), LinkState::idle);
  EXPECT_EQ(ble.trainerID(), trainerA);
  EXPECT_TRUE(bench.defaults.contains(BLEManager::trainerKey));
  EXPECT_EQ(logTexts().back(), "Couldn't connect: Connection refused");
  ble.restart();
  bench.advance(60);
  EXPECT_EQ(calls("connect").size(), 1u) << "no new attempt";
}

TEST_F(SavedDevicesTest, ConnectLinesNameTheDeviceAsListed) {
  auto unnamed = SimulatedRadio::fitnessMachine(deviceId(5), "");
  unnamed.name.reset();
  unnamed.advertisement.localName.reset();
  bench.radio.add(unnamed);
  auto meterWithoutName = SimulatedRadio::powerMeter(deviceId(6), "");
  meterWithoutName.name.reset();
  meterWithoutName.advertisement.localName.reset();
  bench.radio.add(meterWithoutName);
  bench.settle();

  ble.connectTrainer(deviceId(5));  // listed as "Unknown"
  ble.connectTrainer(deviceId(1));
  ble.connectMeter(meter);
  ble.connectMeter(deviceId(6));
  EXPECT_THAT(logTexts(), ElementsAre("Connecting to Unknown\u2026", "Connecting to Volt A\u2026",
                                      "Connecting to the power meter Pedals\u2026",
                                      "Connecting to the power meter Unknown\u2026"));
}

TEST(SavedDevices, NamelessDevicesAreTheBikeAndThePowerMeter) {
  BluetoothBench bench;
  // Known to the computer from an earlier run but not listed now: restored
  // without a name.
  auto trainer = SimulatedRadio::fitnessMachine(deviceId(1), "");
  trainer.name.reset();
  trainer.advertising = false;
  trainer.inReach = false;
  bench.radio.add(trainer);
  bench.defaults.setText(BLEManager::trainerKey, deviceId(1).text());
  BLEManager ble(bench.environment(), bench.radio.factory());
  ble.activate();
  bench.settle();
  EXPECT_EQ(ble.trainerLink(), LinkState::connecting);
  EXPECT_FALSE(ble.trainerName());
  ble.connectTrainer(deviceId(1));
  ble.connectMeter(deviceId(2));  // unknown: nothing
  EXPECT_EQ(ble.log().back().substr(9), "Connecting to bike\u2026");
  EXPECT_FALSE(bench.defaults.contains(BLEManager::meterKey));

  auto meter = SimulatedRadio::powerMeter(deviceId(2), "");
  meter.name.reset();
  meter.advertising = false;
  bench.radio.add(meter);
  bench.defaults.setText(BLEManager::meterKey, deviceId(2).text());
  ble.restoreSaved();
  ble.connectMeter(deviceId(2));
  EXPECT_EQ(ble.log().back().substr(9), "Connecting to the power meter \u2026");
}

TEST(SavedDevices, ChoicesBeforeTheCentralOrOfUnlistedDevicesDoNothing) {
  BluetoothBench bench;
  bench.radio.add(SimulatedRadio::fitnessMachine(deviceId(1), "Volt"));
  BLEManager ble(bench.environment(), bench.radio.factory());
  ble.connectTrainer(deviceId(1));
  ble.connectHR(deviceId(1));
  ble.connectMeter(deviceId(1));
  ble.activate();
  bench.settle();
  ble.connectTrainer(deviceId(1));  // never listed
  EXPECT_TRUE(bench.defaults.keys().empty());
  EXPECT_TRUE(ble.log().empty());
  EXPECT_EQ(ble.trainerLink(), LinkState::idle);
}

TEST(SavedDevices, RestoringSkipsTextsThatAreNotKnownDevices) {
  BluetoothBench bench;
  bench.defaults.setText(BLEManager::trainerKey, "not a uuid");
  bench.defaults.setText(BLEManager::hrKey, deviceId(9).text());  // the computer forgot it
  BLEManager ble(bench.environment(), bench.radio.factory());
  EXPECT_TRUE(ble.hasSavedTrainer());
  ble.activate();
  bench.settle();
  EXPECT_EQ(bench.central().calls(), (std::vector<std::string>{"retrieve " + deviceId(9).text()}));
  EXPECT_EQ(ble.hrLink(), LinkState::idle);
  EXPECT_TRUE(bench.defaults.contains(BLEManager::trainerKey));
  EXPECT_TRUE(bench.defaults.contains(BLEManager::hrKey));
  EXPECT_TRUE(ble.log().empty());
}

TEST_F(SavedDevicesTest, APowerCycleRestoresTrainerStrapAndMeterInThatOrderThenScans) {
  ble.connectMeter(meter);
  ble.connectHR(strap);
  ble.connectTrainer(trainerA);
  bench.settle();
  ASSERT_EQ(ble.trainerLink(), LinkState::ready);
  ASSERT_EQ(ble.meterLink(), LinkState::ready);
  ASSERT_EQ(ble.hrLink(), LinkState::ready);

  bench.radio.setState(State::poweredOff);
  bench.settle();
  EXPECT_EQ(ble.trainerLink(), LinkState::idle);
  EXPECT_EQ(ble.meterLink(), LinkState::idle);
  EXPECT_EQ(ble.hrLink(), LinkState::idle);
  EXPECT_EQ(ble.hrID(), strap);
  EXPECT_EQ(ble.control(), TrainerControlState::none());

  const auto before = bench.central().calls().size();
  bench.radio.setState(State::poweredOn);
  bench.settle();
  const std::vector<std::string> after(
      bench.central().calls().begin() + static_cast<std::ptrdiff_t>(before),
      bench.central().calls().begin() + static_cast<std::ptrdiff_t>(before) + 7);
  EXPECT_THAT(after,
              ElementsAre(call("retrieve", trainerA), call("connect", trainerA), call("retrieve", strap),
                          call("connect", strap), call("retrieve", meter), call("connect", meter), "scan"));
  EXPECT_EQ(ble.trainerLink(), LinkState::ready);
  EXPECT_EQ(ble.meterLink(), LinkState::ready);
  EXPECT_EQ(ble.hrLink(), LinkState::ready);

  // Restored again while they connect: the trainer and meter are left
  // alone, the strap is handed its own device again.
  bench.radio.setInReach(trainerA, false);
  bench.radio.setInReach(meter, false);
  bench.radio.setInReach(strap, false);
  bench.settle();
  const auto connects = calls("connect").size();
  ble.restoreSaved();
  EXPECT_EQ(calls("connect").size(), connects + 1);
  EXPECT_EQ(calls("connect").back(), call("connect", strap));
}

TEST_F(SavedDevicesTest, DropsWhileTheRadioIsOffDoNotReconnect) {
  ble.connectTrainer(trainerA);
  ble.connectHR(strap);
  bench.settle();
  const auto connects = calls("connect").size();
  bench.radio.setState(State::poweredOff, true);
  bench.settle();
  EXPECT_EQ(ble.trainerLink(), LinkState::idle);
  EXPECT_EQ(ble.hrLink(), LinkState::idle);
  EXPECT_EQ(calls("connect").size(), connects);
}

}  // namespace
}  // namespace rivok
