#include "RivokTrainers/Network/ShifterManager.hpp"

#include <algorithm>
#include <utility>

namespace rivok {

/// Hands the central's events to the manager; a member of its own so that
/// the central's `connected` never meets the manager's.
class ShifterManager::Radio final : public BluetoothCentral::Listener {
 public:
  explicit Radio(ShifterManager& manager) : manager_(manager) {}

  void centralStateChanged(BluetoothCentral::State state) override { manager_.centralStateChanged(state); }
  void discovered(const BluetoothPeripheral& peripheral, const BluetoothAdvertisement& advertisement,
                  int /*rssi*/) override {
    manager_.discovered(peripheral, advertisement);
  }
  void connected(const BluetoothPeripheral& peripheral) override { manager_.peripheralConnected(peripheral); }
  void failedToConnect(const BluetoothPeripheral& peripheral, const std::optional<std::string>&) override {
    manager_.peripheralFailed(peripheral);
  }
  void disconnected(const BluetoothPeripheral& peripheral, const std::optional<std::string>&) override {
    manager_.peripheralDisconnected(peripheral);
  }
  void servicesDiscovered(const BluetoothPeripheral& peripheral, const std::vector<BluetoothUUID>& services,
                          const std::optional<std::string>&) override {
    manager_.servicesDiscovered(peripheral, services);
  }
  void characteristicsDiscovered(const BluetoothPeripheral& peripheral, const BluetoothUUID& service,
                                 const std::vector<BluetoothCharacteristic>& characteristics,
                                 const std::optional<std::string>&) override {
    manager_.characteristicsDiscovered(peripheral, service, characteristics);
  }
  void notificationStateChanged(const BluetoothPeripheral& peripheral,
                                const BluetoothCharacteristic& characteristic, bool notifying,
                                const std::optional<std::string>& error) override {
    manager_.notificationStateChanged(peripheral, characteristic, notifying, error.has_value());
  }
  void valueUpdated(const BluetoothPeripheral& peripheral, const BluetoothCharacteristic& characteristic,
                    const std::optional<Data>& value, const std::optional<std::string>& error) override {
    // A failed read or an empty update carries nothing to read.
    if (error || !value) return;
    manager_.valueUpdated(peripheral, characteristic, *value);
  }
  void writeCompleted(const BluetoothPeripheral&, const BluetoothCharacteristic&,
                      const std::optional<std::string>&) override {}

