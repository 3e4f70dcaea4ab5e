#include "RivokCore/Books/ForestBook.hpp"

#include <algorithm>

#include "RivokCore/Models/BookFrame.hpp"
#include "RivokCore/Models/MapProps.hpp"
#include "RivokCore/Models/ModelMaterials.hpp"
#include "RivokCore/Text/Identifiers.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"

namespace rivok {

namespace {

constexpr std::size_t kForestMostPicks = 32;

std::string forestSpan(double lo, double hi) {
  return JSONValue::canonicalNumber(lo) + "–" + JSONValue::canonicalNumber(hi);
}

std::string forestNotAPlant(const std::string& name) {
  return "“" + name + "” isn't one of plants";
}

const std::string kForestPickShape = "expected [\"plant\", weight]";

/// A whole number, 1 by default: "tufts is 1–6".
std::int64_t forestWhole(JSONFields& fields, std::string_view key, std::int64_t lo, std::int64_t hi) {
  const std::optional<JSONValue> value = fields.value(key);
  if (!value) return 1;
  const std::int64_t whole = JSONValue::integer(*value, fields.at(key));
  if (whole < lo || whole > hi) {
    throw MapDecodeError(fields.at(key), std::string(key) + " is " +
                                             forestSpan(static_cast<double>(lo), static_cast<double>(hi)));
  }
  return whole;
}

/// An optional ranged number that is none when absent.
std::optional<float> forestOptNumber(JSONFields& fields, std::string_view key, double lo, double hi) {
  if (!fields.value(key)) return std::nullopt;
  return ForestBook::readNumber(fields, key, 0, true, lo, hi);
}

ForestBook::Contact forestContact(const JSONValue& value, std::string_view path) {
  JSONFields fields(value, path);
  ForestBook::Contact contact;
  contact.strength = ForestBook::readNumber(fields, "strength", 0, true, 0, 1);
  contact.size = ForestBook::readNumber(fields, "size", 0, true, 0.2, 4);
  contact.most = ForestBook::readNumber(fields, "most", 1, false, 0.1, 10);
  contact.below = ForestBook::readNumber(fields, "below", 1.5f, false, 0.1, 10);
  ForestBook::refuseUnknownKeys(fields, "strength, size, most, below");
  return contact;
}

ForestBook::Ground forestGround(const JSONValue& value, std::string_view path,
                                const ForestBook::Plants& plants) {
  JSONFields fields(value, path);
  ForestBook::Ground ground;
  ground.reach = ForestBook::readNumber(fields, "reach", 0, true, 0, 200);
  ground.spacing = ForestBook::readNumber(fields, "spacing", 0, true, 0.5, 20);
  ground.fill = ForestBook::readNumber(fields, "fill", 0, true, 0, 1);
  ground.fade = ForestBook::readNumber(fields, "fade", 0, false, 0, 1);
  ground.grass = ForestBook::readPickList(fields, "grass", false, plants);
  ground.shade = ForestBook::readPickList(fields, "shade", true, plants);
  ground.size = ForestBook::readRange(fields, "size", {0.8f, 1.2f}, false, 0.05, 5);
  ground.tone = ForestBook::readRange(fields, "tone", {0.85f, 1.15f}, false, 0.2, 2);
  ground.clumps = ForestBook::readNumber(fields, "clumps", 0, false, 0, 100);
  ground.tufts = forestWhole(fields, "tufts", 1, 6);
  if (const std::optional<JSONValue> flowersValue = fields.value("flowers")) {
    JSONFields flowerFields(*flowersValue, fields.at("flowers"));
    ForestBook::Flowers flowers;
    flowers.palettes = ForestBook::readPalettes(flowerFields);
    flowers.stems = forestWhole(flowerFields, "stems", 1, 8);
    flowers.plant = ForestBook::readPlantName(flowerFields, "plant", plants);
    flowers.drifts = ForestBook::readNumber(flowerFields, "drifts", 0, true, 2, 500);
    flowers.cover = ForestBook::readNumber(flowerFields, "cover", 0, true, 0, 1);
    flowers.share = ForestBook::readNumber(flowerFields, "share", 0, true, 0, 1);
    ForestBook::refuseUnknownKeys(flowerFields, "plant, drifts, cover, share, stems, palettes");
    ground.flowers = std::move(flowers);
  }
  if (const std::optional<JSONValue> litterValue = fields.value("litter")) {
    JSONFields litterFields(*litterValue, fields.at("litter"));
    ForestBook::Litter litter;
    litter.reach = ForestBook::readNumber(litterFields, "reach", 0, true, 0, 500);
    litter.spacing = ForestBook::readNumber(litterFields, "spacing", 0, true, 1, 100);
    litter.fill = ForestBook::readNumber(litterFields, "fill", 0, true, 0, 1);
    litter.kinds = ForestBook::readPickList(litterFields, "kinds", false, plants);
    ForestBook::refuseUnknownKeys(litterFields, "reach, spacing, fill, kinds");
    ground.litter = std::move(litter);
  }
  if (const std::optional<JSONValue> contact = fields.value("contact")) {
    ground.contact = forestContact(*contact, fields.at("contact"));
  }
  ForestBook::refuseUnknownKeys(
      fields,
      "reach, spacing, fill, fade, grass, shade, size, tone, clumps, tufts, flowers, litter, contact");
  return ground;
}

const std::string& forestFlavourList() {
  static const std::string list = [] {
    std::string text;
    for (std::string_view flavour : ForestBook::flavours) {
      if (!text.empty()) text += ", ";
      text += flavour;
    }
    return text;
  }();
  return list;
}

bool forestIsFlavour(std::string_view key) {
  return std::find(ForestBook::flavours.begin(), ForestBook::flavours.end(), key) !=
         ForestBook::flavours.end();
}

}  // namespace

std::optional<std::string> ForestBook::Pick::choose(const std::vector<Pick>& picks, float r) {
  if (picks.empty()) return std::nullopt;
  float sum = 0;
  for (const Pick& pick : picks) sum += pick.weight;
  if (!(sum > 0)) return std::nullopt;
  float x = r * sum;
  for (const Pick& pick : picks) {
    x -= pick.weight;
    if (x < 0) return pick.name;
  }
  return picks.back().name;
}

float ForestBook::readNumber(JSONFields& fields, std::string_view key, float defaultValue, bool required,
                             double lo, double hi) {
  const std::optional<JSONValue> value = fields.value(key);
  if (!value) {
    if (required) fields.need(key);
    return defaultValue;
  }
  const double number = JSONValue::number(*value, fields.at(key));
  if (!(lo <= number && number <= hi)) {
    throw MapDecodeError(fields.at(key), std::string(key) + " is " + forestSpan(lo, hi));
  }
  return static_cast<float>(number);
}

ForestBook::Range ForestBook::readRange(JSONFields& fields, std::string_view key, Range defaultValue,
                                        bool required, double lo, double hi) {
  const std::optional<JSONValue> value = fields.value(key);
  if (!value) {
    if (required) fields.need(key);
    return defaultValue;
  }
  const JSONValue::Array* items = value->ifArray();
  std::optional<double> least;
  std::optional<double> most;
  if (items != nullptr && items->size() == 2) {
    least = (*items)[0].ifNumber();
    most = (*items)[1].ifNumber();
  }
  if (!least || !most || !(lo <= *least && *least <= *most && *most <= hi)) {
    throw MapDecodeError(fields.at(key),
                         std::string(key) + " is [least, most], within " + forestSpan(lo, hi));
  }
  return {static_cast<float>(*least), static_cast<float>(*most)};
}

std::vector<ForestBook::Pick> ForestBook::readPickList(JSONFields& fields, std::string_view key,
                                                       bool optional, const Plants& plants) {
  const std::optional<JSONValue> value = fields.value(key);
  if (!value) {
    if (!optional) fields.need(key);
    return {};
  }
  const std::string path = fields.at(key);
  std::vector<Pick> picks = JSONValue::list(
      *value, path,
      [&plants](const JSONValue& item, std::string_view at) { return readPick(item, at, plants); });
  if ((!optional && picks.empty()) || picks.size() > kForestMostPicks)
    throw MapDecodeError(path, "1–32 plants");
  return picks;
}

ForestBook::Pick ForestBook::readPick(const JSONValue& value, std::string_view path, const Plants& plants) {
  const JSONValue::Array& items = JSONValue::array(value, path);
  const std::string* name = items.size() == 2 ? items[0].ifString() : nullptr;
  const std::optional<double> weight = items.size() == 2 ? items[1].ifNumber() : std::nullopt;
  if (name == nullptr || !weight) throw MapDecodeError(std::string(path), kForestPickShape);
  checkPlant(*name, path, plants);
  if (!(*weight > 0 && *weight <= 1000))
    throw MapDecodeError(std::string(path), "a weight is over 0, at most 1,000");
  return {*name, static_cast<float>(*weight)};
}

std::vector<ForestBook::Pick> ForestBook::readPicks(JSONFields& fields, std::string_view key,
                                                    const Plants& plants) {
  const std::string path = fields.at(key);
  const JSONValue value = fields.need(key);
  std::vector<Pick> picks =
      JSONValue::list(value, path, [&plants](const JSONValue& item, std::string_view at) {
        const JSONValue::Array& items = JSONValue::array(item, at);
        const std::string* name = items.size() == 2 ? items[0].ifString() : nullptr;
        const std::optional<double> weight = items.size() == 2 ? items[1].ifNumber() : std::nullopt;
        if (name == nullptr || !weight || !(*weight > 0 && *weight <= 1000)) {
          throw MapDecodeError(std::string(at), kForestPickShape);
        }
        checkPlant(*name, at, plants);
        return Pick{*name, static_cast<float>(*weight)};
      });
  if (picks.empty() || picks.size() > kForestMostPicks) throw MapDecodeError(path, "1–32 plants");
  return picks;
}

std::string ForestBook::readPlantName(JSONFields& fields, std::string_view key, const Plants& plants) {
  return checkPlant(fields.string(key), fields.at(key), plants);
}

std::string ForestBook::checkPlant(const std::string& name, std::string_view path, const Plants& plants) {
  if (!plants.contains(name)) throw MapDecodeError(std::string(path), forestNotAPlant(name));
  return name;
}

std::vector<ForestBook::Palette> ForestBook::readPalettes(JSONFields& fields) {
  const std::string path = fields.at("palettes");
  const JSONValue value = fields.need("palettes");
  std::vector<Palette> palettes =
      JSONValue::list(value, path, [](const JSONValue& item, std::string_view at) {
        Palette palette = JSONValue::list(item, at, [](const JSONValue& colour, std::string_view colourAt) {
          const std::string* text = colour.ifString();
          const std::optional<Float3> linear = text != nullptr ? ModelMaterials::colour(*text) : std::nullopt;
          if (!linear) throw MapDecodeError(std::string(colourAt), "a colour is \"#rrggbb\"");
          return *linear;
        });
        if (palette.empty() || palette.size() > 16)
          throw MapDecodeError(std::string(at), "1–16 colours a palette");
        return palette;
      });
  if (palettes.empty() || palettes.size() > 32) throw MapDecodeError(path, "1–32 palettes");
  return palettes;
}

void ForestBook::refuseUnknownKeys(const JSONFields& fields, std::string_view keys) {
  const std::vector<std::string> unknown = fields.unknownKeys();
  if (unknown.empty()) return;
  throw MapDecodeError(fields.at(unknown.front()), "isn't one of its fields (" + std::string(keys) + ")");
}

ForestBook::Plant ForestBook::readPlant(const std::string& name, const JSONValue& value) {
  const std::string path = "plants." + name;
  if (!isLowercaseSlug(name)) throw MapDecodeError(path, "a plant's name is 1–64 of a–z 0–9 - _");
  JSONFields fields(value, path);
  Plant plant;
  plant.model = fields.string("model");
  if (!MapProps::validRef(plant.model)) {
    throw MapDecodeError(fields.at("model"), "a model is its name (\"forest-beech\") or \"base:<name>\"");
  }
  plant.or_ = fields.optString("or");
  if (plant.or_ && !MapProps::validRef(*plant.or_)) {
    throw MapDecodeError(fields.at("or"), "a model is its name (\"broadleaf-tree\") or \"base:<name>\"");
  }
  if (const std::optional<JSONValue> height = fields.value("height")) {
    const double metres = JSONValue::number(*height, fields.at("height"));
    if (!(metres >= 0.05 && metres <= 120)) throw MapDecodeError(fields.at("height"), "height is 0.05–120 m");
    plant.height = static_cast<float>(metres);
  }
  BookFrame::refuseUnknownKeys(fields, "a plant", {"model", "or", "height"});
  return plant;
}

ForestBook::Stand ForestBook::readStand(const JSONValue& value, std::string_view path, const Plants& plants) {
  JSONFields fields(value, path);
  Stand stand;
  stand.share = readNumber(fields, "share", 0, true, 0.001, 1000);
  stand.spacing = forestOptNumber(fields, "spacing", 2, 100);
  stand.trees = readPickList(fields, "trees", false, plants);
  stand.under = readPickList(fields, "under", false, plants);
  refuseUnknownKeys(fields, "share, trees, under, spacing");
  return stand;
}

std::vector<ForestBook::Stand> ForestBook::readStands(JSONFields& fields, std::string_view key,
                                                      const Plants& plants) {
  const std::string path = fields.at(key);
  std::vector<Stand> stands = fields.list(
      key, [&plants](const JSONValue& item, std::string_view at) { return readStand(item, at, plants); });
  if (stands.empty() || stands.size() > 16) throw MapDecodeError(path, "1–16 kinds of stand");
  return stands;
}

std::vector<ForestBook::Age> ForestBook::readAges(JSONFields& fields, std::string_view key) {
  const std::string path = fields.at(key);
  std::vector<Age> ages = fields.list(key, [](const JSONValue& item, std::string_view at) {
    JSONFields ageFields(item, at);
    Age age;
    age.share = readNumber(ageFields, "share", 0, true, 0.001, 1000);
    age.size = readRange(ageFields, "size", {}, true, 0.05, 3);
    refuseUnknownKeys(ageFields, "share, size");
    return age;
  });
  if (ages.empty() || ages.size() > 8) throw MapDecodeError(path, "1–8 age groups");
  return ages;
}

std::optional<ForestBook::Fringe> ForestBook::readFringe(std::string_view key, bool above, JSONFields& fields,
                                                         const Plants& plants) {
  const std::optional<JSONValue> value = fields.value(key);
  if (!value) return std::nullopt;
  JSONFields band(*value, fields.at(key));
  Fringe fringe;
  fringe.reach = readNumber(band, "reach", 0, true, 0, 500);
  fringe.share = readNumber(band, "share", 0, true, 0, 1);
  fringe.trees = readPickList(band, "trees", false, plants);
  if (above) {
    fringe.above = readNumber(band, "above", 0, false, 0, 100);
    refuseUnknownKeys(band, "reach, share, trees, above");
  } else {
    refuseUnknownKeys(band, "reach, share, trees");
  }
  return fringe;
}

ForestBook::Forest ForestBook::readForest(const JSONValue& value, std::string_view path,
                                          const Plants& plants) {
  JSONFields fields(value, path);
  Forest forest;
  {
    JSONFields stands(fields.need("stands"), fields.at("stands"));
    forest.standSize = readNumber(stands, "size", 0, true, 20, 5000);
    forest.standBlend = readNumber(stands, "blend", 0, false, 0, 500);
    forest.stands = readStands(stands, "kinds", plants);
    refuseUnknownKeys(stands, "size, blend, kinds");
  }
  {
    JSONFields canopy(fields.need("canopy"), fields.at("canopy"));
    Canopy& c = forest.canopy;
    c.spacing = readNumber(canopy, "spacing", 0, true, 2, 100);
    c.clumps = readNumber(canopy, "clumps", 0, true, 10, 5000);
    c.open = readNumber(canopy, "open", 0, true, -1, 1);
    c.closed = readNumber(canopy, "closed", 0, true, -1, 1);
    c.fill = readNumber(canopy, "fill", 0, true, 0, 1);
    c.far = readNumber(canopy, "far", 0.7f, false, 0, 1);
    c.steep = readNumber(canopy, "steep", 0.45f, false, 0, 1);
    if (!(c.open < c.closed)) throw MapDecodeError(canopy.at("open"), "open is below closed");
    refuseUnknownKeys(canopy, "spacing, clumps, open, closed, fill, far, steep");
  }
  forest.ages = readAges(fields, "ages");
  if (const std::optional<JSONValue> snagsValue = fields.value("snags")) {
    JSONFields snagFields(*snagsValue, fields.at("snags"));
    Snags snags;
    snags.plant = readPlantName(snagFields, "plant", plants);
    snags.share = readNumber(snagFields, "share", 0, true, 0, 1);
    snags.size = readRange(snagFields, "size", {1, 1}, false, 0.05, 3);
    refuseUnknownKeys(snagFields, "plant, share, size");
    forest.snags = std::move(snags);
  }
  forest.edges = readFringe("edges", false, fields, plants);
  forest.water = readFringe("water", true, fields, plants);
  {
    JSONFields under(fields.need("understorey"), fields.at("understorey"));
    Understorey& u = forest.understorey;
    u.spacing = readNumber(under, "spacing", 0, true, 1, 50);
    u.fill = readNumber(under, "fill", 0, true, 0, 1);
    u.glades = readNumber(under, "glades", 0, true, 0, 1);
    u.size = readRange(under, "size", {0.75f, 1.25f}, false, 0.05, 5);
    refuseUnknownKeys(under, "spacing, fill, glades, size");
  }
  {
    JSONFields road(fields.need("roadside"), fields.at("roadside"));
    Roadside& r = forest.roadside;
    {
      JSONFields lean(road.need("lean"), road.at("lean"));
      r.lean.reach = readNumber(lean, "reach", 0, true, 0, 100);
      r.lean.share = readNumber(lean, "share", 0, true, 0, 1);
      r.lean.angle = readRange(lean, "angle", {}, true, 0, 30);
      refuseUnknownKeys(lean, "reach, share, angle");
    }
    r.verge = readRange(road, "verge", {}, true, 0, 50);
    r.shrubs = readRange(road, "shrubs", {}, true, 0, 100);
    r.fill = readNumber(road, "fill", 0, true, 0, 1);
    r.trees = readNumber(road, "trees", 0, true, 0, 100);
    refuseUnknownKeys(road, "verge, shrubs, fill, trees, lean");
  }
  forest.ground = forestGround(fields.need("ground"), fields.at("ground"), plants);
  refuseUnknownKeys(fields, "stands, canopy, ages, snags, edges, water, understorey, roadside, ground");
  return forest;
}

ForestBook::Bloom ForestBook::readBloom(const JSONValue& value, std::string_view path, const Plants& plants) {
  JSONFields fields(value, path);
  Bloom bloom;
  bloom.plant = checkPlant(fields.string("plant"), fields.at("plant"), plants);
  bloom.weight = readNumber(fields, "weight", 1, false, 0.001, 1000);
  bloom.palettes = readPalettes(fields);
  refuseUnknownKeys(fields, "plant, weight, palettes");
  return bloom;
}

std::vector<ForestBook::Bloom> ForestBook::readBlooms(JSONFields& fields, std::string_view key,
                                                      const Plants& plants) {
  const std::string path = fields.at(key);
  std::vector<Bloom> blooms = fields.list(
      key, [&plants](const JSONValue& item, std::string_view at) { return readBloom(item, at, plants); });
  if (blooms.empty() || blooms.size() > 16) throw MapDecodeError(path, "1–16 kinds");
  return blooms;
}

ForestBook::Meadow ForestBook::readMeadow(const JSONValue& value, std::string_view path,
                                          const Plants& plants) {
  JSONFields fields(value, path);
  Meadow meadow;
  meadow.reach = readNumber(fields, "reach", 0, true, 1, 200);
  meadow.from = readNumber(fields, "from", 1.2f, false, 0, 50);
  meadow.spacing = readNumber(fields, "spacing", 0, true, 0.4, 20);
  meadow.fill = readNumber(fields, "fill", 0, true, 0, 1);
  meadow.fade = readNumber(fields, "fade", 0, false, 0, 1);
  meadow.grass = readPicks(fields, "grass", plants);
  meadow.size = readRange(fields, "size", {0.8f, 1.2f}, false, 0.05, 5);
  meadow.tone = readRange(fields, "tone", {0.85f, 1.15f}, false, 0.2, 2);
  meadow.clumps = readNumber(fields, "clumps", 0, false, 0, 100);
  meadow.tufts = forestWhole(fields, "tufts", 1, 6);
  {
    JSONFields flowers(fields.need("flowers"), fields.at("flowers"));
    meadow.blooms = readBlooms(flowers, "kinds", plants);
    meadow.stems = forestWhole(flowers, "stems", 1, 8);
    meadow.drifts = readNumber(flowers, "drifts", 0, true, 2, 500);
    meadow.cover = readNumber(flowers, "cover", 0, true, 0, 1);
    meadow.share = readNumber(flowers, "share", 0, true, 0, 1);
    meadow.dotted = readNumber(flowers, "dotted", 0, false, 0, 1);
    refuseUnknownKeys(flowers, "drifts, cover, share, stems, dotted, kinds");
  }
  if (const std::optional<JSONValue> contact = fields.value("contact")) {
    meadow.contact = forestContact(*contact, fields.at("contact"));
  }
  refuseUnknownKeys(fields,
                    "reach, from, spacing, fill, fade, grass, size, tone, clumps, tufts, flowers, contact");
  return meadow;
}

ForestBook ForestBook::read(ByteView bytes) {
  const JSONValue root =
      BookFrame::tree(bytes, fileName, maxBytes, {.depth = 12, .values = 50'000, .stringBytes = 256});
  JSONFields fields(root, "");
  const JSONValue plantsValue = fields.need("plants");
  const JSONObject* plantEntries = plantsValue.ifObject();
  if (plantEntries == nullptr || plantEntries->empty() || plantEntries->size() > 128) {
    throw MapDecodeError("plants", "expected 1–128 plants { \"name\": { \"model\": … } }");
  }
  const std::string flavourShape = "expected { \"temperate\": { … }, … }";
  const JSONValue forestsValue = fields.need("forests");
  const JSONObject* forestEntries = forestsValue.ifObject();
  if (forestEntries == nullptr || forestEntries->empty()) throw MapDecodeError("forests", flavourShape);
  const std::optional<JSONValue> meadowsValue = fields.value("meadows");
  const JSONObject* meadowEntries = meadowsValue ? meadowsValue->ifObject() : nullptr;
  if (meadowsValue && meadowEntries == nullptr) throw MapDecodeError("meadows", flavourShape);
  BookFrame::refuseUnknownKeys(fields, fileName, {"plants", "forests", "meadows"});

  ForestBook book;
  for (const auto& [name, value] : *plantEntries) book.plants.emplace(name, readPlant(name, value));
  for (const auto& [flavour, value] : *forestEntries) {
    const std::string path = "forests." + flavour;
    if (!forestIsFlavour(flavour))
      throw MapDecodeError(path, "a forest is for a flavour: " + forestFlavourList());
    book.forests.emplace(flavour, readForest(value, path, book.plants));
  }
  if (meadowEntries != nullptr) {
    for (const auto& [flavour, value] : *meadowEntries) {
      const std::string path = "meadows." + flavour;
      if (!forestIsFlavour(flavour))
        throw MapDecodeError(path, "a meadow is for a flavour: " + forestFlavourList());
      book.meadows.emplace(flavour, readMeadow(value, path, book.plants));
    }
  }
  return book;
}

}  // namespace rivok
