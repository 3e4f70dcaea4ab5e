#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "MapFolderModelFixtures.hpp"
#include "RivokNet/Core/Identity.hpp"
#include "RivokPlatform/Text/GroupedInteger.hpp"

namespace rivok {
namespace {

using ::rivok::testing::checkFolder;
using ::rivok::testing::described;
using ::rivok::testing::folderMap;
using ::rivok::testing::folderOf;
using ::rivok::testing::folderUnsigned;
using ::rivok::testing::jpegOfSize;
using ::rivok::testing::objModel;
using ::rivok::testing::objStanding;
using ::rivok::testing::pngOfSize;
using ::rivok::testing::pngText;

// One folder in which every step of the check finds something: each file
// carries one fault, and the names one step hands on decide what a later
// step reports.
std::map<std::string, std::string> wholeFolderFiles() {
  return {
      {"notes.txt", "x"},
      {"heights.png", pngText(4, 4)},  // no grid asks for it
      {"theme.json", R"({"youWear": "broken", "plants": {"pine": "spruce"}, "mood": "grim"})"},
      {"skins/broken.json", R"({"name": "x", "color": "#112233"})"},
      {"skins/team.json", R"({"name": "Team", "color": "#112233", "jerseyTexture": "knit.png",
          "hides": "rider", "attach": {"torso": "plate", "thigh-left": "plate", "helmet": "cap"}})"},
      {"cast.json", R"({"riders": [{"id": "anna", "name": "Anna Berg", "emoji": "\uD83D\uDEB4",
          "specialty": "climber", "personality": "coach", "skin": "gone"}]})"},
      {"models/oak.obj", objStanding(600)},  // over the entry size below, still read
      {"models/plate.obj", objStanding()},
      {"models/buoy.obj", objModel({-0.5f, 0.5f, -0.5f}, {0.5f, 2.5f, 0.5f})},  // floats 0.5 m
      {"models/bad.obj", "v 1 2\n"},
      {"models/fir.far.obj", objStanding()},
      {"textures/plate.png", pngText(64, 64)},
      {"textures/bark.png", pngText(64, 64)},
      {"textures/knit.png", pngText(256, 256)},
      {"textures/photo.png", toString(jpegOfSize(64, 64))},
      {"billboards/ad.jpg", "not a picture"},
      {"preview.png", toString(pngOfSize(64, 64))},
      {"scenes/yard.json", R"({"pieces": [{"model": "oak", "at": [0, 0]}]})"},
      {"scenes/shed.json", R"({"pieces": [{"model": "ghost", "at": [0, 0]}]})"},
      {"roadside.json", R"({"scenes": {"farm": {"radius": 1, "setback": [0, 0], "rise": 0, "step": 0,
          "variants": [{"scenes": ["yard", "barn"]}]}}})"},
      {"villages.json", R"({"styles": {"coast": {
          "walls": [{"material": "brick", "colours": ["#a0b1c2"]}],
          "roofs": [{"material": "slate", "colours": ["#333333"]}],
          "flat": {"material": "screed", "colours": ["#777777"]},
          "forms": ["hip"], "pitch": [0.5, 1], "eaves": 0.3, "roof": "low", "trim": ["#ffffff"]}},
          "styleOf": {"otherwise": "coast"},
          "kinds": {"harbour": {"core": [{"houses": ["cottage"]}], "square": "plaza"}},
          "squares": {"Little Ham": "yard"}})"},
      {"life.json",
       R"({"moving": [{"model": "ghost", "graze": {"radius": 2, "pace": 0.5, "pause": [4, 8]}}]})"},
      {"structures.json", R"({"bends": {"climbs": [{"name": "Col", "bends": []}]}})"},
      {"signs.json", R"({"signs": {"blue": {"plate": "plate.png", "size": [256, 128],
          "text": {"color": "#ff8000", "x": 10, "y": 64, "width": 236, "fit": 220, "font": 40, "least": 30},
          "board": [2, 1]}}})"},
      {"landmarks.json", R"({"landmarks": {"tower": {"model": "oak",
          "signs": [{"style": "blue", "text": "A", "at": [0, 0, 0], "size": [1, 1]},
                    {"style": "red", "text": "B", "at": [0, 0, 0], "size": [1, 1]}]},
          "mill": {"model": "oak"}},
          "sites": [{"kind": "mill", "at": [0, 0]}]})"},
      {"city-kit.json", R"({"styles": [{"name": "brick", "colors": ["#aa5533"]}], "parts": {"a": "ghost"}})"},
      {"chart.json", R"({"title": "Coast", "painted": true, "landmarks": {"mill": {}, "tower": {}},
          "squares": ["harbour", "mole"]})"},
      {"viewpoints.json", R"({"viewpoints": {"coast": {"model": "ghost", "names": ["A", "B"]}}})"},
      {"crowds.json", R"({"crowds": {"coast": {"models": ["base:fan", "ghost"],
          "gather": {"at": ["mill", "tower"]}}}})"},
      {"props.json", R"({"props": [{"model": "buoy", "at": [10, 10]},
          {"model": "oak", "along": {"route": "loop", "every": 5}},
          {"model": "ghost", "at": [0, 0]}]})"},
      {"materials.json",
       R"({"materials": {"bark": {"texture": "bark.png"}, "sign": {"texture": "gone.png"}}})"},
  };
}

