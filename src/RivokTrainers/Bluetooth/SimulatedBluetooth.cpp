#include "RivokTrainers/Bluetooth/SimulatedBluetooth.hpp"

#include <algorithm>
#include <utility>

#include "RivokPlatform/Text/Joined.hpp"

namespace rivok {

namespace {

const SimulatedRadio::Characteristic* simFindCharacteristic(const SimulatedRadio::Peripheral& peripheral,
                                                            const BluetoothUUID& service,
                                                            const BluetoothUUID& uuid) {
  for (const auto& s : peripheral.services) {
    if (s.uuid != service) continue;
    for (const auto& c : s.characteristics) {
      if (c.uuid == uuid) return &c;
    }
  }
  return nullptr;
}

SimulatedRadio::Characteristic* simFindCharacteristic(SimulatedRadio::Peripheral& peripheral,
                                                      const BluetoothUUID& service,
                                                      const BluetoothUUID& uuid) {
  const auto& constant = peripheral;
  return const_cast<SimulatedRadio::Characteristic*>(simFindCharacteristic(constant, service, uuid));
}

std::string simUuidList(const std::vector<BluetoothUUID>& uuids) {
  std::vector<std::string> texts;
  for (const auto& uuid : uuids) texts.push_back(uuid.uuidString());
  return joined(texts, " ");
}

bool simOffers(const SimulatedRadio::Peripheral& peripheral, const std::vector<BluetoothUUID>& services) {
  return std::any_of(peripheral.services.begin(), peripheral.services.end(),
                     [&](const SimulatedRadio::Service& s) {
                       return std::find(services.begin(), services.end(), s.uuid) != services.end();
                     });
}

}  // namespace

// MARK: ready-made peripherals

SimulatedRadio::Peripheral SimulatedRadio::fitnessMachine(const Uuid& id, std::string name) {
  Peripheral p;
  p.id = id;
  p.name = name;
  p.advertisement.localName = std::move(name);
  p.advertisement.serviceUUIDs = {BluetoothUUID("1826"), BluetoothUUID("1818")};
  p.services = {
      Service{
          BluetoothUUID("1826"),
          {
              {BluetoothUUID("2ACC"), BluetoothCharacteristic::read,
               Data{0x02, 0x40, 0x00, 0x00, 0x08, 0x20, 0x00, 0x00}},
              {BluetoothUUID("2AD2"), BluetoothCharacteristic::notify, {}},
              {BluetoothUUID("2AD8"), BluetoothCharacteristic::read,
               Data{0x00, 0x00, 0xD0, 0x07, 0x01, 0x00}},
              {BluetoothUUID("2AD9"), BluetoothCharacteristic::write | BluetoothCharacteristic::indicate, {}},
              {BluetoothUUID("2ADA"), BluetoothCharacteristic::notify, {}},
          }},
      Service{BluetoothUUID("1818"), {{BluetoothUUID("2A63"), BluetoothCharacteristic::notify, {}}}},
  };
  // Every control-point request succeeds: 80, the request's op code, 01.
  p.onWrite = [](SimulatedRadio& radio, const Uuid& peripheral, const BluetoothUUID& characteristic,
                 const Data& value) {
    if (characteristic != BluetoothUUID("2AD9") || value.empty()) return;
    radio.notify(peripheral, characteristic, Data{0x80, value[0], 0x01});
  };
  return p;
}

SimulatedRadio::Peripheral SimulatedRadio::heartRateStrap(const Uuid& id, std::string name) {
  Peripheral p;
  p.id = id;
  p.name = name;
  p.advertisement.localName = std::move(name);
  p.advertisement.serviceUUIDs = {BluetoothUUID("180D")};
  p.services = {
      Service{BluetoothUUID("180D"), {{BluetoothUUID("2A37"), BluetoothCharacteristic::notify, {}}}}};
  return p;
}

SimulatedRadio::Peripheral SimulatedRadio::powerMeter(const Uuid& id, std::string name) {
  Peripheral p;
  p.id = id;
  p.name = name;
  p.advertisement.localName = std::move(name);
  p.advertisement.serviceUUIDs = {BluetoothUUID("1818")};
  p.services = {
      Service{BluetoothUUID("1818"), {{BluetoothUUID("2A63"), BluetoothCharacteristic::notify, {}}}}};
  return p;
}

// MARK: the radio

SimulatedRadio::SimulatedRadio(Scheduler& scheduler, State state) : scheduler_(scheduler), state_(state) {}

SimulatedRadio::~SimulatedRadio() = default;

std::unique_ptr<SimulatedCentral> SimulatedRadio::makeCentral(BluetoothCentral::Listener& listener) {
  return std::make_unique<SimulatedCentral>(*this, listener);
}

BluetoothCentralFactory SimulatedRadio::factory() {
  return [this](BluetoothCentral::Listener& listener) -> std::unique_ptr<BluetoothCentral> {
    return makeCentral(listener);
  };
}

SimulatedRadio::Peripheral& SimulatedRadio::add(Peripheral peripheral) {
  const Uuid id = peripheral.id;
  if (peripherals_.count(id) == 0) order_.push_back(id);
  Peripheral& stored = peripherals_[id] = std::move(peripheral);
  advertise(id);
  return stored;
}

SimulatedRadio::Peripheral* SimulatedRadio::peripheral(const Uuid& id) {
  auto found = peripherals_.find(id);
  return found == peripherals_.end() ? nullptr : &found->second;
}

void SimulatedRadio::remove(const Uuid& id) {
  for (SimulatedCentral* central : centrals_) central->end(id, false, std::nullopt);
  peripherals_.erase(id);
  std::erase(order_, id);
}

void SimulatedRadio::setState(State state, bool reportDisconnects) {
  if (state == state_) return;
  state_ = state;
  for (SimulatedCentral* central : centrals_) {
    central->reportState(state);
    if (state == State::poweredOn) continue;
    central->scanning_ = false;
    std::vector<Uuid> ids;
    for (const auto& [id, link] : central->links_) {
      if (link.stage != SimulatedCentral::Stage::idle) ids.push_back(id);
    }
    for (const Uuid& id : ids) central->end(id, reportDisconnects, std::string("Bluetooth is powered off."));
  }
}

void SimulatedRadio::advertise(const Uuid& id) {
  const Peripheral* p = peripheral(id);
  if (p == nullptr || state_ != State::poweredOn || !p->advertising || !p->inReach) return;
  for (SimulatedCentral* central : centrals_) {
    if (central->scanning_) central->reportAdvertisement(*p);
  }
}

void SimulatedRadio::setInReach(const Uuid& id, bool inReach) {
  Peripheral* p = peripheral(id);
  if (p == nullptr) return;
  p->inReach = inReach;
  if (!inReach) {
    drop(id);
    return;
  }
  retryPending(id);
  advertise(id);
}

void SimulatedRadio::drop(const Uuid& id, std::optional<std::string> error) {
  for (SimulatedCentral* central : centrals_) {
    auto link = central->links_.find(id);
    if (link != central->links_.end() && link->second.stage == SimulatedCentral::Stage::connected) {
      central->end(id, true, error);
    }
  }
}

void SimulatedRadio::notify(const Uuid& id, const BluetoothUUID& characteristic, const Data& value) {
  Peripheral* p = peripheral(id);
  if (p == nullptr) return;
  for (auto& service : p->services) {
    for (auto& c : service.characteristics) {
      if (c.uuid != characteristic) continue;
      c.value = value;
      const BluetoothCharacteristic described{service.uuid, c.uuid, c.properties};
      for (SimulatedCentral* central : centrals_) central->deliverNotification(*p, described, value);
      return;
    }
  }
}

void SimulatedRadio::retryPending(const Uuid& id) {
  for (SimulatedCentral* central : centrals_) {
    auto link = central->links_.find(id);
    if (link != central->links_.end() && link->second.stage == SimulatedCentral::Stage::connecting) {
      central->attempt(id);
    }
  }
}

bool SimulatedRadio::isConnectedAnywhere(const Uuid& id) const {
  return std::any_of(centrals_.begin(), centrals_.end(),
                     [&](const SimulatedCentral* c) { return c->isConnected(id); });
}

// MARK: a central

SimulatedCentral::SimulatedCentral(SimulatedRadio& radio, Listener& listener)
    : radio_(radio), listener_(listener) {
  radio_.centrals_.push_back(this);
  radio_.made_ += 1;
  reportState(radio_.state_);
}

SimulatedCentral::~SimulatedCentral() {
  std::erase(radio_.centrals_, this);
}

std::vector<std::string> SimulatedCentral::callsStartingWith(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const auto& call : calls_) {
    if (call.compare(0, prefix.size(), prefix) == 0) found.push_back(call);
  }
  return found;
}

