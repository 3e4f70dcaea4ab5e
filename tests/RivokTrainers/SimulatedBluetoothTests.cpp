#include "RivokTrainers/Bluetooth/SimulatedBluetooth.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RivokPlatform/Text/Joined.hpp"
#include "RivokTrainers/BluetoothBench.hpp"

namespace rivok {
namespace {

using testing::BluetoothBench;
using testing::deviceId;
using State = BluetoothCentral::State;

std::string shortId(const Uuid& id) {
  return id.text().substr(30);
}

// Writes every event as a short line.
class EventLog : public BluetoothCentral::Listener {
 public:
  void centralStateChanged(State state) override { add("state " + std::to_string(static_cast<int>(state))); }
  void discovered(const BluetoothPeripheral& p, const BluetoothAdvertisement&, int rssi) override {
    add("discovered " + shortId(p.id) + " " + std::to_string(rssi));
  }
  void connected(const BluetoothPeripheral& p) override { add("connected " + shortId(p.id)); }
  void failedToConnect(const BluetoothPeripheral& p, const std::optional<std::string>& error) override {
    add("failed " + shortId(p.id) + " " + error.value_or("-"));
  }
  void disconnected(const BluetoothPeripheral& p, const std::optional<std::string>& error) override {
    add("disconnected " + shortId(p.id) + " " + error.value_or("-"));
  }
  void servicesDiscovered(const BluetoothPeripheral& p, const std::vector<BluetoothUUID>& services,
                          const std::optional<std::string>& error) override {
    std::vector<std::string> texts;
    for (const auto& s : services) texts.push_back(s.uuidString());
    add("services " + shortId(p.id) + " [" + joined(texts, " ") + "] " + error.value_or("-"));
  }
  void characteristicsDiscovered(const BluetoothPeripheral& p, const BluetoothUUID& service,
                                 const std::vector<BluetoothCharacteristic>& list,
                                 const std::optional<std::string>& error) override {
    add("characteristics " + shortId(p.id) + " " + service.uuidString() + " " + std::to_string(list.size()) +
        " " + error.value_or("-"));
  }
  void notificationStateChanged(const BluetoothPeripheral& p, const BluetoothCharacteristic& c, bool on,
                                const std::optional<std::string>& error) override {
    add("notifying " + shortId(p.id) + " " + c.uuid.uuidString() + (on ? " on " : " off ") +
        error.value_or("-"));
  }
  void valueUpdated(const BluetoothPeripheral& p, const BluetoothCharacteristic& c,
                    const std::optional<Data>& value, const std::optional<std::string>& error) override {
    add("value " + shortId(p.id) + " " + c.uuid.uuidString() + " " +
        (value ? joined(hexBytes(*value), " ") : "-") + " " + error.value_or("-"));
  }
  void writeCompleted(const BluetoothPeripheral& p, const BluetoothCharacteristic& c,
                      const std::optional<std::string>& error) override {
    add("written " + shortId(p.id) + " " + c.uuid.uuidString() + " " + error.value_or("-"));
  }

  std::vector<std::string> take() { return std::exchange(lines, {}); }

  std::vector<std::string> lines;

 private:
  void add(std::string line) { lines.push_back(std::move(line)); }
};

class SimulatedRadioTest : public ::testing::Test {
 protected:
  SimulatedRadioTest() {
    bench.radio.add(SimulatedRadio::fitnessMachine(trainer, "Volt"));
    bench.settle();
    log.take();
  }