TEST(MapFolderWhole, EveryStepInOrderWithWhatEachHandsOn) {
  const Identity author = Identity::generate(0);
  MapFile file = folderMap();
  file.author.key = hex(author.publicKey());
  file.world.terrain = MapWorld::Terrain{};
  file.world.terrain->base = 5;
  // "tower" is a landmark of landmarks.json but no site's kind; "spire" is neither.
  file.world.landmarks = {MapWorld::Landmark{"tower", {5000, 5000}, 0},
                          MapWorld::Landmark{"spire", {6000, 5000}, 0}};

  MapWad::Files more;
  for (const auto& [path, text] : wholeFolderFiles()) more[path] = toData(text);
  // Signed, then changed: the structures book came later.
  const Data structures = more.extract("structures.json").mapped();
  MapWad wad = folderOf(file, std::move(more)).countersigned(author);
  wad.files["structures.json"] = structures;

  std::int64_t total = 0;
  for (const auto& [path, data] : wad.files) {
    if (path != "notes.txt") total += static_cast<std::int64_t>(data.size());
  }
  MapWadLimits limits = MapWadLimits::standard;
  limits.zip.files = static_cast<std::int64_t>(wad.files.size()) - 1;
  limits.zip.entryBytes = 4'096;
  limits.zip.totalRawBytes = total - 1;
  const MapReport report = checkFolder(wad, limits);
  const auto oakBytes = static_cast<std::int64_t>(wad.files.at("models/oak.obj").size());

  const std::string ghost = "\u201Cghost\u201D isn't in models/ (or a base model, \"base:<name>\")";
  const std::string ghostOfLibrary = "\u201Cghost\u201D isn't in models/ (or a library's, \"library:name\")";
  const std::string uncovered = "warning at skins/team.json hides: Rivok's rider still shows ";
  const std::string allPieces = "body, thigh-left, thigh-right, shin-left, shin-right";
  EXPECT_EQ(
      described(report.issues),
      (std::vector<std::string>{
          // 1–3: the count, each path and size, the total.
          "error: the map has " + std::to_string(wad.files.size()) + " files; at most " +
              std::to_string(wad.files.size() - 1),
          "error at models/oak.obj: is " + formatGroupedInteger(oakBytes) + " bytes; at most 4,096",
          "error at notes.txt: " + *MapWad::pathProblem("notes.txt"),
          "error: the files add up to " + formatGroupedInteger(total) + " bytes; at most " +
              formatGroupedInteger(total - 1),
          // 5: map.json.
          "warning at world.terrain.base: this version doesn't raise the plain to a base height yet: the "
          "ground starts at the road's own height",
          // 6: the author's signature no longer holds.
          "error at signatures.json: the signature by " + author.shortID() +
              " doesn't match this map: it was changed after it was signed",
          folderUnsigned("signatures.json"),
          // 7–8: the rules know the book's landmark names, so "tower" passes.
          "warning at world.landmarks[1].kind: \"spire\" isn't a kind of landmark in the map's "
          "landmarks.json, "
          "so it isn't drawn",
          // 9: the theme.
          "warning at theme.json mood: isn't a field this version of Rivok knows; it's ignored",
          // 10: a height map without a grid.
          "warning at heights.png: isn't used: world.terrain.base doesn't describe a grid",
          // 11: skins by name, then the cast.
          "error at skins/broken.json name: at least 2 characters",
          "error at cast.json riders[0].skin: \u201Cgone\u201D isn't in skins/ (skins/gone.json)",
          // 12: models, the theme's plants.
          "error at models/fir.far.obj: is a lighter version of models/fir.obj, which isn't there",
          "error at models/bad.obj: line 1: v takes x y z, or x y z r g b",
          "error at theme.json plants.pine: \u201Cspruce\u201D isn't in models/",
          // 13: pictures.
          "error at textures/photo.png: isn't a PNG",
          "error at billboards/ad.jpg: isn't a JPEG or a PNG",
          // 14: armour, then what it leaves uncovered.
          "error at skins/team.json attach.helmet: \u201Ccap\u201D isn't in models/",
          uncovered + "close to where the armour doesn't cover it: body, thigh-right, shin-left, shin-right",
          uncovered + "from 15 m (the far versions) where the armour doesn't cover it: " + allPieces,
          uncovered + "beyond 60 m (the distant versions) where the armour doesn't cover it: " + allPieces,
          // 15: the theme's jersey is a skin that was refused.
          "error at theme.json youWear: \u201Cbroken\u201D isn't one of the map's skins (skins/<name>.json)",
          // 16: jersey widths and the preview.
          "warning at skins/team.json jerseyTexture: knit.png is 256 px; jersey textures are 512 px",
          "warning at preview.png: is 64 px; 512 px is best",
          // 17: scenes by name, then every book in its turn.
          "error at scenes/shed.json pieces[0].model: " + ghost,
          // The roadside and village books know the scene files.
          "error at roadside.json: \u201Cbarn\u201D isn't in scenes/",
          "error at villages.json: \u201Cplaza\u201D isn't in scenes/",
          "error at life.json moving[0].model: " + ghost,
          "error at structures.json bends.climbs[0].bends: a climb has 1–99 numbered bends",
          // The sign kit measures its plate by the texture's width.
          "error at signs.json signs.blue.size: 256 × 128 px doesn't fit in plate.png, which is 64 px",
          // The kit's styles reach the landmarks: "blue" passes.
          "error at landmarks.json landmarks.tower.signs[1].style: \u201Cred\u201D isn't one of signs.json's "
          "styles",
          "error at city-kit.json parts.a: " + ghostOfLibrary,
          // The chart gets the sites' kinds (so "tower" isn't one) and the village kinds.
          "warning at chart.json painted: the painter needs a road network (world.network), which this map "
          "hasn't got: the map has no drawn map",
          "warning at chart.json landmarks.tower: isn't a kind of landmark in landmarks.json: it's never "
          "drawn",
          "warning at chart.json squares: \u201Cmole\u201D isn't a kind of village in villages.json",
          "error at viewpoints.json viewpoints.coast.model: " + ghostOfLibrary,
          "error at crowds.json crowds.coast.models: \u201Cghost\u201D isn't in models/ (or Rivok's own, "
          "base:<name>)",
          "warning at crowds.json crowds.coast.gather.at: no set piece is a \u201Ctower\u201D "
          "(landmarks.json's "
          "sites): this country's race crowds stand nowhere but in its groups",
          "error at props.json props[2].model: " + ghost,
          "warning at props.json props[1].along.every: copies every 5 m of a 1 m segment leave a 4 m gap "
          "after each: leave every out to lay them end to end",
          // Only props.json places the buoy: the kept books reach the footing.
          "warning at models/buoy.obj: its lowest point is 0.50 m above its origin, so it floats 0.50 m over "
          "the ground wherever it's placed (props.json props[0]): put its feet at y 0 (and give those "
          "placements a lift if it stands on something)",
          "error at materials.json sign.texture: \u201Cgone.png\u201D isn't in textures/ (or Rivok's own, "
          "base:<name>.png)",
      }));

  // What the steps recorded on the way.
  EXPECT_FALSE(report.signedBy);
  ASSERT_TRUE(report.theme);
  EXPECT_EQ(report.skins.size(), 1u);
  EXPECT_EQ(report.models, (std::vector<std::string>{"bad", "buoy", "oak", "plate"}));
  EXPECT_EQ(report.triangles.at("oak"), 600);
  EXPECT_FALSE(report.triangles.contains("bad"));
  EXPECT_EQ(report.farTriangles, (std::map<std::string, std::int64_t>{{"fir", 1}}));
  EXPECT_EQ(report.textures,
            (std::map<std::string, std::int64_t>{{"bark.png", 64}, {"knit.png", 256}, {"plate.png", 64}}));
  EXPECT_EQ(report.preview, 64);
  EXPECT_FALSE(report.heights);
  EXPECT_EQ(report.offGround, (std::map<std::string, float>{{"buoy", 0.5f}}));
  EXPECT_TRUE(report.wadDesigns().empty());
}

}  // namespace
}  // namespace rivok
