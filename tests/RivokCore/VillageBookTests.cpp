#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "RivokCore/Roadside/VillageBook.hpp"
#include "Support/JsonEdit.hpp"
#include "Support/TestData.hpp"

namespace rivok {
namespace {

using ::rivok::testing::decodeRefusal;
using ::rivok::testing::edited;
using ::rivok::testing::jsonText;

const char* const kVillageStyle = R"({
  "walls": [{"material": "brick", "colours": ["#A0b1C2"]}],
  "roofs": [{"material": "slate", "colours": ["#333333"]}],
  "flat": {"material": "screed", "colours": ["#777777"]},
  "forms": ["hip", "hip"], "pitch": [0.5, 1], "eaves": 0.3, "roof": "low", "trim": ["#ffffff"]})";

std::string villageFixture() {
  return std::string(R"({"styles": {"coast": )") + kVillageStyle + R"(},
  "styleOf": {"villages": {"Little Ham": "coast"}, "regions": {"north": "coast"}, "otherwise": "coast"},
  "kinds": {"harbour": {
    "core": [{"houses": ["cottage"], "share": 0.5, "shop": true, "walls": ["brick"]}],
    "edge": [{"houses": ["harbour:boathouse"]}],
    "shops": ["Bakery"], "lane": "wall", "square": "plaza", "cars": ["base:van"]}},
  "squares": {"Little Ham": "plaza"},
  "shops": {"harbour:boathouse": {"sign": [0, 1, 2.5], "size": [2, 0.5], "fills": {"brick": "#102030"}}},
  "signs": {"plaza": [{"text": "Café", "at": [1, 2, 3], "size": [3, 1]}]},
  "town": {"colours": ["#000001", "#000002", "#000003", "#000004", "#000005", "#000006"], "below": 40}})";
}

std::string villageText(const std::string& edit = "", const std::string& json = "") {
  const JSONValue book = JSONValue::parse(villageFixture());
  return jsonText(edit.empty() ? book : edited(book, edit, json));
}

std::string villageList(const std::string& item, int count) {
  std::string out = "[";
  for (int i = 0; i < count; ++i) out += (i ? "," : "") + item;
  return out + "]";
}

TEST(VillageBook, ReadsTheBookWithItsDefaults) {
  const VillageBook book = VillageBook::read(asBytes(villageText()));
  const VillageBook::Style& coast = book.styles.at("coast");
  EXPECT_EQ(coast.walls, (std::vector<VillageBook::Skin>{{"brick", {0xA0B1C2}}}));
  EXPECT_EQ(coast.forms, (std::vector<std::string>{"hip", "hip"}));
  EXPECT_EQ(coast.pitch, (VillageBook::Style::Pitch{0.5, 1}));
  EXPECT_FALSE(coast.socle.has_value());
  EXPECT_TRUE(coast.shutters.empty());
  EXPECT_EQ(book.villageStyles, (std::map<std::string, std::string>{{"Little Ham", "coast"}}));
  EXPECT_EQ(book.otherwise, "coast");
  EXPECT_FALSE(book.chalets.has_value());

  const VillageBook::Kind& harbour = book.kinds.at("harbour");
  EXPECT_TRUE(harbour.inner.empty());
  EXPECT_TRUE(harbour.bunting && harbour.streetLife && harbour.flowers && harbour.washing);
  EXPECT_FALSE(harbour.pier || harbour.jetties || harbour.quay || harbour.boats);
  EXPECT_EQ(harbour.edge[0], (VillageBook::Choice{.share = 0, .houses = {"harbour:boathouse"}}));

  const VillageBook::Shop& shop = book.shopSigns.at("harbour:boathouse");
  EXPECT_EQ(shop.fill, 0x2A2A2Au);
  EXPECT_EQ(shop.text, 0xF4EFE2u);
  EXPECT_EQ(shop.fills, (std::map<std::string, std::uint32_t>{{"brick", 0x102030}}));
  EXPECT_EQ(book.signs.at("plaza"),
            (std::vector<VillageBook::Sign>{
                {.text = "Café", .at = {1, 2, 3}, .size = {3, 1}, .fill = 0x2A2A2A, .ink = 0xFFFFFF}}));
  ASSERT_TRUE(book.town.has_value());
  EXPECT_EQ(book.town->colours.back(), 6u);
  EXPECT_EQ(book.town->pitched, 0);
}

