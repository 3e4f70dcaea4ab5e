#include <gtest/gtest.h>

#include <set>
#include <string>
#include <variant>
#include <vector>

#include "RivokCore/Models/MapProps.hpp"
#include "RivokCore/Models/ModelMaterials.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "Support/JsonEdit.hpp"

namespace rivok {
namespace {

using ::rivok::testing::decodeRefusal;
using ::rivok::testing::edited;
using ::rivok::testing::jsonText;

// One placement of each thing and each place.
constexpr const char* propsFixture = R"({"props": [
  {"model": "gate", "at": [10, -20]},
  {"scene": "roadhouse", "along": {"route": "main", "from": 0.7, "to": 0.2, "every": 25,
   "side": "both", "offset": -4, "bend": true}, "yaw": -90, "scale": 2, "clear": 3, "lift": -1.5},
  {"billboard": {"size": [4, 2], "mount": "bridge", "image": "ad-1.png", "sides": 2, "lit": true},
   "along": {"route": "main", "every": 100}},
  {"model": "base:oak", "scatter": {"centre": [0, 0], "radius": 50, "count": 12, "seed": 7,
   "scale": [0.5, 1.5]}, "vary": {"tint": {"paint": ["#ff0000", "#00ff00"]}}}
]})";

std::string propsText(const std::string& edit = "", const std::string& json = "") {
  const JSONValue props = JSONValue::parse(propsFixture);
  return edit.empty() ? jsonText(props) : jsonText(edited(props, edit, json));
}

std::string manyPlacements(std::size_t count, const std::string& placement) {
  std::string text = R"({"props": [)";
  for (std::size_t i = 0; i < count; ++i) text += (i == 0 ? "" : ",") + placement;
  return text + "]}";
}

const std::string tenScatters = [] {
  std::string text;
  for (int i = 0; i < 10; ++i)
    text += (i == 0 ? "" : ",") +
            std::string(R"({"model":"a","scatter":{"centre":[0,0],"radius":1,"count":5000}})");
  return text;
}();

TEST(MapPropsRead, ReadsEveryThingAndPlace) {
  const MapProps book = MapProps::read(asBytes(propsText()));
  ASSERT_EQ(book.props.size(), 4u);

  MapProps::Placement gate;
  gate.thing = MapProps::Thing::model("gate");
  gate.place = Double2{10, -20};
  EXPECT_EQ(book.props[0], gate);
  EXPECT_EQ(book.props[0].thing.name(), "gate");

  const MapProps::Placement& roadhouse = book.props[1];
  EXPECT_EQ(roadhouse.thing, MapProps::Thing::scene("roadhouse"));
  EXPECT_EQ(roadhouse.place, (MapProps::Place{MapProps::Along{.route = "main",
                                                              .from = 0.7,
                                                              .to = 0.2,
                                                              .every = 25,
                                                              .side = MapProps::Side::both,
                                                              .offset = -4,
                                                              .bend = true}}));
  EXPECT_EQ(roadhouse.yaw, -90);
  EXPECT_EQ(roadhouse.scale, 2);
  EXPECT_EQ(roadhouse.clear, 3);
  EXPECT_EQ(roadhouse.lift, -1.5);

  const MapProps::Billboard board{.size = {4, 2},
                                  .mount = MapProps::Billboard::Mount::bridge,
                                  .image = "ad-1.png",
                                  .sides = 2,
                                  .lit = true};
  EXPECT_EQ(book.props[2].thing, MapProps::Thing::billboard(board));
  EXPECT_EQ(book.props[2].thing.name(), "billboard");
  // Defaults of along: the whole lap on the right, at the centre line.
  EXPECT_EQ(book.props[2].place,
            (MapProps::Place{MapProps::Along{.route = "main", .every = 100, .side = MapProps::Side::right}}));

  const MapProps::Placement& oaks = book.props[3];
  EXPECT_EQ(oaks.place,
            (MapProps::Place{MapProps::Scatter{
                .centre = {0, 0}, .radius = 50, .count = 12, .seed = 7, .scale = {{0.5f, 1.5f}}}}));
  ASSERT_TRUE(oaks.vary.has_value());
  EXPECT_EQ(oaks.vary->tint.at("paint"),
            (std::vector<Float3>{*ModelMaterials::colour("#ff0000"), *ModelMaterials::colour("#00ff00")}));
}

