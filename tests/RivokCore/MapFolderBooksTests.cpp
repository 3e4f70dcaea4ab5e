#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "MapFolderModelFixtures.hpp"

namespace rivok {
namespace {

using ::rivok::testing::checkFolder;
using ::rivok::testing::folderIssues;
using ::rivok::testing::folderWith;
using ::rivok::testing::objModel;
using ::rivok::testing::objStanding;
using ::rivok::testing::pngText;

using BookFiles = std::map<std::string, std::string>;

const std::string kVillageBook = R"({"styles": {"coast": {
    "walls": [{"material": "brick", "colours": ["#a0b1c2"]}],
    "roofs": [{"material": "slate", "colours": ["#333333"]}],
    "flat": {"material": "screed", "colours": ["#777777"]},
    "forms": ["hip"], "pitch": [0.5, 1], "eaves": 0.3, "roof": "low", "trim": ["#ffffff"]}},
  "styleOf": {"otherwise": "coast"},
  "kinds": {"harbour": {"core": [{"houses": ["cottage"]}], "square": "plaza"}},
  "squares": {"Little Ham": "yard"}})";

const std::string kSignKit = R"({"signs": {"blue": {"plate": "plate.png", "size": [256, 128],
  "text": {"color": "#ff8000", "x": 10, "y": 64, "width": 236, "fit": 220, "font": 40, "least": 30},
  "board": [2, 1]}}})";

std::string folderMissingModel(const std::string& name,
                               const std::string& owner = "a base model, \"base:<name>\"") {
  return "\u201C" + name + "\u201D isn't in models/ (or " + owner + ")";
}

// Every book, scene and model carries one fault, so the list shows both the
// step order and what each step hands to the next.
TEST(MapFolderBooks, EveryBookInStepOrder) {
  const MapReport report = checkFolder(folderWith({
      {"models/oak.obj", objStanding()},
      {"models/buoy.obj", objModel({-0.5f, 0.5f, -0.5f}, {0.5f, 2.5f, 0.5f})},  // floats 0.5 m
      {"textures/plate.png", pngText(64, 64)},
      {"textures/bark.png", pngText(64, 64)},
      {"scenes/yard.json", R"({"pieces": [{"model": "oak", "at": [0, 0]}]})"},
      {"scenes/shed.json", R"({"pieces": [{"model": "ghost", "at": [0, 0]}]})"},
      {"roadside.json", R"({"scenes": {"farm": {"radius": 1, "setback": [0, 0], "rise": 0, "step": 0,
                            "variants": [{"scenes": ["yard", "barn"]}]}}})"},
      {"villages.json", kVillageBook},
      {"life.json",
       R"({"moving": [{"model": "ghost", "graze": {"radius": 2, "pace": 0.5, "pause": [4, 8]}}]})"},
      {"structures.json", R"({"bends": {"climbs": [{"name": "Col", "bends": []}]}})"},
      {"signs.json", kSignKit},
      {"landmarks.json", R"({"landmarks": {"tower": {"model": "oak",
          "signs": [{"style": "blue", "text": "A", "at": [0, 0, 0], "size": [1, 1]},
                    {"style": "red", "text": "B", "at": [0, 0, 0], "size": [1, 1]}]},
          "mill": {"model": "oak"}},
          "sites": [{"kind": "mill", "at": [0, 0]}]})"},
      {"city-kit.json", R"({"styles": [{"name": "brick", "colors": ["#aa5533"]}], "parts": {"a": "ghost"}})"},
      {"chart.json",
       R"({"title": "Coast", "painted": true, "landmarks": {"mill": {}, "tower": {}}, "squares": ["harbour", "mole"]})"},
      {"viewpoints.json", R"({"viewpoints": {"coast": {"model": "ghost", "names": ["A", "B"]}}})"},
      {"crowds.json",
       R"({"crowds": {"coast": {"models": ["base:fan", "ghost"], "gather": {"at": ["mill", "tower"]}}}})"},
      {"props.json", R"({"props": [{"model": "buoy", "at": [10, 10]},
                                   {"model": "oak", "along": {"route": "loop", "every": 5}},
                                   {"model": "ghost", "at": [0, 0]}]})"},
      {"materials.json",
       R"({"materials": {"bark": {"texture": "bark.png"}, "sign": {"texture": "gone.png"}}})"},
  }));
  const std::string ghost = folderMissingModel("ghost");
  const std::string ghostOfLibrary = folderMissingModel("ghost", "a library's, \"library:name\"");
  const std::string noSetPiece =
      "” (landmarks.json's sites): this country's race crowds stand nowhere but in its groups";
  EXPECT_EQ(
      folderIssues(report),
      (std::vector<std::string>{
          "error at scenes/shed.json pieces[0].model: " + ghost,
          // The scene files that exist pass: only the missing ones are named.
          "error at roadside.json: “barn” isn't in scenes/",
          "error at villages.json: “plaza” isn't in scenes/",
          "error at life.json moving[0].model: " + ghost,
          "error at structures.json bends.climbs[0].bends: a climb has 1–99 numbered bends",
          // The sign kit measures its plate by the texture's width.
          "error at signs.json signs.blue.size: 256 × 128 px doesn't fit in plate.png, which is 64 px",
          // The kit's styles reach the landmarks: "blue" passes.
          "error at landmarks.json landmarks.tower.signs[1].style: “red” isn't one of signs.json's styles",
          "error at city-kit.json parts.a: " + ghostOfLibrary,
          // The chart gets the sites' kinds (not the landmarks' names) and the village kinds.
          "warning at chart.json painted: the painter needs a road network (world.network), which this map "
          "hasn't got: the map has no drawn map",
          "warning at chart.json landmarks.tower: isn't a kind of landmark in landmarks.json: it's never "
          "drawn",
          "warning at chart.json squares: “mole” isn't a kind of village in villages.json",
          "error at viewpoints.json viewpoints.coast.model: " + ghostOfLibrary,
          "error at crowds.json crowds.coast.models: “ghost” isn't in models/ (or Rivok's own, base:<name>)",
          "warning at crowds.json crowds.coast.gather.at: no set piece is a “tower" + noSetPiece,
          "error at props.json props[2].model: " + ghost,
          "warning at props.json props[1].along.every: copies every 5 m of a 1 m segment leave a 4 m gap "
          "after each: leave every out to lay them end to end",
          // Only props.json places the buoy, and the footing still finds it.
          "warning at models/buoy.obj: its lowest point is 0.50 m above its origin, so it floats 0.50 m over "
          "the ground wherever it's placed (props.json props[0]): put its feet at y 0 (and give those "
          "placements a lift if it stands on something)",
          "error at materials.json sign.texture: “gone.png” isn't in textures/ (or Rivok's own, "
          "base:<name>.png)",
      }));
  EXPECT_EQ(report.offGround, (std::map<std::string, float>{{"buoy", 0.5f}}));
}

