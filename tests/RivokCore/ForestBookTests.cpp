#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RivokCore/Books/ForestBook.hpp"
#include "RivokCore/Models/ModelMaterials.hpp"
#include "Support/JsonEdit.hpp"

namespace rivok {
namespace {

using ::rivok::testing::decodeRefusal;
using ::rivok::testing::edited;
using ::rivok::testing::jsonText;

// Every section of a forest and of a meadow, each at least once.
const char* const kForestFixture = R"({
  "plants": {
    "oak": {"model": "base:oak", "or": "oak-old", "height": 18},
    "fern": {"model": "fern"},
    "flower": {"model": "base:flower", "height": 0.05},
    "stone": {"model": "base:stone", "height": 120}
  },
  "forests": {
    "temperate": {
      "stands": {"size": 200, "blend": 20, "kinds": [
        {"share": 2, "trees": [["oak", 3]], "under": [["fern", 1]], "spacing": 8}]},
      "canopy": {"spacing": 6, "clumps": 100, "open": -0.5, "closed": 0.5, "fill": 0.8},
      "ages": [{"share": 1, "size": [0.5, 1]}],
      "snags": {"plant": "oak", "share": 0.1},
      "edges": {"reach": 20, "share": 0.5, "trees": [["oak", 1]]},
      "water": {"reach": 20, "share": 0.5, "trees": [["oak", 1]], "above": 3},
      "understorey": {"spacing": 3, "fill": 0.5, "glades": 0.1},
      "roadside": {"verge": [2, 4], "shrubs": [4, 8], "fill": 0.5, "trees": 10,
                   "lean": {"reach": 10, "share": 0.2, "angle": [0, 10]}},
      "ground": {"reach": 50, "spacing": 1, "fill": 0.6, "grass": [["fern", 1]], "shade": [["fern", 2]],
                 "tufts": 6,
                 "flowers": {"plant": "flower", "drifts": 20, "cover": 0.3, "share": 0.2, "stems": 2,
                             "palettes": [["#ff0000", "#00ff00"]]},
                 "litter": {"reach": 40, "spacing": 5, "fill": 0.2, "kinds": [["stone", 1]]},
                 "contact": {"strength": 0.5, "size": 1}}
    }
  },
  "meadows": {
    "temperate": {
      "reach": 30, "spacing": 0.8, "fill": 0.7, "grass": [["fern", 2]],
      "flowers": {"kinds": [{"plant": "flower", "palettes": [["#ffffff"]]}], "drifts": 20, "cover": 0.3, "share": 0.2},
      "contact": {"strength": 0.3, "size": 2, "most": 2, "below": 3}
    }
  }
})";

JSONValue forestFixture() {
  return JSONValue::parse(kForestFixture);
}

ForestBook forestRead(const JSONValue& book) {
  return ForestBook::read(asBytes(jsonText(book)));
}

