#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RivokCore/Books/CrowdBooks.hpp"
#include "RivokCore/Books/ForestBook.hpp"
#include "RivokCore/Models/BaseFolder.hpp"
#include "RivokCore/Vocabulary/WorldChoices.hpp"
#include "RivokPlatform/Files/FileIO.hpp"
#include "Support/JsonEdit.hpp"
#include "Support/TestData.hpp"

namespace rivok {
namespace {

using ::rivok::testing::decodeRefusal;
using ::rivok::testing::edited;
using ::rivok::testing::jsonText;

struct CrowdCase {
  std::string edit;
  std::string json;
  std::string path;
  std::string message;
};

template <class Book>
void expectCrowdFaults(const char* fixture, const std::vector<CrowdCase>& cases) {
  for (const CrowdCase& c : cases) {
    const JSONValue book = edited(JSONValue::parse(fixture), c.edit, c.json);
    const MapDecodeError error = decodeRefusal([&] { Book::read(asBytes(jsonText(book))); });
    EXPECT_EQ(error.path, c.path) << c.edit << " = " << c.json;
    EXPECT_EQ(error.message, c.message) << c.edit << " = " << c.json;
  }
}

template <class Book>
Book crowdRead(const char* fixture, const std::string& edit = "", const std::string& json = "") {
  const JSONValue book = JSONValue::parse(fixture);
  return Book::read(asBytes(jsonText(edit.empty() ? book : edited(book, edit, json))));
}

const char* const kCrowdFixture =
    R"({"crowds": {"mars": {"models": ["base:spectator-a"], "gather": {"at": ["crater"]}}}})";
const char* const kHerdFixture = R"({"herds": {"deer": {"model": "base:deer", "count": 5, "spread": 30}}})";
const char* const kFlockFixture =
    R"({"flocks": {"gulls": {"model": "base:gull", "rings": [{"count": 4, "period": 20}]}}})";

TEST(CrowdBooks, ModelReferenceTests) {
  for (const char* good : {"base:deer", "deer", "Deer.2", "x:", "a::b"})
    EXPECT_TRUE(CrowdBook::isModelRef(good)) << good;
  for (const char* bad : {":", "", "a b", "base:a b"}) EXPECT_FALSE(CrowdBook::isModelRef(bad)) << bad;
  EXPECT_EQ(crowdRead<HerdBook>(kHerdFixture, "herds.deer.model", R"("Deer.2")").herds.at("deer").model,
            "Deer.2");
  const MapDecodeError flock =
      decodeRefusal([] { crowdRead<FlockBook>(kFlockFixture, "flocks.gulls.model", R"("gull.2")"); });
  EXPECT_EQ(flock.message, "a model is its name (\"gull\") or \"base:<name>\"");
}

TEST(CrowdBooks, CrowdDefaultsAndFaults) {
  const CrowdBook book = crowdRead<CrowdBook>(kCrowdFixture);
  const CrowdBook::Crowd& crowd = book.crowds.at("mars");
  EXPECT_EQ(crowd.flags, 0.0f);
  EXPECT_EQ(crowd.vary, ModelVary{});
  ASSERT_TRUE(crowd.gather.has_value());
  EXPECT_EQ(crowd.gather->within, 600.0f);
  EXPECT_EQ(crowd.gather->watch, 200.0f);
  EXPECT_EQ(crowd.gather->turnout, 1.0f);
  EXPECT_EQ(crowd.gather->groups, 2);
  EXPECT_TRUE(crowd.gather->parked.empty());
  EXPECT_TRUE(crowd.gather->tints.empty());
  EXPECT_TRUE(crowdRead<CrowdBook>(R"({"crowds": {}})").crowds.empty());
  EXPECT_EQ(
      crowdRead<CrowdBook>(kCrowdFixture, "crowds.mars.gather.watch", "600").crowds.at("mars").gather->watch,
      600.0f);
  EXPECT_EQ(crowdRead<CrowdBook>(kCrowdFixture, "crowds.mars.flags", "null").crowds.at("mars").flags, 0.0f);

  std::string models = "[";
  for (int i = 0; i < 33; ++i) models += std::string(i ? "," : "") + "\"m" + std::to_string(i) + "\"";
  const std::string models33 = models + "]";
  const std::string models32 = models.substr(0, models.rfind(',')) + "]";
  EXPECT_EQ(
      crowdRead<CrowdBook>(kCrowdFixture, "crowds.mars.models", models32).crowds.at("mars").models.size(),
      32u);

  const std::string g = "crowds.mars.gather";
  const std::string sites = "1–8 kinds of the map's set pieces (landmarks.json's sites)";
  const std::string tintSet = "a set of tints: { \"paint\": \"#rrggbb\", … }";
  std::string sets17 = "[";
  for (int i = 0; i < 17; ++i) sets17 += std::string(i ? "," : "") + R"({"paint": "#ffffff"})";
  sets17 += "]";
  std::string entries17 = "{";
  for (int i = 0; i < 17; ++i)
    entries17 += std::string(i ? "," : "") + "\"m" + std::to_string(i) + "\": \"#ffffff\"";
  entries17 += "}";
  expectCrowdFaults<CrowdBook>(
      kCrowdFixture, {
                         {"crowds", "[]", "crowds", "expected { \"country\": { … } }"},
                         {"note", "1", "note", "isn't a field of crowds.json"},
                         {"crowds.mars.models", "", "crowds.mars.models", "is missing (it's required)"},
                         {"crowds.mars.models", "[]", "crowds.mars.models", "1–32 model names"},
                         {"crowds.mars.models", models33, "crowds.mars.models", "1–32 model names"},
                         {"crowds.mars.models", R"("base:x")", "crowds.mars.models", "1–32 model names"},
                         {"crowds.mars.models", R"([":"])", "crowds.mars.models",
                          "a model is its name (\"spectator-mars-1\") or \"base:<name>\""},
                         {"crowds.mars.flags", "1.01", "crowds.mars.flags", "flags is a share, 0–1"},
                         {"crowds.mars.vary", R"({"scale": [2, 1]})", "crowds.mars.vary.scale",
                          "scale is [smallest, largest], each 0.1–10"},
                         {"crowds.mars.size", "1", "crowds.mars.size",
                          "isn't a field of a crowd (models, vary, flags, gather)"},
                         {g, "{}", g + ".at", sites},
                         {g + ".at", R"(["a b"])", g + ".at", sites},
                         {g + ".within", "49.9", g + ".within", "50–5,000 metres"},
                         {g + ".watch", "601", g + ".watch", "0 to within's metres"},
                         {g + ".turnout", "1.5", g + ".turnout", "a share, 0–1"},
                         {g + ".parked", R"([":"])", g + ".parked",
                          "0–8 vehicles, each its model's name (\"mars-buggy\") or \"base:<name>\""},
                         {g + ".groups", "5", g + ".groups", "0–4 groups a climb"},
                         {g + ".groups", "-1", g + ".groups", "0–4 groups a climb"},
                         {g + ".groups", "2.5", g + ".groups", "expected a whole number, found 2.5"},
                         {g + ".tints", sets17, g + ".tints", "up to 16 sets of tints"},
                         {g + ".tints", "[{}]", g + ".tints[0]", tintSet},
                         {g + ".tints", "[" + entries17 + "]", g + ".tints[0]", tintSet},
                         {g + ".tints", R"([{"paint": "red"}])", g + ".tints[0]", "a colour is \"#rrggbb\""},
                         {g + ".near", "1", g + ".near",
                          "isn't a field of gather (at, within, watch, turnout, parked, groups, tints)"},
                     });
}

TEST(CrowdBooks, HerdRangesComeAfterTheFiveFields) {
  EXPECT_EQ(crowdRead<HerdBook>(kHerdFixture, "herds.deer.count", "200").herds.at("deer").count, 200);
  EXPECT_EQ(crowdRead<HerdBook>(kHerdFixture, "herds.deer.spread", "2000").herds.at("deer").spread, 2000.0f);
  EXPECT_EQ(crowdRead<HerdBook>(kHerdFixture, "herds.deer.sink", "-5").herds.at("deer").sink, -5.0f);
  const std::string h = "herds.deer";
  expectCrowdFaults<HerdBook>(
      kHerdFixture,
      {
          {"herds", "[]", "herds", "expected { \"kind\": { … } }"},
          {h + ".model", "7", h + ".model", "a model is its name (\"deer\") or \"base:<name>\""},
          {h + ".count", "0", h + ".count", "1–200 animals"},
          {h + ".count", "201", h + ".count", "1–200 animals"},
          {h + ".count", "2.5", h + ".count", "1–200 animals"},
          {h + ".spread", "0", h + ".spread", "spread is 0–2000 m"},
          {h + ".sink", "5.5", h + ".spacing", "spacing is 0–100 m, sink within 5 m"},
          {h + ".spacing", "101", h + ".spacing", "spacing is 0–100 m, sink within 5 m"},
          // A kind fault of a later field comes before the range of an earlier one.
          {h + ".sink", R"("low")", h + ".sink", "expected a number, found a string"},
          {h + ".legs", "4", h + ".legs",
           "isn't a field of a herd (model, count, spread, spacing, sink, vary)"},
      });
  const JSONValue both = edited(JSONValue::parse(kHerdFixture), "herds.deer.count", "0");
  const MapDecodeError error =
      decodeRefusal([&] { HerdBook::read(asBytes(jsonText(edited(both, "herds.deer.sink", "\"x\"")))); });
  EXPECT_EQ(error.path, "herds.deer.sink");
}

TEST(CrowdBooks, FlockRingsAndRanges) {
  const FlockBook book = crowdRead<FlockBook>(kFlockFixture);
  const FlockBook::Flock& flock = book.flocks.at("gulls");
  EXPECT_EQ(flock.rings[0].radius, 1.0f);
  EXPECT_EQ(flock.spread, (FlockBook::Range{1, 1}));
  EXPECT_EQ(flock.size, (FlockBook::Range{1, 1}));
  EXPECT_EQ(crowdRead<FlockBook>(kFlockFixture, "flocks.gulls.spread", "[0, 10]").flocks.at("gulls").spread,
            (FlockBook::Range{0, 10}));
  EXPECT_EQ(crowdRead<FlockBook>(kFlockFixture, "flocks.gulls.rings.0.period", "-3600")
                .flocks.at("gulls")
                .rings[0]
                .period,
            -3600);
  EXPECT_EQ(crowdRead<FlockBook>(kFlockFixture, "flocks.gulls.rings.0.lift", "500")
                .flocks.at("gulls")
                .rings[0]
                .lift,
            500.0f);
  const std::string k = "flocks.gulls";
  std::string nine = "[";
  for (int i = 0; i < 9; ++i) nine += std::string(i ? "," : "") + R"({"count": 1, "period": 5})";
  nine += "]";
  expectCrowdFaults<FlockBook>(
      kFlockFixture,
      {
          {k + ".rings", "", k + ".rings", "is missing (it's required)"},
          {k + ".rings", "[]", k + ".rings", "1–8 rings"},
          {k + ".rings", nine, k + ".rings", "1–8 rings"},
          {k + ".rings.1", R"({"count": 0, "period": 5})", k + ".rings[1].count", "1–200 birds a ring"},
          {k + ".rings.0.count", "1.5", k + ".rings[0].count", "expected a whole number, found 1.5"},
          {k + ".rings.0.radius", "0", k + ".rings[0].radius", "radius is a share of the flock's, 0–10"},
          {k + ".rings.0.period", "0", k + ".rings[0].period",
           "period is 1–3,600 seconds a turn (below 0 the other way)"},
          {k + ".rings.0.period", "0.5", k + ".rings[0].period",
           "period is 1–3,600 seconds a turn (below 0 the other way)"},
          {k + ".rings.0.lift", "501", k + ".rings[0].lift", "lift is within 500 m"},
          {k + ".rings.0.speed", "1", k + ".rings[0].speed",
           "isn't a field of a ring (count, radius, period, lift)"},
          {k + ".spread", "[2, 1]", k + ".spread", "spread is [least, most], within 0.0–10.0"},
          {k + ".spread", "[0, 11]", k + ".spread", "spread is [least, most], within 0.0–10.0"},
          {k + ".height", "5", k + ".height", "height is [least, most], within -500.0–500.0"},
          {k + ".size", "[0.01, 1]", k + ".size", "size is [least, most], within 0.05–20.0"},
          {k + ".bob", "100.5", k + ".bank", "bank is within 2, bob within 100 m"},
          {k + ".model", "1", k + ".model", "expected a string, found a number"},
          {k + ".model", R"("Gull")", k + ".model", "a model is its name (\"gull\") or \"base:<name>\""},
          {k + ".wings", "2", k + ".wings",
           "isn't a field of a flock (model, rings, spread, height, size, bank, bob)"},
      });
}

TEST(CrowdBooks, SizeCapIsOneMegabyte) {
  std::string padded = kHerdFixture;
  padded.append(1'048'576 - padded.size(), ' ');
  EXPECT_NO_THROW(HerdBook::read(asBytes(padded)));
  padded.push_back(' ');
  const MapDecodeError error = decodeRefusal([&] { HerdBook::read(asBytes(padded)); });
  EXPECT_EQ(error.path, "");
  EXPECT_EQ(error.message, "herds.json is over 1 MB");
}

// The built-in books ship with the application: each must read whole, or
// the terrain is left without forests and the model kit without herds.
TEST(BuiltInBooks, ShippedBooksRead) {
  const auto root = ::rivok::testing::sourceRoot() / "resources";
  const auto bookBytes = [&root](std::string_view file) {
    return readFileBounded(BaseFolder::book(file, root), 1 << 20);
  };
  const ForestBook forests = ForestBook::read(bookBytes(ForestBook::fileName));
  for (std::string_view flavour : ForestBook::flavours)
    EXPECT_TRUE(forests.forests.contains(std::string(flavour))) << flavour;
  const CrowdBook crowds = CrowdBook::read(bookBytes(CrowdBook::fileName));
  // One crowd for each kind of land, by its case name.
  for (const char* biome :
       {"coast", "village", "forest", "desert", "alpine", "snow", "city", "grid", "mars"}) {
    EXPECT_TRUE(crowds.crowds.contains(biome)) << biome;
  }
  EXPECT_EQ(crowds.crowds.size(), static_cast<std::size_t>(biomeCount));
  const HerdBook herds = HerdBook::read(bookBytes(HerdBook::fileName));
  EXPECT_TRUE(herds.herds.contains("deer") && herds.herds.contains("sheep"));
  const FlockBook flocks = FlockBook::read(bookBytes(FlockBook::fileName));
  EXPECT_TRUE(flocks.flocks.contains("gulls") && flocks.flocks.contains("crows"));
}

}  // namespace
}  // namespace rivok
