#include "RivokTrainers/Hub/TrainerHub.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "RivokPlatform/Text/NumberText.hpp"
#include "RivokTrainers/TrainerControl.hpp"

namespace rivok {

TrainerHub::TrainerHub(TrainerEnvironment environment, BluetoothCentralFactory makeCentral,
                       std::unique_ptr<NetworkTrainerSource> network, std::unique_ptr<ShifterSource> shifters,
                       SeededRNG demoRandom, QObject* parent)
    : QObject(parent),
      environment_(std::move(environment)),
      ble_(environment_, std::move(makeCentral)),
      network_(std::move(network)),
      shifters_(std::move(shifters)),
      demo_(environment_.scheduler, demoRandom, environment_.flags),
      ownGearsBySimulation_(environment_.flags.has("-rivok-wb-sim")),
      ergLog_(environment_.flags.has("-rivok-blelog") || environment_.flags.has("-rivok-memlog")) {
  // The hub owns every part it wires, so none of these outlives it.
  ble_.onBikeData = [this](const BikeData& data) { takeSample(data); };
  ble_.onHeartRate = [this](double bpm) { takeStrapHeartRate(bpm); };
  ble_.onMeterData = [this](const BikeData& data) { takeMeterSample(data); };
  ble_.onBikeTargetChanged = [this](int watts) {
    if (onBikeTarget) onBikeTarget(watts);
  };
  ble_.onBikeGear = [this](int gear, bool fromShifter) {
    bikeGear_ = gear;
    if (onBikeGear) onBikeGear(gear, fromShifter);
  };
  ble_.onBikeShift = [this](int step) {
    if (onBikeShift) onBikeShift(step);
  };
  demo_.onSample = [this](const BikeData& data) { takeSample(data); };

  network_->onBikeData = [this](const BikeData& data) { takeSample(data); };
  network_->onHeartRate = [this](double bpm) { takeStrapHeartRate(bpm); };
  network_->onBikeTargetChanged = [this](int watts) {
    if (onBikeTarget) onBikeTarget(watts);
  };
  network_->onNote = [this](const std::string& text) { ble_.log(text); };
  shifters_->onShift = [this](int step) {
    if (onBikeShift) onBikeShift(step);
  };
  shifters_->onNote = [this](const std::string& text) { ble_.log(text); };

  const Clock& clock = environment_.clock;
  ble_.strap().clock = [&clock] { return clock.uptime(); };

  shownHints_ = pairingHints();
  watchHintInputs();
}

TrainerHub::~TrainerHub() = default;

// MARK: observed fields

void TrainerHub::setPower(double value) {
  if (power_ == value) return;
  power_ = value;
  emit powerChanged();
}

void TrainerHub::setCadence(double value) {
  if (cadence_ == value) return;
  cadence_ = value;
  emit cadenceChanged();
}

void TrainerHub::setLastHeartRate(std::optional<double> value) {
  if (lastHeartRate_ == value) return;
  lastHeartRate_ = value;
  emit lastHeartRateChanged();
}

void TrainerHub::setTargetWatts(std::optional<int> value) {
  if (targetWatts_ == value) return;
  targetWatts_ = value;
  emit targetWattsChanged();
}

void TrainerHub::setIsFree(bool value) {
  if (isFree_ == value) return;
  isFree_ = value;
  emit isFreeChanged();
}

void TrainerHub::setTrainerQuietFor(std::optional<double> value) {
  if (trainerQuietFor_ == value) return;
  trainerQuietFor_ = value;
  emit trainerQuietForChanged();
}

void TrainerHub::setPowerFromMeter(bool value) {
  if (powerFromMeter_ == value) return;
  powerFromMeter_ = value;
  emit powerFromMeterChanged();
}

// MARK: figures

TrainerSource& TrainerHub::trainer() {
  if (network_->trainerName()) return *network_;
  return ble_;
}

const TrainerSource& TrainerHub::trainer() const {
  if (network_->trainerName()) return *network_;
  return ble_;
}

std::optional<double> TrainerHub::heartRate() const {
  if (now() - lastHRAt_ < 5) return lastHeartRate_;
  return std::nullopt;
}

bool TrainerHub::isFresh() const {
  return now() - lastSample_ < 3;
}

bool TrainerHub::isConnected() const {
  return useDemo_ || trainer().trainerReady();
}

bool TrainerHub::ergReady() const {
  return useDemo_ || trainer().ergReady();
}

bool TrainerHub::hasOwnGears() const {
  if (useDemo_) return false;
  const TrainerSource& source = trainer();
  if (!source.hasOwnGears()) return false;
  if (!ownGearsBySimulation_) return true;
  return !source.simulationUnsupported() && source.ergReady();
}

std::string TrainerHub::sourceName() const {
  if (useDemo_) return "Demo bike";
  return trainer().trainerName().value_or("Smart trainer");
}

// MARK: samples

void TrainerHub::takeSample(const BikeData& data) {
  const double at = now();
  if (!useDemo_ && (data.power || data.cadence)) {
    silence_.lastHeardAt = at;
    silence_.moving = (data.power && *data.power > 0) || (data.cadence && *data.cadence > 0);
    setTrainerQuietFor(std::nullopt);
  }
  if (data.power) {
    if (!useDemo_) lastTrainerPowerAt_ = at;
    setPowerFromMeter(false);
    setPower(std::max(*data.power, 0.0));
    lastSample_ = at;
  }
  if (data.cadence) setCadence(std::max(*data.cadence, 0.0));
  // A strap heard within 5 s wins over the trainer's own heart rate.
  if (data.heartRate && at - lastStrapHR_ > 5) {
    setLastHeartRate(data.heartRate);
    lastHRAt_ = at;
  }
  if (onSample) onSample();
}

void TrainerHub::takeStrapHeartRate(double bpm) {
  const double at = now();
  setLastHeartRate(bpm);
  lastStrapHR_ = at;
  lastHRAt_ = at;
}

void TrainerHub::takeMeterSample(const BikeData& data) {
  const double at = now();
  // A trainer that reports power always wins; the meter takes over 3 s
  // after the trainer fell silent.
  if (useDemo_ || at - lastTrainerPowerAt_ <= 3) return;
  setPowerFromMeter(true);
  if (data.power) {
    setPower(std::max(*data.power, 0.0));
    lastSample_ = at;
  }
  if (data.cadence) setCadence(std::max(*data.cadence, 0.0));
  if (onSample) onSample();
}

// MARK: settings

void TrainerHub::setUseDemo(bool on) {
  if (useDemo_ == on) return;
  useDemo_ = on;
  if (on) {
    demo_.start();
  } else {
    demo_.stop();
    setPower(0);
    setCadence(0);
    setLastHeartRate(std::nullopt);
  }
  emit useDemoChanged();
}

void TrainerHub::configureDemo(double power, bool followsTargets) {
  demo_.hold = power;
  demo_.followsTargets = followsTargets;
}

void TrainerHub::setRiderWeightKg(double kilograms) {
  const bool changed = riderWeightKg_ != kilograms;
  riderWeightKg_ = kilograms;
  ble_.trainerControl().setMass(kilograms + bikeMass);
  network_->trainerControl().setMass(kilograms + bikeMass);
  if (changed) emit riderWeightKgChanged();
}

// MARK: commands

void TrainerHub::start() {
  DefaultsStore& defaults = environment_.defaults;
  if (useDemo_) demo_.start();
  const bool savedDevice = defaults.text(BLEManager::trainerKey) || defaults.text(BLEManager::hrKey) ||
                           defaults.text(BLEManager::meterKey);
  if (savedDevice && ble_.central() == nullptr) ble_.activate();
  if (defaults.text(networkTrainerKey)) network_->startBrowsing();
  if (auto saved = defaults.textList(shiftersKey); saved && !saved->empty()) shifters_->activate();
  watching_ = environment_.scheduler.every(1.0, [this] { watchStep(); });
}

void TrainerHub::watchStep() {
  silenceCheck();
  ble_.strap().check(driving());
}

void TrainerHub::printErgLine(bool stopped, bool fresh, int target) const {
  environment_.print(std::string("[erg] ") + (stopped ? "stopped, easing off" : "pedalling again") +
                     ": cadence " + formatFixed(fresh ? cadence_ : 0.0, 0) + " rpm, power " +
                     formatFixed(fresh ? power_ : 0.0, 0) + " W, target " + formatInteger(target) + " W");
}

void TrainerHub::setTarget(int watts) {
  if (onOwnGears_) {
    onOwnGears_ = false;
    sentWatts_.reset();
    lastSentAt_ = 0;  // so the target goes out at once
  }
  setTargetWatts(watts);
  if (isFree_) {
    setIsFree(false);
    sentWatts_.reset();
    lastSentAt_ = 0;
    demo_.free = false;
  }
  const double at = now();
  const bool fresh = isFresh();
  if (fresh && cadence_ > 0) cadenceSeenAt_ = at;

  const bool wasStopped = startGuard_.stopped;
  // A rider who has not pedalled for two minutes, or never, gets the full
  // target at once.
  int toSend = watts;
  if (at - cadenceSeenAt_ < 120) {
    toSend =
        startGuard_.watts(watts, fresh ? cadence_ : 0.0, fresh ? std::optional(power_) : std::nullopt, at);
  }
  if (startGuard_.stopped != wasStopped && ergLog_) printErgLine(startGuard_.stopped, fresh, watts);

  const bool ready = useDemo_ || trainer().ergReady();
  const double dt = at - lastSentAt_;
  const std::int64_t diff = std::llabs(static_cast<std::int64_t>(toSend) - sentWatts_.value_or(0));
  const bool changed = sentWatts_ != toSend;
  // Small changes wait a second; the target is repeated every 15 s, and
  // every second while control is not yet granted.
  const bool send = (changed && (diff > 14 || dt >= 1)) || dt >= 15 || (!ready && dt >= 1);
  if (!send) return;
  if (useDemo_) {
    demo_.target = toSend;
  } else {
    trainer().setTargetPower(toSend);
  }
  sentWatts_ = toSend;
  lastSentAt_ = at;
}

void TrainerHub::setFree(int guide) {
  if (useDemo_) {
    setIsFree(true);
    setTargetWatts(std::nullopt);
    demo_.free = true;
    demo_.target = guide;
    return;
  }
  TrainerSource& source = trainer();
  if (source.simulationUnsupported() || !source.ergReady()) {
    // The rider holds the guide power until the trainer can simulate.
    setTarget(guide);
    return;
  }
  const double at = now();
  if (!isFree_ || at - lastFreeAt_ >= 10) {
    // A free ride is a steady gentle climb, repeated every 10 s.
    source.setSimulation(1.5);
    lastFreeAt_ = at;
  }
  setIsFree(true);
  setTargetWatts(std::nullopt);
  sentWatts_.reset();
}

void TrainerHub::setGrade(double grade) {
  onOwnGears_ = false;
  const double at = now();
  // In double all the way: a grade that is not finite reaches the control,
  // which refuses it, and nothing is remembered.
  const double g = std::round(grade * 10) / 10;
  const bool unchanged = isFree_ && lastGrade_ && std::abs(*lastGrade_ - g) < 0.2 && at - lastGradeAt_ < 10;
  if (!unchanged && trainer().setSimulation(g)) {
    lastGrade_ = g;
    lastGradeAt_ = at;
  }
  setIsFree(true);
  setTargetWatts(std::nullopt);
  sentWatts_.reset();
}

void TrainerHub::rideOwnGears(int gear) {
  if (onOwnGears_) return;
  onOwnGears_ = true;
  trainer().rideOwnGears(gear);
  setIsFree(false);
  setTargetWatts(std::nullopt);
  sentWatts_.reset();
}

void TrainerHub::setBikeGear(int gear) {
  if (useDemo_) return;
  TrainerSource& source = trainer();
  if (!source.hasOwnGears()) return;
  source.setOwnGear(gear);
}

void TrainerHub::endERG() {
  setTargetWatts(std::nullopt);
  sentWatts_.reset();
  setIsFree(false);
  demo_.free = false;
  demo_.target.reset();
  trainer().releaseControl();
}

void TrainerHub::connectBluetooth(const Uuid& id) {
  if (network_->trainerName()) {
    network_->dropConnection(true);
    network_->setTrainerName(std::nullopt);
    environment_.defaults.remove(networkTrainerKey);
  }
  ble_.connectTrainer(id);
}

void TrainerHub::connectNetwork(const NetworkTrainerDevice& device) {
  ble_.forgetTrainer();
  network_->connect(device);
}

// MARK: the watch

void TrainerHub::silenceCheck() {
  if (useDemo_) {
    setTrainerQuietFor(std::nullopt);
    return;
  }
  TrainerSource& source = trainer();
  const SilenceWatch::Answer answer = silence_.update(source.trainerReady(), driving(), now());
  if (answer.quiet) {
    setTrainerQuietFor(std::floor(*answer.quiet / 5) * 5);
  } else {
    setTrainerQuietFor(std::nullopt);
  }
  if (answer.restart) source.restart();
}

// MARK: pairing hints

std::vector<PairingHint> TrainerHub::pairingHints() const {
  PairingHint::Situation situation;
  situation.bluetooth = ble_.state();
  situation.lookedAWhile = ble_.lookedAWhile();
  const auto bluetoothTrainers = std::count_if(ble_.devices().begin(), ble_.devices().end(),
                                               [](const BLEManager::Device& d) { return d.isTrainer(); });
  situation.trainersFound =
      static_cast<int>(bluetoothTrainers + static_cast<std::ptrdiff_t>(network_->devices().size()));
  const TrainerSource& source = trainer();
  situation.trainerConnected = source.trainerReady();
  situation.control = source.control();
  situation.quietFor = trainerQuietFor_;
  situation.localNetworkDenied = network_->localNetworkDenied();
  const auto names = shifters_->names();
  for (const auto& [id, link] : shifters_->connected()) {
    if (link != ShifterLink::quiet) continue;
    auto name = names.find(id);
    situation.silentShifters.push_back(name == names.end() ? std::string() : name->second);
  }
  std::sort(situation.silentShifters.begin(), situation.silentShifters.end());
  situation.demo = useDemo_;
  return PairingHint::hints(situation);
}

void TrainerHub::refreshHints() {
  std::vector<PairingHint> hints = pairingHints();
  if (hints == shownHints_) return;
  shownHints_ = std::move(hints);
  emit pairingHintsChanged();
}

void TrainerHub::watchHintInputs() {
  // Every observed field the hints read; the list is worked out again and
  // its signal follows only a real change.
  auto refresh = [this] { refreshHints(); };
  QObject::connect(&ble_, &BLEManager::stateChanged, this, refresh);
  QObject::connect(&ble_, &BLEManager::lookedAWhileChanged, this, refresh);
  QObject::connect(&ble_, &BLEManager::devicesChanged, this, refresh);
  QObject::connect(&ble_, &BLEManager::trainerLinkChanged, this, refresh);
  QObject::connect(&ble_.trainerControl(), &TrainerControl::controlChanged, this, refresh);
  QObject::connect(network_.get(), &NetworkTrainerSource::trainerLinkChanged, this, refresh);
  QObject::connect(network_.get(), &NetworkTrainerSource::trainerNameChanged, this, refresh);
  QObject::connect(network_.get(), &NetworkTrainerSource::devicesChanged, this, refresh);
  QObject::connect(network_.get(), &NetworkTrainerSource::localNetworkDeniedChanged, this, refresh);
  QObject::connect(&network_->trainerControl(), &TrainerControl::controlChanged, this, refresh);
  QObject::connect(shifters_.get(), &ShifterSource::connectedChanged, this, refresh);
  QObject::connect(shifters_.get(), &ShifterSource::namesChanged, this, refresh);
  QObject::connect(this, &TrainerHub::trainerQuietForChanged, this, refresh);
  QObject::connect(this, &TrainerHub::useDemoChanged, this, refresh);
}

}  // namespace rivok