TEST(MapPropsRead, DefaultsNullsAndEdgesOfRanges) {
  // A null counts as absent; a billboard's defaults; the edges of each range read.
  const MapProps book = MapProps::read(asBytes(R"({"props": [
    {"model": "a", "billboard": null, "at": [1000000, -1000000], "yaw": -3600, "scale": 0.01,
     "clear": 500, "lift": -1000, "vary": null},
    {"billboard": {"size": [0.5, 20]}, "at": [0, 0], "along": null},
    {"model": "a", "scatter": {"centre": [0, 0], "radius": 50000, "count": 1, "seed": null,
     "scale": [0.01, 100]}},
    {"scene": "s", "along": {"route": "r", "every": 100000, "offset": 2000, "from": 1, "to": 0}},
    {"model": "a", "along": {"route": "r", "bend": true}}
  ]})"));
  ASSERT_EQ(book.props.size(), 5u);
  EXPECT_EQ(book.props[0].thing, MapProps::Thing::model("a"));
  EXPECT_EQ(book.props[0].place, (MapProps::Place{Double2{1000000, -1000000}}));
  EXPECT_EQ(*book.props[1].thing.billboard(), (MapProps::Billboard{.size = {0.5, 20}}));
  const auto& scatter = std::get<MapProps::Scatter>(book.props[2].place);
  EXPECT_EQ(scatter.seed, 1u);
  EXPECT_EQ(scatter.scale, (ModelVary::Range{0.01f, 100.0f}));
  EXPECT_FALSE(std::get<MapProps::Along>(book.props[4].place).every.has_value());

  EXPECT_TRUE(MapProps::read(asBytes(R"({"props": []})")).props.empty());
  EXPECT_EQ(MapProps::Limits(), MapProps::Limits::standard);
  EXPECT_EQ(MapProps::Limits::standard,
            (MapProps::Limits{.bytes = 16777216, .placements = 20000, .scatter = 5000, .copies = 50000}));
}

