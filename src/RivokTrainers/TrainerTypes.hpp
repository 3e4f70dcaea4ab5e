#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Time/Clock.hpp"
#include "RivokPlatform/Time/Scheduler.hpp"
#include "RivokTrainers/BikeData.hpp"
#include "RivokTrainers/BluetoothUUID.hpp"

namespace rivok {

class TrainerControl;

/// A closed range of whole watts, minimum ≤ maximum.
struct PowerRange {
  int minimum = 0;
  int maximum = 0;

  int clamp(int watts) const { return watts < minimum ? minimum : (watts > maximum ? maximum : watts); }
  friend bool operator==(const PowerRange&, const PowerRange&) = default;
};

/// What a trainer reports upward. Compared case and payload alike.
struct TrainerEvent {
  /// The trainer's own gear, and whether it came from the trainer's shifter
  /// rather than from a command.
  struct Gear {
    int gear = 0;
    bool fromShifter = false;
    friend bool operator==(const Gear&, const Gear&) = default;
  };
  /// A shift step from the trainer's buttons.
  struct Shift {
    int step = 0;
    friend bool operator==(const Shift&, const Shift&) = default;
  };

  std::variant<Gear, Shift, BikeData> value;

  static TrainerEvent gear(int gear, bool fromShifter) { return {Gear{gear, fromShifter}}; }
  static TrainerEvent shift(int step) { return {Shift{step}}; }
  static TrainerEvent bikeData(BikeData data) { return {std::move(data)}; }

  friend bool operator==(const TrainerEvent&, const TrainerEvent&) = default;
};

/// The connection state of one link (Bluetooth trainer, power meter, strap,
/// or the network trainer). The Bluetooth central names it `BLEManager::Link`.
enum class LinkState : std::uint8_t { idle, connecting, connected, ready };

/// Names one write so that a failure reported later can say which write it
/// belongs to. The control point tags its commands; other writers leave them
/// untagged.
using WriteTag = std::uint64_t;
inline constexpr WriteTag kUntaggedWrite = 0;

/// The narrow channel through which a trainer control, a driver or a maker
/// control talks to one connected trainer, over Bluetooth or the network.
///
/// `sleep` is a continuation: `resume` runs once `seconds` have passed on the
/// link's scheduler, unless the returned handle is cancelled first. A
/// cancelled wait simply never resumes, which is all a cancelled task did
/// with its cancellation error. Callers keep the handle in a `ScopedTask`, so
/// destroying the waiting object cancels its waits (it held itself weakly).
class TrainerLink {
 public:
  TrainerLink(const Clock& clock, Scheduler& scheduler) : clock_(clock), scheduler_(scheduler) {}
  virtual ~TrainerLink() = default;
  TrainerLink(const TrainerLink&) = delete;
  TrainerLink& operator=(const TrainerLink&) = delete;

  /// Writes bytes to a characteristic. A link that can fail a control-point
  /// write hands `tag` back with the failure
  /// (`TrainerControl::controlPointWriteFailed`).
  virtual void write(const Data& value, const BluetoothUUID& characteristic, bool withResponse,
                     WriteTag tag) = 0;
  /// An untagged write, for writers whose failures nobody is told about.
  void write(const Data& value, const BluetoothUUID& characteristic, bool withResponse) {
    write(value, characteristic, withResponse, kUntaggedWrite);
  }
  /// Hands an event to the link's owner.
  virtual void report(const TrainerEvent& event) = 0;
  /// A diagnostic line; `message` is called only when a line is wanted.
  virtual void note(const std::function<std::string()>& message) = 0;
  /// Seconds on the link's clock (the clock's uptime by default).
  virtual double now() const { return clock_.uptime(); }
  /// Runs `resume` after `seconds` unless the handle is cancelled first.
  virtual TaskHandle sleep(double seconds, Task resume) { return scheduler_.after(seconds, std::move(resume)); }
  /// How long, in seconds, a command written now may take to be answered
  /// because of the link itself (a network link queues its requests and
  /// times each out on its own). The control point never gives up on a reply
  /// sooner than this. 0: the link adds no delay of its own.
  virtual double replyBudget() const { return 0.0; }

 private:
  const Clock& clock_;
  Scheduler& scheduler_;
};

/// The state of control over a trainer. Only `denied` carries a payload, its
/// reason, so it is a kind plus that text rather than a variant; the reason
/// is empty for every other kind.
struct TrainerControlState {
  enum class Kind : std::uint8_t { denied, none, requesting, granted, unsupported };

  Kind kind = Kind::none;
  std::string reason;

  static TrainerControlState denied(std::string reason) { return {Kind::denied, std::move(reason)}; }
  static TrainerControlState none() { return {Kind::none, {}}; }
  static TrainerControlState requesting() { return {Kind::requesting, {}}; }
  static TrainerControlState granted() { return {Kind::granted, {}}; }
  static TrainerControlState unsupported() { return {Kind::unsupported, {}}; }

  bool is(Kind k) const { return kind == k; }
  friend bool operator==(const TrainerControlState&, const TrainerControlState&) = default;
};

/// What the trainer hub asks of a provider of trainers: the Bluetooth central
/// or the network-trainer manager. The four requirements are virtual; the
/// rest is worked out from the source's control and link state.
class TrainerSource {
 public:
  virtual ~TrainerSource() = default;

  /// The source owns its control; reading it does not change the source.
  virtual TrainerControl& trainerControl() const = 0;
  virtual LinkState trainerLink() const = 0;
  virtual std::optional<std::string> trainerName() const = 0;
  /// Drops the trainer's connection so that it reconnects.
  virtual void restart() = 0;

  bool trainerReady() const;
  TrainerControlState control() const;
  bool ergReady() const;
  bool simulationUnsupported() const;
  /// The driver's own gears, or the flag kept while the trainer is away.
  bool hasOwnGears() const;
  std::optional<PowerRange> powerRange() const;
  std::optional<int> lastSentTarget() const;
  std::optional<std::string> makerName() const;

  void setTargetPower(int watts);
  /// True when the grade was taken.
  bool setSimulation(double grade);
  void rideOwnGears(int gear);
  void setOwnGear(int gear);
  void releaseControl();
};

}  // namespace rivok
