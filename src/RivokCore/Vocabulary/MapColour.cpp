#include "RivokCore/Vocabulary/MapColour.hpp"

namespace rivok {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::uint32_t> MapColour::parse(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') {
    return std::nullopt;
  }
  std::uint32_t colour = 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const int digit = hexDigit(text[i]);
    if (digit < 0) {
      return std::nullopt;
    }
    colour = (colour << 4) | static_cast<std::uint32_t>(digit);
  }
  return colour;
}

std::string MapColour::hex(std::uint32_t colour) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out(7, '#');
  for (int i = 0; i < 6; ++i) {
    out[static_cast<std::size_t>(6 - i)] = digits[(colour >> (4 * i)) & 0xF];
  }
  return out;
}

}  // namespace rivok
