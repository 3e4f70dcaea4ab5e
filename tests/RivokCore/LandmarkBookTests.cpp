#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RivokCore/Books/LandmarkBook.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "Support/JsonEdit.hpp"

namespace rivok {
namespace {

using ::rivok::testing::decodeRefusal;
using ::rivok::testing::edited;
using ::rivok::testing::jsonText;

const char* const kLandmarkFixture = R"({
  "landmarks": {
    "tower": {"model": "tower", "turn": {"blades": {"period": 12}}},
    "byre": {"herd": "cows"}
  },
  "boats": ["base:ferry", "skiff"],
  "avenue": {"from": "tower", "to": "byre"},
  "heights": {"cap": 120, "share": 0.2, "cluster": [30, 60], "skyscraper": [150, 300]},
  "placed": [{"model": "bench", "at": [0, 0], "y": 1}],
  "sites": [{"kind": "tower", "at": [5, 5]}]
})";

const char* const kPeriodRule = "period is seconds a turn, 0.5–86,400 (or a list of them)";
const char* const kFittedRule = "a route's id and 1–64 models";
const char* const kBoatsRule = "up to 64 models, each its name or \"library:name\"";

LandmarkBook landmarkRead(const JSONValue& book) {
  return LandmarkBook::read(asBytes(jsonText(book)));
}

struct LandmarkCase {
  std::string edit;
  std::string json;
  std::string path;
  std::string message;
};

void expectLandmarkFaults(const std::vector<LandmarkCase>& cases) {
  for (const LandmarkCase& c : cases) {
    const JSONValue book = edited(JSONValue::parse(kLandmarkFixture), c.edit, c.json);
    const MapDecodeError error = decodeRefusal([&] { landmarkRead(book); });
    EXPECT_EQ(error.path, c.path) << c.edit << " = " << c.json;
    EXPECT_EQ(error.message, c.message) << c.edit << " = " << c.json;
  }
}

std::string landmarkCopies(const std::string& item, int count) {
  std::string list = "[";
  for (int i = 0; i < count; ++i) list += std::string(i ? "," : "") + item;
  return list + "]";
}

TEST(LandmarkBookRead, ReadsTheWholeBook) {
  const LandmarkBook book = landmarkRead(JSONValue::parse(kLandmarkFixture));
  LandmarkBook::Landmark tower;
  tower.model = "tower";
  tower.turn.emplace("blades", LandmarkBook::Turn{{12}, {}, false, 1, 0});
  LandmarkBook::Landmark byre;
  byre.herd = "cows";
  LandmarkBook expected({{"tower", tower}, {"byre", byre}}, {"base:ferry", "skiff"});
  expected.avenue = LandmarkBook::Avenue{"tower", "byre", 0, 0};
  expected.heights = LandmarkBook::Heights{120, 0.2, {30, 60}, {150, 300}};
  expected.placed = {LandmarkBook::Placed{"bench", std::nullopt, {}, {0, 0}, 1, 0, true}};
  expected.sites = {LandmarkBook::Site{"tower", {5, 5}, std::nullopt, 0, 0, 10, {}, {}}};
  EXPECT_EQ(book, expected);

  // A landmark's defaults, and every field given.
  EXPECT_EQ(book.landmarks.at("tower").side, (Double2{1, 0}));
  EXPECT_EQ(book.landmarks.at("tower").margin, (Double2{2.5, 6}));
  EXPECT_EQ(book.landmarks.at("tower").shift, 4);
  EXPECT_TRUE(book.landmarks.at("tower").footings && book.landmarks.at("tower").sight);
  const JSONValue full = JSONValue::parse(R"({"landmarks": {"Big-Tower-2": {
      "model": "base:tower", "herd": "cows", "table": "plinth", "fitted": {"main": ["a", "base:b"]},
      "footprint": [[1, 2, 0, 3.5]], "place": "faceAway", "from": "byre", "gap": -2, "side": null,
      "building": "town-hall", "margin": [1, 2], "shift": 0, "river": true, "footings": false,
      "sight": false, "clearTrees": 2000, "skyscraper": true, "cluster": true,
      "signs": [{"style": "plate", "text": "Tower", "at": [0, 0, 0], "size": [1, 1]}],
      "board": {"program": ["here"], "centre": [0, 10, 0], "here": "You are here"}}}})");
  const LandmarkBook::Landmark big = landmarkRead(full).landmarks.at("Big-Tower-2");
  EXPECT_EQ(big.fitted.at("main"), (std::vector<std::string>{"a", "base:b"}));
  EXPECT_EQ(big.footprint, (std::vector<std::array<double, 4>>{{1, 2, 0, 3.5}}));
  EXPECT_EQ(big.place, LandmarkBook::Placing::faceAway);
  EXPECT_EQ(big.side, (Double2{1, 0}));
  EXPECT_EQ(big.margin, (Double2{1, 2}));
  EXPECT_EQ(big.clearTrees, 2000);
  EXPECT_FALSE(big.footings || big.sight);
  EXPECT_TRUE(big.river && big.skyscraper && big.cluster);
  EXPECT_EQ(big.signs.size(), 1u);
  EXPECT_EQ(big.board->here, "You are here");

  const LandmarkBook empty = LandmarkBook::read(asBytes(R"({"landmarks": {}})"));
  EXPECT_EQ(empty, LandmarkBook({}, {}));
  EXPECT_FALSE(empty.avenue || empty.heights);
}

