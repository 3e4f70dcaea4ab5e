// What follows a connection: the services and characteristics asked for,
// the subscriptions and reads, where each value goes, failed writes and
// subscriptions, and how dropped links are connected again.

#include <algorithm>
#include <initializer_list>

#include "RivokPlatform/Text/Joined.hpp"
#include "RivokPlatform/Text/NumberText.hpp"
#include "RivokTrainers/Bluetooth/BLEManager.hpp"
#include "RivokTrainers/MakerControl.hpp"

namespace rivok {

namespace {

bool isOneOf(const BluetoothUUID& id, std::initializer_list<BluetoothUUID> list) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

// The five characteristics the session subscribes to itself; the logging
// switch's extra subscriptions leave them out.
bool isHandledCharacteristic(const BluetoothUUID& id) {
  return isOneOf(id, {FTMS::bikeData(), FTMS::powerMeasurement(), FTMS::heartRateMeasurement(),
                      FTMS::status(), FTMS::controlPoint()});
}

// The steady measurements, left out of the value dump.
bool isSteadyMeasurement(const BluetoothUUID& id) {
  return isOneOf(id, {FTMS::bikeData(), FTMS::powerMeasurement(), FTMS::heartRateMeasurement()});
}

// What a trainer is asked for: the standard services, the drivers' and the
// maker protocols'.
std::vector<BluetoothUUID> trainerServices() {
  std::vector<BluetoothUUID> services{FTMS::service(), FTMS::powerService(), FTMS::heartRateService()};
  for (const TrainerDriverType* driver : TrainerDrivers::all()) services.push_back(driver->service);
  for (const BluetoothUUID& service : MakerControls::services()) services.push_back(service);
  return services;
}

}  // namespace

void BLEManager::connected(const BluetoothPeripheral& peripheral) {
  const Uuid& id = peripheral.id;
  if (isTrainer(id)) {
    setTrainerLink(LinkState::connected);
    if (peripheral.name) setTrainerName(peripheral.name);
    log("Connected to " + trainerName_.value_or("bike"));
    central_->discoverServices(id, bleLog_ ? std::nullopt : std::optional(trainerServices()));
  } else if (isStrap(id)) {
    strap_.connected(id, peripheral.name);
    central_->discoverServices(id, std::vector{FTMS::heartRateService()});
  } else if (isMeter(id)) {
    setMeterLink(LinkState::connected);
    if (peripheral.name) setMeterName(peripheral.name);
    central_->discoverServices(id, std::vector{FTMS::powerService()});
  } else if (isLoggedOnly(id)) {
    if (bleLog_) {
      print("connected to \"" + peripheral.name.value_or("?") + "\"");
      central_->discoverServices(id, std::nullopt);
    }
  }
}

void BLEManager::failedToConnect(const BluetoothPeripheral& peripheral,
                                 const std::optional<std::string>& error) {
  log("Couldn't connect: " + error.value_or("unknown"));
  const Uuid& id = peripheral.id;
  // No new attempt for the trainer or the power meter: the rider chooses
  // again, or the radio's next power-on restores them.
  if (isTrainer(id)) setTrainerLink(LinkState::idle);
  if (!isTrainer(id) && !isMeter(id)) strap_.dropped(id);
  if (isMeter(id)) setMeterLink(LinkState::idle);
}

void BLEManager::servicesDiscovered(const BluetoothPeripheral& peripheral,
                                    const std::vector<BluetoothUUID>& services,
                                    const std::optional<std::string>& /*error*/) {
  // A failed discovery simply lists nothing.
  if (isTrainer(peripheral.id)) trainerControl_->servicesFound(services);
  for (const BluetoothUUID& service : services) central_->discoverCharacteristics(peripheral.id, service);
}

void BLEManager::characteristicsDiscovered(const BluetoothPeripheral& peripheral,
                                           const BluetoothUUID& service,
                                           const std::vector<BluetoothCharacteristic>& characteristics,
                                           const std::optional<std::string>& /*error*/) {
  const Uuid& id = peripheral.id;
  if (bleLog_) {
    for (const BluetoothCharacteristic& c : characteristics) {
      print("\"" + peripheral.name.value_or("?") + "\" service " + service.uuidString() + " characteristic " +
            c.uuid.uuidString() + " properties " + formatInteger(static_cast<unsigned>(c.properties)));
      if (isHandledCharacteristic(c.uuid)) continue;
      if (c.properties & (BluetoothCharacteristic::notify | BluetoothCharacteristic::indicate)) {
        central_->setNotifyValue(id, c, true);
      }
      if (c.properties & BluetoothCharacteristic::read) central_->readValue(id, c);
    }
    if (isLoggedOnly(id)) return;
  }

  const bool trainer = isTrainer(id);
  for (const BluetoothCharacteristic& c : characteristics) {
    if (isOneOf(c.uuid,
                {FTMS::bikeData(), FTMS::powerMeasurement(), FTMS::heartRateMeasurement(), FTMS::status()})) {
      central_->setNotifyValue(id, c, true);
    } else if (c.uuid == FTMS::controlPoint() && trainer) {
      central_->setNotifyValue(id, c, true);
    } else if (c.uuid == FTMS::powerRange() || c.uuid == FTMS::feature()) {
      central_->readValue(id, c);
    }
    if (trainer) {
      radio_->enter(c);
      // The driver may want a characteristic already subscribed above; the
      // second request does no harm.
      if (trainerControl_->driverNotifies(c.uuid)) central_->setNotifyValue(id, c, true);
      trainerControl_->found(c.uuid);
    }
  }

  // Even a failed discovery counts the service as done.
  if (trainer) {
    trainerControl_->serviceFound(service);
    setTrainerLink(LinkState::ready);
  } else if (isStrap(id)) {
    strap_.ready(id);
  } else if (isMeter(id)) {
    setMeterLink(LinkState::ready);
  }
}

void BLEManager::notificationStateChanged(const BluetoothPeripheral& peripheral,
                                          const BluetoothCharacteristic& characteristic, bool notifying,
                                          const std::optional<std::string>& error) {
  if (error) {
    log("Subscribe failed for " + characteristic.uuid.description() + ": " + *error);
    return;
  }
  if (isTrainer(peripheral.id) && notifying) trainerControl_->notifying(characteristic.uuid);
}

void BLEManager::valueUpdated(const BluetoothPeripheral& peripheral,
                              const BluetoothCharacteristic& characteristic, const std::optional<Data>& value,
                              const std::optional<std::string>& error) {
  if (error || !value) return;
  const Uuid& id = peripheral.id;
  const BluetoothUUID& key = characteristic.uuid;
  if (bleLog_ && !isSteadyMeasurement(key)) {
    const std::string service =
        characteristic.service.uuidString().empty() ? "?" : characteristic.service.uuidString();
    print("\"" + peripheral.name.value_or("?") + "\" " + service + "/" + key.uuidString() + " = " +
          (value->empty() ? "-" : joined(hexBytes(*value), " ")));
  }
  if (isLoggedOnly(id)) return;

  if (isMeter(id)) {
    if (key != FTMS::powerMeasurement()) return;
    if (auto sample = FTMS::parseCyclingPower(*value, meterCrank_, radio_->now())) {
      if (onMeterData) onMeterData(*sample);
    }
    return;
  }
  if (key == FTMS::heartRateMeasurement()) {
    // Heard before parsing: any reading shows the strap is alive. The strap
    // ignores a trainer that relays heart rate.
    strap_.heard(id);
    if (auto bpm = FTMS::heartRate(*value); bpm && *bpm >= 1 && onHeartRate)
      onHeartRate(static_cast<double>(*bpm));
    return;
  }
  trainerControl_->received(*value, key);
}

void BLEManager::writeCompleted(const BluetoothPeripheral& peripheral,
                                const BluetoothCharacteristic& characteristic,
                                const std::optional<std::string>& error) {
  if (characteristic.uuid != FTMS::controlPoint()) return;
  // Each answer belongs to the oldest control-point write still waiting.
  const WriteTag tag = isTrainer(peripheral.id) ? radio_->takeWriteTag() : kUntaggedWrite;
  if (error) trainerControl_->controlPointWriteFailed(*error, tag);
}

void BLEManager::disconnected(const BluetoothPeripheral& peripheral,
                              const std::optional<std::string>& /*error*/) {
  const Uuid& id = peripheral.id;
  const bool trainer = isTrainer(id);
  const bool meter = isMeter(id);
  if (!trainer && !meter) {
    if (isStrap(id)) {
      if (poweredOn()) {
        strap_.dropped(id);
      } else {
        strap_.radioDown();
      }
    }
    return;
  }
  const bool wasUser = userDisconnected_.count(id) != 0;
  if (trainer) {
    trainerControl_->reset(wasUser);
    radio_->clearCharacteristics();
    setTrainerLink(wasUser ? LinkState::idle : LinkState::connecting);
    log(wasUser ? "Bike disconnected" : "Bike disconnected, reconnecting");
  }
  if (meter) {
    setMeterLink(wasUser ? LinkState::idle : LinkState::connecting);
    meterCrank_ = FTMS::CrankState{};
  }
  if (wasUser) return;
  if (poweredOn()) {
    // At once and without limit: the attempt stays pending until the device
    // is back.
    central_->connect(id);
  } else {
    if (trainer) setTrainerLink(LinkState::idle);
    if (meter) setMeterLink(LinkState::idle);
  }
}

}  // namespace rivok
