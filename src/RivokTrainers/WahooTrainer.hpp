#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>

#include "RivokTrainers/MakerControl.hpp"

namespace rivok {

/// Wahoo's own control characteristic, for Wahoo trainers without the
/// Fitness Machine service. The trainer is unlocked first; then ERG targets,
/// simulation parameters and grades go out one at a time, each answered on
/// the same characteristic (first byte 0x01: success).
class WahooTrainer final : public MakerControl {
 public:
  static constexpr std::string_view name = "Wahoo's own control";
  /// The control characteristic; also the trigger, and the one notified.
  static const BluetoothUUID& trigger();
  /// Marks a Wahoo trainer in an advertisement.
  static const BluetoothUUID& advertisedService();
  static const MakerControlType& type();

  /// Op code 0x20 followed by the unlock code (little-endian 0xFCEE).
  static constexpr std::array<std::uint8_t, 3> unlockCommand{0x20, 0xEE, 0xFC};

  static constexpr double startDelay = 1.5;      // s, from start() to the unlock
  static constexpr double unlockTimeout = 10.0;  // s
  static constexpr double replyTimeout = 0.8;    // s, for every other command
  static constexpr double ergSpacing = 2.0;      // s between ERG commands

  /// ERG target: 42, watts as signed 16-bit (clamped).
  static Data ergCommand(int watts);
  /// Simulation parameters: 43, mass × 100 as signed 16-bit (rounded half
  /// away from zero, clamped), Crr 0.0040, wind resistance 0.51. Nothing for
  /// a mass that is not finite.
  static std::optional<Data> simulationCommand(double massKg);
  /// Grade: 46, then (g/100 + 1) × 65535 × 0.5 rounded half away from zero
  /// as unsigned 16-bit, g held to at most 100; 0 for −100 % and below.
  /// Nothing for a grade that is not finite.
  static std::optional<Data> gradeCommand(double gradePercent);

  explicit WahooTrainer(TrainerLink& link) : MakerControl(link) {}

  void start() override;
  void notifying(const BluetoothUUID& characteristic) override;
  void received(ByteView value, const BluetoothUUID& from) override;
  void setTargetPower(int watts) override;
  bool setSimulation(double gradePercent) override;
  void release() override;
  void retry() override;
  void disconnected() override;

  bool isUnlocked() const { return unlocked_; }
  bool isUnlocking() const { return unlocking_; }
  bool inSimulation() const { return inSimulation_; }
  std::optional<int> heldTarget() const { return heldTarget_; }

 private:
  void massChanged(double old) override;
  void unlock();
  void sendNext();
  void sendErg(int watts);
  void complete(const Data& command, bool ok, bool replied);
  void removeQueued(std::initializer_list<std::uint8_t> opCodes);

  bool unlocked_ = false;
  bool unlocking_ = false;
  bool started_ = false;
  std::deque<Data> queue_;
  std::optional<Data> inFlight_;
  bool inSimulation_ = false;
  double lastErgAt_ = -1e9;
  std::optional<int> heldTarget_;
  // Declared last: destroyed first, so no timer outlives the fields it reads.
  ScopedTask startTask_;
  ScopedTask timer_;
  ScopedTask heldTimer_;
};

}  // namespace rivok
