#include "RivokTrainers/Hub/TrainerHub.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "RivokTrainers/HubBench.hpp"

namespace rivok {
namespace {

using testing::deviceId;
using testing::HubBench;

BikeData hubSample(std::optional<double> power, std::optional<double> cadence,
                   std::optional<double> heartRate = std::nullopt) {
  BikeData data;
  data.power = power;
  data.cadence = cadence;
  data.heartRate = heartRate;
  return data;
}

// A hub whose Bluetooth trainer is connected and under control.
class HubTest : public ::testing::Test {
 protected:
  explicit HubTest(std::vector<std::string> switches = {}) : setup(std::move(switches)) {}

  void connectTrainer(SimulatedRadio::Peripheral peripheral) {
    bench().radio.add(std::move(peripheral));
    hub().ble().startScan();
    bench().settle();
    hub().connectBluetooth(trainer);
    bench().settle();
  }
  void connectTrainer() { connectTrainer(SimulatedRadio::fitnessMachine(trainer, "Volt")); }

  testing::BluetoothBench& bench() { return setup.bench; }
  TrainerHub& hub() { return *setup.hub; }
  double now() const { return setup.bench.clock.uptime(); }
  /// Control-point writes with this op code (two hex digits), in order.
  std::vector<std::string> writes(const std::string& op) const {
    return setup.bench.central().callsStartingWith("write " + trainer.text() + " 2AD9 " + op);
  }
  void trainerSends(BikeData data) { hub().ble().onBikeData(data); }