TEST(MapPropsRead, RefusesEachFaultAtItsPath) {
  struct Case {
    std::string edit;
    std::string json;
    std::string path;
    std::string message;
  };
  const std::string oneThing = "a placement has a \"model\", a \"scene\" or a \"billboard\" (one of them)";
  const std::string onePlace = "a placement has one of \"at\", \"along\" or \"scatter\"";
  const std::string picture = "a picture in billboards/: name.jpg or name.png";
  const std::string fraction = "from and to are fractions of the lap, 0–1";
  const std::vector<Case> cases = {
      {"props", "", "props", "is missing (it's required)"},
      {"props", "{}", "props", "expected a list [ … ], found an object { … }"},
      {"extra", "1", "extra", "isn't a field of props.json (props)"},
      {"props.0", "[]", "props[0]", "expected an object { … }, found a list [ … ]"},
      // The thing: two or none of the three.
      {"props.0.billboard", R"({"size": [1, 1]})", "props[0]", oneThing},
      {"props.0.scene", R"("inn")", "props[0]", oneThing},
      {"props.0.model", "", "props[0]", oneThing},
      {"props.0.model", "7", "props[0].model", "expected a string, found a number"},
      {"props.0.model", R"("Gate")", "props[0].model",
       "a model is its name in models/ (\"gate\") or \"base:<name>\""},
      {"props.1.scene", R"("road house")", "props[1].scene",
       "a scene is its name in scenes/ (\"roadhouse\")"},
      // The place: two or none of the three; the thing is read first.
      {"props.0.along", R"({"route": "main", "every": 10})", "props[0]", onePlace},
      {"props.0.at", "", "props[0]", onePlace},
      {"props.0.at", "[1000000.5, 0]", "props[0].at", "a point is within 1,000 km of the map's origin"},
      {"props.0.at", "[1, 2, 3]", "props[0].at", "expected a point [x, y], found a list of 3"},
      // Numbers of a placement, in reading order.
      {"props.1.yaw", "3600.5", "props[1].yaw", "yaw is degrees, -3600–3600"},
      {"props.1.scale", "100.5", "props[1].scale", "scale is 0.01–100"},
      {"props.1.clear", "-0.1", "props[1].clear", "clear is 0–500 m"},
      {"props.1.lift", "1000.5", "props[1].lift", "lift is within 1,000 m"},
      {"props.1.lift", "\"up\"", "props[1].lift", "expected a number, found a string"},
      // Vary is only for a model's many copies.
      {"props.2.vary", "{}", "props[2].vary", "a billboard doesn't vary (its size and picture are its own)"},
      {"props.1.vary", "{}", "props[1].vary",
       "a scene doesn't vary (its pieces are as the scene lays them out)"},
      {"props.0.vary", "{}", "props[0].vary", "vary is for many copies (along or scatter)"},
      {"props.3.vary.scale", "[2, 1]", "props[3].vary.scale", "scale is [smallest, largest], each 0.1–10"},
      {"props.2.along.bend", "true", "props[2].along", "a billboard isn't a bent segment"},
      {"props.0.colour", "1", "props[0].colour",
       "isn't a field of a placement (model, scene, billboard, at, along, scatter, yaw, scale, clear, lift, "
       "vary)"},
      // Along.
      {"props.1.along.route", R"("Main")", "props[1].along.route", "a route's id, as map.json names it"},
      {"props.1.along.route", "", "props[1].along.route", "is missing (it's required)"},
      {"props.1.along.to", "1.2", "props[1].along.from", fraction},
      {"props.1.along.from", "-0.1", "props[1].along.from", fraction},
      {"props.2.along.every", "", "props[2].along.every",
       "is missing: how many metres between copies (a bent segment may leave it out)"},
      {"props.2.along.every", "0.5", "props[2].along.every", "every is 1–100,000 m"},
      {"props.1.along.every", "100000.5", "props[1].along.every", "every is 1–100,000 m"},
      {"props.1.along.side", R"("Left")", "props[1].along.side", "side is left, right or both"},
      {"props.1.along.offset", "-2000.5", "props[1].along.offset", "offset is within 2,000 m"},
      {"props.1.along.step", "1", "props[1].along.step",
       "isn't a field of along (route, from, to, every, side, offset, bend)"},
      // Scatter.
      {"props.3.scatter.centre", "", "props[3].scatter.centre", "is missing (it's required)"},
      {"props.3.scatter.centre", "[0, -1000001]", "props[3].scatter.centre",
       "a point is within 1,000 km of the map's origin"},
      {"props.3.scatter.radius", "0", "props[3].scatter.radius", "radius is up to 50,000 m"},
      {"props.3.scatter.radius", "50000.5", "props[3].scatter.radius", "radius is up to 50,000 m"},
      {"props.3.scatter.count", "5001", "props[3].scatter.count", "count is 1–5000"},
      {"props.3.scatter.count", "0", "props[3].scatter.count", "count is 1–5000"},
      {"props.3.scatter.count", "2.5", "props[3].scatter.count", "expected a whole number, found 2.5"},
      {"props.3.scatter.seed", "-1", "props[3].scatter.seed", "seed is a whole number, 0 or more"},
      {"props.3.scatter.scale", "[2, 1]", "props[3].scatter.scale",
       "scale is [smallest, largest], each 0.01–100"},
      {"props.3.scatter.scale", "[0.5]", "props[3].scatter.scale",
       "scale is [smallest, largest], each 0.01–100"},
      {"props.3.scatter.scale", "[0.005, 1]", "props[3].scatter.scale",
       "scale is [smallest, largest], each 0.01–100"},
      {"props.3.scatter.scale", "1", "props[3].scatter.scale", "scale is [smallest, largest], each 0.01–100"},
      {"props.3.scatter.spread", "1", "props[3].scatter.spread",
       "isn't a field of scatter (centre, radius, count, seed, scale)"},
      // Billboard.
      {"props.2.billboard.size", "[40.5, 1]", "props[2].billboard.size",
       "size is [across, high] in metres: 0.5–40 by 0.5–20"},
      {"props.2.billboard.size", "[1, 0.4]", "props[2].billboard.size",
       "size is [across, high] in metres: 0.5–40 by 0.5–20"},
      {"props.2.billboard.mount", R"("pole")", "props[2].billboard.mount", "mount is stand, wall or bridge"},
      {"props.2.billboard.image", R"("Ad.png")", "props[2].billboard.image", picture},
      {"props.2.billboard.image", R"("ad.PNG")", "props[2].billboard.image", picture},
      {"props.2.billboard.image", R"("ad.jpeg")", "props[2].billboard.image", picture},
      {"props.2.billboard.image", R"(".png")", "props[2].billboard.image", picture},
      {"props.2.billboard.image", R"("ads/ad.png")", "props[2].billboard.image", picture},
      {"props.2.billboard.sides", "3", "props[2].billboard.sides", "sides is 1 or 2"},
      {"props.2.billboard.lit", "1", "props[2].billboard.lit", "expected true or false, found a number"},
      {"props.2.billboard.text", "1", "props[2].billboard.text",
       "isn't a field of a billboard (size, mount, image, sides, lit)"},
  };
  for (const Case& c : cases) {
    const std::string text = propsText(c.edit, c.json);
    const MapDecodeError error = decodeRefusal([&] { MapProps::read(asBytes(text)); });
    EXPECT_EQ(error.path, c.path) << c.edit << " = " << c.json;
    EXPECT_EQ(error.message, c.message) << c.edit << " = " << c.json;
  }
}

