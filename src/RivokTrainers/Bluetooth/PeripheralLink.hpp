#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "RivokPlatform/Encoding/Uuid.hpp"
#include "RivokTrainers/Bluetooth/BluetoothCentral.hpp"
#include "RivokTrainers/TrainerEnvironment.hpp"
#include "RivokTrainers/TrainerTypes.hpp"

namespace rivok {

/// The Bluetooth trainer's link: what the trainer control, its driver and
/// the maker controls write through. It carries no queue and no retry of its
/// own; writes reach only characteristics that the current connection's
/// discovery entered, so anything written before discovery or after a
/// disconnection is dropped silently.
///
/// Control-point writes with response are answered one by one, in order, by
/// the central's write-done events. The link keeps the tags of those writes
/// in the same order and hands the oldest back with each answer, so a
/// failure reaches the trainer control with the tag of the command it
/// belongs to. A write dropped unsent queues no tag; emptying the
/// characteristics (every disconnection) empties the tags too.
class PeripheralLink final : public TrainerLink {
 public:
  /// `central` gives the central once one exists (null before).
  PeripheralLink(const TrainerEnvironment& environment, std::function<BluetoothCentral*()> central);

  const std::optional<Uuid>& peripheral() const { return peripheral_; }
  void setPeripheral(std::optional<Uuid> id) { peripheral_ = id; }

  const std::map<BluetoothUUID, BluetoothCharacteristic>& characteristics() const { return characteristics_; }
  /// Enters a discovered characteristic under its identifier, replacing an
  /// earlier one.
  void enter(const BluetoothCharacteristic& characteristic);
  /// Forgets every characteristic and every unanswered write's tag.
  void clearCharacteristics();
  /// The tag of the oldest unanswered control-point write; untagged when
  /// none is waiting.
  WriteTag takeWriteTag();

  /// Receives gear, shift and bike-data events.
  std::function<void(const TrainerEvent&)> onReport;

  using TrainerLink::write;
  void write(const Data& value, const BluetoothUUID& characteristic, bool withResponse,
             WriteTag tag) override;
  void report(const TrainerEvent& event) override;
  /// Printed as a "[ble] " line only with "-rivok-blelog"; otherwise the
  /// text is never built.
  void note(const std::function<std::string()>& message) override;

 private:
  const TrainerEnvironment& environment_;
  std::function<BluetoothCentral*()> central_;
  bool logging_;
  std::optional<Uuid> peripheral_;
  std::map<BluetoothUUID, BluetoothCharacteristic> characteristics_;
  std::deque<WriteTag> writeTags_;
};

}  // namespace rivok
