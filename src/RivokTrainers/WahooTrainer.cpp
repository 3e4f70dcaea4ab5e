#include "RivokTrainers/WahooTrainer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "RivokPlatform/Bytes/ByteWriter.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"

namespace rivok {

namespace {

constexpr std::uint8_t kUnlock = 0x20;
constexpr std::uint8_t kErg = 0x42;
constexpr std::uint8_t kSimulation = 0x43;
constexpr std::uint8_t kGrade = 0x46;

// Signed 16-bit, two's complement on the wire, held to its range.
void appendSigned16(ByteWriter& out, long long value) {
  out.s16(static_cast<std::int16_t>(std::clamp(value, -32768LL, 32767LL)));
}

std::uint8_t opCode(const Data& command) {
  return command.empty() ? 0 : command.front();
}

}  // namespace

const BluetoothUUID& WahooTrainer::trigger() {
  static const BluetoothUUID uuid("A026E005-0A7D-4AB3-97FA-F1500F9FEB8B");
  return uuid;
}

const BluetoothUUID& WahooTrainer::advertisedService() {
  static const BluetoothUUID uuid("A026EE0B-0A7D-4AB3-97FA-F1500F9FEB8B");
  return uuid;
}

const MakerControlType& WahooTrainer::type() {
  static const MakerControlType type{name,
                                     trigger(),
                                     {},
                                     {trigger()},
                                     {advertisedService()},
                                     [](TrainerLink& link) -> std::unique_ptr<MakerControl> {
                                       return std::make_unique<WahooTrainer>(link);
                                     }};
  return type;
}

// Commands

Data WahooTrainer::ergCommand(int watts) {
  ByteWriter command(ByteOrder::littleEndian, {kErg});
  appendSigned16(command, watts);
  return std::move(command.data);
}

std::optional<Data> WahooTrainer::simulationCommand(double massKg) {
  if (!std::isfinite(massKg)) return std::nullopt;
  ByteWriter command(ByteOrder::littleEndian, {kSimulation});
  appendSigned16(command, saturatingCast<long long>(std::round(massKg * 100.0)));
  // Rolling resistance 40 (×10000) and wind resistance 510 (×1000).
  command.u16(40);
  command.u16(510);
  return std::move(command.data);
}

std::optional<Data> WahooTrainer::gradeCommand(double gradePercent) {
  if (!std::isfinite(gradePercent)) return std::nullopt;
  const double grade = std::min(gradePercent, 100.0);
  unsigned value = 0;
  if (grade > -100.0) {
    value = static_cast<unsigned>(
        std::clamp(saturatingCast<int>(std::round((grade / 100.0 + 1.0) * 65535.0 * 0.5)), 0, 65535));
  }
  ByteWriter command(ByteOrder::littleEndian, {kGrade});
  command.u16(static_cast<std::uint16_t>(value));
  return std::move(command.data);
}

// Opening

void WahooTrainer::start() {
  started_ = true;
  startTask_ = sleep(startDelay, [this] {
    if (started_ && !unlocked_ && !unlocking_) unlock();
  });
}

void WahooTrainer::notifying(const BluetoothUUID& characteristic) {
  if (characteristic == trigger() && started_ && !unlocked_ && !unlocking_) unlock();
}

void WahooTrainer::retry() {
  if (started_ && !unlocked_ && !unlocking_) unlock();
}

void WahooTrainer::unlock() {
  unlocking_ = true;
  queue_.clear();
  queue_.emplace_back(unlockCommand.begin(), unlockCommand.end());
  sendNext();
}

// One command at a time

void WahooTrainer::sendNext() {
  if (inFlight_ || queue_.empty()) return;
  Data command = std::move(queue_.front());
  queue_.pop_front();
  inFlight_ = command;
  // The timer starts before the write, so that an answer arriving within the
  // write itself cancels this command's timer and not the next one's.
  const double timeout = opCode(command) == kUnlock ? unlockTimeout : replyTimeout;
  timer_ = sleep(timeout, [this, command] { complete(command, false, false); });
  link_.write(command, trigger(), true);
}

void WahooTrainer::received(ByteView value, const BluetoothUUID& from) {
  if (from != trigger() || !inFlight_) return;
  // Copied: completing clears the command in flight.
  const Data command = *inFlight_;
  complete(command, !value.empty() && value[0] == 0x01, true);
}

void WahooTrainer::complete(const Data& command, bool ok, bool replied) {
  if (!inFlight_ || *inFlight_ != command) return;
  inFlight_.reset();
  timer_.cancel();
  const std::uint8_t op = opCode(command);
  if (op == kUnlock) {
    unlocking_ = false;
    if (ok) {
      unlocked_ = true;
      reportNote("Unlocked");
      reportReady();
    } else {
      reportRefused(replied ? "The trainer refused" : "No reply from the trainer");
    }
  } else if (!replied) {
    char text[32];
    std::snprintf(text, sizeof text, "No reply to 0x%02X", static_cast<unsigned>(op));
    reportNote(text);
  } else if (!ok && op == kSimulation) {
    inSimulation_ = false;  // sent again before the next grade
  }
  sendNext();
}

void WahooTrainer::removeQueued(std::initializer_list<std::uint8_t> opCodes) {
  std::erase_if(queue_, [&](const Data& command) {
    return std::find(opCodes.begin(), opCodes.end(), opCode(command)) != opCodes.end();
  });
}

// ERG and simulation

void WahooTrainer::setTargetPower(int watts) {
  if (!unlocked_) return;
  inSimulation_ = false;
  removeQueued({kErg, kGrade, kSimulation});
  const double wait = lastErgAt_ + ergSpacing - link_.now();
  if (wait > 0) {
    // Targets faster than one per 2 s: the newest is sent when the time comes.
    heldTarget_ = watts;
    if (!heldTimer_.isActive()) {
      heldTimer_ = sleep(wait, [this] {
        heldTimer_.release();
        if (heldTarget_) {
          const int held = *heldTarget_;
          heldTarget_.reset();
          sendErg(held);
        }
      });
    }
    return;
  }
  heldTarget_.reset();
  heldTimer_.cancel();
  sendErg(watts);
}

void WahooTrainer::sendErg(int watts) {
  lastErgAt_ = link_.now();
  queue_.push_back(ergCommand(watts));
  sendNext();
  reportSentTarget(watts);
}

bool WahooTrainer::setSimulation(double gradePercent) {
  const auto grade = gradeCommand(gradePercent);
  if (!unlocked_ || !grade) return false;
  heldTarget_.reset();
  heldTimer_.cancel();
  removeQueued({kErg, kGrade});
  if (!inSimulation_) {
    if (auto parameters = simulationCommand(mass())) {
      inSimulation_ = true;
      queue_.push_back(std::move(*parameters));
      sendNext();
    }
  }
  queue_.push_back(*grade);
  sendNext();
  return true;
}

void WahooTrainer::release() {
  if (unlocked_) setSimulation(0.0);
}

void WahooTrainer::massChanged(double /*old*/) {
  inSimulation_ = false;
}

void WahooTrainer::disconnected() {
  started_ = false;
  unlocked_ = false;
  unlocking_ = false;
  inSimulation_ = false;
  queue_.clear();
  inFlight_.reset();
  timer_.cancel();
  heldTimer_.cancel();
  heldTarget_.reset();
  lastErgAt_ = -1e9;
}

}  // namespace rivok
