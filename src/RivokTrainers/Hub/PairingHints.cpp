#include "RivokTrainers/Hub/PairingHints.hpp"

#include <cmath>
#include <functional>

#include "RivokPlatform/Numeric/NumericCast.hpp"

namespace rivok {

std::vector<PairingHint> PairingHint::hints(const Situation& situation) {
  using State = BluetoothCentral::State;
  std::vector<PairingHint> list;
  switch (situation.bluetooth) {
    case State::poweredOff:
      list.push_back(of(Kind::bluetoothOff));
      break;
    case State::unauthorized:
      list.push_back(of(Kind::bluetoothDenied));
      break;
    case State::unsupported:
      // The demonstration bike needs no Bluetooth.
      if (!situation.demo) list.push_back(of(Kind::noBluetooth));
      break;
    case State::unknown:
    case State::resetting:
    case State::poweredOn:
      break;
  }
  if (situation.localNetworkDenied) list.push_back(of(Kind::localNetworkDenied));
  if (situation.demo) return list;

  if (situation.trainerConnected) {
    if (situation.control.is(TrainerControlState::Kind::denied)) {
      list.push_back(of(Kind::controlElsewhere));
    } else if (situation.control.is(TrainerControlState::Kind::unsupported)) {
      list.push_back(of(Kind::powerOnly));
    }
    // The fraction is dropped; the cast saturates a value too large for it.
    if (situation.quietFor) list.push_back(quiet(saturatingCast<int>(*situation.quietFor)));
  } else if (situation.lookedAWhile && situation.bluetooth == State::poweredOn &&
             situation.trainersFound == 0) {
    list.push_back(of(Kind::nothingFound));
  }
  for (const std::string& name : situation.silentShifters) list.push_back(shifterSilent(name));
  return list;
}

}  // namespace rivok

std::size_t std::hash<rivok::PairingHint>::operator()(const rivok::PairingHint& hint) const noexcept {
  std::size_t h = static_cast<std::size_t>(hint.kind);
  h ^= std::hash<int>{}(hint.seconds) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  h ^= std::hash<std::string>{}(hint.name) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h;
}
