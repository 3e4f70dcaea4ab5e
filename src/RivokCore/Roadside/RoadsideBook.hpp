#pragma once

// A map's roadside book ("roadside.json"): the roadside scenes (props drawn
// from the map's scenes/ files), the card decks that say how often each scene
// is drawn in a country, and where scenes go (spacing by country, village
// edges, junctions, summits, bridgeheads, far detail). Its lookups pick the
// deck and the variant of a scene for a place on the road.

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
#include "RivokCore/Vocabulary/WorldChoices.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Math/Double2.hpp"
#include "RivokPlatform/Math/Float3.hpp"
#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

class JSONFields;
class JSONValue;

struct RoadsideBook {
  enum class Side { either, sea, inland, uphill, downhill };
  enum class Water { sea, lake };

  /// A closed range of metres.
  struct Range {
    double least = 0;
    double most = 0;
    bool operator==(const Range&) const = default;
  };

  struct Line {
    double from = 0;
    double to = 0;
    double every = 1;
    double clear = 0;
    double margin = 0;
    double bend = 0;
    double block = 0;
    double climb = 0;
    double climbAt = 0;
    std::optional<Double2> end;
    bool operator==(const Line&) const = default;
  };

  struct Arms {
    /// A model of the map's models/ or "library:name".
    std::string model;
    double first = 0;
    double step = 0;
    std::int64_t most = 4;
    /// Tint material to its colours, linear RGB.
    std::map<std::string, std::vector<Float3>> tints;
    bool operator==(const Arms&) const = default;
  };

  struct Variant {
    /// Empty: any flavour.
    std::vector<std::string> flavours;
    /// Empty: any country.
    std::vector<Biome> biomes;
    /// None: snowy or not.
    std::optional<bool> snowy;
    /// Names of the map's scenes/<name>.json files, 1–64.
    std::vector<std::string> scenes;
    /// 1 or −1.
    double curve = 1;
    std::optional<Arms> arms;

    bool matches(std::string_view flavour, Biome biome, bool snowy) const;
    bool operator==(const Variant&) const = default;
  };

  struct Scene {
    double radius = 0;
    Range setback;
    double rise = 0;
    double step = 0;
    Side side = Side::either;
    bool anySide = false;
    bool beach = false;
    double straight = 0;
    bool big = false;
    std::optional<Water> water;
    std::optional<double> slopeAbove;
    std::optional<double> aboveRoad;
    double landmarks = 55;
    std::optional<Line> line;
    std::vector<Variant> variants;

    /// The first variant, in file order, that fits the place.
    const Variant* variant(std::string_view flavour, Biome biome, bool snowy) const;
    bool operator==(const Scene&) const = default;
  };

  /// A scene kind and how often it is drawn, 0–100.
  struct Card {
    std::string kind;
    std::int64_t often = 0;
    bool operator==(const Card&) const = default;
  };

  struct Deck {
    /// At least one.
    std::vector<Biome> biomes;
    /// Empty: any flavour.
    std::vector<std::string> flavours;
    std::optional<bool> snowy;
    std::vector<Card> big;
    std::vector<Card> small;

    bool matches(Biome biome, std::string_view flavour, bool snowy) const;
    bool operator==(const Deck&) const = default;
  };

  static constexpr std::string_view fileName = "roadside.json";
  static constexpr std::int64_t maxBytes = 1'048'576;

  std::map<std::string, Scene> scenes;
  std::vector<Deck> decks;
  /// Big, then small scenes' spacing in metres.
  std::map<Biome, std::pair<double, double>> spacing;
  /// Kind of village to the scene kinds of its edges.
  std::map<std::string, std::vector<std::string>> villageEdges;
  std::optional<std::string> junctions;
  std::optional<std::string> summits;
  std::optional<std::string> bridgeheads;
  double farDetail = 25;

  /// Throws MapDecodeError at the first fault.
  static RoadsideBook read(ByteView bytes);
  /// The book (none when it does not read) and the issues: a failed read, or
  /// the scene files it names that `scenes` (the map's scenes/ names) lacks.
  static std::pair<std::optional<RoadsideBook>, std::vector<MapIssue>> check(
      ByteView bytes, const std::set<std::string>& scenes);

  /// Every scene file that a variant names, once each.
  std::set<std::string> sceneFiles() const;
  /// The world's terrain flavours: "mediterranean", "alpine", "temperate", "other".
  static const std::set<std::string>& flavours();

  /// The first deck, in file order, that fits the place; none when none does.
  const Deck* deck(Biome biome, std::string_view flavour, bool snowy) const;

  static Scene readScene(const JSONValue& value, std::string_view path);
  static Range readSetback(const JSONValue& value, std::string_view path);
  static Variant readVariant(const JSONValue& value, std::string_view path);
  static Deck readDeck(const JSONValue& value, std::string_view path, const std::set<std::string>& scenes);
  static Card readCard(const JSONValue& value, std::string_view path, const std::set<std::string>& scenes);
  static Biome readBiome(std::string_view text, std::string_view path);
  static std::vector<std::string> readFlavours(JSONFields& fields, std::string_view key);
  /// A required number of 0 to `max`.
  static double readRange(JSONFields& fields, std::string_view key, double max);

  bool operator==(const RoadsideBook&) const = default;
};

template <>
struct EnumTraits<RoadsideBook::Side> {
  static constexpr auto table = std::to_array<EnumEntry<RoadsideBook::Side>>({
      {RoadsideBook::Side::either, "either"},
      {RoadsideBook::Side::sea, "sea"},
      {RoadsideBook::Side::inland, "inland"},
      {RoadsideBook::Side::uphill, "uphill"},
      {RoadsideBook::Side::downhill, "downhill"},
  });
};
static_assert(enumTableIsValid<RoadsideBook::Side>());

template <>
struct EnumTraits<RoadsideBook::Water> {
  static constexpr auto table = std::to_array<EnumEntry<RoadsideBook::Water>>({
      {RoadsideBook::Water::sea, "sea"},
      {RoadsideBook::Water::lake, "lake"},
  });
};
static_assert(enumTableIsValid<RoadsideBook::Water>());

}  // namespace rivok
