#include "RivokTrainers/MakerControl.hpp"

#include <algorithm>
#include <cmath>

#include "RivokTrainers/BkoolTrainer.hpp"
#include "RivokTrainers/TacxFEC.hpp"
#include "RivokTrainers/WahooTrainer.hpp"

namespace rivok {

void MakerControl::setMass(double kg) {
  if (!std::isfinite(kg)) return;
  const double old = mass_;
  mass_ = kg;
  if (kg != old) massChanged(old);
}

void MakerControl::reportReady() const {
  if (auto handler = events_.ready) handler();
}

void MakerControl::reportRefused(const std::string& reason) const {
  if (auto handler = events_.refused) handler(reason);
}

void MakerControl::reportData(const BikeData& sample) const {
  if (auto handler = events_.data) handler(sample);
}

void MakerControl::reportSentTarget(int watts) const {
  if (auto handler = events_.sentTarget) handler(watts);
}

void MakerControl::reportNote(const std::string& text) const {
  if (auto handler = events_.note) handler(text);
}

TaskHandle MakerControl::sleep(double seconds, Task then) {
  return link_.sleep(seconds, std::move(then));
}

namespace MakerControls {

const std::vector<const MakerControlType*>& all() {
  static const std::vector<const MakerControlType*> types{&WahooTrainer::type(), &TacxFEC::type(),
                                                          &BkoolTrainer::type()};
  return types;
}

const MakerControlType* control(const BluetoothUUID& trigger) {
  for (const MakerControlType* type : all()) {
    if (type->trigger == trigger) return type;
  }
  return nullptr;
}

std::vector<BluetoothUUID> services() {
  std::vector<BluetoothUUID> result;
  for (const MakerControlType* type : all()) {
    result.insert(result.end(), type->services.begin(), type->services.end());
  }
  return result;
}

bool advertises(std::span<const std::string> serviceTexts) {
  for (const std::string& text : serviceTexts) {
    const BluetoothUUID uuid(text);
    for (const MakerControlType* type : all()) {
      if (std::find(type->advertisedServices.begin(), type->advertisedServices.end(), uuid) !=
          type->advertisedServices.end()) {
        return true;
      }
    }
  }
  return false;
}

bool notifies(const BluetoothUUID& characteristic) {
  return std::any_of(all().begin(), all().end(), [&](const MakerControlType* type) {
    return std::find(type->notifies.begin(), type->notifies.end(), characteristic) != type->notifies.end();
  });
}

}  // namespace MakerControls

}  // namespace rivok
