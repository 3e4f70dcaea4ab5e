#include "RivokCore/Roadside/RoadsideBook.hpp"

#include <algorithm>
#include <cmath>

#include "RivokCore/Maps/MapFile.hpp"
#include "RivokCore/Models/BookFrame.hpp"
#include "RivokCore/Models/MapProps.hpp"
#include "RivokCore/Models/ModelMaterials.hpp"
#include "RivokCore/Text/Identifiers.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok {

namespace {

std::string notASceneKind(const std::string& name) {
  return "“" + name + "” isn't one of the scenes";
}

/// A present text that must name one of the book's scenes.
std::optional<std::string> roadsideSceneRef(JSONFields& fields, std::string_view key,
                                            const std::set<std::string>& scenes) {
  std::optional<std::string> kind = fields.optString(key);
  if (kind && !scenes.contains(*kind)) throw MapDecodeError(fields.at(key), notASceneKind(*kind));
  return kind;
}

std::optional<bool> roadsideSnowy(JSONFields& fields) {
  const std::optional<JSONValue> value = fields.value("snowy");
  if (!value) return std::nullopt;
  return JSONValue::boolean(*value, fields.at("snowy"));
}

/// A number with a default that must lie in [lo, hi].
double roadsideNumber(JSONFields& fields, std::string_view key, double defaultValue, double lo, double hi,
                      const char* message) {
  const double value = fields.number(key, defaultValue);
  if (!(value >= lo && value <= hi)) throw MapDecodeError(fields.at(key), message);
  return value;
}

RoadsideBook::Line readRoadsideLine(const JSONValue& value, std::string_view path) {
  JSONFields fields(value, path);
  RoadsideBook::Line line;
  line.from = RoadsideBook::readRange(fields, "from", 2000);
  line.to = RoadsideBook::readRange(fields, "to", 2000);
  line.every = RoadsideBook::readRange(fields, "every", 500);
  line.clear = RoadsideBook::readRange(fields, "clear", 500);
  line.margin = RoadsideBook::readRange(fields, "margin", 500);
  line.bend = fields.number("bend", 0);
  line.block = fields.number("block", 0);
  line.climb = fields.number("climb", 0);
  line.climbAt = fields.number("climbAt", 0);
  if (const std::optional<JSONValue> end = fields.value("end"))
    line.end = JSONValue::point(*end, fields.at("end"));
  const bool sound = line.every >= 1 && line.from <= line.to && line.bend >= 0 && line.bend <= 100'000 &&
                     line.block >= 0 && line.block <= 500 && line.climb >= -1000 && line.climb <= 1000 &&
                     line.climbAt >= 0 && line.climbAt <= 2000;
  if (!sound) {
    throw MapDecodeError(fields.at("every"),
                         "every at least 1 m, from up to to, bend 0–100,000, block 0–500, climbAt 0–2,000");
  }
  BookFrame::refuseUnknownKeys(
      fields, "a line",
      {"from", "to", "every", "clear", "margin", "bend", "block", "climb", "climbAt", "end"});
  return line;
}

Float3 readRoadsideColour(const JSONValue& value, std::string_view path) {
  const std::optional<Float3> colour = ModelMaterials::colour(JSONValue::string(value, path));
  if (!colour) throw MapDecodeError(std::string(path), "a colour is \"#rrggbb\"");
  return *colour;
}

RoadsideBook::Arms readRoadsideArms(const JSONValue& value, std::string_view path) {
  JSONFields fields(value, path);
  RoadsideBook::Arms arms;
  arms.model = JSONValue::string(fields.need("model"), fields.at("model"));
  if (!MapProps::validRef(arms.model))
    throw MapDecodeError(fields.at("model"), "a model is its name in models/ or \"base:<name>\"");
  arms.first = RoadsideBook::readRange(fields, "first", 50);
  arms.step = RoadsideBook::readRange(fields, "step", 10);
  arms.most = fields.optInteger("most").value_or(4);
  if (arms.most < 1 || arms.most > 8) throw MapDecodeError(fields.at("most"), "most is 1–8 arms");
  if (const std::optional<JSONValue> tints = fields.value("tints")) {
    const std::string tintsPath = fields.at("tints");
    const JSONObject* entries = tints->ifObject();
    if (entries == nullptr) throw MapDecodeError(tintsPath, "tints is { \"paint\": [\"#rrggbb\", …] }");
    for (const auto& [material, colours] : *entries) {
      const std::string at = tintsPath + "." + material;
      if (!ModelMaterials::isTint(material)) throw MapDecodeError(at, "only tint materials");
      arms.tints.emplace(material, JSONValue::list(colours, at, readRoadsideColour));
    }
  }
  BookFrame::refuseUnknownKeys(fields, "arms", {"model", "first", "step", "most", "tints"});
  return arms;
}

std::vector<Biome> readRoadsideBiomes(JSONFields& fields) {
  const std::vector<std::string> names = fields.strings("biome");
  std::vector<Biome> biomes;
  biomes.reserve(names.size());
  for (std::size_t j = 0; j < names.size(); ++j)
    biomes.push_back(RoadsideBook::readBiome(names[j], JSONValue::elementPath(fields.at("biome"), j)));
  return biomes;
}

template <class Item>
bool roadsideAllows(const std::vector<Item>& items, const Item& item) {
  return items.empty() || std::find(items.begin(), items.end(), item) != items.end();
}

}  // namespace

