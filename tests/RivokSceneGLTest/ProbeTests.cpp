#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "GLTestContext.hpp"
#include "Probe.hpp"
#include "RivokScene/Light.hpp"
#include "RivokScene/ParticleSystem.hpp"
#include "RivokScene/Texture.hpp"
#include "RivokSceneGL/GLResources.hpp"

namespace rivok::scene {
namespace {

using rivok::testing::near;
using rivok::testing::Pixel;
using rivok::testing::Probe;
using rivok::testing::srgbByte;
using ProbeTest = rivok::testing::GLTest;

float linearByte(int byte) {
  return linearFromSrgb(static_cast<float>(byte) / 255.0f);
}

TEST_F(ProbeTest, BackgroundAndConstantColoursReadBackAsGiven) {
  Probe p;
  p.scene->setBackground(colourFromHex(0x0A0618));
  auto shot = p.frame();
  ASSERT_EQ(shot.width, 64);
  ASSERT_EQ(shot.height, 64);
  EXPECT_TRUE(near(Probe::at(shot, 10, 10), {10, 6, 24, 255}));

  p.add(rivok::testing::constantMaterial(colourFromHex(0x3366CC)));
  shot = p.frame();
  EXPECT_TRUE(near(Probe::at(shot, 32, 32), {0x33, 0x66, 0xCC, 255}));
  EXPECT_GE(p.renderer.sampleCount(), 1);
}

TEST_F(ProbeTest, SnapshotAndTexturesStartAtTheTopRow) {
  Probe p;
  // A quad over the upper half of the view only.
  p.add(rivok::testing::constantMaterial(colourFromHex(0xFF0000)), 0, 0,
        rivok::testing::quadGeometry(-1.2f, 0.0f, 1.2f, 1.2f));
  auto shot = p.frame();
  EXPECT_TRUE(near(Probe::at(shot, 32, 2), {255, 0, 0, 255}));
  EXPECT_TRUE(near(Probe::at(shot, 32, 61), {0, 0, 0, 255}));

  // A picture whose top row is red and bottom row blue: v = 0 is the top.
  Probe q;
  auto picture = Texture::rgba8(1, 2, {255, 0, 0, 255, 0, 0, 255, 255}, true, Texture::Mipmaps::none);
  auto m = rivok::testing::constantMaterial(Colour(1.0f));
  MaterialProperty diffuse;
  diffuse.contents = picture;
  diffuse.magnification = Filter::nearest;
  diffuse.minification = Filter::nearest;
  m->setDiffuse(diffuse);
  q.add(m, 0, 0, rivok::testing::quadGeometry(-1, -1, 1, 1));
  shot = q.frame();
  EXPECT_TRUE(near(Probe::at(shot, 32, 4), {255, 0, 0, 255}));
  EXPECT_TRUE(near(Probe::at(shot, 32, 60), {0, 0, 255, 255}));
}

TEST_F(ProbeTest, ABackgroundPictureFillsTheViewTopRowFirst) {
  Probe p;
  auto picture = Texture::rgba8(1, 2, {255, 0, 0, 255, 0, 0, 255, 255}, true, Texture::Mipmaps::none);
  p.scene->setBackground(picture);
  // Drawn behind everything: a quad over the left half stays in front.
  p.add(rivok::testing::constantMaterial(colourFromHex(0x00FF00)), 0, 0,
        rivok::testing::quadGeometry(-1.2f, -1.2f, 0.0f, 1.2f));
  const auto shot = p.frame();
  EXPECT_TRUE(near(Probe::at(shot, 48, 2), {255, 0, 0, 255}));
  EXPECT_TRUE(near(Probe::at(shot, 48, 61), {0, 0, 255, 255}));
  EXPECT_TRUE(near(Probe::at(shot, 8, 2), {0, 255, 0, 255}));
}

TEST_F(ProbeTest, DepthTestsAndTheirSwitches) {
  struct Case {
    const char* what;
    bool farReadsDepth;
    bool nearWritesDepth;
    Pixel expected;
  };
  for (const Case& c : {Case{"near wins", true, true, {255, 0, 0, 255}},
                        Case{"far ignores depth", false, true, {0, 255, 0, 255}},
                        Case{"near leaves no depth", true, false, {0, 255, 0, 255}}}) {
    Probe p;
    auto nearMaterial = rivok::testing::constantMaterial(colourFromHex(0xFF0000));
    nearMaterial->setWritesToDepthBuffer(c.nearWritesDepth);
    auto farMaterial = rivok::testing::constantMaterial(colourFromHex(0x00FF00));
    farMaterial->setReadsFromDepthBuffer(c.farReadsDepth);
    p.add(nearMaterial, 1, 0);
    p.add(farMaterial, -1, 1);  // drawn after the near one
    EXPECT_TRUE(near(Probe::at(p.frame(), 32, 32), c.expected)) << c.what;
  }
  Probe p;
  p.frame();
  EXPECT_TRUE(p.renderer.usesReverseDepth());  // Mesa offers clip control
}

TEST_F(ProbeTest, BlendModesWorkOnPremultipliedColour) {
  struct Case {
    const char* what;
    unsigned background;
    unsigned colour;
    float alpha;
    float opacity;
    Material::BlendMode mode;
    Pixel expected;
  };
  const int grey = srgbByte(2 * linearByte(0x40));
  const int half = srgbByte(0.5f);
  const int product = srgbByte(linearByte(0x80) * linearByte(0xC0));
  for (const Case& c : {
           Case{"add", 0x404040, 0x404040, 1, 1, Material::BlendMode::add, {grey, grey, grey, 255}},
           Case{"multiply",
                0xC0C0C0,
                0x80FFFF,
                1,
                1,
                Material::BlendMode::multiply,
                {product, 0xC0, 0xC0, 255}},
           Case{"opacity", 0x000000, 0xFFFFFF, 1, 0.5f, Material::BlendMode::alpha, {half, half, half, 255}},
           Case{"diffuse alpha",
                0x0000FF,
                0xFF0000,
                0.5f,
                1,
                Material::BlendMode::alpha,
                {half, 0, half, 255}},
           Case{"add at half opacity",
                0x000000,
                0xFFFFFF,
                1,
                0.5f,
                Material::BlendMode::add,
                {half, half, half, 255}},
       }) {
    Probe p;
    p.scene->setBackground(colourFromHex(c.background));
    auto m = rivok::testing::constantMaterial(colourFromHex(c.colour, c.alpha));
    m->setBlendMode(c.mode);
    auto node = p.add(m);
    {
      SceneLock lock(*p.scene);
      node->setOpacity(c.opacity);
    }
    EXPECT_TRUE(near(Probe::at(p.frame(), 32, 32), c.expected)) << c.what;
  }
}

TEST_F(ProbeTest, ColourMaskAndCulling) {
  struct Case {
    const char* what;
    std::function<void(Material&)> set;
    bool flipped;  // the quad turned to show its back
    bool drawn;
  };
  for (const Case& c : {
           Case{"colour mask 0", [](Material& m) { m.setColourBufferWriteMask(0); }, false, false},
           Case{"front facing", [](Material&) {}, false, true},
           Case{"cull front", [](Material& m) { m.setCullMode(Material::CullMode::front); }, false, false},
           Case{"back culled", [](Material&) {}, true, false},
           Case{"back, cull front", [](Material& m) { m.setCullMode(Material::CullMode::front); }, true,
                true},
           Case{"back, double-sided", [](Material& m) { m.setDoubleSided(true); }, true, true},
       }) {
    Probe p;
    auto m = rivok::testing::constantMaterial(colourFromHex(0xFFFFFF));
    c.set(*m);
    auto node = p.add(m);
    if (c.flipped) {
      SceneLock lock(*p.scene);
      node->setEulerAngles({0, 3.14159265f, 0});
    }
    const Pixel expected = c.drawn ? Pixel{255, 255, 255, 255} : Pixel{0, 0, 0, 255};
    EXPECT_TRUE(near(Probe::at(p.frame(), 32, 32), expected)) << c.what;
  }
  // A mirrored node keeps its front face.
  Probe p;
  auto node = p.add(rivok::testing::constantMaterial(colourFromHex(0xFFFFFF)));
  {
    SceneLock lock(*p.scene);
    node->setScale({-1, 1, 1});
  }
  EXPECT_TRUE(near(Probe::at(p.frame(), 32, 32), {255, 255, 255, 255}));
}

TEST_F(ProbeTest, BlinnUnderOneLightMatchesAHandValue) {
  Probe p;
  auto m = Material::make();
  m->setLightingModel(Material::LightingModel::blinn);
  m->setDiffuseContents(colourFromHex(0x808080));
  m->setSpecularContents(colourFromHex(0xFFFFFF));
  m->setShininess(0.25f);  // exponent 32
  p.add(m);
  auto sun = Node::make();
  sun->setLight(Light::make(Light::Type::directional));
  const float a = 3.14159265f / 3;  // 60° off the surface's normal
  sun->setEulerAngles({a, 0, 0});
  {
    SceneLock lock(*p.scene);
    p.scene->rootNode()->addChild(sun);
  }
  // Lambert: cos 60°; Blinn: the half vector is 30° off the normal.
  const float expected = linearByte(0x80) * std::cos(a) + std::pow(std::cos(a / 2), 32.0f);
  const int byte = srgbByte(expected);
  EXPECT_TRUE(near(Probe::at(p.frame(), 32, 32), {byte, byte, byte, 255}));

  m->setLightingModel(Material::LightingModel::lambert);
  const int lambert = srgbByte(linearByte(0x80) * std::cos(a));
  EXPECT_TRUE(near(Probe::at(p.frame(), 32, 32), {lambert, lambert, lambert, 255}));
}

TEST_F(ProbeTest, SpotLightFadesBetweenItsConeAngles) {
  Probe p;
  auto m = Material::make();
  m->setLightingModel(Material::LightingModel::lambert);
  m->setDiffuseContents(colourFromHex(0xFFFFFF));
  p.add(m);
  auto lamp = Node::make();
  auto spot = Light::make(Light::Type::spot);
  spot->spotInnerAngle = 20;
  spot->spotOuterAngle = 60;
  lamp->setLight(spot);
  lamp->setPosition({0, 0, 2});
  {
    SceneLock lock(*p.scene);
    p.scene->rootNode()->addChild(lamp);
  }
  const auto shot = p.frame();
  auto expectedAt = [](int px, int py) {
    const float x = (static_cast<float>(px) + 0.5f) / 32.0f - 1.0f;
    const float y = 1.0f - (static_cast<float>(py) + 0.5f) / 32.0f;
    const float d = std::sqrt(x * x + y * y + 4.0f);
    const float c = 2.0f / d;  // cos of the angle off the axis, and n · l
    const float inner = std::cos(10.0f * 3.14159265f / 180), outer = std::cos(30.0f * 3.14159265f / 180);
    const float k = std::clamp((c - outer) / (inner - outer), 0.0f, 1.0f);
    const int v = srgbByte(c * k);
    return Pixel{v, v, v, 255};
  };
  for (const auto& [x, y] :
       {std::pair{32, 32}, std::pair{44, 32}, std::pair{52, 40}, std::pair{56, 32}, std::pair{2, 2}}) {
    EXPECT_TRUE(near(Probe::at(shot, x, y), expectedAt(x, y), 2)) << x << ", " << y;
  }
  EXPECT_GT(Probe::at(shot, 44, 32)[0], Probe::at(shot, 56, 32)[0]);
  EXPECT_GT(Probe::at(shot, 56, 32)[0], 0);
}

TEST_F(ProbeTest, AFailingProgramDrawsMagentaAndLogsItsSourceOnce) {
  Probe p;
  auto m = rivok::testing::constantMaterial(colourFromHex(0xFFFFFF));
  m->setShaderSnippet(ShaderEntry::surface, "this is not glsl;");
  p.add(m);
  ::testing::internal::CaptureStderr();
  p.frame();
  const auto shot = p.frame();
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(near(Probe::at(shot, 32, 32), {255, 0, 255, 255}));
  EXPECT_EQ(p.renderer.programFailures(), 1u);
  const auto first = log.find("draws magenta");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(log.find("draws magenta", first + 1), std::string::npos);
  EXPECT_NE(log.find("   1: #version 330 core"), std::string::npos);
  EXPECT_NE(log.find("this is not glsl;"), std::string::npos);

  // A raw block of the wrong size fails the same way.
  Probe q;
  auto raw = rivok::testing::constantMaterial(colourFromHex(0xFFFFFF));
  raw->setShaderSnippet(ShaderEntry::surface,
                        "#pragma arguments\nvec4 lamps[2];\n#pragma body\n"
                        "_surface.diffuse = lamps[1];\n");
  raw->setValue("lamps", RawBlock{std::vector<std::uint8_t>(16)});
  q.add(raw);
  ::testing::internal::CaptureStderr();
  const auto rawShot = q.frame();
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(near(Probe::at(rawShot, 32, 32), {255, 0, 255, 255}));
}

TEST_F(ProbeTest, SnippetArgumentsUniformsAndBlocksReachTheShader) {
  Probe p;
  auto m = rivok::testing::constantMaterial(colourFromHex(0x000000));
  m->setShaderSnippet(ShaderEntry::surface,
                      "#pragma arguments\nfloat u_red;\nvec4 lamps[2];\n"
                      "#pragma varyings\nfloat v_green;\n"
                      "#pragma body\n_surface.diffuse = vec4(u_red, v_green, lamps[1].b, 1.0);\n");
  m->setShaderSnippet(ShaderEntry::geometry,
                      "#pragma varyings\nfloat v_green;\n#pragma body\nv_green = 0.5;\n");
  std::vector<std::uint8_t> bytes(32, 0);
  const float blue = 1.0f;
  std::memcpy(bytes.data() + 16 + 8, &blue, 4);
  m->setValue("lamps", RawBlock{bytes});
  m->setValue("u_red", 1.0f);
  p.add(m);
  EXPECT_TRUE(near(Probe::at(p.frame(), 32, 32), {255, srgbByte(0.5f), 255, 255}));
}

TEST_F(ProbeTest, OneTextureThroughTwoSamplerStates) {
  Probe p;
  // Left texel red, right texel blue; read at u = 0.375 with nearest
  // filtering on the left of the view and linear on the right.
  auto picture = Texture::rgba8(2, 1, {255, 0, 0, 255, 0, 0, 255, 255}, true, Texture::Mipmaps::none);
  auto m = rivok::testing::constantMaterial(Colour(1.0f));
  MaterialProperty prop;
  prop.contents = picture;
  m->setValue("wTex", prop);
  m->setShaderSnippet(
      ShaderEntry::surface,
      "#pragma arguments\nsampler2D wTex;\n"
      "#pragma sampler rvNear filter=nearest\n#pragma sampler rvLin filter=linear\n"
      "#pragma body\n"
      "vec2 at = vec2(0.375, 0.5);\n"
      "_surface.diffuse = _surface.diffuseTexcoord.x < 0.5 ? texture(sc_texture(wTex, rvNear), at)\n"
      "                                                    : texture(sc_texture(wTex, rvLin), at);\n");
  p.add(m, 0, 0, rivok::testing::quadGeometry(-1, -1, 1, 1));
  const auto shot = p.frame();
  EXPECT_TRUE(near(Probe::at(shot, 8, 32), {255, 0, 0, 255}));
  EXPECT_TRUE(near(Probe::at(shot, 56, 32), {srgbByte(0.75f), 0, srgbByte(0.25f), 255}));
}

TEST_F(ProbeTest, ReplacedPicturesAreUploadedAgain) {
  Probe p;
  auto picture = Texture::rgba8(1, 1, {255, 0, 0, 255}, true, Texture::Mipmaps::generated);
  auto m = rivok::testing::constantMaterial(Colour(1.0f));
  m->setDiffuseContents(picture);
  p.add(m);
  EXPECT_TRUE(near(Probe::at(p.frame(), 32, 32), {255, 0, 0, 255}));
  picture->replace({0, 255, 0, 255});
  EXPECT_TRUE(near(Probe::at(p.frame(), 32, 32), {0, 255, 0, 255}));
}

TEST_F(ProbeTest, PrepareCompletesOnceAlsoWhenTheRendererDies) {
  auto geometry = rivok::testing::quadGeometry(-1, -1, 1, 1);
  auto material = rivok::testing::constantMaterial(Colour(1.0f));
  material->setDiffuseContents(Texture::rgba8(64, 64, std::vector<std::uint8_t>(64 * 64 * 4, 200)));
  geometry->setMaterials({material});
  {
    Probe p;
    p.renderer.setUploadBudget(0);  // one job a frame still runs
    int calls = 0;
    bool result = false;
    p.renderer.prepare({geometry}, [&](bool ok) {
      ++calls;
      result = ok;
    });
    // The picture's mips are made on another thread: frames go on until then.
    for (int i = 0; i < 2000 && calls == 0; ++i) {
      p.frame();
      if (calls == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (int i = 0; i < 3; ++i) p.frame();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(result);
  }
  int calls = 0;
  bool result = true;
  {
    Probe p;
    p.frame();
    p.renderer.prepare({material}, [&](bool ok) {
      ++calls;
      result = ok;
    });
  }
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(result);
}

TEST_F(ProbeTest, ObjectsDroppedOffTheRenderThreadAreDeletedOnIt) {
  auto home = ResourceHome::make();
  home->setRenderThread(std::this_thread::get_id());
  GLObject buffer = GLObject::create(home, GLKind::buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer.name());
  const GLuint name = buffer.name();
  std::thread([moved = std::move(buffer)]() mutable { moved.reset(); }).join();
  EXPECT_EQ(home->pendingDeletions(), 1u);
  EXPECT_TRUE(glIsBuffer(name));
  home->collect();
  EXPECT_EQ(home->pendingDeletions(), 0u);
  EXPECT_FALSE(glIsBuffer(name));
}

TEST_F(ProbeTest, SamplesHdrAndRenderSize) {
  // A diagonal edge: with several samples some pixels come out between.
  auto edgePixels = [](int samples, bool hdr) {
    Probe p;
    p.renderer.setSampleCount(samples);
    if (hdr) p.camera->camera()->wantsHDR = true;
    auto g =
        Geometry::make({GeometrySource::vertices({{-1.2f, -1.2f, 0}, {1.2f, -1.2f, 0}, {1.2f, 1.0f, 0}})},
                       {GeometryElement::triangles({0, 1, 2})});
    p.add(rivok::testing::constantMaterial(colourFromHex(0xFFFFFF)), 0, 0, g);
    const auto shot = p.frame();
    int between = 0;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        const int v = Probe::at(shot, x, y)[0];
        if (v > 2 && v < 253) ++between;
      }
    }
    return std::pair{between, p.renderer.sampleCount()};
  };
  const auto [single, one] = edgePixels(1, false);
  EXPECT_EQ(one, 1);
  EXPECT_EQ(single, 0);
  const auto [multi, four] = edgePixels(4, false);
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  EXPECT_EQ(four, std::min(4, static_cast<int>(maxSamples)));
  if (four > 1) {
    EXPECT_GT(multi, 20);
  }
  EXPECT_GT(edgePixels(4, true).first, 20);

  // An HDR camera reads back the same background.
  Probe hdr;
  hdr.camera->camera()->wantsHDR = true;
  hdr.scene->setBackground(colourFromHex(0x0A0618));
  EXPECT_TRUE(near(Probe::at(hdr.frame(), 5, 5), {10, 6, 24, 255}));

  // Drawn at a quarter of the pixels, scaled up to the output.
  Probe small(64, 64);
  small.renderer.setRenderSize(32, 32);
  small.add(rivok::testing::constantMaterial(colourFromHex(0xFF0000)), 0, 0,
            rivok::testing::quadGeometry(-1.2f, -1.2f, 0.0f, 1.2f));
  const auto shot = small.frame();
  EXPECT_EQ(shot.width, 64);
  EXPECT_TRUE(near(Probe::at(shot, 4, 32), {255, 0, 0, 255}));
  EXPECT_TRUE(near(Probe::at(shot, 60, 32), {0, 0, 0, 255}));
}

TEST_F(ProbeTest, ParticlesCountsAndGpuTimes) {
  Probe p;
  p.add(rivok::testing::constantMaterial(colourFromHex(0x202020)), -1);
  p.add(rivok::testing::constantMaterial(colourFromHex(0x404040)), -2);
  auto system = ParticleSystem::make(3);
  system->birthRate = 200;
  system->particleLifeSpan = 5;
  system->particleSize = 0.3f;
  system->particleColour = colourFromHex(0xFF0000);
  system->blendMode = ParticleSystem::BlendMode::additive;
  auto emitter = Node::make();
  emitter->addParticleSystem(system);
  {
    SceneLock lock(*p.scene);
    p.scene->rootNode()->addChild(emitter);
  }
  p.renderer.setPlaying(true);
  Renderer::Snapshot shot;
  for (int i = 0; i < 8; ++i) shot = p.frame();
  glFinish();
  for (int i = 0; i < 4; ++i) shot = p.frame();
  EXPECT_GT(Probe::at(shot, 32, 32)[0], 0x40);
  EXPECT_EQ(p.renderer.stats().drawCalls, 3u);
  EXPECT_EQ(p.renderer.stats().triangles, 4u + 2u * system->liveCount());
  EXPECT_FALSE(p.renderer.deviceName().empty());
  const auto times = p.renderer.gpuTimes();
  EXPECT_FALSE(times.empty());
  for (double t : times) {
    EXPECT_GE(t, 0.0);
    EXPECT_LE(t, 1.0);
  }
}

TEST_F(ProbeTest, TheDelegateRunsAroundEveryFrameAndPlayingAdvancesTheScene) {
  struct Recorder : Renderer::Delegate {
    std::vector<std::string> calls;
    std::shared_ptr<Node> moved;
    bool lockHeld = false;
    void update(Renderer& renderer, double time) override {
      calls.push_back("update " + std::to_string(time));
      lockHeld = renderer.scene()->isLockedByThisThread();
      moved->setPosition({0, 0, 0});  // drawn in this very frame
    }
    void didRender(Renderer&, double time) override { calls.push_back("didRender " + std::to_string(time)); }
  };
  Probe p;
  Recorder recorder;
  recorder.moved = p.add(rivok::testing::constantMaterial(colourFromHex(0xFFFFFF)));
  {
    SceneLock lock(*p.scene);
    recorder.moved->setPosition({10, 0, 0});  // out of view until the delegate moves it
  }
  p.renderer.setDelegate(&recorder);
  p.renderer.render(1.0);
  EXPECT_TRUE(near(Probe::at(p.renderer.snapshot(), 32, 32), {255, 255, 255, 255}));
  EXPECT_TRUE(recorder.lockHeld);
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"update 1.000000", "didRender 1.000000"}));
  EXPECT_TRUE(std::isnan(p.scene->time()));  // not playing: the scene's clock stands
  p.renderer.setPlaying(true);
  p.renderer.render(2.0);
  EXPECT_EQ(p.scene->time(), 2.0);
  p.renderer.setDelegate(nullptr);
}