  BluetoothBench bench;
  EventLog log;
  std::unique_ptr<SimulatedCentral> central = bench.radio.makeCentral(log);
  Uuid trainer = deviceId(1);
  BluetoothCharacteristic controlPoint{BluetoothUUID("1826"), BluetoothUUID("2AD9"), 0x28};
};

TEST_F(SimulatedRadioTest, EventsComeLaterOnTheSchedulerNeverInsideTheCall) {
  central->connect(trainer);
  EXPECT_TRUE(log.lines.empty());
  EXPECT_TRUE(central->isConnected(trainer));
  bench.settle();
  EXPECT_EQ(log.take(), (std::vector<std::string>{"connected 000001"}));

  central->discoverServices(trainer, std::vector{BluetoothUUID("1826"), BluetoothUUID("180D")});
  central->discoverCharacteristics(trainer, BluetoothUUID("1826"));
  central->setNotifyValue(trainer, controlPoint, true);
  central->writeValue(trainer, controlPoint, Data{0x00}, BluetoothCentral::WriteType::withResponse);
  EXPECT_TRUE(log.lines.empty());
  bench.settle();
  // The write's answer comes before the control point's scripted indication.
  EXPECT_EQ(log.take(),
            (std::vector<std::string>{"services 000001 [1826] -", "characteristics 000001 1826 5 -",
                                      "notifying 000001 2AD9 on -", "written 000001 2AD9 -",
                                      "value 000001 2AD9 80 00 01 -"}));
  EXPECT_EQ(central->calls().back(), "write " + trainer.text() + " 2AD9 00 withResponse");

  // Nothing queued reaches a central that is gone.
  central->cancelConnection(trainer);
  central.reset();
  bench.settle();
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(SimulatedRadioTest, ConnectsWaitForReachAndCancelAlwaysReportsOneDisconnect) {
  bench.radio.setInReach(trainer, false);
  central->connect(trainer);
  bench.advance(3600);
  EXPECT_TRUE(log.lines.empty()) << "no time-out";
  EXPECT_TRUE(central->isConnecting(trainer));
  bench.radio.setInReach(trainer, true);
  bench.settle();
  EXPECT_EQ(log.take(), (std::vector<std::string>{"connected 000001"}));

  central->cancelConnection(trainer);  // connected
  central->cancelConnection(trainer);  // idle
  bench.radio.setInReach(trainer, false);
  central->connect(trainer);
  central->cancelConnection(trainer);  // pending
  bench.settle();
  EXPECT_EQ(log.take(), (std::vector<std::string>{"disconnected 000001 -", "disconnected 000001 -",
                                                  "disconnected 000001 -"}));
  bench.radio.setInReach(trainer, true);
  bench.settle();
  EXPECT_TRUE(log.lines.empty()) << "a cancelled attempt stays cancelled";
}

TEST_F(SimulatedRadioTest, ScriptedFaults) {
  auto& faults = bench.radio.peripheral(trainer)->faults;
  faults.connectFailure = "Peer removed pairing information";
  central->connect(trainer);
  bench.settle();
  EXPECT_EQ(log.take(), (std::vector<std::string>{"failed 000001 Peer removed pairing information"}));

  faults.connectFailure.reset();
  faults.connectNeverCompletes = true;
  central->connect(trainer);
  bench.advance(60);
  EXPECT_TRUE(log.lines.empty());
  faults.connectNeverCompletes = false;
  bench.radio.retryPending(trainer);
  bench.settle();
  EXPECT_EQ(log.take(), (std::vector<std::string>{"connected 000001"}));

  faults.serviceDiscoveryFailure = "Unlikely error";
  faults.characteristicDiscoveryFailures[BluetoothUUID("1826")] = "Unlikely error";
  faults.subscribeFailures[BluetoothUUID("2AD9")] = "Not permitted";
  faults.writeFailures[BluetoothUUID("2AD9")] = "Busy";
  central->discoverServices(trainer, std::nullopt);
  central->discoverCharacteristics(trainer, BluetoothUUID("1826"));
  central->setNotifyValue(trainer, controlPoint, true);
  central->writeValue(trainer, controlPoint, Data{0x00}, BluetoothCentral::WriteType::withResponse);
  // A characteristic that can neither notify nor indicate cannot be subscribed.
  central->setNotifyValue(trainer, {BluetoothUUID("1826"), BluetoothUUID("2ACC"), 0x02}, true);
  bench.radio.drop(trainer, std::string("Gone"));
  bench.settle();
  EXPECT_EQ(log.take(),
            (std::vector<std::string>{
                "services 000001 [] Unlikely error", "characteristics 000001 1826 0 Unlikely error",
                "notifying 000001 2AD9 off Not permitted", "written 000001 2AD9 Busy",
                "notifying 000001 2ACC off The request is not supported.", "disconnected 000001 Gone"}));
}

TEST_F(SimulatedRadioTest, PowerOffEndsEverythingAndCentralsShareTheRadio) {
  EventLog otherLog;
  auto other = bench.radio.makeCentral(otherLog);
  bench.settle();
  EXPECT_EQ(other->state(), State::poweredOn);
  otherLog.take();

  bench.radio.peripheral(trainer)->connectedToSystem = false;
  other->connect(trainer);
  bench.settle();
  // Held connected by another central, it is connected to the computer.
  EXPECT_EQ(central->retrieveConnectedPeripherals({BluetoothUUID("1826")}).size(), 1u);
  EXPECT_TRUE(central->retrieveConnectedPeripherals({BluetoothUUID("180D")}).empty());

  central->scanForPeripherals();
  central->connect(trainer);
  bench.radio.setState(State::poweredOff, true);
  EXPECT_EQ(central->state(), State::poweredOn) << "the state changes when it is reported";
  bench.settle();
  EXPECT_EQ(central->state(), State::poweredOff);
  EXPECT_EQ(log.take(), (std::vector<std::string>{"discovered 000001 -60", "connected 000001", "state 4",
                                                  "disconnected 000001 Bluetooth is powered off."}));
  EXPECT_FALSE(central->isScanning());
  EXPECT_TRUE(central->retrievePeripherals(trainer).empty());
  central->connect(trainer);  // ignored while off
  bench.radio.setState(State::poweredOn);
  bench.settle();
  EXPECT_EQ(log.take(), (std::vector<std::string>{"state 5"}));
  EXPECT_EQ(bench.radio.centralsMade(), 2u);
}

}  // namespace
}  // namespace rivok