const std::set<std::string>& RoadsideBook::flavours() {
  static const std::set<std::string> names{"mediterranean", "alpine", "temperate", "other"};
  return names;
}

std::set<std::string> RoadsideBook::sceneFiles() const {
  std::set<std::string> files;
  for (const auto& [kind, scene] : scenes) {
    for (const Variant& variant : scene.variants) files.insert(variant.scenes.begin(), variant.scenes.end());
  }
  return files;
}

double RoadsideBook::readRange(JSONFields& fields, std::string_view key, double max) {
  const double value = JSONValue::number(fields.need(key), fields.at(key));
  if (!(value >= 0 && value <= max)) throw MapDecodeError(fields.at(key), "0–" + formatShortest(max));
  return value;
}

RoadsideBook::Range RoadsideBook::readSetback(const JSONValue& value, std::string_view path) {
  const Double2 pair = JSONValue::point(value, path);
  if (!(std::isfinite(pair.x) && pair.x >= 0 && pair.x <= pair.y && pair.y <= 1000))
    throw MapDecodeError(std::string(path), "[least, most] metres, 0–1,000");
  return {pair.x, pair.y};
}

Biome RoadsideBook::readBiome(std::string_view text, std::string_view path) {
  if (const std::optional<Biome> biome = biomeFromFileName(text)) return *biome;
  std::string message = "a country is one of ";
  for (const Biome biome : allCases<Biome>()) {
    if (biome != Biome::coast) message += ", ";
    message += rivok::fileName(biome);
  }
  throw MapDecodeError(std::string(path), std::move(message));
}

std::vector<std::string> RoadsideBook::readFlavours(JSONFields& fields, std::string_view key) {
  std::vector<std::string> names = fields.strings(key);
  for (std::size_t j = 0; j < names.size(); ++j) {
    if (flavours().contains(names[j])) continue;
    std::string message = "a flavour is one of ";
    for (const std::string& flavour : flavours())  // a set: ascending
      message += (flavour == *flavours().begin() ? "" : ", ") + flavour;
    throw MapDecodeError(JSONValue::elementPath(fields.at(key), j), std::move(message));
  }
  return names;
}

RoadsideBook::Variant RoadsideBook::readVariant(const JSONValue& value, std::string_view path) {
  JSONFields fields(value, path);
  Variant variant;
  variant.flavours = readFlavours(fields, "flavour");
  variant.biomes = readRoadsideBiomes(fields);
  variant.snowy = roadsideSnowy(fields);
  variant.scenes = fields.strings("scenes");
  if (variant.scenes.empty() || variant.scenes.size() > 64 ||
      !std::all_of(variant.scenes.begin(), variant.scenes.end(),
                   [](const std::string& name) { return isLowercaseSlug(name); })) {
    throw MapDecodeError(fields.at("scenes"), "1–64 scenes, each its name in scenes/");
  }
  variant.curve = fields.number("curve", 1);
  if (variant.curve != 1 && variant.curve != -1) throw MapDecodeError(fields.at("curve"), "curve is 1 or -1");
  if (const std::optional<JSONValue> arms = fields.value("arms"))
    variant.arms = readRoadsideArms(*arms, fields.at("arms"));
  BookFrame::refuseUnknownKeys(fields, "a variant", {"flavour", "biome", "snowy", "scenes", "curve", "arms"});
  return variant;
}

