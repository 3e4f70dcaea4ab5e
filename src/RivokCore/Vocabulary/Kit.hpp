#pragma once

// A rider's kit: the jersey pattern and eight colours chosen on the kit page.
// Colours are 0xRRGGBB in the low 24 bits.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "RivokCore/Vocabulary/JerseyPattern.hpp"
#include "RivokPlatform/Storage/JsonRecordFwd.hpp"

namespace rivok {

struct Kit {
  JerseyPattern pattern = JerseyPattern::solid();
  std::uint32_t colorHex = 0x22E4FF;
  std::uint32_t accentHex = 0xFFFFFF;
  std::uint32_t helmetHex = 0xF4F6FA;
  std::uint32_t shortsHex = 0x16161C;
  std::uint32_t socksHex = 0xF4F4F6;
  std::uint32_t shoesHex = 0xF2F2F2;
  std::uint32_t bikeHex = 0x2A2D38;
  std::uint32_t skinHex = 0xE8B996;

  /// The swatches of the kit page.
  static constexpr std::array<std::uint32_t, 16> colors{
      0x22E4FF, 0xFF2E88, 0xFFE45E, 0x3DFF9A, 0xFF8A3D, 0x8B5CFF, 0xFFFFFF, 0x2B59FF,
      0xE0203A, 0x1A1A22, 0xC6FF3D, 0xFF4FD8, 0x00B3A4, 0xF2A0C0, 0x7A4A32, 0xA8B8D0};
  static constexpr std::array<std::uint32_t, 6> neutrals{0x16161C, 0x2A2D38, 0x5A5E6A,
                                                         0xA8ACB6, 0xF2F2F2, 0x0B1F4A};
  /// Light to dark.
  static constexpr std::array<std::uint32_t, 8> skins{0xF6D5BC, 0xF1C9A5, 0xE8B996, 0xE0AC80,
                                                      0xC98E68, 0xA8704C, 0x7A4A32, 0x5A3624};

  /// solid for neon, rainbow, polka and green (looks a stored kit may not
  /// keep: three are the race leaders' fallback jerseys); others unchanged.
  static JerseyPattern migrated(const JerseyPattern& pattern);

  bool operator==(const Kit&) const = default;

  /// All nine keys; colours as plain integers.
  Json toJson() const;
  /// Never fails for a member: a missing or unreadable pattern stays solid
  /// (and is migrated), a colour that is not an unsigned 32-bit integer keeps
  /// its default, used unmasked. Throws RecordError only when `value` is not
  /// an object.
  static Kit fromJson(const Json& value);
};

}  // namespace rivok

template <>
struct std::hash<rivok::Kit> {
  std::size_t operator()(const rivok::Kit& kit) const noexcept;
};
