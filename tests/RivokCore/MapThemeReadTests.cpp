#include "RivokCore/Maps/MapTheme.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Support/MapMessages.hpp"

namespace rivok {
namespace {

using testing::unknownMessage;

const std::set<std::string> themeTextures = {"grass.png", "rock.png", "rock-n.png", "sand.png", "snow.png",
                                             "sky.png",   "dusk.png", "road.png",   "soil.png"};
const std::set<std::string> themeRoutes = {"loop", "a", "b"};

MapTheme::ReadResult readTheme(const std::string& text, const std::string& path = "theme.json") {
  return MapTheme::read(asBytes(text), themeTextures, themeRoutes, path);
}

MapIssue err(std::string path, std::string message) {
  return MapIssue::error(std::move(path), std::move(message));
}
MapIssue warn(std::string path, std::string message = unknownMessage) {
  return MapIssue::warning(std::move(path), std::move(message));
}

// Issues as their one-line descriptions (severity, path, message), which
// read well when a comparison fails.
std::vector<std::string> issueLines(const std::vector<MapIssue>& issues) {
  std::vector<std::string> lines;
  for (const MapIssue& issue : issues) lines.push_back(issue.description());
  return lines;
}

std::string nestedObjects(int depth) {
  std::string text;
  for (int i = 1; i < depth; ++i) text += "{\"x\":";
  text += "{}";
  for (int i = 1; i < depth; ++i) text += "}";
  return text;
}

std::string numbers(int count) {
  std::string text = "{\"x\":[";
  for (int i = 0; i < count; ++i) text += i == 0 ? "0" : ",0";
  return text + "]}";
}

std::string zonesOn(int count, const std::string& zone) {
  std::string text = "{\"zones\":[";
  for (int i = 0; i < count; ++i) text += (i == 0 ? "" : ",") + zone;
  return text + "]}";
}

const std::string kindNames = "grass, forest, soil, shoulder, sand, snow, paving, rock";
const std::string materialNames =
    "brick, flint, ashlar, rubble, render, limewash, weatherboard, logs, battens, adobe, pantile, slate, "
    "shingle, "
    "stone-slab, plain-tile, screed";

// MARK: The file and its issues

TEST(MapThemeRead, IssuesInOrder) {
  struct Case {
    const char* name;
    std::string text;
    bool read;  // a theme comes back
    std::vector<MapIssue> issues;
    std::string path = "theme.json";
  };
  const std::string allKinds = [] {
    std::string kinds;
    for (const char* kind : {"grass", "forest", "soil", "shoulder", "sand", "snow", "paving", "rock"}) {
      kinds += std::string(kinds.empty() ? "" : ",") + "\"" + kind +
               R"(":{"pictures":[{"texture":"grass.png"},{"texture":"soil.png"},{"texture":"rock.png"}]})";
    }
    return kinds;
  }();
  const std::string roadZone = R"({"route":"loop","from":0.1,"to":0.2,"road":{"color":"#111111"}})";
  const auto roadZoneOf = [](int i) {
    return R"({"route":"loop","from":0.1,"to":0.2,"road":{"color":"#00000)" + std::to_string(i) + "\"}}";
  };
  const std::vector<Case> cases = {
      // Size and parse limits.
      {"65,536 bytes are read", "{" + std::string(65'534, ' ') + "}", true, {}},
      {"65,537 bytes are refused unparsed",
       std::string(65'537, 'x'),
       false,
       {err("theme.json", "is 65,537 bytes; at most 65,536")}},
      {"nested eight deep", nestedObjects(8), true, {warn("theme.json x")}},
      {"nested nine deep",
       nestedObjects(9),
       false,
       {err("theme.json", "isn't valid JSON (line 1, column 41: nested more than 8 deep)")}},
      {"6,000 values", numbers(5'998), true, {warn("theme.json x")}},
      {"6,001 values",
       numbers(5'999),
       false,
       {err("theme.json", "isn't valid JSON (line 1, column 12003: too many values (more than 6000))")}},
      {"a 256-byte string", R"({"x":")" + std::string(256, 'a') + "\"}", true, {warn("theme.json x")}},
      {"a 257-byte string",
       R"({"x":")" + std::string(257, 'a') + "\"}",
       false,
       {err("theme.json", "isn't valid JSON (line 1, column 264: a string longer than 256 bytes)")}},
      {"a byte order mark",
       "\xEF\xBB\xBF{}",
       false,
       {err("theme.json",
            "isn't valid JSON (line 1, column 1: the file starts with a byte order mark; save it as UTF-8 "
            "without "
            "one)")}},
      {"a list at the top",
       "[]",
       false,
       {err("theme.json", "expected an object { \u2026 }, found a list [ \u2026 ]")}},
      // Times of day and weathers.
      {"time any", R"({"time":"any"})", true, {}},
      {"time null", R"({"time":null})", true, {}},
      {"time empty list",
       R"({"time":[]})",
       false,
       {err("theme.json time", "lists none (leave it out, or say \"any\")")}},
      {"time any in a list",
       R"({"time":["day","any"]})",
       false,
       {err("theme.json time[1]", "\u201Cany\u201D isn't sunrise, day, sunset, night or any")}},
      {"time number in a list",
       R"({"time":[1]})",
       false,
       {err("theme.json time[0]", "expected a string, found a number")}},
      {"weather snow",
       R"({"weather":"snow"})",
       false,
       {err("theme.json weather", "\u201Csnow\u201D isn't clear, rain or any")}},
      // Top-level fields.
      {"pixelArt not a flag",
       R"({"pixelArt":1})",
       false,
       {err("theme.json pixelArt", "expected true or false, found a number")}},
      {"youWear with a capital",
       R"({"youWear":"Red"})",
       false,
       {err("theme.json youWear", "\u201CRed\u201D isn't a skin's name")}},
      {"youWear with a hyphen", R"({"youWear":"red-kit"})", true, {}},
      {"an unread top-level key",
       R"({"colour":1,"zzz":null})",
       true,
       {warn("theme.json colour"), warn("theme.json zzz")}},
      {"an ignored section's keys",
       R"({"textures":{"b":1,"a":2},"post":null})",
       true,
       {warn("theme.json textures.a"), warn("theme.json textures.b")}},
      {"an ignored section that isn't an object",
       R"({"textures":3})",
       false,
       {err("theme.json textures", "expected an object { \u2026 }, found a number")}},
      {"section warnings always say theme.json",
       R"({"sky":{"x":1},"y":2})",
       true,
       {warn("theme.json sky.x"), warn("Base/theme.json y")},
       "Base/theme.json"},
      {"errors take the path given",
       R"({"sky":{"zenith":"#fff"}})",
       false,
       {err("Base/theme.json sky.zenith", "\u201C#fff\u201D isn't a colour: write it as \"#rrggbb\"")},
       "Base/theme.json"},
      {"warnings before an error stay",
       R"({"sky":{"colour":"#ffffff"},"sun":{"strength":3}})",
       false,
       {warn("theme.json sky.colour"), err("theme.json sun.strength", "3 is outside 0\u20132")}},
      // The atmosphere sections.
      {"music with a capital",
       R"({"music":"Bright"})",
       false,
       {err("theme.json music", "\u201CBright\u201D isn't bright, driving, dark or spacey")}},
      {"a sky picture the map lacks",
       R"({"sky":{"texture":"moon.png"}})",
       false,
       {err("theme.json sky.texture", "\u201Cmoon.png\u201D isn't in textures/")}},
      {"a sky height of 1",
       R"({"sky":{"height":1}})",
       false,
       {err("theme.json sky.height", "1 is outside 2\u201390")}},
      {"fog far at near",
       R"({"fog":{"near":100,"far":100}})",
       false,
       {err("theme.json fog.near", "must be nearer than far")}},
      // Surfaces, blocks and plants.
      {"edge on the ground, then the layers' warnings",
       R"({"ground":{"edge":"#000000","layers":[{"texture":"grass.png","share":1}],"kinds":"none"}})",
       true,
       {warn("theme.json ground.edge"),
        warn("theme.json ground.layers[0].share", "isn't a field of a ground layer; it's ignored")}},
      {"blocks' own keys before their kinds'",
       R"({"ground":{"blocks":{"snow":{"top":"snow.png","steep":1},"q":1}}})",
       true,
       {warn("theme.json ground.blocks.q"), warn("theme.json ground.blocks.snow.steep")}},
      {"a stone kind without a top",
       R"({"ground":{"blocks":{"stone":{"side":"rock.png"}}}})",
       false,
       {err("theme.json ground.blocks.stone.top", "is needed: the texture on its blocks' tops")}},
      {"block size 40",
       R"({"ground":{"blocks":{"size":40}}})",
       false,
       {err("theme.json ground.blocks.size", "40 is outside 2\u201332")}},
      {"plants: a kind that isn't one, then a bad model",
       R"({"plants":{"oak":"x","pine":"Big Pine"}})",
       false,
       {warn(
            "theme.json plants.oak",
            "isn't a kind of the ground's scenery (pine, pine-snow, fir, broadleaf-tree, autumn-tree, birch, "
            "poplar, willow, olive, cypress, palm, cactus, dead-tree, bush, fern, reeds, hay-bale, rock, "
            "boulder, "
            "snow-rock, mars-rock, mars-boulder, deer); it's ignored"),
        err("theme.json plants.pine", "\u201CBig Pine\u201D isn't a model's name in models/ (or \"none\")")}},
      {"plants as a list",
       R"({"plants":[]})",
       false,
       {err("theme.json plants", "must be an object: a kind and its model")}},
      // Ground layers.
      {"no layers",
       R"({"ground":{"layers":[]}})",
       false,
       {err("theme.json ground.layers", "has 0 layers; 1 to 3")}},
      {"a first layer with a from",
       R"({"ground":{"layers":[{"texture":"grass.png","from":10}]}})",
       false,
       {err("theme.json ground.layers[0].from", "the first layer is the level ground's: it has no from")}},
      {"a second layer from 0",
       R"({"ground":{"layers":[{"texture":"grass.png"},{"texture":"rock.png","from":0}]}})",
       false,
       {err("theme.json ground.layers[1].from", "must be steeper than the layer before's (0\u00B0)")}},
      {"a second layer from 0.5",
       R"({"ground":{"layers":[{"texture":"grass.png"},{"texture":"rock.png","from":0.5}]}})",
       true,
       {}},
      {"a third layer as steep as the second",
       R"({"ground":{"layers":[{"texture":"grass.png"},{"texture":"soil.png","from":32.5},)"
       R"({"texture":"rock.png","from":32.5}]}})",
       false,
       {err("theme.json ground.layers[2].from", "must be steeper than the layer before's (32.5\u00B0)")}},
      {"a later layer without a from",
       R"({"ground":{"layers":[{"texture":"grass.png"},{"texture":"rock.png"}]}})",
       false,
       {err("theme.json ground.layers[1].from",
            "is needed: the steepness (degrees) from which this layer takes over")}},
      {"a layer colour without own",
       R"({"ground":{"layers":[{"texture":"grass.png","color":"#123456"}]}})",
       false,
       {err("theme.json ground.layers[0].color", "is an own layer's colour: give \"own\": true too")}},
      // Ground kinds.
      {"kinds None",
       R"({"ground":{"kinds":"None"}})",
       false,
       {err("theme.json ground.kinds", "\u201CNone\u201D isn't \"none\" or an object of kinds")}},
      {"kinds a number",
       R"({"ground":{"kinds":3}})",
       false,
       {err("theme.json ground.kinds", "must be \"none\" or an object of kinds")}},
      {"eight kinds of three pictures", R"({"ground":{"kinds":{)" + allKinds + "}}}", true, {}},
      {"four pictures",
       R"({"ground":{"kinds":{"sand":{"pictures":[{"texture":"sand.png"},{"texture":"sand.png"},)"
       R"({"texture":"sand.png"},{"texture":"sand.png"}]}}}})",
       false,
       {err("theme.json ground.kinds.sand.pictures", "has 4 pictures; 1 to 3")}},
      {"lava is warned about and not read",
       R"({"ground":{"kinds":{"lava":5,"grass":{"texture":"grass.png"}}}})",
       true,
       {warn("theme.json ground.kinds.lava", "isn't a kind of ground (" + kindNames + "); it's ignored")}},
      {"from on grass, and a texture beside pictures",
       R"({"ground":{"kinds":{"grass":{"texture":"grass.png","from":30},)"
       R"("soil":{"texture":"x","pictures":[{"texture":"soil.png","size":1}]}}}})",
       true,
       {warn("theme.json ground.kinds.grass.from", "isn't a field of a kind of ground; it's ignored"),
        warn("theme.json ground.kinds.soil.pictures[0].size",
             "isn't a field of a ground picture; it's ignored"),
        warn("theme.json ground.kinds.soil.texture", "isn't a field of a kind of ground; it's ignored")}},
      {"rock from 90",
       R"({"ground":{"kinds":{"rock":{"texture":"rock.png","from":90}}}})",
       false,
       {err("theme.json ground.kinds.rock.from", "90 is outside 1\u201389")}},
      {"every share 0",
       R"({"ground":{"kinds":{"sand":{"pictures":[{"texture":"sand.png","share":0},{"texture":"rock.png","share":0}]}}}})",
       false,
       {err("theme.json ground.kinds.sand.pictures",
            "every picture's share is 0: give at least one a share")}},
      {"a normal map the map lacks",
       R"({"ground":{"kinds":{"snow":{"texture":"snow.png","normal":"snow-n.png"}}}})",
       false,
       {err("theme.json ground.kinds.snow.normal", "\u201Csnow-n.png\u201D isn't in textures/")}},
      {"a tint without a colour",
       R"({"ground":{"kinds":{"soil":{"texture":"soil.png","tint":{"amount":1}}}}})",
       false,
       {err("theme.json ground.kinds.soil.tint.color",
            "is needed: the colour its patches are shaded toward")}},
      // What only the map-wide ground may give, in the order it is checked.
      {"zone blocks, layers and kinds",
       zonesOn(
           1, R"({"route":"loop","ground":{"kinds":"none","layers":[{"texture":"grass.png"}],"blocks":{}}})"),
       false,
       {err("theme.json zones",
            "ground.blocks is the whole map's: give it at the top level, not in a zone")}},
      {"zone layers and kinds",
       zonesOn(1, R"({"route":"loop","ground":{"kinds":{},"layers":[{"texture":"grass.png"}]}})"),
       false,
       {err("theme.json zones",
            "ground.layers is the whole map's: give it at the top level, not in a zone")}},
      {"zone kinds",
       zonesOn(1, R"({"route":"loop","ground":{"kinds":"none"}})"),
       false,
       {err("theme.json zones", "ground.kinds is the whole map's: give it at the top level, not in a zone")}},
      {"layers with blocks",
       R"({"ground":{"layers":[{"texture":"grass.png"}],"blocks":{}}})",
       false,
       {err("theme.json ground.layers",
            "is the smooth ground's: a ground of blocks has its own kinds (blocks.stone, sand, snow)")}},
      {"kinds with a texture",
       R"({"ground":{"texture":"grass.png","kinds":{}}})",
       false,
       {err("theme.json ground.kinds",
            "is the smooth ground's own photographs: a ground with a texture, layers or blocks of its own "
            "doesn't "
            "draw them")}},
      {"kinds none with a texture", R"({"ground":{"texture":"grass.png","kinds":"none"}})", true, {}},
      // Building photographs.
      {"build without photos",
       R"({"shading":{"build":{"normals":"n.png","materials":{}}}})",
       false,
       {err("theme.json shading.build.photos", "is needed: the atlas of the materials' photographs")}},
      {"shading's own keys before build's",
       R"({"shading":{"x":1,"build":{"photos":"base:any thing","y":2}}})",
       true,
       {warn("theme.json shading.x"),
        warn("theme.json shading.build.y", "isn't a field of shading.build; it's ignored")}},
      {"the first bad material in text order",
       R"({"shading":{"build":{"photos":"a.png","materials":{"zinc":{},"marble":{}}}}})",
       false,
       {err("theme.json shading.build.materials.marble",
            "isn't a building material (" + materialNames + ")")}},
      {"a material's tile of 0.05",
       R"({"shading":{"build":{"photos":"a.png","materials":{"slate":{"tile":0.05}}}}})",
       false,
       {err("theme.json shading.build.materials.slate.tile", "0.05 is outside 0.1\u201350")}},
      // Zones.
      {"32 zones", zonesOn(32, R"({"route":"loop"})"), true, {}},
      {"33 zones",
       zonesOn(33, R"({"route":"loop"})"),
       false,
       {err("theme.json zones", "at most 32 zones; this has 33")}},
      {"a zone without a route",
       zonesOn(1, "{}"),
       false,
       {err("theme.json zones[0].route", "is missing (it's required)")}},
      {"an unknown route",
       zonesOn(1, R"({"route":"hill"})"),
       false,
       {err("theme.json zones[0].route", "\u201Chill\u201D isn't one of the map's routes (a, b, loop)")}},
      {"to out of range",
       zonesOn(1, R"({"route":"a","to":1.5})"),
       false,
       {err("theme.json zones[0].from", "from and to are fractions of the lap, 0\u20131")}},
      {"an empty zone",
       zonesOn(1, R"({"route":"a","from":0.5,"to":0.5})"),
       false,
       {err("theme.json zones[0].to", "a zone from 0.5 to 0.5 is empty (0 to 1 is the whole lap)")}},
      {"an empty zone at the end",
       zonesOn(1, R"({"route":"a","from":1,"to":1})"),
       false,
       {err("theme.json zones[0].to", "a zone from 1.0 to 1.0 is empty (0 to 1 is the whole lap)")}},
      {"blend 2500",
       zonesOn(1, R"({"route":"a","blend":2500})"),
       false,
       {err("theme.json zones[0].blend", "2500 is outside 0\u20132000")}},
      {"a gate round the whole lap",
       zonesOn(1, R"({"route":"a","gate":{}})"),
       false,
       {err("theme.json zones[0].gate", "a zone round the whole lap has no edge to stand a gate at")}},
      {"a gate short of the whole lap", zonesOn(1, R"({"route":"a","to":0.999,"gate":{}})"), true, {}},
      {"a gate at the middle",
       zonesOn(1, R"({"route":"a","to":0.5,"gate":{"at":"middle"}})"),
       false,
       {err("theme.json zones[0].gate.at", "\u201Cmiddle\u201D isn't start, end or both")}},
      {"a low hall",
       zonesOn(1, R"({"route":"a","indoors":{"ceiling":2}})"),
       false,
       {err("theme.json zones[0].indoors.ceiling", "2 is outside 2.5\u201340")}},
      {"a zone's warnings: look, gate, then its own keys",
       zonesOn(1, R"({"route":"loop","from":0.1,"to":0.2,"weather":"rain","sky":{"q":1},"gate":{"size":3}})"),
       true,
       {warn("theme.json zones[0].sky.q"), warn("theme.json zones[0].gate.size"),
        warn("theme.json zones[0].weather")}},
      {"three zones give the ground or the water",
       R"({"zones":[{"route":"loop","ground":{"color":"#111111"}},{"route":"a","ground":{"color":"#111111"}},)"
       R"({"route":"loop","ground":{"tile":2}},{"route":"loop","water":{"flow":1}}]})",
       false,
       {err("theme.json zones", "3 zones on loop give the ground or the water; at most 2 a route")}},
      {"four zones share one road", zonesOn(4, roadZone), true, {}},
      {"four different roads",
       "{\"zones\":[" + roadZoneOf(1) + "," + roadZoneOf(2) + "," + roadZoneOf(3) + "," + roadZoneOf(4) +
           "]}",
       false,
       {err("theme.json zones",
            "the zones on loop give 4 different roads; at most 3 a route (zones giving the same road share "
            "it)")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MapTheme::ReadResult result = readTheme(c.text, c.path);
    EXPECT_EQ(result.theme.has_value(), c.read);
    EXPECT_EQ(issueLines(result.issues), issueLines(c.issues));
  }
}

TEST(MapThemeRead, PictureNamesByTheirForm) {
  const std::string sixtyFour(64, 'a');
  struct Row {
    std::string name;
    bool good;
  };
  for (const Row& row : {Row{"base:", true}, Row{"base:../../etc/passwd", true}, Row{"a_b-9.png", true},
                         Row{sixtyFour + ".png", true}, Row{sixtyFour + "a.png", false}, Row{".png", false},
                         Row{"Brick.png", false}, Row{"-a.png", false}, Row{"_a.png", false},
                         Row{"a.PNG", false}, Row{"a.jpg", false}, Row{"base", false}}) {
    SCOPED_TRACE(row.name);
    const auto result = readTheme(R"({"shading":{"build":{"photos":")" + row.name + "\"}}}");
    if (row.good) {
      ASSERT_TRUE(result.theme);
      EXPECT_EQ(result.theme->shading.build->photos, row.name);
    } else {
      EXPECT_EQ(issueLines(result.issues),
                issueLines(
                    {err("theme.json shading.build.photos",
                         "\u201C" + row.name +
                             "\u201D isn't a texture: a .png in textures/, or one of Rivok's own (base:)")}));
    }
  }
}

// MARK: What a read gives

const std::string fullTheme = R"({
  "time": ["day", "day", "night"], "weather": "rain", "pixelArt": true, "youWear": "red-kit", "music": "dark",
  "sky": {"zenith": "#102030", "horizon": "#A0B0C0", "stars": false, "texture": "sky.png", "height": 30},
  "sun": {"color": "#ffeedd", "strength": 1.5, "height": 40, "from": 90},
  "ambient": {"color": "#808080", "strength": 0.5},
  "fog": {"color": "#aabbcc", "near": 100, "far": 2000},
  "ground": {"color": "#336633", "tile": 8, "kinds": "none",
             "layers": [{"texture": "grass.png"},
                        {"texture": "rock.png", "normal": "rock-n.png", "from": 30, "own": true, "color": "#555555"}]},
  "road": {"color": "#222222", "edge": "#ffffff", "lines": "#ffff00", "texture": "road.png", "tile": 3},
  "water": {"color": "#004466", "glow": 0.5, "flow": 2},
  "plants": {"pine": "tall-pine", "fir": "none"},
  "zones": [{"route": "loop", "from": 0.8, "to": 0.2, "blend": 0, "music": "spacey", "sky": {"texture": "dusk.png"},
             "ground": {"texture": "soil.png"}, "indoors": {}, "gate": {"at": "both", "look": "grid"}}],
  "shading": {"build": {"photos": "base:walls.png", "normals": "walls-n.png", "materials": {"brick": {"tile": 1}}}}
})";

TEST(MapThemeRead, ReadsEveryField) {
  MapTheme zoneLook{.music = MapTheme::Music::spacey};
  zoneLook.sky.texture = "dusk.png";
  zoneLook.ground.texture = "soil.png";
  const MapTheme expected{
      .timesOfDay = {TimeOfDay::day, TimeOfDay::night},
      .weathers = {Weather::rain},
      .pixelArt = true,
      .sky = {.zenith = 0x102030, .horizon = 0xA0B0C0, .stars = false, .texture = "sky.png", .height = 30},
      .sun = {.color = 0xFFEEDD, .strength = 1.5, .height = 40, .from = 90},
      .ambient = {.color = 0x808080, .strength = 0.5},
      .fog = {.color = 0xAABBCC, .near = 100, .far = 2000},
      .ground = {.color = 0x336633,
                 .tile = 8,
                 .layers = std::vector<GroundLayer>{{.texture = "grass.png"},
                                                    {.texture = "rock.png",
                                                     .normal = "rock-n.png",
                                                     .from = 30,
                                                     .own = true,
                                                     .color = 0x555555}},
                 .kinds = GroundKinds{.none = true}},
      .road = {.color = 0x222222, .edge = 0xFFFFFF, .lines = 0xFFFF00, .texture = "road.png", .tile = 3},
      .water = {.color = 0x004466, .glow = 0.5, .flow = 2},
      .music = MapTheme::Music::dark,
      .zones = {{.route = "loop",
                 .from = 0.8,
                 .to = 0.2,
                 .blend = 0,
                 .look = zoneLook,
                 .indoors = MapTheme::Indoors{},
                 .gate = MapTheme::Gate{.at = MapTheme::Gate::At::both, .look = MapTheme::Gate::Look::grid}}},
      .youWear = "red-kit",
      .plants = {{"pine", "tall-pine"}, {"fir", std::nullopt}},
      .shading = {.build = BuildPhotos{.photos = "base:walls.png",
                                       .normals = "walls-n.png",
                                       .materials = {{"brick", BuildPhoto{.tile = 1}}}}},
  };
  const MapTheme::ReadResult result = readTheme(fullTheme);
  EXPECT_TRUE(result.issues.empty());
  ASSERT_TRUE(result.theme);
  EXPECT_EQ(*result.theme, expected);
  EXPECT_EQ(std::hash<MapTheme>{}(*result.theme), std::hash<MapTheme>{}(expected));

  EXPECT_EQ(result.theme->skyTextures(), (std::set<std::string>{"sky.png", "dusk.png"}));
  EXPECT_EQ(result.theme->groundTextures(),
            (std::set<std::string>{"grass.png", "rock.png", "rock-n.png", "soil.png"}));
  EXPECT_EQ(result.theme->textures(), (std::set<std::string>{"sky.png", "dusk.png", "grass.png", "rock.png",
                                                             "rock-n.png", "soil.png", "road.png"}));
  EXPECT_EQ(result.theme->plantModels(), std::set<std::string>{"tall-pine"});
}

TEST(MapThemeRead, GroundKindsBlocksAndTheirDefaults) {
  const auto kinds = readTheme(R"({"ground":{"kinds":{
      "grass": {"texture": "grass.png"},
      "rock": {"pictures": [{"texture": "rock.png", "share": 0}, {"texture": "rock.png", "normal": "rock-n.png", "tile": 5}],
               "tint": {"color": "#ff0000"}, "from": 60, "patches": 2}}}})");
  ASSERT_TRUE(kinds.theme) << kinds.issues.front().description();
  const GroundKinds expectedKinds{
      .looks = {{GroundKinds::Kind::grass, {.pictures = {{.texture = "grass.png"}}}},
                {GroundKinds::Kind::rock,
                 {.pictures = {{.texture = "rock.png", .share = 0},
                               {.texture = "rock.png", .normal = "rock-n.png", .tile = 5}},
                  .patches = 2,
                  .tint = 0xFF0000,
                  .tintAmount = 0.3,
                  .from = 60}}}};
  EXPECT_EQ(kinds.theme->ground.kinds, expectedKinds);
  EXPECT_EQ(expectedKinds.textures(),
            (std::vector<std::string>{"grass.png", "rock.png", "rock.png", "rock-n.png"}));
  EXPECT_EQ(kinds.theme->groundTextures(), (std::set<std::string>{"grass.png", "rock.png", "rock-n.png"}));

