// Three small scenes drawn at 160 × 90 and compared with committed pictures:
// ± 3 per channel, at most 0.5 % of the pixels off. The pictures were made
// on Mesa's llvmpipe, so other renderers skip the comparison. RIVOK_BLESS=1
// rewrites them in the source tree; a failure writes the actual picture and
// a difference picture into the test's working folder.

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "GLTestContext.hpp"
#include "Probe.hpp"
#include "RivokScene/Light.hpp"
#include "RivokScene/ParticleSystem.hpp"
#include "RivokScene/Primitives.hpp"
#include "RivokScene/Texture.hpp"
#include "Support/GoldenPictures.hpp"
#include "Support/TestData.hpp"

namespace rivok::scene {
namespace {

using GoldenTest = rivok::testing::GLTest;

constexpr int goldenWidth = 160;
constexpr int goldenHeight = 90;

struct GoldenScene {
  Renderer renderer;
  std::shared_ptr<Scene> scene = Scene::make();
  std::shared_ptr<Node> camera = Node::make("camera");

  GoldenScene() {
    auto c = Camera::make();
    c->fieldOfView = 50;
    c->zNear = 0.1f;
    c->zFar = 60;
    camera->setCamera(c);
    camera->setPosition({0, 2, 7});
    camera->look({0, 0.5f, 0});
    SceneLock lock(*scene);
    scene->rootNode()->addChild(camera);
    renderer.setScene(scene);
    renderer.setPointOfView(camera);
    renderer.setOutputSize(goldenWidth, goldenHeight);
    renderer.setSampleCount(4);
  }

  std::shared_ptr<Node> add(std::shared_ptr<Geometry> g, std::shared_ptr<Material> m, Vec3 at) {
    g->setMaterials({std::move(m)});
    auto node = Node::make(g);
    node->setPosition(at);
    SceneLock lock(*scene);
    scene->rootNode()->addChild(node);
    return node;
  }

  std::shared_ptr<Node> light(Light::Type type, unsigned colour, float intensity, Vec3 at,
                              Vec3 euler = Vec3(0.0f)) {
    auto l = Light::make(type);
    l->colour = colourFromHex(colour);
    l->intensity = intensity;
    auto node = Node::make();
    node->setLight(l);
    node->setPosition(at);
    node->setEulerAngles(euler);
    SceneLock lock(*scene);
    scene->rootNode()->addChild(node);
    return node;
  }
};

std::shared_ptr<Material> lit(unsigned colour,
                              Material::LightingModel model = Material::LightingModel::blinn) {
  auto m = Material::make();
  m->setLightingModel(model);
  m->setDiffuseContents(colourFromHex(colour));
  m->setSpecularContents(colourFromHex(0x808080));
  m->setShininess(0.3f);
  return m;
}

std::shared_ptr<Texture> checker(int size, int cell) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const bool on = ((x / cell) + (y / cell)) % 2 == 0;
      std::uint8_t* p = &px[(static_cast<std::size_t>(y) * size + x) * 4];
      p[0] = on ? 230 : 40;
      p[1] = on ? 200 : 60;
      p[2] = on ? 120 : 90;
      p[3] = 255;
    }
  }
  return Texture::rgba8(size, size, px);
}

void compareWithGolden(const std::string& name, Renderer& renderer, const Renderer::Snapshot& shot) {
  EXPECT_EQ(glGetError(), static_cast<unsigned>(GL_NO_ERROR));
  ASSERT_EQ(shot.width, goldenWidth);
  ASSERT_EQ(shot.height, goldenHeight);
  const QImage actual = QImage(shot.rgba.data(), shot.width, shot.height, QImage::Format_RGBA8888).copy();
  const char* bless = std::getenv("RIVOK_BLESS");
  const bool blessing = bless != nullptr && std::string(bless) == "1";
  if (!blessing && renderer.deviceName().find("llvmpipe") == std::string::npos) {
    GTEST_SKIP() << "the golden pictures are made on llvmpipe; this is " << renderer.deviceName();
  }
  rivok::testing::expectMatchesGolden(rivok::testing::testDataDir() / "goldens", name, actual);
}

