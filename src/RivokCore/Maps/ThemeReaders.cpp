#include "RivokCore/Maps/ThemeReaders.hpp"

#include <algorithm>
#include <string>

#include "RivokCore/Vocabulary/MapColour.hpp"
#include "RivokCore/Text/Identifiers.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"

namespace rivok {

namespace {

template <class E>
E lookUp(const std::string& text, const std::string& path, std::string_view hint) {
  if (auto value = enumFromRaw<E>(text)) {
    return *value;
  }
  throw MapDecodeError(path, "\u201C" + text + "\u201D isn't " + std::string(hint));
}

template <class E>
std::vector<E> readChoices(JSONFields& fields, std::string_view key, std::string_view hint) {
  const std::optional<JSONValue> value = fields.value(key);
  if (!value) {
    return {};
  }
  const std::string path = fields.at(key);
  if (const std::string* text = value->ifString()) {
    if (*text == "any") {
      return {};
    }
    return {lookUp<E>(*text, path, hint)};
  }
  const JSONValue::Array& items = JSONValue::array(*value, path);
  // At most one entry per case: the list's own length never sizes anything.
  std::vector<E> out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string itemPath = JSONValue::elementPath(path, i);
    const E choice = lookUp<E>(JSONValue::string(items[i], itemPath), itemPath, hint);
    if (std::find(out.begin(), out.end(), choice) == out.end()) {
      out.push_back(choice);
    }
  }
  if (out.empty()) {
    throw MapDecodeError(path, "lists none (leave it out, or say \"any\")");
  }
  return out;
}

template <class E>
std::optional<JSONValue> choicesJSON(const std::vector<E>& choices) {
  if (choices.empty()) {
    return std::nullopt;
  }
  if (choices.size() == 1) {
    return JSONValue::fromString(std::string(rawValue(choices.front())));
  }
  JSONValue::Array names;
  names.reserve(choices.size());
  for (const E choice : choices) {
    names.push_back(JSONValue::fromString(std::string(rawValue(choice))));
  }
  return JSONValue::fromArray(std::move(names));
}

}  // namespace

std::vector<TimeOfDay> readTimesOfDay(JSONFields& fields, std::string_view key) {
  return readChoices<TimeOfDay>(fields, key, "sunrise, day, sunset, night or any");
}

std::vector<Weather> readWeathers(JSONFields& fields, std::string_view key) {
  return readChoices<Weather>(fields, key, "clear, rain or any");
}

std::optional<JSONValue> timesOfDayJSON(const std::vector<TimeOfDay>& times) {
  return choicesJSON(times);
}

std::optional<JSONValue> weathersJSON(const std::vector<Weather>& weathers) {
  return choicesJSON(weathers);
}

std::optional<std::uint32_t> optColour(JSONFields& fields, std::string_view key) {
  const std::optional<JSONValue> value = fields.value(key);
  if (!value) return std::nullopt;
  const std::string path = fields.at(key);
  const std::string text = JSONValue::string(*value, path);
  if (auto colour = MapColour::parse(text)) return colour;
  throw MapDecodeError(path, "\u201C" + text + "\u201D isn't a colour: write it as \"#rrggbb\"");
}

std::optional<double> optNumber(JSONFields& fields, std::string_view key, double lowest, double highest) {
  const std::optional<JSONValue> value = fields.value(key);
  if (!value) return std::nullopt;
  const std::string path = fields.at(key);
  const double number = JSONValue::number(*value, path);
  if (!(lowest <= number && number <= highest)) {
    throw MapDecodeError(path, JSONValue::canonicalNumber(number) + " is outside " +
                                   JSONValue::canonicalNumber(lowest) + "\u2013" +
                                   JSONValue::canonicalNumber(highest));
  }
  return number;
}

std::optional<std::string> optTexture(JSONFields& fields, std::string_view key,
                                      const std::set<std::string>& textures) {
  const std::optional<JSONValue> value = fields.value(key);
  if (!value) return std::nullopt;
  const std::string path = fields.at(key);
  std::string name = JSONValue::string(*value, path);
  if (!textures.contains(name)) {
    throw MapDecodeError(path, "\u201C" + name + "\u201D isn't in textures/");
  }
  return name;
}

std::optional<std::string> optPictureName(JSONFields& fields, std::string_view key) {
  const std::optional<JSONValue> value = fields.value(key);
  if (!value) return std::nullopt;
  const std::string path = fields.at(key);
  std::string name = JSONValue::string(*value, path);
  const std::string_view text = name;
  constexpr std::string_view png = ".png";
  const bool builtIn = text.starts_with("base:");
  const bool own = text.size() > png.size() && text.ends_with(png) &&
                   isLowercaseSlug(text.substr(0, text.size() - png.size()));
  if (!builtIn && !own) {
    throw MapDecodeError(
        path, "\u201C" + name + "\u201D isn't a texture: a .png in textures/, or one of Rivok's own (base:)");
  }
  return name;
}

std::string themeKeyPath(const JSONFields& fields, std::string_view key) {
  return "theme.json " + fields.at(key);
}

void warnThemeUnread(const JSONFields& fields, std::string_view message, std::vector<MapIssue>& issues) {
  for (const std::string& key : fields.unknownKeys()) {
    issues.push_back(MapIssue::warning(themeKeyPath(fields, key), std::string(message)));
  }
}

}  // namespace rivok