  HubBench setup;
  Uuid trainer = deviceId(1);
};

TEST_F(HubTest, TargetsAreThrottledRepeatedAndOfferedEverySecondUntilGranted) {
  connectTrainer();
  ASSERT_TRUE(hub().ergReady());

  hub().setTarget(190);
  bench().advance(0.5);
  hub().setTarget(200);  // 10 W within a second: waits
  EXPECT_EQ(hub().sentWatts(), 190);
  hub().setTarget(210);  // 20 W: at once
  EXPECT_EQ(hub().sentWatts(), 210);
  const double sentAt = hub().lastSentAt();
  bench().advance(14.9);
  hub().setTarget(210);
  EXPECT_EQ(hub().lastSentAt(), sentAt);
  bench().advance(0.1);
  hub().setTarget(210);  // unchanged, but 15 s on: repeated
  EXPECT_EQ(hub().lastSentAt(), now());
  bench().settle();
  EXPECT_EQ(writes("05"),
            (std::vector<std::string>{"write " + trainer.text() + " 2AD9 05 be 00 withResponse",
                                      "write " + trainer.text() + " 2AD9 05 d2 00 withResponse",
                                      "write " + trainer.text() + " 2AD9 05 d2 00 withResponse"}));

  // While control is not granted, the same target goes out every second.
  hub().ble().forgetTrainer();
  ASSERT_FALSE(hub().ergReady());
  hub().setTarget(180);
  const double first = hub().lastSentAt();
  bench().advance(0.5);
  hub().setTarget(180);
  EXPECT_EQ(hub().lastSentAt(), first);
  bench().advance(0.5);
  hub().setTarget(180);
  EXPECT_EQ(hub().lastSentAt(), first + 1);
}

TEST_F(HubTest, GradesAreRoundedAndRepeatedOnlyWhenTheyMatter) {
  connectTrainer();
  const TrainerControl& control = hub().ble().trainerControl();
  hub().setGrade(3.04);
  bench().settle();
  EXPECT_EQ(control.desiredGrade(), 3.0);
  bench().advance(5);
  hub().setGrade(3.12);  // 3.1: less than 0.2 from 3.0 within 10 s
  EXPECT_EQ(control.desiredGrade(), 3.0);
  hub().setGrade(3.25);  // 3.3, half away from zero
  bench().settle();
  EXPECT_EQ(control.desiredGrade(), 3.3);
  EXPECT_EQ(writes("11").size(), 2u);
  bench().advance(10);
  hub().setGrade(3.3);
  bench().settle();
  EXPECT_EQ(writes("11").size(), 3u) << "an unchanged grade is sent again after 10 s";
  EXPECT_TRUE(hub().isFree());
  EXPECT_FALSE(hub().targetWatts());

  // A grade that is not finite is refused by the control and not
  // remembered, so the next grade goes out even within 10 s.
  hub().setGrade(std::numeric_limits<double>::quiet_NaN());
  hub().setGrade(-std::numeric_limits<double>::infinity());
  EXPECT_EQ(writes("11").size(), 3u);
  hub().setGrade(3.3);
  EXPECT_EQ(writes("11").size(), 3u) << "3.3 is still the grade the trainer took";
  hub().setGrade(-2);
  bench().settle();
  EXPECT_EQ(control.desiredGrade(), -2.0);
}

TEST_F(HubTest, AFreeRideIsAGentleClimbOrTheGuidePower) {
  connectTrainer();
  hub().setFree(150);
  hub().setFree(150);
  bench().settle();
  EXPECT_EQ(writes("11").size(), 1u);
  EXPECT_EQ(hub().ble().trainerControl().desiredGrade(), 1.5);
  EXPECT_TRUE(hub().isFree());
  bench().advance(10);
  hub().setFree(150);
  EXPECT_EQ(writes("11").size(), 2u);

  // A trainer that cannot simulate (it refuses the first grade) holds the
  // guide power instead.
  HubBench other;
  auto powerOnly = SimulatedRadio::fitnessMachine(trainer, "Volt");
  powerOnly.onWrite = [](SimulatedRadio& radio, const Uuid& id, const BluetoothUUID& characteristic,
                         const Data& value) {
    if (characteristic != BluetoothUUID("2AD9") || value.empty()) return;
    const std::uint8_t result = value[0] == 0x11 ? 0x02 : 0x01;  // op code not supported
    radio.notify(id, characteristic, Data{0x80, value[0], result});
  };
  other.bench.radio.add(powerOnly);
  other.hub->ble().startScan();
  other.bench.settle();
  other.hub->connectBluetooth(trainer);
  other.bench.settle();
  other.hub->setGrade(2);
  other.bench.settle();
  ASSERT_TRUE(other.hub->ble().simulationUnsupported());
  other.hub->setFree(150);
  EXPECT_EQ(other.hub->targetWatts(), 150);
  EXPECT_FALSE(other.hub->isFree());
}

TEST_F(HubTest, OwnGearsAreAskedForOnceAndLeftByATarget) {
  connectTrainer();
  hub().rideOwnGears(5);
  hub().rideOwnGears(6);
  bench().settle();
  EXPECT_EQ(writes("01").size(), 1u) << "one reset hands the trainer its own gears";
  EXPECT_EQ(hub().ble().trainerControl().ownGear(), 5);
  EXPECT_TRUE(hub().onOwnGears());
  hub().setTarget(200);
  EXPECT_FALSE(hub().onOwnGears());
  EXPECT_EQ(hub().sentWatts(), 200) << "sent at once on leaving own gears";
}

TEST_F(HubTest, HeartRateStrapWinsForFiveSecondsAndMeterTakesOverAfterThree) {
  hub().ble().onHeartRate(130);
  bench().advance(2);
  trainerSends(hubSample(std::nullopt, std::nullopt, 90));
  EXPECT_EQ(hub().heartRate(), 130) << "a strap reading 2 s old hides the trainer's";
  bench().advance(3.1);
  trainerSends(hubSample(std::nullopt, std::nullopt, 91));
  EXPECT_EQ(hub().heartRate(), 91);
  bench().advance(5);
  EXPECT_FALSE(hub().heartRate()) << "older than 5 s";

  trainerSends(hubSample(200, 80));
  bench().advance(2);
  hub().ble().onMeterData(hubSample(250, 85));
  EXPECT_EQ(hub().power(), 200);
  EXPECT_FALSE(hub().powerFromMeter());
  bench().advance(1.5);
  hub().ble().onMeterData(hubSample(250, 85, 150));
  EXPECT_EQ(hub().power(), 250);
  EXPECT_EQ(hub().cadence(), 85);
  EXPECT_TRUE(hub().powerFromMeter());
  EXPECT_FALSE(hub().heartRate()) << "a meter's heart rate is never used";
  trainerSends(hubSample(-5, std::nullopt));
  EXPECT_FALSE(hub().powerFromMeter());
  EXPECT_EQ(hub().power(), 0);
  EXPECT_TRUE(hub().isFresh());
  bench().advance(3);
  EXPECT_FALSE(hub().isFresh());
}

TEST_F(HubTest, ASilentTrainerIsQuietInStepsOfFiveAndRestartedOnlyAfterMoving) {
  connectTrainer();
  hub().start();
  bench().advance(1);  // the first check sees it ready
  bench().advance(9.5);
  EXPECT_FALSE(hub().trainerQuietFor());
  bench().advance(0.5);
  EXPECT_EQ(hub().trainerQuietFor(), 10);
  bench().advance(5);
  EXPECT_EQ(hub().trainerQuietFor(), 15);
  hub().setTarget(200);
  bench().advance(120);
  EXPECT_EQ(hub().trainerQuietFor(), 135);
  EXPECT_EQ(bench().central().callsStartingWith("cancel").size(), 0u) << "it never showed movement";

  trainerSends(hubSample(180, 85));
  EXPECT_FALSE(hub().trainerQuietFor());
  bench().advance(59);
  EXPECT_EQ(bench().central().callsStartingWith("cancel").size(), 0u);
  bench().advance(1);
  EXPECT_EQ(bench().central().callsStartingWith("cancel").size(), 1u);
  EXPECT_EQ(hub().ble().trainerLink(), LinkState::ready) << "reconnected";
  EXPECT_THAT(hub().ble().log(),
              ::testing::Contains(::testing::HasSubstr("No data from the bike for a minute: reconnecting")));
  bench().advance(59);
  EXPECT_EQ(bench().central().callsStartingWith("cancel").size(), 1u) << "at most once a minute";
}

TEST_F(HubTest, TheDemoBikeStandsInForTheTrainer) {
  hub().setUseDemo(true);
  EXPECT_TRUE(hub().isConnected());
  EXPECT_TRUE(hub().ergReady());
  EXPECT_FALSE(hub().hasOwnGears());
  EXPECT_EQ(hub().sourceName(), "Demo bike");
  trainerSends(hubSample(220, 90, 120));
  EXPECT_EQ(hub().power(), 220);
  EXPECT_EQ(hub().silence().lastHeardAt, -1e9) << "a real trainer's samples do not feed the silence watch";
  hub().setUseDemo(false);
  EXPECT_EQ(hub().power(), 0);
  EXPECT_EQ(hub().cadence(), 0);
  EXPECT_FALSE(hub().heartRate());
  EXPECT_EQ(hub().sourceName(), "Smart trainer");
}

TEST_F(HubTest, StartTouchesBluetoothOnlyForASavedDevice) {
  hub().start();
  EXPECT_EQ(bench().radio.centralsMade(), 0u);
  EXPECT_TRUE(setup.network->calls.empty());
  EXPECT_EQ(setup.shifters->activated, 0);

  HubBench saved;
  saved.bench.defaults.setText(BLEManager::hrKey, "whatever");
  saved.bench.defaults.setText(TrainerHub::networkTrainerKey, "Volt");
  saved.bench.defaults.setTextList(TrainerHub::shiftersKey, {"A"});
  saved.hub->start();
  EXPECT_EQ(saved.bench.radio.centralsMade(), 1u);
  EXPECT_EQ(saved.network->calls, (std::vector<std::string>{"startBrowsing"}));
  EXPECT_EQ(saved.shifters->activated, 1);
}

TEST_F(HubTest, ChoosingBetweenBluetoothAndNetworkTrainers) {
  connectTrainer();
  NetworkTrainerDevice device{"Net", {FTMS::service()}, ServiceEndpoint::hostPort("127.0.0.1", 36866)};
  EXPECT_TRUE(device.hasFTMS());
  bench().defaults.setText(TrainerHub::networkTrainerKey, "Net");
  hub().connectNetwork(device);
  EXPECT_EQ(hub().ble().trainerLink(), LinkState::idle);
  EXPECT_FALSE(bench().defaults.contains(BLEManager::trainerKey));
  EXPECT_EQ(&hub().trainer(), static_cast<TrainerSource*>(setup.network));
  EXPECT_EQ(hub().sourceName(), "Net");

  bench().settle();
  hub().connectBluetooth(trainer);
  EXPECT_EQ(setup.network->calls, (std::vector<std::string>{"connect Net", "drop forgetting"}));
  EXPECT_FALSE(setup.network->trainerName());
  EXPECT_FALSE(bench().defaults.contains(TrainerHub::networkTrainerKey));
  EXPECT_EQ(&hub().trainer(), static_cast<TrainerSource*>(&hub().ble()));
  bench().settle();
  EXPECT_TRUE(hub().isConnected());
}

TEST_F(HubTest, RiderWeightSetsBothControlsMass) {
  hub().setRiderWeightKg(70);
  EXPECT_EQ(hub().ble().trainerControl().mass(), 78);
  EXPECT_EQ(setup.network->trainerControl().mass(), 78);
}

class ErgLogHubTest : public HubTest {
 protected:
  ErgLogHubTest() : HubTest({"-rivok-memlog"}) {}
};

TEST_F(ErgLogHubTest, TheErgLineIsPrintedWhenTheGuardFlips) {
  connectTrainer();
  trainerSends(hubSample(150, 80));
  hub().setTarget(200);
  trainerSends(hubSample(0, 0));
  hub().setTarget(200);
  bench().advance(1);
  trainerSends(hubSample(0, 0));
  hub().setTarget(200);
  EXPECT_TRUE(hub().ergResting());
  EXPECT_EQ(hub().sentWatts(), 40);
  hub().setTarget(200);  // still stopped: no second line
  trainerSends(hubSample(190, 90.4));
  hub().setTarget(200);
  EXPECT_EQ(bench().lines, (std::vector<std::string>{
                               "[erg] stopped, easing off: cadence 0 rpm, power 0 W, target 200 W",
                               "[erg] pedalling again: cadence 90 rpm, power 190 W, target 200 W",
                           }));
}

TEST_F(HubTest, NoErgLineWithoutTheSwitches) {
  connectTrainer();
  trainerSends(hubSample(150, 80));
  hub().setTarget(200);
  trainerSends(hubSample(0, 0));
  hub().setTarget(200);
  bench().advance(1);
  trainerSends(hubSample(0, 0));
  hub().setTarget(200);
  EXPECT_TRUE(hub().ergResting());
  EXPECT_TRUE(bench().lines.empty());
}

}  // namespace
}  // namespace rivok
