#include "RivokCore/Roadside/VillageBook.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "RivokCore/Models/BookFrame.hpp"
#include "RivokCore/Models/MapProps.hpp"
#include "RivokCore/Models/ModelMaterials.hpp"
#include "RivokCore/Models/ModelVary.hpp"
#include "RivokCore/Text/Identifiers.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokPlatform/Locale/IcuLocale.hpp"

namespace rivok {

namespace {

using VillageColours = std::vector<std::uint32_t>;

constexpr const char* kVillageModelRef = "a model's name or \"library:name\"";

bool isVillageMaterial(std::string_view name) {
  const auto& names = ModelMaterials::buildMaterials;
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::string villageMaterialList() {
  std::string list;
  for (std::string_view name : ModelMaterials::buildMaterials) {
    if (!list.empty()) list += ", ";
    list += name;
  }
  return list;
}

std::string villageQuoted(std::string_view name) {
  return "“" + std::string(name) + "”";
}

std::string villageMemberPath(std::string_view path, std::string_view key) {
  return path.empty() ? std::string(key) : std::string(path) + "." + std::string(key);
}

/// An optional number in [lo, hi]; absent gives the default.
double villageNumber(JSONFields& fields, std::string_view key, double defaultValue, double lo, double hi,
                     const char* message) {
  const double value = fields.number(key, defaultValue);
  if (!(value >= lo && value <= hi)) throw MapDecodeError(fields.at(key), message);
  return value;
}

/// An optional model reference.
std::optional<std::string> villageModel(JSONFields& fields, std::string_view key) {
  std::optional<std::string> reference = fields.optString(key);
  if (reference && !MapProps::validRef(*reference)) throw MapDecodeError(fields.at(key), kVillageModelRef);
  return reference;
}

std::optional<std::uint32_t> villageOptColour(JSONFields& fields, std::string_view key) {
  const std::optional<JSONValue> value = fields.value(key);
  if (!value) return std::nullopt;
  return VillageBook::readColour(*value, fields.at(key));
}

/// A list of materials, read element by element, then capped at 16.
std::vector<VillageBook::Skin> villageSkins(const JSONValue& value, const std::string& path) {
  std::vector<VillageBook::Skin> skins = JSONValue::list(value, path, VillageBook::readMaterial);
  if (skins.size() > 16) throw MapDecodeError(path, "at most 16 materials");
  return skins;
}

VillageColours villageColourList(const JSONValue& value, std::string_view path) {
  return JSONValue::list(value, path, VillageBook::readColour);
}

/// The entries of an object that a book keys by name, or the message when
/// the value is no object or holds more than `most` entries.
const JSONObject& villageEntries(const JSONValue& value, std::string_view path, std::size_t least,
                                 std::size_t most, const char* message) {
  const JSONObject* entries = value.ifObject();
  if (entries == nullptr || entries->size() < least || entries->size() > most)
    throw MapDecodeError(std::string(path), message);
  return *entries;
}

VillageBook::Shop villageShop(const JSONValue& value, std::string_view path) {
  JSONFields fields(value, path);
  VillageBook::Shop shop;
  shop.sign = JSONValue::point3(fields.need("sign"), fields.at("sign"));
  shop.size = fields.point("size");
  if (!(shop.size.x > 0 && shop.size.x <= 20 && shop.size.y > 0 && shop.size.y <= 5))
    throw MapDecodeError(fields.at("size"), "[width, height], up to 20 × 5 m");
  if (const std::optional<JSONValue> table = fields.value("table"))
    shop.table = JSONValue::point(*table, fields.at("table"));
  shop.fill = villageOptColour(fields, "fill").value_or(shop.fill);
  shop.text = villageOptColour(fields, "text").value_or(shop.text);
  if (const std::optional<JSONValue> fills = fields.value("fills")) {
    const std::string fillsPath = fields.at("fills");
    const JSONObject* entries = fills->ifObject();
    if (entries == nullptr) throw MapDecodeError(fillsPath, "expected { \"material\": \"#rrggbb\" }");
    for (const auto& [material, colour] : *entries) {
      const std::string at = fillsPath + "." + material;
      if (!isVillageMaterial(material)) throw MapDecodeError(at, "a building material");
      shop.fills.emplace(material, VillageBook::readColour(colour, at));
    }
  }
  BookFrame::refuseUnknownKeys(fields, "a shop", {"sign", "size", "table", "fill", "fills", "text"});
  return shop;
}

VillageBook::Town villageTown(const JSONValue& value) {
  JSONFields fields(value, "town");
  VillageBook::Town town;
  town.colours = VillageBook::readColours(fields.need("colours"), fields.at("colours"));
  if (town.colours.size() != 6) throw MapDecodeError(fields.at("colours"), "six colours");
  town.below = fields.number("below");
  town.pitched = villageNumber(fields, "pitched", 0, 0, 1, "a share, 0–1");
  town.pitchedBelow = fields.number("pitchedBelow", 0);
  if (!(town.below >= 0 && town.below <= 500 && town.pitchedBelow >= 0 && town.pitchedBelow <= 500))
    throw MapDecodeError("town", "heights are 0–500 m");
  BookFrame::refuseUnknownKeys(fields, "the town", {"colours", "below", "pitched", "pitchedBelow"});
  return town;
}

/// "styleOf": the village and region maps and the fallback style.
void villageStyleOf(const JSONValue& value, VillageBook& book) {
  JSONFields fields(value, "styleOf");
  if (const std::optional<JSONValue> villages = fields.value("villages"))
    book.villageStyles = VillageBook::readStyleMap(*villages, fields.at("villages"), book.styles);
  if (const std::optional<JSONValue> regions = fields.value("regions"))
    book.regionStyles = VillageBook::readStyleMap(*regions, fields.at("regions"), book.styles);
  book.otherwise = fields.optString("otherwise").value_or("");
  if (!book.otherwise.empty() && !book.styles.contains(book.otherwise))
    throw MapDecodeError(fields.at("otherwise"), villageQuoted(book.otherwise) + " isn't one of the styles");
  BookFrame::refuseUnknownKeys(fields, "styleOf", {"villages", "regions", "otherwise"});
}

}  // namespace

std::uint32_t VillageBook::readColour(const JSONValue& value, std::string_view path) {
  const std::string text = JSONValue::string(value, path);
  // The same texts the model materials take as colours: "#" and six hex digits.
  if (!ModelMaterials::colour(text)) throw MapDecodeError(std::string(path), "a colour is \"#rrggbb\"");
  std::uint32_t colour = 0;
  for (char c : std::string_view(text).substr(1)) {
    const std::uint32_t digit =
        c <= '9' ? static_cast<std::uint32_t>(c - '0') : static_cast<std::uint32_t>((c | 0x20) - 'a' + 10);
    colour = colour * 16 + digit;
  }
  return colour;
}

std::vector<std::uint32_t> VillageBook::readColours(const JSONValue& value, std::string_view path) {
  VillageColours colours = villageColourList(value, path);
  if (colours.empty() || colours.size() > 64) throw MapDecodeError(std::string(path), "1–64 colours");
  return colours;
}

VillageBook::Skin VillageBook::readMaterial(const JSONValue& value, std::string_view path) {
  JSONFields fields(value, path);
  Skin skin;
  skin.material = fields.string("material");
  if (!isVillageMaterial(skin.material))
    throw MapDecodeError(fields.at("material"), "one of " + villageMaterialList());
  skin.colours = readColours(fields.need("colours"), fields.at("colours"));
  BookFrame::refuseUnknownKeys(fields, "a material", {"material", "colours"});
  return skin;
}

VillageBook::Style VillageBook::readStyle(const JSONValue& value, std::string_view path) {
  JSONFields fields(value, path);
  Style style;
  style.walls = villageSkins(fields.need("walls"), fields.at("walls"));
  style.roofs = villageSkins(fields.need("roofs"), fields.at("roofs"));
  if (style.walls.empty() || style.roofs.empty())
    throw MapDecodeError(std::string(path), "a style has walls and roofs");
  style.flat = readMaterial(fields.need("flat"), fields.at("flat"));
  style.forms = fields.strings("forms");
  const bool formsFit = !style.forms.empty() && style.forms.size() <= 8 &&
                        std::all_of(style.forms.begin(), style.forms.end(), [](const std::string& form) {
                          return form == "hip" || form == "gable" || form == "flat";
                        });
  if (!formsFit) throw MapDecodeError(fields.at("forms"), "1–8 roof forms, each hip, gable or flat");
  const std::vector<double> pitch = readNumberList(fields.need("pitch"), fields.at("pitch"), 2);
  style.pitch = {pitch[0], pitch[1]};
  if (!(style.pitch.lowest >= 0 && style.pitch.highest <= 3 && style.pitch.lowest <= style.pitch.highest))
    throw MapDecodeError(fields.at("pitch"), "[lowest, highest], 0–3");
  style.eaves = fields.number("eaves");
  if (!(style.eaves >= 0 && style.eaves <= 3)) throw MapDecodeError(fields.at("eaves"), "eaves are 0–3 m");
  const JSONValue roof = fields.need("roof");
  style.roof = JSONValue::string(roof, fields.at("roof"));
  if (!isLowercaseSlug(style.roof)) throw MapDecodeError(fields.at("roof"), "a name (low, steep…)");
  style.trim = readColours(fields.need("trim"), fields.at("trim"));
  if (const std::optional<JSONValue> odd = fields.value("odd"))
    style.odd = villageSkins(*odd, fields.at("odd"));
  style.oddChance = villageNumber(fields, "oddChance", 0, 0, 1, "a share, 0–1");
  if (const std::optional<JSONValue> socle = fields.value("socle"))
    style.socle = readMaterial(*socle, fields.at("socle"));
  style.socleChance = villageNumber(fields, "socleChance", 0, 0, 1, "a share, 0–1");
  if (const std::optional<JSONValue> shutters = fields.value("shutters")) {
    style.shutters = villageColourList(*shutters, fields.at("shutters"));
    if (style.shutters.size() > 64) throw MapDecodeError(fields.at("shutters"), "at most 64 colours");
  }
  style.surrounds = fields.boolean("surrounds", false);
  if (const std::optional<JSONValue> chimney = fields.value("chimney"))
    style.chimney = readMaterial(*chimney, fields.at("chimney"));
  BookFrame::refuseUnknownKeys(
      fields, "a style",
      {"walls", "odd", "oddChance", "roofs", "flat", "socle", "socleChance", "shutters", "trim", "surrounds",
       "forms", "pitch", "eaves", "chimney", "roof"});
  return style;
}

std::map<std::string, std::string> VillageBook::readStyleMap(const JSONValue& value, std::string_view path,
                                                             const std::map<std::string, Style>& styles) {
  const JSONObject* entries = value.ifObject();
  if (entries == nullptr) throw MapDecodeError(std::string(path), "expected { \"name\": \"style\" }");
  std::map<std::string, std::string> map;
  for (const auto& [name, entry] : *entries) {
    const std::string at = villageMemberPath(path, name);
    std::string style = JSONValue::string(entry, at);
    if (!styles.contains(style)) throw MapDecodeError(at, villageQuoted(style) + " isn't one of the styles");
    map.emplace(name, std::move(style));
  }
  return map;
}

VillageBook::Choice VillageBook::readChoice(const JSONValue& value, std::string_view path) {
  JSONFields fields(value, path);
  Choice choice;
  choice.houses = fields.strings("houses");
  const bool housesFit = !choice.houses.empty() && choice.houses.size() <= 16 &&
                         std::all_of(choice.houses.begin(), choice.houses.end(),
                                     [](const std::string& house) { return MapProps::validRef(house); });
  if (!housesFit)
    throw MapDecodeError(fields.at("houses"), "1–16 house models, each its name or \"library:name\"");
  choice.share = villageNumber(fields, "share", 0, 0, 1, "a share, 0–1");
  choice.shop = fields.boolean("shop", false);
  choice.walls = fields.strings("walls");
  for (const std::string& wall : choice.walls) {
    if (!isVillageMaterial(wall))
      throw MapDecodeError(fields.at("walls"), "building materials (" + villageMaterialList() + ")");
  }
  BookFrame::refuseUnknownKeys(fields, "a choice", {"share", "houses", "shop", "walls"});
  return choice;
}

std::vector<VillageBook::Choice> VillageBook::readChoices(const JSONValue& value, std::string_view path) {
  std::vector<Choice> choices = JSONValue::list(value, path, readChoice);
  if (choices.size() > 16) throw MapDecodeError(std::string(path), "at most 16 choices");
  // Per wall material, the choices that name it must not promise more than
  // every plot; a choice naming a material twice counts once.
  std::map<std::string, double> shares;
  for (const Choice& choice : choices) {
    const std::set<std::string> walls(choice.walls.begin(), choice.walls.end());
    for (const std::string& wall : walls) shares[wall] += choice.share;
  }
  for (const auto& [wall, share] : shares) {
    if (share > 1.0001)
      throw MapDecodeError(std::string(path), "the shares for a house add up to more than 1");
  }
  return choices;
}

VillageBook::Kind VillageBook::readKind(const JSONValue& value, std::string_view path) {
  JSONFields fields(value, path);
  Kind kind;
  if (const std::optional<JSONValue> core = fields.value("core"))
    kind.core = readChoices(*core, fields.at("core"));
  if (const std::optional<JSONValue> inner = fields.value("inner"))
    kind.inner = readChoices(*inner, fields.at("inner"));
  if (const std::optional<JSONValue> edge = fields.value("edge"))
    kind.edge = readChoices(*edge, fields.at("edge"));
  kind.shops = fields.strings("shops");
  const bool shopsFit = kind.shops.size() <= 64 &&
                        std::all_of(kind.shops.begin(), kind.shops.end(), [](const std::string& shop) {
                          const std::size_t n = graphemeCount(shop);
                          return n >= 1 && n <= 32;
                        });
  if (!shopsFit) throw MapDecodeError(fields.at("shops"), "at most 64 names, each 1–32 characters");
  const auto isShop = [](const Choice& choice) { return choice.shop; };
  const bool sellsInTown = std::any_of(kind.core.begin(), kind.core.end(), isShop) ||
                           std::any_of(kind.inner.begin(), kind.inner.end(), isShop);
  if (sellsInTown && kind.shops.empty())
    throw MapDecodeError(fields.at("shops"), "a kind with shops names them");
  kind.lamp = villageModel(fields, "lamp");
  kind.kerb = villageModel(fields, "kerb");
  kind.bunting = fields.boolean("bunting", true);
  kind.lane = fields.optString("lane");
  if (kind.lane && *kind.lane != "wall" && *kind.lane != "fence")
    throw MapDecodeError(fields.at("lane"), "wall or fence");
  kind.square = fields.optString("square");
  if (kind.square && !isLowercaseSlug(*kind.square))
    throw MapDecodeError(fields.at("square"), "a scene's name in scenes/");
  kind.pier = fields.boolean("pier", false);
  kind.jetties = fields.boolean("jetties", false);
  kind.quay = fields.boolean("quay", false);
  kind.boats = fields.boolean("boats", false);
  kind.cars = fields.strings("cars");
  const bool carsFit =
      kind.cars.size() <= 16 && std::all_of(kind.cars.begin(), kind.cars.end(),
                                            [](const std::string& car) { return MapProps::validRef(car); });
  if (!carsFit) throw MapDecodeError(fields.at("cars"), "up to 16 models, each its name or \"library:name\"");
  kind.light = villageModel(fields, "light");
  kind.streetLife = fields.boolean("streetLife", true);
  kind.flowers = fields.boolean("flowers", true);
  kind.washing = fields.boolean("washing", true);
  BookFrame::refuseUnknownKeys(
      fields, "a kind of village",
      {"core", "inner", "edge", "shops", "lamp", "kerb", "bunting", "lane", "square", "pier", "jetties",
       "quay", "boats", "cars", "light", "streetLife", "flowers", "washing"});
  return kind;
}

VillageBook::Sign VillageBook::readSign(const JSONValue& value, std::string_view path) {
  JSONFields fields(value, path);
  Sign sign;
  sign.text = fields.string("text");
  const std::size_t characters = graphemeCount(sign.text);
  if (characters < 1 || characters > 32) throw MapDecodeError(fields.at("text"), "1–32 characters");
  sign.sub = fields.optString("sub");
  sign.size = fields.point("size");
  if (!(sign.size.x > 0 && sign.size.x <= 30 && sign.size.y > 0 && sign.size.y <= 10))
    throw MapDecodeError(fields.at("size"), "[width, height], up to 30 × 10 m");
  sign.at = JSONValue::point3(fields.need("at"), fields.at("at"));
  sign.yaw = fields.number("yaw", 0);
  sign.fill = villageOptColour(fields, "fill").value_or(sign.fill);
  sign.ink = villageOptColour(fields, "ink").value_or(sign.ink);
  sign.neon = fields.boolean("neon", false);
  BookFrame::refuseUnknownKeys(fields, "a sign", {"text", "sub", "at", "yaw", "size", "fill", "ink", "neon"});
  return sign;
}

VillageBook VillageBook::read(ByteView bytes) {
  const JSONValue root =
      BookFrame::tree(bytes, fileName, maxBytes, {.depth = 10, .values = 100'000, .stringBytes = 256});
  JSONFields fields(root, "");
  VillageBook book;

  const JSONValue styles = fields.need("styles");
  for (const auto& [name, style] :
       villageEntries(styles, "styles", 1, 64, "expected { \"name\": { … } }, 1–64 styles")) {
    const std::string at = "styles." + name;
    if (!isLowercaseSlug(name)) throw MapDecodeError(at, "a style's name is 1–64 of a–z 0–9 - _");
    book.styles.emplace(name, readStyle(style, at));
  }
  if (const std::optional<JSONValue> styleOf = fields.value("styleOf")) villageStyleOf(*styleOf, book);
  book.chalets = fields.optString("chalets");
  if (book.chalets && !book.styles.contains(*book.chalets))
    throw MapDecodeError("chalets", villageQuoted(*book.chalets) + " isn't one of the styles");
  if (const std::optional<JSONValue> kinds = fields.value("kinds")) {
    for (const auto& [name, kind] :
         villageEntries(*kinds, "kinds", 0, 64, "expected { \"kind\": { … } }, at most 64")) {
      const std::string at = "kinds." + name;
      if (!isLowercaseSlug(name)) throw MapDecodeError(at, "a kind's name is 1–64 of a–z 0–9 - _");
      book.kinds.emplace(name, readKind(kind, at));
    }
  }
  if (const std::optional<JSONValue> squares = fields.value("squares")) {
    for (const auto& [village, scene] :
         villageEntries(*squares, "squares", 0, SIZE_MAX, "expected { \"village\": \"scene\" }")) {
      const std::string at = "squares." + village;
      std::string name = JSONValue::string(scene, at);
      if (!isLowercaseSlug(name)) throw MapDecodeError(at, "a scene's name in scenes/");
      book.squares.emplace(village, std::move(name));
    }
  }
  if (const std::optional<JSONValue> shops = fields.value("shops")) {
    for (const auto& [house, shop] :
         villageEntries(*shops, "shops", 0, 256, "expected { \"house\": { \"sign\": … } }")) {
      const std::string at = "shops." + house;
      if (!MapProps::validRef(house)) throw MapDecodeError(at, "a house model's name or \"library:name\"");
      book.shopSigns.emplace(house, villageShop(shop, at));
    }
  }
  if (const std::optional<JSONValue> town = fields.value("town")) book.town = villageTown(*town);
  if (const std::optional<JSONValue> signs = fields.value("signs")) {
    for (const auto& [scene, list] :
         villageEntries(*signs, "signs", 0, 64, "expected { \"scene\": [ … ] }")) {
      const std::string at = "signs." + scene;
      if (!isLowercaseSlug(scene)) throw MapDecodeError(at, "a scene's name");
      book.signs.emplace(scene, JSONValue::list(list, at, readSign));
    }
  }
  BookFrame::refuseUnknownKeys(
      fields, "villages.json",
      {"styles", "styleOf", "chalets", "kinds", "squares", "shops", "signs", "town"});
  return book;
}

std::pair<std::optional<VillageBook>, std::vector<MapIssue>> VillageBook::check(
    ByteView bytes, const std::set<std::string>& scenes) {
  auto [book, issues] = BookFrame::check(fileName, [&] { return read(bytes); });
  if (!book) return {std::move(book), std::move(issues)};
  std::set<std::string> named;  // ascending, each once however often the book names it
  for (const auto& [name, kind] : book->kinds) {
    if (kind.square) named.insert(*kind.square);
  }
  for (const auto& [village, scene] : book->squares) named.insert(scene);
  for (const auto& [scene, signs] : book->signs) named.insert(scene);
  for (const std::string& scene : named) {
    if (!scenes.contains(scene))
      issues.push_back(MapIssue::error(std::string(fileName), villageQuoted(scene) + " isn't in scenes/"));
  }
  return {std::move(book), std::move(issues)};
}

const VillageBook::Style* VillageBook::style(const std::optional<std::string>& village,
                                             const std::optional<std::string>& region) const {
  const auto styleNamed = [this](const std::map<std::string, std::string>& names,
                                 const std::optional<std::string>& key) -> const Style* {
    if (!key) return nullptr;
    const auto name = names.find(*key);
    if (name == names.end()) return nullptr;
    const auto found = styles.find(name->second);
    return found == styles.end() ? nullptr : &found->second;
  };
  if (const Style* own = styleNamed(villageStyles, village)) return own;
  if (const Style* regional = styleNamed(regionStyles, region)) return regional;
  const auto fallback = styles.find(otherwise);
  return fallback == styles.end() ? nullptr : &fallback->second;
}

}  // namespace rivok
