#pragma once

#include <cstdint>

#include "RivokTrainers/MakerControl.hpp"

namespace rivok {

/// Bkool's own control: one-way, the FE-C data pages written bare (no ANT
/// framing, no response asked) to Bkool's control characteristic. Nothing is
/// read back; measurements come from the trainer's standard services.
class BkoolTrainer final : public MakerControl {
 public:
  static constexpr std::string_view name = "Bkool's own control";
  static const BluetoothUUID& service();
  /// The control characteristic; also the trigger.
  static const BluetoothUUID& control();
  static const MakerControlType& type();

  /// Byte 1 of the Target Power and Track Resistance pages on this protocol.
  static constexpr std::uint8_t reservedByte = 0x25;

  explicit BkoolTrainer(TrainerLink& link) : MakerControl(link) {}

  void start() override;
  void setTargetPower(int watts) override;
  bool setSimulation(double gradePercent) override;
  void release() override;
  void disconnected() override;

  bool isReady() const { return ready_; }

 private:
  void write(const std::optional<Data>& page);

  bool ready_ = false;
};

}  // namespace rivok
