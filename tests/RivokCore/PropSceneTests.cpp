#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RivokCore/Models/ModelMaterials.hpp"
#include "RivokCore/Models/PropScene.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "Support/JsonEdit.hpp"

namespace rivok {
namespace {

using ::rivok::testing::decodeRefusal;
using ::rivok::testing::edited;
using ::rivok::testing::jsonText;

constexpr const char* sceneFixture = R"({"pieces": [
  {"model": "roadhouse", "at": [0, 0]},
  {"model": "base:pine", "at": [12.5, -3], "yaw": 90, "scale": 2, "lift": 0.5, "flat": true,
   "tint": {"paint": "#ff0000", "kit-door": "#000000"}}
]})";

std::string sceneText(const std::string& edit = "", const std::string& json = "") {
  const JSONValue scene = JSONValue::parse(sceneFixture);
  return edit.empty() ? jsonText(scene) : jsonText(edited(scene, edit, json));
}

std::string piecesText(std::size_t count) {
  std::string text = R"({"pieces": [)";
  for (std::size_t i = 0; i < count; ++i)
    text += (i == 0 ? "" : ",") + std::string(R"({"model":"a","at":[0,0]})");
  return text + "]}";
}

TEST(PropSceneTest, ReadsPiecesWithDefaultsAndTints) {
  const PropScene scene = PropScene::read(asBytes(sceneText()));
  ASSERT_EQ(scene.pieces.size(), 2u);
  PropScene::Piece plain;
  plain.model = "roadhouse";
  EXPECT_EQ(scene.pieces[0], plain);
  const PropScene::Piece& pine = scene.pieces[1];
  EXPECT_EQ(pine.model, "base:pine");
  EXPECT_EQ(pine.at, (Double2{12.5, -3}));
  EXPECT_EQ(pine.yaw, 90);
  EXPECT_EQ(pine.scale, 2);
  EXPECT_EQ(pine.lift, 0.5);
  EXPECT_TRUE(pine.flat);
  ASSERT_EQ(pine.tint.size(), 2u);
  EXPECT_EQ(pine.tint.at("paint"), *ModelMaterials::colour("#ff0000"));
  EXPECT_EQ(pine.tint.at("kit-door"), *ModelMaterials::colour("#000000"));
  // A null tint is no tint; the edges of every range are inside.
  const PropScene edges = PropScene::read(asBytes(sceneText(
      "pieces.0", R"({"model":"a","at":[2000,-2000],"yaw":-3600,"scale":0.01,"lift":500,"tint":null})")));
  EXPECT_TRUE(edges.pieces[0].tint.empty());
  EXPECT_EQ(edges.pieces[0].at, (Double2{2000, -2000}));
}

