#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "RivokCore/Settings/LaunchFlags.hpp"
#include "RivokPlatform/Encoding/Uuid.hpp"
#include "RivokPlatform/Storage/DefaultsStore.hpp"
#include "RivokPlatform/Time/VirtualTime.hpp"
#include "RivokTrainers/Bluetooth/SimulatedBluetooth.hpp"
#include "RivokTrainers/TrainerEnvironment.hpp"

namespace rivok::testing {

/// A peripheral identifier that reads well in failures: n in its last digits.
inline Uuid deviceId(int n) {
  char text[37];
  std::snprintf(text, sizeof text, "00000000-0000-0000-0000-%012d", n);
  return *Uuid::parse(text);
}

/// Everything the Bluetooth and hub code takes from the application, in
/// virtual time: a memory defaults store, the given launch switches, a
/// scripted radio and the console lines collected. The log's stamps are in
/// UTC, so they read the virtual clock's wall time as it is.
struct BluetoothBench {
  explicit BluetoothBench(std::vector<std::string> switches = {},
                          BluetoothCentral::State state = BluetoothCentral::State::poweredOn)
      : flags(withProgram(std::move(switches))), radio(scheduler, state) {}

  TrainerEnvironment environment() {
    return {clock, scheduler, defaults, flags, [this](const std::string& line) { lines.push_back(line); },
            "UTC"};
  }
  /// Runs everything due now, including what that queues.
  void settle() { scheduler.advance(0); }
  void advance(double seconds) { scheduler.advance(seconds); }
  /// The central made last over the radio.
  SimulatedCentral& central() const { return *radio.centrals().back(); }

  VirtualClock clock;
  VirtualScheduler scheduler{clock};
  MemoryDefaultsStore defaults;
  LaunchFlags flags;
  SimulatedRadio radio;
  std::vector<std::string> lines;

 private:
  static std::vector<std::string> withProgram(std::vector<std::string> switches) {
    switches.insert(switches.begin(), "rivok");
    return switches;
  }
};

}  // namespace rivok::testing
