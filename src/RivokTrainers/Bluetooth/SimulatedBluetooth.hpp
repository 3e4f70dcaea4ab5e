#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Encoding/Uuid.hpp"
#include "RivokPlatform/Time/Scheduler.hpp"
#include "RivokTrainers/Bluetooth/BluetoothCentral.hpp"
#include "RivokTrainers/BluetoothUUID.hpp"

namespace rivok {

class SimulatedCentral;

/// A scripted Bluetooth radio: its power state and the peripherals around it
/// (advertisement, whether the computer holds them connected, GATT table,
/// answers to writes, faults). Centrals made over it (`makeCentral`,
/// `factory`) share it as applications share one adapter, and deliver their
/// events on the scheduler the radio was given, so a test scripts a whole
/// Bluetooth session in virtual time. Single-threaded, like the code it
/// serves.
class SimulatedRadio {
 public:
  using State = BluetoothCentral::State;

  struct Characteristic {
    BluetoothUUID uuid;
    std::uint8_t properties = 0;
    Data value;  // what a read gives; writes and notifications replace it
  };
  struct Service {
    BluetoothUUID uuid;
    std::vector<Characteristic> characteristics;
  };

  /// Ways a peripheral misbehaves. Failure texts are what the platform would
  /// say.
  struct Faults {
    /// Every connection attempt fails with this.
    std::optional<std::string> connectFailure;
    /// Connection attempts stay pending for ever (while set).
    bool connectNeverCompletes = false;
    /// Service discovery fails: no services.
    std::optional<std::string> serviceDiscoveryFailure;
    /// Characteristic discovery of these services fails: no characteristics.
    std::map<BluetoothUUID, std::string> characteristicDiscoveryFailures;
    /// Switching notifications of these characteristics on fails.
    std::map<BluetoothUUID, std::string> subscribeFailures;
    /// Writes with response to these characteristics fail (and are not taken).
    std::map<BluetoothUUID, std::string> writeFailures;
    /// Seconds before a write with response is answered.
    double writeAnswerDelay = 0;
  };

  /// Called after a write is taken, to answer it (`notify`).
  using WriteScript = std::function<void(SimulatedRadio& radio, const Uuid& peripheral,
                                         const BluetoothUUID& characteristic, const Data& value)>;

  struct Peripheral {
    Uuid id;
    std::optional<std::string> name;
    BluetoothAdvertisement advertisement;
    int rssi = -60;
    /// Seen by scans (while also in reach).
    bool advertising = true;
    /// Connection attempts complete; out of reach, they wait.
    bool inReach = true;
    /// Held connected by the computer (another application, the system).
    bool connectedToSystem = false;
    std::vector<Service> services;
    WriteScript onWrite;
    Faults faults;
  };

  /// A smart trainer with the Fitness Machine service (Indoor Bike Data,
  /// Control Point, Status, Feature, a 0–2000 W power range) and the Cycling
  /// Power service; its control point answers every request with success.
  static Peripheral fitnessMachine(const Uuid& id, std::string name);
  /// A heart-rate strap (Heart Rate service, Heart Rate Measurement).
  static Peripheral heartRateStrap(const Uuid& id, std::string name);
  /// A power meter (Cycling Power service, Cycling Power Measurement).
  static Peripheral powerMeter(const Uuid& id, std::string name);

  explicit SimulatedRadio(Scheduler& scheduler, State state = State::poweredOn);
  ~SimulatedRadio();
  SimulatedRadio(const SimulatedRadio&) = delete;
  SimulatedRadio& operator=(const SimulatedRadio&) = delete;

  Scheduler& scheduler() const { return scheduler_; }
  State state() const { return state_; }

  // ---- centrals ----
  std::unique_ptr<SimulatedCentral> makeCentral(BluetoothCentral::Listener& listener);
  /// A factory for the code under test; the centrals it makes are listed in
  /// `centrals()`.
  BluetoothCentralFactory factory();
  /// Live centrals, oldest first.
  const std::vector<SimulatedCentral*>& centrals() const { return centrals_; }
  /// How many centrals were ever made over this radio.
  std::size_t centralsMade() const { return made_; }

