#pragma once

// The vocabulary of a ride's world (kinds of country, time of day, weather)
// and the rider's choice of it. Every enumeration here except Biome is stored
// by its case name, and `id` is that raw value; Biome is stored as its number.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "RivokPlatform/Storage/JsonRecordFwd.hpp"
#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

// MARK: Biome

/// A kind of country the road runs through, stored as the integer 0 to 8.
enum class Biome { coast, village, forest, desert, alpine, snow, city, grid, mars };

template <>
struct EnumTraits<Biome> {
  static constexpr auto table = std::to_array<EnumEntry<Biome, int>>({
      {Biome::coast, 0},
      {Biome::village, 1},
      {Biome::forest, 2},
      {Biome::desert, 3},
      {Biome::alpine, 4},
      {Biome::snow, 5},
      {Biome::city, 6},
      {Biome::grid, 7},
      {Biome::mars, 8},
  });
};
static_assert(enumTableIsValid<Biome>());

inline constexpr int biomeCount = 9;
static_assert(EnumTraits<Biome>::table.size() == biomeCount);

/// Shown to the rider, in the current language.
std::string title(Biome biome);
/// The English word, never translated: progress and badges are keyed by it.
std::string_view name(Biome biome);
bool hasWater(Biome biome);
constexpr bool isMars(Biome biome) { return biome == Biome::mars; }

// MARK: TimeOfDay

enum class TimeOfDay { sunrise, day, sunset, night };

template <>
struct EnumTraits<TimeOfDay> {
  static constexpr auto table = std::to_array<EnumEntry<TimeOfDay>>({
      {TimeOfDay::sunrise, "sunrise"},
      {TimeOfDay::day, "day"},
      {TimeOfDay::sunset, "sunset"},
      {TimeOfDay::night, "night"},
  });
};
static_assert(enumTableIsValid<TimeOfDay>());

constexpr std::string_view id(TimeOfDay time) { return rawValue(time); }
std::string title(TimeOfDay time);

// MARK: Weather

enum class Weather { clear, rain };

template <>
struct EnumTraits<Weather> {
  static constexpr auto table = std::to_array<EnumEntry<Weather>>({
      {Weather::clear, "clear"},
      {Weather::rain, "rain"},
  });
};
static_assert(enumTableIsValid<Weather>());

constexpr std::string_view id(Weather weather) { return rawValue(weather); }
std::string title(Weather weather);
/// As title(weather), except that rain on Mars is named a dust storm (that is
/// how it is drawn there).
std::string title(Weather weather, bool mars);

// MARK: WorldChoice

/// The country the rider asks for: chosen for them, a grand tour through
/// several kinds, or one kind.
enum class WorldChoice { auto_, tour, coast, village, forest, desert, alpine, snow, city, grid, mars };

template <>
struct EnumTraits<WorldChoice> {
  static constexpr auto table = std::to_array<EnumEntry<WorldChoice>>({
      {WorldChoice::auto_, "auto"},
      {WorldChoice::tour, "tour"},
      {WorldChoice::coast, "coast"},
      {WorldChoice::village, "village"},
      {WorldChoice::forest, "forest"},
      {WorldChoice::desert, "desert"},
      {WorldChoice::alpine, "alpine"},
      {WorldChoice::snow, "snow"},
      {WorldChoice::city, "city"},
      {WorldChoice::grid, "grid"},
      {WorldChoice::mars, "mars"},
  });
};
static_assert(enumTableIsValid<WorldChoice>());

constexpr std::string_view id(WorldChoice choice) { return rawValue(choice); }
std::string title(WorldChoice choice);
/// Name of the symbol picture shown beside the choice.
std::string_view symbol(WorldChoice choice);
/// The one biome chosen; nothing for auto and tour.
std::optional<Biome> biome(WorldChoice choice);

// MARK: TimeChoice

enum class TimeChoice { auto_, sunrise, day, sunset, night };

template <>
struct EnumTraits<TimeChoice> {
  static constexpr auto table = std::to_array<EnumEntry<TimeChoice>>({
      {TimeChoice::auto_, "auto"},
      {TimeChoice::sunrise, "sunrise"},
      {TimeChoice::day, "day"},
      {TimeChoice::sunset, "sunset"},
      {TimeChoice::night, "night"},
  });
};
static_assert(enumTableIsValid<TimeChoice>());

constexpr std::string_view id(TimeChoice choice) { return rawValue(choice); }
/// The raw value with its first letter capitalised; not translated.
std::string title(TimeChoice choice);
std::string_view symbol(TimeChoice choice);
/// The time of the same raw value; nothing for auto.
std::optional<TimeOfDay> time(TimeChoice choice);

// MARK: WeatherChoice

enum class WeatherChoice { auto_, clear, rain };

template <>
struct EnumTraits<WeatherChoice> {
  static constexpr auto table = std::to_array<EnumEntry<WeatherChoice>>({
      {WeatherChoice::auto_, "auto"},
      {WeatherChoice::clear, "clear"},
      {WeatherChoice::rain, "rain"},
  });
};
static_assert(enumTableIsValid<WeatherChoice>());

constexpr std::string_view id(WeatherChoice choice) { return rawValue(choice); }
/// The raw value with its first letter capitalised; not translated.
std::string title(WeatherChoice choice);
std::string_view symbol(WeatherChoice choice);
/// The weather of the same raw value; nothing for auto.
std::optional<Weather> weather(WeatherChoice choice);

// MARK: SceneryChoice

/// The rider's scenery choice, kept in the ride set-up.
struct SceneryChoice {
  WorldChoice world = WorldChoice::auto_;
  TimeChoice time = TimeChoice::auto_;
  WeatherChoice weather = WeatherChoice::auto_;

  bool operator==(const SceneryChoice&) const = default;

  /// {"world": …, "time": …, "weather": …}, each the choice's raw value.
  Json toJson() const;
  /// All three keys are required: a missing or null key, a value that is not
  /// text, or a raw value that names no case throws RecordError, and the owner
  /// of the stored value decides what to fall back to.
  static SceneryChoice fromJson(const Json& object, std::string context = "scenery");
  static SceneryChoice read(const RecordReader& reader);
};

}  // namespace rivok

template <>
struct std::hash<rivok::SceneryChoice> {
  std::size_t operator()(const rivok::SceneryChoice& choice) const noexcept;
};
