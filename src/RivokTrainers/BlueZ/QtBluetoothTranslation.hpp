#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokTrainers/BlueZ/BlueZBackend.hpp"
#include "RivokTrainers/Bluetooth/BluetoothCentral.hpp"
#include "RivokTrainers/BluetoothUUID.hpp"

class QBluetoothDeviceInfo;
class QBluetoothUuid;

// Qt Bluetooth's values turned into the central's. Qt's enumerations are
// passed as their integer values, so this header needs no Qt header.

namespace rivok {

/// Upper case; a Bluetooth-base 16-bit id as its four digits.
BluetoothUUID canonicalUuid(const QBluetoothUuid& uuid);

/// Qt keys manufacturer data by company id and drops the id from the bytes:
/// the advertisement's form is the id as two little-endian bytes, then the
/// payload. With several entries the lowest id is taken; none gives none.
std::optional<Data> manufacturerDataWithCompanyId(const std::vector<std::pair<std::uint16_t, Data>>& entries);

/// A discovered or updated device as the scanner reports it. `updatedFields`
/// is the `QBluetoothDeviceInfo::Fields` of an update (0 for a new device).
BlueZScanReport scanReportFrom(const QBluetoothDeviceInfo& info, bool randomAddress, unsigned updatedFields);

/// `QLowEnergyCharacteristic::PropertyTypes` as the central's property bits.
std::uint8_t propertyBits(unsigned qtProperties);

/// The radio's state from the adapter's validity and its
/// `QBluetoothLocalDevice::HostMode`.
BluetoothCentral::State radioStateFor(bool adapterValid, int hostMode);

/// What a `QLowEnergyController::Error` means for a connection, with a
/// description to use when Qt gives none.
std::pair<BlueZController::Failure, std::string> controllerFailureFor(int qtError);

/// A description of a `QLowEnergyService::ServiceError`.
std::string serviceErrorText(int qtError);

}  // namespace rivok
