#pragma once

// How the scene draws a rider and bike, the name tag over a rider, and the
// other-rider slots a feed announces and later changes. Colours are 0xRRGGBB.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "RivokCore/Maps/MapSkin.hpp"
#include "RivokCore/Vocabulary/JerseyPattern.hpp"

namespace rivok {

struct Kit;
struct RouteDesign;

struct RiderLook {
  /// The map whose files a look's textures and attached models come from.
  struct Source {
    std::string map;                      // the map's id
    std::optional<std::string> dataFile;  // the map's data file

    Source(std::string map, std::optional<std::string> dataFile);
    /// The design's id and data file.
    explicit Source(const RouteDesign& design);

    bool operator==(const Source&) const = default;
  };

  /// The colours of a look that names only its jersey, skin and helmet.
  struct Plain {
    static constexpr std::uint32_t skin = 0xE8B996;
    static constexpr std::uint32_t accent = 0xFFFFFF;
    static constexpr std::uint32_t shorts = 0x16161C;
    static constexpr std::uint32_t socks = 0xF4F4F6;
    static constexpr std::uint32_t shoes = 0xF2F2F2;
    static constexpr std::uint32_t bike = 0x2A2D38;
  };

  std::uint32_t jersey;
  std::uint32_t skin;
  std::optional<std::uint32_t> helmet;
  bool robot;
  JerseyPattern pattern;
  std::uint32_t accent;
  std::uint32_t shorts = Plain::shorts;
  std::uint32_t socks = Plain::socks;
  std::uint32_t shoes = Plain::shoes;
  std::uint32_t bike = Plain::bike;
  std::optional<std::uint32_t> visor{};
  std::optional<Source> source{};
  std::optional<std::string> jerseyTexture{};     // a jersey picture of the source map
  std::optional<std::string> jerseyTint{};        // a tint picture of the source map
  bool pixelArt = false;                          // the jersey picture is pixel art
  std::map<MapSkin::Part, std::string> armour{};  // body part -> a model of the source map
  bool hidesRider = false;                        // the rider's own body is not drawn
  std::optional<JerseyPattern> overJersey{};      // worn over the rider's own pattern
  bool cuffs = false;

  /// The given fields; shorts, socks, shoes and bike plain; nothing from a map.
  RiderLook(std::uint32_t jersey, std::uint32_t skin, std::optional<std::uint32_t> helmet, bool robot,
            JerseyPattern pattern, std::uint32_t accent);
  /// The kit's pattern and colours, its helmet included; nothing from a map.
  explicit RiderLook(const Kit& kit);

  bool operator==(const RiderLook&) const = default;
};

/// The name tag over a rider.
struct RiderTag {
  std::string emoji;
  std::string name;
  std::uint32_t color = 0;

  bool operator==(const RiderTag&) const = default;
};

/// One other-rider slot as first announced.
struct SceneRiderSpec {
  RiderLook look;
  std::optional<RiderTag> tag{};
};

/// A later change of one other-rider slot.
struct SceneSlotUpdate {
  int slot = 0;  // index into SceneFrames::others
  RiderLook look;
  std::optional<RiderTag> tag{};
};

}  // namespace rivok

template <>
struct std::hash<rivok::RiderLook::Source> {
  std::size_t operator()(const rivok::RiderLook::Source& source) const noexcept;
};

/// Armour entries are combined independently of their order, so looks whose
/// maps hold the same pairs hash alike however the maps were filled.
template <>
struct std::hash<rivok::RiderLook> {
  std::size_t operator()(const rivok::RiderLook& look) const noexcept;
};

template <>
struct std::hash<rivok::RiderTag> {
  std::size_t operator()(const rivok::RiderTag& tag) const noexcept;
};