TEST(MapPropsRead, HoldsToItsLimits) {
  const std::string tree = R"({"model":"a","at":[0,0]})";
  EXPECT_EQ(MapProps::read(asBytes(manyPlacements(20000, tree))).props.size(), 20000u);
  // The count is refused before any placement is read, so the broken first one is never reached.
  std::string many = manyPlacements(20001, tree);
  many.replace(many.find(tree), tree.size(), R"({"model":"Bad"})");
  const MapDecodeError placements = decodeRefusal([&] { MapProps::read(asBytes(many)); });
  EXPECT_EQ(placements.path, "props");
  EXPECT_EQ(placements.message, "20001 placements; a map may have 20000");

  // Ten scatters of 5000 are the most copies; one more placement of any kind tips the tally.
  EXPECT_EQ(MapProps::read(asBytes(R"({"props": [)" + tenScatters + "]}")).props.size(), 10u);
  const MapDecodeError copies = decodeRefusal([] {
    MapProps::read(asBytes(R"({"props": [)" + tenScatters + "," + R"({"model":"a","at":[0,0]}]})"));
  });
  EXPECT_EQ(copies.path, "props");
  EXPECT_EQ(copies.message, "50001 copies scattered; a map may have 50000");

  // Caps of the caller's own: the scatter cap reaches the count's message.
  const MapProps::Limits small{.bytes = 200, .placements = 2, .scatter = 3, .copies = 4};
  const MapDecodeError count = decodeRefusal([&] {
    MapProps::read(asBytes(R"({"props":[{"model":"a","scatter":{"centre":[0,0],"radius":1,"count":4}}]})"),
                   small);
  });
  EXPECT_EQ(count.path, "props[0].scatter.count");
  EXPECT_EQ(count.message, "count is 1–3");

  // Size: at the cap it reads, one byte over it is refused before parsing.
  std::string text = R"({"props": []})";
  text.append(200 - text.size(), ' ');
  EXPECT_TRUE(MapProps::read(asBytes(text), small).props.empty());
  text += '{';
  const MapDecodeError size = decodeRefusal([&] { MapProps::read(asBytes(text), small); });
  EXPECT_EQ(size.path, "");
  EXPECT_EQ(size.message, "props.json is 201 bytes; it may be 200");
  // A parse error is reported whole at the empty path.
  const MapDecodeError parse = decodeRefusal([] { MapProps::read(asBytes(R"({"props": [})")); });
  EXPECT_EQ(parse.path, "");
  EXPECT_EQ(parse.message.rfind("line 1, column ", 0), 0u);
}

