#include "RivokTrainers/Bluetooth/BLEManager.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "RivokPlatform/Locale/IcuFormat.hpp"
#include "RivokPlatform/Text/Joined.hpp"
#include "RivokPlatform/Text/NumberText.hpp"
#include "RivokPlatform/Time/Date.hpp"
#include "RivokTrainers/MakerControl.hpp"

namespace rivok {

namespace {

bool listHas(const std::vector<BluetoothUUID>& list, const BluetoothUUID& id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

std::vector<std::string> uuidTexts(const std::vector<BluetoothUUID>& uuids) {
  std::vector<std::string> texts;
  texts.reserve(uuids.size());
  for (const auto& uuid : uuids) texts.push_back(uuid.uuidString());
  return texts;
}

std::string lowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Names of handlebar controllers, whose traffic the shifter log switch shows.
bool looksLikeShifter(const std::optional<std::string>& name) {
  const std::string lower = lowerAscii(name.value_or(""));
  for (std::string_view word : {"shift", "click", "play", "ride"}) {
    if (lower.find(word) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

BLEManager::Bluetooth BLEManager::bluetoothFrom(State state) {
  switch (state) {
    case State::unsupported:
      return Bluetooth::unsupported;
    case State::unauthorized:
      return Bluetooth::notAllowed;
    case State::poweredOff:
      return Bluetooth::off;
    case State::poweredOn:
      return Bluetooth::on;
    case State::unknown:
    case State::resetting:
      break;
  }
  return Bluetooth::starting;
}

bool BLEManager::Device::isTrainer() const {
  return hasFTMS || hasPower || TrainerDrivers::isKnownTrainer(name);
}

// MARK: observed fields

void BLEManager::setState(State value) {
  if (state_ == value) return;
  state_ = value;
  emit stateChanged();
}

void BLEManager::setIsScanning(bool value) {
  if (isScanning_ == value) return;
  isScanning_ = value;
  emit isScanningChanged();
}

void BLEManager::setLookedAWhile(bool value) {
  if (lookedAWhile_ == value) return;
  lookedAWhile_ = value;
  emit lookedAWhileChanged();
}

void BLEManager::setShowAllDevices(bool value) {
  if (showAllDevices_ == value) return;
  showAllDevices_ = value;
  emit showAllDevicesChanged();
}

void BLEManager::setTrainerLink(LinkState value) {
  if (trainerLink_ == value) return;
  trainerLink_ = value;
  emit trainerLinkChanged();
}

void BLEManager::setTrainerName(std::optional<std::string> value) {
  if (trainerName_ == value) return;
  trainerName_ = std::move(value);
  emit trainerNameChanged();
}

void BLEManager::setMeterLink(LinkState value) {
  if (meterLink_ == value) return;
  meterLink_ = value;
  emit meterLinkChanged();
}

void BLEManager::setMeterName(std::optional<std::string> value) {
  if (meterName_ == value) return;
  meterName_ = std::move(value);
  emit meterNameChanged();
}

std::optional<Uuid> BLEManager::trainerID() const {
  if (!trainer_) return std::nullopt;
  return trainer_->id;
}

std::optional<Uuid> BLEManager::meterID() const {
  if (!meter_) return std::nullopt;
  return meter_->id;
}

// MARK: the radio

void BLEManager::ensureCentral() {
  if (!central_ && makeCentral_) central_ = makeCentral_(*this);
}

bool BLEManager::poweredOn() const {
  return central_ && central_->state() == State::poweredOn;
}

void BLEManager::centralStateChanged(State state) {
  setState(state);
  if (state == State::poweredOn) {
    restoreSaved();
    if (wantsScan_ || bleLog_) startScan();
    return;
  }
  // A wanted scan, its timer and `lookedAWhile` stay as they are, so the
  // scan resumes when the radio is back.
  setIsScanning(false);
  radioNotOn();
}

// MARK: scanning

void BLEManager::startScan() {
  ensureCentral();
  wantsScan_ = true;
  if (!poweredOn()) return;
  central_->scanForPeripherals();
  setIsScanning(true);
  if (!lookTimer_) {
    lookTimer_.emplace(environment_.scheduler.after(lookDuration, [this] {
      if (isScanning_) setLookedAWhile(true);
    }));
  }
  // Devices already held by the computer do not advertise: ask for them by
  // the services that matter, past the discovery filters.
  for (const BluetoothUUID& service : {FTMS::service(), FTMS::powerService(), FTMS::heartRateService()}) {
    for (const BluetoothPeripheral& peripheral : central_->retrieveConnectedPeripherals({service})) {
      upsertDevice(peripheral, peripheral.name.value_or("Connected device"), 0, {service});
    }
  }
}

void BLEManager::stopScan() {
  wantsScan_ = false;
  if (central_) central_->stopScan();
  setIsScanning(false);
  lookTimer_.reset();
  setLookedAWhile(false);
}

void BLEManager::discovered(const BluetoothPeripheral& peripheral,
                            const BluetoothAdvertisement& advertisement, int rssi) {
  const std::optional<std::string> name = advertisement.localName ? advertisement.localName : peripheral.name;
  const std::vector<BluetoothUUID>& services = advertisement.serviceUUIDs;
  if (bleLog_) printSeen(peripheral, name, advertisement, rssi);

  const std::vector<std::string> texts = uuidTexts(services);
  const bool recognised = listHas(services, FTMS::service()) || listHas(services, FTMS::powerService()) ||
                          listHas(services, FTMS::heartRateService()) || MakerControls::advertises(texts);
  if (!recognised && !TrainerDrivers::isKnownTrainer(name) && !(showAllDevices_ && name)) return;
  if (TrainerDrivers::isNeverConnect(name)) return;
  upsertDevice(peripheral, name.value_or("Unknown"), rssi, services);
}

void BLEManager::upsertDevice(const BluetoothPeripheral& peripheral, const std::string& name, int rssi,
                              const std::vector<BluetoothUUID>& services) {
  peripherals_[peripheral.id] = peripheral;
  Device device{peripheral.id,
                name,
                rssi,
                listHas(services, FTMS::service()),
                listHas(services, FTMS::powerService()) || MakerControls::advertises(uuidTexts(services)),
                listHas(services, FTMS::heartRateService())};
  auto old =
      std::find_if(devices_.begin(), devices_.end(), [&](const Device& d) { return d.id == device.id; });
  if (old != devices_.end()) {
    // Flags never return to false: an advertisement may name only some of
    // a device's services.
    device.hasFTMS = device.hasFTMS || old->hasFTMS;
    device.hasPower = device.hasPower || old->hasPower;
    device.hasHR = device.hasHR || old->hasHR;
    *old = device;
  } else {
    devices_.push_back(device);
  }
  std::stable_sort(devices_.begin(), devices_.end(), [](const Device& a, const Device& b) {
    const bool aTrainer = a.isTrainer();
    const bool bTrainer = b.isTrainer();
    if (aTrainer != bTrainer) return aTrainer;
    return a.rssi > b.rssi;
  });
  emit devicesChanged();
}

// MARK: diagnostics and the log

void BLEManager::print(const std::string& text) const {
  environment_.print("[ble] " + text);
}

void BLEManager::printSeen(const BluetoothPeripheral& peripheral, const std::optional<std::string>& name,
                           const BluetoothAdvertisement& advertisement, int rssi) {
  if (!logSeen_.insert(peripheral.id).second) return;
  std::vector<std::string> quoted;
  for (const auto& uuid : advertisement.serviceUUIDs) quoted.push_back("\"" + uuid.uuidString() + "\"");
  const Data* maker = advertisement.manufacturerData ? &*advertisement.manufacturerData : nullptr;
  print("seen \"" + name.value_or("?") + "\" " + peripheral.id.text().substr(0, 8) + " rssi " +
        formatInteger(rssi) + " services [" + joined(quoted, ", ") + "] maker " +
        (maker && !maker->empty() ? joined(hexBytes(*maker), " ") : "-"));

  if (bleLogShifter_ && looksLikeShifter(name) && !isTrainer(peripheral.id) && central_) {
    print("connecting to \"" + name.value_or("?") + "\" to log it");
    logShifters_.insert(peripheral.id);
    central_->connect(peripheral.id);
  }
}

void BLEManager::log(const std::string& text) {
  // Only the pattern is fixed; POSIX English keeps the digits and the colons
  // whatever the rider's language.
  const std::string stamp = formatDateSkeleton(Date::fromSecondsSince1970(environment_.clock.wallTime()),
                                               "HHmmss", "en_US_POSIX", environment_.timeZoneId);
  log_.push_back(stamp + " " + text);
  if (log_.size() > maxLogLines)
    log_.erase(log_.begin(), log_.end() - static_cast<std::ptrdiff_t>(maxLogLines));
  emit logChanged();
}

}  // namespace rivok
