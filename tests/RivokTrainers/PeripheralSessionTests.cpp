#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RivokTrainers/Bluetooth/BLEManager.hpp"
#include "RivokTrainers/BluetoothBench.hpp"

namespace rivok {
namespace {

using testing::BluetoothBench;
using testing::deviceId;

// A trainer, a strap and a power meter in reach and listed; the hub's
// closures record what reaches them.
class SessionTest : public ::testing::Test {
 protected:
  SessionTest() {
    bench.radio.add(SimulatedRadio::fitnessMachine(trainer, "Volt"));
    bench.radio.add(SimulatedRadio::heartRateStrap(strap, "HRM"));
    bench.radio.add(SimulatedRadio::powerMeter(meter, "Pedals"));
    ble.onBikeData = [this](const BikeData& data) { bikeData.push_back(data); };
    ble.onHeartRate = [this](double bpm) { heartRates.push_back(bpm); };
    ble.onMeterData = [this](const BikeData& data) { meterData.push_back(data); };
    ble.startScan();
    bench.settle();
  }

  std::vector<std::string> calls(const std::string& verb, const Uuid& id) const {
    return bench.central().callsStartingWith(verb + " " + id.text());
  }
  std::vector<std::string> logTexts() const {
    std::vector<std::string> texts;
    for (const auto& line : ble.log()) texts.push_back(line.substr(9));
    return texts;
  }
  std::string notifyCall(const Uuid& id, const char* characteristic) const {
    return "notify " + id.text() + " " + characteristic + " on";
  }