TEST(ForestBookRead, EverySectionAndDefaults) {
  const ForestBook book = forestRead(forestFixture());
  ASSERT_EQ(book.plants.size(), 4u);
  EXPECT_EQ(book.plants.at("oak").or_, "oak-old");
  EXPECT_EQ(book.plants.at("fern").height, std::nullopt);
  EXPECT_EQ(book.plants.at("stone").height, 120.0f);

  const ForestBook::Forest& forest = book.forests.at("temperate");
  EXPECT_EQ(forest.standSize, 200.0f);
  ASSERT_EQ(forest.stands.size(), 1u);
  EXPECT_EQ(forest.stands[0].spacing, 8.0f);
  EXPECT_EQ(forest.stands[0].trees, (std::vector<ForestBook::Pick>{{"oak", 3}}));
  EXPECT_EQ(forest.canopy.far, 0.7f);
  EXPECT_EQ(forest.canopy.steep, 0.45f);
  ASSERT_TRUE(forest.snags.has_value());
  EXPECT_EQ(forest.snags->size, (ForestBook::Range{1, 1}));
  EXPECT_EQ(forest.edges->above, 0.0f);
  EXPECT_EQ(forest.water->above, 3.0f);
  EXPECT_EQ(forest.understorey.size, (ForestBook::Range{0.75f, 1.25f}));
  EXPECT_EQ(forest.roadside.lean.angle, (ForestBook::Range{0, 10}));

  const ForestBook::Ground& ground = forest.ground;
  EXPECT_EQ(ground.tufts, 6);
  EXPECT_EQ(ground.size, (ForestBook::Range{0.8f, 1.2f}));
  EXPECT_EQ(ground.tone, (ForestBook::Range{0.85f, 1.15f}));
  ASSERT_TRUE(ground.flowers.has_value());
  EXPECT_EQ(ground.flowers->stems, 2);
  ASSERT_EQ(ground.flowers->palettes.size(), 1u);
  EXPECT_EQ(ground.flowers->palettes[0][0], *ModelMaterials::colour("#ff0000"));
  EXPECT_EQ(ground.litter->kinds.size(), 1u);
  EXPECT_EQ(ground.contact->most, 1.0f);
  EXPECT_EQ(ground.contact->below, 1.5f);

  const ForestBook::Meadow& meadow = book.meadows.at("temperate");
  EXPECT_EQ(meadow.from, 1.2f);
  EXPECT_EQ(meadow.tufts, 1);
  EXPECT_EQ(meadow.stems, 1);
  ASSERT_EQ(meadow.blooms.size(), 1u);
  EXPECT_EQ(meadow.blooms[0].weight, 1.0f);
  EXPECT_EQ(meadow.contact->below, 3.0f);

  // Null is an absent key; an empty or absent meadows object gives no meadows.
  EXPECT_FALSE(
      forestRead(edited(forestFixture(), "forests.temperate.snags", "null")).forests.at("temperate").snags);
  EXPECT_TRUE(forestRead(edited(forestFixture(), "meadows", "{}")).meadows.empty());
  EXPECT_TRUE(forestRead(edited(forestFixture(), "meadows", "null")).meadows.empty());
  // A book with only an alpine forest is valid.
  const JSONValue temperate = *forestFixture().ifObject()->find("forests")->ifObject()->find("temperate");
  const ForestBook alpine =
      forestRead(edited(forestFixture(), "forests", "{\"alpine\": " + jsonText(temperate) + "}"));
  EXPECT_EQ(alpine.forests.size(), 1u);
  EXPECT_EQ(alpine.forests.at("alpine"), book.forests.at("temperate"));
}

