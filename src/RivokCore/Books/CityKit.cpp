#include "RivokCore/Books/CityKit.hpp"

#include <algorithm>
#include <cmath>

#include "RivokCore/Models/BookFrame.hpp"
#include "RivokCore/Models/MapProps.hpp"
#include "RivokCore/Models/ModelMaterials.hpp"
#include "RivokCore/Text/Identifiers.hpp"
#include "RivokCore/Vocabulary/Atmosphere.hpp"
#include "RivokCore/Vocabulary/MapColour.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokPlatform/Locale/IcuLocale.hpp"

namespace rivok {

namespace {

constexpr JSONParseLimits kCityKitLimits{.depth = 8, .values = 50'000, .stringBytes = 256};
constexpr const char* kKitNameMessage = "a name is 1\u201364 letters, digits, dots and hyphens";
constexpr const char* kKitColourMessage = "a colour is \"#rrggbb\"";

bool isKitName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
  });
}

/// The entries of an object used as a map, in ascending key order, each with
/// its path once its name has passed the kit-name rule. Absent or null gives
/// nothing; another kind fails at the key with `shape`.
template <class ReadEntry>
void readKitEntries(JSONFields& fields, std::string_view key, const char* shape, ReadEntry&& readEntry) {
  const std::optional<JSONValue> value = fields.value(key);
  if (!value) return;
  const JSONObject* entries = value->ifObject();
  if (entries == nullptr) throw MapDecodeError(fields.at(key), shape);
  for (const auto& [name, entry] : *entries) {
    const std::string at = fields.at(key) + "." + name;
    if (!isKitName(name)) throw MapDecodeError(at, kKitNameMessage);
    readEntry(name, entry, at);
  }
}

std::optional<Float3> kitColour(JSONFields& fields, std::string_view key) {
  const std::optional<std::string> text = fields.optString(key);
  if (!text) return std::nullopt;
  const std::optional<Float3> linear = ModelMaterials::colour(*text);
  if (!linear) throw MapDecodeError(fields.at(key), kKitColourMessage);
  return linear;
}

void requireMeasures(const CityKit& kit, std::string_view what, const auto& names) {
  for (std::string_view name : names) {
    if (!kit.numbers.contains(std::string(name))) {
      throw MapDecodeError("numbers", "a kit with " + std::string(what) +
                                          " gives their measures: " + std::string(name) + " is missing");
    }
  }
}

CityKit::Palette kitPalette(const JSONValue& value, const std::string& at) {
  CityKit::Palette palette = JSONValue::list(value, at, [](const JSONValue& entry, std::string_view entryAt) {
    return JSONValue::list(entry, entryAt, [](const JSONValue& text, std::string_view textAt) {
      return JSONValue::string(text, textAt);
    });
  });
  const bool shaped =
      palette.size() <= 256 && std::all_of(palette.begin(), palette.end(), [](const auto& entry) {
        return !entry.empty() && entry.size() <= 8 &&
               std::all_of(entry.begin(), entry.end(),
                           [](const std::string& text) { return !text.empty() && text.size() <= 64; });
      });
  if (!shaped) throw MapDecodeError(at, "up to 256 entries of 1\u20138 short strings");
  for (const auto& entry : palette) {
    for (const std::string& text : entry) {
      if (text.starts_with('#') && !MapColour::parse(text))
        throw MapDecodeError(at, text + " isn't a colour");
    }
  }
  return palette;
}

}  // namespace

