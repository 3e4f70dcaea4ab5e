#pragma once

#include <functional>
#include <string>

#include "RivokCore/Settings/LaunchFlags.hpp"
#include "RivokPlatform/Storage/DefaultsStore.hpp"
#include "RivokPlatform/Time/Clock.hpp"
#include "RivokPlatform/Time/Scheduler.hpp"

namespace rivok {

/// What the trainer services take from the application: time, the main
/// thread's scheduler, the user defaults, the launch switches and where
/// console diagnostics go. Tests hand in virtual time, a memory store, their
/// own switches and a line collector. Everything referred to must outlive
/// the services.
struct TrainerEnvironment {
  const Clock& clock;
  Scheduler& scheduler;
  DefaultsStore& defaults;
  const LaunchFlags& flags;
  /// Receives each console diagnostic line ("[ble] …", "[erg] …") without
  /// its line end; empty: standard output.
  std::function<void(const std::string&)> printLine;
  /// The zone of the Bluetooth log's time stamps (an IANA id); empty: the
  /// computer's own.
  std::string timeZoneId;

  /// One diagnostic line to `printLine`, or to standard output.
  void print(const std::string& line) const;
};

}  // namespace rivok