RoadsideBook::Scene RoadsideBook::readScene(const JSONValue& value, std::string_view path) {
  JSONFields fields(value, path);
  Scene scene;
  scene.radius = readRange(fields, "radius", 200);
  if (!(scene.radius > 0.1)) throw MapDecodeError(fields.at("radius"), "radius is 0.1–200 m");
  scene.setback = readSetback(fields.need("setback"), fields.at("setback"));
  scene.rise = readRange(fields, "rise", 1000);
  scene.step = readRange(fields, "step", 1000);
  if (const std::optional<std::string> side = fields.optString("side")) {
    const std::optional<Side> known = enumFromRaw<Side>(*side);
    if (!known) throw MapDecodeError(fields.at("side"), "side is either, sea, inland, uphill or downhill");
    scene.side = *known;
  }
  scene.anySide = fields.boolean("anySide", false);
  scene.beach = fields.boolean("beach", false);
  scene.straight = roadsideNumber(fields, "straight", 0, 0, 200, "straight is 0–200 m");
  scene.big = fields.boolean("big", false);
  if (const std::optional<std::string> water = fields.optString("water")) {
    scene.water = enumFromRaw<Water>(*water);
    if (!scene.water) throw MapDecodeError(fields.at("water"), "water is sea or lake");
  }
  if (const std::optional<JSONValue> slope = fields.value("slopeAbove"))
    scene.slopeAbove = JSONValue::number(*slope, fields.at("slopeAbove"));
  if (const std::optional<JSONValue> above = fields.value("aboveRoad"))
    scene.aboveRoad = JSONValue::number(*above, fields.at("aboveRoad"));
  scene.landmarks = roadsideNumber(fields, "landmarks", 55, 0, 5000, "landmarks is 0–5,000 m");
  if (const std::optional<JSONValue> line = fields.value("line"))
    scene.line = readRoadsideLine(*line, fields.at("line"));
  scene.variants = JSONValue::list(fields.need("variants"), fields.at("variants"), readVariant);
  if (scene.variants.empty() || scene.variants.size() > 64)
    throw MapDecodeError(fields.at("variants"), "1–64 variants");
  BookFrame::refuseUnknownKeys(fields, "a scene",
                               {"radius", "setback", "rise", "step", "side", "anySide", "beach", "straight",
                                "big", "water", "slopeAbove", "aboveRoad", "landmarks", "line", "variants"});
  return scene;
}

RoadsideBook::Card RoadsideBook::readCard(const JSONValue& value, std::string_view path,
                                          const std::set<std::string>& scenes) {
  const JSONValue::Array& members = JSONValue::array(value, path);
  if (members.size() != 2) throw MapDecodeError(std::string(path), "a card is [\"kind\", how often]");
  const std::string kindPath = JSONValue::elementPath(path, 0);
  const std::string oftenPath = JSONValue::elementPath(path, 1);
  Card card;
  card.kind = JSONValue::string(members[0], kindPath);
  card.often = JSONValue::integer(members[1], oftenPath);
  if (!scenes.contains(card.kind)) throw MapDecodeError(kindPath, notASceneKind(card.kind));
  if (card.often < 0 || card.often > 100) throw MapDecodeError(oftenPath, "how often is 0–100");
  return card;
}

RoadsideBook::Deck RoadsideBook::readDeck(const JSONValue& value, std::string_view path,
                                          const std::set<std::string>& scenes) {
  JSONFields fields(value, path);
  Deck deck;
  deck.biomes = readRoadsideBiomes(fields);
  if (deck.biomes.empty()) throw MapDecodeError(fields.at("biome"), "a deck is for one or more countries");
  deck.flavours = readFlavours(fields, "flavour");
  deck.snowy = roadsideSnowy(fields);
  const auto card = [&scenes](const JSONValue& item, std::string_view at) {
    return readCard(item, at, scenes);
  };
  deck.big = fields.optList("big", card);
  deck.small = fields.optList("small", card);
  BookFrame::refuseUnknownKeys(fields, "a deck", {"biome", "flavour", "snowy", "big", "small"});
  return deck;
}

