#pragma once

#include <functional>
#include <string>

#include "RivokTrainers/TrainerEnvironment.hpp"
#include "RivokTrainers/TrainerTypes.hpp"

namespace rivok {

/// The network trainer's link: the trainer control and the drivers write
/// through it exactly as over Bluetooth. Every write is handed on with its
/// tag, and the owner answers each one (or times it out) on its own, so a
/// failure reaches the control with the tag of the write it belongs to.
class SocketLink final : public TrainerLink {
 public:
  explicit SocketLink(const TrainerEnvironment& environment);

  /// Takes the value, the characteristic, the with-response flag (the
  /// network waits for every reply anyway) and the write's tag.
  std::function<void(const Data&, const BluetoothUUID&, bool, WriteTag)> send;
  /// Receives the events the drivers report.
  std::function<void(const TrainerEvent&)> onReport;
  /// How long, in seconds, a write made now may take to be answered or
  /// timed out by the owner.
  std::function<double()> budget;

  using TrainerLink::write;
  void write(const Data& value, const BluetoothUUID& characteristic, bool withResponse,
             WriteTag tag) override;
  void report(const TrainerEvent& event) override;
  /// Printed as a "[ble] [dc] " line only with "-rivok-blelog"; otherwise the
  /// text is never built.
  void note(const std::function<std::string()>& message) override;
  double replyBudget() const override;

 private:
  const TrainerEnvironment& environment_;
  bool logging_;
};

}  // namespace rivok
