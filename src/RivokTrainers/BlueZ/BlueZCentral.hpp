#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RivokPlatform/Time/Clock.hpp"
#include "RivokPlatform/Time/Scheduler.hpp"
#include "RivokTrainers/BlueZ/BlueZBackend.hpp"
#include "RivokTrainers/Bluetooth/BluetoothCentral.hpp"

namespace rivok {

/// One device discovery shared by every central of the process: it runs
/// while anyone wants it, hands each subscriber every report, and passes an
/// update that only changed the signal strength at most once a second per
/// device (the platform would otherwise report every packet).
class BlueZScanHub {
 public:
  using Receiver = std::function<void(const BlueZScanReport&)>;

  BlueZScanHub(std::unique_ptr<BlueZScanner> scanner, const Clock& clock);
  ~BlueZScanHub();
  BlueZScanHub(const BlueZScanHub&) = delete;
  BlueZScanHub& operator=(const BlueZScanHub&) = delete;

  /// Adds or renews a subscription; the devices seen by the running scan are
  /// handed to `receiver` at once, so a renewed scan starts afresh.
  void subscribe(const void* who, Receiver receiver);
  void unsubscribe(const void* who);
  bool isScanning() const { return running_; }
  /// The latest report of a device seen since the process started.
  const BlueZScanReport* lastReport(const BlueZAddress& address) const;

 private:
  void deliver(const BlueZScanReport& report);

  std::unique_ptr<BlueZScanner> scanner_;
  const Clock& clock_;
  std::map<const void*, Receiver> receivers_;
  std::map<BlueZAddress, BlueZScanReport> seen_;
  std::map<BlueZAddress, BlueZScanReport> seenThisScan_;
  std::map<BlueZAddress, double> lastPassed_;
  bool running_ = false;
};

/// `BluetoothCentral` over BlueZ: restores what the central's contract
/// promises where BlueZ differs. Connection attempts that time out, or that
/// name a device BlueZ has not seen yet (then a scan runs until it is), are
/// retried quietly until connected or cancelled; a cancel gives exactly one
/// disconnect whatever the platform does; GATT errors, which the platform
/// reports per service, are charged to the oldest operation waiting there.
class BlueZCentral final : public BluetoothCentral {
 public:
  /// Seconds between attempts at a connection that timed out.
  static constexpr double retryDelay = 1.0;

  BlueZCentral(std::shared_ptr<BlueZPlatform> platform, Scheduler& scheduler, Listener& listener);
  ~BlueZCentral() override;
  BlueZCentral(const BlueZCentral&) = delete;
  BlueZCentral& operator=(const BlueZCentral&) = delete;

  State state() const override { return reported_; }
  void scanForPeripherals() override;
  void stopScan() override;
  std::vector<BluetoothPeripheral> retrieveConnectedPeripherals(
      const std::vector<BluetoothUUID>& services) override;
  std::vector<BluetoothPeripheral> retrievePeripherals(const Uuid& id) override;
  void connect(const Uuid& peripheral) override;
  void cancelConnection(const Uuid& peripheral) override;
  void discoverServices(const Uuid& peripheral,
                        const std::optional<std::vector<BluetoothUUID>>& services) override;
  void discoverCharacteristics(const Uuid& peripheral, const BluetoothUUID& service) override;
  void setNotifyValue(const Uuid& peripheral, const BluetoothCharacteristic& characteristic,
                      bool enabled) override;
  void readValue(const Uuid& peripheral, const BluetoothCharacteristic& characteristic) override;
  void writeValue(const Uuid& peripheral, const BluetoothCharacteristic& characteristic, const Data& value,
                  WriteType type) override;

 private:
  enum class Stage : std::uint8_t { connecting, waitingForScan, connected };

  /// An operation waiting for its answer on one service.
  struct Pending {
    enum class Kind : std::uint8_t { details, read, write, configuration };
    Kind kind;
    BluetoothUUID characteristic;  // empty for `details`
    bool enabling = false;         // for `configuration`
  };
  struct Service {
    std::unique_ptr<BlueZGattService> object;
    std::vector<BlueZGattService::Characteristic> characteristics;
    std::deque<Pending> pending;
  };
  struct Link {
    Stage stage = Stage::connecting;
    BlueZAddress address;
    std::unique_ptr<BlueZController> controller;
    ScopedTask retry;
    bool discovering = false;
    std::optional<std::vector<BluetoothUUID>> wanted;
    std::vector<BluetoothUUID> found;
    std::optional<std::string> lastError;
    std::map<BluetoothUUID, Service> services;
  };

  void post(std::function<void(Listener&)> event);
  void radioChanged(State state);
  BluetoothPeripheral describe(const Uuid& id) const;
  void attempt(const Uuid& id);
  void waitForScan(const Uuid& id);
  void controllerError(const Uuid& id, BlueZController::Failure failure, const std::string& description);
  void controllerDisconnected(const Uuid& id);
  /// Drops the link without telling anyone; the platform's late signals
  /// cannot reach this central afterwards.
  void forget(const Uuid& id);
  Link* connectedLink(const Uuid& id);
  Service* serviceFor(const Uuid& id, const BluetoothUUID& service);
  BluetoothCharacteristic characteristicFor(const BluetoothUUID& service, const Service& object,
                                            const BluetoothUUID& uuid) const;
  bool knows(const Service& service, const BluetoothUUID& characteristic) const;
  void wireService(const Uuid& id, const BluetoothUUID& service, BlueZGattService& object);
  /// Removes and returns the oldest pending operation of that kind (and
  /// characteristic); none when nothing waits.
  std::optional<Pending> take(Service& service, Pending::Kind kind, const BluetoothUUID& characteristic);
  void serviceError(const Uuid& id, const BluetoothUUID& service, const std::string& description);

  std::shared_ptr<BlueZPlatform> platform_;
  Scheduler& scheduler_;
  Listener& listener_;
  std::unique_ptr<BlueZRadio> radio_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  State reported_ = State::unknown;
  bool scanning_ = false;
  std::map<Uuid, Link> links_;
  /// One key per device waited for, distinct from the central's own scan.
  std::map<Uuid, std::unique_ptr<char>> scanWaits_;
};

}  // namespace rivok