RoadsideBook RoadsideBook::read(ByteView bytes) {
  const JSONValue root =
      BookFrame::tree(bytes, fileName, maxBytes, {.depth = 10, .values = 100'000, .stringBytes = 256});
  JSONFields fields(root, "");
  RoadsideBook book;

  const JSONValue scenes = fields.need("scenes");
  const JSONObject* kinds = scenes.ifObject();
  if (kinds == nullptr) throw MapDecodeError("scenes", "expected { \"kind\": { … } }");
  if (kinds->size() > 256) throw MapDecodeError("scenes", "at most 256 kinds of scene");
  for (const auto& [kind, scene] : *kinds) {
    const std::string path = "scenes." + kind;
    if (!isLowercaseSlug(kind)) throw MapDecodeError(path, "a kind is a name (a–z 0–9 - _)");
    book.scenes.emplace(kind, readScene(scene, path));
  }
  std::set<std::string> sceneKinds;
  for (const auto& [kind, scene] : book.scenes) sceneKinds.insert(kind);

  if (const std::optional<JSONValue> decks = fields.value("decks")) {
    const JSONValue::Array& items = JSONValue::array(*decks, "decks");
    for (std::size_t i = 0; i < items.size(); ++i)
      book.decks.push_back(readDeck(items[i], JSONValue::elementPath("decks", i), sceneKinds));
  }

  if (const std::optional<JSONValue> spacing = fields.value("spacing")) {
    const JSONObject* countries = spacing->ifObject();
    if (countries == nullptr) throw MapDecodeError("spacing", "expected { \"country\": [big, small] }");
    for (const auto& [country, pair] : *countries) {
      const std::string path = "spacing." + country;
      const Double2 metres = JSONValue::point(pair, path);
      if (!(metres.x >= 10 && metres.x <= 100'000 && metres.y >= 10 && metres.y <= 100'000))
        throw MapDecodeError(path, "[big, small] metres, 10–100,000");
      book.spacing.emplace(readBiome(country, path), std::pair{metres.x, metres.y});
    }
  }

  if (const std::optional<JSONValue> edges = fields.value("villageEdges")) {
    const JSONObject* villages = edges->ifObject();
    if (villages == nullptr)
      throw MapDecodeError("villageEdges", "expected { \"kind of village\": [\"scene\", …] }");
    for (const auto& [village, list] : *villages) {
      const std::string path = "villageEdges." + village;
      // Every element is a text before any is looked up.
      const std::vector<std::string> names = JSONValue::list(
          list, path, [](const JSONValue& item, std::string_view at) { return JSONValue::string(item, at); });
      for (std::size_t k = 0; k < names.size(); ++k) {
        if (!sceneKinds.contains(names[k]))
          throw MapDecodeError(JSONValue::elementPath(path, k), notASceneKind(names[k]));
      }
      book.villageEdges.emplace(village, names);
    }
  }

  book.junctions = roadsideSceneRef(fields, "junctions", sceneKinds);
  book.summits = roadsideSceneRef(fields, "summits", sceneKinds);
  book.bridgeheads = roadsideSceneRef(fields, "bridgeheads", sceneKinds);
  book.farDetail = roadsideNumber(fields, "farDetail", 25, 0, 10'000, "farDetail is 0–10,000 m");
  BookFrame::refuseUnknownKeys(
      fields, "roadside.json",
      {"scenes", "decks", "spacing", "villageEdges", "junctions", "summits", "bridgeheads", "farDetail"});
  return book;
}

std::pair<std::optional<RoadsideBook>, std::vector<MapIssue>> RoadsideBook::check(
    ByteView bytes, const std::set<std::string>& scenes) {
  auto result = BookFrame::check(fileName, [&] { return read(bytes); });
  if (!result.first) return result;
  for (const std::string& name : result.first->sceneFiles()) {  // a set: ascending
    if (!scenes.contains(name))
      result.second.push_back(MapIssue::error("roadside.json", "“" + name + "” isn't in scenes/"));
  }
  return result;
}

// Lookups: linear scans in file order, the first fit wins.

bool RoadsideBook::Deck::matches(Biome biome, std::string_view flavour, bool snowy) const {
  // A deck fits only the countries it lists; the reader refuses one with none.
  return std::find(biomes.begin(), biomes.end(), biome) != biomes.end() &&
         roadsideAllows(flavours, std::string(flavour)) && (!this->snowy || *this->snowy == snowy);
}

const RoadsideBook::Deck* RoadsideBook::deck(Biome biome, std::string_view flavour, bool snowy) const {
  for (const Deck& candidate : decks) {
    if (candidate.matches(biome, flavour, snowy)) return &candidate;
  }
  return nullptr;
}

bool RoadsideBook::Variant::matches(std::string_view flavour, Biome biome, bool snowy) const {
  return roadsideAllows(flavours, std::string(flavour)) && roadsideAllows(biomes, biome) &&
         (!this->snowy || *this->snowy == snowy);
}

const RoadsideBook::Variant* RoadsideBook::Scene::variant(std::string_view flavour, Biome biome,
                                                          bool snowy) const {
  for (const Variant& candidate : variants) {
    if (candidate.matches(flavour, biome, snowy)) return &candidate;
  }
  return nullptr;
}

}  // namespace rivok
