#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "RivokCore/Maps/MapFile.hpp"
#include "RivokCore/Models/ModelMaterials.hpp"
#include "RivokCore/Roadside/RoadsideBook.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "Support/JsonEdit.hpp"

namespace rivok {
namespace {

using ::rivok::testing::decodeRefusal;
using ::rivok::testing::edited;
using ::rivok::testing::jsonText;

constexpr const char* roadsideFixture = R"({
  "scenes": {
    "bench": {"radius": 3, "setback": [2, 4], "rise": 0.5, "step": 1,
              "variants": [{"biome": ["snow"], "scenes": ["bench-snow"]}, {"scenes": ["bench", "bench-b"]}]},
    "kiosk": {"radius": 8, "setback": [3, 6], "rise": 1, "step": 2, "side": "sea", "big": true, "water": "lake",
              "slopeAbove": -0.5, "line": {"from": 0, "to": 100, "every": 10, "clear": 2, "margin": 1, "end": [4, 5]},
              "variants": [{"flavour": ["alpine"], "snowy": true, "scenes": ["kiosk"], "curve": -1,
                            "arms": {"model": "base:arm", "first": 2, "step": 1,
                                     "tints": {"paint": ["#ff0000", "#00FF00"], "paint-2": []}}}]}
  },
  "decks": [{"biome": ["coast", "village"], "big": [["kiosk", 5]], "small": [["bench", 10], ["bench", 0]]}],
  "spacing": {"coast": [200, 50]},
  "villageEdges": {"hamlet": ["bench", "kiosk"]},
  "junctions": "bench",
  "farDetail": 40
})";

std::string roadsideText(const std::string& edit = "", const std::string& json = "") {
  const JSONValue book = JSONValue::parse(roadsideFixture);
  return edit.empty() ? jsonText(book) : jsonText(edited(book, edit, json));
}

std::string roadsideKinds(int count) {
  std::string text = R"({"scenes": {)";
  for (int i = 0; i < count; ++i) {
    text += (i == 0 ? "\"k" : ",\"k") + std::to_string(i) +
            R"(": {"radius": 1, "setback": [0, 0], "rise": 0, "step": 0, "variants": [{"scenes": ["a"]}]})";
  }
  return text + "}}";
}

