#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Encoding/Uuid.hpp"
#include "RivokTrainers/BluetoothUUID.hpp"

namespace rivok {

/// A peripheral as the radio describes it when it hands one over: its
/// identifier (stable for this computer) and the name it has now, if any.
struct BluetoothPeripheral {
  Uuid id;
  std::optional<std::string> name;

  friend bool operator==(const BluetoothPeripheral&, const BluetoothPeripheral&) = default;
};

/// What one advertisement carried. Service identifiers are canonical
/// (`BluetoothUUID`: upper case, Bluetooth-base 16-bit ids as four digits);
/// manufacturer data keeps its company id (two bytes, little-endian) at its
/// head, as the advertisement sent it.
struct BluetoothAdvertisement {
  std::optional<std::string> localName;
  std::vector<BluetoothUUID> serviceUUIDs;
  std::optional<Data> manufacturerData;

  friend bool operator==(const BluetoothAdvertisement&, const BluetoothAdvertisement&) = default;
};

/// One characteristic of a peripheral's GATT table: the service it belongs
/// to, its own identifier and its property bits (read 0x02, write without
/// response 0x04, write 0x08, notify 0x10, indicate 0x20).
struct BluetoothCharacteristic {
  static constexpr std::uint8_t read = 0x02;
  static constexpr std::uint8_t writeWithoutResponse = 0x04;
  static constexpr std::uint8_t write = 0x08;
  static constexpr std::uint8_t notify = 0x10;
  static constexpr std::uint8_t indicate = 0x20;

  BluetoothUUID service;
  BluetoothUUID uuid;
  std::uint8_t properties = 0;

  friend bool operator==(const BluetoothCharacteristic&, const BluetoothCharacteristic&) = default;
};

/// The Bluetooth LE central role, as the trainer code needs it: the radio's
/// state, scanning, connections and the GATT operations on connected
/// peripherals. Two backends implement it: BlueZ (through Qt Bluetooth) and a
/// simulated radio that tests script.
///
/// Every backend keeps this contract:
/// - Events reach the listener on the owner's thread, and never from inside
///   the call that caused them (a call returns before its event arrives).
/// - `state()` is the state last reported to the listener; a new central
///   reports the radio's state once, soon after it is made.
/// - `connect` stays pending, with no time-out, until the peripheral is
///   connected, the attempt fails for a cause other than the peripheral being
///   out of reach, or it is cancelled. A peripheral that comes back in reach
///   completes the pending attempt.
/// - `cancelConnection` is always followed by exactly one `disconnected`
///   event for that peripheral, whether it was connected, connecting or idle.
/// - GATT operations on a peripheral that is not connected do nothing.
/// - Nothing is reported after the central is destroyed.
class BluetoothCentral {
 public:
  /// The radio's state as the platform reports it. Values added later count
  /// as `unknown` wherever the code maps them.
  enum class State : std::uint8_t { unknown, resetting, unsupported, unauthorized, poweredOff, poweredOn };

  /// The calls a central makes to its owner. Errors are the platform's
  /// description of what went wrong, in words.
  class Listener {
   public:
    virtual ~Listener() = default;

    virtual void centralStateChanged(State state) = 0;
    /// A peripheral advertised while a scan was running; `rssi` in dBm.
    virtual void discovered(const BluetoothPeripheral& peripheral,
                            const BluetoothAdvertisement& advertisement, int rssi) = 0;
    virtual void connected(const BluetoothPeripheral& peripheral) = 0;
    virtual void failedToConnect(const BluetoothPeripheral& peripheral,
                                 const std::optional<std::string>& error) = 0;
    virtual void disconnected(const BluetoothPeripheral& peripheral,
                              const std::optional<std::string>& error) = 0;
    /// The services found, in the peripheral's order; empty after a failure.
    virtual void servicesDiscovered(const BluetoothPeripheral& peripheral,
                                    const std::vector<BluetoothUUID>& services,
                                    const std::optional<std::string>& error) = 0;
    /// One service's characteristics, in the peripheral's order; empty after
    /// a failure.
    virtual void characteristicsDiscovered(const BluetoothPeripheral& peripheral,
                                           const BluetoothUUID& service,
                                           const std::vector<BluetoothCharacteristic>& characteristics,
                                           const std::optional<std::string>& error) = 0;
    virtual void notificationStateChanged(const BluetoothPeripheral& peripheral,
                                          const BluetoothCharacteristic& characteristic, bool notifying,
                                          const std::optional<std::string>& error) = 0;
    /// A value read or notified; no value with an error.
    virtual void valueUpdated(const BluetoothPeripheral& peripheral,
                              const BluetoothCharacteristic& characteristic, const std::optional<Data>& value,
                              const std::optional<std::string>& error) = 0;
    /// A write with response was answered.
    virtual void writeCompleted(const BluetoothPeripheral& peripheral,
                                const BluetoothCharacteristic& characteristic,
                                const std::optional<std::string>& error) = 0;
  };

  enum class WriteType : std::uint8_t { withResponse, withoutResponse };

  virtual ~BluetoothCentral() = default;

  virtual State state() const = 0;

  /// Scans for every peripheral (no service filter), each reported once per
  /// scan rather than for every packet. A new call restarts the scan.
  virtual void scanForPeripherals() = 0;
  virtual void stopScan() = 0;
  /// Peripherals connected to this computer (by any application) that offer
  /// one of these services.
  virtual std::vector<BluetoothPeripheral> retrieveConnectedPeripherals(
      const std::vector<BluetoothUUID>& services) = 0;
  /// The peripherals this computer knows with that identifier (none or one).
  virtual std::vector<BluetoothPeripheral> retrievePeripherals(const Uuid& id) = 0;

  virtual void connect(const Uuid& peripheral) = 0;
  virtual void cancelConnection(const Uuid& peripheral) = 0;

  /// Only these services, or all of them when `services` is none.
  virtual void discoverServices(const Uuid& peripheral,
                                const std::optional<std::vector<BluetoothUUID>>& services) = 0;
  virtual void discoverCharacteristics(const Uuid& peripheral, const BluetoothUUID& service) = 0;
  virtual void setNotifyValue(const Uuid& peripheral, const BluetoothCharacteristic& characteristic,
                              bool enabled) = 0;
  virtual void readValue(const Uuid& peripheral, const BluetoothCharacteristic& characteristic) = 0;
  virtual void writeValue(const Uuid& peripheral, const BluetoothCharacteristic& characteristic,
                          const Data& value, WriteType type) = 0;
};

/// Makes a central that reports to `listener`. Called on first need, so the
/// application touches Bluetooth only when it has to; several centrals may
/// share one radio, each with its own listener.
using BluetoothCentralFactory =
    std::function<std::unique_ptr<BluetoothCentral>(BluetoothCentral::Listener& listener)>;

}  // namespace rivok
