// The rider's choice of trainer, power meter and heart-rate strap: choosing,
// forgetting, remembering across launches, restoring when the radio powers
// on, and how the manager is wired to its parts at creation.

#include <utility>

#include "RivokTrainers/Bluetooth/BLEManager.hpp"

namespace rivok {

// MARK: creation

BLEManager::BLEManager(TrainerEnvironment environment, BluetoothCentralFactory makeCentral, QObject* parent)
    : QObject(parent),
      environment_(std::move(environment)),
      makeCentral_(std::move(makeCentral)),
      bleLog_(environment_.flags.has("-rivok-blelog")),
      bleLogShifter_(environment_.flags.has("-rivok-blelog-shifter")),
      strap_("heart-rate strap") {
  radio_ = std::make_unique<PeripheralLink>(environment_, [this] { return central_.get(); });
  trainerControl_ = std::make_unique<TrainerControl>(*radio_);

  strap_.radio = std::make_shared<CentralRadio>(*this);
  strap_.onNote = [this](const std::string& text) { log(text); };
  const Clock& clock = environment_.clock;
  strap_.clock = [&clock] { return clock.uptime(); };

  // The manager owns the control and the link, so these relays never
  // outlive it.
  trainerControl_->onBikeData = [this](const BikeData& data) {
    if (onBikeData) onBikeData(data);
  };
  trainerControl_->onBikeTargetChanged = [this](int watts) {
    if (onBikeTargetChanged) onBikeTargetChanged(watts);
  };
  trainerControl_->onNote = [this](const std::string& text) { log(text); };
  radio_->onReport = [this](const TrainerEvent& event) {
    if (const auto* gear = std::get_if<TrainerEvent::Gear>(&event.value)) {
      if (onBikeGear) onBikeGear(gear->gear, gear->fromShifter);
    } else if (const auto* shift = std::get_if<TrainerEvent::Shift>(&event.value)) {
      if (onBikeShift) onBikeShift(shift->step);
    } else if (const auto* data = std::get_if<BikeData>(&event.value)) {
      if (onBikeData) onBikeData(*data);
    }
  };
}

BLEManager::~BLEManager() {
  // The central goes first, so nothing it reports reaches parts already gone.
  central_.reset();
}

void CentralRadio::connect(const Uuid& id) {
  BluetoothCentral* central = manager_.central_.get();
  if (central && central->state() == BluetoothCentral::State::poweredOn &&
      manager_.peripherals_.count(id) != 0) {
    central->connect(id);
  }
}

void CentralRadio::cancel(const Uuid& id) {
  BluetoothCentral* central = manager_.central_.get();
  if (central && manager_.peripherals_.count(id) != 0) central->cancelConnection(id);
}

// MARK: saved choices

bool BLEManager::hasSavedTrainer() const {
  return environment_.defaults.text(trainerKey).has_value();
}
bool BLEManager::hasSavedHR() const {
  return environment_.defaults.text(hrKey).has_value();
}
bool BLEManager::hasSavedMeter() const {
  return environment_.defaults.text(meterKey).has_value();
}

void BLEManager::activate() {
  ensureCentral();
}

std::optional<std::string> BLEManager::nameOf(const BluetoothPeripheral& peripheral) const {
  if (peripheral.name) return peripheral.name;
  for (const Device& device : devices_) {
    if (device.id == peripheral.id) return device.name;
  }
  return std::nullopt;
}

void BLEManager::restoreSaved() {
  if (!central_) return;
  enum class Kind { trainer, strap, meter };
  const std::pair<const char*, Kind> table[] = {
      {trainerKey, Kind::trainer}, {hrKey, Kind::strap}, {meterKey, Kind::meter}};
  for (const auto& [key, kind] : table) {
    const std::optional<std::string> text = environment_.defaults.text(key);
    if (!text) continue;
    // A saved text that is not a UUID, or a device the computer no longer
    // knows, is skipped; the key stays for a later power-on.
    const std::optional<Uuid> id = Uuid::parse(*text);
    if (!id) continue;
    const std::vector<BluetoothPeripheral> known = central_->retrievePeripherals(*id);
    if (known.empty()) continue;
    const BluetoothPeripheral& peripheral = known.front();
    peripherals_[*id] = peripheral;
    switch (kind) {
      case Kind::meter:
        if (meter_ && meterLink_ != LinkState::idle) break;
        meter_ = peripheral;
        setMeterName(peripheral.name);
        setMeterLink(LinkState::connecting);
        central_->connect(*id);
        break;
      case Kind::trainer:
        if (trainer_ && trainerLink_ != LinkState::idle) break;
        trainer_ = peripheral;
        radio_->setPeripheral(*id);
        setTrainerName(peripheral.name);
        setTrainerLink(LinkState::connecting);
        central_->connect(*id);
        break;
      case Kind::strap:
        if (isStrap(*id) || strap_.link() == LinkState::idle) strap_.connect(*id, peripheral.name);
        break;
    }
  }
}

void BLEManager::connectTrainer(const Uuid& id) {
  auto known = peripherals_.find(id);
  if (!central_ || known == peripherals_.end()) return;
  const BluetoothPeripheral peripheral = known->second;
  if (trainer_ && trainer_->id != id) {
    userDisconnected_.insert(trainer_->id);
    central_->cancelConnection(trainer_->id);
    trainerControl_->reset(true);
    radio_->clearCharacteristics();
  }
  if (isMeter(id)) forgetMeter();
  userDisconnected_.erase(id);
  trainer_ = peripheral;
  radio_->setPeripheral(id);
  setTrainerName(nameOf(peripheral));
  setTrainerLink(LinkState::connecting);
  environment_.defaults.setText(trainerKey, id.text());
  central_->connect(id);
  log("Connecting to " + trainerName_.value_or("bike") + "\u2026");
}

void BLEManager::connectMeter(const Uuid& id) {
  auto known = peripherals_.find(id);
  if (!central_ || known == peripherals_.end()) return;
  if (isTrainer(id)) return;
  const BluetoothPeripheral peripheral = known->second;
  if (meter_ && meter_->id != id) {
    userDisconnected_.insert(meter_->id);
    central_->cancelConnection(meter_->id);
  }
  userDisconnected_.erase(id);
  meter_ = peripheral;
  setMeterName(nameOf(peripheral));
  setMeterLink(LinkState::connecting);
  meterCrank_ = FTMS::CrankState{};
  environment_.defaults.setText(meterKey, id.text());
  central_->connect(id);
  log("Connecting to the power meter " + meterName_.value_or("") + "\u2026");
}

void BLEManager::connectHR(const Uuid& id) {
  auto known = peripherals_.find(id);
  if (!central_ || known == peripherals_.end()) return;
  environment_.defaults.setText(hrKey, id.text());
  strap_.connect(id, nameOf(known->second));
}

void BLEManager::forgetTrainer() {
  if (trainer_) {
    userDisconnected_.insert(trainer_->id);
    if (central_) central_->cancelConnection(trainer_->id);
  }
  trainer_.reset();
  radio_->setPeripheral(std::nullopt);
  setTrainerName(std::nullopt);
  setTrainerLink(LinkState::idle);
  trainerControl_->reset(true);
  radio_->clearCharacteristics();
  environment_.defaults.remove(trainerKey);
}

void BLEManager::forgetMeter() {
  if (meter_) {
    userDisconnected_.insert(meter_->id);
    if (central_) central_->cancelConnection(meter_->id);
  }
  meter_.reset();
  setMeterName(std::nullopt);
  setMeterLink(LinkState::idle);
  environment_.defaults.remove(meterKey);
}

void BLEManager::forgetHR() {
  strap_.forget();
  environment_.defaults.remove(hrKey);
}

void BLEManager::restart() {
  if (!central_ || !trainer_) return;
  if (trainerLink_ == LinkState::idle) return;
  log("No data from the bike for a minute: reconnecting");
  // Not a rider's disconnection, so the drop that follows reconnects at once.
  central_->cancelConnection(trainer_->id);
}

void BLEManager::radioNotOn() {
  // The choices and their saved keys stay: the radio's return restores them.
  if (trainerLink_ != LinkState::idle) {
    trainerControl_->reset(false);
    radio_->clearCharacteristics();
    setTrainerLink(LinkState::idle);
  }
  strap_.radioDown();
  if (meterLink_ != LinkState::idle) setMeterLink(LinkState::idle);
}

}  // namespace rivok