  const auto blocks = readTheme(R"({"ground":{"blocks":{"side":"dusk.png","own":true,
      "stone":{"top":"rock.png"}, "sand":{"top":"sand.png","side":"soil.png"}, "snow":{"top":"snow.png"}}}})");
  ASSERT_TRUE(blocks.theme) << blocks.issues.front().description();
  const MapTheme::Blocks expectedBlocks{
      .size = 4,
      .side = "dusk.png",
      .own = true,
      .stone = MapTheme::Blocks::Kind{.top = "rock.png", .steep = 0.5},
      .sand = MapTheme::Blocks::Kind{.top = "sand.png", .side = "soil.png", .above = 2},
      .snow = MapTheme::Blocks::Kind{.top = "snow.png"}};
  EXPECT_EQ(blocks.theme->ground.blocks, expectedBlocks);
  EXPECT_EQ(expectedBlocks.stepHeight(), 4);
  EXPECT_EQ(blocks.theme->groundTextures(),
            (std::set<std::string>{"dusk.png", "rock.png", "sand.png", "soil.png", "snow.png"}));
}

TEST(MapThemeValue, GroundKindsLaidOverABase) {
  const GroundKinds::Look grass{.pictures = {{.texture = "grass.png"}}};
  const GroundKinds::Look sand{.pictures = {{.texture = "sand.png"}}};
  const GroundKinds::Look soil{.pictures = {{.texture = "soil.png"}}};
  const GroundKinds base{.looks = {{GroundKinds::Kind::grass, grass}, {GroundKinds::Kind::sand, sand}}};

  const GroundKinds mine{.looks = {{GroundKinds::Kind::grass, soil}}};
  EXPECT_EQ(mine.over(base),
            (GroundKinds{.looks = {{GroundKinds::Kind::grass, soil}, {GroundKinds::Kind::sand, sand}}}));
  EXPECT_EQ(GroundKinds{}.over(base), (GroundKinds{.looks = base.looks}));
  EXPECT_EQ(mine.over(std::nullopt), mine);
  const GroundKinds none{.none = true};
  EXPECT_EQ(none.over(base), none);
}

