// The passes between and after the scene's draws, probed at 64 × 64: the
// sun's deferred shadow, floor mirrors, the HDR chain and the upscale.

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GLTestContext.hpp"
#include "Probe.hpp"
#include "RivokScene/Light.hpp"
#include "RivokScene/Primitives.hpp"

namespace rivok::scene {
namespace {

using rivok::testing::near;
using rivok::testing::Pixel;
using rivok::testing::Probe;
using PassTest = rivok::testing::GLTest;

float linearOf(int byte) {
  return linearFromSrgb(static_cast<float>(byte) / 255.0f);
}

// A grey floor over the lower half of the probe's view, a caster 1 above it
// over the left, and a sun shining down and to the right at 45°, so the
// caster's shadow falls 1 to the right of it: on x 0.2 … 0.6.
struct ShadowProbe : Probe {
  std::shared_ptr<Light> light = Light::make(Light::Type::directional);
  std::shared_ptr<Node> caster;

  ShadowProbe() {
    add(rivok::testing::constantMaterial(colourFromHex(0xB0B0B0)), 0, 0,
        rivok::testing::quadGeometry(-1.2f, -1.2f, 1.2f, 0.0f));
    caster = add(rivok::testing::constantMaterial(colourFromHex(0x3050F0)), 1, 0,
                 rivok::testing::quadGeometry(-0.8f, -0.9f, -0.4f, -0.1f));
    light->castsShadow = true;
    light->shadowMode = Light::ShadowMode::deferred;
    light->shadowColour = Colour(0, 0, 0, 0.6f);
    light->shadowMapSize = 512;
    auto sun = scene::Node::make("sun");
    sun->setLight(light);
    sun->setEulerAngles({0, -0.78539816f, 0});
    SceneLock lock(*scene);
    scene->rootNode()->addChild(sun);
  }
  /// Linear red of the shadowed and of a lit spot of the floor.
  std::pair<float, float> shadowAndLit() {
    const auto shot = frame();
    return {linearOf(at(shot, 44, 48)[0]), linearOf(at(shot, 28, 48)[0])};
  }
};

TEST_F(PassTest, TheSunsShadowDarkensEvenConstantSurfacesByItsAlpha) {
  ShadowProbe p;
  const float lit = linearOf(0xB0);
  auto [shadowed, open] = p.shadowAndLit();
  EXPECT_NEAR(shadowed / lit, 0.4f, 0.02f);
  EXPECT_NEAR(open / lit, 1.0f, 0.01f);
  // The sky (nothing drawn) stays as it is.
  EXPECT_TRUE(near(Probe::at(p.frame(), 44, 10), {0, 0, 0, 255}));

  struct Case {
    const char* what;
    std::function<void(ShadowProbe&)> change;
    float expected;
  };
  const Case cases[] = {
      {"alpha 0", [](ShadowProbe& q) { q.light->shadowColour.a = 0; }, 1.0f},
      {"beyond the distance", [](ShadowProbe& q) { q.light->maximumShadowDistance = 4.5f; }, 1.0f},
      {"switched off", [](ShadowProbe& q) { q.light->castsShadow = false; }, 1.0f},
      {"caster not casting", [](ShadowProbe& q) { q.caster->setCastsShadow(false); }, 1.0f},
      {"caster cut out by its own hook",
       [](ShadowProbe& q) {
         q.caster->geometry()->materials()[0]->setShaderSnippets({{ShaderEntry::fragment, "discard;\n"}});
       },
       1.0f},
      {"two cascades, 4 samples",
       [](ShadowProbe& q) {
         q.light->shadowCascadeCount = 2;
         q.light->shadowSampleCount = 4;
       },
       0.4f},
      {"map of 2048, one sample",
       [](ShadowProbe& q) {
         q.light->shadowMapSize = 2048;
         q.light->shadowSampleCount = 1;
       },
       0.4f},
  };
  for (const Case& c : cases) {
    ShadowProbe q;
    q.frame();
    {
      SceneLock lock(*q.scene);
      c.change(q);
    }
    EXPECT_NEAR(q.shadowAndLit().first / lit, c.expected, 0.02f) << c.what;
  }

  // Switched off and on again at run time: gone, then back.
  auto cast = [&p](bool on) {
    SceneLock lock(*p.scene);
    p.light->castsShadow = on;
  };
  cast(false);
  EXPECT_NEAR(p.shadowAndLit().first / lit, 1.0f, 0.01f);
  cast(true);
  EXPECT_NEAR(p.shadowAndLit().first / lit, 0.4f, 0.02f);
}

TEST_F(PassTest, BlendedDrawsComeAfterTheShadowAndStayUndarkened) {
  ShadowProbe p;
  auto glow = rivok::testing::constantMaterial(colourFromHex(0x404040));
  glow->setBlendMode(Material::BlendMode::add);
  p.add(glow, 0.5f, 0, rivok::testing::quadGeometry(0.1f, -0.9f, 0.7f, -0.1f));
  const auto [shadowed, open] = p.shadowAndLit();
  const float lit = linearOf(0xB0), added = linearOf(0x40);
  EXPECT_NEAR(shadowed, 0.4f * lit + added, 0.02f);
  (void)open;
}

TEST_F(PassTest, TwoCascadesShowNoStepAcrossTheirSplit) {
  // A roof high above the camera's view shades the whole ground under a sun
  // straight overhead; the split between the cascades lies on screen.
  auto ground = [](int cascades, bool shadows) {
    Probe p;
    auto c = scene::Camera::make();
    c->fieldOfView = 30;
    c->zNear = 0.1f;
    c->zFar = 50;
    auto light = Light::make(Light::Type::directional);
    light->castsShadow = shadows;
    light->shadowColour = Colour(0, 0, 0, 0.6f);
    light->shadowCascadeCount = cascades;
    light->shadowCascadeSplittingFactor = 0.3f;
    light->maximumShadowDistance = 10;
    auto sun = Node::make("sun");
    sun->setLight(light);
    sun->setEulerAngles({-1.5707964f, 0, 0});
    auto floorNode = p.add(rivok::testing::constantMaterial(colourFromHex(0xA0A0A0)), 0, 0,
                           rivok::testing::quadGeometry(-20, -20, 20, 20));
    auto roof = p.add(rivok::testing::constantMaterial(colourFromHex(0x000000)), 0, 0,
                      rivok::testing::quadGeometry(-20, -20, 20, 20));
    {
      SceneLock lock(*p.scene);
      p.camera->setCamera(c);
      p.camera->setPosition({0, 2, 0});
      p.camera->setEulerAngles({-0.7f, 0, 0});
      floorNode->setEulerAngles({-1.5707964f, 0, 0});
      roof->setEulerAngles({-1.5707964f, 0, 0});
      roof->setPosition({0, 6, 0});
      p.scene->rootNode()->addChild(sun);
    }
    const auto shot = p.frame();
    std::vector<float> column;
    for (int y = 0; y < 64; ++y) column.push_back(linearOf(Probe::at(shot, 32, y)[0]));
    return column;
  };
  const auto lit = ground(1, false);
  for (const int cascades : {1, 2}) {
    const auto shaded = ground(cascades, true);
    for (int y = 0; y < 64; ++y) EXPECT_NEAR(shaded[y] / lit[y], 0.4f, 0.02f) << cascades << " row " << y;
  }
}

// A black floor under a perspective camera and a red quad standing on it.
struct FloorProbe : Probe {
  std::shared_ptr<FloorGeometry> floor = FloorGeometry::make();

