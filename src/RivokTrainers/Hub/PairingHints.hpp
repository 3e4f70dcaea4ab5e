#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "RivokTrainers/Bluetooth/BluetoothCentral.hpp"
#include "RivokTrainers/TrainerTypes.hpp"

namespace rivok {

/// One thing that stands in the way while the rider pairs a trainer; the
/// devices screen words it. Only `quiet` (whole seconds) and `shifterSilent`
/// (the shifter's name) carry a payload; the others leave it empty, so
/// equality is case and payload alike.
struct PairingHint {
  enum class Kind : std::uint8_t {
    bluetoothOff,
    bluetoothDenied,
    noBluetooth,
    nothingFound,
    controlElsewhere,
    powerOnly,
    quiet,
    localNetworkDenied,
    shifterSilent,
  };

  /// A snapshot of the links' state that the hints are worked out from.
  struct Situation {
    BluetoothCentral::State bluetooth = BluetoothCentral::State::unknown;
    bool lookedAWhile = false;
    /// Bluetooth devices that count as trainers plus network trainers found.
    int trainersFound = 0;
    bool trainerConnected = false;
    TrainerControlState control;
    /// How long the connected trainer has been silent, s.
    std::optional<double> quietFor;
    bool localNetworkDenied = false;
    /// Names of connected shifters that send nothing, in ascending order.
    std::vector<std::string> silentShifters;
    /// The demonstration bike stands in for the trainer.
    bool demo = false;
  };

  Kind kind = Kind::bluetoothOff;
  int seconds = 0;
  std::string name;

  static PairingHint of(Kind kind) { return {kind, 0, {}}; }
  static PairingHint quiet(int seconds) { return {Kind::quiet, seconds, {}}; }
  static PairingHint shifterSilent(std::string name) { return {Kind::shifterSilent, 0, std::move(name)}; }

  /// The hints for a situation, in the order the screen shows them.
  static std::vector<PairingHint> hints(const Situation& situation);

  friend bool operator==(const PairingHint&, const PairingHint&) = default;
};

}  // namespace rivok

template <>
struct std::hash<rivok::PairingHint> {
  std::size_t operator()(const rivok::PairingHint& hint) const noexcept;
};