bool SimulatedCentral::isConnected(const Uuid& id) const {
  auto link = links_.find(id);
  return link != links_.end() && link->second.stage == Stage::connected;
}

bool SimulatedCentral::isConnecting(const Uuid& id) const {
  auto link = links_.find(id);
  return link != links_.end() && link->second.stage == Stage::connecting;
}

void SimulatedCentral::post(std::function<void(Listener&)> event, double delay) {
  // The listener is called through the owner token, so an event queued
  // before the central was destroyed never runs.
  radio_.scheduler().after(
      delay, [this, event = std::move(event)] { event(listener_); }, alive_);
}

BluetoothPeripheral SimulatedCentral::describe(const Uuid& id) const {
  auto found = radio_.peripherals_.find(id);
  if (found == radio_.peripherals_.end()) return {id, std::nullopt};
  return {id, found->second.name};
}

void SimulatedCentral::reportState(State state) {
  post([this, state](Listener& listener) {
    reported_ = state;
    listener.centralStateChanged(state);
  });
}

void SimulatedCentral::reportAdvertisement(const SimulatedRadio::Peripheral& peripheral) {
  post([who = describe(peripheral.id), advertisement = peripheral.advertisement,
        rssi = peripheral.rssi](Listener& listener) { listener.discovered(who, advertisement, rssi); });
}