TEST(MapPropsCheck, ReportsMissingThingsOnceAndEveryMissingRoute) {
  const std::string text = R"({"props": [
    {"model": "shed", "along": {"route": "lost", "every": 10}},
    {"model": "base:oak", "at": [0, 0]},
    {"billboard": {"size": [1, 1]}, "at": [0, 0]},
    {"model": "shed", "along": {"route": "lost", "every": 10}},
    {"scene": "inn", "at": [0, 0]},
    {"model": "other:barn", "at": [0, 0]},
    {"scene": "inn", "along": {"route": "main", "every": 10}},
    {"billboard": {"size": [1, 1], "image": "a.png"}, "at": [0, 0]},
    {"model": "billboards", "at": [0, 0]},
    {"billboard": {"size": [1, 1]}, "at": [0, 0]},
    {"billboard": {"size": [1, 1], "image": "a.png"}, "at": [0, 0]},
    {"model": "barn", "along": {"route": "lost", "every": 10}}
  ]})";
  const auto [book, issues] = MapProps::check(asBytes(text), {"barn"}, {}, {"main"}, {});
  ASSERT_TRUE(book.has_value());
  EXPECT_EQ(book->props.size(), 12u);
  const std::string notModel = "\u201D isn't in models/ (or a base model, \"base:<name>\")";
  const std::string lost = "\u201Clost\u201D isn't one of the map's routes";
  EXPECT_EQ(
      issues,
      (std::vector<MapIssue>{
          MapIssue::error("props.json props[0].model", "\u201Cshed" + notModel),
          MapIssue::error("props.json props[0].along.route", lost),
          MapIssue::warning("props.json props[2].billboard",
                            "the map has no pictures in billboards/, so its billboards are blank"),
          MapIssue::error("props.json props[3].along.route", lost),
          MapIssue::error("props.json props[4].scene", "\u201Cinn\u201D isn't in scenes/"),
          MapIssue::error("props.json props[5].model", "\u201Cother:barn" + notModel),
          MapIssue::error("props.json props[7].billboard.image", "\u201Ca.png\u201D isn't in billboards/"),
          // A model named like the folder is still reported after the folder's warning.
          MapIssue::error("props.json props[8].model", "\u201Cbillboards" + notModel),
          MapIssue::error("props.json props[11].along.route", lost),
      }));

  // With pictures in the folder, boards without an image are fine.
  const auto [withPictures, fine] = MapProps::check(asBytes(R"({"props": [
    {"billboard": {"size": [1, 1]}, "at": [0, 0]}, {"billboard": {"size": [1, 1], "image": "a.png"}, "at": [0, 0]}
  ]})"),
                                                    {}, {}, {}, {"a.png"});
  EXPECT_TRUE(withPictures.has_value());
  EXPECT_TRUE(fine.empty());
}

TEST(MapPropsCheck, AFailedReadIsOneIssueAndNoBook) {
  const auto [book, issues] = MapProps::check(asBytes(propsText("props.1.along.to", "1.2")), {}, {}, {}, {});
  EXPECT_FALSE(book.has_value());
  EXPECT_EQ(issues, (std::vector<MapIssue>{MapIssue::error("props.json props[1].along.from",
                                                           "from and to are fractions of the lap, 0–1")}));
  const MapProps::Limits tiny{.bytes = 4, .placements = 1, .scatter = 1, .copies = 1};
  const auto [none, sizeIssues] = MapProps::check(asBytes(propsText()), {}, {}, {}, {}, tiny);
  EXPECT_FALSE(none.has_value());
  ASSERT_EQ(sizeIssues.size(), 1u);
  EXPECT_EQ(sizeIssues[0].path, "props.json");
}

}  // namespace
}  // namespace rivok