TEST(MapFolderBooks, CrowdsCountriesModelsAndGatherings) {
  const std::string crowds = R"({"crowds": {
      "all": {"models": ["base:oak"]},
      "alpine": {"models": ["oak"], "gather": {"at": ["mill"], "parked": ["van", "base:van"]}},
      "Coast": {"models": ["base:fan"]}}})";
  const std::string unknownCountry =
      "error at crowds.json crowds.Coast: isn't a country: one of world.regions' biomes (coast, village, "
      "forest, desert, alpine, snow, city, grid, mars) or \"all\"";
  const std::string noSetPiece =
      "warning at crowds.json crowds.alpine.gather.at: no set piece is a \u201Cmill\u201D (landmarks.json's "
      "sites): this country's race crowds stand nowhere but in its groups";
  const std::string noOak =
      "error at crowds.json crowds.alpine.models: " + folderMissingModel("oak", "Rivok's own, base:<name>");
  const std::string noVan = "error at crowds.json crowds.alpine.gather.parked: " +
                            folderMissingModel("van", "Rivok's own, base:<name>");
  const std::string landmarks =
      R"({"landmarks": {"mill": {"model": "base:mill"}}, "sites": [{"kind": "mill", "at": [0, 0]}]})";
  struct Case {
    const char* what;
    BookFiles files;
    std::vector<std::string> issues;
  };
  const std::vector<Case> cases = {
      {"no oak and no landmarks", {{"crowds.json", crowds}}, {unknownCountry, noOak, noVan, noSetPiece}},
      {"oak and a mill",
       {{"crowds.json", crowds}, {"models/oak.obj", objStanding()}, {"landmarks.json", landmarks}},
       {unknownCountry, noVan}},
      {"landmarks.json unreadable",
       {{"crowds.json", crowds}, {"models/oak.obj", objStanding()}, {"landmarks.json", "{"}},
       {"error at landmarks.json: line 1, column 2: expected a key in double quotes", unknownCountry, noVan,
        noSetPiece}},
      {"a fault at a path",
       {{"crowds.json", R"({"crowds": {"coast": {"models": "fan"}}})"}},
       {"error at crowds.json crowds.coast.models: 1–32 model names"}},
      {"a fault at the top",
       {{"crowds.json", "[]"}},
       {"error at crowds.json: expected an object { … }, found a list [ … ]"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(folderIssues(checkFolder(folderWith(c.files))), c.issues) << c.what;
  }
}

TEST(MapFolderBooks, GapsBetweenPropsLaidAlongARoute) {
  const auto along = [](const std::string& model, const std::string& every, const std::string& scale = "1") {
    return R"({"props": [{"model": ")" + model + R"(", "scale": )" + scale +
           R"(, "along": {"route": "loop", "every": )" + every + "}}]}";
  };
  const auto gap = [](const std::string& every, const std::string& length, const std::string& left) {
    return "warning at props.json props[0].along.every: copies every " + every + " m of a " + length +
           " m segment leave a " + left + " m gap after each: leave every out to lay them end to end";
  };
  struct Case {
    const char* what;
    BookFiles files;
    std::vector<std::string> issues;
  };
  const std::vector<Case> cases = {
      {"3 m every 3.04 m",
       {{"models/rail.obj", objStanding(1, 3)}, {"props.json", along("rail", "3.04")}},
       {}},
      {"3 m every 3.06 m",
       {{"models/rail.obj", objStanding(1, 3)}, {"props.json", along("rail", "3.06")}},
       {gap("3.06", "3", "0.06")}},
      {"scaled to 6 m every 12.5 m",
       {{"models/rail.obj", objStanding(1, 3)}, {"props.json", along("rail", "12.5", "2")}},
       {gap("12.5", "6", "6.5")}},
      {"shorter than 0.1 m",
       {{"models/peg.obj", objStanding(1, 0.08f)}, {"props.json", along("peg", "40")}},
       {}},
      {"no ordinary version, so no shape",
       {{"models/rail.far.obj", objStanding(1, 3)}, {"props.json", along("rail", "40")}},
       {"error at models/rail.far.obj: is a lighter version of models/rail.obj, which isn't there",
        "error at props.json props[0].model: " + folderMissingModel("rail")}},
  };
  for (const Case& c : cases) EXPECT_EQ(folderIssues(checkFolder(folderWith(c.files))), c.issues) << c.what;
}

TEST(MapFolderBooks, MaterialsPicturesAndProjections) {
  std::string text = R"({"materials": {)";
  for (int i = 10; i < 27; ++i) {  // 17 distinct world looks
    text += "\"w" + std::to_string(i) + "\": {\"texture\": \"base:t" + std::to_string(i) +
            ".png\", \"project\": \"world\"}, ";
  }
  text += R"("bark": {"texture": "bark.png", "project": "box", "normal": "gone.png"},
    "pine/sway-needles": {"texture": "base:pine.png", "project": "box"},
    "flag/flutter": {"texture": "base:flag.png", "project": "box"},
    "kit": {"texture": "base:kit.png", "project": "box", "own": true},
    "sky": {"texture": "wide.png"}}})";
  const MapReport report = checkFolder(folderWith({
      {"materials.json", text},
      {"textures/bark.png", pngText(64, 64)},
      {"textures/wide.png", pngText(256, 128)},
      // A sky picture passes the budget wider than tall, but no material may use it.
      {"theme.json", R"({"sky": {"texture": "wide.png"}})"},
  }));
  EXPECT_EQ(
      folderIssues(report),
      (std::vector<std::string>{
          "warning at materials.json: 17 looks laid by \"project\": \"world\": only the first 16 (by "
          "material name) are drawn, the rest in their colours",
          "error at materials.json bark.normal: \u201Cgone.png\u201D isn't in textures/ (or Rivok's own, "
          "base:<name>.png)",
          "warning at materials.json flag/flutter.project: flutter faces aren't drawn in a projected texture "
          "(only plain, drape and sway faces are): they keep their colours",
          "warning at materials.json kit.own: a tint takes each copy's colour: the picture's own colours it "
          "only where the game sets none",
          "warning at materials.json pine/sway-needles.project: sway faces carry the wind's weights in their "
          "vt: lay their picture with \"project\": \"world\" (box isn't drawn on them)",
          "error at materials.json sky.texture: \u201Cwide.png\u201D is 256\u00D7128 px: only a sky picture "
          "may be wider than it's tall",
      }));

  MapWadLimits limits;
  limits.materials = 2;
  EXPECT_EQ(folderIssues(checkFolder(
                folderWith({{"materials.json", R"({"materials": {"a": {}, "b": {}, "c": {}}})"}}), limits)),
            (std::vector<std::string>{"error at materials.json: at most 2 materials"}));
}

TEST(MapFolderBooks, ChartPicturesWithoutAChartAndTooManyScenes) {
  EXPECT_EQ(folderIssues(checkFolder(folderWith({{"chart.jpg", "jpeg"}, {"chart.png", "png"}}))),
            (std::vector<std::string>{
                "warning at chart.png: isn't used: there's no chart.json to name it",
                "warning at chart.jpg: isn't used: there's no chart.json to name it",
            }));

  MapWadLimits limits;
  limits.scenes = 1;
  const std::string scene = R"({"pieces": [{"model": "base:pine", "at": [0, 0]}]})";
  const MapReport report =
      checkFolder(folderWith({{"scenes/a.json", scene}, {"scenes/b.json", scene}}), limits);
  EXPECT_EQ(folderIssues(report),
            (std::vector<std::string>{"error at scenes: at most 1 scenes; this map has 2"}));
}

}  // namespace
}  // namespace rivok