  // ---- the world around the radio ----
  /// Adds a peripheral (replacing one with its id) and returns it for further
  /// scripting. It is advertised to running scans.
  Peripheral& add(Peripheral peripheral);
  Peripheral* peripheral(const Uuid& id);
  /// The computer forgets the peripheral; its connections end silently.
  void remove(const Uuid& id);
  /// Powers the radio on or off (or any other state). Leaving `poweredOn`
  /// ends scans and every connection and pending attempt; with
  /// `reportDisconnects` each connection's end is reported after the state.
  void setState(State state, bool reportDisconnects = false);
  /// Reports the peripheral's (changed) advertisement to running scans.
  void advertise(const Uuid& id);
  /// Out of reach, connections end ("The connection has timed out
  /// unexpectedly."); back in reach, pending attempts complete.
  void setInReach(const Uuid& id, bool inReach);
  /// Every connection to the peripheral ends with this error.
  void drop(const Uuid& id,
            std::optional<std::string> error = std::string("The connection has timed out unexpectedly."));
  /// The peripheral sends a value; centrals subscribed to it receive it.
  void notify(const Uuid& id, const BluetoothUUID& characteristic, const Data& value);
  /// Pending attempts to this peripheral are tried again (after a fault was
  /// cleared).
  void retryPending(const Uuid& id);

 private:
  friend class SimulatedCentral;

  bool isConnectedAnywhere(const Uuid& id) const;

  Scheduler& scheduler_;
  State state_;
  std::map<Uuid, Peripheral> peripherals_;
  std::vector<Uuid> order_;
  std::vector<SimulatedCentral*> centrals_;
  std::size_t made_ = 0;
};

/// One central over a `SimulatedRadio`. Records every call made to it, as
/// short texts: "scan", "stopScan", "retrieveConnected 1826",
/// "retrieve <id>", "connect <id>", "cancel <id>", "discoverServices <id>
/// 1826 1818" (or "… all"), "discoverCharacteristics <id> 1826",
/// "notify <id> 2AD2 on", "read <id> 2AD8", "write <id> 2AD9 05 c8 00
/// withResponse"; ids are upper-case UUID texts.
class SimulatedCentral final : public BluetoothCentral {
 public:
  SimulatedCentral(SimulatedRadio& radio, Listener& listener);
  ~SimulatedCentral() override;

  const std::vector<std::string>& calls() const { return calls_; }
  /// The calls that begin with `prefix` ("connect", "write …").
  std::vector<std::string> callsStartingWith(const std::string& prefix) const;
  bool isScanning() const { return scanning_; }
  bool isConnected(const Uuid& id) const;
  bool isConnecting(const Uuid& id) const;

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
  friend class SimulatedRadio;

  enum class Stage : std::uint8_t { idle, connecting, connected };
  struct Link {
    Stage stage = Stage::idle;
    std::set<BluetoothUUID> notifying;
  };

  /// Delivers an event later on the radio's scheduler, never after this
  /// central is gone.
  void post(std::function<void(Listener&)> event, double delay = 0);
  BluetoothPeripheral describe(const Uuid& id) const;
  /// Resolves a pending attempt as far as the peripheral allows now.
  void attempt(const Uuid& id);
  /// Ends a connection or attempt; reports it when asked.
  void end(const Uuid& id, bool report, const std::optional<std::string>& error);
  Link* connectedLink(const Uuid& id);
  void reportState(State state);
  void reportAdvertisement(const SimulatedRadio::Peripheral& peripheral);
  void deliverNotification(const SimulatedRadio::Peripheral& peripheral,
                           const BluetoothCharacteristic& characteristic, const Data& value);

  SimulatedRadio& radio_;
  Listener& listener_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  State reported_ = State::unknown;
  bool scanning_ = false;
  std::map<Uuid, Link> links_;
  std::vector<std::string> calls_;
};

}  // namespace rivok
