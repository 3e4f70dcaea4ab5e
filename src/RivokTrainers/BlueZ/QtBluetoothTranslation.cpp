#include "RivokTrainers/BlueZ/QtBluetoothTranslation.hpp"

#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QBluetoothUuid>
#include <QLowEnergyCharacteristic>
#include <QLowEnergyController>
#include <QLowEnergyService>

#include <algorithm>
#include <cstdio>

namespace rivok {

BluetoothUUID canonicalUuid(const QBluetoothUuid& uuid) {
  bool isShort = false;
  const quint16 shortId = uuid.toUInt16(&isShort);
  if (isShort) {
    char text[5];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(shortId));
    return BluetoothUUID(text);
  }
  return BluetoothUUID(uuid.toString(QUuid::WithoutBraces).toUpper().toStdString());
}

std::optional<Data> manufacturerDataWithCompanyId(
    const std::vector<std::pair<std::uint16_t, Data>>& entries) {
  if (entries.empty()) return std::nullopt;
  const auto lowest = std::min_element(entries.begin(), entries.end(),
                                       [](const auto& a, const auto& b) { return a.first < b.first; });
  Data out{static_cast<std::uint8_t>(lowest->first & 0xFF), static_cast<std::uint8_t>(lowest->first >> 8)};
  out.insert(out.end(), lowest->second.begin(), lowest->second.end());
  return out;
}

BlueZScanReport scanReportFrom(const QBluetoothDeviceInfo& info, bool randomAddress, unsigned updatedFields) {
  BlueZScanReport report;
  report.address =
      BlueZAddress::parse(info.address().toString().toStdString(), randomAddress).value_or(BlueZAddress{});
  report.address.random = randomAddress;
  if (!info.name().isEmpty()) {
    report.name = info.name().toStdString();
    report.advertisement.localName = report.name;
  }
  for (const QBluetoothUuid& service : info.serviceUuids()) {
    BluetoothUUID canonical = canonicalUuid(service);
    const auto& list = report.advertisement.serviceUUIDs;
    if (std::find(list.begin(), list.end(), canonical) == list.end()) {
      report.advertisement.serviceUUIDs.push_back(std::move(canonical));
    }
  }
  std::vector<std::pair<std::uint16_t, Data>> entries;
  const QMultiHash<quint16, QByteArray> data = info.manufacturerData();
  for (auto it = data.cbegin(); it != data.cend(); ++it) {
    entries.emplace_back(it.key(), Data(it.value().begin(), it.value().end()));
  }
  report.advertisement.manufacturerData = manufacturerDataWithCompanyId(entries);
  report.rssi = info.rssi();
  report.signalOnly = updatedFields == static_cast<unsigned>(QBluetoothDeviceInfo::Field::RSSI);
  return report;
}

std::uint8_t propertyBits(unsigned qtProperties) {
  // Qt's property flags are the GATT property bits themselves.
  return static_cast<std::uint8_t>(qtProperties & 0xFF);
}

BluetoothCentral::State radioStateFor(bool adapterValid, int hostMode) {
  if (!adapterValid) return BluetoothCentral::State::unsupported;
  return hostMode == QBluetoothLocalDevice::HostPoweredOff ? BluetoothCentral::State::poweredOff
                                                           : BluetoothCentral::State::poweredOn;
}

std::pair<BlueZController::Failure, std::string> controllerFailureFor(int qtError) {
  using Failure = BlueZController::Failure;
  switch (qtError) {
    case QLowEnergyController::UnknownRemoteDeviceError:
      return {Failure::unknownDevice, "The remote device is not known to the Bluetooth service yet."};
    case QLowEnergyController::ConnectionError:
      // BlueZ reports its page time-out (the peripheral out of reach) as a
      // connection error.
      return {Failure::timedOut, "The connection attempt timed out."};
    case QLowEnergyController::RemoteHostClosedError:
      return {Failure::other, "The remote device closed the connection."};
    case QLowEnergyController::NetworkError:
      return {Failure::other, "Reading from or writing to the device failed."};
    case QLowEnergyController::InvalidBluetoothAdapterError:
      return {Failure::other, "The Bluetooth adapter of this computer could not be found."};
    case QLowEnergyController::AuthorizationError:
      return {Failure::other, "The device refused the connection: it needs pairing or authentication."};
    case QLowEnergyController::MissingPermissionsError:
      return {Failure::other, "This computer does not allow the application to use Bluetooth."};
    default:
      return {Failure::other, "An unknown Bluetooth error occurred."};
  }
}

std::string serviceErrorText(int qtError) {
  switch (qtError) {
    case QLowEnergyService::OperationError:
      return "The operation is not possible in the service's current state.";
    case QLowEnergyService::CharacteristicWriteError:
      return "Writing the characteristic failed.";
    case QLowEnergyService::DescriptorWriteError:
      return "Writing the descriptor failed.";
    case QLowEnergyService::CharacteristicReadError:
      return "Reading the characteristic failed.";
    case QLowEnergyService::DescriptorReadError:
      return "Reading the descriptor failed.";
    default:
      return "An unknown error occurred on the service.";
  }
}

}  // namespace rivok
