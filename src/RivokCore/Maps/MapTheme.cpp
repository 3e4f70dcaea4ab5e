#include "RivokCore/Maps/MapTheme.hpp"

#include "RivokPlatform/Hash/Hasher.hpp"

namespace rivok {

std::optional<TimeOfDay> MapTheme::time() const {
  if (timesOfDay.size() != 1) return std::nullopt;
  return timesOfDay.front();
}

void MapTheme::setTime(std::optional<TimeOfDay> time) {
  timesOfDay.clear();
  if (time) timesOfDay.push_back(*time);
}

std::optional<Weather> MapTheme::weather() const {
  if (weathers.size() != 1) return std::nullopt;
  return weathers.front();
}

void MapTheme::setWeather(std::optional<Weather> weather) {
  weathers.clear();
  if (weather) weathers.push_back(*weather);
}

}  // namespace rivok

std::size_t std::hash<rivok::MapTheme>::operator()(const rivok::MapTheme& theme) const noexcept {
  rivok::Hasher hasher;
  hasher.mix(theme.timesOfDay.size());
  for (rivok::TimeOfDay time : theme.timesOfDay) hasher.add(rivok::rawValue(time));
  hasher.mix(theme.weathers.size());
  for (rivok::Weather weather : theme.weathers) hasher.add(rivok::rawValue(weather));
  return hasher.value();
}
