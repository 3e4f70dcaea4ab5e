#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Encoding/Uuid.hpp"
#include "RivokTrainers/Bluetooth/BluetoothCentral.hpp"
#include "RivokTrainers/BluetoothUUID.hpp"

// The small seams between the BlueZ central's logic and Qt Bluetooth. The
// logic (`BlueZCentral`, `BlueZScanHub`) sees only these, so tests drive it
// through fakes; `QtBluetoothPlatform` implements them over the real classes.
// Every callback is set by the owner before the first call and runs on the
// owner's thread.

namespace rivok {

/// A Bluetooth device address as BlueZ keeps it (most significant byte
/// first, as written "AA:BB:CC:DD:EE:FF") and whether it is a random
/// (LE private or static) address rather than a public one.
struct BlueZAddress {
  std::array<std::uint8_t, 6> bytes{};
  bool random = false;

  /// Reads "AA:BB:CC:DD:EE:FF" in either case.
  static std::optional<BlueZAddress> parse(std::string_view text, bool random);
  /// Upper-case "AA:BB:CC:DD:EE:FF".
  std::string text() const;

  friend bool operator==(const BlueZAddress&, const BlueZAddress&) = default;
  friend auto operator<=>(const BlueZAddress&, const BlueZAddress&) = default;
};

/// The system keeps peripherals by `Uuid`, BlueZ by address: the id is the
/// address and its type in a fixed layout, so it is stable across scans and
/// launches and turns back into the address without a scan:
/// "52495600-B1E0-8000-80TT-AAAAAAAAAAAA" (TT 00 public, 01 random; the
/// address's six bytes last).
Uuid peripheralIdFor(const BlueZAddress& address);
/// None for an id not of that layout.
std::optional<BlueZAddress> blueZAddressFor(const Uuid& id);

/// One advertisement as the scanner saw it. `signalOnly` marks an update in
/// which nothing but the signal strength changed.
struct BlueZScanReport {
  BlueZAddress address;
  std::optional<std::string> name;
  BluetoothAdvertisement advertisement;
  int rssi = 0;
  bool signalOnly = false;

  friend bool operator==(const BlueZScanReport&, const BlueZScanReport&) = default;
};

/// The device discovery: low-energy only, running until stopped.
class BlueZScanner {
 public:
  virtual ~BlueZScanner() = default;
  virtual void start() = 0;
  virtual void stop() = 0;

  std::function<void(const BlueZScanReport&)> onReport;
  /// The scan ended by itself (an error, the adapter went away).
  std::function<void()> onStopped;
};

/// The adapter's state, as the central reports it.
class BlueZRadio {
 public:
  virtual ~BlueZRadio() = default;
  virtual BluetoothCentral::State state() const = 0;

  std::function<void(BluetoothCentral::State)> onStateChanged;
};

/// One service object of a connected peripheral.
class BlueZGattService {
 public:
  struct Characteristic {
    BluetoothUUID uuid;
    std::uint8_t properties = 0;
    /// The client characteristic configuration descriptor (0x2902) exists.
    bool hasClientConfiguration = false;

    friend bool operator==(const Characteristic&, const Characteristic&) = default;
  };

  virtual ~BlueZGattService() = default;
  /// Finds the characteristics and their descriptors, without reading values.
  virtual void discoverDetails() = 0;
  virtual void read(const BluetoothUUID& characteristic) = 0;
  virtual void write(const BluetoothUUID& characteristic, const Data& value, bool withResponse) = 0;
  /// Writes the characteristic's client configuration descriptor.
  virtual void writeClientConfiguration(const BluetoothUUID& characteristic, const Data& value) = 0;

  std::function<void(const std::vector<Characteristic>&)> onDetailsDiscovered;
  std::function<void(const BluetoothUUID&, const Data&)> onChanged;
  std::function<void(const BluetoothUUID&, const Data&)> onRead;
  std::function<void(const BluetoothUUID&, const Data&)> onWritten;
  std::function<void(const BluetoothUUID& characteristic, const Data&)> onClientConfigurationWritten;
  /// Names no characteristic: the platform does not say which operation failed.
  std::function<void(const std::string& description)> onError;
};

/// The connection to one peripheral.
class BlueZController {
 public:
  /// What a failure means for a connection attempt.
  enum class Failure : std::uint8_t {
    timedOut,       // BlueZ gave up waiting; the peripheral may come back in reach
    unknownDevice,  // BlueZ has not seen the peripheral yet: a scan must find it first
    other,
  };

  virtual ~BlueZController() = default;
  virtual void connectToDevice() = 0;
  virtual void disconnectFromDevice() = 0;
  /// Finds every service of the peripheral.
  virtual void discoverServices() = 0;
  /// None when the peripheral has no such service.
  virtual std::unique_ptr<BlueZGattService> createService(const BluetoothUUID& service) = 0;

  std::function<void()> onConnected;
  std::function<void()> onDisconnected;
  std::function<void(Failure, const std::string& description)> onError;
  std::function<void(const BluetoothUUID&)> onServiceFound;
  std::function<void()> onDiscoveryFinished;
};

/// A device BlueZ knows, as its object manager lists it.
struct BlueZDeviceRecord {
  BlueZAddress address;
  std::optional<std::string> name;
  bool connected = false;
  std::vector<BluetoothUUID> services;

  friend bool operator==(const BlueZDeviceRecord&, const BlueZDeviceRecord&) = default;
};

/// The peripherals of `records` that are connected and offer one of
/// `services`, in the records' order.
std::vector<BluetoothPeripheral> connectedOffering(const std::vector<BlueZDeviceRecord>& records,
                                                   const std::vector<BluetoothUUID>& services);

class BlueZScanHub;

/// What a BlueZ central is made over: one per process in the application,
/// shared by every central (one scan for all of them).
class BlueZPlatform {
 public:
  virtual ~BlueZPlatform() = default;
  virtual std::unique_ptr<BlueZRadio> makeRadio() = 0;
  virtual std::unique_ptr<BlueZController> makeController(const BlueZAddress& address) = 0;
  /// The devices BlueZ knows; none without a system bus.
  virtual std::vector<BlueZDeviceRecord> knownDevices() = 0;
  virtual BlueZScanHub& scanHub() = 0;
};

}  // namespace rivok