TEST_F(GoldenTest, LitShapesWithFog) {
  GoldenScene s;
  s.scene->setBackground(colourFromHex(0x0A0618));
  s.scene->setFog(Fog{colourFromHex(0x0A0618), 6, 20, 0});
  auto floor = PlaneGeometry::make(12, 12);
  auto ground = s.add(floor, lit(0x3C6E3C, Material::LightingModel::lambert), {0, 0, 0});
  {
    SceneLock lock(*s.scene);
    ground->setEulerAngles({-3.14159265f / 2, 0, 0});
  }
  s.add(BoxGeometry::make(1.2f, 1.2f, 1.2f, 0.1f), lit(0xC83C32), {-1.5f, 0.6f, 0});
  s.add(SphereGeometry::make(0.7f), lit(0x3278DC), {0.6f, 0.7f, 0.5f});
  s.add(TorusGeometry::make(0.5f, 0.18f), lit(0xE6C83C), {2.2f, 0.7f, -1.5f});
  s.add(BoxGeometry::make(0.6f, 2.5f, 0.6f), lit(0xDDDDDD), {-3, 1.25f, -9});
  s.light(Light::Type::ambient, 0x404858, 400, {0, 0, 0});
  s.light(Light::Type::directional, 0xFFF0DC, 900, {0, 5, 0}, {-0.9f, 0.6f, 0});
  auto omni = s.light(Light::Type::omni, 0xFF8040, 1500, {1.5f, 1.2f, 2});
  omni->light()->attenuationEndDistance = 4;
  omni->light()->attenuationStartDistance = 0.5f;
  s.renderer.render(0);
  compareWithGolden("lit-shapes", s.renderer, s.renderer.snapshot());
}

TEST_F(GoldenTest, BlendingBillboardsAndParticles) {
  GoldenScene s;
  s.scene->setBackground(colourFromHex(0x202830));
  auto wall = s.add(PlaneGeometry::make(8, 4), lit(0x8090A0, Material::LightingModel::constant), {0, 1, -2});
  (void)wall;
  auto glass = Material::make();
  glass->setLightingModel(Material::LightingModel::constant);
  glass->setDiffuseContents(colourFromHex(0x40C0FF, 0.5f));
  s.add(PlaneGeometry::make(2, 2), glass, {-1, 1, 0});
  auto glow = lit(0xFF6020, Material::LightingModel::constant);
  glow->setBlendMode(Material::BlendMode::add);
  s.add(PlaneGeometry::make(2, 2), glow, {0.4f, 1.2f, 0.5f});
  auto shade = lit(0x8080FF, Material::LightingModel::constant);
  shade->setBlendMode(Material::BlendMode::multiply);
  s.add(PlaneGeometry::make(1.5f, 3), shade, {1.8f, 1, -1});
  auto card = s.add(PlaneGeometry::make(0.8f, 0.8f), lit(0xF0F0F0, Material::LightingModel::constant),
                    {-2.6f, 0.6f, 0.5f});
  {
    SceneLock lock(*s.scene);
    card->setEulerAngles({0, 1.2f, 0});
    card->setBillboard(BillboardConstraint{});  // turns to face the camera at capture
  }
  auto system = ParticleSystem::make(42);
  system->birthRate = 120;
  system->particleLifeSpan = 1.5f;
  system->particleVelocity = 1.5f;
  system->spreadingAngle = 25;
  system->emittingDirection = {0, 1, 0};
  system->particleSize = 0.12f;
  system->particleAngularVelocity = 90;
  system->particleColour = colourFromHex(0xFFE080);
  system->opacityOverLife = {1, 0.8f, 0};
  system->sizeOverLife = {0.5f, 1.5f};
  system->stretchFactor = 0;
  auto emitter = Node::make();
  emitter->addParticleSystem(system);
  emitter->setPosition({1.2f, 0.2f, 1.5f});
  {
    SceneLock lock(*s.scene);
    s.scene->rootNode()->addChild(emitter);
  }
  s.renderer.setPlaying(true);
  for (int i = 0; i <= 60; ++i) s.renderer.render(i / 60.0);
  compareWithGolden("blending-particles", s.renderer, s.renderer.snapshot());
}

