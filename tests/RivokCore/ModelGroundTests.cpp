#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "RivokCore/Models/OBJModel.hpp"
#include "RivokCore/Roadside/ModelGround.hpp"

namespace rivok {
namespace {

using GroundFooting = ModelGround::Footing;
using GroundShape = ModelGround::Shape;

OBJModel::Part groundPart(std::optional<std::string> name, Float3 pivot,
                          std::vector<std::pair<std::string, std::vector<Float3>>> meshes) {
  OBJModel::Part part;
  part.name = std::move(name);
  part.pivot = pivot;
  for (auto& [material, positions] : meshes) {
    OBJModel::Mesh mesh;
    mesh.material = material;
    mesh.positions = std::move(positions);
    part.meshes.push_back(std::move(mesh));
  }
  return part;
}

TEST(ModelGround, FootingThresholds) {
  struct Case {
    const char* what;
    GroundShape shape;
    std::optional<GroundFooting> footing;
  };
  const std::vector<Case> cases = {
      {"sunk 0.30 m, 1 m large", {{-0.25f, -0.3f, -0.25f}, {0.25f, 0.7f, 0.25f}}, GroundFooting::sunk(0.3f)},
      {"sunk 0.30 m, 10 m tall", {{-0.25f, -0.3f, -0.25f}, {0.25f, 9.7f, 0.25f}}, std::nullopt},
      {"lowest exactly -0.25", {{0, -0.25f, 0}, {0.1f, 0.5f, 0.1f}}, std::nullopt},
      {"lowest exactly 0.05", {{-1, 0.05f, -1}, {1, 2, 1}}, std::nullopt},
      {"floats 0.5 m, 2 m tall", {{-1, 0.5f, -1}, {1, 2.5f, 1}}, GroundFooting::floats(0.5f)},
      {"floats higher than tall", {{-1, 3, -1}, {1, 5, 1}}, std::nullopt},
      {"floats exactly as high as tall", {{-1, 2, -1}, {1, 4, 1}}, GroundFooting::floats(2)},
      {"thin panel 1 m tall", {{-1, 0.3f, -0.05f}, {1, 1.3f, 0.05f}}, std::nullopt},
      {"thin panel 0.4 m tall", {{-1, 0.3f, -0.05f}, {1, 0.7f, 0.05f}}, GroundFooting::floats(0.3f)},
      {"sunk but brings its own ground", {{-0.25f, -0.3f, -0.25f}, {0.25f, 0.7f, 0.25f}, true}, std::nullopt},
      {"top at its origin", {{-1, -2, -1}, {1, 0, 1}}, std::nullopt},
      {"NaN lowest point", {{-1, std::numeric_limits<float>::quiet_NaN(), -1}, {1, 2, 1}}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ModelGround::footing(c.shape), c.footing) << c.what;
  EXPECT_EQ(GroundFooting::sunk(0.3f).lowest(), -0.3f);
  EXPECT_EQ(GroundFooting::floats(0.5f).lowest(), 0.5f);
}

TEST(ModelGround, ShapeCountsStandingVerticesOnly) {
  // A lamp: a post of 3 m on a pivot, and lamplight glass above it.
  OBJModel lamp;
  lamp.parts.push_back(groundPart("post", {0, 1, 0},
                                  {{"metal", {{-0.1f, -1, -0.1f}, {0.1f, 2, 0.1f}}},
                                   {"lamplight-glass", {{-0.3f, 2, -0.3f}, {0.3f, 3, 0.3f}}}}));
  lamp.parts.push_back(groundPart(
      std::nullopt, {}, {{"halo", {{-5, -5, -5}}}, {"", {{0, std::numeric_limits<float>::quiet_NaN(), 0}}}}));
  EXPECT_EQ(ModelGround::shape(lamp), (GroundShape{{-0.1f, 0, -0.1f}, {0.1f, 3, 0.1f}, false}));

  OBJModel glow;
  glow.parts.push_back(groundPart("lamp", {}, {{"halo", {{0, 0, 0}}}, {"light", {{0, 1, 0}}}}));
  glow.parts.push_back(
      groundPart(std::nullopt, {}, {{"drape-red", {{0, 2, 0}}}, {"lamplight", {{0, 3, 0}}}}));
  EXPECT_EQ(ModelGround::shape(glow), std::nullopt);
  EXPECT_EQ(ModelGround::shape(OBJModel{}), std::nullopt);

  OBJModel stand;
  stand.parts.push_back(groundPart("footing-1", {}, {{"stone", {{0, -3, 0}}}}));
  stand.parts.push_back(groundPart("statue", {}, {{"stone", {{0, 4, 0}}}}));
  EXPECT_EQ(ModelGround::shape(stand), (GroundShape{{0, -3, 0}, {0, 4, 0}, true}));

  for (const char* name : {"stand", "footing", "stand-base", "footing-"})
    EXPECT_TRUE(ModelGround::ownGround(std::string(name))) << name;
  for (const char* name : {"stands", "Footing", "standing", "base-stand", ""})
    EXPECT_FALSE(ModelGround::ownGround(std::string(name))) << name;
  EXPECT_FALSE(ModelGround::ownGround(std::nullopt));
  for (const char* material :
       {"", "metal", "sway", "leaves-oak", "windows", "water", "board", "screen", "light-"})
    EXPECT_TRUE(ModelGround::stands(material)) << material;
  for (const char* material : {"halo", "light-red", "drape", "lamplight"})
    EXPECT_FALSE(ModelGround::stands(material)) << material;
}

PropScene groundScene(std::vector<PropScene::Piece> pieces) {
  return PropScene{std::move(pieces)};
}

TEST(ModelGround, GathersPlacesFromTheBooks) {
  using Placement = MapProps::Placement;
  using Thing = MapProps::Thing;
  MapProps props;
  props.props = {
      Placement{.thing = Thing::model("bench"), .place = Double2{0, 0}},
      Placement{.thing = Thing::model("bench"), .place = Double2{0, 0}, .lift = 1},
      Placement{.thing = Thing::model("rail"), .place = MapProps::Along{.route = "main", .bend = true}},
      Placement{.thing = Thing::model("rail"), .place = MapProps::Along{.route = "main"}},
      Placement{.thing = Thing::model("base:bench"), .place = Double2{0, 0}},
      Placement{.thing = Thing::scene("stage"), .place = Double2{0, 0}, .lift = 2},
      Placement{.thing = Thing::scene("arch"), .place = MapProps::Along{.route = "main", .bend = true}},
      Placement{.thing = Thing::scene("mixed"), .place = Double2{0, 0}, .lift = 2},
      Placement{.thing = Thing::scene("mixed"), .place = Double2{0, 0}},
      Placement{.thing = Thing::billboard({.size = {2, 1}}), .place = Double2{0, 0}},
  };
  VillageBook villages;
  villages.kinds["harbour"].square = "stage";  // a village square grounds a scene that props lift
  villages.squares = {{"Little Ham", "green"}};
  CrowdBook crowds;
  crowds.crowds["fans"].models = {"fan", "base:fan", "fan"};
  crowds.crowds["alps"].models = {"fan"};
  // Roadside scenes by the sea or a lake stand on a lifted shore; one on
  // land grounds a scene even when a water-side one names it too.
  const auto roadsideScene = [](std::optional<RoadsideBook::Water> water,
                                std::vector<std::vector<std::string>> variants) {
    RoadsideBook::Scene scene;
    scene.water = water;
    for (auto& names : variants) {
      RoadsideBook::Variant variant;
      variant.scenes = std::move(names);
      scene.variants.push_back(std::move(variant));
    }
    return scene;
  };
  RoadsideBook roadside;
  roadside.scenes = {
      {"verge", roadsideScene(std::nullopt, {{"loose"}, {"barn", "boathouse"}})},
      {"pier", roadsideScene(RoadsideBook::Water::sea, {{"jetty"}})},
      {"pond", roadsideScene(RoadsideBook::Water::lake, {{"jetty", "boathouse"}})},
  };
  // Countries come in the order of their names (alpine before coast), not of
  // their cases; viewpoints before picnics; library boards are not listed.
  RoadsideBoards boards;
  boards.viewpoints = {{Biome::coast, {"sign", {}}},
                       {Biome::alpine, {"sign", {}}},
                       {Biome::mars, {"base:rock", {}}},
                       {Biome::grid, {"fan", {}}}};
  boards.picnics = {
      {Biome::village, {"sign", {}}}, {Biome::forest, {"table", {}}}, {Biome::coast, {"table", {}}}};

  const auto piece = [](std::string model, double lift = 0, bool flat = false) {
    PropScene::Piece made;
    made.model = std::move(model);
    made.lift = lift;
    made.flat = flat;
    return made;
  };
  const ModelGround::Books books{
      .props = props,
      .scenes = {{"arch", groundScene({piece("arch")})},
                 {"stage", groundScene({piece("speaker")})},
                 {"mixed",
                  groundScene({piece("tent"), piece("flag", 1), piece("rug", 0, true), piece("base:oak")})},
                 {"green", groundScene({piece("well")})},
                 {"loose", groundScene({piece("cart")})},
                 {"barn", groundScene({piece("barn")})},
                 {"jetty", groundScene({piece("jetty")})},
                 {"boathouse", groundScene({piece("boathouse")})}},
      .roadside = roadside,
      .villages = villages,
      .crowds = crowds,
      .viewpoints = boards,
  };
  const ModelGround::Places expected = {
      {"barn", {"scenes/barn.json pieces[0]"}},
      {"bench", {"props.json props[0]"}},
      {"boathouse", {"scenes/boathouse.json pieces[0]"}},
      {"cart", {"scenes/loose.json pieces[0]"}},
      {"fan",
       {"crowds.json crowds.alps", "crowds.json crowds.fans", "crowds.json crowds.fans",
        "viewpoints.json viewpoints.grid"}},
      {"rail", {"props.json props[3]"}},
      {"sign",
       {"viewpoints.json viewpoints.alpine", "viewpoints.json viewpoints.coast",
        "viewpoints.json picnics.village"}},
      {"speaker", {"scenes/stage.json pieces[0]"}},
      {"table", {"viewpoints.json picnics.coast", "viewpoints.json picnics.forest"}},
      {"tent", {"scenes/mixed.json pieces[0]"}},
      {"well", {"scenes/green.json pieces[0]"}},
  };
  EXPECT_EQ(ModelGround::places(books), expected);
  EXPECT_TRUE(ModelGround::places({}).empty());
}

TEST(ModelGround, IssuesNameTheModelAndItsPlaces) {
  const std::map<std::string, GroundShape> shapes = {
      {"bench", {{-0.5f, -0.4f, -0.5f}, {0.5f, 0.6f, 0.5f}}},  // sunk 0.40
      {"anchor", {{-1, 0.5f, -1}, {1, 2.5f, 1}}},              // floats 0.50
      {"tree", {{-1, 0, -1}, {1, 5, 1}}},                      // stands
      {"unused", {{-1, 1, -1}, {1, 3, 1}}},
  };
  const ModelGround::Places places = {
      {"bench",
       {"props.json props[0]", "props.json props[3]", "scenes/plaza.json pieces[1]",
        "crowds.json crowds.fans", "viewpoints.json viewpoints.coast"}},
      {"anchor", {"crowds.json crowds.fans"}},
      {"tree", {"props.json props[1]"}},
      {"ghost", {"props.json props[2]"}},  // no shape: not read, or nothing that stands
      {"unused", {}},
  };
  const ModelGround::Findings findings = ModelGround::issues(shapes, places);
  EXPECT_EQ(findings.issues,
            (std::vector<MapIssue>{
                MapIssue::warning(
                    "models/anchor.obj",
                    "its lowest point is 0.50 m above its origin, so it floats 0.50 m over the ground "
                    "wherever it's placed (crowds.json crowds.fans): put its feet at y 0 (and give "
                    "those placements a lift if it stands on something)"),
                MapIssue::warning(
                    "models/bench.obj",
                    "its lowest point is 0.40 m under its origin, so it stands 0.40 m into the ground "
                    "wherever it's placed (props.json props[0], props[3]; scenes/plaza.json pieces[1]; "
                    "crowds.json crowds.fans and 1 more): put its feet at y 0"),
            }));
  EXPECT_EQ(findings.offGround, (std::map<std::string, float>{{"anchor", 0.5f}, {"bench", -0.4f}}));

  const std::vector<std::string> six(6, "props.json props[0]");
  EXPECT_EQ(ModelGround::placeList(six, 4), "props.json props[0], props[0], props[0], props[0] and 2 more");
  EXPECT_EQ(ModelGround::placeList({"notes", "props.json props[1]"}, 4), "notes ; props.json props[1]");
  EXPECT_EQ(ModelGround::placeList({}, 4), "");
}

TEST(ModelGround, ModelOfAnIssue) {
  const std::string message = "its lowest point is 0.40 m under its origin";
  struct Case {
    MapIssue issue;
    std::optional<std::string> model;
  };
  const std::vector<Case> cases = {
      {MapIssue::warning("models/bench-2.obj", message), "bench-2"},
      {MapIssue::error("models/bench.obj", message), std::nullopt},
      {MapIssue::warning("models/Bench.obj", message), std::nullopt},
      {MapIssue::warning("models/park bench.obj", message), std::nullopt},
      {MapIssue::warning("models/.obj", message), std::nullopt},
      {MapIssue::warning("models/bench.obj", "too many triangles"), std::nullopt},
      {MapIssue::warning("textures/bench.obj", message), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ModelGround::model(c.issue), c.model) << c.issue.path;
}

}  // namespace
}  // namespace rivok