TEST(LandmarkBookRead, SizeCapAndTopLevelFaults) {
  std::string exact = R"({"landmarks": {}})";
  exact.resize(1'048'576, ' ');
  EXPECT_NO_THROW(LandmarkBook::read(asBytes(exact)));
  const MapDecodeError over = decodeRefusal([&] { LandmarkBook::read(asBytes(exact + " ")); });
  EXPECT_EQ(over.path, "");
  EXPECT_EQ(over.message, "landmarks.json is over 1 MB");
  const MapDecodeError list = decodeRefusal([] { LandmarkBook::read(asBytes("[]")); });
  EXPECT_EQ(list.path, "");
  EXPECT_EQ(list.message, "expected an object { … }, found a list [ … ]");
  const MapDecodeError parse = decodeRefusal([] { LandmarkBook::read(asBytes("{")); });
  EXPECT_EQ(parse.path, "");
  EXPECT_EQ(parse.message.rfind("line 1, column ", 0), 0u) << parse.message;

  const std::string placedItem = R"({"model": "bench", "at": [0, 0], "y": 1})";
  const std::string siteItem = R"({"kind": "tower", "at": [0, 0]})";
  const std::string boat = R"("base:ferry")";
  EXPECT_NO_THROW(
      landmarkRead(edited(JSONValue::parse(kLandmarkFixture), "boats", landmarkCopies(boat, 64))));
  expectLandmarkFaults({
      {"landmarks", "", "landmarks", "is missing (it's required)"},
      {"landmarks", "[]", "landmarks", "expected { \"kind\": { … } }"},
      {"boats", landmarkCopies(boat, 65), "boats", kBoatsRule},
      {"boats", R"(["base:"])", "boats", kBoatsRule},
      {"boats", R"(["base::ferry"])", "boats", kBoatsRule},
      {"boats", R"(["a:b:c"])", "boats", kBoatsRule},
      {"boats", R"(["ferry", 2])", "boats[1]", "expected a string, found a number"},
      {"placed", landmarkCopies(placedItem, 4097), "placed", "up to 4,096 placed models"},
      {"placed", "[" + placedItem + "," + placedItem + R"(, {"model": "bench", "at": [0, 0]}])",
       "placed[2].y", "is missing (it's required)"},
      {"sites", landmarkCopies(siteItem, 1025), "sites", "up to 1,024 sites"},
      {"avenue.to", "", "avenue.to", "is missing (it's required)"},
      {"heights.share", "", "heights.share", "is missing (it's required)"},
      {"zeta", "1", "zeta",
       "isn't a field of landmarks.json (landmarks, boats, avenue, heights, placed, sites)"},
      // A herd-only landmark has no model to stand at a site.
      {"sites.1", R"({"kind": "byre", "at": [0, 0]})", "sites[1].kind",
       "“byre” isn't a kind of the book's landmarks with a model"},
      {"sites.0.kind", R"("castle")", "sites[0].kind",
       "“castle” isn't a kind of the book's landmarks with a model"},
  });
  // Two unknown keys: the one that sorts first is reported.
  const JSONValue twoUnknown = edited(edited(JSONValue::parse(kLandmarkFixture), "zeta", "1"), "alpha", "1");
  EXPECT_EQ(decodeRefusal([&] { landmarkRead(twoUnknown); }).path, "alpha");
  // Null counts as absent.
  EXPECT_FALSE(landmarkRead(edited(JSONValue::parse(kLandmarkFixture), "avenue", "null")).avenue);
}

