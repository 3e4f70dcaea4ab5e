// The rules of one city lump: JSON with the lists a city needs, within the
// limits, and no text with a link or a word the word filter refuses.

#include <array>
#include <cstdint>
#include <exception>
#include <string>

#include "RivokCore/Text/MapText.hpp"
#include "RivokCore/Validation/MapChecker.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokPlatform/Locale/IcuLocale.hpp"

namespace rivok {

namespace {

constexpr std::size_t reportedCityTexts = 5;

struct CityTexts {
  std::vector<MapIssue>& issues;
  std::size_t links = 0;
  std::size_t filtered = 0;

  // Depth first; members in the parsed object's order (by key), entries in order.
  // The parse limits keep the depth at 8, so recursion is bounded.
  void visit(const JSONValue& value, const std::string& path) {
    if (const std::string* text = value.ifString()) {
      look(*text, path);
    } else if (const JSONValue::Array* items = value.ifArray()) {
      for (std::size_t i = 0; i < items->size(); ++i) {
        visit((*items)[i], path + "[" + mapnumbers::plain(static_cast<std::int64_t>(i)) + "]");
      }
    } else if (const JSONValue::Object* object = value.ifObject()) {
      for (const auto& [key, member] : *object) visit(member, path + "." + key);
    }
  }

  void look(const std::string& text, const std::string& path) {
    if (MapText::hasLink(text)) {
      if (links++ < reportedCityTexts) {
        issues.push_back(MapIssue::error(path, "“" + text + "” has a link, address or handle"));
      }
    } else if (MapText::isOffensive(text, graphemeCount(text) < 49)) {
      if (filtered++ < reportedCityTexts) {
        issues.push_back(MapIssue::warning(
            path, "“" + text + "” is on the word filter, so the app shows it without its name"));
      }
    }
  }
};

}  // namespace

std::vector<MapIssue> MapValidation::cityIssues(ByteView data, std::string_view path,
                                                const MapLimits& limits) {
  const std::string base(path);
  std::vector<MapIssue> issues;
  JSONValue document;
  try {
    document =
        JSONValue::parse(data, JSONParseLimits{.depth = 8, .values = 8'000'000, .stringBytes = 65'536});
  } catch (const JSONParseError& failure) {
    issues.push_back(MapIssue::error(base, "isn't valid JSON (" + failure.description() + ")"));
    return issues;
  } catch (const std::exception& failure) {
    issues.push_back(MapIssue::error(base, std::string("isn't valid JSON (") + failure.what() + ")"));
    return issues;
  }
  const JSONValue::Object* city = document.ifObject();
  if (city == nullptr) {
    issues.push_back(MapIssue::error(base, "expected an object { … }"));
    return issues;
  }

  const auto list = [&](std::string_view member) -> const JSONValue::Array* {
    const JSONValue* value = city->find(member);
    return value ? value->ifArray() : nullptr;
  };
  static constexpr std::array<std::string_view, 10> required{
      "route",  "thames", "thamesCentre", "lakes", "buildings",
      "greens", "trees",  "bridges",      "rails", "footprints"};
  for (const std::string_view member : required) {
    if (list(member) == nullptr) {
      issues.push_back(MapIssue::error(base + "." + std::string(member), "is missing or isn't a list"));
    }
  }
  const JSONValue* lap = city->find("lap");
  if (lap == nullptr || !lap->ifNumber())
    issues.push_back(MapIssue::error(base + ".lap", "is missing or isn't a number"));

  const auto longer = [](const JSONValue::Array* items, std::int64_t limit) {
    return items != nullptr && static_cast<std::int64_t>(items->size()) > limit;
  };
  if (longer(list("buildings"), limits.cityBuildings)) {
    issues.push_back(MapIssue::error(base + ".buildings",
                                     "more than " + mapnumbers::plain(limits.cityBuildings) + " buildings"));
  }
  const JSONValue* stations = city->find("stations");
  if (stations != nullptr && !stations->ifArray()) {
    issues.push_back(MapIssue::error(base + ".stations", "isn't a list"));
  }
  static constexpr std::array<std::string_view, 6> features{"lakes", "greens",     "bridges",
                                                            "rails", "footprints", "stations"};
  for (const std::string_view member : features) {
    if (longer(list(member), limits.cityFeatures)) {
      issues.push_back(MapIssue::error(base + "." + std::string(member),
                                       "more than " + mapnumbers::plain(limits.cityFeatures)));
    }
  }
  if (longer(list("trees"), limits.cityTrees)) {
    issues.push_back(
        MapIssue::error(base + ".trees", "more than " + mapnumbers::plain(limits.cityTrees) + " trees"));
  }

  CityTexts texts{issues};
  texts.visit(document, base);
  return issues;
}

}  // namespace rivok