  BluetoothBench bench;
  BLEManager ble{bench.environment(), bench.radio.factory()};
  Uuid trainer = deviceId(1);
  Uuid strap = deviceId(2);
  Uuid meter = deviceId(3);
  std::vector<BikeData> bikeData;
  std::vector<double> heartRates;
  std::vector<BikeData> meterData;
};

TEST_F(SessionTest, ATrainerIsSubscribedReadAndReadyAfterItsFirstService) {
  std::vector<std::string> notifiesWhenReady;
  QObject::connect(&ble, &BLEManager::trainerLinkChanged, [&] {
    if (ble.trainerLink() == LinkState::ready) notifiesWhenReady = calls("notify", trainer);
  });
  ble.connectTrainer(trainer);
  bench.settle();

  // Ready once the Fitness Machine service's characteristics were handled,
  // before the Cycling Power service's.
  EXPECT_EQ(notifiesWhenReady,
            (std::vector<std::string>{notifyCall(trainer, "2AD2"), notifyCall(trainer, "2AD9"),
                                      notifyCall(trainer, "2ADA")}));
  EXPECT_THAT(calls("notify", trainer), ::testing::IsSupersetOf({notifyCall(trainer, "2A63")}));
  EXPECT_EQ(calls("read", trainer), (std::vector<std::string>{"read " + trainer.text() + " 2ACC",
                                                              "read " + trainer.text() + " 2AD8"}));
  EXPECT_EQ(ble.radio().characteristics().size(), 6u);
  EXPECT_EQ(ble.trainerLink(), LinkState::ready);
  EXPECT_EQ(ble.powerRange(), (PowerRange{0, 2000}));
  EXPECT_EQ(ble.control(), TrainerControlState::granted());

  // Values are routed by characteristic: bike data and a trainer's power go
  // to the control, its heart rate to the hub without counting as the strap.
  bench.radio.notify(trainer, BluetoothUUID("2A63"), Data{0x00, 0x00, 0xFA, 0x00});
  bench.radio.notify(trainer, BluetoothUUID("2AD2"), Data{0x44, 0x00, 0x10, 0x0E, 0xA0, 0x00, 0xC8, 0x00});
  bench.settle();
  ASSERT_EQ(bikeData.size(), 2u);
  EXPECT_EQ(bikeData[0].power, 250);
  EXPECT_EQ(bikeData[1].power, 200);
  EXPECT_TRUE(meterData.empty());
}

TEST_F(SessionTest, MeterAndStrapValuesGoToTheirOwnClosures) {
  ble.connectMeter(meter);
  ble.connectHR(strap);
  bench.settle();
  ASSERT_EQ(ble.meterLink(), LinkState::ready);
  ASSERT_EQ(ble.hrLink(), LinkState::ready);

  bench.radio.notify(meter, BluetoothUUID("2A63"), Data{0x00, 0x00, 0x2C, 0x01});
  bench.radio.notify(strap, BluetoothUUID("2A37"), Data{0x00, 0x48});
  bench.radio.notify(strap, BluetoothUUID("2A37"), Data{0x00, 0x00});  // 0 bpm reaches nothing
  bench.settle();
  ASSERT_EQ(meterData.size(), 1u);
  EXPECT_EQ(meterData[0].power, 300);
  EXPECT_TRUE(bikeData.empty()) << "a meter's values never reach the trainer control";
  EXPECT_EQ(heartRates, (std::vector<double>{72}));
  EXPECT_NE(ble.strap().watch().lastHeardAt, -1e9) << "the strap was heard";
  // The meter's Cycling Power is not the trainer's: only the meter's own
  // characteristics are subscribed, and no control point of a non-trainer.
  EXPECT_TRUE(ble.radio().characteristics().empty());
  EXPECT_TRUE(bench.central().callsStartingWith("notify " + meter.text() + " 2AD9").empty());
}

TEST_F(SessionTest, TheControlPointOfAnotherDeviceIsLeftAlone) {
  bench.radio.add(SimulatedRadio::fitnessMachine(deviceId(4), "Other"));
  bench.settle();
  ble.connectMeter(deviceId(4));
  bench.settle();
  // Only "1818" is asked of a meter; a strap gets "180D".
  EXPECT_EQ(calls("discoverServices", deviceId(4)),
            (std::vector<std::string>{"discoverServices " + deviceId(4).text() + " 1818"}));
  EXPECT_EQ(calls("notify", deviceId(4)), (std::vector<std::string>{notifyCall(deviceId(4), "2A63")}));
}

TEST_F(SessionTest, FailuresOfDiscoverySubscriptionAndTheConnectionItself) {
  auto& faults = bench.radio.peripheral(trainer)->faults;
  faults.characteristicDiscoveryFailures[BluetoothUUID("1826")] = "Unlikely error";
  faults.subscribeFailures[BluetoothUUID("2A63")] = "Not permitted";
  ble.connectTrainer(trainer);
  bench.settle();
  // A failed characteristic discovery still counts its service done.
  EXPECT_EQ(ble.trainerLink(), LinkState::ready);
  EXPECT_EQ(ble.radio().characteristics().size(), 1u);
  EXPECT_THAT(logTexts(), ::testing::Contains("Subscribe failed for 2A63: Not permitted"));
  EXPECT_EQ(ble.trainerLink(), LinkState::ready) << "a failed subscription changes no state";

  // Writing before discovery, or after a drop, sends nothing.
  ble.radio().write(Data{0x00}, BluetoothUUID("2AD9"), true);
  EXPECT_TRUE(calls("write", trainer).empty());
}

TEST_F(SessionTest, DropsReconnectUnlessTheRiderCausedThemOrTheRadioIsOff) {
  ble.connectTrainer(trainer);
  ble.connectMeter(meter);
  bench.settle();
  bench.radio.drop(trainer);
  bench.radio.drop(meter);
  bench.settle();
  EXPECT_EQ(calls("connect", trainer).size(), 2u);
  EXPECT_EQ(calls("connect", meter).size(), 2u);
  EXPECT_EQ(ble.trainerLink(), LinkState::ready);
  EXPECT_EQ(ble.meterLink(), LinkState::ready);
  EXPECT_THAT(logTexts(), ::testing::IsSupersetOf({"Bike disconnected, reconnecting", "Connected to Volt"}));

  // While the reconnection waits, the old characteristics are gone and
  // writes go nowhere.
  bench.radio.setInReach(trainer, false);
  bench.settle();
  EXPECT_EQ(ble.trainerLink(), LinkState::connecting);
  EXPECT_TRUE(ble.radio().characteristics().empty());
  const auto writes = calls("write", trainer).size();
  ble.radio().write(Data{0x00}, BluetoothUUID("2AD9"), true);
  EXPECT_EQ(calls("write", trainer).size(), writes);

  // The rider's forgetting: idle, no new attempt.
  bench.radio.setInReach(trainer, true);
  bench.settle();
  ble.forgetMeter();
  bench.settle();
  EXPECT_EQ(ble.meterLink(), LinkState::idle);
  EXPECT_EQ(calls("connect", meter).size(), 2u);

  // Off: the drop leaves the trainer idle with no request.
  const auto connects = calls("connect", trainer).size();
  bench.radio.setState(BluetoothCentral::State::poweredOff, true);
  bench.settle();
  EXPECT_EQ(ble.trainerLink(), LinkState::idle);
  EXPECT_EQ(calls("connect", trainer).size(), connects);
}

// A control-point write that fails late, after the control gave up on it and
// sent a newer command, must not end that newer command.
TEST_F(SessionTest, ALateWriteFailureKeepsTheNewerCommand) {
  ble.connectTrainer(trainer);
  bench.settle();
  ASSERT_TRUE(ble.trainerControl().ergReady());
  auto& faults = bench.radio.peripheral(trainer)->faults;
  faults.writeFailures[BluetoothUUID("2AD9")] = "Busy";
  faults.writeAnswerDelay = 5;
  const std::string prefix = "write " + trainer.text() + " 2AD9 05";

  ble.trainerControl().setTargetPower(200);
  bench.advance(3);  // no reply: given up at 2.5 s
  ble.trainerControl().setTargetPower(250);
  EXPECT_EQ(bench.central().callsStartingWith(prefix).size(), 2u);
  bench.advance(2.1);  // the first write's failure arrives with its own tag
  ble.trainerControl().setTargetPower(260);
  EXPECT_EQ(bench.central().callsStartingWith(prefix).size(), 2u) << "250 is still in flight: 260 waits";
  EXPECT_THAT(logTexts(), ::testing::Contains("Write failed: Busy"));
}

}  // namespace
}  // namespace rivok
