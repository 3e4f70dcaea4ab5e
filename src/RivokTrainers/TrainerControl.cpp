#include "RivokTrainers/TrainerControl.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "RivokPlatform/Bytes/ByteReader.hpp"
#include "RivokTrainers/MakerControl.hpp"
#include "RivokTrainers/TrainerDrivers.hpp"

namespace rivok {

namespace {

constexpr std::uint8_t kRequestControl = rawValue(FTMS::OpCode::requestControl);
constexpr std::uint8_t kReset = rawValue(FTMS::OpCode::reset);
constexpr std::uint8_t kSetTargetPower = rawValue(FTMS::OpCode::setTargetPower);
constexpr std::uint8_t kSetSimulation = rawValue(FTMS::OpCode::setSimulation);

constexpr std::uint8_t kSuccess = rawValue(FTMS::ResultCode::success);
constexpr std::uint8_t kNotPermitted = rawValue(FTMS::ResultCode::notPermitted);

// Two upper-case hexadecimal digits, as "%02X" writes them.
std::string hexByte(std::uint8_t byte) {
  static constexpr char digits[] = "0123456789ABCDEF";
  return {digits[byte >> 4], digits[byte & 0x0F]};
}

std::uint8_t firstByte(const Data& bytes) { return bytes.empty() ? 0 : bytes[0]; }

// The watts carried by a Set Target Power command of more than 2 bytes.
std::optional<int> commandWatts(const Data& bytes) {
  ByteReader in(bytes, ByteOrder::littleEndian);
  if (!in.skip(1)) return std::nullopt;
  return in.s16();
}

// The words for a result code: in "Target power: " and "Simulation mode: "
// notes, as the reason of a refused Request Control, and in "Bike refused
// control: ". 0x05 never reaches the first column.
std::string resultNoteText(std::uint8_t result) {
  switch (result) {
    case 0x02: return "not supported";
    case 0x03: return "invalid parameter";
    case 0x04: return "failed";
    default: return "error";
  }
}
std::string refusalReason(std::uint8_t result) {
  switch (result) {
    case 0x02: return "not supported";
    case 0x03: return "invalid parameter";
    case 0x04: return "failed";
    case 0x05: return "control not permitted";
    default: return "refused";
  }
}
std::string refusalNoteText(std::uint8_t result) {
  return result >= 0x02 && result <= 0x05 ? refusalReason(result) : "unknown";
}

bool contains(const std::vector<BluetoothUUID>& list, const BluetoothUUID& id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

}  // namespace

// Opened at every entry point (and by timers and maker events): the
// outermost one notes the observed figures and, once the call is done, tells
// observers what really changed. Nested entries only count.
class ChangeBatch {
 public:
  explicit ChangeBatch(TrainerControl& control) : control_(control) {
    if (control_.batchDepth_++ == 0) control_.batchStart_ = control_.observed();
  }
  ~ChangeBatch() {
    if (--control_.batchDepth_ == 0) control_.emitChanges(control_.batchStart_);
  }
  ChangeBatch(const ChangeBatch&) = delete;
  ChangeBatch& operator=(const ChangeBatch&) = delete;

