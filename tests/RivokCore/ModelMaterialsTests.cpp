#include "RivokCore/Models/ModelMaterials.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "RivokPlatform/Json/JSONValue.hpp"

namespace rivok {
namespace {

using MaterialProjection = ModelMaterials::Projection;

ModelMaterials readMaterials(const std::string& text) {
  return ModelMaterials::read(asBytes(text));
}

// One material's object inside a whole file.
std::string oneMaterial(const std::string& body, const std::string& name = "stone") {
  return "{\"materials\": {\"" + name + "\": " + body + "}}";
}

struct MaterialsFault {
  std::string text;
  std::string path;
  std::string message;
};

const std::string buildList =
    "wall and roof are each one of brick, flint, ashlar, rubble, render, limewash, weatherboard, logs, "
    "battens, "
    "adobe, pantile, slate, shingle, stone-slab, plain-tile, screed";
const std::string goesWithProject = "goes with \"project\": \"box\" (a texture laid on by projection)";
const std::string textureMessage =
    "a texture is a file in textures/ (name.png) or one of Rivok's (base:name.png)";

TEST(ModelMaterialsRead, RefusesEachFaultAtItsPath) {
  const std::vector<MaterialsFault> cases = {
      {"{}", "materials", "is missing (it's required)"},
      {"{\"materials\": null}", "materials", "is missing (it's required)"},
      {"{\"materials\": []}", "materials", "expected an object { … } of materials by name"},
      {"[]", "", "expected an object { … }, found a list [ … ]"},
      // Unknown top-level keys are tested before the entries.
      {"{\"materials\": {\"a b\": 1}, \"version\": 1}", "version", "isn't a field of materials.json"},
      {"{\"materials\": {", "", "line 1, column "},
      {oneMaterial("1"), "materials.stone", "expected an object { … }, found a number"},
      {oneMaterial("{\"texture\": \"brick.PNG\"}"), "materials.stone.texture", textureMessage},
      {oneMaterial("{\"texture\": 3}"), "materials.stone.texture", "expected a string, found a number"},
      {oneMaterial("{\"color\": \"#abc\"}"), "materials.stone.color", "a colour is \"#rrggbb\""},
      {oneMaterial("{\"color\": \" #a0b1c2\"}"), "materials.stone.color", "a colour is \"#rrggbb\""},
      {oneMaterial("{\"roughness\": 1.0001}"), "materials.stone.roughness", "roughness is 0–1"},
      {oneMaterial("{\"roughness\": \"1\"}"), "materials.stone.roughness",
       "expected a number, found a string"},
      {oneMaterial("{\"glow\": 4.5}"), "materials.stone.glow", "glow is 0–4"},
      {oneMaterial("{\"doubleSided\": 1}"), "materials.stone.doubleSided",
       "expected true or false, found a number"},
      {oneMaterial("{\"build\": {\"wall\": \"brick\", \"roof\": \"Slate\"}}"), "materials.stone.build.wall",
       buildList},
      {oneMaterial("{\"build\": {\"wall\": \"brick\"}}"), "materials.stone.build.roof",
       "is missing (it's required)"},
      {oneMaterial("{\"build\": {\"wall\": \"brick\", \"roof\": \"slate\", \"seed\": 1.5}}"),
       "materials.stone.build.seed", "seed is 0–1"},
      {oneMaterial("{\"build\": {\"wall\": \"brick\", \"roof\": \"slate\", \"colour\": 1}}"),
       "materials.stone.build.colour", "isn't a field of build (wall, roof, seed)"},
      {oneMaterial("{\"tile\": 2}"), "materials.stone.tile", goesWithProject},
      {oneMaterial("{\"bump\": 2, \"normal\": \"n.png\"}"), "materials.stone.normal", goesWithProject},
      {oneMaterial("{\"texture\": \"a.png\", \"project\": \"Box\"}"), "materials.stone.project",
       "project is \"box\" (laid in the model's metres, each face the side of a box it faces most) or "
       "\"world\" "
       "(in the world's metres as it's drawn)"},
      {oneMaterial("{\"project\": \"box\"}"), "materials.stone.project",
       "a projected material needs a texture to lay on"},
      {oneMaterial(
           "{\"texture\": \"a.png\", \"project\": \"box\", \"build\": {\"wall\": \"brick\", \"roof\": "
           "\"slate\"}}"),
       "materials.stone.project",
       "a material is built of a building material (build) or takes a projected texture, not both"},
      {oneMaterial("{\"texture\": \"a.png\", \"project\": \"world\", \"rotate\": 0}"),
       "materials.stone.rotate",
       "rotate goes with \"project\": \"box\" (a world projection lays the picture's height up each face)"},
      {oneMaterial("{\"texture\": \"a.png\", \"project\": \"world\", \"grain\": \"x\"}"),
       "materials.stone.grain",
       "grain goes with \"project\": \"box\" (a world projection lays the picture's height up each face)"},
      {oneMaterial("{\"texture\": \"a.png\", \"project\": \"box\", \"normal\": \"n.jpg\"}"),
       "materials.stone.normal",
       "a normal map is a file in textures/ (name.png) or one of Rivok's (base:name.png)"},
      {oneMaterial("{\"texture\": \"a.png\", \"project\": \"box\", \"tile\": [2]}"), "materials.stone.tile",
       "tile is metres a copy covers: a number, or [across, along]"},
      {oneMaterial("{\"texture\": \"a.png\", \"project\": \"box\", \"tile\": [1, 2, 3]}"),
       "materials.stone.tile", "tile is metres a copy covers: a number, or [across, along]"},
      {oneMaterial("{\"texture\": \"a.png\", \"project\": \"box\", \"tile\": [2, \"3\"]}"),
       "materials.stone.tile", "expected a number, found a string"},
      {oneMaterial("{\"texture\": \"a.png\", \"project\": \"box\", \"tile\": 0.04}"), "materials.stone.tile",
       "tile is 0.05–100.0 m a copy"},
      {oneMaterial("{\"texture\": \"a.png\", \"project\": \"box\", \"tile\": [1, 101]}"),
       "materials.stone.tile", "tile is 0.05–100.0 m a copy"},
      {oneMaterial("{\"texture\": \"a.png\", \"project\": \"box\", \"grain\": \"w\"}"),
       "materials.stone.grain",
       "grain is \"x\", \"y\" or \"z\": the model's axis the picture's height runs along"},
      {oneMaterial("{\"texture\": \"a.png\", \"project\": \"box\", \"rotate\": 360.5}"),
       "materials.stone.rotate", "rotate is degrees, \u2212360 to 360"},
      {oneMaterial("{\"texture\": \"a.png\", \"project\": \"box\", \"contrast\": 3.5}"),
       "materials.stone.contrast", "contrast is 0–3"},
      {oneMaterial("{\"texture\": \"a.png\", \"project\": \"box\", \"own\": true, \"color\": \"#ffffff\"}"),
       "materials.stone.own", "own takes the picture's own colours: leave out color"},
      {oneMaterial("{\"texture\": \"a.png\", \"project\": \"box\", \"bump\": 2}"), "materials.stone.bump",
       "bump goes with a normal map (normal)"},
      {oneMaterial("{\"texture\": \"a.png\", \"project\": \"box\", \"normal\": \"n.png\", \"bump\": 3.5}"),
       "materials.stone.bump", "bump is 0–3"},
      {oneMaterial("{\"zeta\": 1, \"colour\": \"#ffffff\"}"), "materials.stone.colour",
       "isn't a field of a material"},
      // Entries are read in ascending key order: "a" is reported before "b".
      {"{\"materials\": {\"b\": {\"glow\": 9}, \"a\": {\"glow\": 9}}}", "materials.a.glow", "glow is 0–4"},
  };
  for (const MaterialsFault& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      readMaterials(c.text);
      ADD_FAILURE() << "read without an error";
    } catch (const MapDecodeError& error) {
      EXPECT_EQ(error.path, c.path);
      if (c.path.empty() && c.message.starts_with("line ")) {
        EXPECT_TRUE(error.message.starts_with(c.message)) << error.message;
      } else {
        EXPECT_EQ(error.message, c.message);
      }
    }
  }
}

TEST(ModelMaterialsRead, SizeAndCountCaps) {
  std::string big = "{\"materials\": {}}";
  big.resize(16'777'216, ' ');
  EXPECT_NO_THROW(readMaterials(big));
  big += ' ';
  try {
    readMaterials(big);
    ADD_FAILURE();
  } catch (const MapDecodeError& error) {
    EXPECT_EQ(error.path, "");
    EXPECT_EQ(error.message, "materials.json is 16777217 bytes; it may be 16777216");
  }

  auto many = [](int count) {
    std::string text = "{\"materials\": {";
    for (int i = 0; i < count; ++i) text += (i ? ",\"m" : "\"m") + std::to_string(i) + "\": {}";
    return text + "}}";
  };
  EXPECT_EQ(readMaterials(many(4096)).materials.size(), 4096u);
  try {
    readMaterials(many(4097));
    ADD_FAILURE();
  } catch (const MapDecodeError& error) {
    EXPECT_EQ(error.path, "materials");
    EXPECT_EQ(error.message, "4097 materials; a folder may have 4096");
  }
}

TEST(ModelMaterialsRead, ReadsFieldsAndDefaults) {
  const ModelMaterials empty = readMaterials(oneMaterial("{}"));
  EXPECT_EQ(empty.materials.at("stone"), ModelMaterials::Material());

  const ModelMaterials full = readMaterials(
      oneMaterial("{\"texture\": \"base:brick.png\", \"color\": \"#A0b1C2\", \"roughness\": 1, \"glow\": 4, "
                  "\"doubleSided\": "
                  "true, \"project\": \"box\", \"normal\": \"n.png\", \"tile\": [2, 3], \"grain\": \"z\", "
                  "\"rotate\": -360, \"contrast\": 3, \"bump\": 2}",
                  "bench/wood"));
  const ModelMaterials::Material& m = full.materials.at("bench/wood");
  EXPECT_EQ(m.texture, "base:brick.png");
  EXPECT_EQ(m.hex, "#a0b1c2");
  EXPECT_EQ(m.color, ModelMaterials::colour("#a0b1c2"));
  EXPECT_EQ(m.roughness, 1.0f);
  EXPECT_EQ(m.glow, 4.0f);
  EXPECT_TRUE(m.doubleSided);
  ASSERT_TRUE(m.project);
  EXPECT_EQ(m.project->tile, (Float2{2, 3}));
  EXPECT_EQ(m.project->grain, MaterialProjection::Axis::z);
  EXPECT_EQ(m.project->rotate, -360.0f);
  EXPECT_EQ(m.project->bump, 2.0f);
  EXPECT_EQ(m.project->normal, "n.png");

  const ModelMaterials world = readMaterials(oneMaterial(
      "{\"texture\": \"a.png\", \"project\": \"world\", \"rotate\": null, \"tile\": 2, \"own\": false, "
      "\"color\": \"#000000\", \"build\": null}"));
  EXPECT_EQ(world.materials.at("stone").project->tile, (Float2{2, 2}));
  EXPECT_EQ(world.materials.at("stone").project->space, MaterialProjection::Space::world);

  const ModelMaterials build = readMaterials(
      oneMaterial("{\"build\": {\"wall\": \"stone-slab\", \"roof\": \"screed\", \"seed\": 0.25}}"));
  EXPECT_EQ(build.materials.at("stone").build, (ModelMaterials::Build{"stone-slab", "screed", 0.25f}));
}

TEST(ModelMaterialsRules, NamesTexturesColoursTintsAndLooks) {
  for (const char* good : {"stone", "Stone_2.a", "bench/wood"})
    EXPECT_TRUE(ModelMaterials::validName(good)) << good;
  for (std::string bad : {"a/b/c", "/wood", "bench/", "stone slab", "", "é"}) {
    EXPECT_FALSE(ModelMaterials::validName(bad)) << bad;
  }
  EXPECT_FALSE(ModelMaterials::validName(std::string(65, 'a')));
  try {
    readMaterials(oneMaterial("{}", "a/b/c"));
    ADD_FAILURE();
  } catch (const MapDecodeError& error) {
    EXPECT_EQ(error.path, "materials.a/b/c");
    EXPECT_EQ(error.message, "a material's name is 1–64 of A–Z a–z 0–9 _ - . (or model/material)");
  }

  for (const char* good : {"Brick-01.png", "base:brick.png", "a..png"}) {
    EXPECT_TRUE(ModelMaterials::validTexture(good)) << good;
  }
  for (const char* bad : {"brick.PNG", "walls/brick.png", ".png", "brick.jpg", "base:base:brick.png",
                          "base:.x.png", ".hidden.png"}) {
    EXPECT_FALSE(ModelMaterials::validTexture(bad)) << bad;
  }
  EXPECT_TRUE(ModelMaterials::validTexture(std::string(64, 'a') + ".png"));
  EXPECT_FALSE(ModelMaterials::validTexture(std::string(65, 'a') + ".png"));

  EXPECT_EQ(ModelMaterials::colour("#FF0000"), (Float3{1, 0, 0}));
  EXPECT_EQ(ModelMaterials::colour("#ffffff"), (Float3{1, 1, 1}));
  EXPECT_NEAR(ModelMaterials::colour("#7f7f7f")->y, 0.2122f, 1e-4);
  EXPECT_NEAR(ModelMaterials::colour("#808080")->z, 0.2159f, 1e-4);
  for (const char* bad : {"", "#GGGGGG", "#abc", "a0b1c2", "#a0b1c2ff", " #a0b1c2"}) {
    EXPECT_FALSE(ModelMaterials::colour(bad)) << bad;
  }

  for (const char* tint : {"paint", "paint-2", "kit-a-b", "socks"})
    EXPECT_TRUE(ModelMaterials::isTint(tint)) << tint;
  for (const char* other : {"paint-", "paintwork", "Paint", "-paint", "car-paint", ""}) {
    EXPECT_FALSE(ModelMaterials::isTint(other)) << other;
  }

  using Look = ModelMaterials::Look;
  const std::vector<std::pair<std::string, Look>> looks = {
      {"water", Look::water},        {"water-lake", Look::water}, {"sway-grass", Look::sway},
      {"screen-1", Look::screen},    {"waterfall", Look::plain},  {"Water", Look::plain},
      {"water-", Look::plain},       {"plain-x", Look::plain},    {"glass", Look::plain},
      {"lamplight", Look::lamplight}};
  for (const auto& [name, look] : looks) EXPECT_EQ(ModelMaterials::look(name), look) << name;
}

TEST(ModelMaterialsLookups, ModelOwnMaterialComesFirst) {
  const ModelMaterials m =
      readMaterials("{\"materials\": {\"wood\": {\"glow\": 1}, \"bench/wood\": {\"glow\": 2}}}");
  EXPECT_EQ(m.material("wood", "bench")->glow, 2.0f);
  EXPECT_EQ(m.material("wood", "table")->glow, 1.0f);
  EXPECT_EQ(m.material("wood")->glow, 1.0f);
  EXPECT_FALSE(m.material("bench"));
  const ModelMaterials shared = readMaterials("{\"materials\": {\"bench/wood\": {}}}");
  EXPECT_FALSE(shared.material("wood"));
}

TEST(ModelMaterialsLookups, WorldLooksAreDistinctAndCapped) {
  std::string text = "{\"materials\": {";
  text += "\"a\": {\"texture\": \"x.png\", \"project\": \"world\"},";
  text += "\"b\": {\"texture\": \"y.png\", \"project\": \"world\"},";
  text += "\"c\": {\"texture\": \"x.png\", \"project\": \"world\"},";
  text += "\"d\": {\"texture\": \"x.png\", \"project\": \"box\"}";
  for (int i = 0; i < 16; ++i)
    text += ",\"w" + std::to_string(10 + i) + "\": {\"texture\": \"t" + std::to_string(10 + i) +
            ".png\", \"project\": \"world\"}";
  text += "}}";
  const ModelMaterials m = readMaterials(text);
  const std::vector<ModelMaterials::WorldLook> looks = m.worldLooks();
  ASSERT_EQ(looks.size(), 18u);
  EXPECT_EQ(looks[0].texture, "x.png");
  EXPECT_EQ(looks[1].texture, "y.png");
  const ModelMaterials::WorldLook plainLook{"x.png", std::nullopt, {1, 1}, 1, 1};
  EXPECT_EQ(looks[0], plainLook);
  EXPECT_EQ(std::hash<ModelMaterials::WorldLook>{}(looks[0]),
            std::hash<ModelMaterials::WorldLook>{}(plainLook));
  EXPECT_EQ(m.worldLook(m.materials.at("a")), 0u);
  EXPECT_EQ(m.worldLook(m.materials.at("c")), 0u);
  EXPECT_EQ(m.worldLook(m.materials.at("b")), 1u);
  EXPECT_FALSE(m.worldLook(m.materials.at("d")));
  EXPECT_EQ(m.worldLook(m.materials.at("w23")), 15u);
  EXPECT_FALSE(m.worldLook(m.materials.at("w24")));
}

TEST(ModelMaterialsWrite, ExactLines) {
  EXPECT_EQ(toString(ModelMaterials().encoded()), "{\n  \"materials\": {\n\n  }\n}\n");

  ModelMaterials one;
  MaterialProjection box;
  box.tile = {2, 2};
  one.materials["m"] =
      ModelMaterials::Material("brick.png", std::nullopt, std::nullopt, 0, false, std::nullopt, box);
  one.materials["plain"] = ModelMaterials::Material();
  EXPECT_EQ(toString(one.encoded()),
            "{\n  \"materials\": {\n"
            "    \"m\": { \"texture\": \"brick.png\", \"project\": \"box\", \"tile\": 2 },\n"
            "    \"plain\": { }\n"
            "  }\n}\n");

  ModelMaterials rich;
  MaterialProjection odd;
  odd.tile = {1.23456f, 2};
  odd.grain = MaterialProjection::Axis::x;
  odd.rotate = 45;
  odd.contrast = 1;
  odd.normal = "base:n.png";
  odd.bump = 0.5f;
  rich.materials["r"] = ModelMaterials::Material("a.png", "#A0B1C2", 0.5f, 0, true, std::nullopt, odd);
  rich.materials["s"] =
      ModelMaterials::Material(std::nullopt, std::nullopt, std::nullopt, 1.5f, false,
                               ModelMaterials::Build{"brick", "slate", 0.123456f}, std::nullopt);
  EXPECT_EQ(toString(rich.encoded()),
            "{\n  \"materials\": {\n"
            "    \"r\": { \"texture\": \"a.png\", \"color\": \"#a0b1c2\", \"roughness\": 0.5, "
            "\"doubleSided\": true, "
            "\"project\": \"box\", \"normal\": \"base:n.png\", \"tile\": [1.235, 2], \"grain\": \"x\", "
            "\"rotate\": 45, "
            "\"bump\": 0.5 },\n"
            "    \"s\": { \"glow\": 1.5, \"build\": { \"wall\": \"brick\", \"roof\": \"slate\", \"seed\": "
            "0.1235 } }\n"
            "  }\n}\n");
  // What it writes reads back.
  const ModelMaterials back = ModelMaterials::read(rich.encoded());
  EXPECT_EQ(back.materials.at("r"),
            ModelMaterials::Material("a.png", "#a0b1c2", 0.5f, 0, true, std::nullopt, [&] {
              MaterialProjection p = odd;
              p.tile = {1.235f, 2};
              return p;
            }()));
}

TEST(ModelMaterialsWrite, RefusesTextsTheReaderWouldRefuse) {
  auto encodeWith = [](const std::string& name, ModelMaterials::Material material) {
    ModelMaterials m;
    m.materials[name] = std::move(material);
    return m.encoded();
  };
  EXPECT_THROW(encodeWith("a\"b", {}), std::invalid_argument);
  EXPECT_THROW(encodeWith("m", ModelMaterials::Material("x\".png", {}, {}, 0, false, {}, {})),
               std::invalid_argument);
  EXPECT_THROW(encodeWith("m", ModelMaterials::Material({}, "#12345\"", {}, 0, false, {}, {})),
               std::invalid_argument);
  EXPECT_THROW(encodeWith("m", ModelMaterials::Material({}, {}, {}, 0, false,
                                                        ModelMaterials::Build{"brick\n", "slate"}, {})),
               std::invalid_argument);
  MaterialProjection bad;
  bad.normal = "n\n.png";
  EXPECT_THROW(encodeWith("m", ModelMaterials::Material("a.png", {}, {}, 0, false, {}, bad)),
               std::invalid_argument);
}

}  // namespace
}  // namespace rivok
