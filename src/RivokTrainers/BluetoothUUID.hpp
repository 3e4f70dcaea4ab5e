#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace rivok {

// The text form of a Bluetooth service or characteristic identifier, kept in
// upper case so "2ad2" and "2AD2" are one identifier. The 16-bit short form and
// its 128-bit long form are different texts, hence different values: the
// Bluetooth backend shortens base identifiers where they enter the system.
class BluetoothUUID {
 public:
  BluetoothUUID() = default;
  explicit BluetoothUUID(std::string_view text);
  BluetoothUUID(const char* text) : BluetoothUUID(std::string_view(text)) {}

  const std::string& uuidString() const { return uuidString_; }
  const std::string& description() const { return uuidString_; }

  friend bool operator==(const BluetoothUUID&, const BluetoothUUID&) = default;
  friend auto operator<=>(const BluetoothUUID&, const BluetoothUUID&) = default;

 private:
  std::string uuidString_;
};

}  // namespace rivok

template <>
struct std::hash<rivok::BluetoothUUID> {
  std::size_t operator()(const rivok::BluetoothUUID& uuid) const noexcept {
    return std::hash<std::string>{}(uuid.uuidString());
  }
};