TEST_F(ProbeTest, AFrameLeavesTheSharedContextAsGLDefaultsHaveIt) {
  Probe p;
  auto m = rivok::testing::constantMaterial(colourFromHex(0x808080));
  m->setBlendMode(Material::BlendMode::add);
  m->setCullMode(Material::CullMode::front);
  p.add(m);
  p.frame();
  GLint program = -1, framebuffer = -1, depthMode = 0, vao = -1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
  glGetIntegerv(GL_CLIP_DEPTH_MODE, &depthMode);
  EXPECT_EQ(program, 0);
  EXPECT_EQ(framebuffer, 0);
  EXPECT_EQ(vao, 0);
  EXPECT_EQ(depthMode, GL_NEGATIVE_ONE_TO_ONE);
  for (GLenum cap : {GL_DEPTH_TEST, GL_CULL_FACE, GL_BLEND, GL_FRAMEBUFFER_SRGB}) {
    EXPECT_FALSE(glIsEnabled(cap)) << cap;
  }
}

TEST_F(ProbeTest, PictureArraysReachSnippetsSliceBySlice) {
  Probe p;
  // Two sRGB slices of 4 × 4 with mips: red, then blue.
  std::vector<std::uint8_t> texels;
  for (int slice = 0; slice < 2; ++slice) {
    for (int i = 0; i < 16; ++i) {
      texels.insert(texels.end(),
                    {std::uint8_t(slice == 0 ? 255 : 0), 0, std::uint8_t(slice == 1 ? 255 : 0), 255});
    }
  }
  auto array = Texture::make({.width = 4, .height = 4, .slices = 2, .isArray = true}, {texels});
  auto m = rivok::testing::constantMaterial(Colour(1.0f));
  MaterialProperty prop;
  prop.contents = array;
  prop.mip = Filter::linear;
  m->setValue("wKinds", prop);
  m->setShaderSnippet(ShaderEntry::surface,
                      "#pragma arguments\nsampler2DArray wKinds;\n#pragma body\n"
                      "float slice = _surface.diffuseTexcoord.x < 0.5 ? 0.0 : 1.0;\n"
                      "_surface.diffuse = textureLod(wKinds, vec3(0.5, 0.5, slice), 2.0);\n");
  p.add(m, 0, 0, rivok::testing::quadGeometry(-1, -1, 1, 1));
  const auto shot = p.frame();
  EXPECT_TRUE(near(Probe::at(shot, 8, 32), {255, 0, 0, 255}));
  EXPECT_TRUE(near(Probe::at(shot, 56, 32), {0, 0, 255, 255}));
}

}  // namespace
}  // namespace rivok::scene