TEST(LandmarkBookRead, RefusesFaultyLandmarks) {
  const std::string t = "landmarks.tower";
  const std::string model = "a model is its name, or \"library:name\"";
  const std::string kindRule = "a kind is 1–64 letters, digits and hyphens";
  const std::string place =
      "place is one of spot, faceRoad, faceAway, riverFront, facesRiver, ship, onRoad, building";
  const std::string longKind(65, 'k');
  EXPECT_NO_THROW(landmarkRead(
      edited(JSONValue::parse(kLandmarkFixture), "landmarks." + std::string(64, 'K'), R"({"herd": "a"})")));
  expectLandmarkFaults({
      {"landmarks.a b", R"({"model": "a"})", "landmarks.a b", kindRule},
      {"landmarks.a_b", R"({"model": "a"})", "landmarks.a_b", kindRule},
      {"landmarks." + longKind, R"({"model": "a"})", "landmarks." + longKind, kindRule},
      {"landmarks.tower", "{}", t + ".model", "a landmark is a model (or a herd)"},
      {"landmarks.tower", "[]", t, "expected an object { … }, found a list [ … ]"},
      {"landmarks.tower.model", R"("Tower")", t + ".model", model},
      {"landmarks.tower.model", "3", t + ".model", "expected a string, found a number"},
      {"landmarks.tower.herd", R"("Cows")", t + ".herd", "a herd is the base's herd's name"},
      {"landmarks.tower.turn", "[]", t + ".turn", "turn is { \"part\": { \"period\": seconds } }"},
      {"landmarks.tower.fitted", "[]", t + ".fitted", "fitted is { \"route\": [\"model\", …] }"},
      {"landmarks.tower.fitted", R"({"Main": ["a"]})", t + ".fitted.Main", kFittedRule},
      {"landmarks.tower.fitted", R"({"main": []})", t + ".fitted.main", kFittedRule},
      {"landmarks.tower.fitted", "{\"main\": " + landmarkCopies("\"a\"", 65) + "}", t + ".fitted.main",
       kFittedRule},
      {"landmarks.tower.fitted", R"({"main": ["a", "Bad"]})", t + ".fitted.main", kFittedRule},
      {"landmarks.tower.fitted", R"({"main": "a"})", t + ".fitted.main",
       "expected a list [ … ], found a string"},
      {"landmarks.tower.fitted", R"({"main": [1]})", t + ".fitted.main[0]",
       "expected a string, found a number"},
      {"landmarks.tower.table", R"("base:")", t + ".table", model},
      {"landmarks.tower.footprint", "[[0, 0, 1, 1], [0, 0, -1, 1]]", t + ".footprint[1]",
       "half extents are 0 or more"},
      {"landmarks.tower.footprint", "[[0, 0, 1]]", t + ".footprint[0]", "expected 4 numbers"},
      {"landmarks.tower.place", R"("FaceRoad")", t + ".place", place},
      {"landmarks.tower.place", R"("faceAway")", t + ".from", "faceAway needs the kind it turns from"},
      {"landmarks.tower.place", R"("building")", t + ".building", "building needs the map's building's name"},
      {"landmarks.tower.clearTrees", "2000.5", t + ".clearTrees", "0–2,000 metres"},
      {"landmarks.tower.clearTrees", "-1", t + ".clearTrees", "0–2,000 metres"},
      {"landmarks.tower.side", "[1, 2, 3]", t + ".side", "expected 2 numbers"},
      {"landmarks.tower.gap", R"("wide")", t + ".gap", "expected a number, found a string"},
      {"landmarks.tower.river", "1", t + ".river", "expected true or false, found a number"},
      {"landmarks.tower.signs", R"([{"style": "plate"}])", t + ".signs[0].at", "is missing (it's required)"},
      {"landmarks.tower.board", R"({"program": ["Go"], "centre": [0, 0, 0]})", t + ".board.program[0]",
       "a picture's number, or go, standing, here or billboard"},
      {"landmarks.tower.zz", "1", t + ".zz",
       "isn't a field of a landmark (model, turn, fitted, table, herd, footprint, place, from, gap, side, "
       "building, margin, shift, river, footings, sight, clearTrees, skyscraper, cluster, signs, board)"},
  });
  // Landmarks are read in ascending kind order, so the same one is always reported.
  const JSONValue twoBad =
      edited(edited(JSONValue::parse(kLandmarkFixture), "landmarks.zed", "{}"), "landmarks.Abbey", "{}");
  EXPECT_EQ(decodeRefusal([&] { landmarkRead(twoBad); }).path, "landmarks.Abbey.model");
}

