#pragma once

#include <QObject>

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "RivokNet/Core/ServiceEndpoint.hpp"
#include "RivokNet/Core/TCPConnection.hpp"
#include "RivokNet/Discovery/ServiceBrowser.hpp"
#include "RivokPlatform/Encoding/Uuid.hpp"
#include "RivokPlatform/Time/Scheduler.hpp"
#include "RivokTrainers/Bluetooth/BluetoothCentral.hpp"
#include "RivokTrainers/Hub/ShifterSource.hpp"
#include "RivokTrainers/Network/ShifterProtocols.hpp"
#include "RivokTrainers/TrainerEnvironment.hpp"

namespace rivok {

/// A shifter seen since launch: its id (a Bluetooth peripheral's UUID text,
/// or "net:" and the service instance name), the name to show, its kind and
/// whether it is reached over the network.
struct ShifterDevice {
  std::string id;
  std::string name;
  ShifterKind kind = ShifterKind::openBikeControl;
  bool onNetwork = false;

  friend bool operator==(const ShifterDevice&, const ShifterDevice&) = default;
};

/// Finds, links, keeps and reads handlebar shifters over Bluetooth, through
/// a central of its own, and OpenBikeControl shifters on the local network,
/// found by DNS-SD and read over TCP. Linking a third shifter forgets the
/// oldest linked one. The saved shifters (ids, oldest first) live in the
/// defaults under "rivok.shifters", read afresh at every use; a saved
/// shifter is linked again by itself whenever the radio is on or, on the
/// network, when the browser sees it; a lost network link is dialled again
/// every 3 s for as long as it stays saved.
///
/// Everything runs on the environment's scheduler thread; observed fields
/// signal only on real changes.
class ShifterManager final : public ShifterSource {
  Q_OBJECT
  Q_PROPERTY(std::vector<rivok::ShifterDevice> devices READ devices NOTIFY devicesChanged)
  Q_PROPERTY(std::map<std::string, rivok::ShifterKind> kinds READ kinds NOTIFY kindsChanged)
  Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)

 public:
  using Device = ShifterDevice;

  static constexpr const char* savedKey = "rivok.shifters";
  /// Seconds after opening a Bluetooth link within which a report must come.
  static constexpr double silenceWindow = 15;
  /// Prefix of the ids of shifters reached over the network.
  static constexpr const char* networkPrefix = "net:";
  /// Seconds before a lost network shifter is dialled again.
  static constexpr double redialDelay = 3;
  /// The most bytes one read of a network shifter's stream takes.
  static constexpr std::size_t readMaximum = 4096;

  /// Touches no radio and no network until `activate` or `startScan`.
  ShifterManager(TrainerEnvironment environment, BluetoothCentralFactory makeCentral,
                 ServiceBrowserFactory makeBrowser, TCPConnectionFactory makeConnection,
                 QObject* parent = nullptr);
  ~ShifterManager() override;

  /// Makes the central once; the saved shifters follow when the radio is on.
  void activate() override;
  std::map<std::string, Link> connected() const override { return connected_; }
  std::map<std::string, std::string> names() const override { return names_; }

  /// Every shifter seen since launch, in the order first seen.
  std::vector<Device> devices() const { return devices_; }
  /// Kinds of the shifters linked in this run.
  std::map<std::string, ShifterKind> kinds() const { return kinds_; }
  bool isScanning() const { return isScanning_; }
  bool hasSaved() const { return !saved().empty(); }

  void startScan();
  void stopScan();
  /// Links the device and saves it last; does nothing while it has a link.
  void connect(const Device& device);
  /// Unlinks the shifter and removes it from the saved ones.
  void forget(const std::string& id);

  /// The central, once made.
  BluetoothCentral* central() const { return central_.get(); }
  /// Whether the network browser runs (it runs until the manager ends).
  bool isBrowsing() const { return browser_ != nullptr; }
  /// The buttons held on a linked shifter, as its reader knows them.
  std::optional<std::set<std::string, std::less<>>> heldButtons(const std::string& id) const;

 signals:
  void devicesChanged();
  void kindsChanged();
  void isScanningChanged();

