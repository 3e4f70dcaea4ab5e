#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "RivokPlatform/Encoding/Uuid.hpp"
#include "RivokPlatform/Time/Scheduler.hpp"
#include "RivokTrainers/BikeData.hpp"
#include "RivokTrainers/Bluetooth/BluetoothCentral.hpp"
#include "RivokTrainers/Bluetooth/PeripheralLink.hpp"
#include "RivokTrainers/Bluetooth/SensorConnection.hpp"
#include "RivokTrainers/TrainerControl.hpp"
#include "RivokTrainers/TrainerDrivers.hpp"
#include "RivokTrainers/TrainerEnvironment.hpp"
#include "RivokTrainers/TrainerTypes.hpp"

namespace rivok {

class BLEManager;

/// The strap's way to the radio: connects and cancels through the central
/// that owns the strap, and only while that central's radio is usable and
/// knows the peripheral. The strap, and so this, dies with the central.
class CentralRadio final : public SensorRadio {
 public:
  explicit CentralRadio(BLEManager& manager) : manager_(manager) {}
  void connect(const Uuid& id) override;
  void cancel(const Uuid& id) override;

 private:
  BLEManager& manager_;
};

/// The application's Bluetooth central: follows the radio's state, scans and
/// keeps the device list the devices screen shows, connects the chosen
/// trainer, power meter and heart-rate strap, remembers them across
/// launches, reconnects them, routes what they send, and keeps the short
/// Bluetooth log the rider can read.
///
/// It owns one `BluetoothCentral`, made through the factory on first need
/// (`startScan`, `activate`), and is that central's listener; everything runs
/// on the owner's thread. Observed fields are Qt properties that signal only
/// on a real change, except `devices` and `log`, whose in-place updates
/// always signal.
class BLEManager : public QObject, public TrainerSource, private BluetoothCentral::Listener {
  Q_OBJECT
  Q_PROPERTY(rivok::BluetoothCentral::State state READ state NOTIFY stateChanged)
  Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
  Q_PROPERTY(bool lookedAWhile READ lookedAWhile NOTIFY lookedAWhileChanged)
  Q_PROPERTY(std::vector<rivok::BLEManager::Device> devices READ devices NOTIFY devicesChanged)
  Q_PROPERTY(bool showAllDevices READ showAllDevices WRITE setShowAllDevices NOTIFY showAllDevicesChanged)
  Q_PROPERTY(rivok::LinkState trainerLink READ trainerLink NOTIFY trainerLinkChanged)
  Q_PROPERTY(std::optional<std::string> trainerName READ trainerName NOTIFY trainerNameChanged)
  Q_PROPERTY(rivok::LinkState meterLink READ meterLink NOTIFY meterLinkChanged)
  Q_PROPERTY(std::optional<std::string> meterName READ meterName NOTIFY meterNameChanged)
  Q_PROPERTY(std::vector<std::string> log READ log NOTIFY logChanged)

 public:
  using Link = LinkState;
  using State = BluetoothCentral::State;

  /// What the screens say about the radio.
  enum class Bluetooth : std::uint8_t { starting, on, off, notAllowed, unsupported };
  /// `unknown`, `resetting` and every value not listed give `starting`.
  static Bluetooth bluetoothFrom(State state);

  /// One entry of the device list.
  struct Device {
    Uuid id;
    /// "Unknown" for an advertiser without a name, "Connected device" for an
    /// already-connected device without one.
    std::string name;
    int rssi = 0;
    bool hasFTMS = false;
    /// Cycling Power, or a service a maker's trainer protocol advertises.
    bool hasPower = false;
    bool hasHR = false;

    /// Offers a trainer service, or has a name the trainer drivers know.
    bool isTrainer() const;
    friend bool operator==(const Device&, const Device&) = default;
  };

  /// The Bluetooth log keeps this many lines.
  static constexpr std::size_t maxLogLines = 40;
  /// A scan has "looked a while" after this many seconds.
  static constexpr double lookDuration = 15;

