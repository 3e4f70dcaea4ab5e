#pragma once

// A map's theme: its look and the times of day and weathers it may be ridden
// in. Only the first two stored fields exist so far; the rest of the record
// and its reader come with the theme file. Equality and hashing stay field by
// field over every stored field, so added fields join both.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "RivokCore/World/WorldChoices.hpp"

namespace rivok {

struct MapTheme {
  /// The largest "theme.json", in bytes.
  static constexpr std::uint64_t maxBytes = 65'536;

  std::vector<TimeOfDay> timesOfDay{};  // "time"; empty means any
  std::vector<Weather> weathers{};      // "weather"; empty means any

  /// The one time of day when exactly one is allowed, else nothing.
  std::optional<TimeOfDay> time() const;
  /// A time makes `timesOfDay` that one time; nothing empties it.
  void setTime(std::optional<TimeOfDay> time);
  /// The one weather when exactly one is allowed, else nothing.
  std::optional<Weather> weather() const;
  void setWeather(std::optional<Weather> weather);
  /// Exactly one time of day is allowed.
  bool fixesTime() const { return timesOfDay.size() == 1; }

  bool operator==(const MapTheme&) const = default;
};

}  // namespace rivok

/// Field by field in order; the enumerations by their text.
template <>
struct std::hash<rivok::MapTheme> {
  std::size_t operator()(const rivok::MapTheme& theme) const noexcept;
};
