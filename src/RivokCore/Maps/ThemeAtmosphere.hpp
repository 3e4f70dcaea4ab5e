#pragma once

// The theme's sky, sun, ambient light, fog, water and music. Every field is
// optional: an absent one leaves the scene's own value alone. Colours are
// 0xRRGGBB (sRGB); reals are as the file writes them.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

class JSONFields;

struct ThemeSky {
  std::optional<std::uint32_t> zenith{};   // overhead
  std::optional<std::uint32_t> horizon{};  // at the horizon
  std::optional<bool> stars{};             // shown or hidden
  std::optional<std::string> texture{};    // a strip of sky picture round the horizon
  std::optional<double> height{};          // degrees of its top row above the horizon, 2–90

  /// "zenith", "horizon", "stars", "texture", "height", in that order.
  static ThemeSky read(JSONFields& fields, const std::set<std::string>& textures);
  bool operator==(const ThemeSky&) const = default;
};

struct ThemeSun {
  std::optional<std::uint32_t> color{};
  std::optional<double> strength{};  // 0–2
  std::optional<double> height{};    // elevation, degrees 0–90
  std::optional<double> from{};      // azimuth, degrees 0–360; 0 looks along −z, 90 along +x

  static ThemeSun read(JSONFields& fields);
  bool operator==(const ThemeSun&) const = default;
};

/// The theme's ambient light.
struct ThemeLight {
  std::optional<std::uint32_t> color{};
  std::optional<double> strength{};  // 0–2

  static ThemeLight read(JSONFields& fields);
  bool operator==(const ThemeLight&) const = default;
};

struct ThemeFog {
  std::optional<std::uint32_t> color{};
  std::optional<double> near{};  // metres where the fog begins, 0–20000
  std::optional<double> far{};   // metres where it closes in, 20–50000; beyond near

  static ThemeFog read(JSONFields& fields);
  bool operator==(const ThemeFog&) const = default;
};

struct ThemeWater {
  std::optional<std::uint32_t> color{};
  std::optional<double> glow{};  // light of its own (lava), 0–4
  std::optional<double> flow{};  // ripple speed, 0–4

  static ThemeWater read(JSONFields& fields);
  bool operator==(const ThemeWater&) const = default;
};

/// The mood of the procedural music.
enum class ThemeMusic { bright, driving, dark, spacey };

template <>
struct EnumTraits<ThemeMusic> {
  static constexpr auto table = std::to_array<EnumEntry<ThemeMusic>>({
      {ThemeMusic::bright, "bright"},
      {ThemeMusic::driving, "driving"},
      {ThemeMusic::dark, "dark"},
      {ThemeMusic::spacey, "spacey"},
  });
};
static_assert(enumTableIsValid<ThemeMusic>());

}  // namespace rivok
