#pragma once

// A zone: a stretch of one route's lap with a look of its own, faded in and
// out over `blend` metres at its edges, perhaps indoors, perhaps with a gate.
// Included by MapTheme.hpp, which completes the look's type.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "RivokCore/Maps/ThemeAtmosphere.hpp"
#include "RivokCore/Maps/ValueBox.hpp"
#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

class JSONFields;
struct Atmosphere;
struct MapTheme;

/// A hall or tunnel: its own light and lamps, and a clearance round the road
/// in which the map's placed objects are removed.
struct ThemeIndoors {
  std::uint32_t light = 0xB4B8BC;        // the hall's ambient light
  double strength = 1.0;                 // factor on it, 0–2
  std::optional<std::uint32_t> lamps{};  // lamp colour; 0xFFE6C4 when absent
  double ceiling = 6.0;                  // metres, 2.5–40
  double width = 14.0;                   // metres, 4–100
  double clear = 30.0;                   // metres round the road, 0–200

  static ThemeIndoors read(JSONFields& fields);
  /// Turns `atmosphere` into this hall's lighting; `fog` is the zone look's.
  /// An atmosphere that is already indoors keeps its fog unless `fog` says
  /// otherwise.
  void apply(Atmosphere& atmosphere, const ThemeFog& fog) const;

  bool operator==(const ThemeIndoors&) const = default;
};

struct ThemeGate {
  enum class At { start, end, both };
  enum class Look { haze, grid };

  At at = At::start;  // which edges of the zone carry one
  std::uint32_t color = 0xFF6A20;
  std::uint32_t accent = 0xFFC040;
  Look look = Look::haze;
  double radius = 6.0;  // metres, 3–12
  double flash = 0.7;   // 0–1

  static ThemeGate read(JSONFields& fields);

  bool operator==(const ThemeGate&) const = default;
};

struct ThemeZone {
  std::string route;          // the route whose lap it lies on
  double from = 0;            // fraction of the lap where it starts
  double to = 1;              // where it ends; below `from`, it runs across the start line
  double blend = 40;          // metres of the ramp at each edge
  ValueBox<MapTheme> look{};  // only its set fields take effect
  std::optional<ThemeIndoors> indoors{};
  std::optional<ThemeGate> gate{};

  /// A look with nothing set.
  static const MapTheme& defaultLook();

  /// The share of the lap it covers.
  double span() const;
  /// From 0 to 1, or a span of a whole lap or more.
  bool coversWholeLap() const;
  /// Its look gives the ground, or the water's colour, glow or flow.
  bool placesGround() const;
  /// Its look gives a road.
  bool placesRoad() const;

  /// How strongly it applies at `s` metres on a lap of `lap` metres, 0–1:
  /// 0.5 on an edge, ramping over `blend` metres centred there; a point
  /// outside counts from the nearer edge round the lap.
  double weight(double s, double lap) const;
  /// Whether `s` lies inside, start included, end not; no blending.
  bool contains(double s, double lap) const;
  /// Applies it fully: the indoor lighting first, then the look.
  void apply(Atmosphere& atmosphere) const;

  bool operator==(const ThemeZone& other) const;
};

template <>
struct EnumTraits<ThemeGate::At> {
  static constexpr auto table = std::to_array<EnumEntry<ThemeGate::At>>({
      {ThemeGate::At::start, "start"},
      {ThemeGate::At::end, "end"},
      {ThemeGate::At::both, "both"},
  });
};
static_assert(enumTableIsValid<ThemeGate::At>());

template <>
struct EnumTraits<ThemeGate::Look> {
  static constexpr auto table = std::to_array<EnumEntry<ThemeGate::Look>>({
      {ThemeGate::Look::haze, "haze"},
      {ThemeGate::Look::grid, "grid"},
  });
};
static_assert(enumTableIsValid<ThemeGate::Look>());

}  // namespace rivok

/// Member by member in declaration order.
template <>
struct std::hash<rivok::ThemeZone> {
  std::size_t operator()(const rivok::ThemeZone& zone) const noexcept;
};