  explicit FloorProbe(float reflectivity, float falloffEnd) {
    auto c = scene::Camera::make();
    c->fieldOfView = 60;
    c->zNear = 0.1f;
    c->zFar = 50;
    {
      SceneLock lock(*scene);
      camera->setCamera(c);
      camera->setPosition({0, 0.6f, 3});
      camera->setEulerAngles({-0.25f, 0, 0});
    }
    floor->setReflectivity(reflectivity);
    floor->setReflectionFalloffEnd(falloffEnd);
    floor->setWidth(20);
    floor->setLength(20);
    floor->setMaterials({rivok::testing::constantMaterial(colourFromHex(0x000000))});
    add(rivok::testing::constantMaterial(colourFromHex(0xFF0000)), 0, 0,
        rivok::testing::quadGeometry(-0.5f, 0.0f, 0.5f, 0.5f));
    SceneLock lock(*scene);
    scene->rootNode()->addChild(Node::make(floor));
  }
  /// Linear red down the middle column below the quad's lowest row.
  std::vector<float> mirrorColumn() {
    const auto shot = frame();
    int bottom = -1;
    for (int y = 0; y < shot.height; ++y) {
      if (at(shot, 32, y)[0] > 250) bottom = y;
    }
    std::vector<float> column;
    if (bottom < 0) return column;
    for (int y = bottom + 1; y < shot.height; ++y) column.push_back(linearOf(at(shot, 32, y)[0]));
    return column;
  }
};

TEST_F(PassTest, AFloorMirrorsTheSceneByItsReflectivityFadingWithHeight) {
  FloorProbe plain(0.25f, 0);
  auto column = plain.mirrorColumn();
  ASSERT_GT(column.size(), 6u);
  // Below the quad's foot (past the half-size picture's soft edge): a
  // quarter of its red.
  for (std::size_t row = 3; row < 7; ++row) EXPECT_NEAR(column[row], 0.25f, 0.02f) << row;

  FloorProbe fading(0.25f, 0.5f);
  column = fading.mirrorColumn();
  ASSERT_GT(column.size(), 6u);
  // Fading as the mirrored quad rises towards the fall-off end.
  EXPECT_GT(column[2], 0.15f);
  EXPECT_LT(column[4], column[2] - 0.03f);
  EXPECT_LT(column[6], column[4] - 0.03f);

  // Reflectivity 0 mirrors nothing and costs no draw.
  FloorProbe matte(0, 0);
  column = matte.mirrorColumn();
  ASSERT_GT(column.size(), 2u);
  EXPECT_EQ(column[1], 0.0f);
  EXPECT_EQ(matte.renderer.stats().drawCalls, 2u);
  plain.frame();
  EXPECT_GT(plain.renderer.stats().drawCalls, 2u);
}

struct HdrProbe : Probe {
  HdrProbe() {
    SceneLock lock(*scene);
    camera->camera()->wantsHDR = true;
  }
  Camera& look() { return *camera->camera(); }
};

TEST_F(PassTest, BloomSpreadsWhatIsAboveTheThresholdOnly) {
  auto glowAround = [](std::uint32_t spot, float intensity) {
    HdrProbe p;
    p.look().bloomThreshold = 0.5f;
    p.look().bloomIntensity = intensity;
    p.look().bloomBlurRadius = 6;
    p.add(rivok::testing::constantMaterial(colourFromHex(spot)), 0, 0,
          rivok::testing::quadGeometry(-0.1f, -0.1f, 0.1f, 0.1f));
    const auto shot = p.frame();
    return std::pair{Probe::at(shot, 32, 32)[0], Probe::at(shot, 38, 32)[0]};
  };
  const auto [spot, around] = glowAround(0xFFFFFF, 1);
  EXPECT_GE(spot, 250);
  EXPECT_GT(around, 20);
  EXPECT_EQ(glowAround(0xFFFFFF, 0).second, 0);
  EXPECT_EQ(glowAround(0x606060, 1).second, 0);
}

TEST_F(PassTest, GradingSaturationAndVignetteOnlyWithHdr) {
  HdrProbe grey;
  grey.scene->setBackground(colourFromHex(0x808080));
  const auto flat = grey.frame();
  grey.look().vignettingIntensity = 1;
  grey.look().vignettingPower = 1;
  const auto vignetted = grey.frame();
  EXPECT_TRUE(near(Probe::at(vignetted, 32, 32), Probe::at(flat, 32, 32)));
  EXPECT_LT(Probe::at(vignetted, 0, 0)[0], Probe::at(flat, 0, 0)[0] - 40);
  EXPECT_LT(Probe::at(vignetted, 63, 63)[0], Probe::at(flat, 63, 63)[0] - 40);

  HdrProbe red;
  red.scene->setBackground(colourFromHex(0xFF0000));
  red.look().saturation = 0;
  const Pixel p = Probe::at(red.frame(), 10, 10);
  const int luma = rivok::testing::srgbByte(0.2126f);
  EXPECT_TRUE(near(p, {luma, luma, luma, 255}, 2));
  // Without HDR no post effect runs.
  {
    SceneLock lock(*red.scene);
    red.look().wantsHDR = false;
  }
  EXPECT_TRUE(near(Probe::at(red.frame(), 10, 10), {255, 0, 0, 255}));
}

TEST_F(PassTest, GrainReplaysByFrameAndZeroIntensitiesChangeNothing) {
  auto picture = [](float grain, float fringe, int frames) {
    HdrProbe p;
    p.scene->setBackground(colourFromHex(0x707070));
    p.add(rivok::testing::constantMaterial(colourFromHex(0x3080C0)), 0, 0,
          rivok::testing::quadGeometry(-0.5f, -0.5f, 0.5f, 0.5f));
    p.look().grainIntensity = grain;
    p.look().grainIsColoured = true;
    p.look().colourFringeStrength = 4;
    p.look().colourFringeIntensity = fringe;
    Renderer::Snapshot shot;
    for (int i = 0; i < frames; ++i) shot = p.frame();
    return shot.rgba;
  };
  const auto plain = picture(0, 0, 1);
  EXPECT_EQ(picture(0, 0, 1), plain);
  const auto grainy = picture(0.2f, 0, 1);
  EXPECT_NE(grainy, plain);
  EXPECT_EQ(picture(0.2f, 0, 1), grainy);
  EXPECT_NE(picture(0.2f, 0, 2), grainy);
  EXPECT_NE(picture(0, 1, 1), plain);
}

TEST_F(PassTest, UpscalingKeepsFlatColoursAndEdgesInPlace) {
  for (const bool hdr : {false, true}) {
    Probe p(640, 360);
    p.renderer.setRenderSize(320, 180);
    {
      SceneLock lock(*p.scene);
      p.camera->camera()->wantsHDR = hdr;
    }
    p.scene->setBackground(colourFromHex(0x406080));
    // Red over the left half: the edge is at the middle column.
    p.add(rivok::testing::constantMaterial(colourFromHex(0xC02020)), 0, 0,
          rivok::testing::quadGeometry(-3.0f, -1.2f, 0.0f, 1.2f));
    const auto shot = p.frame();
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 360);
    EXPECT_TRUE(near(Probe::at(shot, 100, 100), {0xC0, 0x20, 0x20, 255})) << hdr;
    EXPECT_TRUE(near(Probe::at(shot, 500, 300), {0x40, 0x60, 0x80, 255})) << hdr;
    EXPECT_TRUE(near(Probe::at(shot, 316, 180), {0xC0, 0x20, 0x20, 255}, 3)) << hdr;
    EXPECT_TRUE(near(Probe::at(shot, 323, 180), {0x40, 0x60, 0x80, 255}, 3)) << hdr;
    // Symmetric about the middle: the two columns beside it share the step.
    const float left = linearOf(Probe::at(shot, 319, 180)[0]), right = linearOf(Probe::at(shot, 320, 180)[0]);
    EXPECT_NEAR(left + right, linearOf(0xC0) + linearOf(0x40), 0.04f) << hdr;
  }
}

}  // namespace
}  // namespace rivok::scene