TEST(ForestBookRead, FaultsReportTheirPathAndMessage) {
  const std::string f = "forests.temperate";
  const std::string notAField = "isn't one of its fields (";
  struct Case {
    std::string edit;
    std::string json;
    std::string path;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"plants." + std::string(65, 'a'), R"({"model": "oak"})", "plants." + std::string(65, 'a'),
       "a plant's name is 1–64 of a–z 0–9 - _"},
      {"plants.-a", "7", "plants.-a", "a plant's name is 1–64 of a–z 0–9 - _"},
      {"plants.oak.height", "0.04", "plants.oak.height", "height is 0.05–120 m"},
      {"plants.oak.model", R"("Base:oak")", "plants.oak.model",
       "a model is its name (\"forest-beech\") or \"base:<name>\""},
      {"plants.oak.or", R"("a:b:c")", "plants.oak.or",
       "a model is its name (\"broadleaf-tree\") or \"base:<name>\""},
      {"plants.oak.size", "1", "plants.oak.size", "isn't a field of a plant (model, or, height)"},
      {"plants", "[]", "plants", "expected 1–128 plants { \"name\": { \"model\": … } }"},
      {"plants", "{}", "plants", "expected 1–128 plants { \"name\": { \"model\": … } }"},
      {"forests", "{}", "forests", "expected { \"temperate\": { … }, … }"},
      {"meadows", "[]", "meadows", "expected { \"temperate\": { … }, … }"},
      {"forests.boreal", "{}", "forests.boreal",
       "a forest is for a flavour: mediterranean, alpine, temperate, other"},
      {"meadows.boreal", "{}", "meadows.boreal",
       "a meadow is for a flavour: mediterranean, alpine, temperate, other"},
      // Picks: weights, names and shapes.
      {f + ".stands.kinds.0.trees.0", R"(["oak", 0])", f + ".stands.kinds[0].trees[0]",
       "a weight is over 0, at most 1,000"},
      {f + ".stands.kinds.0.trees.0", R"(["oak", 1000.5])", f + ".stands.kinds[0].trees[0]",
       "a weight is over 0, at most 1,000"},
      {f + ".stands.kinds.0.trees.0", R"(["elm", 1])", f + ".stands.kinds[0].trees[0]",
       "“elm” isn't one of plants"},
      {f + ".stands.kinds.0.trees.0", R"(["elm", 0])", f + ".stands.kinds[0].trees[0]",
       "“elm” isn't one of plants"},
      {f + ".stands.kinds.0.trees.0", R"(["oak"])", f + ".stands.kinds[0].trees[0]",
       "expected [\"plant\", weight]"},
      {f + ".stands.kinds.0.trees.0", R"([1, "oak"])", f + ".stands.kinds[0].trees[0]",
       "expected [\"plant\", weight]"},
      {f + ".stands.kinds.0.trees.0", R"(["oak", "1"])", f + ".stands.kinds[0].trees[0]",
       "expected [\"plant\", weight]"},
      {f + ".stands.kinds.0.trees.0", R"("oak")", f + ".stands.kinds[0].trees[0]",
       "expected a list [ … ], found a string"},
      {f + ".stands.kinds.0.under", "", f + ".stands.kinds[0].under", "is missing (it's required)"},
      {f + ".stands.kinds.0.spacing", "1", f + ".stands.kinds[0].spacing", "spacing is 2–100"},
      {f + ".stands.size", "19.9", f + ".stands.size", "size is 20–5000"},
      {f + ".stands.kinds", "[]", f + ".stands.kinds", "1–16 kinds of stand"},
      // The canopy's order test comes before its unknown keys.
      {f + ".canopy.open", "0.5", f + ".canopy.open", "open is below closed"},
      {f + ".canopy.x", "1", f + ".canopy.x", notAField + "spacing, clumps, open, closed, fill, far, steep)"},
      {f + ".ages.0.size", "[0.5, 4]", f + ".ages[0].size", "size is [least, most], within 0.05–3"},
      {f + ".ages.0.size", "[3, 2]", f + ".ages[0].size", "size is [least, most], within 0.05–3"},
      {f + ".ages.0.size", "", f + ".ages[0].size", "is missing (it's required)"},
      {f + ".ages.0.share", "0.0005", f + ".ages[0].share", "share is 0.001–1000"},
      {f + ".snags.plant", R"("elm")", f + ".snags.plant", "“elm” isn't one of plants"},
      {f + ".edges.above", "1", f + ".edges.above", notAField + "reach, share, trees)"},
      {f + ".water.above", "101", f + ".water.above", "above is 0–100"},
      {f + ".roadside.lean", "", f + ".roadside.lean", "is missing (it's required)"},
      {f + ".meadow", "{}", f + ".meadow",
       notAField + "stands, canopy, ages, snags, edges, water, understorey, roadside, ground)"},
      // Ground.
      {f + ".ground.tufts", "0", f + ".ground.tufts", "tufts is 1–6"},
      {f + ".ground.tufts", "7", f + ".ground.tufts", "tufts is 1–6"},
      {f + ".ground.tufts", "2.5", f + ".ground.tufts", "expected a whole number, found 2.5"},
      {f + ".ground.grass", "", f + ".ground.grass", "is missing (it's required)"},
      {f + ".ground.flowers.stems", "9", f + ".ground.flowers.stems", "stems is 1–8"},
      {f + ".ground.flowers.palettes", "[]", f + ".ground.flowers.palettes", "1–32 palettes"},
      {f + ".ground.flowers.palettes.0", "[]", f + ".ground.flowers.palettes[0]", "1–16 colours a palette"},
      {f + ".ground.flowers.palettes.0.1", R"("#fffff")", f + ".ground.flowers.palettes[0][1]",
       "a colour is \"#rrggbb\""},
      {f + ".ground.contact.size", "0.1", f + ".ground.contact.size", "size is 0.2–4"},
      // Meadows.
      {"meadows.temperate.flowers", "", "meadows.temperate.flowers", "is missing (it's required)"},
      {"meadows.temperate.flowers.kinds", "[]", "meadows.temperate.flowers.kinds", "1–16 kinds"},
      {"meadows.temperate.grass.0", R"(["fern", 0])", "meadows.temperate.grass[0]",
       "expected [\"plant\", weight]"},
      {"meadows.temperate.grass.0", R"(["fern", 5000])", "meadows.temperate.grass[0]",
       "expected [\"plant\", weight]"},
      {"meadows.temperate.grass.0", R"(["elm", 0])", "meadows.temperate.grass[0]",
       "expected [\"plant\", weight]"},
      {"meadows.temperate.grass.0", R"(["elm", 1])", "meadows.temperate.grass[0]",
       "“elm” isn't one of plants"},
      {"meadows.temperate.flowers.kinds.0.weight", "0.0005", "meadows.temperate.flowers.kinds[0].weight",
       "weight is 0.001–1000"},
      {"meadows.temperate.flowers.kinds.0.plant", R"("elm")", "meadows.temperate.flowers.kinds[0].plant",
       "“elm” isn't one of plants"},
      {"meadows.temperate.litter", "{}", "meadows.temperate.litter",
       notAField + "reach, from, spacing, fill, fade, grass, size, tone, clumps, tufts, flowers, contact)"},
  };
  for (const Case& c : cases) {
    const MapDecodeError error = decodeRefusal([&] { forestRead(edited(forestFixture(), c.edit, c.json)); });
    EXPECT_EQ(error.path, c.path) << c.edit << " = " << c.json;
    EXPECT_EQ(error.message, c.message) << c.edit << " = " << c.json;
  }
}