 private:
  class Radio;
  friend class Radio;

  std::vector<std::string> saved() const;
  bool isSaved(const std::string& id) const;
  void setSaved(std::vector<std::string> ids);
  bool poweredOn() const;
  static bool isNetworkId(const std::string& id);

  void open(const std::string& id);
  void heard(const std::string& id, int count);
  void silenceCheck(const std::string& id);
  std::string noteName(const std::string& id, const std::optional<std::string>& peripheralName) const;

  void setLink(const std::string& id, Link link);
  void removeLink(const std::string& id);
  void setName(const std::string& id, const std::string& name);
  void setKind(const std::string& id, ShifterKind kind);
  void setScanning(bool on);
  void addDevice(Device device);
  void note(const std::string& text);

  // Network transport.
  struct Socket {
    std::unique_ptr<TCPConnection> connection;
    std::uint64_t serial = 0;  // tells this connection's callbacks from an older one's
  };
  void browse();
  void browsed(const std::vector<ServiceBrowseResult>& results);
  void dial(const std::string& id);
  void redial(const std::string& id);
  bool owns(const std::string& id, std::uint64_t serial) const;
  void socketState(const std::string& id, std::uint64_t serial, const TCPConnectionState& state);
  void awaitReports(const std::string& id, std::uint64_t serial);
  void received(const std::string& id, std::uint64_t serial, const Data& bytes, bool isComplete, bool failed);
  void readReports(ByteView chunk, const std::string& id);
  /// Takes the connection out of `sockets_` (cancelling it when asked); it is
  /// freed on the next turn.
  void dropSocket(const std::string& id, bool cancel);

  // Central events.
  void centralStateChanged(BluetoothCentral::State state);
  void discovered(const BluetoothPeripheral& peripheral, const BluetoothAdvertisement& advertisement);
  void peripheralConnected(const BluetoothPeripheral& peripheral);
  void peripheralFailed(const BluetoothPeripheral& peripheral);
  void peripheralDisconnected(const BluetoothPeripheral& peripheral);
  void servicesDiscovered(const BluetoothPeripheral& peripheral, const std::vector<BluetoothUUID>& services);
  void characteristicsDiscovered(const BluetoothPeripheral& peripheral, const BluetoothUUID& service,
                                 const std::vector<BluetoothCharacteristic>& characteristics);
  void notificationStateChanged(const BluetoothPeripheral& peripheral,
                                const BluetoothCharacteristic& characteristic, bool notifying, bool failed);
  void valueUpdated(const BluetoothPeripheral& peripheral, const BluetoothCharacteristic& characteristic,
                    const Data& value);

  TrainerEnvironment environment_;
  BluetoothCentralFactory makeCentral_;
  std::unique_ptr<Radio> radio_;
  std::unique_ptr<BluetoothCentral> central_;

  std::vector<Device> devices_;
  std::map<std::string, Link> connected_;
  std::map<std::string, std::string> names_;
  std::map<std::string, ShifterKind> kinds_;
  bool isScanning_ = false;
  bool wantsScan_ = false;

  /// Every recognised shifter peripheral seen or retrieved, with the name it
  /// had then.
  std::map<Uuid, BluetoothPeripheral> peripherals_;
  /// The characteristics each linked peripheral listed, by service.
  std::map<Uuid, std::map<BluetoothUUID, std::vector<BluetoothCharacteristic>>> characteristics_;
  std::map<std::string, ShiftReader> readers_;
  std::set<std::string> heardFrom_;

  ServiceBrowserFactory makeBrowser_;
  TCPConnectionFactory makeConnection_;
  std::unique_ptr<ServiceBrowser> browser_;
  /// The latest endpoint announced for each network shifter; never removed.
  std::map<std::string, ServiceEndpoint> endpoints_;
  /// The connection in use for each linked network shifter.
  std::map<std::string, Socket> sockets_;
  std::uint64_t socketsMade_ = 0;

  /// The silence watches hold this weakly: none runs after the manager ends.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace rivok

template <>
struct std::hash<rivok::ShifterDevice> {
  std::size_t operator()(const rivok::ShifterDevice& device) const noexcept;
};
