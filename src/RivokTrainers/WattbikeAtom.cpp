#include "RivokTrainers/WattbikeAtom.hpp"

#include <algorithm>
#include <string>

namespace rivok {

namespace {

constexpr std::uint8_t kCommand = 0x03;
constexpr std::uint8_t kSetGear = 0xB5;
constexpr std::uint8_t kGearReport = 0xB6;
constexpr std::uint8_t kResistance = 0xBA;

Data firstSetup() {
  return {0x03, 0xC1, 0x0F, 0x00};
}
Data secondSetup() {
  return {0x03, 0x39, 0x03, 0x01, 0x00};
}
Data gearCommand(int gear) {
  return {kCommand, kSetGear, static_cast<std::uint8_t>(std::clamp(gear, 0, 255))};
}

// Two lower-case digits per byte, spaces between; "-" for nothing.
std::string spacedHex(ByteView bytes) {
  if (bytes.empty()) return "-";
  std::string text;
  for (const std::string& byte : hexBytes(bytes)) {
    if (!text.empty()) text += ' ';
    text += byte;
  }
  return text;
}

}  // namespace

const BluetoothUUID& WattbikeAtom::service() {
  static const BluetoothUUID uuid("B4CC1223-BC02-4CAE-ADB9-1217AD2860D1");
  return uuid;
}

const BluetoothUUID& WattbikeAtom::fromBike() {
  static const BluetoothUUID uuid("B4CC1224-BC02-4CAE-ADB9-1217AD2860D1");
  return uuid;
}

const BluetoothUUID& WattbikeAtom::toBike() {
  static const BluetoothUUID uuid("B4CC1225-BC02-4CAE-ADB9-1217AD2860D1");
  return uuid;
}

const TrainerDriverType& WattbikeAtom::type() {
  static const TrainerDriverType type{name,
                                      {"wattbike", "atom"},
                                      {"atomshifter"},
                                      service(),
                                      {fromBike()},
                                      false,
                                      [](TrainerLink& link) -> std::unique_ptr<TrainerDriver> {
                                        return std::make_unique<WattbikeAtom>(link);
                                      }};
  return type;
}

WattbikeAtom::Options WattbikeAtom::Options::from(const LaunchFlags& flags) {
  return Options{.sendSetup = !flags.has("-rivok-wb-nosetup")};
}

WattbikeAtom::WattbikeAtom(TrainerLink& link) : WattbikeAtom(link, Options::from(LaunchFlags::process())) {}

Data WattbikeAtom::setGear(int gear, std::uint8_t seq) {
  Data frame{seq};
  const Data command = gearCommand(gear);
  frame.insert(frame.end(), command.begin(), command.end());
  return frame;
}

std::optional<WattbikeAtom::GearReport> WattbikeAtom::gearReport(ByteView bytes) {
  if (bytes.size() < 5 || bytes[1] != kCommand || bytes[2] != kGearReport) return std::nullopt;
  return GearReport{bytes[3], bytes[4] == 0};
}

std::optional<int> WattbikeAtom::resistanceLevel(ByteView bytes) {
  if (bytes.size() < 5 || bytes[1] != kCommand || bytes[2] != kResistance || bytes[3] != 0x02) {
    return std::nullopt;
  }
  return bytes[4];
}

void WattbikeAtom::send(const Data& command) {
  if (!canWrite_) return;
  ++seq_;  // wraps from 255 to 0
  Data frame{seq_};
  frame.insert(frame.end(), command.begin(), command.end());
  link().note([frame] { return "write Wattbike " + spacedHex(frame); });
  link().write(frame, toBike(), true);
}

void WattbikeAtom::sendGear(int gear) {
  send(gearCommand(gear));
}

void WattbikeAtom::found(const BluetoothUUID& characteristic) {
  if (characteristic != toBike()) return;
  canWrite_ = true;
  if (options_.sendSetup) {
    send(firstSetup());
    send(secondSetup());
  }
}

void WattbikeAtom::received(ByteView value, const BluetoothUUID& from) {
  if (from != fromBike()) return;
  if (const auto report = gearReport(value)) {
    link().note([report] {
      return "Wattbike gear " + std::to_string(report->gear) + " " +
             (report->fromShifter ? "from its shifter" : "confirmed");
    });
    link().report(TrainerEvent::gear(report->gear, report->fromShifter));
  } else if (const auto level = resistanceLevel(value)) {
    link().note([level] { return "Wattbike resistance level " + std::to_string(*level); });
  }
}

void WattbikeAtom::setGear(int gear) {
  wantedGear_ = gear;
  sendGear(gear);
}

void WattbikeAtom::rideOwnGears(int gear, bool afterFTMSReset) {
  wantedGear_ = gear;
  enteringGears_.cancel();
  // A setGear during the wait changes wantedGear, and the newest one wins.
  auto enter = [this, gear] { sendGear(wantedGear_.value_or(gear)); };
  if (afterFTMSReset) {
    enteringGears_ = link().sleep(gearDelayAfterReset, enter);
  } else {
    // Still a task of its own, as a switch without a reset is: it runs at
    // the next turn and a leaveOwnGears before then abandons it.
    enteringGears_ = link().sleep(0.0, enter);
  }
}

void WattbikeAtom::leaveOwnGears() {
  enteringGears_.cancel();
}

void WattbikeAtom::disconnected() {
  canWrite_ = false;
  enteringGears_.cancel();
}

}  // namespace rivok
