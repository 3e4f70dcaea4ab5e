#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Text/EnumTable.hpp"
#include "RivokTrainers/BluetoothUUID.hpp"

namespace rivok {

enum class ShifterKind : std::uint8_t { zwiftClick, zwiftClickV2, zwiftPlay, zwiftRide, openBikeControl };

template <>
struct EnumTraits<ShifterKind> {
  static constexpr auto table = std::to_array<EnumEntry<ShifterKind>>({
      {ShifterKind::zwiftClick, "zwiftClick"},
      {ShifterKind::zwiftClickV2, "zwiftClickV2"},
      {ShifterKind::zwiftPlay, "zwiftPlay"},
      {ShifterKind::zwiftRide, "zwiftRide"},
      {ShifterKind::openBikeControl, "openBikeControl"},
  });
};
static_assert(enumTableIsValid<ShifterKind>());

/// Kinds that may stay silent because they talk only to their maker's app.
constexpr bool mayBeLocked(ShifterKind kind) {
  return kind == ShifterKind::zwiftClickV2 || kind == ShifterKind::zwiftRide;
}

namespace ZwiftShifters {

inline constexpr std::uint16_t companyID = 0x094A;
/// The handshake written to `commands`: "RideOn".
inline constexpr std::array<std::uint8_t, 6> rideOn{0x52, 0x69, 0x64, 0x65, 0x4F, 0x6E};

const BluetoothUUID& service();
const BluetoothUUID& shortService();
/// Notifies the button reports.
const BluetoothUUID& buttons();
/// Takes the handshake.
const BluetoothUUID& commands();
/// Notifies the controller's answers (never read).
const BluetoothUUID& answers();

/// The Zwift controller kind an advertisement's manufacturer data names.
std::optional<ShifterKind> kind(const std::optional<Data>& manufacturerData);

/// The varint and length-delimited fields of a Protocol Buffers message, as
/// far as the message reads cleanly.
struct Fields {
  std::map<std::uint64_t, std::uint64_t> varints;
  std::map<std::uint64_t, std::vector<Data>> payloads;
};
Fields fields(ByteView bytes);

}  // namespace ZwiftShifters

namespace OpenBikeControl {

const BluetoothUUID& service();
/// Notifies the button reports.
const BluetoothUUID& buttons();
inline constexpr std::string_view serviceType = "_openbikecontrol._tcp";

/// The button reports (type byte included) in one chunk of the TCP stream,
/// in order. The stream carries no lengths, so each chunk is cut on its own:
/// 3-byte messages of type 2 are skipped and any other type ends the chunk.
std::vector<ByteView> cutReports(ByteView chunk);

}  // namespace OpenBikeControl

/// Turns one shifter's button reports into gear steps; a button counts once
/// when it goes down and again only after a report showed it up.
struct ShiftReader {
  std::set<std::string, std::less<>> held;

  /// One notification of `ZwiftShifters::buttons()`; positive shifts up.
  int readZwift(ByteView report);
  /// One OpenBikeControl button report (Bluetooth or cut from TCP).
  int readOpenBikeControl(ByteView report);

 private:
  int press(std::string_view name, int step);
  void release(std::string_view name);
};

}  // namespace rivok