void SimulatedCentral::deliverNotification(const SimulatedRadio::Peripheral& peripheral,
                                           const BluetoothCharacteristic& characteristic, const Data& value) {
  auto link = links_.find(peripheral.id);
  if (link == links_.end() || link->second.stage != Stage::connected ||
      link->second.notifying.count(characteristic.uuid) == 0) {
    return;
  }
  post([who = describe(peripheral.id), characteristic, value](Listener& listener) {
    listener.valueUpdated(who, characteristic, value, std::nullopt);
  });
}

void SimulatedCentral::attempt(const Uuid& id) {
  const SimulatedRadio::Peripheral* p = radio_.peripheral(id);
  Link& link = links_[id];
  if (p == nullptr || radio_.state_ != State::poweredOn || link.stage != Stage::connecting) return;
  if (p->faults.connectFailure) {
    link.stage = Stage::idle;
    post([who = describe(id), error = p->faults.connectFailure](Listener& listener) {
      listener.failedToConnect(who, error);
    });
    return;
  }
  if (p->faults.connectNeverCompletes || !p->inReach) return;
  link.stage = Stage::connected;
  post([who = describe(id)](Listener& listener) { listener.connected(who); });
}

void SimulatedCentral::end(const Uuid& id, bool report, const std::optional<std::string>& error) {
  auto link = links_.find(id);
  if (link != links_.end()) {
    link->second.stage = Stage::idle;
    link->second.notifying.clear();
  }
  if (report) {
    post([who = describe(id), error](Listener& listener) { listener.disconnected(who, error); });
  }
}