CityKit CityKit::read(ByteView bytes) {
  const JSONValue root = BookFrame::tree(bytes, file, BookFrame::oneMegabyte, kCityKitLimits);
  JSONFields fields(root, "");
  CityKit kit;
  kit.styles = fields.list("styles", readStyle);
  if (kit.styles.empty() || kit.styles.size() > 64) throw MapDecodeError("styles", "1\u201364 styles");

  readKitEntries(fields, "colours", "expected { \"name\": \"#rrggbb\" }",
                 [&kit](const std::string& name, const JSONValue& value, const std::string& at) {
                   const std::optional<Float3> linear = ModelMaterials::colour(JSONValue::string(value, at));
                   if (!linear) throw MapDecodeError(at, kKitColourMessage);
                   kit.colours.emplace(name, *linear);
                 });
  readKitEntries(fields, "numbers", "expected { \"name\": number }",
                 [&kit](const std::string& name, const JSONValue& value, const std::string& at) {
                   const double number = JSONValue::number(value, at);
                   if (!(std::fabs(number) <= 10'000))
                     throw MapDecodeError(at, "a number within \u00B110,000");
                   kit.numbers.emplace(name, static_cast<float>(number));
                 });
  const auto builds = [&kit](bool Style::*flag) {
    return std::any_of(kit.styles.begin(), kit.styles.end(), [flag](const Style& s) { return s.*flag; });
  };
  if (builds(&Style::parades)) requireMeasures(kit, "parades", paradeNumbers);
  if (builds(&Style::period)) requireMeasures(kit, "period blocks", periodNumbers);

  for (const auto& entry : {std::pair{"parts", &kit.parts}, std::pair{"traffic", &kit.traffic}}) {
    std::map<std::string, std::string>* models = entry.second;
    readKitEntries(fields, entry.first, "expected { \"name\": \"model\" }",
                   [models](const std::string& name, const JSONValue& value, const std::string& at) {
                     std::string reference = JSONValue::string(value, at);
                     if (!MapProps::validRef(reference))
                       throw MapDecodeError(at, "a model is its name, or \"library:name\"");
                     models->emplace(name, std::move(reference));
                   });
  }
  kit.trees = fields.optList("trees", readTree);
  kit.bridges = fields.optList("bridges", readBridge);
  readKitEntries(fields, "palettes", "expected { \"name\": [[\"#rrggbb\", \u2026], \u2026] }",
                 [&kit](const std::string& name, const JSONValue& value, const std::string& at) {
                   kit.palettes.emplace(name, kitPalette(value, at));
                 });
  BookFrame::refuseUnknownKeys(
      fields, file, {"styles", "colours", "numbers", "parts", "trees", "traffic", "bridges", "palettes"});
  return kit;
}

CityKit::Style CityKit::readStyle(const JSONValue& value, std::string_view path) {
  JSONFields fields(value, path);
  Style style;
  style.name = fields.string("name");
  style.colors = readColourList(fields.need("colors"), fields.at("colors"));
  style.windows = fields.boolean("windows", true);
  style.roof = kitColour(fields, "roof");
  style.slate = kitColour(fields, "slate");
  style.parades = fields.boolean("parades", false);
  style.period = fields.boolean("period", false);
  if (style.colors.empty() || style.colors.size() > 16)
    throw MapDecodeError(fields.at("colors"), "1\u201316 colours");
  BookFrame::refuseUnknownKeys(fields, "a style",
                               {"name", "colors", "windows", "roof", "slate", "parades", "period"});
  return style;
}

CityKit::Tree CityKit::readTree(const JSONValue& value, std::string_view path) {
  JSONFields fields(value, path);
  Tree tree;
  tree.model = fields.string("model");
  if (!isLowercaseSlug(tree.model))
    throw MapDecodeError(fields.at("model"), "one of the base's trees, by name");
  if (const std::optional<JSONValue> tint = fields.value("tint")) {
    const std::string at = fields.at("tint");
    const std::vector<double> channels = JSONValue::list(
        *tint, at, [](const JSONValue& n, std::string_view nAt) { return JSONValue::number(n, nAt); });
    const bool fits = channels.size() == 3 && std::all_of(channels.begin(), channels.end(),
                                                          [](double c) { return c >= 0 && c <= 4; });
    if (!fits) throw MapDecodeError(at, "three numbers, 0\u20134");
    tree.tint = {static_cast<float>(channels[0]), static_cast<float>(channels[1]),
                 static_cast<float>(channels[2])};
  }
  BookFrame::refuseUnknownKeys(fields, "a tree", {"model", "tint"});
  return tree;
}

CityKit::Bridge CityKit::readBridge(const JSONValue& value, std::string_view path) {
  JSONFields fields(value, path);
  Bridge bridge;
  bridge.name = fields.string("name");
  const double half = fields.number("half");
  // The width is tested as the float that is kept; a double this far out
  // cannot round into 0–100, and would not convert safely.
  if (std::fabs(half) <= 200) bridge.half = static_cast<float>(half);
  const std::size_t characters = graphemeCount(bridge.name);
  if (characters < 1 || characters > 64 ||
      !(std::fabs(half) <= 200 && bridge.half >= 0 && bridge.half <= 100))
    throw MapDecodeError(std::string(path), "a name, and a half width of 0\u2013100 m");
  BookFrame::refuseUnknownKeys(fields, "a bridge", {"name", "half"});
  return bridge;
}

std::pair<std::optional<CityKit>, std::vector<MapIssue>> CityKit::check(ByteView bytes,
                                                                        const std::set<std::string>& models) {
  auto result = BookFrame::check(file, [bytes] { return read(bytes); });
  if (!result.first) return result;
  const CityKit& kit = *result.first;
  for (const auto& [key, references] : {std::pair{"parts", &kit.parts}, std::pair{"traffic", &kit.traffic}}) {
    const bool plantsAllowed = std::string_view(key) == "parts";
    for (const auto& [name, reference] : *references) {
      if (reference.find(':') != std::string::npos || models.contains(reference)) continue;
      if (plantsAllowed && std::find(plantParts.begin(), plantParts.end(), name) != plantParts.end())
        continue;
      result.second.push_back(MapIssue::error(
          std::string(file) + " " + key + "." + name,
          "\u201C" + reference + "\u201D isn't in models/ (or a library's, \"library:name\")"));
    }
  }
  return result;
}

Float3 CityKit::c(std::string_view name) const {
  const auto found = colours.find(std::string(name));
  return found != colours.end() ? found->second : Atmosphere::lin(0x808080, 1);
}

Float3 CityKit::c(std::string_view name, float scale) const {
  return c(name) * scale;
}

float CityKit::n(std::string_view name, float defaultValue) const {
  const auto found = numbers.find(std::string(name));
  return found != numbers.end() ? found->second : defaultValue;
}

std::optional<CityKit::Style> CityKit::style(std::int64_t index) const {
  if (styles.empty()) return std::nullopt;
  const auto last = static_cast<std::int64_t>(styles.size()) - 1;
  return styles[static_cast<std::size_t>(std::clamp<std::int64_t>(index, 0, last))];
}

}  // namespace rivok