TEST(VillageBook, AcceptsEdgeValues) {
  std::string accented;  // 32 characters in 64 bytes
  for (int i = 0; i < 32; ++i) accented += "é";
  const std::vector<std::pair<std::string, std::string>> accepted = {
      {"kinds", "null"},
      {"styleOf.otherwise", R"("")"},
      {"shops.harbour:boathouse.size", "[20, 5]"},
      {"kinds.harbour_2", "{}"},
      {"kinds.harbour.inner", R"([{"houses": ["inn"], "shop": true}])"},
      {"kinds.quiet", R"({"edge": [{"houses": ["inn"], "shop": true}]})"},
      {"kinds.harbour.core",
       R"([{"houses": ["a"], "share": 0.6, "walls": ["brick"]}, {"houses": ["b"], "share": 0.5, "walls": ["flint"]}])"},
      {"kinds.harbour.core",
       R"([{"houses": ["a"], "share": 0.5, "walls": ["brick"]}, {"houses": ["b"], "share": 0.50009, "walls": ["brick"]}])"},
      {"kinds.harbour.core",  // shares of choices without walls are in no sum
       R"([{"houses": ["a"], "share": 0.9}, {"houses": ["b"], "share": 0.9}])"},
      {"signs.plaza.0.text", "\"" + accented + "\""},
      {"styles.coast.pitch", "[1, 1]"},
      {"styles.coast.eaves", "3"},
      {"styles.coast.roof", R"("very-steep")"},
      {"styles.coast.flat.material", R"("stone-slab")"},
      {"styles.coast.shutters", "[]"},
      {"styles.coast.oddChance", "1"},
      {"styles.coast.socle", "null"},
  };
  for (const auto& [edit, json] : accepted)
    EXPECT_NO_THROW(VillageBook::read(asBytes(villageText(edit, json)))) << edit << " = " << json;
  EXPECT_EQ(VillageBook::read(asBytes(villageText("styleOf.otherwise", R"("")"))).otherwise, "");
}

