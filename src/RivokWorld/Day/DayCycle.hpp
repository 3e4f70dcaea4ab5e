#pragma once

// The day cycle: the minutes of the 75-minute day and the lighting of each.
// Four presets (sunrise, day, sunset, night) made for a world are blended by
// the minute, the sun and the moon move along fixed curves, and rain or a
// dust storm is laid over the result.

#include <array>

#include "RivokCore/Vocabulary/Atmosphere.hpp"
#include "RivokCore/Vocabulary/WorldChoices.hpp"
#include "RivokPlatform/Math/Float3.hpp"

namespace rivok {

struct MapTheme;
struct WorldModel;

class DayCycle {
 public:
  /// Minutes in one day.
  static constexpr double dayMinutes = 75.0;

  /// Where a solo ride's clock starts for its time of day.
  static double startMinute(TimeOfDay time) noexcept;
  /// x folded into [0, 75): fmod, plus 75 when negative.
  static double wrap(double x) noexcept;
  /// The minute every rider of a group shares at a wall-clock time (seconds
  /// since 1970); Unix time 0 is minute 35.
  static double sharedMinute(double unixTime) noexcept;

  /// The clear-weather presets of sunrise, day, sunset and night (indexed by
  /// `TimeOfDay`), each with the theme laid over it.
  std::array<Atmosphere, 4> presets{};
  Weather weather = Weather::clear;
  /// Rain becomes a dust storm.
  bool mars = false;
  /// Radians added to the sun's and the moon's azimuth curve.
  float rise = 0;
  /// The sun direction the world's lighting was baked with.
  Float3 bakedSun{};

  /// A cycle whose sun stands, at the start minute of `time`, where that
  /// time's preset puts it; a `shared` cycle ignores `time` and turns the day
  /// half round from `azimuth` instead, so every rider of a group sees one
  /// sky. `theme` may be null.
  DayCycle(TimeOfDay time, Weather weather, float azimuth, bool snowy, bool mars, bool shared,
           Float3 bakedSun, const MapTheme* theme);
  /// The cycle of a world: its plan's time, weather and biomes, the heading
  /// of its main line at the start, its atmosphere's sun and its map's theme.
  DayCycle(const WorldModel& world, bool shared);

  /// The lighting at a minute of the day (any value; it is wrapped, and a
  /// minute that is not finite reads as minute 0).
  Atmosphere atmosphere(double minute) const;

  bool operator==(const DayCycle&) const = default;
};

}  // namespace rivok
