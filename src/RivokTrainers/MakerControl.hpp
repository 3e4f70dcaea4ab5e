#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Time/Scheduler.hpp"
#include "RivokTrainers/BikeData.hpp"
#include "RivokTrainers/BluetoothUUID.hpp"
#include "RivokTrainers/TrainerTypes.hpp"

namespace rivok {

/// How a maker control reports to the trainer control. Every callback may be
/// left empty: an empty one does nothing.
struct MakerControlEvents {
  /// The trainer accepts commands (control granted).
  std::function<void()> ready;
  /// The trainer refused, or did not answer, the control's opening.
  std::function<void(const std::string& reason)> refused;
  /// A measurement parsed by the control.
  std::function<void(const BikeData&)> data;
  /// A target power was sent to the trainer.
  std::function<void(int watts)> sentTarget;
  /// A line for the Bluetooth log.
  std::function<void(const std::string&)> note;
};

/// A maker's own trainer protocol, used in place of the fitness-machine
/// control point on trainers that lack the Fitness Machine service. One
/// instance per connection: the trainer control makes it when it finds the
/// maker's trigger characteristic and drops it when the connection ends.
///
/// The trainer control outlives its maker control and the link outlives
/// both. Timers a control starts die with it, so a late timer never reaches
/// a control that is gone.
class MakerControl {
 public:
  static constexpr double defaultMass = 83.0;

  virtual ~MakerControl() = default;
  MakerControl(const MakerControl&) = delete;
  MakerControl& operator=(const MakerControl&) = delete;

  const MakerControlEvents& events() const { return events_; }
  void setEvents(MakerControlEvents events) { events_ = std::move(events); }

  /// Total mass of rider and bike, kg.
  double mass() const { return mass_; }
  /// A mass that is not a finite number is refused and the previous one
  /// stays: it would otherwise reach the integer fields of the protocols.
  void setMass(double kg);

  /// Begins the maker's protocol on a fresh connection.
  virtual void start() = 0;
  /// Notifications of that characteristic were switched on.
  virtual void notifying(const BluetoothUUID& /*characteristic*/) {}
  /// A notified value arrived.
  virtual void received(ByteView /*value*/, const BluetoothUUID& /*from*/) {}
  /// Switch to ERG at that power.
  virtual void setTargetPower(int watts) = 0;
  /// Switch to simulation at that grade (percent); true when taken. A grade
  /// that is not a finite number is never taken.
  virtual bool setSimulation(double gradePercent) = 0;
  /// Leave ERG: every control falls back to a flat road.
  virtual void release() = 0;
  /// Try again to become ready after a refusal.
  virtual void retry() {}
  /// The connection ended: forget everything learnt on it.
  virtual void disconnected() = 0;

 protected:
  explicit MakerControl(TrainerLink& link) : link_(link) {}

  /// Told after `mass` took a new finite value different from `old`.
  virtual void massChanged(double /*old*/) {}

  // Callbacks are copied before the call: a handler may replace the events.
  void reportReady() const;
  void reportRefused(const std::string& reason) const;
  void reportData(const BikeData& sample) const;
  void reportSentTarget(int watts) const;
  void reportNote(const std::string& text) const;

  /// Runs `then` after `seconds` on the link's clock. The caller keeps the
  /// handle in a `ScopedTask` so the wait ends with the control.
  TaskHandle sleep(double seconds, Task then);

  TrainerLink& link_;

 private:
  MakerControlEvents events_;
  double mass_ = defaultMass;
};

/// The identity of a maker control type and how to make one.
struct MakerControlType {
  /// Shown for the control (the trainer control's `makerName`).
  std::string_view name;
  /// The characteristic whose discovery selects this control.
  BluetoothUUID trigger;
  /// Services to discover so that the trigger can be found.
  std::vector<BluetoothUUID> services;
  /// Characteristics whose notifications the control needs.
  std::vector<BluetoothUUID> notifies;
  /// Services whose presence in an advertisement marks this maker's trainer.
  std::vector<BluetoothUUID> advertisedServices;
  /// Makes a control over a trainer link.
  std::function<std::unique_ptr<MakerControl>(TrainerLink&)> make;
};

/// The maker protocols the system knows, searched in this order: Wahoo,
/// Tacx FE-C, Bkool; every query takes the first match.
namespace MakerControls {

const std::vector<const MakerControlType*>& all();
/// The first control type whose trigger is this characteristic, or null.
const MakerControlType* control(const BluetoothUUID& trigger);
/// Every control type's services, in list order.
std::vector<BluetoothUUID> services();
/// Whether some control type advertises one of these service identifiers.
/// The texts are read as `BluetoothUUID`s, so their case does not matter.
bool advertises(std::span<const std::string> serviceTexts);
/// Whether some control type needs notifications of this characteristic.
bool notifies(const BluetoothUUID& characteristic);

}  // namespace MakerControls

}  // namespace rivok
