#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Time/VirtualTime.hpp"
#include "RivokTrainers/BlueZ/BlueZBackend.hpp"
#include "RivokTrainers/BlueZ/BlueZCentral.hpp"

namespace rivok::testing {

/// A BlueZ address that reads well in failures: n in its last byte.
inline BlueZAddress blueZAddress(int n, bool random = false) {
  BlueZAddress address;
  address.bytes = {0xC0, 0x11, 0x22, 0x33, 0x44, static_cast<std::uint8_t>(n)};
  address.random = random;
  return address;
}

/// The platform's seams as scripts: each object records what the central
/// asks of it in `calls` (shared), and the test fires its callbacks as the
/// platform would.
class FakeGattService final : public BlueZGattService {
 public:
  FakeGattService(std::vector<std::string>& calls, std::string service)
      : calls_(calls), service_(std::move(service)) {}
  ~FakeGattService() override { calls_.push_back(service_ + " service gone"); }

  void discoverDetails() override { calls_.push_back(service_ + " discoverDetails"); }
  void read(const BluetoothUUID& c) override { calls_.push_back("read " + c.uuidString()); }
  void write(const BluetoothUUID& c, const Data& value, bool withResponse) override {
    calls_.push_back("write " + c.uuidString() + " " + text(value) +
                     (withResponse ? " withResponse" : " withoutResponse"));
  }
  void writeClientConfiguration(const BluetoothUUID& c, const Data& value) override {
    calls_.push_back("configure " + c.uuidString() + " " + text(value));
  }

 private:
  static std::string text(const Data& value) {
    std::string out;
    for (std::string byte : hexBytes(value)) out += (out.empty() ? "" : " ") + byte;
    return out;
  }

  std::vector<std::string>& calls_;
  std::string service_;
};

class FakeController final : public BlueZController {
 public:
  FakeController(std::vector<std::string>& calls, std::vector<FakeController*>& live)
      : calls_(calls), live_(live) {
    live_.push_back(this);
  }
  ~FakeController() override { std::erase(live_, this); }

  void connectToDevice() override { calls_.push_back("connect"); }
  void disconnectFromDevice() override {
    calls_.push_back("disconnect");
    // Qt says so at once when it was connecting or connected.
    if (emitsOnDisconnect && onDisconnected) onDisconnected();
  }
  void discoverServices() override { calls_.push_back("discoverServices"); }
  std::unique_ptr<BlueZGattService> createService(const BluetoothUUID& service) override {
    if (services.count(service) == 0) return nullptr;
    auto made = std::make_unique<FakeGattService>(calls_, service.uuidString());
    services[service] = made.get();
    return made;
  }

  bool emitsOnDisconnect = false;
  /// Services the peripheral has; the central's object once made.
  std::map<BluetoothUUID, FakeGattService*> services;

 private:
  std::vector<std::string>& calls_;
  std::vector<FakeController*>& live_;
};

class FakeScanner final : public BlueZScanner {
 public:
  void start() override {
    ++starts;
    running = true;
  }
  void stop() override {
    ++stops;
    running = false;
  }
  int starts = 0;
  int stops = 0;
  bool running = false;
};

class FakeRadio final : public BlueZRadio {
 public:
  explicit FakeRadio(BluetoothCentral::State& state) : state_(state) {}
  BluetoothCentral::State state() const override { return state_; }

 private:
  BluetoothCentral::State& state_;
};

class FakeBlueZPlatform final : public BlueZPlatform {
 public:
  explicit FakeBlueZPlatform(VirtualClock& clock)
      : scanner(new FakeScanner), hub(std::unique_ptr<BlueZScanner>(scanner), clock) {}

