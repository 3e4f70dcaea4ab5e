#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rivok {

/// A byte string. Every binary buffer in the system is one of these.
using Data = std::vector<std::uint8_t>;
/// A read-only view of bytes: a whole buffer or a slice of one.
using ByteView = std::span<const std::uint8_t>;

inline ByteView asBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}
inline Data toData(std::string_view text) {
  auto view = asBytes(text);
  return Data(view.begin(), view.end());
}
inline std::string toString(ByteView bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

/// Two lower-case hexadecimal digits per byte, no separators.
std::string hex(ByteView bytes);
/// Each byte as its own two-digit lower-case text ("00", "ff").
std::vector<std::string> hexBytes(ByteView bytes);
/// Reads hexadecimal text (either case) two digits a byte. An odd length or
/// any other character gives nothing; empty text gives empty bytes.
std::optional<Data> dataFromHex(std::string_view text);

/// SHA-256 (FIPS 180-4), 32 bytes.
Data sha256(ByteView bytes);
/// SHA-1, 20 bytes. Only for public protocols that require it.
Data sha1(ByteView bytes);
/// zlib's CRC-32 (ISO-HDLC), as used by ZIP and PNG.
std::uint32_t crc32(ByteView bytes, std::uint32_t previous = 0);
/// zlib's Adler-32, the checksum that ends a zlib stream.
std::uint32_t adler32(ByteView bytes);

/// The order of a fixed-width field's bytes.
enum class ByteOrder { bigEndian, littleEndian };

/// The unsigned integer stored big-endian at `offset`; 0 when the offset is
/// negative or the buffer does not hold all of its bytes there.
template <std::unsigned_integral T>
T readBE(ByteView bytes, std::ptrdiff_t offset) {
  if (offset < 0 || static_cast<std::size_t>(offset) + sizeof(T) > bytes.size()) {
    return 0;
  }
  T value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    if constexpr (sizeof(T) > 1) {
      value = static_cast<T>(value << 8);
    }
    value = static_cast<T>(value | bytes[static_cast<std::size_t>(offset) + i]);
  }
  return value;
}

/// Appends an unsigned integer big-endian, most significant byte first.
template <std::unsigned_integral T>
void appendBE(Data& out, T value) {
  for (std::size_t i = sizeof(T); i-- > 0;) {
    out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

/// The unsigned integer stored little-endian at `offset`; 0 when the offset
/// is negative or the buffer does not hold all of its bytes there.
template <std::unsigned_integral T>
T readLE(ByteView bytes, std::ptrdiff_t offset) {
  if (offset < 0 || static_cast<std::size_t>(offset) + sizeof(T) > bytes.size()) {
    return 0;
  }
  T value = 0;
  for (std::size_t i = sizeof(T); i-- > 0;) {
    if constexpr (sizeof(T) > 1) {
      value = static_cast<T>(value << 8);
    }
    value = static_cast<T>(value | bytes[static_cast<std::size_t>(offset) + i]);
  }
  return value;
}

/// Appends an unsigned integer little-endian, least significant byte first.
template <std::unsigned_integral T>
void appendLE(Data& out, T value) {
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

}  // namespace rivok
