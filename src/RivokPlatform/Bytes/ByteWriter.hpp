#pragma once

#include <concepts>
#include <cstdint>
#include <string_view>
#include <utility>

#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

/// Appends fixed-width fields (big-endian unless told otherwise) and
/// length-prefixed byte strings to a growing buffer: the one way network
/// records and trainer commands are written.
class ByteWriter {
 public:
  ByteWriter() = default;
  /// Reserves room for a record of about this size (a hint only).
  explicit ByteWriter(std::size_t capacity) { data.reserve(capacity); }
  /// Writes in `order` after the bytes of `start`.
  explicit ByteWriter(ByteOrder order, Data start = {}) : data(std::move(start)), order_(order) {}

  void u8(std::uint8_t v) { data.push_back(v); }
  void u16(std::uint16_t v) { fixed(v); }
  /// Two's complement.
  void s16(std::int16_t v) { fixed(static_cast<std::uint16_t>(v)); }
  void u32(std::uint32_t v) { fixed(v); }
  void u64(std::uint64_t v) { fixed(v); }
  /// The binary32 bit pattern, whatever the value (NaN and infinities too).
  void f32(float v);
  void bytes(ByteView b) { data.insert(data.end(), b.begin(), b.end()); }
  /// One length byte, then at most 255 bytes; longer input is cut silently.
  void shortBytes(ByteView b);
  /// A 2-byte length, then at most 65,535 bytes; longer input is cut silently.
  void blob(ByteView b);
  /// `shortBytes` of the UTF-8 text; cut at a byte count, not a character.
  void string(std::string_view text) { shortBytes(asBytes(text)); }

  /// The bytes written so far. Read it; don't change it.
  Data data;

 private:
  template <std::unsigned_integral T>
  void fixed(T v) {
    if (order_ == ByteOrder::bigEndian) {
      appendBE(data, v);
    } else {
      appendLE(data, v);
    }
  }

  ByteOrder order_ = ByteOrder::bigEndian;
};

}  // namespace rivok