SimulatedCentral::Link* SimulatedCentral::connectedLink(const Uuid& id) {
  auto link = links_.find(id);
  if (link == links_.end() || link->second.stage != Stage::connected || radio_.peripheral(id) == nullptr) {
    return nullptr;
  }
  return &link->second;
}

void SimulatedCentral::scanForPeripherals() {
  calls_.push_back("scan");
  if (radio_.state_ != State::poweredOn) return;
  scanning_ = true;
  for (const Uuid& id : radio_.order_) {
    const auto& p = radio_.peripherals_.at(id);
    if (p.advertising && p.inReach) reportAdvertisement(p);
  }
}

void SimulatedCentral::stopScan() {
  calls_.push_back("stopScan");
  scanning_ = false;
}

std::vector<BluetoothPeripheral> SimulatedCentral::retrieveConnectedPeripherals(
    const std::vector<BluetoothUUID>& services) {
  calls_.push_back("retrieveConnected " + simUuidList(services));
  std::vector<BluetoothPeripheral> found;
  if (radio_.state_ != State::poweredOn) return found;
  for (const Uuid& id : radio_.order_) {
    const auto& p = radio_.peripherals_.at(id);
    if ((p.connectedToSystem || radio_.isConnectedAnywhere(id)) && simOffers(p, services)) {
      found.push_back(describe(id));
    }
  }
  return found;
}

std::vector<BluetoothPeripheral> SimulatedCentral::retrievePeripherals(const Uuid& id) {
  calls_.push_back("retrieve " + id.text());
  if (radio_.state_ != State::poweredOn || radio_.peripheral(id) == nullptr) return {};
  return {describe(id)};
}

void SimulatedCentral::connect(const Uuid& peripheral) {
  calls_.push_back("connect " + peripheral.text());
  if (radio_.state_ != State::poweredOn || radio_.peripheral(peripheral) == nullptr) return;
  Link& link = links_[peripheral];
  switch (link.stage) {
    case Stage::connected:
      // Asked again while connected: the platform says so again.
      post([who = describe(peripheral)](Listener& listener) { listener.connected(who); });
      return;
    case Stage::connecting:
      attempt(peripheral);
      return;
    case Stage::idle:
      link.stage = Stage::connecting;
      attempt(peripheral);
      return;
  }
}

void SimulatedCentral::cancelConnection(const Uuid& peripheral) {
  calls_.push_back("cancel " + peripheral.text());
  end(peripheral, true, std::nullopt);
}

void SimulatedCentral::discoverServices(const Uuid& peripheral,
                                        const std::optional<std::vector<BluetoothUUID>>& services) {
  calls_.push_back("discoverServices " + peripheral.text() + " " +
                   (services ? simUuidList(*services) : "all"));
  if (connectedLink(peripheral) == nullptr) return;
  const auto& p = *radio_.peripheral(peripheral);
  std::vector<BluetoothUUID> found;
  std::optional<std::string> error = p.faults.serviceDiscoveryFailure;
  if (!error) {
    for (const auto& s : p.services) {
      if (!services || std::find(services->begin(), services->end(), s.uuid) != services->end()) {
        found.push_back(s.uuid);
      }
    }
  }
  post([who = describe(peripheral), found, error](Listener& listener) {
    listener.servicesDiscovered(who, found, error);
  });
}

void SimulatedCentral::discoverCharacteristics(const Uuid& peripheral, const BluetoothUUID& service) {
  calls_.push_back("discoverCharacteristics " + peripheral.text() + " " + service.uuidString());
  if (connectedLink(peripheral) == nullptr) return;
  const auto& p = *radio_.peripheral(peripheral);
  std::vector<BluetoothCharacteristic> found;
  std::optional<std::string> error;
  if (auto failure = p.faults.characteristicDiscoveryFailures.find(service);
      failure != p.faults.characteristicDiscoveryFailures.end()) {
    error = failure->second;
  } else {
    for (const auto& s : p.services) {
      if (s.uuid != service) continue;
      for (const auto& c : s.characteristics) found.push_back({service, c.uuid, c.properties});
      break;
    }
  }
  post([who = describe(peripheral), service, found, error](Listener& listener) {
    listener.characteristicsDiscovered(who, service, found, error);
  });
}

