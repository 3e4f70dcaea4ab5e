#include "RivokTrainers/BlueZ/BlueZCentral.hpp"

#include <algorithm>
#include <utility>

namespace rivok {

namespace {

constexpr double signalUpdateInterval = 1.0;

const Data notifyOn{0x01, 0x00};
const Data indicateOn{0x02, 0x00};
const Data configurationOff{0x00, 0x00};
constexpr const char* unknownCharacteristic = "The characteristic was not found in the service.";

}  // namespace

// ---- BlueZScanHub ----

BlueZScanHub::BlueZScanHub(std::unique_ptr<BlueZScanner> scanner, const Clock& clock)
    : scanner_(std::move(scanner)), clock_(clock) {
  scanner_->onReport = [this](const BlueZScanReport& report) { deliver(report); };
  scanner_->onStopped = [this] {
    running_ = false;
    seenThisScan_.clear();
  };
}

BlueZScanHub::~BlueZScanHub() {
  if (running_) scanner_->stop();
}

void BlueZScanHub::subscribe(const void* who, Receiver receiver) {
  Receiver& stored = receivers_[who] = std::move(receiver);
  if (!running_) {
    running_ = true;
    seenThisScan_.clear();
    scanner_->start();
    return;
  }
  // The platform reports each device once per scan: a subscriber that comes
  // (back) to a running scan is told what it would have heard.
  const auto replay = seenThisScan_;
  for (const auto& [address, report] : replay) {
    BlueZScanReport fresh = report;
    fresh.signalOnly = false;
    if (stored) stored(fresh);
  }
}

void BlueZScanHub::unsubscribe(const void* who) {
  receivers_.erase(who);
  if (receivers_.empty() && running_) {
    running_ = false;
    seenThisScan_.clear();
    scanner_->stop();
  }
}

const BlueZScanReport* BlueZScanHub::lastReport(const BlueZAddress& address) const {
  auto found = seen_.find(address);
  return found == seen_.end() ? nullptr : &found->second;
}

void BlueZScanHub::deliver(const BlueZScanReport& report) {
  if (!running_) return;
  seen_[report.address] = report;
  seenThisScan_[report.address] = report;
  const double now = clock_.uptime();
  auto last = lastPassed_.find(report.address);
  if (report.signalOnly && last != lastPassed_.end() && now - last->second < signalUpdateInterval) return;
  lastPassed_[report.address] = now;
  // A receiver may unsubscribe (or subscribe another) while it is told.
  const auto receivers = receivers_;
  for (const auto& [who, receiver] : receivers) {
    if (receivers_.count(who) != 0 && receiver) receiver(report);
  }
}

// ---- BlueZCentral ----

BlueZCentral::BlueZCentral(std::shared_ptr<BlueZPlatform> platform, Scheduler& scheduler, Listener& listener)
    : platform_(std::move(platform)),
      scheduler_(scheduler),
      listener_(listener),
      radio_(platform_->makeRadio()) {
  radio_->onStateChanged = [this](State state) { radioChanged(state); };
  const State first = radio_->state();
  post([this, first](Listener& to) {
    reported_ = first;
    to.centralStateChanged(first);
  });
}

BlueZCentral::~BlueZCentral() {
  alive_.reset();
  BlueZScanHub& hub = platform_->scanHub();
  hub.unsubscribe(this);
  for (const auto& [id, key] : scanWaits_) hub.unsubscribe(key.get());
  for (auto& [id, link] : links_) {
    if (link.controller) link.controller->disconnectFromDevice();
  }
}

void BlueZCentral::post(std::function<void(Listener&)> event) {
  scheduler_.after(
      0, [this, event = std::move(event)] { event(listener_); }, alive_);
}

void BlueZCentral::radioChanged(State state) {
  if (state != State::poweredOn) {
    // Off, the adapter ends every scan and connection; the owner restarts
    // what it still wants when the radio is back, as with the platform's
    // central.
    if (scanning_) {
      scanning_ = false;
      platform_->scanHub().unsubscribe(this);
    }
    std::vector<Uuid> ids;
    for (const auto& [id, link] : links_) ids.push_back(id);
    for (const Uuid& id : ids) forget(id);
  }
  post([this, state](Listener& to) {
    reported_ = state;
    to.centralStateChanged(state);
  });
}

BluetoothPeripheral BlueZCentral::describe(const Uuid& id) const {
  BluetoothPeripheral peripheral{id, std::nullopt};
  if (auto address = blueZAddressFor(id)) {
    if (const BlueZScanReport* report = platform_->scanHub().lastReport(*address))
      peripheral.name = report->name;
  }
  return peripheral;
}

void BlueZCentral::scanForPeripherals() {
  if (radio_->state() != State::poweredOn) return;
  scanning_ = true;
  platform_->scanHub().subscribe(this, [this](const BlueZScanReport& report) {
    BluetoothPeripheral peripheral{peripheralIdFor(report.address), report.name};
    post([peripheral, advertisement = report.advertisement, rssi = report.rssi](Listener& to) {
      to.discovered(peripheral, advertisement, rssi);
    });
  });
}

void BlueZCentral::stopScan() {
  if (!scanning_) return;
  scanning_ = false;
  platform_->scanHub().unsubscribe(this);
}

std::vector<BluetoothPeripheral> BlueZCentral::retrieveConnectedPeripherals(
    const std::vector<BluetoothUUID>& services) {
  return connectedOffering(platform_->knownDevices(), services);
}

std::vector<BluetoothPeripheral> BlueZCentral::retrievePeripherals(const Uuid& id) {
  if (!blueZAddressFor(id)) return {};
  return {describe(id)};
}

void BlueZCentral::connect(const Uuid& peripheral) {
  auto address = blueZAddressFor(peripheral);
  if (!address) {
    post([who = describe(peripheral)](Listener& to) {
      to.failedToConnect(who, std::string("The specified device is unknown."));
    });
    return;
  }
  if (radio_->state() != State::poweredOn) return;
  auto existing = links_.find(peripheral);
  if (existing != links_.end()) {
    // Asked again while connected: say so again; while pending, keep waiting.
    if (existing->second.stage == Stage::connected) {
      post([who = describe(peripheral)](Listener& to) { to.connected(who); });
    }
    return;
  }
  Link& link = links_[peripheral];
  link.address = *address;
  attempt(peripheral);
}

void BlueZCentral::attempt(const Uuid& id) {
  auto found = links_.find(id);
  if (found == links_.end()) return;
  Link& link = found->second;
  link.stage = Stage::connecting;
  if (link.controller) {
    // Late signals of an earlier attempt must not reach this one: the old
    // controller goes away on the next turn, never inside its own signal.
    std::shared_ptr<BlueZController> old(std::move(link.controller));
    scheduler_.after(0, [old] {});
  }
  link.controller = platform_->makeController(link.address);
  BlueZController* controller = link.controller.get();
  // Leftover controllers may still signal after this central is gone.
  auto current = [this, id, controller, alive = std::weak_ptr<int>(alive_)]() -> Link* {
    if (alive.expired()) return nullptr;
    auto it = links_.find(id);
    return it != links_.end() && it->second.controller.get() == controller ? &it->second : nullptr;
  };
  controller->onConnected = [this, id, current] {
    Link* live = current();
    if (live == nullptr || live->stage == Stage::connected) return;
    live->stage = Stage::connected;
    live->lastError.reset();
    post([who = describe(id)](Listener& to) { to.connected(who); });
  };
  controller->onDisconnected = [this, id, current] {
    if (current() != nullptr) controllerDisconnected(id);
  };
  controller->onError = [this, id, current](BlueZController::Failure failure,
                                            const std::string& description) {
    if (current() != nullptr) controllerError(id, failure, description);
  };
  controller->onServiceFound = [current](const BluetoothUUID& service) {
    Link* live = current();
    if (live != nullptr && live->discovering) live->found.push_back(service);
  };
  controller->onDiscoveryFinished = [this, id, current] {
    Link* live = current();
    if (live == nullptr || !live->discovering) return;
    live->discovering = false;
    std::vector<BluetoothUUID> services;
    for (const BluetoothUUID& service : live->found) {
      const bool asked = !live->wanted || std::find(live->wanted->begin(), live->wanted->end(), service) !=
                                              live->wanted->end();
      if (asked && std::find(services.begin(), services.end(), service) == services.end()) {
        services.push_back(service);
      }
    }
    post(
        [who = describe(id), services](Listener& to) { to.servicesDiscovered(who, services, std::nullopt); });
  };
  controller->connectToDevice();
}

void BlueZCentral::waitForScan(const Uuid& id) {
  auto found = links_.find(id);
  if (found == links_.end()) return;
  found->second.stage = Stage::waitingForScan;
  auto& key = scanWaits_[id];
  if (!key) key = std::make_unique<char>(0);
  const BlueZAddress address = found->second.address;
  const void* who = key.get();
  platform_->scanHub().subscribe(who, [this, id, address, who](const BlueZScanReport& report) {
    if (report.address != address) return;
    // Seen: BlueZ knows it now. Retry after the usual pause, so a device
    // BlueZ keeps calling unknown cannot spin the loop.
    scheduler_.after(
        retryDelay,
        [this, id, who] {
          auto wait = scanWaits_.find(id);
          if (wait == scanWaits_.end() || wait->second.get() != who) return;
          platform_->scanHub().unsubscribe(who);
          scanWaits_.erase(wait);
          attempt(id);
        },
        alive_);
  });
}

void BlueZCentral::controllerError(const Uuid& id, BlueZController::Failure failure,
                                   const std::string& description) {
  Link& link = links_.at(id);
  if (link.stage == Stage::connected) {
    // A live connection's error comes before its end; the end carries it.
    link.lastError = description;
    if (link.discovering) {
      link.discovering = false;
      post([who = describe(id), description](Listener& to) { to.servicesDiscovered(who, {}, description); });
    }
    return;
  }
  if (link.stage != Stage::connecting) return;
  switch (failure) {
    case BlueZController::Failure::timedOut:
      // The contract's connect has no time-out: keep trying quietly.
      link.retry = scheduler_.after(
          retryDelay, [this, id] { attempt(id); }, alive_);
      return;
    case BlueZController::Failure::unknownDevice:
      waitForScan(id);
      return;
    case BlueZController::Failure::other:
      forget(id);
      post([who = describe(id), description](Listener& to) { to.failedToConnect(who, description); });
      return;
  }
}

void BlueZCentral::controllerDisconnected(const Uuid& id) {
  Link& link = links_.at(id);
  if (link.stage == Stage::connected) {
    std::optional<std::string> error = link.lastError;
    forget(id);
    post([who = describe(id), error](Listener& to) { to.disconnected(who, error); });
    return;
  }
  // An attempt that ends without connecting is out of reach for now (BlueZ
  // may report that as an end rather than as an error): try again, unless a
  // retry is already on its way.
  if (link.stage == Stage::connecting && !link.retry.isActive()) {
    link.retry = scheduler_.after(
        retryDelay, [this, id] { attempt(id); }, alive_);
  }
}

void BlueZCentral::forget(const Uuid& id) {
  auto found = links_.find(id);
  if (found == links_.end()) return;
  auto wait = scanWaits_.find(id);
  if (wait != scanWaits_.end()) {
    platform_->scanHub().unsubscribe(wait->second.get());
    scanWaits_.erase(wait);
  }
  Link& link = found->second;
  link.retry.cancel();
  auto leftovers = std::make_shared<Link>(std::move(link));
  links_.erase(found);
  if (leftovers->controller) leftovers->controller->disconnectFromDevice();
  // Freed on the next turn: this may run inside one of their own signals.
  scheduler_.after(0, [leftovers] {});
}

void BlueZCentral::cancelConnection(const Uuid& peripheral) {
  forget(peripheral);
  post([who = describe(peripheral)](Listener& to) { to.disconnected(who, std::nullopt); });
}

BlueZCentral::Link* BlueZCentral::connectedLink(const Uuid& id) {
  auto found = links_.find(id);
  if (found == links_.end() || found->second.stage != Stage::connected) return nullptr;
  return &found->second;
}

void BlueZCentral::discoverServices(const Uuid& peripheral,
                                    const std::optional<std::vector<BluetoothUUID>>& services) {
  Link* link = connectedLink(peripheral);
  if (link == nullptr) return;
  link->wanted = services;
  link->found.clear();
  link->discovering = true;
  link->controller->discoverServices();
}

BlueZCentral::Service* BlueZCentral::serviceFor(const Uuid& id, const BluetoothUUID& service) {
  Link* link = connectedLink(id);
  if (link == nullptr) return nullptr;
  auto found = link->services.find(service);
  return found == link->services.end() ? nullptr : &found->second;
}

BluetoothCharacteristic BlueZCentral::characteristicFor(const BluetoothUUID& service, const Service& object,
                                                        const BluetoothUUID& uuid) const {
  for (const auto& characteristic : object.characteristics) {
    if (characteristic.uuid == uuid) return {service, uuid, characteristic.properties};
  }
  return {service, uuid, 0};
}

void BlueZCentral::discoverCharacteristics(const Uuid& peripheral, const BluetoothUUID& service) {
  Link* link = connectedLink(peripheral);
  if (link == nullptr) return;
  std::unique_ptr<BlueZGattService> object = link->controller->createService(service);
  if (!object) {
    post([who = describe(peripheral), service](Listener& to) {
      to.characteristicsDiscovered(who, service, {}, std::string("The service was not found on the device."));
    });
    return;
  }
  auto old = link->services.find(service);
  if (old != link->services.end()) {
    auto leftovers = std::make_shared<Service>(std::move(old->second));
    link->services.erase(old);
    scheduler_.after(0, [leftovers] {});
  }
  Service& entry = link->services[service];
  entry.object = std::move(object);
  wireService(peripheral, service, *entry.object);
  entry.pending.push_back({Pending::Kind::details, {}, false});
  entry.object->discoverDetails();
}

void BlueZCentral::wireService(const Uuid& id, const BluetoothUUID& service, BlueZGattService& object) {
  BlueZGattService* raw = &object;
  auto current = [this, id, service, raw, alive = std::weak_ptr<int>(alive_)]() -> Service* {
    if (alive.expired()) return nullptr;
    Service* entry = serviceFor(id, service);
    return entry != nullptr && entry->object.get() == raw ? entry : nullptr;
  };
  object.onDetailsDiscovered = [this, id, service, current](const auto& characteristics) {
    Service* entry = current();
    if (entry == nullptr) return;
    entry->characteristics = characteristics;
    take(*entry, Pending::Kind::details, {});
    std::vector<BluetoothCharacteristic> reported;
    for (const auto& characteristic : characteristics) {
      reported.push_back({service, characteristic.uuid, characteristic.properties});
    }
    post([who = describe(id), service, reported](Listener& to) {
      to.characteristicsDiscovered(who, service, reported, std::nullopt);
    });
  };
  auto valueEvent = [this, id, service, current](bool answersRead) {
    return [this, id, service, current, answersRead](const BluetoothUUID& uuid, const Data& value) {
      Service* entry = current();
      if (entry == nullptr) return;
      if (answersRead) take(*entry, Pending::Kind::read, uuid);
      post([who = describe(id), characteristic = characteristicFor(service, *entry, uuid),
            value](Listener& to) { to.valueUpdated(who, characteristic, value, std::nullopt); });
    };
  };
  object.onChanged = valueEvent(false);
  object.onRead = valueEvent(true);
  object.onWritten = [this, id, service, current](const BluetoothUUID& uuid, const Data&) {
    Service* entry = current();
    // Writes without response are answered by nothing.
    if (entry == nullptr || !take(*entry, Pending::Kind::write, uuid)) return;
    post([who = describe(id), characteristic = characteristicFor(service, *entry, uuid)](Listener& to) {
      to.writeCompleted(who, characteristic, std::nullopt);
    });
  };
  object.onClientConfigurationWritten = [this, id, service, current](const BluetoothUUID& uuid,
                                                                     const Data& value) {
    Service* entry = current();
    if (entry == nullptr) return;
    take(*entry, Pending::Kind::configuration, uuid);
    const bool notifying = value != configurationOff && !value.empty();
    post([who = describe(id), characteristic = characteristicFor(service, *entry, uuid), notifying](
             Listener& to) { to.notificationStateChanged(who, characteristic, notifying, std::nullopt); });
  };
  object.onError = [this, id, service, current](const std::string& description) {
    if (current() != nullptr) serviceError(id, service, description);
  };
}

std::optional<BlueZCentral::Pending> BlueZCentral::take(Service& service, Pending::Kind kind,
                                                        const BluetoothUUID& characteristic) {
  auto found = std::find_if(service.pending.begin(), service.pending.end(), [&](const Pending& pending) {
    return pending.kind == kind && pending.characteristic == characteristic;
  });
  if (found == service.pending.end()) return std::nullopt;
  Pending pending = *found;
  service.pending.erase(found);
  return pending;
}

void BlueZCentral::serviceError(const Uuid& id, const BluetoothUUID& service,
                                const std::string& description) {
  Service* entry = serviceFor(id, service);
  if (entry == nullptr || entry->pending.empty()) return;
  const Pending pending = entry->pending.front();
  entry->pending.pop_front();
  const BluetoothPeripheral who = describe(id);
  const BluetoothCharacteristic characteristic = characteristicFor(service, *entry, pending.characteristic);
  switch (pending.kind) {
    case Pending::Kind::details:
      post([who, service, description](Listener& to) {
        to.characteristicsDiscovered(who, service, {}, description);
      });
      return;
    case Pending::Kind::read:
      post([who, characteristic, description](Listener& to) {
        to.valueUpdated(who, characteristic, std::nullopt, description);
      });
      return;
    case Pending::Kind::write:
      post([who, characteristic, description](Listener& to) {
        to.writeCompleted(who, characteristic, description);
      });
      return;
    case Pending::Kind::configuration:
      // Switching on failed: not notifying; switching off failed: still on.
      post([who, characteristic, notifying = !pending.enabling, description](Listener& to) {
        to.notificationStateChanged(who, characteristic, notifying, description);
      });
      return;
  }
}

void BlueZCentral::setNotifyValue(const Uuid& peripheral, const BluetoothCharacteristic& characteristic,
                                  bool enabled) {
  Service* entry = serviceFor(peripheral, characteristic.service);
  if (entry == nullptr) return;
  auto known = std::find_if(entry->characteristics.begin(), entry->characteristics.end(),
                            [&](const auto& c) { return c.uuid == characteristic.uuid; });
  if (known == entry->characteristics.end() || !known->hasClientConfiguration) {
    post([who = describe(peripheral),
          reported = characteristicFor(characteristic.service, *entry, characteristic.uuid)](Listener& to) {
      to.notificationStateChanged(who, reported, false,
                                  std::string("The characteristic does not support notifications."));
    });
    return;
  }
  Data value = configurationOff;
  if (enabled) {
    value = (known->properties & BluetoothCharacteristic::notify) != 0 ? notifyOn : indicateOn;
  }
  entry->pending.push_back({Pending::Kind::configuration, characteristic.uuid, enabled});
  entry->object->writeClientConfiguration(characteristic.uuid, value);
}

bool BlueZCentral::knows(const Service& service, const BluetoothUUID& characteristic) const {
  return std::any_of(service.characteristics.begin(), service.characteristics.end(),
                     [&](const auto& c) { return c.uuid == characteristic; });
}

void BlueZCentral::readValue(const Uuid& peripheral, const BluetoothCharacteristic& characteristic) {
  Service* entry = serviceFor(peripheral, characteristic.service);
  if (entry == nullptr) return;
  if (!knows(*entry, characteristic.uuid)) {
    // Never sent, so it cannot wait for an answer (nor take another's error).
    post([who = describe(peripheral), characteristic](Listener& to) {
      to.valueUpdated(who, characteristic, std::nullopt, std::string(unknownCharacteristic));
    });
    return;
  }
  entry->pending.push_back({Pending::Kind::read, characteristic.uuid, false});
  entry->object->read(characteristic.uuid);
}

void BlueZCentral::writeValue(const Uuid& peripheral, const BluetoothCharacteristic& characteristic,
                              const Data& value, WriteType type) {
  Service* entry = serviceFor(peripheral, characteristic.service);
  if (entry == nullptr) return;
  const bool withResponse = type == WriteType::withResponse;
  if (!knows(*entry, characteristic.uuid)) {
    if (withResponse) {
      post([who = describe(peripheral), characteristic](Listener& to) {
        to.writeCompleted(who, characteristic, std::string(unknownCharacteristic));
      });
    }
    return;
  }
  if (withResponse) entry->pending.push_back({Pending::Kind::write, characteristic.uuid, false});
  entry->object->write(characteristic.uuid, value, withResponse);
}

}  // namespace rivok
