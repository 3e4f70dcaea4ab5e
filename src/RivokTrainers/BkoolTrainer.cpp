#include "RivokTrainers/BkoolTrainer.hpp"

#include <cmath>

#include "RivokTrainers/TacxFEC.hpp"

namespace rivok {

const BluetoothUUID& BkoolTrainer::service() {
  static const BluetoothUUID uuid("F03EEE01-4910-473C-BE46-960948C2F59C");
  return uuid;
}

const BluetoothUUID& BkoolTrainer::control() {
  static const BluetoothUUID uuid("F03EE002-4910-473C-BE46-960948C2F59C");
  return uuid;
}

const MakerControlType& BkoolTrainer::type() {
  static const MakerControlType type{
      name, control(), {service()}, {}, {}, [](TrainerLink& link) -> std::unique_ptr<MakerControl> {
        return std::make_unique<BkoolTrainer>(link);
      }};
  return type;
}

void BkoolTrainer::write(const std::optional<Data>& page) {
  if (!page) return;
  link_.write(*page, control(), false);
}

void BkoolTrainer::start() {
  ready_ = true;
  write(TacxFEC::riderConfigurationPage(mass()));
  reportReady();
}

void BkoolTrainer::setTargetPower(int watts) {
  if (!ready_) return;
  write(TacxFEC::targetPowerPage(watts, reservedByte));
  reportSentTarget(watts);
}

bool BkoolTrainer::setSimulation(double gradePercent) {
  if (!ready_ || !std::isfinite(gradePercent)) return false;
  write(TacxFEC::trackResistancePage(gradePercent, TacxFEC::rollingResistance, reservedByte));
  return true;
}

void BkoolTrainer::release() {
  if (ready_) setSimulation(0.0);
}

void BkoolTrainer::disconnected() {
  ready_ = false;
}

}  // namespace rivok