TEST_F(GoldenTest, PicturesSnippetsAndASpot) {
  GoldenScene s;
  s.scene->setBackground(colourFromHex(0x101010));
  auto floorMaterial = lit(0xFFFFFF, Material::LightingModel::lambert);
  MaterialProperty diffuse;
  diffuse.contents = checker(64, 8);
  diffuse.wrapS = diffuse.wrapT = Wrap::repeat;
  diffuse.mip = Filter::linear;
  diffuse.contentsTransform =
      glm::mat4(glm::vec4(6, 0, 0, 0), glm::vec4(0, 6, 0, 0), glm::vec4(0, 0, 1, 0), glm::vec4(0, 0, 0, 1));
  floorMaterial->setDiffuse(diffuse);
  auto floorNode = s.add(PlaneGeometry::make(16, 16), floorMaterial, {0, 0, -3});
  {
    SceneLock lock(*s.scene);
    floorNode->setEulerAngles({-3.14159265f / 2, 0, 0});
  }
  s.light(Light::Type::ambient, 0xFFFFFF, 150, {0, 0, 0});
  auto spot = s.light(Light::Type::spot, 0xFFFFFF, 1200, {0, 4, -1}, {-3.14159265f / 2, 0, 0});
  spot->light()->spotInnerAngle = 30;
  spot->light()->spotOuterAngle = 70;

  // A waving plane coloured by its own height, with a pixel-art picture read
  // through two sampler states.
  auto wave = PlaneGeometry::make(3, 1.5f);
  wave->setWidthSegmentCount(24);
  auto waveMaterial = Material::make();
  waveMaterial->setLightingModel(Material::LightingModel::constant);
  waveMaterial->setDoubleSided(true);
  MaterialProperty picture;
  picture.contents = checker(8, 2);
  waveMaterial->setValue("wTex", picture);
  waveMaterial->setValue("u_amount", 0.25f);
  waveMaterial->setShaderSnippets({
      {ShaderEntry::geometry,
       "#pragma arguments\nfloat u_amount;\n#pragma varyings\nfloat v_lift;\n#pragma body\n"
       "v_lift = sin(_geometry.position.x * 3.0) * u_amount;\n"
       "_geometry.position.y += v_lift;\n"},
      {ShaderEntry::surface,
       "#pragma arguments\nsampler2D wTex;\n"
       "#pragma sampler rvPix wrap=repeat filter=nearest\n"
       "#pragma sampler rvLin wrap=repeat filter=linear\n"
       "#pragma varyings\nfloat v_lift;\n#pragma body\n"
       "vec2 uv = _surface.diffuseTexcoord * 2.0;\n"
       "vec4 c = uv.x < 1.0 ? texture(sc_texture(wTex, rvPix), uv)\n"
       "                    : texture(sc_texture(wTex, rvLin), uv);\n"
       "_surface.diffuse = vec4(c.rgb * (0.75 + v_lift), 1.0);\n"},
      {ShaderEntry::fragment,
       "_output.color.rgb = mix(_output.color.rgb, vec3(0.2, 0.1, 0.4), "
       "0.3 * smoothstep(0.0, 1.0, -sc_dfdy(_surface.position.y) * 40.0));\n"},
  });
  s.add(wave, waveMaterial, {0, 1.3f, 0});
  s.renderer.render(0);
  compareWithGolden("pictures-snippets-spot", s.renderer, s.renderer.snapshot());
}

