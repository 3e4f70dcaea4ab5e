#include "RivokCore/Maps/MapTheme.hpp"

#include <algorithm>
#include <exception>
#include <string_view>
#include <utility>

#include "RivokCore/Maps/ThemeReaders.hpp"
#include "RivokCore/Text/Identifiers.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokPlatform/Text/GroupedInteger.hpp"

namespace rivok {

namespace {

// Small enough that a hostile file costs little to parse.
const JSONParseLimits themeParseLimits{8, 6'000, 256};

// Sections this version only warns about.
constexpr std::string_view ignoredThemeSections[] = {"textures", "times", "rain", "worlds", "post", "biomes"};

std::string themeErrorPath(const std::string& path, const std::string& fieldPath) {
  const std::string joined = path + " " + fieldPath;
  const auto first = joined.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = joined.find_last_not_of(" \t");
  return joined.substr(first, last - first + 1);
}

// The checks that need the whole theme: what only the map-wide ground may
// give, and what an object of ground kinds may not stand beside.
void checkWholeTheme(const MapTheme& theme) {
  const auto anyZone = [&](auto&& gives) {
    return std::any_of(theme.zones.begin(), theme.zones.end(),
                       [&](const MapTheme::Zone& zone) { return gives(zone.look->ground); });
  };
  if (anyZone([](const MapTheme::Surface& ground) { return ground.blocks.has_value(); })) {
    throw MapDecodeError("zones",
                         "ground.blocks is the whole map's: give it at the top level, not in a zone");
  }
  if (anyZone([](const MapTheme::Surface& ground) { return ground.layers.has_value(); })) {
    throw MapDecodeError("zones",
                         "ground.layers is the whole map's: give it at the top level, not in a zone");
  }
  if (theme.ground.layers && theme.ground.blocks) {
    throw MapDecodeError(
        "ground.layers",
        "is the smooth ground's: a ground of blocks has its own kinds (blocks.stone, sand, snow)");
  }
  if (anyZone([](const MapTheme::Surface& ground) { return ground.kinds.has_value(); })) {
    throw MapDecodeError("zones", "ground.kinds is the whole map's: give it at the top level, not in a zone");
  }
  const MapTheme::Surface& ground = theme.ground;
  if (ground.kinds && !ground.kinds->none && (ground.texture || ground.layers || ground.blocks)) {
    throw MapDecodeError(
        "ground.kinds",
        "is the smooth ground's own photographs: a ground with a texture, layers or blocks of its "
        "own doesn't draw them");
  }
}

void insertAll(std::set<std::string>& into, const std::vector<std::string>& names) {
  into.insert(names.begin(), names.end());
}

// The ground's own textures that only the map-wide ground has.
void insertGroundParts(std::set<std::string>& into, const MapTheme::Surface& ground) {
  if (ground.blocks) {
    if (ground.blocks->side) into.insert(*ground.blocks->side);
    insertAll(into, ground.blocks->textures());
  }
  if (ground.layers) {
    for (const GroundLayer& layer : *ground.layers) insertAll(into, layer.textures());
  }
  if (ground.kinds) insertAll(into, ground.kinds->textures());
}

}  // namespace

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

std::set<std::string> MapTheme::skyTextures() const {
  std::set<std::string> out;
  if (sky.texture) out.insert(*sky.texture);
  for (const Zone& zone : zones) {
    if (zone.look->sky.texture) out.insert(*zone.look->sky.texture);
  }
  return out;
}

std::set<std::string> MapTheme::groundTextures() const {
  std::set<std::string> out;
  if (ground.texture) out.insert(*ground.texture);
  for (const Zone& zone : zones) {
    if (zone.look->ground.texture) out.insert(*zone.look->ground.texture);
  }
  insertGroundParts(out, ground);
  return out;
}

std::set<std::string> MapTheme::textures() const {
  std::set<std::string> out;
  if (sky.texture) out.insert(*sky.texture);
  if (ground.texture) out.insert(*ground.texture);
  if (road.texture) out.insert(*road.texture);
  insertGroundParts(out, ground);
  for (const Zone& zone : zones) out.merge(zone.look->textures());
  return out;
}

std::set<std::string> MapTheme::plantModels() const {
  std::set<std::string> out;
  for (const auto& [kind, model] : plants) {
    if (model) out.insert(*model);
  }
  return out;
}

void MapTheme::readLook(JSONFields& fields, MapTheme& theme, const std::set<std::string>& textures,
                        std::vector<MapIssue>& issues) {
  if (const auto music = fields.optString("music")) {
    theme.music = enumFromRaw<Music>(*music);
    if (!theme.music) {
      throw MapDecodeError(fields.at("music"),
                           "\u201C" + *music + "\u201D isn't bright, driving, dark or spacey");
    }
  }
  readThemeSection(fields, "sky", issues,
                   [&](JSONFields& f, std::vector<MapIssue>&) { theme.sky = Sky::read(f, textures); });
  readThemeSection(fields, "sun", issues,
                   [&](JSONFields& f, std::vector<MapIssue>&) { theme.sun = Sun::read(f); });
  readThemeSection(fields, "ambient", issues,
                   [&](JSONFields& f, std::vector<MapIssue>&) { theme.ambient = Light::read(f); });
  readThemeSection(fields, "fog", issues,
                   [&](JSONFields& f, std::vector<MapIssue>&) { theme.fog = Fog::read(f); });
  theme.ground = {};
  readThemeSection(fields, "ground", issues, [&](JSONFields& f, std::vector<MapIssue>& apart) {
    theme.ground = Surface::read(f, true, textures, apart);
  });
  theme.road = {};
  readThemeSection(fields, "road", issues, [&](JSONFields& f, std::vector<MapIssue>& apart) {
    theme.road = Surface::read(f, false, textures, apart);
  });
  readThemeSection(fields, "water", issues,
                   [&](JSONFields& f, std::vector<MapIssue>&) { theme.water = Water::read(f); });
}

void MapTheme::readPlants(JSONFields& fields, MapTheme& theme, std::vector<MapIssue>& issues) {
  const std::optional<JSONValue> value = fields.value("plants");
  if (!value) return;
  const JSONObject* object = value->ifObject();
  if (object == nullptr) throw MapDecodeError(fields.at("plants"), "must be an object: a kind and its model");
  // Members come in ascending key order.
  for (const auto& [key, model] : *object) {
    const std::string path = fields.at("plants") + "." + key;
    if (std::find(Plants::kinds.begin(), Plants::kinds.end(), key) == Plants::kinds.end()) {
      std::string kinds;
      for (std::string_view kind : Plants::kinds) {
        if (!kinds.empty()) kinds += ", ";
        kinds += kind;
      }
      issues.push_back(MapIssue::warning(
          "theme.json " + path, "isn't a kind of the ground's scenery (" + kinds + "); it's ignored"));
      continue;
    }
    std::string name = JSONValue::string(model, path);
    if (name == "none") {
      theme.plants[key] = std::nullopt;
    } else if (isLowercaseSlug(name)) {
      theme.plants[key] = std::move(name);
    } else {
      throw MapDecodeError(path, "\u201C" + name + "\u201D isn't a model's name in models/ (or \"none\")");
    }
  }
}

MapTheme::ReadResult MapTheme::read(ByteView bytes, const std::set<std::string>& textures,
                                    const std::optional<std::set<std::string>>& routes,
                                    const std::string& path) {
  ReadResult result;
  std::vector<MapIssue>& issues = result.issues;
  if (bytes.size() > maxBytes) {
    issues.push_back(MapIssue::error(
        path, "is " + formatGroupedInteger(static_cast<std::int64_t>(bytes.size())) + " bytes; at most " +
                  formatGroupedInteger(static_cast<std::int64_t>(maxBytes))));
    return result;
  }
  JSONValue tree;
  try {
    tree = JSONValue::parse(bytes, themeParseLimits);
  } catch (const JSONParseError& error) {
    issues.push_back(MapIssue::error(path, "isn't valid JSON (" + error.description() + ")"));
    return result;
  }
  try {
    MapTheme theme;
    JSONFields fields(tree, "");
    theme.timesOfDay = readTimesOfDay(fields, "time");
    theme.weathers = readWeathers(fields, "weather");
    theme.pixelArt = fields.boolean("pixelArt", false);
    if (auto skin = fields.optString("youWear")) {
      if (!isLowercaseSlug(*skin)) {
        throw MapDecodeError(fields.at("youWear"), "\u201C" + *skin + "\u201D isn't a skin's name");
      }
      theme.youWear = std::move(skin);
    }
    readLook(fields, theme, textures, issues);
    readPlants(fields, theme, issues);
    readZones(fields, theme, textures, routes, issues);
    for (std::string_view section : ignoredThemeSections) {
      readThemeSection(fields, section, issues, [](JSONFields&, std::vector<MapIssue>&) {});
    }
    readThemeSection(fields, "shading", issues, [&](JSONFields& f, std::vector<MapIssue>& apart) {
      theme.shading.build = BuildPhotos::read(f, apart);
    });
    checkWholeTheme(theme);
    for (const std::string& key : fields.unknownKeys()) {
      issues.push_back(MapIssue::warning(path + " " + key, std::string(themeUnknownKey)));
    }
    result.theme = std::move(theme);
  } catch (const MapDecodeError& error) {
    issues.push_back(MapIssue::error(themeErrorPath(path, error.path), error.message));
  } catch (const std::exception& error) {
    issues.push_back(MapIssue::error(path, error.what()));
  }
  return result;
}

}  // namespace rivok
