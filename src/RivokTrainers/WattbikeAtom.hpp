#pragma once

#include <cstdint>
#include <optional>

#include "RivokCore/Settings/LaunchFlags.hpp"
#include "RivokTrainers/TrainerDrivers.hpp"

namespace rivok {

/// The Wattbike Atom's own service beside its Fitness Machine service: it
/// reports the bike's gears and resistance level and takes a gear to change
/// to. Every command is a sequence number followed by the command's bytes.
class WattbikeAtom final : public TrainerDriver {
 public:
  static constexpr std::string_view name = "Wattbike Atom";
  static const BluetoothUUID& service();
  /// The characteristic the bike notifies on.
  static const BluetoothUUID& fromBike();
  /// The characteristic commands are written to.
  static const BluetoothUUID& toBike();
  static const TrainerDriverType& type();

  /// A wait after a Fitness Machine reset before the bike takes its gear.
  static constexpr double gearDelayAfterReset = 0.7;  // s

  struct Options {
    /// Send the two set-up commands when the command characteristic is
    /// found (off with the launch switch "-rivok-wb-nosetup").
    bool sendSetup = true;

    static Options from(const LaunchFlags& flags);
  };

  /// The bike's gear as it reports it.
  struct GearReport {
    int gear = 0;
    /// The change came from the bike's own shifter rather than a command.
    bool fromShifter = false;
    friend bool operator==(const GearReport&, const GearReport&) = default;
  };

  /// A whole set-gear frame: sequence number, 03 B5, the gear held to 0…255.
  static Data setGear(int gear, std::uint8_t seq);
  /// A notification 03 B6 at bytes 1–2 with at least 5 bytes: gear at 3,
  /// from the shifter when byte 4 is 0.
  static std::optional<GearReport> gearReport(ByteView bytes);
  /// A notification 03 BA 02 at bytes 1–3 with at least 5 bytes: the level
  /// at 4.
  static std::optional<int> resistanceLevel(ByteView bytes);

  /// Options from the process's launch switches.
  explicit WattbikeAtom(TrainerLink& link);
  WattbikeAtom(TrainerLink& link, Options options) : TrainerDriver(link), options_(options) {}

  void found(const BluetoothUUID& characteristic) override;
  void received(ByteView value, const BluetoothUUID& from) override;
  void disconnected() override;
  bool hasOwnGears() const override { return canWrite_; }
  void setGear(int gear) override;
  void rideOwnGears(int gear, bool afterFTMSReset) override;
  void leaveOwnGears() override;

  std::uint8_t seq() const { return seq_; }
  std::optional<int> wantedGear() const { return wantedGear_; }

 private:
  void send(const Data& command);
  void sendGear(int gear);

  Options options_;
  bool canWrite_ = false;
  std::uint8_t seq_ = 64;
  std::optional<int> wantedGear_;
  ScopedTask enteringGears_;  // last: cancelled before the fields it reads go
};

}  // namespace rivok
