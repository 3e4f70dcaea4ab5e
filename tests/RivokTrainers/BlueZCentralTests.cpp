#include "RivokTrainers/BlueZ/BlueZCentral.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RivokPlatform/Time/VirtualTime.hpp"
#include "RivokTrainers/FakeBlueZ.hpp"
#include "Support/HexData.hpp"

namespace rivok {
namespace {

using testing::blueZAddress;
using testing::FakeController;
using testing::FakeGattService;
using testing::hexData;
using Failure = BlueZController::Failure;
using State = BluetoothCentral::State;

class BlueZCentralTest : public ::testing::Test {
 protected:
  BlueZCentralTest() {
    platform->peripheralServices = {{"1826", nullptr}, {"1818", nullptr}};
    central = std::make_unique<BlueZCentral>(platform, scheduler, listener);
    scheduler.advance(0);
    listener.take();
  }

  std::vector<std::string> settle() {
    scheduler.advance(0);
    return listener.take();
  }
  std::vector<std::string> calls() { return std::exchange(platform->calls, {}); }

  /// Connects peripheral 1 and finds the characteristics of 1826.
  FakeGattService& connectWithService(std::vector<BlueZGattService::Characteristic> characteristics) {
    central->connect(trainer);
    platform->controller().onConnected();
    central->discoverCharacteristics(trainer, "1826");
    FakeGattService& service = *platform->controller().services.at("1826");
    service.onDetailsDiscovered(characteristics);
    settle();
    calls();
    return service;
  }