 private:
  ShifterManager& manager_;
};

ShifterManager::ShifterManager(TrainerEnvironment environment, BluetoothCentralFactory makeCentral,
                               ServiceBrowserFactory makeBrowser, TCPConnectionFactory makeConnection,
                               QObject* parent)
    : ShifterSource(parent),
      environment_(std::move(environment)),
      makeCentral_(std::move(makeCentral)),
      radio_(std::make_unique<Radio>(*this)),
      makeBrowser_(std::move(makeBrowser)),
      makeConnection_(std::move(makeConnection)) {}

// What reports to the manager goes first: the central, the browser and the
// connections (whose late states find the manager gone).
ShifterManager::~ShifterManager() {
  alive_.reset();
  central_.reset();
  browser_.reset();
  for (auto& [id, socket] : sockets_) socket.connection->cancel();
  sockets_.clear();
}

// MARK: saved shifters

std::vector<std::string> ShifterManager::saved() const {
  // Anything but a list of texts reads as none; the next change overwrites it.
  return environment_.defaults.textList(savedKey).value_or(std::vector<std::string>{});
}

bool ShifterManager::isSaved(const std::string& id) const {
  const auto ids = saved();
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

void ShifterManager::setSaved(std::vector<std::string> ids) {
  environment_.defaults.setTextList(savedKey, std::move(ids));
}

bool ShifterManager::isNetworkId(const std::string& id) {
  return id.rfind(networkPrefix, 0) == 0;
}

bool ShifterManager::poweredOn() const {
  return central_ && central_->state() == BluetoothCentral::State::poweredOn;
}

std::optional<std::set<std::string, std::less<>>> ShifterManager::heldButtons(const std::string& id) const {
  const auto it = readers_.find(id);
  if (it == readers_.end()) return std::nullopt;
  return it->second.held;
}

// MARK: observed fields

void ShifterManager::setLink(const std::string& id, Link link) {
  const auto it = connected_.find(id);
  if (it != connected_.end() && it->second == link) return;
  connected_[id] = link;
  emit connectedChanged();
}

void ShifterManager::removeLink(const std::string& id) {
  if (connected_.erase(id) != 0) emit connectedChanged();
}

void ShifterManager::setName(const std::string& id, const std::string& name) {
  const auto it = names_.find(id);
  if (it != names_.end() && it->second == name) return;
  names_[id] = name;
  emit namesChanged();
}

void ShifterManager::setKind(const std::string& id, ShifterKind kind) {
  const auto it = kinds_.find(id);
  if (it != kinds_.end() && it->second == kind) return;
  kinds_[id] = kind;
  emit kindsChanged();
}

void ShifterManager::setScanning(bool on) {
  if (isScanning_ == on) return;
  isScanning_ = on;
  emit isScanningChanged();
}

void ShifterManager::addDevice(Device device) {
  for (const Device& known : devices_) {
    if (known.id == device.id) return;  // stays as first seen
  }
  devices_.push_back(std::move(device));
  emit devicesChanged();
}

void ShifterManager::note(const std::string& text) {
  if (onNote) onNote(text);
}

// MARK: commands

void ShifterManager::activate() {
  if (!central_ && makeCentral_) central_ = makeCentral_(*radio_);
  const auto ids = saved();
  if (std::any_of(ids.begin(), ids.end(), isNetworkId)) browse();
}

void ShifterManager::startScan() {
  activate();
  wantsScan_ = true;
  browse();
  if (!poweredOn()) return;  // the scan starts when the radio reports on
  central_->scanForPeripherals();
  setScanning(true);
}

void ShifterManager::stopScan() {
  wantsScan_ = false;
  if (central_) central_->stopScan();
  setScanning(false);
}

void ShifterManager::connect(const Device& device) {
  if (connected_.count(device.id) != 0) return;
  std::vector<std::string> ids = saved();
  if (connected_.size() >= 2) {
    for (const std::string& old : ids) {
      if (connected_.count(old) != 0) {
        forget(old);
        break;
      }
    }
    ids = saved();
  }
  ids.erase(std::remove(ids.begin(), ids.end(), device.id), ids.end());
  ids.push_back(device.id);
  setSaved(std::move(ids));
  setName(device.id, device.name);
  setKind(device.id, device.kind);
  open(device.id);
}

void ShifterManager::forget(const std::string& id) {
  std::vector<std::string> ids = saved();
  ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
  setSaved(std::move(ids));
  removeLink(id);
  readers_.erase(id);
  heardFrom_.erase(id);
  if (const auto uuid = Uuid::parse(id); uuid && peripherals_.count(*uuid) != 0 && central_) {
    central_->cancelConnection(*uuid);
  }
  // Out of `sockets_` first, so the cancelled state starts no redial.
  dropSocket(id, true);
}

void ShifterManager::open(const std::string& id) {
  setLink(id, Link::connecting);
  readers_[id] = ShiftReader{};
  if (isNetworkId(id)) {
    // An endpoint not yet announced leaves the link waiting; the browser
    // opens only saved ids without a link, so it stays so.
    if (endpoints_.count(id) != 0) dial(id);
    return;
  }
  const auto uuid = Uuid::parse(id);
  if (!central_ || !uuid) return;
  if (peripherals_.count(*uuid) == 0) {
    const auto retrieved = central_->retrievePeripherals(*uuid);
    if (retrieved.empty()) return;
    peripherals_.insert_or_assign(*uuid, retrieved.front());
  }
  // Asked whatever the radio's state: the platform keeps the request.
  central_->connect(*uuid);
  environment_.scheduler.after(
      silenceWindow, [this, id] { silenceCheck(id); }, alive_);
}

void ShifterManager::silenceCheck(const std::string& id) {
  const auto it = connected_.find(id);
  if (it == connected_.end() || it->second != Link::ready || heardFrom_.count(id) != 0) return;
  setLink(id, Link::quiet);
  const auto name = names_.find(id);
  note((name == names_.end() ? std::string("The shifter") : name->second) +
       " is connected but sends nothing: it may be locked to Zwift's app");
}

void ShifterManager::heard(const std::string& id, int count) {
  heardFrom_.insert(id);
  if (const auto it = connected_.find(id); it != connected_.end() && it->second == Link::quiet) {
    setLink(id, Link::ready);
  }
  if (count != 0 && onShift) onShift(count);
}

std::string ShifterManager::noteName(const std::string& id,
                                     const std::optional<std::string>& peripheralName) const {
  if (const auto it = names_.find(id); it != names_.end()) return it->second;
  return peripheralName.value_or(std::string());
}

// MARK: central events

void ShifterManager::centralStateChanged(BluetoothCentral::State state) {
  if (state == BluetoothCentral::State::poweredOn) {
    for (const std::string& id : saved()) {
      if (connected_.count(id) == 0 && !isNetworkId(id)) open(id);
    }
    if (wantsScan_) startScan();
    return;
  }
  setScanning(false);
  for (const auto& [id, link] : std::map<std::string, Link>(connected_)) {
    if (!isNetworkId(id)) setLink(id, Link::connecting);
  }
}

void ShifterManager::discovered(const BluetoothPeripheral& peripheral,
                                const BluetoothAdvertisement& advertisement) {
  std::optional<ShifterKind> kind = ZwiftShifters::kind(advertisement.manufacturerData);
  if (!kind) {
    const auto& services = advertisement.serviceUUIDs;
    if (std::find(services.begin(), services.end(), OpenBikeControl::service()) == services.end()) return;
    kind = ShifterKind::openBikeControl;
  }
  peripherals_.insert_or_assign(peripheral.id, peripheral);
  std::string name = advertisement.localName ? *advertisement.localName
                     : peripheral.name       ? *peripheral.name
                                             : std::string("Controller");
  addDevice(Device{peripheral.id.text(), std::move(name), *kind, false});
}

void ShifterManager::peripheralConnected(const BluetoothPeripheral& peripheral) {
  const std::string id = peripheral.id.text();
  if (names_.count(id) == 0 && peripheral.name) setName(id, *peripheral.name);
  characteristics_.erase(peripheral.id);
  if (central_) {
    central_->discoverServices(
        peripheral.id, std::vector<BluetoothUUID>{ZwiftShifters::service(), ZwiftShifters::shortService(),
                                                  OpenBikeControl::service()});
  }
}

void ShifterManager::peripheralFailed(const BluetoothPeripheral& peripheral) {
  if (isSaved(peripheral.id.text()) && poweredOn()) central_->connect(peripheral.id);
}

void ShifterManager::peripheralDisconnected(const BluetoothPeripheral& peripheral) {
  const std::string id = peripheral.id.text();
  characteristics_.erase(peripheral.id);
  if (!isSaved(id)) {
    removeLink(id);
    return;
  }
  setLink(id, Link::connecting);
  heardFrom_.erase(id);
  readers_[id] = ShiftReader{};
  if (poweredOn()) central_->connect(peripheral.id);
}

void ShifterManager::servicesDiscovered(const BluetoothPeripheral& peripheral,
                                        const std::vector<BluetoothUUID>& services) {
  if (!central_) return;
  for (const BluetoothUUID& service : services) central_->discoverCharacteristics(peripheral.id, service);
}

void ShifterManager::characteristicsDiscovered(const BluetoothPeripheral& peripheral,
                                               const BluetoothUUID& service,
                                               const std::vector<BluetoothCharacteristic>& characteristics) {
  characteristics_[peripheral.id][service] = characteristics;
  if (!central_) return;
  for (const BluetoothCharacteristic& characteristic : characteristics) {
    const BluetoothUUID& uuid = characteristic.uuid;
    if (uuid == ZwiftShifters::buttons() || uuid == ZwiftShifters::answers() ||
        uuid == OpenBikeControl::buttons()) {
      central_->setNotifyValue(peripheral.id, characteristic, true);
    }
  }
}

void ShifterManager::notificationStateChanged(const BluetoothPeripheral& peripheral,
                                              const BluetoothCharacteristic& characteristic, bool notifying,
                                              bool failed) {
  if (failed || !notifying) return;
  const std::string id = peripheral.id.text();
  if (characteristic.uuid == ZwiftShifters::answers()) {
    const auto& services = characteristics_[peripheral.id];
    if (const auto service = services.find(characteristic.service); service != services.end() && central_) {
      for (const BluetoothCharacteristic& other : service->second) {
        if (other.uuid != ZwiftShifters::commands()) continue;
        const auto& hello = ZwiftShifters::rideOn;
        central_->writeValue(peripheral.id, other, Data(hello.begin(), hello.end()),
                             BluetoothCentral::WriteType::withoutResponse);
        break;
      }
    }
  } else if (characteristic.uuid != OpenBikeControl::buttons()) {
    return;
  }
  setLink(id, Link::ready);
  note("Shifter " + noteName(id, peripheral.name) + " connected");
}

void ShifterManager::valueUpdated(const BluetoothPeripheral& peripheral,
                                  const BluetoothCharacteristic& characteristic, const Data& value) {
  const std::string id = peripheral.id.text();
  const auto reader = readers_.find(id);
  int count = 0;
  if (characteristic.uuid == ZwiftShifters::buttons()) {
    if (reader != readers_.end()) count = reader->second.readZwift(value);
  } else if (characteristic.uuid == OpenBikeControl::buttons()) {
    if (reader != readers_.end()) count = reader->second.readOpenBikeControl(value);
  } else {
    return;  // answers are never read and do not count as heard
  }
  heard(id, count);
}

// MARK: network transport

void ShifterManager::browse() {
  if (browser_ || !makeBrowser_) return;
  browser_ = makeBrowser_(std::string(OpenBikeControl::serviceType), environment_.scheduler);
  if (!browser_) return;
  std::weak_ptr<int> alive = alive_;
  // No state handler: a browser that finds nothing says nothing.
  browser_->start(
      [this, alive](const std::vector<ServiceBrowseResult>& results) {
        if (!alive.expired()) browsed(results);
      },
      [](const ServiceBrowserState&) {});
}

void ShifterManager::browsed(const std::vector<ServiceBrowseResult>& results) {
  for (const ServiceBrowseResult& result : results) {
    const auto* service = result.endpoint.asService();
    if (service == nullptr) continue;
    const std::string id = networkPrefix + service->name;
    std::string name = service->name;
    if (auto told = result.txt.value("name"); told && !told->empty()) name = std::move(*told);
    endpoints_.insert_or_assign(id, result.endpoint);
    addDevice(Device{id, name, ShifterKind::openBikeControl, true});
    if (isSaved(id) && connected_.count(id) == 0) {
      setName(id, name);
      setKind(id, ShifterKind::openBikeControl);
      open(id);
    }
  }
}

void ShifterManager::dial(const std::string& id) {
  const auto endpoint = endpoints_.find(id);
  if (endpoint == endpoints_.end() || !makeConnection_) return;
  auto connection = makeConnection_(endpoint->second, TCPConnectionOptions{false}, environment_.scheduler);
  if (!connection) return;
  dropSocket(id, false);  // replaced: whatever it still reports is ignored
  const std::uint64_t serial = ++socketsMade_;
  TCPConnection& made = *connection;
  sockets_[id] = Socket{std::move(connection), serial};
  std::weak_ptr<int> alive = alive_;
  made.start([this, alive, id, serial](const TCPConnectionState& state) {
    if (!alive.expired()) socketState(id, serial, state);
  });
}

void ShifterManager::redial(const std::string& id) {
  setLink(id, Link::connecting);
  environment_.scheduler.after(
      redialDelay,
      [this, id] {
        if (isSaved(id) && sockets_.count(id) == 0 && endpoints_.count(id) != 0) dial(id);
      },
      alive_);
}

bool ShifterManager::owns(const std::string& id, std::uint64_t serial) const {
  const auto it = sockets_.find(id);
  return it != sockets_.end() && it->second.serial == serial;
}

void ShifterManager::socketState(const std::string& id, std::uint64_t serial,
                                 const TCPConnectionState& state) {
  if (!owns(id, serial)) return;
  if (state.kind == TCPConnectionState::Kind::ready) {
    setLink(id, Link::ready);
    const auto name = names_.find(id);
    note("Shifter " + (name == names_.end() ? std::string() : name->second) + " connected over the network");
    awaitReports(id, serial);
    return;
  }
  // Failed, whatever the error, or cancelled.
  dropSocket(id, false);
  if (isSaved(id)) {
    redial(id);
  } else {
    removeLink(id);
  }
}

void ShifterManager::awaitReports(const std::string& id, std::uint64_t serial) {
  std::weak_ptr<int> alive = alive_;
  sockets_.at(id).connection->receive(
      1, readMaximum,
      [this, alive, id, serial](Data bytes, bool isComplete, const std::optional<std::string>& error) {
        if (!alive.expired()) received(id, serial, bytes, isComplete, error.has_value());
      });
}

void ShifterManager::received(const std::string& id, std::uint64_t serial, const Data& bytes, bool isComplete,
                              bool failed) {
  if (!owns(id, serial)) return;
  if (!bytes.empty()) readReports(bytes, id);
  // A shift may have led the owner to forget the shifter meanwhile.
  if (!owns(id, serial)) return;
  if (isComplete || failed) {
    // Its cancelled state takes the failed-or-cancelled path.
    sockets_.at(id).connection->cancel();
    return;
  }
  awaitReports(id, serial);
}

void ShifterManager::readReports(ByteView chunk, const std::string& id) {
  for (ByteView report : OpenBikeControl::cutReports(chunk)) {
    const auto reader = readers_.find(id);
    heard(id, reader == readers_.end() ? 0 : reader->second.readOpenBikeControl(report));
  }
}

void ShifterManager::dropSocket(const std::string& id, bool cancel) {
  const auto it = sockets_.find(id);
  if (it == sockets_.end()) return;
  std::shared_ptr<TCPConnection> connection = std::move(it->second.connection);
  sockets_.erase(it);
  if (cancel) connection->cancel();
  // Freed on the next turn: this may run inside one of its own callbacks.
  environment_.scheduler.after(0, [connection] {});
}

}  // namespace rivok

std::size_t std::hash<rivok::ShifterDevice>::operator()(const rivok::ShifterDevice& device) const noexcept {
  // Boost's combining step, over every field in order.
  std::size_t h = std::hash<std::string>{}(device.id);
  auto mix = [&h](std::size_t value) { h ^= value + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  mix(std::hash<std::string>{}(device.name));
  mix(static_cast<std::size_t>(device.kind));
  mix(static_cast<std::size_t>(device.onNetwork));
  return h;
}
