#include "RivokScene/Geometry.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "RivokScene/Material.hpp"
#include "RivokScene/Texture.hpp"

namespace rivok::scene {
namespace {

const std::vector<Vec3> kQuad = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

std::string refusalOf(std::vector<GeometrySource> sources, std::vector<GeometryElement> elements) {
  try {
    Geometry::make(std::move(sources), std::move(elements));
  } catch (const GeometryError& error) {
    return error.what();
  }
  return "(made)";
}

TEST(SceneGeometry, RefusesWhatWouldMakeTheGpuReadOutOfBounds) {
  const GeometrySource vertices = GeometrySource::vertices(kQuad);
  GeometrySource pastItsBytes = vertices;
  pastItsBytes.dataOffset = 4;
  GeometrySource longStride = vertices;
  longStride.dataStride = 16;
  GeometrySource shortStride = vertices;
  shortStride.dataStride = 8;
  GeometrySource fewerNormals = GeometrySource::normals({{0, 0, 1}, {0, 0, 1}});
  GeometrySource thirdChannel = GeometrySource::texcoords({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 2);
  GeometryElement shortIndices = GeometryElement::triangles({0, 1, 2});
  shortIndices.primitiveCount = 2;
  GeometryElement oddWidth = GeometryElement::triangles({0, 1, 2});
  oddWidth.bytesPerIndex = 3;

  struct Case {
    const char* what;
    std::vector<GeometrySource> sources;
    std::vector<GeometryElement> elements;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"index equal to the vertex count",
       {vertices},
       {GeometryElement::triangles({0, 1, 4})},
       "element 0 uses vertex 4 of 4"},
      {"16-bit index past the end",
       {vertices},
       {GeometryElement::triangles16({0, 1, 2, 2, 3, 9})},
       "element 0 uses vertex 9 of 4"},
      {"index past a shorter source",
       {vertices, fewerNormals},
       {GeometryElement::triangles({0, 1, 2})},
       "element 0 uses vertex 2 of 2"},
      {"offset past the bytes", {pastItsBytes}, {}, "source 0 reaches past its 48 bytes"},
      {"stride past the bytes", {longStride}, {}, "source 0 reaches past its 48 bytes"},
      {"stride shorter than a vector", {shortStride}, {}, "source 0 has a stride shorter than one vector"},
      {"more triangles than indices", {vertices}, {shortIndices}, "element 0 needs 2 triangles but holds 1"},
      {"3 bytes an index", {vertices}, {oddWidth}, "element 0 has 3 bytes an index (2 or 4 allowed)"},
      {"texture channel 2", {vertices, thirdChannel}, {}, "source 1 uses texture channel 2 (0 or 1 allowed)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusalOf(c.sources, c.elements), c.message) << c.what;
  }
  // An interleaved source exactly filling its bytes is fine.
  GeometrySource interleaved = GeometrySource::vertices({{1, 2, 3}, {4, 5, 6}});
  interleaved.vectorCount = 1;
  interleaved.dataStride = 24;
  interleaved.dataOffset = 12;
  EXPECT_EQ(refusalOf({interleaved}, {}), "(made)");
}

TEST(SceneGeometry, ReadsHalfFloatsAndKnowsItsBounds) {
  // 1.0, −2.5, 65504 and a subnormal (2^−24) as IEEE half floats.
  const std::vector<std::uint16_t> halves = {0x3C00, 0xC100, 0x7BFF, 0x0001};
  std::vector<std::uint8_t> bytes(halves.size() * 2);
  std::memcpy(bytes.data(), halves.data(), bytes.size());
  GeometrySource colour;
  colour.semantic = GeometrySource::Semantic::colour;
  colour.data = shareBytes(bytes);
  colour.vectorCount = 1;
  colour.componentsPerVector = 4;
  colour.component = GeometrySource::Component::float16;
  auto geometry = Geometry::make({GeometrySource::vertices({{-1, 2, 0}, {3, -4, 5}}), colour}, {});
  const GeometrySource read = *geometry->source(GeometrySource::Semantic::colour);
  EXPECT_EQ(read.read(0, 0), 1.0f);
  EXPECT_EQ(read.read(0, 1), -2.5f);
  EXPECT_EQ(read.read(0, 2), 65504.0f);
  EXPECT_EQ(read.read(0, 3), std::ldexp(1.0f, -24));

  EXPECT_EQ(geometry->boundingBox(), (Bounds{{-1, -4, 0}, {3, 2, 5}}));
  geometry->setBoundingBox(Bounds{{0, 0, 0}, {1, 1, 1}});
  EXPECT_EQ(geometry->boundingBox(), (Bounds{{0, 0, 0}, {1, 1, 1}}));
  EXPECT_EQ(geometry->vertexCount(), 1u);
}

TEST(SceneGeometry, ElementsCycleThroughMaterialsAndCopiesKeepTheirOwnList) {
  auto geometry = Geometry::make({GeometrySource::vertices(kQuad)}, {GeometryElement::triangles({0, 1, 2}),
                                                                     GeometryElement::triangles({0, 2, 3}),
                                                                     GeometryElement::triangles({1, 2, 3})});
  EXPECT_EQ(geometry->materialForElement(0), nullptr);
  auto red = Material::make();
  auto blue = Material::make();
  geometry->setMaterials({red, blue});
  EXPECT_EQ(geometry->materialForElement(2), red);
  EXPECT_EQ(geometry->materialForElement(1), blue);

  auto copy = geometry->copy();
  EXPECT_EQ(copy->sources()[0].data, geometry->sources()[0].data);  // the bytes are shared
  EXPECT_EQ(copy->firstMaterial(), red);
  copy->setMaterials({blue});
  EXPECT_EQ(geometry->firstMaterial(), red);
  EXPECT_EQ(copy->materials().size(), 1u);
}

TEST(SceneMaterial, SnippetsSplitAtTheirPragmas) {
  const ShaderSnippet s = ShaderSnippet::parse(
      "float before;\n"
      "#pragma arguments\n"
      "vec4 gPlane;\n"
      "vec4 gGlow;\n"
      "#pragma varyings\n"
      "vec3 rvWorld;\n"
      "#pragma transparent\n"
      "#pragma declaration\n"
      "float rvEdge(float d) { return d; }\n"
      "  #pragma body\n"
      "_surface.diffuse.rgb *= 0.5;\n");
  EXPECT_EQ(s.arguments, "vec4 gPlane;\nvec4 gGlow;\n");
  EXPECT_EQ(s.varyings, "vec3 rvWorld;\n");
  EXPECT_EQ(s.declarations, "float rvEdge(float d) { return d; }\n");
  EXPECT_EQ(s.body, "float before;\n_surface.diffuse.rgb *= 0.5;\n");
  EXPECT_TRUE(s.transparent);
  EXPECT_FALSE(s.opaque);
}

TEST(SceneMaterial, CopiesAreIndependentAndEveryChangeMovesTheVersion) {
  auto original = Material::make();
  EXPECT_EQ(original->lightingModelName(), "blinn");
  EXPECT_EQ(original->diffuse().colour(), Colour(1, 1, 1, 1));
  original->setLightingModel(Material::LightingModel::constant);
  original->setShaderSnippet(ShaderEntry::surface, "#pragma body\n_surface.emission = vec4(1.0);\n");
  original->setValue("gPlane", Vec4(0, 0, 0, 1));
  original->setValue("wTable", RawBlock{std::vector<std::uint8_t>(1344, 7)});
  auto picture = Texture::rgba8(1, 1, {255, 255, 255, 255});
  MaterialProperty diffuse;
  diffuse.contents = picture;
  diffuse.wrapS = Wrap::repeat;
  diffuse.contentsTransform = Mat4(40.0f);
  original->setDiffuse(diffuse);

  auto copy = original->copy();
  EXPECT_EQ(copy->lightingModelName(), "constant");
  EXPECT_EQ(copy->diffuse(), diffuse);
  EXPECT_EQ(copy->diffuse().texture(), picture);  // pictures are shared
  EXPECT_EQ(std::get<RawBlock>(*copy->value("wTable")).bytes.size(), 1344u);

  const auto before = original->version();
  copy->setValue("gPlane", Vec4(0, 1, 0, -2));
  copy->setShaderSnippet(ShaderEntry::surface, std::nullopt);
  EXPECT_EQ(std::get<Vec4>(*original->value("gPlane")), Vec4(0, 0, 0, 1));
  EXPECT_TRUE(original->shaderSnippet(ShaderEntry::surface).has_value());
  EXPECT_FALSE(copy->shaderSnippet(ShaderEntry::surface).has_value());
  EXPECT_EQ(original->version(), before);

  original->setEmissionIntensity(3);
  EXPECT_EQ(original->version(), before + 1);
  EXPECT_EQ(original->emission().intensity, 3);
}

TEST(SceneTexture, SizesAreCheckedAndReplacingMovesTheVersion) {
  auto lamp = Texture::make({10, 1, 1, false, Texture::Format::rgba32Float, Texture::Mipmaps::none, false},
                            {std::vector<std::uint8_t>(160)});
  EXPECT_EQ(lamp->byteSize(), 160u);
  EXPECT_EQ(lamp->levelCount(), 1);
  lamp->replace(std::vector<std::uint8_t>(160, 1));
  lamp->replace(std::vector<std::uint8_t>(160, 2));
  EXPECT_EQ(lamp->version(), 2u);
  EXPECT_EQ(lamp->levels()[0][0], 2);
  EXPECT_THROW(lamp->replace(std::vector<std::uint8_t>(159)), TextureError);

  // A 4 × 4 picture with its mipmaps made: 16 + 4 + 1 texels.
  EXPECT_EQ(Texture::rgba8(4, 4, std::vector<std::uint8_t>(64))->byteSize(), 84u);
  // Two of three levels given; the third will be made from the second.
  auto given = Texture::make({4, 4, 1, false, Texture::Format::rgba8Srgb, Texture::Mipmaps::given, true},
                             {std::vector<std::uint8_t>(64), std::vector<std::uint8_t>(16)});
  EXPECT_EQ(given->levelCount(), 3);
  EXPECT_EQ(given->levels().size(), 2u);

  const auto refused = [](Texture::Description d, std::vector<std::vector<std::uint8_t>> levels) {
    try {
      Texture::make(d, std::move(levels));
    } catch (const TextureError& error) {
      return std::string(error.what());
    }
    return std::string("(made)");
  };
  EXPECT_EQ(refused({2, 2, 25, true}, {std::vector<std::uint8_t>(400)}),
            "a texture of 25 slices (1 to 24, and 1 unless an array)");
  EXPECT_EQ(refused({2, 2, 3, true}, {std::vector<std::uint8_t>(48)}), "(made)");
  EXPECT_EQ(refused({2, 2}, {std::vector<std::uint8_t>(15)}), "mip level 0 holds 15 bytes, not 16");
  EXPECT_EQ(refused({0, 2}, {{}}), "a texture of 0 × 2 texels (1 to 16384 a side allowed)");
}

}  // namespace
}  // namespace rivok::scene