  /// The saved choices, one UUID text each.
  static constexpr const char* trainerKey = "rivok.trainerID";
  static constexpr const char* hrKey = "rivok.hrID";
  static constexpr const char* meterKey = "rivok.meterID";

  /// Makes the strap, the trainer's link and its control, but no central.
  BLEManager(TrainerEnvironment environment, BluetoothCentralFactory makeCentral, QObject* parent = nullptr);
  ~BLEManager() override;

  // ---- observed ----
  State state() const { return state_; }
  Bluetooth bluetooth() const { return bluetoothFrom(state_); }
  bool isScanning() const { return isScanning_; }
  bool lookedAWhile() const { return lookedAWhile_; }
  const std::vector<Device>& devices() const { return devices_; }
  bool showAllDevices() const { return showAllDevices_; }
  void setShowAllDevices(bool value);
  LinkState trainerLink() const override { return trainerLink_; }
  std::optional<std::string> trainerName() const override { return trainerName_; }
  LinkState meterLink() const { return meterLink_; }
  const std::optional<std::string>& meterName() const { return meterName_; }
  const std::vector<std::string>& log() const { return log_; }

  // ---- derived ----
  SensorConnection& strap() { return strap_; }
  const SensorConnection& strap() const { return strap_; }
  LinkState hrLink() const { return strap_.link(); }
  const std::optional<std::string>& hrName() const { return strap_.name(); }
  const std::optional<Uuid>& hrID() const { return strap_.id(); }
  bool hrReady() const { return strap_.link() == LinkState::ready; }
  std::optional<Uuid> trainerID() const;
  std::optional<Uuid> meterID() const;
  bool meterReady() const { return meterLink_ == LinkState::ready; }
  bool hasFTMS() const { return trainerControl_->hasFTMS(); }
  bool hasSavedTrainer() const;
  bool hasSavedHR() const;
  bool hasSavedMeter() const;
  /// The central, once made.
  BluetoothCentral* central() const { return central_.get(); }
  PeripheralLink& radio() const { return *radio_; }
  const std::set<Uuid>& userDisconnected() const { return userDisconnected_; }

  // ---- trainer source ----
  TrainerControl& trainerControl() const override { return *trainerControl_; }
  /// Drops a chosen, not idle trainer's connection so that it reconnects
  /// at once (the hub's answer to a silent trainer).
  void restart() override;

  // ---- scanning and the log ----
  void startScan();
  void stopScan();
  /// Appends a line stamped "HH:mm:ss" (wall time, local zone) to the log.
  void log(const std::string& text);

  // ---- saved devices ----
  /// Makes the central without scanning.
  void activate();
  void connectTrainer(const Uuid& id);
  void connectHR(const Uuid& id);
  void connectMeter(const Uuid& id);
  void forgetTrainer();
  void forgetHR();
  void forgetMeter();
  /// Connects the saved devices again (trainer, strap, power meter); run on
  /// every report that the radio is powered on.
  void restoreSaved();

  // ---- to the trainer hub ----
  std::function<void(const BikeData&)> onBikeData;
  std::function<void(double)> onHeartRate;
  std::function<void(int)> onBikeTargetChanged;
  std::function<void(int gear, bool fromShifter)> onBikeGear;
  std::function<void(int)> onBikeShift;
  std::function<void(const BikeData&)> onMeterData;

 signals:
  void stateChanged();
  void isScanningChanged();
  void lookedAWhileChanged();
  void devicesChanged();
  void showAllDevicesChanged();
  void trainerLinkChanged();
  void trainerNameChanged();
  void meterLinkChanged();
  void meterNameChanged();
  void logChanged();

 private:
  friend class CentralRadio;

