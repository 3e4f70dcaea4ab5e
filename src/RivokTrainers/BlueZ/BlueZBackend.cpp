#include "RivokTrainers/BlueZ/BlueZBackend.hpp"

#include <algorithm>
#include <cstddef>

namespace rivok {

namespace {

// The id layout's fixed part: bytes 0–7 and 8 (the variant); byte 9 is the
// address type, bytes 10–15 the address.
constexpr std::array<std::uint8_t, 9> addressIdPrefix{0x52, 0x49, 0x56, 0x00, 0xB1, 0xE0, 0x80, 0x00, 0x80};
constexpr std::uint8_t publicAddressType = 0x00;
constexpr std::uint8_t randomAddressType = 0x01;

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<BlueZAddress> BlueZAddress::parse(std::string_view text, bool random) {
  if (text.size() != 17) return std::nullopt;
  BlueZAddress address;
  address.random = random;
  for (std::size_t i = 0; i < 6; ++i) {
    const int high = hexDigitValue(text[i * 3]);
    const int low = hexDigitValue(text[i * 3 + 1]);
    if (high < 0 || low < 0 || (i < 5 && text[i * 3 + 2] != ':')) return std::nullopt;
    address.bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return address;
}

std::string BlueZAddress::text() const {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) out += ':';
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 0x0F];
  }
  return out;
}

Uuid peripheralIdFor(const BlueZAddress& address) {
  Uuid id;
  std::copy(addressIdPrefix.begin(), addressIdPrefix.end(), id.bytes.begin());
  id.bytes[9] = address.random ? randomAddressType : publicAddressType;
  std::copy(address.bytes.begin(), address.bytes.end(), id.bytes.begin() + 10);
  return id;
}

std::optional<BlueZAddress> blueZAddressFor(const Uuid& id) {
  if (!std::equal(addressIdPrefix.begin(), addressIdPrefix.end(), id.bytes.begin())) return std::nullopt;
  if (id.bytes[9] != publicAddressType && id.bytes[9] != randomAddressType) return std::nullopt;
  BlueZAddress address;
  address.random = id.bytes[9] == randomAddressType;
  std::copy(id.bytes.begin() + 10, id.bytes.end(), address.bytes.begin());
  return address;
}

std::vector<BluetoothPeripheral> connectedOffering(const std::vector<BlueZDeviceRecord>& records,
                                                   const std::vector<BluetoothUUID>& services) {
  std::vector<BluetoothPeripheral> out;
  for (const BlueZDeviceRecord& record : records) {
    if (!record.connected) continue;
    const bool offers = std::any_of(services.begin(), services.end(), [&](const BluetoothUUID& wanted) {
      return std::find(record.services.begin(), record.services.end(), wanted) != record.services.end();
    });
    if (!offers) continue;
    BluetoothPeripheral peripheral{peripheralIdFor(record.address), record.name};
    if (std::find(out.begin(), out.end(), peripheral) == out.end()) out.push_back(peripheral);
  }
  return out;
}

}  // namespace rivok
