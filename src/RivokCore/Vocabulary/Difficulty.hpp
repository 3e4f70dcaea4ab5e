#pragma once

// How strong a solo ride's computer riders are. Kept below the settings so the
// bots that ride by it can name it too.

#include <array>
#include <string_view>

#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

enum class Difficulty { chill, matched, spicy, brutal };

template <>
struct EnumTraits<Difficulty> {
  static constexpr auto table = std::to_array<EnumEntry<Difficulty>>({
      {Difficulty::chill, "chill"},
      {Difficulty::matched, "matched"},
      {Difficulty::spicy, "spicy"},
      {Difficulty::brutal, "brutal"},
  });
};
static_assert(enumTableIsValid<Difficulty>());

constexpr std::string_view id(Difficulty difficulty) {
  return rawValue(difficulty);
}
/// The factor on the computer riders' power.
double scale(Difficulty difficulty);

}  // namespace rivok