  std::unique_ptr<BlueZRadio> makeRadio() override {
    auto radio = std::make_unique<FakeRadio>(radioState);
    radios.push_back(radio.get());
    return radio;
  }
  std::unique_ptr<BlueZController> makeController(const BlueZAddress& address) override {
    calls.push_back("controller " + address.text() + (address.random ? " random" : " public"));
    auto made = std::make_unique<FakeController>(calls, controllers);
    made->services = peripheralServices;
    made->emitsOnDisconnect = emitsOnDisconnect;
    return made;
  }
  std::vector<BlueZDeviceRecord> knownDevices() override { return records; }
  BlueZScanHub& scanHub() override { return hub; }

  /// Powers the radio to `state` and tells every central.
  void setRadio(BluetoothCentral::State state) {
    radioState = state;
    for (FakeRadio* radio : radios) radio->onStateChanged(state);
  }
  FakeController& controller() { return *controllers.back(); }

  BluetoothCentral::State radioState = BluetoothCentral::State::poweredOn;
  std::vector<FakeRadio*> radios;
  std::vector<std::string> calls;
  std::vector<FakeController*> controllers;  // live ones, oldest first
  std::map<BluetoothUUID, FakeGattService*> peripheralServices;
  bool emitsOnDisconnect = false;
  std::vector<BlueZDeviceRecord> records;
  FakeScanner* scanner;
  BlueZScanHub hub;
};

/// A listener that writes each event as a short text.
class RecordingListener final : public BluetoothCentral::Listener {
 public:
  void centralStateChanged(BluetoothCentral::State state) override {
    events.push_back("state " + std::to_string(static_cast<int>(state)));
  }
  void discovered(const BluetoothPeripheral& p, const BluetoothAdvertisement&, int rssi) override {
    events.push_back("discovered " + p.name.value_or("?") + " " + std::to_string(rssi));
  }
  void connected(const BluetoothPeripheral&) override { events.push_back("connected"); }
  void failedToConnect(const BluetoothPeripheral&, const std::optional<std::string>& error) override {
    events.push_back("failed " + error.value_or("-"));
  }
  void disconnected(const BluetoothPeripheral&, const std::optional<std::string>& error) override {
    events.push_back("disconnected " + error.value_or("-"));
  }
  void servicesDiscovered(const BluetoothPeripheral&, const std::vector<BluetoothUUID>& services,
                          const std::optional<std::string>& error) override {
    std::string text = "services";
    for (const auto& s : services) text += " " + s.uuidString();
    events.push_back(text + (error ? " error " + *error : ""));
  }
  void characteristicsDiscovered(const BluetoothPeripheral&, const BluetoothUUID& service,
                                 const std::vector<BluetoothCharacteristic>& characteristics,
                                 const std::optional<std::string>& error) override {
    std::string text = "characteristics " + service.uuidString();
    for (const auto& c : characteristics) text += " " + c.uuid.uuidString();
    events.push_back(text + (error ? " error " + *error : ""));
  }
  void notificationStateChanged(const BluetoothPeripheral&, const BluetoothCharacteristic& c, bool notifying,
                                const std::optional<std::string>& error) override {
    events.push_back("notifying " + c.uuid.uuidString() + (notifying ? " on" : " off") +
                     (error ? " error " + *error : ""));
  }
  void valueUpdated(const BluetoothPeripheral&, const BluetoothCharacteristic& c,
                    const std::optional<Data>& value, const std::optional<std::string>& error) override {
    std::string text = "value " + c.uuid.uuidString();
    if (value) {
      for (std::string byte : hexBytes(*value)) text += " " + byte;
    }
    events.push_back(text + (error ? " error " + *error : ""));
  }
  void writeCompleted(const BluetoothPeripheral&, const BluetoothCharacteristic& c,
                      const std::optional<std::string>& error) override {
    events.push_back("written " + c.uuid.uuidString() + (error ? " error " + *error : ""));
  }

  /// The events so far, emptied.
  std::vector<std::string> take() { return std::exchange(events, {}); }

  std::vector<std::string> events;
};

}  // namespace rivok::testing