TEST_F(GoldenTest, PodiumWithSpotsMirrorFloorBloomAndVignette) {
  GoldenScene s;
  s.scene->setBackground(colourFromHex(0x06070C));
  {
    SceneLock lock(*s.scene);
    Camera& c = *s.camera->camera();
    c.wantsHDR = true;
    c.wantsExposureAdaptation = false;
    c.bloomIntensity = 0.8f;
    c.bloomThreshold = 0.7f;
    c.bloomBlurRadius = 8;
    c.saturation = 1.12f;
    c.contrast = 0.1f;
    c.vignettingIntensity = 0.6f;
    c.vignettingPower = 0.85f;
  }
  auto floor = FloorGeometry::make();
  floor->setReflectivity(0.3f);
  floor->setReflectionFalloffEnd(1.5f);
  s.add(floor, lit(0x303440, Material::LightingModel::lambert), {0, 0, 0});
  // Three steps: second on the left, first in the middle, third on the right.
  s.add(BoxGeometry::make(1.2f, 0.8f, 1, 0.02f), lit(0xD0D0D8), {-1.25f, 0.4f, 0});
  s.add(BoxGeometry::make(1.2f, 1.2f, 1, 0.02f), lit(0xE8D070), {0, 0.6f, 0});
  s.add(BoxGeometry::make(1.2f, 0.5f, 1, 0.02f), lit(0xC08050), {1.25f, 0.25f, 0});
  s.add(SphereGeometry::make(0.3f), lit(0xF04040), {0, 1.5f, 0});
  s.light(Light::Type::ambient, 0x202430, 300, {0, 0, 0});
  for (const float x : {-1.25f, 0.0f, 1.25f}) {
    auto spot = s.light(Light::Type::spot, 0xFFF4E0, 2600, {x, 4, 1}, {-1.35f, 0, 0});
    spot->light()->spotInnerAngle = 20;
    spot->light()->spotOuterAngle = 40;
  }
  s.renderer.render(0);
  compareWithGolden("podium-mirror-bloom", s.renderer, s.renderer.snapshot());
}

TEST_F(GoldenTest, RoadUnderTheSunsCascadedShadow) {
  GoldenScene s;
  s.scene->setBackground(colourFromHex(0x8FB8E0));
  {
    SceneLock lock(*s.scene);
    s.camera->camera()->zFar = 200;
    s.camera->setPosition({0, 1.6f, 6});
    s.camera->look({0, 0.8f, -10});
  }
  auto ground =
      s.add(PlaneGeometry::make(80, 80), lit(0x4A7A3A, Material::LightingModel::lambert), {0, 0, -20});
  auto road =
      s.add(PlaneGeometry::make(4, 80), lit(0x6A6A70, Material::LightingModel::constant), {0, 0.01f, -20});
  {
    SceneLock lock(*s.scene);
    ground->setEulerAngles({-3.14159265f / 2, 0, 0});
    road->setEulerAngles({-3.14159265f / 2, 0, 0});
  }
  for (int i = 0; i < 8; ++i) {
    const float z = 2.0f - 6.0f * static_cast<float>(i);
    s.add(BoxGeometry::make(0.5f, 3, 0.5f), lit(0x6B4A30), {i % 2 == 0 ? -3.0f : 3.0f, 1.5f, z});
    s.add(SphereGeometry::make(1.1f), lit(0x2E6B2A), {i % 2 == 0 ? -3.0f : 3.0f, 3.4f, z});
  }
  s.light(Light::Type::ambient, 0x707880, 450, {0, 0, 0});
  // A low sun from the left: the trees throw long shadows over the road.
  auto sun = s.light(Light::Type::directional, 0xFFF0DC, 900, {0, 10, 0}, {-0.6f, -1.0f, 0});
  Light& l = *sun->light();
  l.castsShadow = true;
  l.shadowMode = Light::ShadowMode::deferred;
  l.shadowCascadeSplittingFactor = 0.3f;
  l.shadowRadius = 2.5f;
  l.shadowBias = 2;
  l.shadowMapSize = 1024;
  l.maximumShadowDistance = 50;
  l.shadowCascadeCount = 2;
  l.shadowSampleCount = 4;
  l.shadowColour = Colour(0, 0, 0, 0.6f);
  s.renderer.render(0);
  const auto shaded = s.renderer.snapshot();
  compareWithGolden("road-sun-shadow", s.renderer, shaded);
  // The shadows are really there: without them a good share of pixels change.
  {
    SceneLock lock(*s.scene);
    l.castsShadow = false;
  }
  s.renderer.render(1);
  const auto bare = s.renderer.snapshot();
  ASSERT_EQ(bare.rgba.size(), shaded.rgba.size());
  int darker = 0;
  for (std::size_t i = 0; i < bare.rgba.size(); i += 4) {
    if (shaded.rgba[i + 1] + 10 < bare.rgba[i + 1]) ++darker;
  }
  EXPECT_GT(darker, goldenWidth * goldenHeight / 20);
}

}  // namespace
}  // namespace rivok::scene
