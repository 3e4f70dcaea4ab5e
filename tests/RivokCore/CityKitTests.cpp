#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "RivokCore/Books/CityKit.hpp"
#include "RivokCore/Models/ModelMaterials.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "Support/JsonEdit.hpp"

namespace rivok {
namespace {

using ::rivok::testing::decodeRefusal;

/// A kit of one style with these colours and `style` (more of its members),
/// and `more` (top-level members) after it.
std::string kitText(const std::string& more = "", const std::string& style = "",
                    const std::string& colors = R"(["#aa5533"])") {
  std::string text = R"({"styles": [{"name": "brick", "colors": )" + colors;
  if (!style.empty()) text += ", " + style;
  text += "}]";
  if (!more.empty()) text += ", " + more;
  return text + "}";
}

CityKit readKit(const std::string& text) {
  return CityKit::read(asBytes(text));
}

std::string kitParades(std::string_view leaveOut = "") {
  std::string numbers;
  for (std::string_view name : CityKit::paradeNumbers) {
    if (name == leaveOut) continue;
    numbers += std::string(numbers.empty() ? "" : ", ") + "\"" + std::string(name) + "\": 3";
  }
  return R"("numbers": {)" + numbers + "}";
}

TEST(CityKit, ReadsAPlainKitAndItsFields) {
  const CityKit plain = readKit(kitText());
  ASSERT_EQ(plain.styles.size(), 1u);
  const CityKit::Style& brick = plain.styles[0];
  EXPECT_EQ(brick.name, "brick");
  ASSERT_EQ(brick.colors.size(), 1u);
  EXPECT_EQ(brick.colors[0], *ModelMaterials::colour("#aa5533"));
  EXPECT_TRUE(brick.windows);
  EXPECT_FALSE(brick.roof || brick.slate || brick.parades || brick.period);
  CityKit expected;
  expected.styles = plain.styles;
  EXPECT_EQ(plain, expected);

  // Upper-case digits, upper-case kit names, the ends of each range, null as absent.
  const CityKit full = readKit(kitText(
      R"("colours": {"Wall.Main-2": "#FF0000"}, "numbers": {"terrace.bay": 10000, "dip": -10000},
         "parts": {"door": "base:door-oak", "bench": "bench"}, "trees": [{"model": "oak", "tint": null},
         {"model": "birch", "tint": [0, 4, 0.5]}], "traffic": null, "bridges": [{"name": "Pont", "half": 100}],
         "palettes": {"awnings": [["#ff0000", "stripe"]]})",
      R"("roof": "#101010", "slate": null, "windows": false)", R"(["#AA5533"])"));
  EXPECT_EQ(full.styles[0].colors[0], *ModelMaterials::colour("#aa5533"));
  EXPECT_EQ(full.styles[0].roof, ModelMaterials::colour("#101010"));
  EXPECT_FALSE(full.styles[0].slate.has_value());
  EXPECT_FALSE(full.styles[0].windows);
  EXPECT_EQ(full.colours.at("Wall.Main-2"), (Float3{1, 0, 0}));
  EXPECT_EQ(full.numbers.at("terrace.bay"), 10000.0f);
  EXPECT_EQ(full.parts.at("door"), "base:door-oak");
  EXPECT_EQ(full.trees, (std::vector<CityKit::Tree>{{"oak", {1, 1, 1}}, {"birch", {0, 4, 0.5f}}}));
  EXPECT_TRUE(full.traffic.empty());
  EXPECT_EQ(full.bridges, (std::vector<CityKit::Bridge>{{"Pont", 100}}));
  EXPECT_EQ(full.palettes.at("awnings"), (CityKit::Palette{{"#ff0000", "stripe"}}));

  const CityKit paradeKit = readKit(kitText(kitParades(), R"("parades": true)"));
  EXPECT_TRUE(paradeKit.styles[0].parades);
  EXPECT_EQ(paradeKit.numbers.size(), CityKit::paradeNumbers.size());
}

struct KitFault {
  std::string text;
  std::string path;
  std::string message;
};

TEST(CityKit, RefusesEachFaultAtItsPath) {
  std::string manyStyles = R"({"styles": [)";
  for (int i = 0; i < 65; ++i)
    manyStyles += std::string(i ? ", " : "") + R"({"name": "s", "colors": ["#000000"]})";
  manyStyles += "]}";
  std::string seventeen = "[";
  for (int i = 0; i < 17; ++i) seventeen += std::string(i ? ", " : "") + "\"#000000\"";
  seventeen += "]";
  const std::string modelMessage = "a model is its name, or \"library:name\"";
  const std::string nameMessage = "a name is 1–64 letters, digits, dots and hyphens";

  const std::vector<KitFault> faults = {
      {"{}", "styles", "is missing (it's required)"},
      {R"({"styles": []})", "styles", "1–64 styles"},
      {manyStyles, "styles", "1–64 styles"},
      {R"({"styles": {}})", "styles", "expected a list [ … ], found an object { … }"},
      {kitText("", "", seventeen), "styles[0].colors", "1–16 colours"},
      {R"({"styles": [{"name": "s", "colors": []}]})", "styles[0].colors", "1–16 colours"},
      {R"({"styles": [{"name": "s", "colors": "#000000"}]})", "styles[0].colors",
       "expected a list [ … ], found a string"},
      {R"({"styles": [{"name": "s", "colors": ["#000000", 7]}]})", "styles[0].colors[1]",
       "expected a string, found a number"},
      {R"({"styles": [{"name": "s", "colors": ["red"]}]})", "styles[0].colors[0]", "a colour is \"#rrggbb\""},
      {R"({"styles": [{"colors": ["#000000"]}]})", "styles[0].name", "is missing (it's required)"},
      {kitText("", R"("roof": "#12")"), "styles[0].roof", "a colour is \"#rrggbb\""},
      {kitText("", R"("slate": 5)"), "styles[0].slate", "expected a string, found a number"},
      {kitText("", R"("windows": "yes")"), "styles[0].windows", "expected true or false, found a string"},
      {kitText("", R"("doors": 2)"), "styles[0].doors",
       "isn't a field of a style (name, colors, windows, roof, slate, parades, period)"},
      {kitText(R"("colours": [])"), "colours", "expected { \"name\": \"#rrggbb\" }"},
      {kitText(R"("colours": {"wall": "#12345"})"), "colours.wall", "a colour is \"#rrggbb\""},
      {kitText(R"("colours": {"wall": 5})"), "colours.wall", "expected a string, found a number"},
      {kitText(R"("colours": {"a b": "#000000"})"), "colours.a b", nameMessage},
      {kitText(R"("numbers": [])"), "numbers", "expected { \"name\": number }"},
      {kitText(R"("numbers": {"terrace.bay": 10000.5})"), "numbers.terrace.bay", "a number within ±10,000"},
      {kitText(R"("numbers": {"Bay_2": 1})"), "numbers.Bay_2", nameMessage},
      {kitText(R"("numbers": {"a": "1"})"), "numbers.a", "expected a number, found a string"},
      {kitText(R"("numbers": {})", R"("parades": true)"), "numbers",
       "a kit with parades gives their measures: parade.height is missing"},
      {kitText(kitParades("parade.unit"), R"("parades": true)"), "numbers",
       "a kit with parades gives their measures: parade.unit is missing"},
      {kitText(kitParades(), R"("period": true)"), "numbers",
       "a kit with period blocks gives their measures: period.low is missing"},
      {kitText(R"("parts": {"door": "Door"})"), "parts.door", modelMessage},
      {kitText(R"("parts": {"door": "a:b:c"})"), "parts.door", modelMessage},
      {kitText(R"("parts": {"door": 1})"), "parts.door", "expected a string, found a number"},
      {kitText(R"("traffic": 3)"), "traffic", "expected { \"name\": \"model\" }"},
      {kitText(R"("traffic": {"bus_1": "bus"})"), "traffic.bus_1", nameMessage},
      {kitText(R"("trees": [{"model": "Oak"}])"), "trees[0].model", "one of the base's trees, by name"},
      {kitText(R"("trees": [{"model": "oak", "tint": [1, 1]}])"), "trees[0].tint", "three numbers, 0–4"},
      {kitText(R"("trees": [{"model": "oak", "tint": [1, 1, 5]}])"), "trees[0].tint", "three numbers, 0–4"},
      {kitText(R"("trees": [{"model": "oak", "tint": [1, "a", 1]}])"), "trees[0].tint[1]",
       "expected a number, found a string"},
      {kitText(R"("trees": [{"model": "oak", "size": 1}])"), "trees[0].size",
       "isn't a field of a tree (model, tint)"},
      {kitText(R"("bridges": [{"name": "Pont", "half": -1}])"), "bridges[0]",
       "a name, and a half width of 0–100 m"},
      {kitText(R"("bridges": [{"name": "Pont", "half": 100.001}])"), "bridges[0]",
       "a name, and a half width of 0–100 m"},
      {kitText(R"("bridges": [{"name": "", "half": 5}])"), "bridges[0]",
       "a name, and a half width of 0–100 m"},
      {kitText(R"("bridges": [{"name": "Pont"}])"), "bridges[0].half", "is missing (it's required)"},
      {kitText(R"("bridges": [{"name": "Pont", "half": 5, "span": 9}])"), "bridges[0].span",
       "isn't a field of a bridge (name, half)"},
      {kitText(R"("palettes": [])"), "palettes", "expected { \"name\": [[\"#rrggbb\", …], …] }"},
      {kitText(R"("palettes": {"awnings": [["#ff00"]]})"), "palettes.awnings", "#ff00 isn't a colour"},
      {kitText(R"("palettes": {"awnings": [["stripe"], ["plain", "#12345"]]})"), "palettes.awnings",
       "#12345 isn't a colour"},
      {kitText(R"("palettes": {"awnings": [["a", "b", "c", "d", "e", "f", "g", "h", "i"]]})"),
       "palettes.awnings", "up to 256 entries of 1–8 short strings"},
      {kitText(R"("palettes": {"awnings": [[]]})"), "palettes.awnings",
       "up to 256 entries of 1–8 short strings"},
      {kitText(R"("palettes": {"awnings": ["x"]})"), "palettes.awnings[0]",
       "expected a list [ … ], found a string"},
      {kitText(R"("palettes": {"awnings": [["x", 3]]})"), "palettes.awnings[0][1]",
       "expected a string, found a number"},
      {kitText(R"("zeta": 1, "alpha": 2)"), "alpha",
       "isn't a field of city-kit.json (styles, colours, numbers, parts, trees, traffic, bridges, palettes)"},
      {kitText() + std::string(1'048'576, ' '), "", "city-kit.json is over 1 MB"},
  };
  for (const KitFault& fault : faults) {
    const MapDecodeError error = decodeRefusal([&] { readKit(fault.text); });
    EXPECT_EQ(error.path, fault.path) << fault.text.substr(0, 200);
    EXPECT_EQ(error.message, fault.message) << fault.text.substr(0, 200);
  }
}

TEST(CityKit, CheckerReportsMissingModelsInNameOrder) {
  const std::string maps = R"({"island.reeds": "reeds", "b": "x", "a": "y", "c": "lib:gone", "d": "bench"})";
  const auto [kit, issues] =
      CityKit::check(asBytes(kitText(R"("parts": )" + maps + R"(, "traffic": )" + maps)), {"bench"});
  ASSERT_TRUE(kit.has_value());
  const auto missing = [](const std::string& path, const std::string& model) {
    return MapIssue::error("city-kit.json " + path,
                           "“" + model + "” isn't in models/ (or a library's, \"library:name\")");
  };
  EXPECT_EQ(issues, (std::vector<MapIssue>{missing("parts.a", "y"), missing("parts.b", "x"),
                                           missing("traffic.a", "y"), missing("traffic.b", "x"),
                                           missing("traffic.island.reeds", "reeds")}));

  const auto failed = CityKit::check(asBytes(kitText(R"("traffic": {"bus": "Bus"})")), {});
  EXPECT_FALSE(failed.first.has_value());
  EXPECT_EQ(failed.second, (std::vector<MapIssue>{MapIssue::error(
                               "city-kit.json traffic.bus", "a model is its name, or \"library:name\"")}));
  const auto unreadable = CityKit::check(asBytes("{"), {});
  ASSERT_EQ(unreadable.second.size(), 1u);
  EXPECT_EQ(unreadable.second[0].path, "city-kit.json");
}

TEST(CityKit, LookupsFallBack) {
  const CityKit kit = readKit(R"({"styles": [{"name": "a", "colors": ["#000000"]}, {"name": "b", "colors":
      ["#000000"]}, {"name": "c", "colors": ["#000000"]}], "colours": {"red": "#ff0000"}, "numbers": {"bay": 4.5}})");
  for (const auto& [index, name] :
       std::vector<std::pair<std::int64_t, std::string>>{{-5, "a"},
                                                         {0, "a"},
                                                         {1, "b"},
                                                         {2, "c"},
                                                         {99, "c"},
                                                         {std::numeric_limits<std::int64_t>::min(), "a"},
                                                         {std::numeric_limits<std::int64_t>::max(), "c"}}) {
    ASSERT_TRUE(kit.style(index).has_value());
    EXPECT_EQ(kit.style(index)->name, name) << index;
  }
  EXPECT_FALSE(CityKit().style(0).has_value());

  EXPECT_EQ(kit.c("red"), (Float3{1, 0, 0}));
  EXPECT_EQ(kit.c("red", 0.5f), (Float3{0.5f, 0, 0}));
  const Float3 grey = kit.c("blue");
  EXPECT_NEAR(grey.x, 0.2159, 1e-4);
  EXPECT_EQ(grey, (Float3{grey.x, grey.x, grey.x}));
  EXPECT_EQ(kit.c("blue", 2), grey * 2.0f);
  EXPECT_EQ(kit.n("bay", 1), 4.5f);
  EXPECT_EQ(kit.n("depth", 7), 7.0f);
}

}  // namespace
}  // namespace rivok
