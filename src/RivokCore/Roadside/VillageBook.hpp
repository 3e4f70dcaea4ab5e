#pragma once

// How the villages along a map's roads are dressed (villages.json; the
// application's own houses.json has the same form): house styles and which
// village or region takes which, kinds of village with the house models of
// their zones, the scenes of village squares, shop signs and scene signs, and
// the look of towns. Colours are packed 0xRRGGBB values as the file writes
// them; the dressing decodes them when it paints.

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
#include "RivokPlatform/Math/Double2.hpp"

namespace rivok {

class JSONValue;

struct VillageBook {
  /// One building material of a style with the colours it comes in.
  struct Skin {
    std::string material;                // one of ModelMaterials::buildMaterials
    std::vector<std::uint32_t> colours;  // 1–64

    bool operator==(const Skin&) const = default;
  };

  /// What the houses of a village are built of and how they are finished.
  struct Style {
    struct Pitch {
      double lowest = 0;
      double highest = 0;
      bool operator==(const Pitch&) const = default;
    };

    std::vector<Skin> walls;  // 1–16
    std::vector<Skin> odd;    // 0–16: the materials of the odd house
    double oddChance = 0;
    std::vector<Skin> roofs;  // 1–16
    Skin flat;
    std::optional<Skin> socle;
    double socleChance = 0;
    std::vector<std::uint32_t> shutters;  // 0–64
    std::vector<std::uint32_t> trim;      // 1–64
    bool surrounds = false;
    std::vector<std::string> forms;  // 1–8 of "hip", "gable", "flat"
    Pitch pitch;                     // 0 ≤ lowest ≤ highest ≤ 3
    double eaves = 0;                // metres, 0–3
    std::optional<Skin> chimney;
    std::string roof;  // a roof's name, such as "low" or "steep"

    bool operator==(const Style&) const = default;
  };

  /// One choice of houses for a zone of a village.
  struct Choice {
    double share = 0;                   // chance, 0–1, that a matching plot takes one of these houses
    std::vector<std::string> houses{};  // 1–16 model references
    bool shop = false;
    std::vector<std::string> walls{};  // building materials; empty matches any

    bool operator==(const Choice&) const = default;
  };

  /// A kind of village.
  struct Kind {
    std::vector<Choice> core;
    std::vector<Choice> inner;
    std::vector<Choice> edge;
    std::vector<std::string> shops;  // shop names, each 1–32 characters
    std::optional<std::string> lamp;
    std::optional<std::string> kerb;
    bool bunting = true;
    std::optional<std::string> lane;  // "wall" or "fence"
    std::optional<std::string> square;
    bool pier = false;
    bool jetties = false;
    bool quay = false;
    bool boats = false;
    std::vector<std::string> cars;  // up to 16 model references
    std::optional<std::string> light;
    bool streetLife = true;
    bool flowers = true;
    bool washing = true;

    bool operator==(const Kind&) const = default;
  };

  /// The shop sign that a house model carries.
  struct Shop {
    Double3 sign{};
    Double2 size{};  // metres, up to 20 × 5
    std::optional<Double2> table;
    std::uint32_t fill = 0x2A2A2A;
    std::map<std::string, std::uint32_t> fills;  // by the house's wall material
    std::uint32_t text = 0xF4EFE2;

    bool operator==(const Shop&) const = default;
  };

  /// A sign set up in a scene.
  struct Sign {
    std::string text{};  // 1–32 characters
    std::optional<std::string> sub{};
    Double3 at{};
    double yaw = 0;
    Double2 size{};  // metres, up to 30 × 10
    std::uint32_t fill = 0x2A2A2A;
    std::uint32_t ink = 0xFFFFFF;
    bool neon = false;

    bool operator==(const Sign&) const = default;
  };

  /// The look of towns.
  struct Town {
    std::vector<std::uint32_t> colours;  // exactly six
    double below = 0;                    // metres, 0–500
    double pitched = 0;                  // share, 0–1
    double pitchedBelow = 0;             // metres, 0–500

    bool operator==(const Town&) const = default;
  };

  static constexpr std::string_view fileName = "villages.json";
  static constexpr std::int64_t maxBytes = 1'048'576;

  std::map<std::string, Style> styles;
  std::map<std::string, std::string> villageStyles;  // village name to style name
  std::map<std::string, std::string> regionStyles;   // region name to style name
  std::string otherwise;                             // empty: no fallback style
  std::optional<std::string> chalets;
  std::map<std::string, Kind> kinds;
  std::map<std::string, std::string> squares;      // village name to scene name
  std::map<std::string, Shop> shopSigns;           // by house model reference
  std::map<std::string, std::vector<Sign>> signs;  // by scene name
  std::optional<Town> town;

  bool operator==(const VillageBook&) const = default;

  /// The style of a village's houses: the village's own, else its region's,
  /// else the fallback; a name of a style the book lacks is passed over. Null
  /// when none applies; the pointer lives as long as the book.
  const Style* style(const std::optional<std::string>& village,
                     const std::optional<std::string>& region) const;

  /// Throws MapDecodeError at the first fault.
  static VillageBook read(ByteView bytes);
  /// The book (none when its read failed) and the issues: the read's fault,
  /// or one for each scene the book names that `scenes` lacks.
  static std::pair<std::optional<VillageBook>, std::vector<MapIssue>> check(
      ByteView bytes, const std::set<std::string>& scenes);

  // The readers of one value each, at `path`; each throws MapDecodeError.
  static Kind readKind(const JSONValue& value, std::string_view path);
  static std::vector<Choice> readChoices(const JSONValue& value, std::string_view path);
  static Choice readChoice(const JSONValue& value, std::string_view path);
  static Sign readSign(const JSONValue& value, std::string_view path);
  static Style readStyle(const JSONValue& value, std::string_view path);
  static Skin readMaterial(const JSONValue& value, std::string_view path);
  static std::uint32_t readColour(const JSONValue& value, std::string_view path);
  /// 1–64 colours.
  static std::vector<std::uint32_t> readColours(const JSONValue& value, std::string_view path);
  /// A "villages" or "regions" map of "styleOf": names to styles already read.
  static std::map<std::string, std::string> readStyleMap(const JSONValue& value, std::string_view path,
                                                         const std::map<std::string, Style>& styles);
};

}  // namespace rivok
