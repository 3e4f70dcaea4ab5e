#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "RivokModelKit/BuildMat.hpp"
#include "RivokModelKit/ModelLibrary.hpp"
#include "RivokModelKit/ModelTextures.hpp"

namespace rivok {
namespace {

using Level = ModelLibrary::Level;
using Look = ModelMaterials::Look;
using Space = ModelMaterials::Projection::Space;

// One triangle with uvs, and one sway value per vertex when given.
OBJModel::Mesh convertMesh(std::string material, std::vector<float> sway = {}) {
  OBJModel::Mesh mesh;
  mesh.material = std::move(material);
  mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  mesh.uvs = {{0.25f, 0.75f}, {0.5f, 0.5f}, {1, 0}};
  mesh.sway = std::move(sway);
  mesh.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  mesh.indices = {0, 1, 2};
  return mesh;
}

OBJModel convertModel(std::vector<OBJModel::Mesh> meshes, Float3 pivot = {}) {
  OBJModel obj;
  obj.parts.push_back({"body", pivot, std::move(meshes), std::nullopt});
  return obj;
}

ModelMaterials::Material convertMaterial(std::optional<std::string> texture = std::nullopt,
                                         std::optional<std::string> hex = std::nullopt, float glow = 0) {
  return ModelMaterials::Material(std::move(texture), std::move(hex), std::nullopt, glow, false, std::nullopt,
                                  std::nullopt);
}

ModelMaterials::Projection convertProjection(Space space, bool own = false) {
  ModelMaterials::Projection p;
  p.space = space;
  p.own = own;
  p.contrast = 0.5f;
  p.normal = "n.png";
  p.bump = 2;
  return p;
}

ModelLibrary::Piece convertOne(const OBJModel::Mesh& mesh, const ModelMaterials& materials,
                               Level level = Level::near, std::string library = "base") {
  const ModelLibrary::Model model =
      ModelLibrary::convert(convertModel({mesh}), "thing", materials, level, library);
  return model.parts.at(0).pieces.at(0);
}

std::vector<Float4> convertColours(Float3 c, float alpha = 1) {
  return std::vector<Float4>(3, {c.x, c.y, c.z, alpha});
}

TEST(ModelConvertTests, ColoursComeFromMaterialVertexColoursOrGrey) {
  ModelMaterials materials;
  materials.materials["red"] = convertMaterial(std::nullopt, "#ff0000");
  materials.materials["kit"] = convertMaterial(std::nullopt, "#ff0000");
  materials.materials["thing/red"] = convertMaterial(std::nullopt, "#00ff00");  // the model's own wins

  const ModelLibrary::Piece grey = convertOne(convertMesh(""), materials);
  EXPECT_NEAR(grey.colour.x, 0.2159f, 1e-4f);
  EXPECT_EQ(grey.mesh.colors, convertColours(grey.colour));
  EXPECT_EQ(grey.tint, std::nullopt);

  OBJModel::Mesh coloured = convertMesh("");
  coloured.colors = {{0.5f, 0.5f, 0.5f}, {1, 0, 0}, {0, 0, 1}};
  const ModelLibrary::Piece painted = convertOne(coloured, materials);
  EXPECT_EQ(painted.colour, (Float3{1, 1, 1}));
  EXPECT_EQ(painted.mesh.colors, (std::vector<Float4>{{0.5f, 0.5f, 0.5f, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}}));

  const ModelLibrary::Piece own = convertOne(convertMesh("red"), materials);
  EXPECT_EQ(own.colour, (Float3{0, 1, 0}));
  EXPECT_EQ(own.mesh.colors, convertColours({0, 1, 0}));

  // A tinted piece keeps white vertices; its colour waits for the placement.
  const ModelLibrary::Piece tinted = convertOne(convertMesh("kit"), materials);
  EXPECT_EQ(tinted.tint, "kit");
  EXPECT_EQ(tinted.colour, (Float3{1, 0, 0}));
  EXPECT_EQ(tinted.mesh.colors, convertColours({1, 1, 1}));

  // An undefined material name is white, with the look its name gives.
  const ModelLibrary::Piece undefined = convertOne(convertMesh("glass-windows"), materials);
  EXPECT_EQ(undefined.colour, (Float3{1, 1, 1}));
  EXPECT_EQ(undefined.look, Look::plain);
  EXPECT_EQ(convertOne(convertMesh("windows-big"), materials).look, Look::windows);
}

TEST(ModelConvertTests, LookUVsCarryAnimationData) {
  struct UvCase {
    Look look;
    std::vector<float> sway;
    std::vector<Float2> want;
  };
  const std::vector<UvCase> cases = {
      {Look::sway, {0, 0.5f, 1}, {{0.25f, 1}, {0.5f, 1.49f}, {1, 1.98f}}},
      {Look::sway, {}, {{0.25f, 1}, {0.5f, 1}, {1, 1}}},
      // n = 15 × s rounded half away from zero: 0.1 → 2 (1.5), 0.5 → 8 (7.5).
      {Look::leaves,
       {0.1f, 0.5f, 1},
       {{0.2475f, 6 + (2 + 0.735f) / 16}, {0.495f, 6 + (8 + 0.49f) / 16}, {0.99f, 6 + 15.0f / 16}}},
      {Look::flutter, {0.5f, 0.99f, 0}, {{0.25f, 4.5f}, {0.5f, 4.98f}, {1, 4}}},
      {Look::windows, {0.5f, 0.5f, 0.5f}, {{0.25f, 0.75f}, {0.5f, 0.5f}, {1, 0}}},
      {Look::screen, {}, {{0.25f, 0.25f}, {0.5f, 0.5f}, {1, 1}}},
      {Look::water, {0.5f, 0.5f, 0.5f}, {{0, 0}, {0, 0}, {0, 0}}},
  };
  for (const UvCase& c : cases) {
    const std::vector<Float2> uvs = ModelLibrary::lookUVs(convertMesh("", c.sway), c.look);
    ASSERT_EQ(uvs.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(uvs[i].x, c.want[i].x) << rawValue(c.look) << " " << i;
      EXPECT_FLOAT_EQ(uvs[i].y, c.want[i].y) << rawValue(c.look) << " " << i;
    }
  }
  // Vertices past the mesh's uvs read (0, 0); a screen gives them (0, 0) too.
  OBJModel::Mesh bare = convertMesh("");
  bare.uvs.clear();
  EXPECT_EQ(ModelLibrary::lookUVs(bare, Look::screen), std::vector<Float2>(3, Float2{0, 0}));
  EXPECT_EQ(ModelLibrary::lookUVs(bare, Look::sway), std::vector<Float2>(3, Float2{0, 1}));
}

TEST(ModelConvertTests, TexturesBuildingCodesAndHalos) {
  ModelMaterials materials;
  materials.materials["pic"] = convertMaterial("pic.png");
  ModelMaterials::Material built = convertMaterial();
  built.build = ModelMaterials::Build{"brick", "slate", 0.5f};
  materials.materials["built"] = built;
  ModelMaterials::Material both = built;
  both.texture = "wall.png";
  materials.materials["both"] = both;
  ModelMaterials::Material unknown = built;
  unknown.build->roof = "thatch";
  materials.materials["unknown"] = unknown;
  ModelMaterials::Material swaying = convertMaterial("leaf.png");
  swaying.project = convertProjection(Space::box);
  materials.materials["sway-boxed"] = swaying;

  const ModelLibrary::Piece textured = convertOne(convertMesh("pic"), materials);
  EXPECT_EQ(textured.texture, "pic.png");
  EXPECT_EQ(textured.surface, std::nullopt);
  EXPECT_EQ(textured.mesh.uvs, (std::vector<Float2>{{0.25f, 0.25f}, {0.5f, 0.5f}, {1, 1}}));

  const ModelLibrary::Piece coded = convertOne(convertMesh("built"), materials);
  EXPECT_EQ(coded.texture, std::nullopt);
  EXPECT_EQ(coded.mesh.uvs, std::vector<Float2>(3, buildMatUv(BuildMat::brick, BuildMat::slate, 0.5f)));

  const ModelLibrary::Piece texturedWins = convertOne(convertMesh("both"), materials);
  EXPECT_EQ(texturedWins.texture, "wall.png");
  EXPECT_EQ(texturedWins.mesh.uvs[0], (Float2{0.25f, 0.25f}));

  EXPECT_EQ(convertOne(convertMesh("unknown"), materials).mesh.uvs, std::vector<Float2>(3, Float2{0, 0}));

  // A sway piece is never textured and ignores its box projection.
  const ModelLibrary::Piece sway = convertOne(convertMesh("sway-boxed", {0.5f, 0.5f, 0.5f}), materials);
  EXPECT_EQ(sway.texture, std::nullopt);
  EXPECT_EQ(sway.surface, std::nullopt);
  EXPECT_FLOAT_EQ(sway.mesh.uvs[0].y, 1.49f);

  const ModelLibrary::Piece halo = convertOne(convertMesh("halo", {0.25f, 0, 1}), materials);
  EXPECT_EQ(halo.mesh.colors[0].w, 2.5f);
  EXPECT_EQ(halo.mesh.colors[1].w, 0.0f);
  EXPECT_EQ(halo.mesh.colors[2].w, 10.0f);
  EXPECT_EQ(convertOne(convertMesh("halo"), materials).mesh.colors[0].w, 0.1f);
}

TEST(ModelConvertTests, WorldProjectionsStampTheirPlaceAtNearLevels) {
  ModelMaterials materials;
  for (const std::string name : {"a", "b", "c"}) {
    ModelMaterials::Material m = convertMaterial(name + ".png");
    m.project = convertProjection(Space::world);
    materials.materials[name] = m;
  }
  struct PlaceCase {
    std::string library;
    Level level;
    float alpha;
  };
  for (const PlaceCase& c : std::vector<PlaceCase>{{"base", Level::near, 0.25f + 2.5f / 128},
                                                   {"base", Level::hi, 0.25f + 2.5f / 128},
                                                   {"alps", Level::mid, 0.25f + 18.5f / 128},
                                                   {"base", Level::far, 1},
                                                   {"alps", Level::distant, 1}}) {
    const ModelLibrary::Piece piece = convertOne(convertMesh("c"), materials, c.level, c.library);
    EXPECT_EQ(piece.texture, std::nullopt) << c.library << rawValue(c.level);
    EXPECT_EQ(piece.mesh.colors, convertColours({1, 1, 1}, c.alpha)) << c.library << rawValue(c.level);
    EXPECT_EQ(piece.mesh.uvs, std::vector<Float2>(3, Float2{0, 0}));
  }
}

TEST(ModelConvertTests, OwnColourProjectionsAskTheMeansHook) {
  ModelMaterials materials;
  ModelMaterials::Material own = convertMaterial("moss.png", "#ff0000");
  own.project = convertProjection(Space::world, true);
  materials.materials["own"] = own;

  EXPECT_EQ(convertOne(convertMesh("own"), materials).colour, (Float3{1, 1, 1}));
  ModelTextures::setMeans([](std::string_view library, std::string_view texture) -> std::optional<Float3> {
    if (library == "alps" && texture == "moss.png") return Float3{0.1f, 0.2f, 0.3f};
    return std::nullopt;
  });
  EXPECT_EQ(convertOne(convertMesh("own"), materials, Level::near, "alps").colour,
            (Float3{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(convertOne(convertMesh("own"), materials, Level::near, "base").colour, (Float3{1, 1, 1}));
  ModelTextures::setMeans({});
}

TEST(ModelConvertTests, BoxProjectionTexturesNearLevelsOnly) {
  ModelMaterials materials;
  ModelMaterials::Material boxed = convertMaterial("stone.png");
  boxed.project = convertProjection(Space::box);
  materials.materials["stone"] = boxed;
  OBJModel::Mesh mesh = convertMesh("stone");
  mesh.normalsFromFile = true;

  const ModelLibrary::Piece near = convertOne(mesh, materials);
  EXPECT_EQ(near.texture, "stone.png");
  EXPECT_EQ(near.surface, "proj:stone.png|n.png|0.5|2");
  ASSERT_EQ(near.mesh.indices.size(), 3u);
  EXPECT_EQ(near.mesh.positions.size(), near.mesh.uvs.size());
  EXPECT_EQ(near.mesh.colors.size(), near.mesh.positions.size());
  EXPECT_EQ(near.mesh.normals.size(), near.mesh.positions.size());
  EXPECT_NE(near.mesh.uvs, std::vector<Float2>(near.mesh.uvs.size(), Float2{0, 0}));

  const ModelLibrary::Piece far = convertOne(mesh, materials, Level::far);
  EXPECT_EQ(far.texture, std::nullopt);
  EXPECT_EQ(far.surface, std::nullopt);
  EXPECT_EQ(far.mesh.uvs, std::vector<Float2>(3, Float2{0, 0}));
  EXPECT_EQ(far.mesh.indices, mesh.indices);

  // Normals not from the file are left out.
  mesh.normalsFromFile = false;
  EXPECT_TRUE(convertOne(mesh, materials).mesh.normals.empty());
}

TEST(ModelConvertTests, ModelQueriesMergeBoundAndFindParts) {
  ModelMaterials materials;
  materials.materials["kit"] = convertMaterial(std::nullopt, "#0000ff");
  materials.materials["lamp"] = convertMaterial(std::nullopt, "#ffffff", 2);
  materials.materials["pic"] = convertMaterial("pic.png");
  OBJModel obj = convertModel({convertMesh("kit"), convertMesh("lamp"), convertMesh("pic")}, {10, 0, 0});
  obj.parts.push_back({std::nullopt, {0, -2, 0}, {convertMesh("leaves", {0.5f, 0.5f, 0.5f})}, std::nullopt});
  obj.parts.push_back({"door", {0, 0, 5}, {convertMesh("")}, OBJModel::Opening{}});
  const ModelLibrary::Model model = ModelLibrary::convert(obj, "thing", materials, Level::near, "base");

  EXPECT_EQ(model.name, "thing");
  EXPECT_EQ(model.triangles(), 5);
  ASSERT_NE(model.part("door"), nullptr);
  EXPECT_EQ(model.part("door")->opens, OBJModel::Opening{});
  EXPECT_EQ(model.part("body"), &model.parts[0]);
  EXPECT_EQ(model.part(""), nullptr);
  EXPECT_TRUE(model.sways());
  EXPECT_EQ(model.bounds(), (ModelLibrary::Bounds{{0, -2, 0}, {11, 1, 5}}));

  // The glowing piece is left out; the rest moved by their pivots.
  const MeshData merged = model.merged();
  ASSERT_EQ(merged.vertexCount(), 12u);
  EXPECT_EQ(merged.positions[1], (Float4{11, 0, 0, 0}));
  EXPECT_EQ(merged.colors[0], (Float4{0, 0, 1, 1}));               // tinted by its own colour
  EXPECT_EQ(merged.uvs[3], (Float2{0, 0}));                        // a textured piece's uvs are zeroed
  EXPECT_EQ(merged.positions[8], (Float4{0, -1, 0, 0}));           // the unnamed part
  EXPECT_FLOAT_EQ(merged.uvs[6].y, 6 + (8 + 0.98f * 0.75f) / 16);  // look data kept
  EXPECT_EQ(merged.indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));

  EXPECT_EQ(ModelLibrary::Model{}.bounds(), ModelLibrary::Bounds{});
  EXPECT_FALSE(
      ModelLibrary::convert(convertModel({convertMesh("")}), "x", materials, Level::near, "base").sways());
}

}  // namespace
}  // namespace rivok
