#include "RivokTrainers/Bluetooth/PeripheralLink.hpp"

#include <utility>

#include "RivokTrainers/TrainerDrivers.hpp"

namespace rivok {

PeripheralLink::PeripheralLink(const TrainerEnvironment& environment,
                               std::function<BluetoothCentral*()> central)
    : TrainerLink(environment.clock, environment.scheduler),
      environment_(environment),
      central_(std::move(central)),
      logging_(environment.flags.has("-rivok-blelog")) {}

void PeripheralLink::enter(const BluetoothCharacteristic& characteristic) {
  characteristics_[characteristic.uuid] = characteristic;
}

void PeripheralLink::clearCharacteristics() {
  characteristics_.clear();
  writeTags_.clear();
}

WriteTag PeripheralLink::takeWriteTag() {
  if (writeTags_.empty()) return kUntaggedWrite;
  const WriteTag tag = writeTags_.front();
  writeTags_.pop_front();
  return tag;
}

void PeripheralLink::write(const Data& value, const BluetoothUUID& characteristic, bool withResponse,
                           WriteTag tag) {
  BluetoothCentral* central = central_ ? central_() : nullptr;
  auto found = characteristics_.find(characteristic);
  if (!peripheral_ || central == nullptr || found == characteristics_.end()) return;
  if (withResponse && characteristic == FTMS::controlPoint()) writeTags_.push_back(tag);
  central->writeValue(*peripheral_, found->second, value,
                      withResponse ? BluetoothCentral::WriteType::withResponse
                                   : BluetoothCentral::WriteType::withoutResponse);
}

void PeripheralLink::report(const TrainerEvent& event) {
  if (onReport) onReport(event);
}

void PeripheralLink::note(const std::function<std::string()>& message) {
  if (logging_) environment_.print("[ble] " + message());
}

}  // namespace rivok