TEST(RoadsideBookTest, ReadsScenesDecksAndSettings) {
  const RoadsideBook book = RoadsideBook::read(asBytes(roadsideText()));
  ASSERT_EQ(book.scenes.size(), 2u);
  const RoadsideBook::Scene& bench = book.scenes.at("bench");
  EXPECT_EQ(bench.radius, 3);
  EXPECT_EQ(bench.setback, (RoadsideBook::Range{2, 4}));
  EXPECT_EQ(bench.side, RoadsideBook::Side::either);
  EXPECT_FALSE(bench.anySide || bench.beach || bench.big);
  EXPECT_EQ(bench.straight, 0);
  EXPECT_EQ(bench.landmarks, 55);
  EXPECT_FALSE(bench.water || bench.slopeAbove || bench.aboveRoad || bench.line);
  ASSERT_EQ(bench.variants.size(), 2u);
  EXPECT_EQ(bench.variants[0].biomes, std::vector<Biome>{Biome::snow});
  EXPECT_EQ(bench.variants[1].curve, 1);
  EXPECT_FALSE(bench.variants[1].snowy.has_value());

  const RoadsideBook::Scene& kiosk = book.scenes.at("kiosk");
  EXPECT_EQ(kiosk.side, RoadsideBook::Side::sea);
  EXPECT_EQ(kiosk.water, RoadsideBook::Water::lake);
  EXPECT_EQ(kiosk.slopeAbove, -0.5);
  RoadsideBook::Line line;
  line.to = 100;
  line.every = 10;
  line.clear = 2;
  line.margin = 1;
  line.end = Double2{4, 5};
  EXPECT_EQ(kiosk.line, line);
  const RoadsideBook::Variant& variant = kiosk.variants.at(0);
  EXPECT_EQ(variant.flavours, std::vector<std::string>{"alpine"});
  EXPECT_EQ(variant.snowy, true);
  EXPECT_EQ(variant.curve, -1);
  ASSERT_TRUE(variant.arms.has_value());
  EXPECT_EQ(variant.arms->most, 4);
  EXPECT_EQ(variant.arms->tints.at("paint"),
            (std::vector<Float3>{*ModelMaterials::colour("#ff0000"), *ModelMaterials::colour("#00ff00")}));
  EXPECT_TRUE(variant.arms->tints.at("paint-2").empty());

  ASSERT_EQ(book.decks.size(), 1u);
  EXPECT_EQ(book.decks[0].biomes, (std::vector<Biome>{Biome::coast, Biome::village}));
  EXPECT_EQ(book.decks[0].small, (std::vector<RoadsideBook::Card>{{"bench", 10}, {"bench", 0}}));
  EXPECT_EQ(book.spacing, (std::map<Biome, std::pair<double, double>>{{Biome::coast, {200, 50}}}));
  EXPECT_EQ(book.villageEdges.at("hamlet"), (std::vector<std::string>{"bench", "kiosk"}));
  EXPECT_EQ(book.junctions, "bench");
  EXPECT_FALSE(book.summits || book.bridgeheads);
  EXPECT_EQ(book.farDetail, 40);
  EXPECT_EQ(book.sceneFiles(), (std::set<std::string>{"bench", "bench-b", "bench-snow", "kiosk"}));

  const RoadsideBook empty = RoadsideBook::read(asBytes(R"({"scenes": {}})"));
  EXPECT_EQ(empty, RoadsideBook{});
  EXPECT_EQ(empty.farDetail, 25);
  EXPECT_EQ(RoadsideBook::flavours(),
            (std::set<std::string>{"alpine", "mediterranean", "other", "temperate"}));

  // Values at the edges of their bounds read.
  for (const auto& [edit, json] : std::vector<std::pair<std::string, std::string>>{
           {"scenes.bench_2", R"({"radius": 200, "setback": [2, 2], "rise": 1000, "step": 0,
                                  "variants": [{"scenes": ["a"], "curve": -1}]})"},
           {"scenes.kiosk.line.climb", "-1000"},
           {"scenes.kiosk.variants.0.arms.most", "8"},
           {"farDetail", "0"},
           {"decks.0.big.0", R"(["kiosk", 100])"},
       }) {
    EXPECT_NO_THROW(RoadsideBook::read(asBytes(roadsideText(edit, json)))) << edit << " = " << json;
  }
}

