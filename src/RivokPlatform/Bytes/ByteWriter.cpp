#include "RivokPlatform/Bytes/ByteWriter.hpp"

#include <algorithm>
#include <bit>

namespace rivok {

void ByteWriter::f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }

void ByteWriter::shortBytes(ByteView b) {
  const std::size_t n = std::min<std::size_t>(b.size(), 255);
  u8(static_cast<std::uint8_t>(n));
  bytes(b.first(n));
}

void ByteWriter::blob(ByteView b) {
  const std::size_t n = std::min<std::size_t>(b.size(), 65535);
  u16(static_cast<std::uint16_t>(n));
  bytes(b.first(n));
}

}  // namespace rivok
