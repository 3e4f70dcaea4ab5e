#include "RivokPlatform/Bytes/ByteReader.hpp"

#include <bit>

#include "RivokPlatform/Text/Utf8.hpp"

namespace rivok {

// `width` bytes (at most sizeof(T)) in the reader's order.
template <class T>
std::optional<T> ByteReader::fixed(std::size_t width) {
  if (data_.size() - at_ < width) return std::nullopt;
  T value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    const std::size_t from = order_ == ByteOrder::bigEndian ? i : width - 1 - i;
    if constexpr (sizeof(T) > 1) value = static_cast<T>(value << 8);
    value = static_cast<T>(value | data_[at_ + from]);
  }
  at_ += width;
  return value;
}

std::optional<std::uint8_t> ByteReader::u8() { return fixed<std::uint8_t>(); }
std::optional<std::uint16_t> ByteReader::u16() { return fixed<std::uint16_t>(); }
std::optional<std::int16_t> ByteReader::s16() {
  auto bits = u16();
  if (!bits) return std::nullopt;
  return static_cast<std::int16_t>(*bits);
}
std::optional<std::uint32_t> ByteReader::u24() { return fixed<std::uint32_t>(3); }
std::optional<std::uint32_t> ByteReader::u32() { return fixed<std::uint32_t>(); }
std::optional<std::uint64_t> ByteReader::u64() { return fixed<std::uint64_t>(); }

std::optional<float> ByteReader::f32() {
  auto bits = u32();
  if (!bits) return std::nullopt;
  if ((*bits & 0x7F800000u) == 0x7F800000u) return std::nullopt;
  return std::bit_cast<float>(*bits);
}

std::optional<Data> ByteReader::bytes(std::int64_t n) {
  if (n < 0 || static_cast<std::uint64_t>(n) > data_.size() - at_) return std::nullopt;
  auto begin = data_.begin() + static_cast<std::ptrdiff_t>(at_);
  Data out(begin, begin + static_cast<std::ptrdiff_t>(n));
  at_ += static_cast<std::size_t>(n);
  return out;
}

std::optional<Data> ByteReader::shortBytes() {
  auto n = u8();
  if (!n) return std::nullopt;
  return bytes(*n);
}

std::optional<Data> ByteReader::blob() {
  auto n = u16();
  if (!n) return std::nullopt;
  return bytes(*n);
}

std::optional<std::string> ByteReader::string() {
  auto raw = shortBytes();
  if (!raw || !isValidUtf8(ByteView(*raw))) return std::nullopt;
  return toString(*raw);
}

bool ByteReader::skip(std::size_t n) {
  if (data_.size() - at_ < n) return false;
  at_ += n;
  return true;
}

Data ByteReader::rest() {
  Data out(data_.begin() + static_cast<std::ptrdiff_t>(at_), data_.end());
  at_ = data_.size();
  return out;
}

}  // namespace rivok
