#pragma once

// "city-kit.json": what dresses a map's towns. Building styles, named colours
// and measures, the models that stand for named parts and traffic, street
// trees, bridges and named palettes of short texts. The town builders ask the
// kit by name and fall back themselves, so a kit gives as much as it likes;
// only the parade and period measures are demanded, and only when a style
// builds them.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "RivokCore/Vocabulary/MapIssue.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Math/Float3.hpp"

namespace rivok {

class JSONValue;

struct CityKit {
  struct Style {
    std::string name;
    std::vector<Float3> colors;  // 1–16 wall colours, linear
    bool windows = true;
    std::optional<Float3> roof;
    std::optional<Float3> slate;
    bool parades = false;  // the kit then gives every one of paradeNumbers
    bool period = false;   // the kit then gives every one of periodNumbers

    bool operator==(const Style&) const = default;
  };

  struct Tree {
    std::string model;  // one of the base library's trees, a lower-case name
    Float3 tint{1, 1, 1};

    bool operator==(const Tree&) const = default;
  };

  struct Bridge {
    std::string name;
    float half = 0;  // half width, metres

    bool operator==(const Bridge&) const = default;
  };

  using Palette = std::vector<std::vector<std::string>>;

  static constexpr std::string_view file = "city-kit.json";
  static constexpr std::array<std::string_view, 9> paradeNumbers = {
      "parade.height", "parade.pavement", "parade.depth.min",   "parade.depth.max",   "parade.unit",
      "parade.join",   "parade.run",      "parade.terrace.low", "parade.terrace.high"};
  static constexpr std::array<std::string_view, 4> periodNumbers = {"period.low", "period.high",
                                                                    "period.depth", "period.length"};
  /// Parts that may name a plant rather than a model of the map.
  static constexpr std::array<std::string_view, 5> plantParts = {
      "island.reeds", "island.shrub", "island.willow", "island.birch", "island.tree"};

  std::vector<Style> styles;
  std::map<std::string, Float3> colours;
  std::map<std::string, float> numbers;      // each within ±10,000
  std::map<std::string, std::string> parts;  // model references
  std::vector<Tree> trees;
  std::map<std::string, std::string> traffic;  // model references
  std::vector<Bridge> bridges;
  std::map<std::string, Palette> palettes;

  bool operator==(const CityKit&) const = default;

  /// Throws MapDecodeError at the first fault.
  static CityKit read(ByteView bytes);
  static Style readStyle(const JSONValue& value, std::string_view path);
  static Tree readTree(const JSONValue& value, std::string_view path);
  static Bridge readBridge(const JSONValue& value, std::string_view path);

  /// The kit (none when its read failed) and its issues: a failed read, or
  /// each part and traffic model that is neither a library's nor in `models`.
  static std::pair<std::optional<CityKit>, std::vector<MapIssue>> check(ByteView bytes,
                                                                        const std::set<std::string>& models);

  /// The named colour, or mid grey (0x808080 in linear light).
  Float3 c(std::string_view name) const;
  Float3 c(std::string_view name, float scale) const;
  float n(std::string_view name, float defaultValue) const;
  /// The style at `index` held to the list; none when there are no styles.
  std::optional<Style> style(std::int64_t index) const;
};

}  // namespace rivok