void SimulatedCentral::setNotifyValue(const Uuid& peripheral, const BluetoothCharacteristic& characteristic,
                                      bool enabled) {
  calls_.push_back("notify " + peripheral.text() + " " + characteristic.uuid.uuidString() +
                   (enabled ? " on" : " off"));
  Link* link = connectedLink(peripheral);
  if (link == nullptr) return;
  const auto& p = *radio_.peripheral(peripheral);
  const auto* c = simFindCharacteristic(p, characteristic.service, characteristic.uuid);
  std::optional<std::string> error;
  if (auto failure = p.faults.subscribeFailures.find(characteristic.uuid);
      failure != p.faults.subscribeFailures.end()) {
    error = failure->second;
  } else if (c == nullptr ||
             (c->properties & (BluetoothCharacteristic::notify | BluetoothCharacteristic::indicate)) == 0) {
    error = "The request is not supported.";
  }
  if (!error) {
    if (enabled) {
      link->notifying.insert(characteristic.uuid);
    } else {
      link->notifying.erase(characteristic.uuid);
    }
  }
  const bool notifying = link->notifying.count(characteristic.uuid) != 0;
  post([who = describe(peripheral), characteristic, notifying, error](Listener& listener) {
    listener.notificationStateChanged(who, characteristic, notifying, error);
  });
}

void SimulatedCentral::readValue(const Uuid& peripheral, const BluetoothCharacteristic& characteristic) {
  calls_.push_back("read " + peripheral.text() + " " + characteristic.uuid.uuidString());
  if (connectedLink(peripheral) == nullptr) return;
  const auto* c =
      simFindCharacteristic(*radio_.peripheral(peripheral), characteristic.service, characteristic.uuid);
  std::optional<Data> value;
  std::optional<std::string> error;
  if (c == nullptr || (c->properties & BluetoothCharacteristic::read) == 0) {
    error = "Reading is not permitted.";
  } else {
    value = c->value;
  }
  post([who = describe(peripheral), characteristic, value, error](Listener& listener) {
    listener.valueUpdated(who, characteristic, value, error);
  });
}

void SimulatedCentral::writeValue(const Uuid& peripheral, const BluetoothCharacteristic& characteristic,
                                  const Data& value, WriteType type) {
  const bool withResponse = type == WriteType::withResponse;
  calls_.push_back("write " + peripheral.text() + " " + characteristic.uuid.uuidString() + " " +
                   joined(hexBytes(value), " ") + (withResponse ? " withResponse" : " withoutResponse"));
  if (connectedLink(peripheral) == nullptr) return;
  SimulatedRadio::Peripheral& p = *radio_.peripheral(peripheral);
  SimulatedRadio::Characteristic* c = simFindCharacteristic(p, characteristic.service, characteristic.uuid);
  std::optional<std::string> error;
  if (auto failure = p.faults.writeFailures.find(characteristic.uuid);
      failure != p.faults.writeFailures.end()) {
    error = failure->second;
  } else if (c == nullptr) {
    error = "Writing is not permitted.";
  }
  if (withResponse) {
    post([who = describe(peripheral), characteristic,
          error](Listener& listener) { listener.writeCompleted(who, characteristic, error); },
         p.faults.writeAnswerDelay);
  }
  if (error) return;
  c->value = value;
  // Copied: the script may replace itself or the peripheral.
  if (auto script = p.onWrite) script(radio_, peripheral, characteristic.uuid, value);
}

}  // namespace rivok
