#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokTrainers/BluetoothUUID.hpp"

namespace rivok::DirectConnect {

/// Message ids of the GATT operations carried over TCP.
namespace MessageID {
inline constexpr std::uint8_t discoverServices = 1;
inline constexpr std::uint8_t discoverCharacteristics = 2;
inline constexpr std::uint8_t readCharacteristic = 3;
inline constexpr std::uint8_t writeCharacteristic = 4;
inline constexpr std::uint8_t enableNotifications = 5;
inline constexpr std::uint8_t notification = 6;
}  // namespace MessageID

/// One received frame: header fields and exactly the body its length names.
struct Frame {
  std::uint8_t message = 0;
  std::uint8_t sequence = 0;
  std::uint8_t response = 0;
  Data body;

  friend bool operator==(const Frame&, const Frame&) = default;
};

/// Cuts whole frames out of the TCP byte stream. The 16-bit length field
/// bounds what one frame may hold, so the buffer needs no cap of its own.
struct Framer {
  Data pending;

  /// Adds received bytes and gives the frames now complete, oldest first.
  std::vector<Frame> append(ByteView bytes);
};

/// The property byte a trainer reports for a characteristic.
struct Properties {
  std::uint8_t rawValue = 0;

  static constexpr std::uint8_t read = 0x01;
  static constexpr std::uint8_t notify = 0x04;

  bool canRead() const { return (rawValue & read) != 0; }
  bool canNotify() const { return (rawValue & notify) != 0; }

  friend bool operator==(const Properties&, const Properties&) = default;
};

/// A discover-characteristics reply: the service and its characteristics.
struct CharacteristicList {
  std::string service;
  std::vector<std::pair<std::string, Properties>> characteristics;
};

/// A read reply or notification: the characteristic and its value.
struct CharacteristicValue {
  std::string characteristic;
  Data value;
};

Data frame(std::uint8_t message, std::uint8_t sequence, ByteView body);
Data writeFrame(ByteView value, std::string_view characteristic, std::uint8_t sequence);
Data notifyFrame(std::string_view characteristic, std::uint8_t sequence);

/// Wire bytes of a UUID text; 4- and 8-digit texts are placed in the
/// Bluetooth base UUID. Pairs that are not hexadecimal give 0x00.
Data uuidBytes(std::string_view text);
/// The text of 16 wire bytes, base UUIDs with a 16-bit id shortened.
std::optional<std::string> uuidText(ByteView bytes);
/// One two-digit upper-case text per byte.
std::vector<std::string> hex(ByteView bytes);
/// Strict hexadecimal: odd length or any invalid pair gives nothing.
std::optional<Data> bytes(std::string_view hexText);

std::vector<std::string> uuids(ByteView body);
std::optional<CharacteristicList> characteristics(ByteView body);
std::optional<CharacteristicValue> value(ByteView body);

/// The service list a trainer announces in its TXT record.
std::vector<std::string> serviceUUIDs(const std::optional<std::string>& txt);
std::optional<std::string> normalizedUUID(std::string_view item);

}  // namespace rivok::DirectConnect