  // The central's reports.
  void centralStateChanged(State state) override;
  void discovered(const BluetoothPeripheral& peripheral, const BluetoothAdvertisement& advertisement,
                  int rssi) override;
  void connected(const BluetoothPeripheral& peripheral) override;
  void failedToConnect(const BluetoothPeripheral& peripheral,
                       const std::optional<std::string>& error) override;
  void disconnected(const BluetoothPeripheral& peripheral, const std::optional<std::string>& error) override;
  void servicesDiscovered(const BluetoothPeripheral& peripheral, const std::vector<BluetoothUUID>& services,
                          const std::optional<std::string>& error) override;
  void characteristicsDiscovered(const BluetoothPeripheral& peripheral, const BluetoothUUID& service,
                                 const std::vector<BluetoothCharacteristic>& characteristics,
                                 const std::optional<std::string>& error) override;
  void notificationStateChanged(const BluetoothPeripheral& peripheral,
                                const BluetoothCharacteristic& characteristic, bool notifying,
                                const std::optional<std::string>& error) override;
  void valueUpdated(const BluetoothPeripheral& peripheral, const BluetoothCharacteristic& characteristic,
                    const std::optional<Data>& value, const std::optional<std::string>& error) override;
  void writeCompleted(const BluetoothPeripheral& peripheral, const BluetoothCharacteristic& characteristic,
                      const std::optional<std::string>& error) override;

  void ensureCentral();
  bool poweredOn() const;
  void upsertDevice(const BluetoothPeripheral& peripheral, const std::string& name, int rssi,
                    const std::vector<BluetoothUUID>& services);
  void printSeen(const BluetoothPeripheral& peripheral, const std::optional<std::string>& name,
                 const BluetoothAdvertisement& advertisement, int rssi);
  void radioNotOn();
  std::optional<std::string> nameOf(const BluetoothPeripheral& peripheral) const;
  void print(const std::string& text) const;

  bool isTrainer(const Uuid& id) const { return trainer_ && trainer_->id == id; }
  bool isMeter(const Uuid& id) const { return meter_ && meter_->id == id; }
  bool isStrap(const Uuid& id) const { return strap_.id() && *strap_.id() == id; }
  bool isLoggedOnly(const Uuid& id) const { return logShifters_.count(id) != 0; }

  void setState(State value);
  void setIsScanning(bool value);
  void setLookedAWhile(bool value);
  void setTrainerLink(LinkState value);
  void setTrainerName(std::optional<std::string> value);
  void setMeterLink(LinkState value);
  void setMeterName(std::optional<std::string> value);

  TrainerEnvironment environment_;
  BluetoothCentralFactory makeCentral_;
  bool bleLog_;
  bool bleLogShifter_;

  State state_ = State::unknown;
  bool isScanning_ = false;
  bool lookedAWhile_ = false;
  std::vector<Device> devices_;
  bool showAllDevices_ = false;
  LinkState trainerLink_ = LinkState::idle;
  std::optional<std::string> trainerName_;
  SensorConnection strap_;
  LinkState meterLink_ = LinkState::idle;
  std::optional<std::string> meterName_;
  std::vector<std::string> log_;
  std::optional<BluetoothPeripheral> meter_;
  FTMS::CrankState meterCrank_;
  std::unique_ptr<PeripheralLink> radio_;
  std::unique_ptr<TrainerControl> trainerControl_;
  std::map<Uuid, BluetoothPeripheral> peripherals_;
  std::optional<BluetoothPeripheral> trainer_;
  std::set<Uuid> logSeen_;
  std::set<Uuid> logShifters_;
  bool wantsScan_ = false;
  std::set<Uuid> userDisconnected_;
  // Kept after it fired, until `stopScan`: a second scan must not start a
  // new timer, and a finished task is not active, so the handle alone
  // cannot tell.
  std::optional<ScopedTask> lookTimer_;
  // Last: destroyed first, so no report reaches a half-destroyed manager.
  std::unique_ptr<BluetoothCentral> central_;
};

}  // namespace rivok
