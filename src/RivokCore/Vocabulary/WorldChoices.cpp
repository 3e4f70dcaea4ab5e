#include "RivokCore/Vocabulary/WorldChoices.hpp"

#include <utility>

#include "RivokCore/Localization/Localizer.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"

namespace rivok {

namespace {

// Raw values are ASCII case names, so capitalising is one byte.
std::string capitalized(std::string_view raw) {
  std::string text(raw);
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  }
  return text;
}

}  // namespace

// MARK: Biome

std::string title(Biome biome) {
  switch (biome) {
    case Biome::coast:
      return tr("Coast", "A kind of country the road runs through: by the sea. Short.");
    case Biome::village:
      return tr("Countryside",
                "A kind of country the road runs through: farms and villages. Short.");
    case Biome::forest:
      return tr("Forest", "A kind of country the road runs through. Short.");
    case Biome::desert:
      return tr("Desert", "A kind of country the road runs through. Short.");
    case Biome::alpine:
      return tr("Alps", "A kind of country the road runs through: high mountains. Short.");
    case Biome::snow:
      return tr("Snowfields",
                "A kind of country the road runs through: snow-covered land. Short.");
    case Biome::city:
      return tr("City", "A kind of country the road runs through. Short.");
    case Biome::grid:
      return tr("Neon Grid",
                "A kind of country the road runs through: a glowing synthwave grid world. "
                "Short.");
    case Biome::mars:
      return tr("Mars", "A kind of country the road runs through: the planet Mars. Short.");
  }
  return {};
}

std::string_view name(Biome biome) {
  switch (biome) {
    case Biome::coast: return "Coast";
    case Biome::village: return "Countryside";
    case Biome::forest: return "Forest";
    case Biome::desert: return "Desert";
    case Biome::alpine: return "Alps";
    case Biome::snow: return "Snowfields";
    case Biome::city: return "City";
    case Biome::grid: return "Neon Grid";
    case Biome::mars: return "Mars";
  }
  return {};
}

bool hasWater(Biome biome) {
  switch (biome) {
    case Biome::coast:
    case Biome::village:
    case Biome::forest:
    case Biome::alpine:
      return true;
    case Biome::desert:
    case Biome::snow:
    case Biome::city:
    case Biome::grid:
    case Biome::mars:
      return false;
  }
  return false;
}

// MARK: TimeOfDay

std::string title(TimeOfDay time) {
  constexpr const char* comment = "Time of day in the world. Short.";
  switch (time) {
    case TimeOfDay::sunrise: return tr("Sunrise", comment);
    case TimeOfDay::day: return tr("Day", comment);
    case TimeOfDay::sunset: return tr("Sunset", comment);
    case TimeOfDay::night: return tr("Night", comment);
  }
  return {};
}

// MARK: Weather

std::string title(Weather weather) {
  switch (weather) {
    case Weather::clear: return tr("Clear", "Weather in the world: no rain. Short.");
    case Weather::rain: return tr("Rain", "Weather in the world. Short.");
  }
  return {};
}

std::string title(Weather weather, bool mars) {
  if (mars && weather == Weather::rain) {
    return tr("Dust storm", "Weather on Mars (instead of rain). Short.");
  }
  return title(weather);
}

// MARK: WorldChoice

std::string title(WorldChoice choice) {
  switch (choice) {
    case WorldChoice::auto_:
      return tr("Auto", "The country to ride in: chosen for you. Short.");
    case WorldChoice::tour:
      return tr("Grand Tour",
                "The country to ride in: a long ride through every kind of country. Short.");
    default:
      break;
  }
  // Every other choice is one biome and shows its title.
  return title(*biome(choice));
}

std::string_view symbol(WorldChoice choice) {
  switch (choice) {
    case WorldChoice::auto_: return "sparkles";
    case WorldChoice::tour: return "map.fill";
    case WorldChoice::coast: return "beach.umbrella.fill";
    case WorldChoice::village: return "house.lodge.fill";
    case WorldChoice::forest: return "tree.fill";
    case WorldChoice::desert: return "sun.dust.fill";
    case WorldChoice::alpine: return "mountain.2.fill";
    case WorldChoice::snow: return "snowflake";
    case WorldChoice::city: return "building.2.fill";
    case WorldChoice::grid: return "squareshape.split.3x3";
    case WorldChoice::mars: return "circle.hexagonpath.fill";
  }
  return {};
}

std::optional<Biome> biome(WorldChoice choice) {
  switch (choice) {
    case WorldChoice::auto_:
    case WorldChoice::tour: return std::nullopt;
    case WorldChoice::coast: return Biome::coast;
    case WorldChoice::village: return Biome::village;
    case WorldChoice::forest: return Biome::forest;
    case WorldChoice::desert: return Biome::desert;
    case WorldChoice::alpine: return Biome::alpine;
    case WorldChoice::snow: return Biome::snow;
    case WorldChoice::city: return Biome::city;
    case WorldChoice::grid: return Biome::grid;
    case WorldChoice::mars: return Biome::mars;
  }
  return std::nullopt;
}

// MARK: TimeChoice

std::string title(TimeChoice choice) { return capitalized(rawValue(choice)); }

std::string_view symbol(TimeChoice choice) {
  switch (choice) {
    case TimeChoice::auto_: return "sparkles";
    case TimeChoice::sunrise: return "sunrise.fill";
    case TimeChoice::day: return "sun.max.fill";
    case TimeChoice::sunset: return "sunset.fill";
    case TimeChoice::night: return "moon.stars.fill";
  }
  return {};
}

std::optional<TimeOfDay> time(TimeChoice choice) {
  return enumFromRaw<TimeOfDay>(rawValue(choice));
}

// MARK: WeatherChoice

std::string title(WeatherChoice choice) { return capitalized(rawValue(choice)); }

std::string_view symbol(WeatherChoice choice) {
  switch (choice) {
    case WeatherChoice::auto_: return "sparkles";
    case WeatherChoice::clear: return "sun.min.fill";
    case WeatherChoice::rain: return "cloud.rain.fill";
  }
  return {};
}

std::optional<Weather> weather(WeatherChoice choice) {
  return enumFromRaw<Weather>(rawValue(choice));
}

// MARK: SceneryChoice

Json SceneryChoice::toJson() const {
  RecordWriter writer;
  writer.putText("world", rawValue(world));
  writer.putText("time", rawValue(time));
  writer.putText("weather", rawValue(weather));
  return std::move(writer).take();
}

SceneryChoice SceneryChoice::fromJson(const Json& object, std::string context) {
  return read(RecordReader(object, std::move(context)));
}

SceneryChoice SceneryChoice::read(const RecordReader& reader) {
  SceneryChoice choice;
  choice.world = reader.requireCase<WorldChoice>("world");
  choice.time = reader.requireCase<TimeChoice>("time");
  choice.weather = reader.requireCase<WeatherChoice>("weather");
  return choice;
}

}  // namespace rivok

std::size_t std::hash<rivok::SceneryChoice>::operator()(
    const rivok::SceneryChoice& choice) const noexcept {
  // Three small case numbers pack into one word without collisions.
  const auto world = static_cast<std::size_t>(choice.world);
  const auto time = static_cast<std::size_t>(choice.time);
  const auto weather = static_cast<std::size_t>(choice.weather);
  return std::hash<std::size_t>{}((world << 16) | (time << 8) | weather);
}