  VirtualClock clock;
  VirtualScheduler scheduler{clock};
  std::shared_ptr<testing::FakeBlueZPlatform> platform = std::make_shared<testing::FakeBlueZPlatform>(clock);
  testing::RecordingListener listener;
  std::unique_ptr<BlueZCentral> central;
  Uuid trainer = peripheralIdFor(blueZAddress(1, true));
};

TEST_F(BlueZCentralTest, ReportsTheRadioAfterMakingAndOnEveryChangeDroppingLinksWhenOff) {
  testing::RecordingListener other;
  platform->radioState = State::unsupported;
  BlueZCentral fresh(platform, scheduler, other);
  EXPECT_TRUE(other.events.empty()) << "never inside the call";
  EXPECT_EQ(fresh.state(), State::unknown);
  scheduler.advance(0);
  EXPECT_EQ(other.take(), (std::vector<std::string>{"state 2"}));
  EXPECT_EQ(fresh.state(), State::unsupported);

  platform->radioState = State::poweredOn;
  central->connect(trainer);
  platform->controller().onConnected();
  settle();
  platform->setRadio(State::poweredOff);
  EXPECT_EQ(settle(), (std::vector<std::string>{"state 4"})) << "links end silently, as the owner expects";
  EXPECT_EQ(central->state(), State::poweredOff);
  EXPECT_TRUE(platform->controllers.empty());
  central->connect(trainer);
  EXPECT_TRUE(platform->controllers.empty()) << "no attempt while off";
}

TEST_F(BlueZCentralTest, TimeOutsAreRetriedQuietlyUntilConnectedOrCancelled) {
  central->connect(trainer);
  EXPECT_EQ(calls(), (std::vector<std::string>{"controller C0:11:22:33:44:01 random", "connect"}));
  for (int attempt = 0; attempt < 3; ++attempt) {
    platform->controller().onError(Failure::timedOut, "timed out");
    EXPECT_TRUE(settle().empty());
    scheduler.advance(BlueZCentral::retryDelay);
    EXPECT_EQ(calls(), (std::vector<std::string>{"controller C0:11:22:33:44:01 random", "connect"}));
  }
  // BlueZ may end an attempt with a disconnect instead: still pending.
  platform->controller().onDisconnected();
  scheduler.advance(BlueZCentral::retryDelay);
  EXPECT_EQ(calls(), (std::vector<std::string>{"controller C0:11:22:33:44:01 random", "connect"}));
  EXPECT_TRUE(listener.take().empty());

  central->cancelConnection(trainer);
  scheduler.advance(10);
  EXPECT_EQ(listener.take(), (std::vector<std::string>{"disconnected -"}));
  EXPECT_EQ(calls(), (std::vector<std::string>{"disconnect"})) << "no attempt after the cancel";

  central->connect(trainer);
  platform->controller().onError(Failure::timedOut, "timed out");
  scheduler.advance(BlueZCentral::retryDelay);
  platform->controller().onConnected();
  EXPECT_EQ(settle(), (std::vector<std::string>{"connected"}));
}

TEST_F(BlueZCentralTest, CancelGivesExactlyOneDisconnectWhateverQtEmits) {
  struct Case {
    const char* name;
    bool connectFirst;
    bool qtEmits;
  };
  for (const Case& c :
       {Case{"connecting, Qt silent", false, false}, Case{"connecting, Qt emits", false, true},
        Case{"connected, Qt silent", true, false}, Case{"connected, Qt emits", true, true}}) {
    SCOPED_TRACE(c.name);
    platform->emitsOnDisconnect = c.qtEmits;
    central->connect(trainer);
    if (c.connectFirst) platform->controller().onConnected();
    settle();
    FakeController* old = &platform->controller();
    central->cancelConnection(trainer);
    if (!platform->controllers.empty() && platform->controllers.back() == old) {
      old->onDisconnected();  // a late signal before the controller is freed
      old->onError(Failure::other, "late");
    }
    scheduler.advance(5);
    EXPECT_EQ(listener.take(), (std::vector<std::string>{"disconnected -"}));
    EXPECT_TRUE(platform->controllers.empty());
  }
  // Idle: the contract still promises the one event.
  central->cancelConnection(trainer);
  EXPECT_EQ(settle(), (std::vector<std::string>{"disconnected -"}));
}

TEST_F(BlueZCentralTest, AnUnknownDeviceIsScannedForThenTriedAgain) {
  central->connect(trainer);
  calls();
  platform->controller().onError(Failure::unknownDevice, "unknown");
  EXPECT_TRUE(platform->scanner->running);
  BlueZScanReport other{blueZAddress(2, true), "Other", {}, -50, false};
  platform->scanner->onReport(other);
  scheduler.advance(5);
  EXPECT_TRUE(calls().empty());
  BlueZScanReport seen{blueZAddress(1, true), "KICKR", {}, -60, false};
  platform->scanner->onReport(seen);
  EXPECT_TRUE(calls().empty()) << "never inside the scan's own signal";
  scheduler.advance(BlueZCentral::retryDelay);
  EXPECT_EQ(calls(), (std::vector<std::string>{"controller C0:11:22:33:44:01 random", "connect"}));
  EXPECT_FALSE(platform->scanner->running) << "the wait's scan ends once seen";
  EXPECT_TRUE(listener.take().empty());
  platform->controller().onConnected();
  EXPECT_EQ(settle(), (std::vector<std::string>{"connected"}));
  EXPECT_EQ(central->retrievePeripherals(trainer).at(0).name, "KICKR");
}

TEST_F(BlueZCentralTest, OtherFailuresAndLostConnectionsAreReportedWithTheirText) {
  central->connect(trainer);
  platform->controller().onError(Failure::other, "Authorization failed");
  scheduler.advance(5);
  EXPECT_EQ(listener.take(), (std::vector<std::string>{"failed Authorization failed"}));
  EXPECT_TRUE(platform->controllers.empty()) << "no retry";

  central->connect(trainer);
  platform->controller().onConnected();
  central->discoverServices(trainer, std::nullopt);
  platform->controller().onError(Failure::other, "The remote device closed the connection.");
  platform->controller().onDisconnected();
  EXPECT_EQ(settle(),
            (std::vector<std::string>{"connected", "services error The remote device closed the connection.",
                                      "disconnected The remote device closed the connection."}));

  central->connect(Uuid::random());
  EXPECT_EQ(settle(), (std::vector<std::string>{"failed The specified device is unknown."}));
}

TEST_F(BlueZCentralTest, ServicesAskedForAreReportedInThePlatformsOrder) {
  central->connect(trainer);
  platform->controller().onConnected();
  settle();
  for (auto wanted : {std::optional<std::vector<BluetoothUUID>>({"1818", "1826"}),
                      std::optional<std::vector<BluetoothUUID>>()}) {
    central->discoverServices(trainer, wanted);
    for (const char* found : {"1800", "1826", "180A", "1818"}) platform->controller().onServiceFound(found);
    platform->controller().onDiscoveryFinished();
  }
  EXPECT_EQ(settle(), (std::vector<std::string>{"services 1826 1818", "services 1800 1826 180A 1818"}));
}

TEST_F(BlueZCentralTest, CharacteristicDiscoveryReportsEachServiceOrItsError) {
  central->connect(trainer);
  platform->controller().onConnected();
  central->discoverCharacteristics(trainer, "1826");
  central->discoverCharacteristics(trainer, "1818");
  central->discoverCharacteristics(trainer, "180D");
  EXPECT_EQ(calls(), (std::vector<std::string>{"controller C0:11:22:33:44:01 random", "connect",
                                               "1826 discoverDetails", "1818 discoverDetails"}));
  platform->controller().services.at("1826")->onDetailsDiscovered(
      {{"2AD2", 0x10, true}, {"2AD9", 0x28, true}});
  platform->controller().services.at("1818")->onError("Reading the characteristic failed.");
  EXPECT_EQ(settle(), (std::vector<std::string>{
                          "connected", "characteristics 180D error The service was not found on the device.",
                          "characteristics 1826 2AD2 2AD9",
                          "characteristics 1818 error Reading the characteristic failed."}));
}

TEST_F(BlueZCentralTest, NotificationsWriteTheConfigurationForWhatTheCharacteristicDoes) {
  FakeGattService& service = connectWithService({{"2AD2", BluetoothCharacteristic::notify, true},
                                                 {"2AD9", BluetoothCharacteristic::indicate, true},
                                                 {"2A63", 0x30, true},
                                                 {"2ACC", BluetoothCharacteristic::notify, false}});
  for (const char* c : {"2AD2", "2AD9", "2A63"}) central->setNotifyValue(trainer, {"1826", c, 0}, true);
  central->setNotifyValue(trainer, {"1826", "2AD2", 0}, false);
  central->setNotifyValue(trainer, {"1826", "2ACC", 0}, true);
  EXPECT_EQ(calls(), (std::vector<std::string>{"configure 2AD2 01 00", "configure 2AD9 02 00",
                                               "configure 2A63 01 00", "configure 2AD2 00 00"}));
  service.onClientConfigurationWritten("2AD9", hexData("02 00"));
  service.onClientConfigurationWritten("2AD2", hexData("00 00"));
  EXPECT_EQ(settle(), (std::vector<std::string>{
                          "notifying 2ACC off error The characteristic does not support notifications.",
                          "notifying 2AD9 on", "notifying 2AD2 off"}));
}

TEST_F(BlueZCentralTest, AServiceErrorIsChargedToTheOldestWaitingOperation) {
  FakeGattService& service = connectWithService(
      {{"2AD2", BluetoothCharacteristic::notify, true}, {"2AD9", 0x0C, true}, {"2A63", 0x22, true}});
  central->readValue(trainer, {"1826", "2A63", 0});
  central->writeValue(trainer, {"1826", "2AD9", 0}, hexData("00"),
                      BluetoothCentral::WriteType::withoutResponse);
  central->writeValue(trainer, {"1826", "2AD9", 0}, hexData("05 C8 00"),
                      BluetoothCentral::WriteType::withResponse);
  central->setNotifyValue(trainer, {"1826", "2AD2", 0}, true);
  central->readValue(trainer, {"1826", "2A63", 0});
  EXPECT_EQ(calls(), (std::vector<std::string>{"read 2A63", "write 2AD9 00 withoutResponse",
                                               "write 2AD9 05 c8 00 withResponse", "configure 2AD2 01 00",
                                               "read 2A63"}));
  service.onRead("2A63", hexData("01"));
  service.onChanged("2AD2", hexData("44 02"));
  service.onError("Writing the characteristic failed.");
  service.onError("Writing the descriptor failed.");
  service.onRead("2A63", hexData("02"));
  service.onError("stray");  // nothing waits: dropped
  EXPECT_EQ(settle(),
            (std::vector<std::string>{
                "value 2A63 01", "value 2AD2 44 02", "written 2AD9 error Writing the characteristic failed.",
                "notifying 2AD2 off error Writing the descriptor failed.", "value 2A63 02"}));

  // A write without response ends in nothing, even if the stack confirms it.
  central->writeValue(trainer, {"1826", "2AD9", 0}, hexData("01"),
                      BluetoothCentral::WriteType::withoutResponse);
  service.onWritten("2AD9", hexData("01"));
  central->writeValue(trainer, {"1826", "2AD9", 0}, hexData("02"), BluetoothCentral::WriteType::withResponse);
  service.onWritten("2AD9", hexData("02"));
  EXPECT_EQ(settle(), (std::vector<std::string>{"written 2AD9"}));
}

TEST_F(BlueZCentralTest, OperationsOnUnknownCharacteristicsFailWithoutJoiningTheQueue) {
  FakeGattService& service = connectWithService({{"2AD9", BluetoothCharacteristic::write, true}});
  central->readValue(trainer, {"1826", "2A00", 0});
  central->writeValue(trainer, {"1826", "2A01", 0}, hexData("01"), BluetoothCentral::WriteType::withResponse);
  central->writeValue(trainer, {"1826", "2AD9", 0}, hexData("01"), BluetoothCentral::WriteType::withResponse);
  service.onError("Writing the characteristic failed.");
  EXPECT_EQ(settle(),
            (std::vector<std::string>{"value 2A00 error The characteristic was not found in the service.",
                                      "written 2A01 error The characteristic was not found in the service.",
                                      "written 2AD9 error Writing the characteristic failed."}));
  central->cancelConnection(trainer);
  settle();
  calls();
  central->readValue(trainer, {"1826", "2AD9", 0});
  EXPECT_TRUE(calls().empty()) << "nothing on a peripheral that is not connected";
}

TEST_F(BlueZCentralTest, CentralsShareOneScanAndSignalOnlyUpdatesAreThinned) {
  testing::RecordingListener otherListener;
  BlueZCentral other(platform, scheduler, otherListener);
  settle();
  otherListener.take();
  central->scanForPeripherals();
  other.scanForPeripherals();
  EXPECT_EQ(platform->scanner->starts, 1);

  auto report = [&](int rssi, bool signalOnly) {
    platform->scanner->onReport({blueZAddress(7), "Strap", {}, rssi, signalOnly});
  };
  report(-70, false);
  scheduler.advance(0.5);
  report(-69, true);  // within the second: dropped
  scheduler.advance(0.6);
  report(-68, true);
  report(-67, false);  // a real change always goes out
  scheduler.advance(0);
  const std::vector<std::string> expected{"discovered Strap -70", "discovered Strap -68",
                                          "discovered Strap -67"};
  EXPECT_EQ(listener.take(), expected);
  EXPECT_EQ(otherListener.take(), expected);

  // A scan asked for again hears the devices of the running scan at once.
  other.scanForPeripherals();
  scheduler.advance(0);
  EXPECT_EQ(otherListener.take(), (std::vector<std::string>{"discovered Strap -67"}));
  EXPECT_TRUE(listener.take().empty());

  central->stopScan();
  EXPECT_TRUE(platform->scanner->running);
  report(-60, false);
  scheduler.advance(0);
  EXPECT_TRUE(listener.take().empty());
  EXPECT_EQ(otherListener.take().size(), 1u);
  other.stopScan();
  EXPECT_FALSE(platform->scanner->running);
  EXPECT_EQ(platform->scanner->starts, 1);
}

TEST_F(BlueZCentralTest, RetrievesConnectedDevicesFromBlueZAndKnownIdsWithoutAScan) {
  platform->records = {{blueZAddress(3), "Strap", true, {"180D"}},
                       {blueZAddress(4), std::nullopt, false, {"1826"}},
                       {blueZAddress(5, true), "KICKR", true, {"1800", "1826", "1818"}}};
  const auto found = central->retrieveConnectedPeripherals({"1826", "1818"});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], (BluetoothPeripheral{peripheralIdFor(blueZAddress(5, true)), "KICKR"}));

  EXPECT_EQ(central->retrievePeripherals(trainer).size(), 1u);
  EXPECT_TRUE(central->retrievePeripherals(Uuid::random()).empty());
}

}  // namespace
}  // namespace rivok
