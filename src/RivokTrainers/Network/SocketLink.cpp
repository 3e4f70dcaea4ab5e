#include "RivokTrainers/Network/SocketLink.hpp"

namespace rivok {

SocketLink::SocketLink(const TrainerEnvironment& environment)
    : TrainerLink(environment.clock, environment.scheduler),
      environment_(environment),
      logging_(environment.flags.has("-rivok-blelog")) {}

void SocketLink::write(const Data& value, const BluetoothUUID& characteristic, bool withResponse,
                       WriteTag tag) {
  if (send) send(value, characteristic, withResponse, tag);
}

void SocketLink::report(const TrainerEvent& event) {
  if (onReport) onReport(event);
}

void SocketLink::note(const std::function<std::string()>& message) {
  if (logging_) environment_.print("[ble] [dc] " + message());
}

double SocketLink::replyBudget() const {
  return budget ? budget() : 0.0;
}

}  // namespace rivok
