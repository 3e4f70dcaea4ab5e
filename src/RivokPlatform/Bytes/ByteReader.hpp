#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

/// Takes fixed-width fields (big-endian unless told otherwise) off the front of
/// a received buffer. Every read gives nothing when the buffer can't supply the
/// field, so a short or damaged datagram or notification never fails in any
/// other way; the position never passes the end.
///
/// The reader views the caller's buffer, which must outlive it.
class ByteReader {
 public:
  explicit ByteReader(ByteView data, ByteOrder order = ByteOrder::bigEndian) : data_(data), order_(order) {}
  explicit ByteReader(Data&&, ByteOrder = ByteOrder::bigEndian) = delete;  // would view a dead temporary

  std::optional<std::uint8_t> u8();
  std::optional<std::uint16_t> u16();
  /// Two's complement.
  std::optional<std::int16_t> s16();
  /// Three bytes.
  std::optional<std::uint32_t> u24();
  std::optional<std::uint32_t> u32();
  std::optional<std::uint64_t> u64();
  /// A binary32 bit pattern; NaN and infinities give nothing (the 4 bytes are
  /// still consumed).
  std::optional<float> f32();
  /// Exactly n bytes; a negative n gives nothing, 0 gives an empty buffer.
  std::optional<Data> bytes(std::int64_t n);
  /// A length byte, then that many bytes.
  std::optional<Data> shortBytes();
  /// A 2-byte length, then that many bytes.
  std::optional<Data> blob();
  /// `shortBytes` decoded as strict UTF-8.
  std::optional<std::string> string();
  /// Every remaining byte; never fails.
  Data rest();
  /// Passes over n bytes; false, with the position unchanged, when fewer remain.
  bool skip(std::size_t n);

  ByteView data() const { return data_; }
  /// Position of the next unread byte.
  std::size_t at() const { return at_; }
  std::int64_t remaining() const {
    return static_cast<std::int64_t>(data_.size()) - static_cast<std::int64_t>(at_);
  }
  bool isAtEnd() const { return remaining() <= 0; }

 private:
  template <class T>
  std::optional<T> fixed(std::size_t width = sizeof(T));

  ByteView data_;
  ByteOrder order_;
  std::size_t at_ = 0;
};

}  // namespace rivok
