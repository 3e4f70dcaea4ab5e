#include "RivokTrainers/Bluetooth/BLEManager.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "RivokTrainers/BluetoothBench.hpp"

namespace rivok {
namespace {

using testing::BluetoothBench;
using testing::deviceId;
using State = BluetoothCentral::State;

// An advertiser with the given name and services, and nothing to connect to.
SimulatedRadio::Peripheral advertiser(int n, std::optional<std::string> localName,
                                      std::vector<BluetoothUUID> services, int rssi = -60,
                                      std::optional<std::string> ownName = std::nullopt) {
  SimulatedRadio::Peripheral p;
  p.id = deviceId(n);
  p.name = std::move(ownName);
  p.advertisement.localName = std::move(localName);
  p.advertisement.serviceUUIDs = std::move(services);
  p.rssi = rssi;
  return p;
}

class ScanTest : public ::testing::Test {
 protected:
  explicit ScanTest(std::vector<std::string> switches = {}, State state = State::poweredOn)
      : bench(std::move(switches), state) {}

  std::vector<std::string> deviceNames() const {
    std::vector<std::string> names;
    for (const auto& d : ble.devices()) names.push_back(d.name);
    return names;
  }
  const BLEManager::Device* device(const Uuid& id) const {
    for (const auto& d : ble.devices()) {
      if (d.id == id) return &d;
    }
    return nullptr;
  }
  const BLEManager::Device* device(int n) const { return device(deviceId(n)); }

