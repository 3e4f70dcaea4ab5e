#include "RivokCore/Maps/JPEGHeader.hpp"

#include <algorithm>

namespace rivok {

std::optional<PNGHeader::Size> JPEGHeader::walk(ByteView all, const Rules& rules) {
  const ByteView bytes = all.first(std::min(all.size(), scanBytes));
  const std::size_t n = bytes.size();
  if (n < 5 || bytes[0] != 0xFF || bytes[1] != 0xD8) return std::nullopt;
  const std::size_t lookahead = std::max<std::size_t>(rules.lookahead, 4);
  std::size_t offset = 2;
  // Every step moves on at least one byte, so the walk ends.
  while (offset + lookahead <= n) {
    if (bytes[offset] != 0xFF) return std::nullopt;
    const std::uint8_t marker = bytes[offset + 1];
    if (marker == 0x01 || (marker >= 0xD0 && marker <= rules.lastBare)) {
      offset += 2;
      continue;
    }
    if (marker == 0xFF) {
      offset += 1;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;
    const auto length = readBE<std::uint16_t>(bytes, static_cast<std::ptrdiff_t>(offset + 2));
    if (length < 2) return std::nullopt;
    const bool frame = rules.anyFrame ? marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 &&
                                            marker != 0xC8 && marker != 0xCC
                                      : marker == 0xC0 || marker == 0xC1;
    if (frame) {
      if (offset + 9 > n) return std::nullopt;
      const auto height = readBE<std::uint16_t>(bytes, static_cast<std::ptrdiff_t>(offset + 5));
      const auto width = readBE<std::uint16_t>(bytes, static_cast<std::ptrdiff_t>(offset + 7));
      if (width == 0 || height == 0) return std::nullopt;
      return PNGHeader::Size{width, height};
    }
    offset += std::size_t{length} + 2;
  }
  return std::nullopt;
}

}  // namespace rivok