TEST(VillageBook, RefusesFaultsAtTheirPaths) {
  struct Case {
    std::string edit;
    std::string json;
    std::string path;
    std::string message;
  };
  const std::string materials =
      "brick, flint, ashlar, rubble, render, limewash, weatherboard, logs, battens, adobe, pantile, slate, "
      "shingle, stone-slab, plain-tile, screed";
  const std::string skin = R"({"material": "brick", "colours": ["#000000"]})";
  std::string sixtyFiveStyles = "{";
  for (int i = 0; i < 65; ++i)
    sixtyFiveStyles += (i ? ",\"s" : "\"s") + std::to_string(i) + "\":" + kVillageStyle;
  sixtyFiveStyles += "}";
  const std::vector<Case> cases = {
      {"styles", "null", "styles", "is missing (it's required)"},
      {"styles", "{}", "styles", "expected { \"name\": { … } }, 1–64 styles"},
      {"styles", sixtyFiveStyles, "styles", "expected { \"name\": { … } }, 1–64 styles"},
      {"styles.Coast", kVillageStyle, "styles.Coast", "a style's name is 1–64 of a–z 0–9 - _"},
      {"chalets", R"("")", "chalets", "“” isn't one of the styles"},
      {"styleOf.otherwise", R"("inland")", "styleOf.otherwise", "“inland” isn't one of the styles"},
      {"styleOf.villages.Little Ham", R"("inland")", "styleOf.villages.Little Ham",
       "“inland” isn't one of the styles"},
      {"styleOf.regions.north", "null", "styleOf.regions.north", "expected a string, found null"},
      {"styleOf.regions", "[]", "styleOf.regions", "expected { \"name\": \"style\" }"},
      {"styleOf.default", "1", "styleOf.default", "isn't a field of styleOf (villages, regions, otherwise)"},
      {"shops.Boathouse", "{}", "shops.Boathouse", "a house model's name or \"library:name\""},
      {"shops.a:b:c", "{}", "shops.a:b:c", "a house model's name or \"library:name\""},
      {"shops.a:", "{}", "shops.a:", "a house model's name or \"library:name\""},
      {"shops.harbour:boathouse.size", "[20.5, 1]", "shops.harbour:boathouse.size",
       "[width, height], up to 20 × 5 m"},
      {"shops.harbour:boathouse.size", "[0, 1]", "shops.harbour:boathouse.size",
       "[width, height], up to 20 × 5 m"},
      {"shops.harbour:boathouse.fills.Brick", R"("#000000")", "shops.harbour:boathouse.fills.Brick",
       "a building material"},
      {"shops.harbour:boathouse.sign", "[0, 1]", "shops.harbour:boathouse.sign",
       "expected a point [x, y, height], found a list of 2"},
      {"town.colours", R"(["#000000", "#000000", "#000000", "#000000", "#000000"])", "town.colours",
       "six colours"},
      {"town.colours", "[]", "town.colours", "1–64 colours"},
      {"town.below", "500.5", "town", "heights are 0–500 m"},
      {"town.pitched", "2", "town.pitched", "a share, 0–1"},
      {"kinds.harbour.shops", "", "kinds.harbour.shops", "a kind with shops names them"},
      {"kinds.harbour.shops", R"([""])", "kinds.harbour.shops", "at most 64 names, each 1–32 characters"},
      {"kinds.harbour.core",
       R"([{"houses": ["a"], "share": 0.6, "walls": ["brick"]}, {"houses": ["b"], "share": 0.5, "walls": ["brick", "flint"]}])",
       "kinds.harbour.core", "the shares for a house add up to more than 1"},
      {"kinds.harbour.core", villageList(R"({"houses": ["a"]})", 17), "kinds.harbour.core",
       "at most 16 choices"},
      {"kinds.harbour.core.0.walls", R"(["Brick"])", "kinds.harbour.core[0].walls",
       "building materials (" + materials + ")"},
      {"kinds.harbour.core.0.houses", "[]", "kinds.harbour.core[0].houses",
       "1–16 house models, each its name or \"library:name\""},
      {"kinds.harbour.core.0.share", "1.5", "kinds.harbour.core[0].share", "a share, 0–1"},
      {"kinds.Harbour", "{}", "kinds.Harbour", "a kind's name is 1–64 of a–z 0–9 - _"},
      {"kinds._harbour", "{}", "kinds._harbour", "a kind's name is 1–64 of a–z 0–9 - _"},
      {"kinds.harbour.lane", R"("hedge")", "kinds.harbour.lane", "wall or fence"},
      {"kinds.harbour.lamp", R"("a:b:c")", "kinds.harbour.lamp", "a model's name or \"library:name\""},
      {"kinds.harbour.cars", villageList(R"("van")", 17), "kinds.harbour.cars",
       "up to 16 models, each its name or \"library:name\""},
      {"kinds.harbour.square", R"("Plaza")", "kinds.harbour.square", "a scene's name in scenes/"},
      {"squares.Up Hill", R"("Plaza")", "squares.Up Hill", "a scene's name in scenes/"},
      {"signs.Plaza", "[]", "signs.Plaza", "a scene's name"},
      {"signs.plaza.0.text", "\"" + std::string(33, 'a') + "\"", "signs.plaza[0].text", "1–32 characters"},
      {"signs.plaza.0.size", "[31, 1]", "signs.plaza[0].size", "[width, height], up to 30 × 10 m"},
      {"signs.plaza.0.glow", "true", "signs.plaza[0].glow",
       "isn't a field of a sign (text, sub, at, yaw, size, fill, ink, neon)"},
      {"styles.coast.walls", "[]", "styles.coast", "a style has walls and roofs"},
      {"styles.coast.walls", villageList(skin, 17), "styles.coast.walls", "at most 16 materials"},
      {"styles.coast.forms", "[]", "styles.coast.forms", "1–8 roof forms, each hip, gable or flat"},
      {"styles.coast.forms", "", "styles.coast.forms", "1–8 roof forms, each hip, gable or flat"},
      {"styles.coast.forms", R"(["Hip"])", "styles.coast.forms", "1–8 roof forms, each hip, gable or flat"},
      {"styles.coast.pitch", "[2, 1]", "styles.coast.pitch", "[lowest, highest], 0–3"},
      {"styles.coast.pitch", "[0, 3.5]", "styles.coast.pitch", "[lowest, highest], 0–3"},
      {"styles.coast.pitch", "[0.5]", "styles.coast.pitch", "expected 2 numbers"},
      {"styles.coast.eaves", "3.01", "styles.coast.eaves", "eaves are 0–3 m"},
      {"styles.coast.roof", R"("Steep")", "styles.coast.roof", "a name (low, steep…)"},
      {"styles.coast.walls.0.material", R"("Brick")", "styles.coast.walls[0].material",
       "one of " + materials},
      {"styles.coast.trim", R"(["#abc"])", "styles.coast.trim[0]", "a colour is \"#rrggbb\""},
      {"styles.coast.trim", R"(["a0b1c2"])", "styles.coast.trim[0]", "a colour is \"#rrggbb\""},
      {"styles.coast.trim", R"(["#a0b1c2 "])", "styles.coast.trim[0]", "a colour is \"#rrggbb\""},
      {"styles.coast.trim", "null", "styles.coast.trim", "is missing (it's required)"},
      {"styles.coast.trim", "[]", "styles.coast.trim", "1–64 colours"},
      {"styles.coast.shutters", villageList(R"("#000000")", 65), "styles.coast.shutters",
       "at most 64 colours"},
      {"styles.coast.oddChance", "-0.1", "styles.coast.oddChance", "a share, 0–1"},
      {"styles.coast.walls.0.tone", "1", "styles.coast.walls[0].tone",
       "isn't a field of a material (material, colours)"},
      {"village", "1", "village",
       "isn't a field of villages.json (styles, styleOf, chalets, kinds, squares, shops, signs, town)"},
  };
  for (const Case& c : cases) {
    const MapDecodeError error =
        decodeRefusal([&] { VillageBook::read(asBytes(villageText(c.edit, c.json))); });
    EXPECT_EQ(error.path, c.path) << c.edit << " = " << c.json;
    EXPECT_EQ(error.message, c.message) << c.edit << " = " << c.json;
  }
  EXPECT_EQ(decodeRefusal([] { VillageBook::read(asBytes("{}")); }).path, "styles");
}

TEST(VillageBook, CheckReportsFaultsAndMissingScenes) {
  std::string full = villageText();
  full.resize(1'048'576, ' ');
  EXPECT_TRUE(VillageBook::check(asBytes(full), {"plaza"}).first.has_value());
  full += ' ';
  EXPECT_EQ(VillageBook::check(asBytes(full), {}).second,
            (std::vector<MapIssue>{MapIssue::error("villages.json", "villages.json is over 1 MB")}));

  // "plaza" is a kind's square, a village's square and a scene with signs: one issue.
  const auto [book, issues] = VillageBook::check(asBytes(villageText("squares.Low Ham", R"("green")")), {});
  EXPECT_TRUE(book.has_value());
  EXPECT_EQ(issues, (std::vector<MapIssue>{MapIssue::error("villages.json", "“green” isn't in scenes/"),
                                           MapIssue::error("villages.json", "“plaza” isn't in scenes/")}));
  EXPECT_TRUE(VillageBook::check(asBytes(villageText()), {"plaza"}).second.empty());

  EXPECT_EQ(VillageBook::check(asBytes(villageText("kinds.harbour.lane", R"("hedge")")), {"plaza"}).second,
            (std::vector<MapIssue>{MapIssue::error("villages.json kinds.harbour.lane", "wall or fence")}));
  const auto [none, syntax] = VillageBook::check(asBytes("{\"styles\": "), {});
  EXPECT_FALSE(none.has_value());
  ASSERT_EQ(syntax.size(), 1u);
  EXPECT_EQ(syntax[0].path, "villages.json");
  EXPECT_EQ(syntax[0].message.rfind("line ", 0), 0u);
}

TEST(VillageBook, StyleLookup) {
  VillageBook book;
  for (const char* name : {"x", "y", "z"}) book.styles[name].roof = name;
  book.villageStyles = {{"a", "x"}, {"lost", "gone"}};
  book.regionStyles = {{"r", "y"}};
  book.otherwise = "z";
  struct Case {
    std::optional<std::string> village;
    std::optional<std::string> region;
    std::optional<std::string> roof;  // the chosen style's, none for no style
  };
  const std::vector<Case> cases = {
      {"a", "r", "x"},
      {"b", "r", "y"},
      {std::nullopt, std::nullopt, "z"},
      {"lost", std::nullopt, "z"},  // a village whose style the book lacks is passed over
      {std::nullopt, "a", "z"},     // village names are not region names
  };
  for (const Case& c : cases) {
    const VillageBook::Style* style = book.style(c.village, c.region);
    EXPECT_EQ(style ? std::optional<std::string>(style->roof) : std::nullopt, c.roof)
        << c.village.value_or("-") << " / " << c.region.value_or("-");
  }
  book.otherwise = "";
  EXPECT_EQ(book.style("b", "q"), nullptr);
  EXPECT_EQ(book.style("a", std::nullopt), &book.styles.at("x"));
  const VillageBook empty;
  EXPECT_EQ(empty.style("a", "r"), nullptr);
  EXPECT_EQ(empty.style(std::nullopt, std::nullopt), nullptr);
}

}  // namespace
}  // namespace rivok