TEST(MapThemeValue, ZoneLooksCopyDeepAndCountInEqualityAndHash) {
  MapTheme theme;
  theme.zones.push_back({.route = "loop"});
  MapTheme copy = theme;
  EXPECT_EQ(copy, theme);
  copy.zones[0].look->sky.texture = "dusk.png";
  EXPECT_FALSE(theme.zones[0].look->sky.texture);
  EXPECT_NE(copy, theme);
  EXPECT_NE(std::hash<MapTheme>{}(copy), std::hash<MapTheme>{}(theme));

  // A look that was never touched equals one that was filled with nothing.
  MapTheme::Zone untouched{.route = "loop"};
  MapTheme::Zone filled{.route = "loop"};
  filled.look->pixelArt = false;
  EXPECT_EQ(untouched, filled);
  EXPECT_EQ(std::hash<MapTheme::Zone>{}(untouched), std::hash<MapTheme::Zone>{}(filled));
  EXPECT_EQ(*untouched.look, MapTheme::Zone::defaultLook());

  // A move takes the look along; what is left reads as the empty look.
  MapTheme::Zone moved = std::move(copy.zones[0]);
  EXPECT_EQ(moved.look->sky.texture, "dusk.png");
  EXPECT_EQ(std::as_const(copy.zones[0]).look.get(), MapTheme::Zone::defaultLook());
}

TEST(MapThemeValue, AbsentAndPresentOptionalsHashApart) {
  const MapTheme plain;
  MapTheme starsOff;
  starsOff.sky.stars = false;
  EXPECT_NE(std::hash<MapTheme>{}(plain), std::hash<MapTheme>{}(starsOff));
  EXPECT_NE(std::hash<GroundLayer>{}({.texture = "a.png"}),
            std::hash<GroundLayer>{}({.texture = "a.png", .bump = 2}));
  EXPECT_NE(std::hash<BuildPhotos>{}({.photos = "a.png"}),
            std::hash<BuildPhotos>{}({.photos = "a.png", .normals = ""}));
  EXPECT_EQ(MapTheme::TextureSlots{}, MapTheme::TextureSlots{});
}

}  // namespace
}  // namespace rivok