 private:
  TrainerControl& control_;
};

TrainerControl::Catalogue TrainerControl::Catalogue::standard() {
  return {TrainerDrivers::all(), MakerControls::all()};
}

TrainerControl::TrainerControl(TrainerLink& link, QObject* parent)
    : TrainerControl(link, Catalogue::standard(), parent) {}

TrainerControl::TrainerControl(TrainerLink& link, Catalogue catalogue, QObject* parent)
    : QObject(parent), link_(link), catalogue_(std::move(catalogue)) {}

TrainerControl::~TrainerControl() = default;

// MARK: observed figures

void TrainerControl::setControl(Control value) { control_ = std::move(value); }
void TrainerControl::setHasFTMS(bool value) { hasFTMS_ = value; }
void TrainerControl::setPowerRange(std::optional<PowerRange> value) { powerRange_ = value; }
void TrainerControl::setLastSentTarget(std::optional<int> value) { lastSentTarget_ = value; }
void TrainerControl::setSimulationUnsupported(bool value) { simulationUnsupported_ = value; }
void TrainerControl::setMakerName(std::optional<std::string> value) { makerName_ = std::move(value); }

TrainerControl::Observed TrainerControl::observed() const {
  return {control_,          ergReady(),      hasFTMS_, powerRange_,  lastSentTarget_,
          simulationUnsupported_, makerName_, mass_,    hasOwnGears()};
}

void TrainerControl::emitChanges(const Observed& before) {
  const Observed now = observed();
  if (now.control != before.control) emit controlChanged();
  if (now.ergReady != before.ergReady) emit ergReadyChanged();
  if (now.hasFTMS != before.hasFTMS) emit hasFTMSChanged();
  if (now.powerRange != before.powerRange) emit powerRangeChanged();
  if (now.lastSentTarget != before.lastSentTarget) emit lastSentTargetChanged();
  if (now.simulationUnsupported != before.simulationUnsupported) emit simulationUnsupportedChanged();
  if (now.makerName != before.makerName) emit makerNameChanged();
  if (now.mass != before.mass) emit massChanged();
  if (now.hasOwnGears != before.hasOwnGears) emit hasOwnGearsChanged();
}

void TrainerControl::setMass(double kilograms) {
  // Refused: the maker protocols turn the mass into integer fields.
  if (!std::isfinite(kilograms)) return;
  ChangeBatch batch(*this);
  mass_ = kilograms;
  if (maker_) maker_->setMass(kilograms);
}

bool TrainerControl::hasOwnGears() const {
  return (driver_ != nullptr && driver_->hasOwnGears()) || ownGearsWhileAway_;
}

void TrainerControl::note(std::string text) {
  if (onNote) onNote(text);
}

// MARK: the command queue

bool TrainerControl::queueHas(std::uint8_t opCode) const {
  return std::any_of(queue_.begin(), queue_.end(),
                     [&](const Command& c) { return firstByte(c.bytes) == opCode; });
}

void TrainerControl::removeQueued(std::initializer_list<std::uint8_t> opCodes) {
  std::erase_if(queue_, [&](const Command& c) {
    return !c.bytes.empty() && std::find(opCodes.begin(), opCodes.end(), c.bytes[0]) != opCodes.end();
  });
}

void TrainerControl::requestControl() {
  if (!hasControlPoint_) return;
  setControl(Control::requesting());
  controlAttempts_ += 1;
  lastControlRequestAt_ = link_.now();
  removeQueued({kRequestControl});
  queue_.push_front(Command{FTMS::requestControl()});
  sendNext();
}

void TrainerControl::sendNext() {
  if (inFlight_ || !hasControlPoint_ || queue_.empty()) return;
  Command command = std::move(queue_.front());
  queue_.pop_front();
  command.tag = nextTag_++;
  const WriteTag tag = command.tag;
  const double now = link_.now();
  if (firstByte(command.bytes) == kSetTargetPower) {
    if (auto watts = commandWatts(command.bytes)) {
      std::erase_if(recentTargets_, [&](const RecentTarget& r) { return now - r.at > 4.0; });
      recentTargets_.push_back({*watts, now});
    }
  }
  inFlight_ = command;
  link_.write(command.bytes, FTMS::controlPoint(), true, tag);
  // A link may fail the write at once, and that failure may already have
  // moved on to the next command: only a command still in flight is watched.
  if (!inFlight_ || inFlight_->tag != tag) return;
  const double budget = link_.replyBudget();
  const double timeout = std::isfinite(budget) && budget > kReplyTimeout ? budget : kReplyTimeout;
  watchdog_ = link_.sleep(timeout, [this, tag] { noReply(tag); });
}

void TrainerControl::noReply(WriteTag tag) {
  if (!inFlight_ || inFlight_->tag != tag) return;
  ChangeBatch batch(*this);
  const std::uint8_t op = firstByte(inFlight_->bytes);
  inFlight_.reset();
  note("No reply to command 0x" + hexByte(op));
  if (op == kRequestControl) {
    if (ridingOwnGears_) {
      setControl(Control::none());
    } else if (controlAttempts_ > 3) {
      setControl(Control::denied("No reply from the bike"));
    } else {
      requestControl();
    }
  }
  sendNext();
}

void TrainerControl::handleResponse(std::uint8_t requestOpCode, std::uint8_t result) {
  if (!inFlight_ || firstByte(inFlight_->bytes) != requestOpCode || inFlight_->bytes.empty()) {
    note("Unexpected reply for 0x" + hexByte(requestOpCode));
    return;
  }
  const Command answered = std::move(*inFlight_);
  inFlight_.reset();
  watchdog_.cancel();

  switch (requestOpCode) {
    case kRequestControl:
      if (result == kSuccess && ridingOwnGears_) {
        controlAttempts_ = 0;
        setControl(Control::none());
        note("Control granted after the switch to GEARS: handed back");
        queue_.push_back(Command{FTMS::reset()});
        sendNext();
        if (ownGear_ && driver_) driver_->rideOwnGears(*ownGear_, true);
      } else if (result == kSuccess) {
        setControl(Control::granted());
        controlAttempts_ = 0;
        note("ERG control granted");
        queue_.push_back(Command{FTMS::start()});
        sendNext();
        if (desiredTarget_) {
          sendTargetPower(*desiredTarget_);
        } else if (desiredGrade_) {
          setSimulation(*desiredGrade_);
        }
      } else {
        setControl(Control::denied(refusalReason(result)));
        note("Bike refused control: " + refusalNoteText(result));
      }
      break;
    case kReset:
      if (!queueHas(kRequestControl)) setControl(Control::none());
      break;
    case kSetTargetPower:
      if (result == kSuccess) {
        if (auto watts = commandWatts(answered.bytes)) setLastSentTarget(*watts);
      } else if (result == kNotPermitted) {
        note("Control lost, asking again");
        setControl(Control::none());
        requestControl();
      } else {
        note("Target power: " + resultNoteText(result));
      }
      break;
    case kSetSimulation:
      if (result == kSuccess) {
      } else if (result == kNotPermitted) {
        setControl(Control::none());
        requestControl();
      } else {
        note("Simulation mode: " + resultNoteText(result));
        setSimulationUnsupported(true);
        desiredGrade_.reset();
      }
      break;
    default:
      break;
  }
  sendNext();
}

void TrainerControl::handleStatus(const FTMS::Status& status) {
  switch (status.kind) {
    case FTMS::Status::Kind::targetPowerChanged: {
      const int watts = status.targetPower;
      const double now = link_.now();
      const bool echo = std::any_of(recentTargets_.begin(), recentTargets_.end(), [&](const RecentTarget& r) {
        return now - r.at < 4.0 && std::abs(r.watts - watts) <= 4;
      });
      if (lastSentTarget_ && std::abs(watts - *lastSentTarget_) >= 5 && !echo) {
        setLastSentTarget(watts);
        desiredTarget_ = watts;
        if (onBikeTargetChanged) onBikeTargetChanged(watts);
      }
      break;
    }
    case FTMS::Status::Kind::controlLost:
      note("Bike says another app took control");
      [[fallthrough]];
    case FTMS::Status::Kind::reset:
      setControl(Control::none());
      if (desiredTarget_) requestControl();
      break;
    default:
      break;
  }
}

void TrainerControl::sendTargetPower(int watts) {
  removeQueued({kSetTargetPower});
  queue_.push_back(Command{FTMS::targetPower(watts)});
  sendNext();
}

// MARK: commands from the ride

void TrainerControl::setTargetPower(int watts) {
  ChangeBatch batch(*this);
  if (powerRange_) watts = powerRange_->clamp(watts);
  if (ridingOwnGears_) {
    ridingOwnGears_ = false;
    if (driver_) driver_->leaveOwnGears();
  }
  desiredTarget_ = watts;
  desiredGrade_.reset();
  const double now = link_.now();

  if (maker_) {
    if (control_.is(Control::Kind::granted)) {
      maker_->setTargetPower(watts);
    } else if (control_.is(Control::Kind::denied) && now - lastControlRequestAt_ > 15.0) {
      setControl(Control::requesting());
      maker_->retry();
    }
    return;
  }
  switch (control_.kind) {
    case Control::Kind::none:
      if (hasControlPoint_) requestControl();
      break;
    case Control::Kind::granted:
      sendTargetPower(watts);
      break;
    case Control::Kind::denied:
      if (hasControlPoint_ && now - lastControlRequestAt_ > 15.0) requestControl();
      break;
    case Control::Kind::requesting:
    case Control::Kind::unsupported:
      break;
  }
}

bool TrainerControl::setSimulation(double grade) {
  // Refused before anything changes: it could never be encoded.
  if (!std::isfinite(grade)) return false;
  if (!control_.is(Control::Kind::granted) || simulationUnsupported_) return false;
  ChangeBatch batch(*this);
  if (ridingOwnGears_) {
    ridingOwnGears_ = false;
    if (driver_) driver_->leaveOwnGears();
  }
  desiredTarget_.reset();
  desiredGrade_ = grade;
  if (maker_) return maker_->setSimulation(grade);

  removeQueued({kSetTargetPower, kSetSimulation});
  queue_.push_back(Command{*FTMS::simulation(grade)});
  sendNext();
  return true;
}

void TrainerControl::releaseControl() {
  ChangeBatch batch(*this);
  desiredTarget_.reset();
  desiredGrade_.reset();
  if (maker_) {
    maker_->release();
    setLastSentTarget(std::nullopt);
    return;
  }
  if (hasControlPoint_ && control_.is(Control::Kind::granted)) {
    queue_.clear();
    queue_.push_back(Command{FTMS::reset()});
    sendNext();
    setControl(Control::none());
    setLastSentTarget(std::nullopt);
  }
}

void TrainerControl::rideOwnGears(int gear) {
  ChangeBatch batch(*this);
  desiredTarget_.reset();
  desiredGrade_.reset();
  ridingOwnGears_ = true;
  ownGear_ = gear;
  removeQueued({kSetTargetPower, kSetSimulation, kRequestControl});
  setLastSentTarget(std::nullopt);
  const bool resetPending = (inFlight_ && firstByte(inFlight_->bytes) == kReset) || queueHas(kReset);
  const bool wasGranted = control_.is(Control::Kind::granted);
  if (wasGranted) {
    queue_.push_back(Command{FTMS::reset()});
    sendNext();
    setControl(Control::none());
  } else if (control_.is(Control::Kind::requesting)) {
    // A Request Control already in flight is left to be answered; its
    // success is then handed back.
    const bool requestInFlight =
        inFlight_ && !inFlight_->bytes.empty() && inFlight_->bytes[0] == kRequestControl;
    if (!requestInFlight) setControl(Control::none());
  }
  if (driver_) driver_->rideOwnGears(gear, wasGranted || resetPending);
}

void TrainerControl::setOwnGear(int gear) {
  ChangeBatch batch(*this);
  ownGear_ = gear;
  if (driver_) driver_->setGear(gear);
}

// MARK: events from the link's owner

void TrainerControl::reset(bool forgetting) {
  ChangeBatch batch(*this);
  if (forgetting) {
    ridingOwnGears_ = false;
    ownGear_.reset();
    ownGearsWhileAway_ = false;
  } else if (driver_ && driver_->hasOwnGears()) {
    ownGearsWhileAway_ = true;
  }
  hasControlPoint_ = false;
  hasFTMSService_ = false;
  if (driver_) driver_->disconnected();
  driver_ = nullptr;
  driverType_ = nullptr;
  if (maker_) maker_->disconnected();
  maker_.reset();
  makerType_ = nullptr;
  setMakerName(std::nullopt);
  queue_.clear();
  inFlight_.reset();
  watchdog_.cancel();
  setControl(Control::none());
  setHasFTMS(false);
  setPowerRange(std::nullopt);
  setLastSentTarget(std::nullopt);
  controlAttempts_ = 0;
  setSimulationUnsupported(false);
  desiredGrade_.reset();
  recentTargets_.clear();
  crank_ = FTMS::CrankState{};
  lastMainPowerAt_ = 0;
  // desiredTarget_ stays: it is sent again once the trainer is back.
}

void TrainerControl::servicesFound(const std::vector<BluetoothUUID>& services) {
  ChangeBatch batch(*this);
  hasFTMSService_ = contains(services, FTMS::service());
  const TrainerDriverType* type = TrainerDrivers::driver(services, catalogue_.drivers);
  if (!type) {
    ownGearsWhileAway_ = false;
    ridingOwnGears_ = false;
    driver_ = nullptr;
    driverType_ = nullptr;
    return;
  }
  auto& instance = drivers_[type];
  if (!instance) instance = type->make(link_);
  driver_ = instance.get();
  driverType_ = type;
}

void TrainerControl::serviceFound(const BluetoothUUID& service) {
  ChangeBatch batch(*this);
  if (service == FTMS::service()) {
    setHasFTMS(true);
    if (!hasControlPoint_) setControl(Control::unsupported());
  }
  if (driver_ && service == driverType_->service) ownGearsWhileAway_ = false;
}

void TrainerControl::found(const BluetoothUUID& characteristic) {
  ChangeBatch batch(*this);
  if (characteristic == FTMS::controlPoint()) hasControlPoint_ = true;
  if (driver_) driver_->found(characteristic);
  if (!hasFTMSService_ && !maker_) {
    for (const MakerControlType* type : catalogue_.makers) {
      if (type->trigger == characteristic) {
        adoptMaker(*type);
        break;
      }
    }
  }
}

bool TrainerControl::driverNotifies(const BluetoothUUID& characteristic) const {
  if (driverType_ && contains(driverType_->notifies, characteristic)) return true;
  if (hasFTMSService_) return false;
  return std::any_of(catalogue_.makers.begin(), catalogue_.makers.end(),
                     [&](const MakerControlType* type) { return contains(type->notifies, characteristic); });
}

void TrainerControl::notifying(const BluetoothUUID& characteristic) {
  ChangeBatch batch(*this);
  if (characteristic == FTMS::controlPoint()) controlPointNotifying();
  if (maker_) maker_->notifying(characteristic);
}

void TrainerControl::controlPointNotifying() {
  ChangeBatch batch(*this);
  controlAttempts_ = 0;
  if (!driverType_ || driverType_->takesFTMSControlAtConnect) {
    if (!ridingOwnGears_) requestControl();
  } else if (desiredTarget_) {
    requestControl();
  }
}

void TrainerControl::received(ByteView value, const BluetoothUUID& from) {
  ChangeBatch batch(*this);
  const double now = link_.now();
  if (from == FTMS::bikeData()) {
    if (auto sample = FTMS::parseIndoorBikeData(value)) {
      if (sample->power) lastMainPowerAt_ = now;
      if (onBikeData) onBikeData(*sample);
    }
  } else if (from == FTMS::powerMeasurement()) {
    if (now - lastMainPowerAt_ > 3.0) {
      if (auto sample = FTMS::parseCyclingPower(value, crank_, now)) {
        if (onBikeData) onBikeData(*sample);
      }
    }
  } else if (from == FTMS::controlPoint()) {
    if (auto response = FTMS::parseResponse(value)) handleResponse(response->requestOpCode, response->result);
  } else if (from == FTMS::status()) {
    if (auto status = FTMS::parseStatus(value)) handleStatus(*status);
  } else if (from == FTMS::powerRange()) {
    setPowerRange(FTMS::parsePowerRange(value));
    if (powerRange_) {
      note("Power range " + std::to_string(powerRange_->minimum) + "\u2013" +
           std::to_string(powerRange_->maximum) + " W");
    }
  } else {
    if (driver_ && contains(driverType_->notifies, from)) driver_->received(value, from);
    if (maker_ && contains(makerType_->notifies, from)) maker_->received(value, from);
  }
}

void TrainerControl::controlPointWriteFailed(const std::string& reason, WriteTag tag) {
  ChangeBatch batch(*this);
  note("Write failed: " + reason);
  // A late failure of a command the control already gave up on must not
  // clear the command now in flight.
  if (!inFlight_ || inFlight_->tag != tag) return;
  inFlight_.reset();
  watchdog_.cancel();
  if (control_.is(Control::Kind::requesting)) setControl(Control::denied(reason));
  sendNext();
}

// MARK: maker control

void TrainerControl::adoptMaker(const MakerControlType& type) {
  maker_ = type.make(link_);
  makerType_ = &type;
  maker_->setMass(mass_);
  MakerControlEvents events;
  // The maker control is owned by this object and dies with it, so its
  // handlers can never outlive `this`.
  events.ready = [this] {
    ChangeBatch batch(*this);
    setControl(Control::granted());
    note("ERG control granted (the trainer's own control)");
    if (!maker_) return;
    if (desiredTarget_) {
      maker_->setTargetPower(*desiredTarget_);
    } else if (desiredGrade_) {
      maker_->setSimulation(*desiredGrade_);
    }
  };
  events.refused = [this](const std::string& reason) {
    ChangeBatch batch(*this);
    setControl(Control::denied(reason));
    lastControlRequestAt_ = link_.now();
    note("The trainer's own control: " + reason);
  };
  events.data = [this](const BikeData& sample) {
    if (sample.power) lastMainPowerAt_ = link_.now();
    if (onBikeData) onBikeData(sample);
  };
  events.sentTarget = [this](int watts) {
    ChangeBatch batch(*this);
    setLastSentTarget(watts);
  };
  events.note = [this](const std::string& text) { note(text); };
  maker_->setEvents(std::move(events));
  setMakerName(std::string(type.name));
  setControl(Control::requesting());
  note("No FTMS: using the trainer's own control");
  maker_->start();
}

}  // namespace rivok
