#include "RivokTrainers/BlueZ/QtBluetoothTranslation.hpp"

#include <QBluetoothAddress>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QBluetoothUuid>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLowEnergyCharacteristic>
#include <QLowEnergyController>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RivokTrainers/BlueZ/BlueZBackend.hpp"
#include "RivokTrainers/BlueZ/QtBluetoothPlatform.hpp"
#include "RivokTrainers/FakeBlueZ.hpp"
#include "RivokTrainers/Qt/QtScheduler.hpp"
#include "Support/HexData.hpp"

namespace rivok {
namespace {

using testing::hexData;

QBluetoothDeviceInfo shifterInfo() {
  QBluetoothDeviceInfo info(QBluetoothAddress(QStringLiteral("F1:E2:D3:C4:B5:A6")), QStringLiteral("Shifter"),
                            0);
  info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
  info.setServiceUuids({QBluetoothUuid(quint16(0x1826)),
                        QBluetoothUuid(QStringLiteral("0000180d-0000-1000-8000-00805f9b34fb")),
                        QBluetoothUuid(QStringLiteral("a026ee0d-0a7d-4ab3-97fa-f1500f9feb8b")),
                        QBluetoothUuid(quint32(0x00012345))});
  info.setManufacturerData(0x0F00, QByteArray::fromHex("ff"));
  info.setManufacturerData(0x094A, QByteArray::fromHex("0102"));
  info.setRssi(-67);
  return info;
}

TEST(BlueZTranslationTest, ScanReportsCarryCanonicalServicesAndTheCompanyIdBeforeTheData) {
  const BlueZScanReport report = scanReportFrom(shifterInfo(), true, 0);
  EXPECT_EQ(report.address, *BlueZAddress::parse("f1:e2:d3:c4:b5:a6", true));
  EXPECT_EQ(report.name, "Shifter");
  EXPECT_EQ(report.advertisement.localName, "Shifter");
  EXPECT_EQ(report.advertisement.serviceUUIDs,
            (std::vector<BluetoothUUID>{"1826", "180D", "A026EE0D-0A7D-4AB3-97FA-F1500F9FEB8B",
                                        "00012345-0000-1000-8000-00805F9B34FB"}));
  EXPECT_EQ(report.advertisement.manufacturerData, hexData("4A 09 01 02")) << "the lowest company id";
  EXPECT_EQ(report.rssi, -67);
  EXPECT_FALSE(report.signalOnly);

  using Field = QBluetoothDeviceInfo::Field;
  EXPECT_TRUE(scanReportFrom(shifterInfo(), true, static_cast<unsigned>(Field::RSSI)).signalOnly);
  EXPECT_FALSE(
      scanReportFrom(shifterInfo(), true,
                     static_cast<unsigned>(
                         QBluetoothDeviceInfo::Fields(Field::RSSI).setFlag(Field::ManufacturerData).toInt()))
          .signalOnly);

  QBluetoothDeviceInfo bare(QBluetoothAddress(QStringLiteral("00:00:00:00:00:01")), QString(), 0);
  const BlueZScanReport nothing = scanReportFrom(bare, false, 0);
  EXPECT_EQ(nothing.name, std::nullopt);
  EXPECT_EQ(nothing.advertisement, BluetoothAdvertisement{});
}

TEST(BlueZTranslationTest, ManufacturerDataTakesTheLowestCompanyIdLittleEndian) {
  EXPECT_EQ(manufacturerDataWithCompanyId({}), std::nullopt);
  EXPECT_EQ(manufacturerDataWithCompanyId({{0x094A, {}}}), hexData("4A 09"))
      << "an empty payload keeps the id";
  EXPECT_EQ(manufacturerDataWithCompanyId({{0xFFFF, hexData("01")}, {0x0001, hexData("AA BB")}}),
            hexData("01 00 AA BB"));
}

TEST(BlueZTranslationTest, PropertyBitsAreTheGattBits) {
  using P = QLowEnergyCharacteristic;
  struct Case {
    QLowEnergyCharacteristic::PropertyTypes qt;
    std::uint8_t bits;
  };
  for (const Case& c :
       {Case{P::Read | P::Notify, BluetoothCharacteristic::read | BluetoothCharacteristic::notify},
        Case{P::Write | P::WriteNoResponse,
             BluetoothCharacteristic::write | BluetoothCharacteristic::writeWithoutResponse},
        Case{P::Indicate, BluetoothCharacteristic::indicate}, Case{P::Unknown, 0}}) {
    EXPECT_EQ(propertyBits(static_cast<unsigned>(c.qt.toInt())), c.bits);
  }
}

TEST(BlueZTranslationTest, PeripheralIdsRoundTripAddressAndType) {
  for (bool random : {false, true}) {
    const BlueZAddress address = *BlueZAddress::parse("C0:FF:EE:00:12:AB", random);
    const Uuid id = peripheralIdFor(address);
    EXPECT_EQ(id.text(),
              random ? "52495600-B1E0-8000-8001-C0FFEE0012AB" : "52495600-B1E0-8000-8000-C0FFEE0012AB");
    EXPECT_EQ(blueZAddressFor(id), address);
    EXPECT_EQ(blueZAddressFor(*Uuid::parse(id.text())), address) << "survives the saved text";
  }
  EXPECT_EQ(blueZAddressFor(*Uuid::parse("52495600-B1E0-8000-8002-C0FFEE0012AB")), std::nullopt)
      << "no such address type";
  EXPECT_EQ(blueZAddressFor(*Uuid::parse("12345678-B1E0-8000-8000-C0FFEE0012AB")), std::nullopt);
  EXPECT_EQ(BlueZAddress::parse("C0:FF:EE:00:12", false), std::nullopt);
  EXPECT_EQ(BlueZAddress::parse("C0-FF-EE-00-12-AB", false), std::nullopt);
}

TEST(BlueZTranslationTest, RadioStatesAndControllerFailures) {
  using State = BluetoothCentral::State;
  EXPECT_EQ(radioStateFor(false, QBluetoothLocalDevice::HostConnectable), State::unsupported);
  EXPECT_EQ(radioStateFor(true, QBluetoothLocalDevice::HostPoweredOff), State::poweredOff);
  EXPECT_EQ(radioStateFor(true, QBluetoothLocalDevice::HostConnectable), State::poweredOn);
  EXPECT_EQ(radioStateFor(true, QBluetoothLocalDevice::HostDiscoverable), State::poweredOn);

  using Failure = BlueZController::Failure;
  EXPECT_EQ(controllerFailureFor(QLowEnergyController::ConnectionError).first, Failure::timedOut);
  EXPECT_EQ(controllerFailureFor(QLowEnergyController::UnknownRemoteDeviceError).first,
            Failure::unknownDevice);
  for (auto error : {QLowEnergyController::RemoteHostClosedError, QLowEnergyController::AuthorizationError,
                     QLowEnergyController::UnknownError}) {
    const auto [failure, text] = controllerFailureFor(error);
    EXPECT_EQ(failure, Failure::other);
    EXPECT_FALSE(text.empty());
  }
}

// The real radio, as far as this machine has one: CI machines have no
// adapter and often no system bus, and the backend must say "unsupported"
// rather than hang.
TEST(BlueZRealRadioTest, WithoutAnAdapterTheCentralReportsUnsupportedWithoutBlocking) {
  int argc = 1;
  char name[6] = "rivok";
  char* argv[2] = {name, nullptr};
  QCoreApplication app{argc, argv};
  QtScheduler scheduler;
  testing::RecordingListener listener;

  QElapsedTimer elapsed;
  elapsed.start();
  std::unique_ptr<BluetoothCentral> central = blueZCentralFactory(scheduler)(listener);
  const auto connected = central->retrieveConnectedPeripherals({"1826"});
  QDeadlineTimer deadline(5000);
  while (listener.events.empty() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_LT(elapsed.elapsed(), 5000);
  ASSERT_FALSE(listener.events.empty()) << "the state is reported soon after making";
  if (central->state() != BluetoothCentral::State::unsupported) {
    GTEST_SKIP() << "this machine has a Bluetooth adapter; the no-adapter path is not exercised here";
  }
  EXPECT_EQ(listener.events, (std::vector<std::string>{"state 2"}));
  central->scanForPeripherals();
  central->connect(peripheralIdFor(*BlueZAddress::parse("C0:FF:EE:00:12:AB", false)));
  central.reset();
  QCoreApplication::processEvents();
  EXPECT_EQ(listener.events.size(), 1u) << "nothing after the central is gone";
  (void)connected;
}

}  // namespace
}  // namespace rivok
