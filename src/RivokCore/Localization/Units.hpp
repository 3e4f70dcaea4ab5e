#pragma once

#include <array>
#include <string>
#include <string_view>

#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

/// How distances, speeds and heights are shown to the rider. Stored by the
/// case name.
enum class Units { metric, imperial };

template <>
struct EnumTraits<Units> {
  static constexpr auto table = std::to_array<EnumEntry<Units>>({
      {Units::metric, "metric"},
      {Units::imperial, "imperial"},
  });
};
static_assert(enumTableIsValid<Units>());

constexpr std::string_view id(Units units) { return rawValue(units); }
/// "Kilometres" or "Miles", looked up.
std::string title(Units units);

}  // namespace rivok
