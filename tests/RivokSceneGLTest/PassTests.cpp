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

}  // namespace
}  // namespace rivok::scene