TEST(RoadsideBookTest, RefusesEachFaultAtItsPath) {
  struct Case {
    std::string edit;
    std::string json;
    std::string path;
    std::string message;
  };
  const std::string kindFault = "a kind is a name (a–z 0–9 - _)";
  const std::string lineFault =
      "every at least 1 m, from up to to, bend 0–100,000, block 0–500, climbAt 0–2,000";
  const std::string countryFault =
      "a country is one of coast, village, forest, desert, alpine, snow, city, grid, mars";
  const std::string newScene =
      R"({"radius": 1, "setback": [0, 1], "rise": 0, "step": 0, "variants": [{"scenes": ["a"]}]})";
  const std::string kiosk = "scenes.kiosk.";
  const std::string arms = "scenes.kiosk.variants.0.arms.";
  const std::string armsPath = "scenes.kiosk.variants[0].arms.";
  const std::vector<Case> cases = {
      {"scenes", "", "scenes", "is missing (it's required)"},
      {"scenes", "[]", "scenes", "expected { \"kind\": { … } }"},
      {"scenes.Bench", newScene, "scenes.Bench", kindFault},
      {"scenes.-bench", newScene, "scenes.-bench", kindFault},
      {"scenes." + std::string(65, 'b'), newScene, "scenes." + std::string(65, 'b'), kindFault},
      {"scenes.bench.radius", "0.1", "scenes.bench.radius", "radius is 0.1–200 m"},
      {"scenes.bench.radius", "250", "scenes.bench.radius", "0–200"},
      {"scenes.bench.radius", "-1", "scenes.bench.radius", "0–200"},
      {"scenes.bench.setback", "[5, 2]", "scenes.bench.setback", "[least, most] metres, 0–1,000"},
      {"scenes.bench.setback", "[-1, 2]", "scenes.bench.setback", "[least, most] metres, 0–1,000"},
      {"scenes.bench.setback", "[1, 2, 3]", "scenes.bench.setback",
       "expected a point [x, y], found a list of 3"},
      {"scenes.bench.rise", "1000.5", "scenes.bench.rise", "0–1000"},
      {"scenes.bench.step", "", "scenes.bench.step", "is missing (it's required)"},
      {"scenes.bench.side", R"("left")", "scenes.bench.side",
       "side is either, sea, inland, uphill or downhill"},
      {"scenes.bench.straight", "201", "scenes.bench.straight", "straight is 0–200 m"},
      {"scenes.bench.water", R"("river")", "scenes.bench.water", "water is sea or lake"},
      {"scenes.bench.aboveRoad", "true", "scenes.bench.aboveRoad", "expected a number, found true or false"},
      {"scenes.bench.landmarks", "5001", "scenes.bench.landmarks", "landmarks is 0–5,000 m"},
      {"scenes.bench.variants", "[]", "scenes.bench.variants", "1–64 variants"},
      {"scenes.bench.colour", "1", "scenes.bench.colour",
       "isn't a field of a scene (radius, setback, rise, step, side, anySide, beach, straight, big, water, "
       "slopeAbove, aboveRoad, landmarks, line, variants)"},
      // The line's own ranges, then its combined test, which comes before its unknown keys.
      {kiosk + "line.every", "501", kiosk + "line.every", "0–500"},
      {kiosk + "line.from", "2001", kiosk + "line.from", "0–2000"},
      {kiosk + "line.from", "150", kiosk + "line.every", lineFault},
      {kiosk + "line.every", "0.5", kiosk + "line.every", lineFault},
      {kiosk + "line.climb", "-1500", kiosk + "line.every", lineFault},
      {kiosk + "line.bend", "100001", kiosk + "line.every", lineFault},
      {kiosk + "line.climbAt", "2001", kiosk + "line.every", lineFault},
      {kiosk + "line", R"({"from": 0, "to": 10, "every": 0.5, "clear": 0, "margin": 0, "zz": 1})",
       kiosk + "line.every", lineFault},
      {kiosk + "line.zz", "1", kiosk + "line.zz",
       "isn't a field of a line (from, to, every, clear, margin, bend, block, climb, climbAt, end)"},
      {kiosk + "line.end", "[1]", kiosk + "line.end", "expected a point [x, y], found a list of 1"},
      // Variants and their arms.
      {"scenes.bench.variants.1.scenes", "", "scenes.bench.variants[1].scenes",
       "1–64 scenes, each its name in scenes/"},
      {"scenes.bench.variants.1.scenes", R"(["Bench"])", "scenes.bench.variants[1].scenes",
       "1–64 scenes, each its name in scenes/"},
      {"scenes.bench.variants.1.curve", "0", "scenes.bench.variants[1].curve", "curve is 1 or -1"},
      {"scenes.bench.variants.1.biome", R"(["coast", "Snow"])", "scenes.bench.variants[1].biome[1]",
       countryFault},
      {"scenes.bench.variants.1.flavour", R"(["Alpine"])", "scenes.bench.variants[1].flavour[0]",
       "a flavour is one of alpine, mediterranean, other, temperate"},
      {"scenes.bench.variants.1.snowy", "1", "scenes.bench.variants[1].snowy",
       "expected true or false, found a number"},
      {"scenes.bench.variants.1.kind", "1", "scenes.bench.variants[1].kind",
       "isn't a field of a variant (flavour, biome, snowy, scenes, curve, arms)"},
      {arms + "model", R"("Arm")", armsPath + "model", "a model is its name in models/ or \"base:<name>\""},
      {arms + "first", "51", armsPath + "first", "0–50"},
      {arms + "step", "10.5", armsPath + "step", "0–10"},
      {arms + "most", "9", armsPath + "most", "most is 1–8 arms"},
      {arms + "most", "0", armsPath + "most", "most is 1–8 arms"},
      {arms + "most", "2.5", armsPath + "most", "expected a whole number, found 2.5"},
      {arms + "tints", "[]", armsPath + "tints", "tints is { \"paint\": [\"#rrggbb\", …] }"},
      {arms + "tints.wood", R"(["#ffffff"])", armsPath + "tints.wood", "only tint materials"},
      {arms + "tints.wood", "1", armsPath + "tints.wood", "only tint materials"},
      {arms + "tints.paint", R"(["#ffffff", 1])", armsPath + "tints.paint[1]",
       "expected a string, found a number"},
      {arms + "tints.paint", R"(["#fff"])", armsPath + "tints.paint[0]", "a colour is \"#rrggbb\""},
      {arms + "colour", "1", armsPath + "colour", "isn't a field of arms (model, first, step, most, tints)"},
      // Decks and their cards.
      {"decks.0.biome", "", "decks[0].biome", "a deck is for one or more countries"},
      {"decks.0.biome", R"("coast")", "decks[0].biome", "expected a list [ … ], found a string"},
      {"decks.0.biome", R"(["Coast"])", "decks[0].biome[0]", countryFault},
      {"decks.0.flavour", R"(["alpine", "nordic"])", "decks[0].flavour[1]",
       "a flavour is one of alpine, mediterranean, other, temperate"},
      {"decks.0.big.0", R"(["kiosk", 101])", "decks[0].big[0][1]", "how often is 0–100"},
      {"decks.0.big.0", R"(["kiosk", -1])", "decks[0].big[0][1]", "how often is 0–100"},
      {"decks.0.small.1", R"(["pier", 5])", "decks[0].small[1][0]",
       "\u201Cpier\u201D isn't one of the scenes"},
      {"decks.0.small.1", R"(["pier", 500])", "decks[0].small[1][0]",
       "\u201Cpier\u201D isn't one of the scenes"},
      {"decks.0.small.1", R"(["bench"])", "decks[0].small[1]", "a card is [\"kind\", how often]"},
      {"decks.0.small.1", R"([5, 5])", "decks[0].small[1][0]", "expected a string, found a number"},
      {"decks.0.small.1", R"(["pier", 2.5])", "decks[0].small[1][1]", "expected a whole number, found 2.5"},
      {"decks.0.deal", "1", "decks[0].deal", "isn't a field of a deck (biome, flavour, snowy, big, small)"},
      {"decks", "{}", "decks", "expected a list [ … ], found an object { … }"},
      // The top level's settings.
      {"spacing", "[]", "spacing", "expected { \"country\": [big, small] }"},
      {"spacing.coast", "[5, 50]", "spacing.coast", "[big, small] metres, 10–100,000"},
      {"spacing.Coast", "[500, 50]", "spacing.Coast", countryFault},
      // The spacing is read before its country is tested.
      {"spacing.Coast", "[5, 50]", "spacing.Coast", "[big, small] metres, 10–100,000"},
      {"villageEdges", "[]", "villageEdges", "expected { \"kind of village\": [\"scene\", …] }"},
      {"villageEdges.hamlet", R"(["bench", "pier"])", "villageEdges.hamlet[1]",
       "\u201Cpier\u201D isn't one of the scenes"},
      // Every element is a text before any is looked up.
      {"villageEdges.hamlet", R"(["pier", 5])", "villageEdges.hamlet[1]",
       "expected a string, found a number"},
      {"junctions", R"("pier")", "junctions", "\u201Cpier\u201D isn't one of the scenes"},
      {"bridgeheads", R"("Kiosk")", "bridgeheads", "\u201CKiosk\u201D isn't one of the scenes"},
      {"farDetail", "10001", "farDetail", "farDetail is 0–10,000 m"},
      {"notes", "1", "notes",
       "isn't a field of roadside.json (scenes, decks, spacing, villageEdges, junctions, summits, "
       "bridgeheads, "
       "farDetail)"},
  };
  for (const Case& c : cases) {
    const std::string text = roadsideText(c.edit, c.json);
    const MapDecodeError error = decodeRefusal([&] { RoadsideBook::read(asBytes(text)); });
    EXPECT_EQ(error.path, c.path) << c.edit << " = " << c.json;
    EXPECT_EQ(error.message, c.message) << c.edit << " = " << c.json;
  }
  EXPECT_EQ(decodeRefusal([] { RoadsideBook::read(asBytes("{}")); }).path, "scenes");
}

TEST(RoadsideBookTest, HoldsToItsKindAndSizeLimits) {
  EXPECT_EQ(RoadsideBook::read(asBytes(roadsideKinds(256))).scenes.size(), 256u);
  const MapDecodeError kinds = decodeRefusal([] { RoadsideBook::read(asBytes(roadsideKinds(257))); });
  EXPECT_EQ(kinds.path, "scenes");
  EXPECT_EQ(kinds.message, "at most 256 kinds of scene");

  std::string text = roadsideText();
  text.append(static_cast<std::size_t>(RoadsideBook::maxBytes) - text.size(), ' ');
  EXPECT_EQ(RoadsideBook::read(asBytes(text)).scenes.size(), 2u);
  text += ' ';
  const auto [none, issues] = RoadsideBook::check(asBytes(text), {});
  EXPECT_FALSE(none.has_value());
  EXPECT_EQ(issues, (std::vector<MapIssue>{MapIssue::error("roadside.json", "roadside.json is over 1 MB")}));
}

TEST(RoadsideBookTest, CheckReportsMissingSceneFilesInNameOrder) {
  const std::string text = roadsideText();
  const auto [book, issues] = RoadsideBook::check(asBytes(text), {"bench", "kiosk"});
  ASSERT_TRUE(book.has_value());
  EXPECT_EQ(issues, (std::vector<MapIssue>{
                        MapIssue::error("roadside.json", "\u201Cbench-b\u201D isn't in scenes/"),
                        MapIssue::error("roadside.json", "\u201Cbench-snow\u201D isn't in scenes/"),
                    }));
  EXPECT_TRUE(RoadsideBook::check(asBytes(text), {"bench", "bench-b", "bench-snow", "kiosk", "extra"})
                  .second.empty());
  const auto [failed, readIssues] = RoadsideBook::check(asBytes(roadsideText("farDetail", "-1")), {});
  EXPECT_FALSE(failed.has_value());
  EXPECT_EQ(readIssues,
            (std::vector<MapIssue>{MapIssue::error("roadside.json farDetail", "farDetail is 0–10,000 m")}));
}

TEST(RoadsideBookTest, DeckLookupTakesTheFirstDeckThatFits) {
  const RoadsideBook book = RoadsideBook::read(asBytes(roadsideText("decks", R"([
    {"biome": ["coast"], "snowy": true, "small": [["bench", 1]]},
    {"biome": ["coast", "alpine"], "flavour": ["alpine"]},
    {"biome": ["coast", "forest"]},
    {"biome": ["coast"], "flavour": ["temperate"], "snowy": false},
    {"biome": ["alpine"], "snowy": false}])")));
  struct Case {
    Biome biome;
    std::string flavour;
    bool snowy;
    int deck;  // -1: none
  };
  const std::vector<Case> cases = {
      {Biome::coast, "temperate", true, 0},   // the snowy deck fits snow only
      {Biome::coast, "temperate", false, 2},  // both 2 and 3 fit: the earlier wins
      {Biome::coast, "alpine", false, 1},
      {Biome::alpine, "other", false, 4},  // deck 1 asks for the alpine flavour
      {Biome::alpine, "alpine", true, 1},
      {Biome::alpine, "other", true, -1},
      {Biome::mars, "other", false, -1},  // no deck lists the country
  };
  for (const Case& c : cases) {
    const RoadsideBook::Deck* deck = book.deck(c.biome, c.flavour, c.snowy);
    const int index = deck == nullptr ? -1 : static_cast<int>(deck - book.decks.data());
    EXPECT_EQ(index, c.deck) << fileName(c.biome) << " " << c.flavour << " " << c.snowy;
  }
  EXPECT_EQ(RoadsideBook{}.deck(Biome::coast, "other", false), nullptr);
}

TEST(RoadsideBookTest, VariantLookupTreatsNoCountriesAsEveryCountry) {
  const RoadsideBook book = RoadsideBook::read(asBytes(roadsideText()));
  const RoadsideBook::Scene& bench = book.scenes.at("bench");
  EXPECT_EQ(bench.variant("other", Biome::coast, false), &bench.variants[1]);
  EXPECT_EQ(bench.variant("other", Biome::snow, true), &bench.variants[0]);

  const RoadsideBook::Scene& kiosk = book.scenes.at("kiosk");
  EXPECT_EQ(kiosk.variant("alpine", Biome::coast, true), &kiosk.variants[0]);
  EXPECT_EQ(kiosk.variant("alpine", Biome::coast, false), nullptr);  // snowy only
  EXPECT_EQ(kiosk.variant("other", Biome::coast, true), nullptr);    // alpine only

  const RoadsideBook elsewhere = RoadsideBook::read(
      asBytes(roadsideText("scenes.bench.variants", R"([{"biome": ["snow"], "scenes": ["a"]},
                                                        {"biome": ["forest", "desert"], "scenes": ["b"]}])")));
  EXPECT_EQ(elsewhere.scenes.at("bench").variant("other", Biome::coast, false), nullptr);
  EXPECT_EQ(elsewhere.scenes.at("bench").variant("other", Biome::desert, false)->scenes,
            std::vector<std::string>{"b"});
}

}  // namespace
}  // namespace rivok