TEST(PropSceneTest, RefusesEachFaultAtItsPath) {
  struct Case {
    std::string edit;
    std::string json;
    std::string path;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"pieces", "[]", "pieces", "a scene has 1–2000 pieces"},
      {"pieces", R"({"a": 1})", "pieces", "expected a list [ … ], found an object { … }"},
      {"lights", "1", "lights", "isn't a field of a scene (pieces)"},
      {"pieces.0.model", R"("Road house")", "pieces[0].model",
       "a model is its name in models/ or \"base:<name>\""},
      {"pieces.0.at", "[2000.001, 0]", "pieces[0].at", "a piece is within 2,000 m of the scene's middle"},
      {"pieces.1.yaw", "3600.5", "pieces[1].yaw", "yaw is degrees, -3600–3600"},
      {"pieces.1.scale", "0.009", "pieces[1].scale", "scale is 0.01–100"},
      {"pieces.1.scale", "100.01", "pieces[1].scale", "scale is 0.01–100"},
      {"pieces.1.lift", "500.5", "pieces[1].lift", "lift is within 500 m"},
      {"pieces.1.lift", "-500.5", "pieces[1].lift", "lift is within 500 m"},
      {"pieces.1.tint", "[]", "pieces[1].tint", "tint is { \"paint\": \"#rrggbb\" }"},
      {"pieces.1.tint", R"("#ffffff")", "pieces[1].tint", "tint is { \"paint\": \"#rrggbb\" }"},
      {"pieces.1.tint.glass", R"("#ffffff")", "pieces[1].tint.glass",
       "only tint materials (kit, accent, skin, hair, clothes, paint, and those with a -word)"},
      {"pieces.1.tint.paint", R"("#fff")", "pieces[1].tint.paint", "a colour is \"#rrggbb\""},
      {"pieces.1.tint.paint", "16777215", "pieces[1].tint.paint", "a colour is \"#rrggbb\""},
      {"pieces.1.tint.kit-door", "1", "pieces[1].tint.kit-door", "a colour is \"#rrggbb\""},
      {"pieces.1.zz", "1", "pieces[1].zz",
       "isn't a field of a piece (model, at, yaw, scale, lift, flat, tint)"},
  };
  for (const Case& c : cases) {
    const std::string text = sceneText(c.edit, c.json);
    const MapDecodeError error = decodeRefusal([&] { PropScene::read(asBytes(text)); });
    EXPECT_EQ(error.path, c.path) << c.edit << " = " << c.json;
    EXPECT_EQ(error.message, c.message) << c.edit << " = " << c.json;
  }
}

TEST(PropSceneTest, HoldsToItsSizeAndPieceLimits) {
  EXPECT_EQ(PropScene::read(asBytes(piecesText(2000))).pieces.size(), 2000u);
  const MapDecodeError tooMany = decodeRefusal([] { PropScene::read(asBytes(piecesText(2001))); });
  EXPECT_EQ(tooMany.path, "pieces");
  EXPECT_EQ(tooMany.message, "a scene has 1–2000 pieces");

  // Pad with spaces to exactly the cap: read; one byte more: refused before parsing.
  std::string text = sceneText();
  text.append(static_cast<std::size_t>(PropScene::limits.bytes) - text.size(), ' ');
  EXPECT_EQ(PropScene::read(asBytes(text)).pieces.size(), 2u);
  text += ' ';
  const MapDecodeError tooBig = decodeRefusal([&] { PropScene::read(asBytes(text)); });
  EXPECT_EQ(tooBig.path, "");
  EXPECT_EQ(tooBig.message, "a scene is at most 1048576 bytes");
}

TEST(PropSceneTest, CheckReportsEachMissingModelOnceAndReadFailures) {
  const std::string text = R"({"pieces": [
    {"model": "shed", "at": [0, 0]}, {"model": "base:oak", "at": [1, 0]},
    {"model": "barn", "at": [2, 0]}, {"model": "shed", "at": [3, 0]},
    {"model": "other:barn", "at": [4, 0]}, {"model": "shed", "at": [5, 0]}]})";
  const auto [scene, issues] = PropScene::check(asBytes(text), "farm", {"barn"});
  ASSERT_TRUE(scene.has_value());
  EXPECT_EQ(scene->pieces.size(), 6u);
  EXPECT_EQ(issues,
            (std::vector<MapIssue>{
                MapIssue::error("scenes/farm.json pieces[0].model",
                                "\u201Cshed\u201D isn't in models/ (or a base model, \"base:<name>\")"),
                MapIssue::error("scenes/farm.json pieces[4].model",
                                "\u201Cother:barn\u201D isn't in models/ (or a base model, \"base:<name>\")"),
            }));

  const auto [noScene, readIssues] = PropScene::check(asBytes(sceneText("pieces", "[]")), "farm", {});
  EXPECT_FALSE(noScene.has_value());
  EXPECT_EQ(readIssues,
            (std::vector<MapIssue>{MapIssue::error("scenes/farm.json pieces", "a scene has 1–2000 pieces")}));
  const auto [unparsed, parseIssues] = PropScene::check(asBytes("{"), "farm", {});
  EXPECT_FALSE(unparsed.has_value());
  ASSERT_EQ(parseIssues.size(), 1u);
  EXPECT_EQ(parseIssues[0].path, "scenes/farm.json");
}

}  // namespace
}  // namespace rivok
