#include "RivokSceneGL/FramePlan.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <new>

#include "RivokScene/Geometry.hpp"
#include "RivokScene/Node.hpp"
#include "RivokScene/Primitives.hpp"
#include "RivokScene/Texture.hpp"

// Counts allocations while a test asks, to show that planning a frame of an
// unchanged scene allocates nothing.
namespace {
std::atomic<bool> countingAllocations{false};
std::atomic<std::size_t> allocationCount{0};
}  // namespace

void* operator new(std::size_t size) {
  if (countingAllocations.load(std::memory_order_relaxed)) allocationCount.fetch_add(1);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace rivok::scene {
namespace {

std::shared_ptr<Geometry> quad() {
  return Geometry::make({GeometrySource::vertices({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}})},
                        {GeometryElement::triangles({0, 1, 2, 0, 2, 3})});
}

struct PlanScene {
  std::shared_ptr<Scene> scene = Scene::make();
  std::shared_ptr<Node> camera = Node::make("camera");

  PlanScene() {
    camera->setCamera(Camera::make());
    camera->setPosition({0, 0, 10});
    SceneLock lock(*scene);
    scene->rootNode()->addChild(camera);
  }

  std::shared_ptr<Node> add(const std::string& name, float z, int order, std::shared_ptr<Material> material,
                            std::shared_ptr<Node> parent = nullptr) {
    auto node = Node::make(name);
    auto g = quad();
    g->setMaterials({std::move(material)});
    node->setGeometry(g);
    node->setPosition({0, 0, z});
    node->setRenderingOrder(order);
    SceneLock lock(*scene);
    (parent ? parent : scene->rootNode())->addChild(node);
    return node;
  }

  FramePlan plan(FramePlanner& planner) {
    FramePlan p;
    planOnto(planner, p);
    return p;
  }
  void planOnto(FramePlanner& planner, FramePlan& p) {
    SceneLock lock(*scene);
    scene->capture(camera.get());
    planner.plan(*scene, camera.get(), Viewport{64, 64}, 0, p);
  }
};

std::shared_ptr<Material> opaque() {
  return Material::make();
}
std::shared_ptr<Material> withBlend(Material::BlendMode mode) {
  auto m = Material::make();
  m->setBlendMode(mode);
  return m;
}

std::vector<std::string> drawnNames(const FramePlan& plan, const std::vector<std::shared_ptr<Node>>& nodes) {
  std::vector<std::string> names;
  for (std::uint32_t i : plan.order) {
    for (const auto& n : nodes) {
      if (n->geometry() == plan.draws[i].geometry) names.push_back(n->name());
    }
  }
  return names;
}

TEST(FramePlanTest, OpaqueByOrderThenBlendedByOrderBackToFront) {
  PlanScene s;
  std::vector<std::shared_ptr<Node>> nodes;
  nodes.push_back(s.add("glass-near", 2, -5, withBlend(Material::BlendMode::add)));
  nodes.push_back(s.add("wall-late", 0, 3, opaque()));
  nodes.push_back(s.add("glass-far", -4, -5, withBlend(Material::BlendMode::add)));
  nodes.push_back(s.add("wall-early", 0, 1, opaque()));
  nodes.push_back(s.add("wall-tied", 0, 1, opaque()));
  nodes.push_back(s.add("overlay", 5, 9, withBlend(Material::BlendMode::multiply)));
  FramePlanner planner;
  const FramePlan plan = s.plan(planner);
  // A blended draw never precedes an opaque one, even with a lower order.
  EXPECT_EQ(drawnNames(plan, nodes), (std::vector<std::string>{"wall-early", "wall-tied", "wall-late",
                                                               "glass-far", "glass-near", "overlay"}));
  EXPECT_EQ(plan.opaqueCount, 3u);
  EXPECT_EQ(plan.passes[1].count, 3u);
  EXPECT_EQ(plan.passes[2].first, 3u);
  EXPECT_EQ(plan.passes[2].count, 3u);
  EXPECT_EQ(plan.triangleCount, 12u);
}

TEST(FramePlanTest, WhatCountsAsBlended) {
  auto picture = Texture::rgba8(1, 1, {255, 255, 255, 128});
  struct Case {
    const char* what;
    std::function<void(Material&)> set;
    float opacity;
    bool blended;
  };
  const std::vector<Case> cases = {
      {"plain", [](Material&) {}, 1, false},
      {"add", [](Material& m) { m.setBlendMode(Material::BlendMode::add); }, 1, true},
      {"multiply", [](Material& m) { m.setBlendMode(Material::BlendMode::multiply); }, 1, true},
      {"opacity", [](Material&) {}, 0.5f, true},
      {"diffuse alpha", [](Material& m) { m.setDiffuseContents(Colour(1, 1, 1, 0.9f)); }, 1, true},
      {"picture with alpha", [&](Material& m) { m.setDiffuseContents(picture); }, 1, true},
      {"transparent snippet",
       [](Material& m) { m.setShaderSnippet(ShaderEntry::fragment, "#pragma transparent\n"); }, 1, true},
      {"opaque snippet",
       [](Material& m) {
         m.setBlendMode(Material::BlendMode::add);
         m.setShaderSnippet(ShaderEntry::fragment, "#pragma opaque\n");
       },
       1, false},
      {"replace", [](Material& m) { m.setBlendMode(Material::BlendMode::replace); }, 0.5f, false},
  };
  for (const Case& c : cases) {
    PlanScene s;
    auto m = Material::make();
    c.set(*m);
    auto node = s.add("n", 0, 0, m);
    {
      SceneLock lock(*s.scene);
      node->setOpacity(c.opacity);
    }
    FramePlanner planner;
    planner.textureHasAlpha = [&](const std::shared_ptr<Texture>& t) { return t == picture; };
    const FramePlan plan = s.plan(planner);
    ASSERT_EQ(plan.draws.size(), 1u) << c.what;
    EXPECT_EQ(plan.draws[0].blended, c.blended) << c.what;
  }
}

TEST(FramePlanTest, HiddenBranchesAndOpacityAlongThePath) {
  PlanScene s;
  auto parent = s.add("parent", 0, 0, opaque());
  auto child = s.add("child", 0, 0, opaque(), parent);
  auto hidden = s.add("hidden", 0, 0, opaque());
  s.add("under-hidden", 0, 0, opaque(), hidden);
  auto behind = s.add("behind-camera", 20, 0, opaque());
  {
    SceneLock lock(*s.scene);
    parent->setOpacity(0.5f);
    child->setOpacity(0.5f);
    hidden->setHidden(true);
  }
  FramePlanner planner;
  const FramePlan plan = s.plan(planner);
  ASSERT_EQ(plan.draws.size(), 2u);  // the hidden branch and the culled node are left out
  EXPECT_FLOAT_EQ(plan.draws[0].opacity, 0.5f);
  EXPECT_FLOAT_EQ(plan.draws[1].opacity, 0.25f);
}

TEST(FramePlanTest, LightsInViewSpaceAtMostEightAmbientSummed) {
  PlanScene s;
  SceneLock lock(*s.scene);
  for (int i = 0; i < 10; ++i) {
    auto n = Node::make();
    n->setLight(Light::make(Light::Type::omni));
    n->setPosition({float(i), 0, 0});
    s.scene->rootNode()->addChild(n);
  }
  for (int i = 0; i < 2; ++i) {
    auto n = Node::make();
    auto light = Light::make(Light::Type::ambient);
    light->intensity = 250;
    n->setLight(light);
    s.scene->rootNode()->addChild(n);
  }
  auto sun = Node::make();
  auto sunLight = Light::make(Light::Type::directional);
  sunLight->colour = Colour(0.5f, 0.5f, 0.5f, 1);
  sun->setLight(sunLight);
  s.scene->rootNode()->insertChild(sun, 0);
  FramePlanner planner;
  const FramePlan plan = s.plan(planner);
  ASSERT_EQ(plan.lights.size(), 8u);
  EXPECT_EQ(plan.lights[0].type, Light::Type::directional);
  EXPECT_NEAR(plan.lights[0].colour.r, linearFromSrgb(0.5f), 1e-6f);
  EXPECT_NEAR(plan.lights[0].direction.z, -1, 1e-6f);
  // The omni at x = 2 seen from the camera at z = 10.
  EXPECT_NEAR(plan.lights[3].position.x, 2, 1e-5f);
  EXPECT_NEAR(plan.lights[3].position.z, -10, 1e-5f);
  EXPECT_NEAR(plan.ambient.g, 0.5f, 1e-6f);
}

TEST(FramePlanTest, PlanningAnUnchangedSceneAllocatesNothing) {
  PlanScene s;
  for (int i = 0; i < 50; ++i) {
    s.add("n", float(-i), i % 3, i % 4 == 0 ? withBlend(Material::BlendMode::add) : opaque());
  }
  auto system = ParticleSystem::make(7);
  system->birthRate = 100;
  system->particleLifeSpan = 10;
  auto emitter = Node::make();
  {
    SceneLock lock(*s.scene);
    emitter->addParticleSystem(system);
    s.scene->rootNode()->addChild(emitter);
    s.scene->advance(0);
    s.scene->advance(0.5);
  }
  FramePlanner planner;
  FramePlan plan;
  s.planOnto(planner, plan);
  s.planOnto(planner, plan);
  const std::size_t draws = plan.draws.size();
  EXPECT_EQ(draws, 51u);
  SceneLock lock(*s.scene);
  allocationCount = 0;
  countingAllocations = true;
  planner.plan(*s.scene, s.camera.get(), Viewport{64, 64}, 1, plan);
  countingAllocations = false;
  EXPECT_EQ(allocationCount.load(), 0u);
  EXPECT_EQ(plan.draws.size(), draws);
}

TEST(FramePlanTest, ParticlesFaceTheCameraStretchSpinAndFollowTheirLifeCurves) {
  struct Case {
    const char* what;
    std::function<void(ParticleSystem&)> set;
    float width;   // extent along x on screen
    float height;  // extent along y
    float alpha;
  };
  const float diagonal = 0.5f * std::sqrt(2.0f);
  const std::vector<Case> cases = {
      {"plain", [](ParticleSystem&) {}, 0.5f, 0.5f, 1},
      {"stretched along its velocity",
       [](ParticleSystem& s) {
         s.particleVelocity = 2;
         s.emittingDirection = {1, 0, 0};
         s.stretchFactor = 1;
       },
       0.5f + 2.0f, 0.5f, 1},
      {"spun by 45°", [](ParticleSystem& s) { s.particleAngle = 45; }, diagonal, diagonal, 1},
      {"life curves",
       [](ParticleSystem& s) {
         s.sizeOverLife = {2, 2};
         s.opacityOverLife = {0.5f, 0.5f};
       },
       1.0f, 1.0f, 0.5f},
  };
  for (const Case& c : cases) {
    PlanScene s;
    auto system = ParticleSystem::make(11);
    system->birthRate = 10;
    system->particleLifeSpan = 100;
    system->particleSize = 0.5f;
    system->particleColour = Colour(1, 0, 0, 1);
    c.set(*system);
    auto emitter = Node::make();
    FramePlan plan;
    {
      SceneLock lock(*s.scene);
      emitter->addParticleSystem(system);
      s.scene->rootNode()->addChild(emitter);
      s.scene->advance(0);
      s.scene->advance(0.15);
    }
    FramePlanner planner;
    s.planOnto(planner, plan);
    ASSERT_GE(plan.particleVertices.size(), 4u) << c.what;
    Bounds quad;
    for (int i = 0; i < 4; ++i) {
      const auto& v = plan.particleVertices[static_cast<std::size_t>(i)];
      quad.add({v.position[0], v.position[1], v.position[2]});
    }
    EXPECT_NEAR(quad.size().x, c.width, 1e-3f) << c.what;
    EXPECT_NEAR(quad.size().y, c.height, 1e-3f) << c.what;
    EXPECT_NEAR(quad.size().z, 0, 1e-4f) << c.what;  // flat towards the camera
    EXPECT_NEAR(plan.particleVertices[0].colour[3], c.alpha, 1e-5f) << c.what;
    EXPECT_FLOAT_EQ(plan.particleVertices[0].texcoord[1], 0);  // the picture's top row first
  }
}

}  // namespace
}  // namespace rivok::scene

