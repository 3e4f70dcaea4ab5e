#pragma once

// Power-ups a rider picks up on the road and spends with the boost button.
// The ride applies the effect; these are the texts, looks and durations.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

enum class PowerUp { feather, aero, slipstream, nitro };

template <>
struct EnumTraits<PowerUp> {
  static constexpr auto table = std::to_array<EnumEntry<PowerUp>>({
      {PowerUp::feather, "feather"},
      {PowerUp::aero, "aero"},
      {PowerUp::slipstream, "slipstream"},
      {PowerUp::nitro, "nitro"},
  });
};
static_assert(enumTableIsValid<PowerUp>());

/// Shown texts, in the current language.
std::string title(PowerUp powerUp);
std::string blurb(PowerUp powerUp);
std::string_view symbol(PowerUp powerUp);
/// 0xRRGGBB.
std::uint32_t colorHex(PowerUp powerUp);
/// Seconds the effect lasts.
double duration(PowerUp powerUp);

}  // namespace rivok