  BluetoothBench bench;
  BLEManager ble{bench.environment(), bench.radio.factory()};
};

TEST_F(ScanTest, BluetoothFollowsTheRadioState) {
  const std::pair<State, BLEManager::Bluetooth> cases[] = {
      {State::unknown, BLEManager::Bluetooth::starting},
      {State::resetting, BLEManager::Bluetooth::starting},
      {State::unsupported, BLEManager::Bluetooth::unsupported},
      {State::unauthorized, BLEManager::Bluetooth::notAllowed},
      {State::poweredOff, BLEManager::Bluetooth::off},
      {State::poweredOn, BLEManager::Bluetooth::on},
      {static_cast<State>(42), BLEManager::Bluetooth::starting},
  };
  for (const auto& [state, bluetooth] : cases) EXPECT_EQ(BLEManager::bluetoothFrom(state), bluetooth);

  // No central, no report: the manager says "starting" until the radio answers.
  EXPECT_EQ(ble.bluetooth(), BLEManager::Bluetooth::starting);
  EXPECT_EQ(bench.radio.centralsMade(), 0u);
  ble.activate();
  bench.settle();
  EXPECT_EQ(ble.bluetooth(), BLEManager::Bluetooth::on);
  EXPECT_TRUE(bench.central().calls().empty()) << "activating does not scan";
}

TEST_F(ScanTest, DiscoveryFilters) {
  struct Case {
    const char* what;
    SimulatedRadio::Peripheral peripheral;
    bool showAll;
    std::optional<std::string> listedAs;  // none: not listed
  };
  const BluetoothUUID wahooAdvert("A026EE0B-0A7D-4AB3-97FA-F1500F9FEB8B");
  const Case cases[] = {
      {"heart rate", advertiser(1, "HRM", {BluetoothUUID("180D")}), false, "HRM"},
      {"unnamed unknown", advertiser(2, std::nullopt, {BluetoothUUID("FE59")}), true, std::nullopt},
      {"named unknown, all off", advertiser(3, "Lamp", {}), false, std::nullopt},
      {"named unknown, all on", advertiser(4, "Lamp", {}), true, "Lamp"},
      {"driver's name", advertiser(5, "Wattbike ATOM 123", {}), false, "Wattbike ATOM 123"},
      {"never connect, even with FTMS", advertiser(6, "ATOMSHIFTER", {BluetoothUUID("1826")}), true,
       std::nullopt},
      {"maker protocol", advertiser(7, std::nullopt, {wahooAdvert}), false, "Unknown"},
      {"peripheral's own name", advertiser(8, std::nullopt, {BluetoothUUID("1818")}, -60, "Own"), false,
       "Own"},
  };
  for (const Case& c : cases) {
    ble.setShowAllDevices(c.showAll);
    bench.radio.add(c.peripheral);
    ble.startScan();
    bench.settle();
    const BLEManager::Device* listed = device(c.peripheral.id);
    if (c.listedAs) {
      ASSERT_NE(listed, nullptr) << c.what;
      EXPECT_EQ(listed->name, *c.listedAs) << c.what;
    } else {
      EXPECT_EQ(listed, nullptr) << c.what;
    }
  }
  EXPECT_TRUE(device(1)->hasHR && !device(1)->hasFTMS && !device(1)->isTrainer());
  EXPECT_TRUE(device(7)->hasPower && device(7)->isTrainer());
  EXPECT_TRUE(device(5)->isTrainer());

  // Switching the choice off later removes nothing.
  ble.setShowAllDevices(false);
  EXPECT_NE(device(4), nullptr);
}

TEST_F(ScanTest, FlagsNeverReturnToFalseAndTheListSortsTrainersFirstByStrength) {
  int changes = 0;
  QObject::connect(&ble, &BLEManager::devicesChanged, [&] { ++changes; });
  ble.startScan();
  bench.radio.add(advertiser(1, "Lamp", {BluetoothUUID("180D")}, -40));
  bench.radio.add(advertiser(2, "Slow", {BluetoothUUID("1818")}, -80));
  bench.radio.add(advertiser(3, "Fast", {BluetoothUUID("1826")}, -60));
  bench.radio.add(advertiser(4, "Atom", {}, -90));
  bench.settle();
  EXPECT_EQ(deviceNames(), (std::vector<std::string>{"Fast", "Slow", "Atom", "Lamp"}));

  auto& slow = *bench.radio.peripheral(deviceId(2));
  slow.advertisement = {"Slow 2", {BluetoothUUID("1826")}, std::nullopt};
  slow.rssi = -50;
  bench.radio.advertise(slow.id);
  bench.settle();
  EXPECT_EQ(deviceNames(), (std::vector<std::string>{"Slow 2", "Fast", "Atom", "Lamp"}));
  EXPECT_TRUE(device(2)->hasPower && device(2)->hasFTMS);
  EXPECT_EQ(device(2)->rssi, -50);

  // The same advertisement again still tells observers: the list is updated in place.
  const int before = changes;
  bench.radio.advertise(slow.id);
  bench.settle();
  EXPECT_EQ(changes, before + 1);
}

TEST_F(ScanTest, DevicesHeldByTheComputerAreListedPastTheFilters) {
  auto held = SimulatedRadio::fitnessMachine(deviceId(1), "");
  held.name.reset();
  held.advertising = false;
  held.connectedToSystem = true;
  bench.radio.add(held);
  auto refused = SimulatedRadio::heartRateStrap(deviceId(2), "ATOMSHIFTER");
  refused.connectedToSystem = true;
  bench.radio.add(refused);
  ble.startScan();
  bench.settle();
  ASSERT_EQ(ble.devices().size(), 2u);
  const auto& trainer = *device(1);
  EXPECT_EQ(trainer.name, "Connected device");
  EXPECT_EQ(trainer.rssi, 0);
  EXPECT_TRUE(trainer.hasFTMS && trainer.hasPower && !trainer.hasHR);
  EXPECT_EQ(device(2)->name, "ATOMSHIFTER");  // advertised, it would be refused
  EXPECT_EQ(bench.central().callsStartingWith("retrieveConnected"),
            (std::vector<std::string>{"retrieveConnected 1826", "retrieveConnected 1818",
                                      "retrieveConnected 180D"}));
}

TEST_F(ScanTest, TheLookTimerRunsFifteenSecondsFromTheScanThatStartedIt) {
  ble.startScan();
  bench.settle();
  EXPECT_TRUE(ble.isScanning());
  bench.advance(10);
  ble.startScan();  // again: no new timer
  bench.advance(5);
  EXPECT_TRUE(ble.lookedAWhile());
  ble.startScan();
  EXPECT_TRUE(ble.lookedAWhile());

  ble.stopScan();
  EXPECT_FALSE(ble.lookedAWhile());
  EXPECT_FALSE(ble.isScanning());
  ble.startScan();
  bench.advance(14.9);
  EXPECT_FALSE(ble.lookedAWhile());
  bench.advance(0.1);
  EXPECT_TRUE(ble.lookedAWhile());
}

TEST_F(ScanTest, TheRadioGoingOffMidScanKeepsTheOldTimer) {
  struct Case {
    double offFor;        // s, from 10 s into the scan
    bool lookedAtTwenty;  // looked a while, 20 s into the scan
  };
  const Case cases[] = {{2, true}, {8, false}};
  for (const Case& c : cases) {
    BluetoothBench local;
    BLEManager manager(local.environment(), local.radio.factory());
    manager.startScan();
    local.settle();
    local.advance(10);
    local.radio.setState(State::poweredOff);
    local.settle();
    EXPECT_FALSE(manager.isScanning());
    local.advance(c.offFor);
    local.radio.setState(State::poweredOn);
    local.settle();
    EXPECT_TRUE(manager.isScanning()) << "the wanted scan resumes";
    local.advance(10 - c.offFor);
    EXPECT_EQ(manager.lookedAWhile(), c.lookedAtTwenty) << c.offFor;
    local.advance(100);
    EXPECT_EQ(manager.lookedAWhile(), c.lookedAtTwenty) << "no second timer";
  }
}

class ScanRadioOffTest : public ScanTest {
 protected:
  ScanRadioOffTest() : ScanTest({}, State::poweredOff) {}
};

TEST_F(ScanRadioOffTest, AScanWantedWhileOffStartsWithThePower) {
  ble.startScan();
  bench.settle();
  EXPECT_FALSE(ble.isScanning());
  bench.advance(30);
  EXPECT_FALSE(ble.lookedAWhile());
  bench.radio.setState(State::poweredOn);
  bench.settle();
  EXPECT_TRUE(ble.isScanning());
  bench.advance(15);
  EXPECT_TRUE(ble.lookedAWhile());
}

TEST_F(ScanTest, TheLogKeepsFortyStampedLines) {
  int changes = 0;
  QObject::connect(&ble, &BLEManager::logChanged, [&] { ++changes; });
  bench.advance(3723);  // 01:02:03 on the virtual wall clock
  for (int i = 1; i <= 41; ++i) ble.log("line " + std::to_string(i));
  ASSERT_EQ(ble.log().size(), 40u);
  EXPECT_EQ(ble.log().front(), "01:02:03 line 2");
  EXPECT_EQ(ble.log().back(), "01:02:03 line 41");
  EXPECT_EQ(changes, 41);
  EXPECT_TRUE(bench.lines.empty()) << "the log is not printed";
}

class BleLogScanTest : public ScanTest {
 protected:
  BleLogScanTest() : ScanTest({"-rivok-blelog", "-rivok-blelog-shifter"}) {}
};

TEST_F(BleLogScanTest, EveryAdvertiserIsPrintedOnceBeforeTheFilters) {
  ble.activate();
  bench.settle();  // the radio is on: the switch starts the scan by itself
  EXPECT_TRUE(ble.isScanning());
  auto maker = advertiser(1, std::nullopt, {});
  maker.advertisement.manufacturerData = Data{0x01, 0x02, 0xFF};
  bench.radio.add(maker);
  bench.radio.add(advertiser(2, "Strap", {BluetoothUUID("180D"), BluetoothUUID("1818")}, -71));
  bench.radio.advertise(deviceId(1));
  bench.settle();
  EXPECT_EQ(bench.lines, (std::vector<std::string>{
                             "[ble] seen \"?\" 00000000 rssi -60 services [] maker 01 02 ff",
                             "[ble] seen \"Strap\" 00000000 rssi -71 services [\"180D\", \"1818\"] maker -",
                         }));

  // Named like a handlebar controller: connected only to log its traffic.
  bench.lines.clear();
  bench.radio.add(advertiser(3, "Zwift Click", {}, -60, "Zwift Click"));
  bench.settle();
  EXPECT_THAT(bench.lines, ::testing::Contains("[ble] connecting to \"Zwift Click\" to log it"));
  EXPECT_THAT(bench.lines, ::testing::Contains("[ble] connected to \"Zwift Click\""));
  EXPECT_EQ(bench.central().callsStartingWith("connect"),
            (std::vector<std::string>{"connect " + deviceId(3).text()}));
}

}  // namespace
}  // namespace rivok