namespace rivok::scene {
namespace {

TEST(FramePlanTest, ShadowCastersAndFitBoxesIncludeWhatTheCameraDoesNotSee) {
  PlanScene s;
  auto seen = s.add("seen", 0, 0, opaque());
  // Behind the camera: not drawn, but it still casts and counts in the fit.
  auto behind = s.add("behind", 20, 0, opaque());
  auto reach = s.add("reach", 0, 0, opaque());
  auto noDepth = Material::make();
  noDepth->setWritesToDepthBuffer(false);
  auto ghost = s.add("ghost", 0, 0, noDepth);
  auto hidden = s.add("hidden", 0, 0, opaque());
  auto sun = Node::make("sun");
  auto light = Light::make(Light::Type::directional);
  light->castsShadow = true;
  sun->setLight(light);
  sun->setEulerAngles({-1.5707964f, 0, 0});  // shining straight down
  {
    SceneLock lock(*s.scene);
    reach->setCastsShadow(false);
    hidden->setHidden(true);
    s.scene->rootNode()->addChild(sun);
  }
  FramePlanner planner;
  const FramePlan plan = s.plan(planner);
  ASSERT_TRUE(plan.hasShadowLight);
  EXPECT_NEAR(plan.shadowDirection.y, -1.0f, 1e-5f);
  EXPECT_EQ(plan.draws.size(), 3u);  // seen, reach, ghost
  std::vector<const Geometry*> casters;
  for (const PlannedCaster& c : plan.casters) casters.push_back(c.geometry.get());
  EXPECT_EQ(casters, (std::vector<const Geometry*>{seen->geometry().get(), behind->geometry().get()}));
  // Seen, behind, reach and ghost count in the fit; the hidden one not.
  EXPECT_EQ(plan.shadowBoxes.size(), 4u);
}

}  // namespace
}  // namespace rivok::scene