TEST(LandmarkBookTurns, ReadsAndRefusesTurns) {
  using Turn = LandmarkBook::Turn;
  struct Good {
    const char* json;
    Turn turn;
  };
  for (const Good& good : std::vector<Good>{
           {R"({"period": 12})", Turn{{12}, {}, false, 1, 0}},
           {R"({"period": [0.5, 86400], "phase": 0.25, "axis": "y", "direction": -1, "facing": 360})",
            Turn{{0.5, 86400}, {0.25}, true, -1, 360}},
           {R"({"period": [10], "phase": [0, 1], "axis": "z", "facing": -360})",
            Turn{{10}, {0, 1}, false, 1, -360}},
       }) {
    EXPECT_EQ(LandmarkBook::readTurn(JSONValue::parse(good.json), "t"), good.turn) << good.json;
  }
  // A part's name is any text: dots and capitals included.
  const LandmarkBook mill = LandmarkBook::read(
      asBytes(R"({"landmarks": {"mill": {"model": "mill", "turn": {"Sail.Left": {"period": 3}}}}})"));
  EXPECT_EQ(mill.landmarks.at("mill").turn.at("Sail.Left").periods, std::vector<double>{3});

  const std::string p = "landmarks.tower.turn.blades";
  const std::string sixtyFive = landmarkCopies("1", 65);
  expectLandmarkFaults({
      {"landmarks.tower.turn.blades", "{}", p + ".period", kPeriodRule},
      {"landmarks.tower.turn.blades.period", "null", p + ".period", kPeriodRule},
      {"landmarks.tower.turn.blades.period", "0.4", p + ".period", kPeriodRule},
      {"landmarks.tower.turn.blades.period", "[10, 86400.5]", p + ".period", kPeriodRule},
      {"landmarks.tower.turn.blades.period", "[]", p + ".period", "1–64 numbers"},
      {"landmarks.tower.turn.blades.period", sixtyFive, p + ".period", "1–64 numbers"},
      {"landmarks.tower.turn.blades.period", R"("slow")", p + ".period",
       "expected a list [ … ], found a string"},
      {"landmarks.tower.turn.blades.period", R"([1, "x"])", p + ".period[1]",
       "expected a number, found a string"},
      {"landmarks.tower.turn.blades.phase", "1.5", p + ".phase", "phase is 0–1"},
      {"landmarks.tower.turn.blades.phase", "[]", p + ".phase", "1–64 numbers"},
      {"landmarks.tower.turn.blades.axis", R"("x")", p + ".axis",
       "axis is z (the way it faces) or y (upright)"},
      {"landmarks.tower.turn.blades.direction", "0.5", p + ".direction", "direction is 1 or -1"},
      {"landmarks.tower.turn.blades.facing", "-360.5", p + ".facing", "facing is degrees, -360–360"},
      {"landmarks.tower.turn.blades.spin", "1", p + ".spin",
       "isn't a field of a turn (period, phase, axis, direction, facing)"},
  });
}

TEST(LandmarkBookTurns, PicksPeriodAndPhaseByIndex) {
  const LandmarkBook::Turn turn{{10, 20}, {0.25}, false, 1, 0};
  const std::vector<double> periods{turn.period(0), turn.period(1), turn.period(2), turn.period(3)};
  EXPECT_EQ(periods, (std::vector<double>{10, 20, 10, 20}));
  EXPECT_EQ(turn.phase(3), 0.25);
  const LandmarkBook::Turn still{{5}, {}, false, 1, 0};
  EXPECT_EQ(still.period(7), 5);
  EXPECT_EQ(still.phase(5), 0);
}

TEST(LandmarkBookPlacing, RawTextsInCaseOrder) {
  using Placing = LandmarkBook::Placing;
  const auto cases = allCases<Placing>();
  EXPECT_EQ(std::vector<Placing>(cases.begin(), cases.end()),
            (std::vector<Placing>{Placing::spot, Placing::faceRoad, Placing::faceAway, Placing::riverFront,
                                  Placing::facesRiver, Placing::ship, Placing::onRoad, Placing::building}));
  for (const Placing placing : cases) EXPECT_EQ(enumFromRaw<Placing>(rawValue(placing)), placing);
  EXPECT_EQ(rawValue(Placing::facesRiver), "facesRiver");
  EXPECT_EQ(enumFromRaw<Placing>("Spot"), std::nullopt);
}

}  // namespace
}  // namespace rivok