TEST(ForestBookRead, FirstFaultInReadingOrder) {
  const std::string stand = "forests.temperate.stands.kinds.0";
  // Counts are tested after their elements: a faulty 33rd pick reports itself.
  JSONValue picks = forestFixture();
  for (int i = 1; i < 33; ++i) picks = edited(picks, stand + ".trees." + std::to_string(i), R"(["oak", 1])");
  EXPECT_EQ(decodeRefusal([&] { forestRead(picks); }).message, "1–32 plants");
  EXPECT_NO_THROW(forestRead(edited(picks, stand + ".trees.32", "")));
  const MapDecodeError bad33 =
      decodeRefusal([&] { forestRead(edited(picks, stand + ".trees.32", R"(["oak", 0])")); });
  EXPECT_EQ(bad33.path, "forests.temperate.stands.kinds[0].trees[32]");

  // The top-level keys are tested before any plant.
  const JSONValue both = edited(edited(forestFixture(), "plants.-a", "{}"), "zeta", "1");
  const MapDecodeError top = decodeRefusal([&] { forestRead(both); });
  EXPECT_EQ(top.path, "zeta");
  EXPECT_EQ(top.message, "isn't a field of forests.json (plants, forests, meadows)");

  // Open equal to closed with an unknown key beside it reports the order.
  const JSONValue canopy = edited(edited(forestFixture(), "forests.temperate.canopy.open", "0.5"),
                                  "forests.temperate.canopy.x", "1");
  EXPECT_EQ(decodeRefusal([&] { forestRead(canopy); }).message, "open is below closed");

  // Flowers read their palettes before their plant.
  const JSONValue flowers =
      edited(edited(forestFixture(), "forests.temperate.ground.flowers.plant", R"("elm")"),
             "forests.temperate.ground.flowers.palettes", "[]");
  EXPECT_EQ(decodeRefusal([&] { forestRead(flowers); }).message, "1–32 palettes");

  // A weight of 1000 and a range of one value are fine.
  EXPECT_NO_THROW(forestRead(edited(forestFixture(), stand + ".trees.0", R"(["oak", 1000])")));
  EXPECT_NO_THROW(forestRead(edited(forestFixture(), "forests.temperate.ages.0.size", "[2, 2]")));
}

TEST(ForestBookRead, SizeCapAndPlantCount) {
  std::string padded = jsonText(forestFixture());
  padded.append(ForestBook::maxBytes - padded.size(), ' ');
  EXPECT_NO_THROW(ForestBook::read(asBytes(padded)));
  padded.push_back(' ');
  const MapDecodeError over = decodeRefusal([&] { ForestBook::read(asBytes(padded)); });
  EXPECT_EQ(over.path, "");
  EXPECT_EQ(over.message, "forests.json is over 1 MB");

  JSONValue many = forestFixture();
  for (int i = 0; i < 124; ++i) many = edited(many, "plants.p" + std::to_string(i), R"({"model": "oak"})");
  EXPECT_EQ(forestRead(many).plants.size(), 128u);
  many = edited(many, "plants.p124", R"({"model": "oak"})");
  EXPECT_EQ(decodeRefusal([&] { forestRead(many); }).path, "plants");
}

TEST(ForestBookPick, ChoosesByWeight) {
  const std::vector<ForestBook::Pick> picks = {{"a", 1}, {"b", 3}};
  EXPECT_EQ(ForestBook::Pick::choose(picks, 0.2f), "a");
  EXPECT_EQ(ForestBook::Pick::choose(picks, 0.25f), "b");  // x reaches exactly 0 after a
  EXPECT_EQ(ForestBook::Pick::choose(picks, 1.5f), "b");
  EXPECT_EQ(ForestBook::Pick::choose(picks, -1.0f), "a");
  EXPECT_EQ(ForestBook::Pick::choose({}, 0.5f), std::nullopt);
}

}  // namespace
}  // namespace rivok
