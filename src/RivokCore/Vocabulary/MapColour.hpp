#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rivok {

/// A map colour: written "#rrggbb" in map files, held as 0xRRGGBB.
struct MapColour {
  /// Exactly "#" and six hexadecimal digits of either case; anything else
  /// (three digits, no hash, surrounding spaces) gives nothing.
  static std::optional<std::uint32_t> parse(std::string_view text);
  /// "#" and six lower-case hexadecimal digits of the colour's low 24 bits.
  static std::string hex(std::uint32_t colour);
};

}  // namespace rivok
