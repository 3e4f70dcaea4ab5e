// The GL renderer on a headless context (EGL; llvmpipe's threads held to two
// unless LP_NUM_THREADS says otherwise). Each subject runs beside a reference
// in the same run, so the ratios mean the same on any machine:
// - planning a frame of 5,000 nodes and 1,500 draws (time and allocations);
// - drawing 300 draws of 1,000 triangles (Blinn and constant, a sun, ambient
//   light and two omni lights) at 640 × 360 beside a bare loop over the same
//   buffers with one flat shader, and beside a bare clear;
// - uploading 64 MiB of vertices, and 16 pictures of 1024² with their CPU
//   mips, in MB/s beside memcpy;
// - the passes after the scene (deferred sun shadow, HDR chain, upscale),
//   each as the extra time of a frame that has it, in units of a full-screen
//   copy timed in the same run; and the one-cascade 1024² shadow map of the
//   300-draw scene beside that scene's own frame.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "RivokScene/Geometry.hpp"
#include "RivokScene/Light.hpp"
#include "RivokScene/Material.hpp"
#include "RivokScene/Node.hpp"
#include "RivokScene/Primitives.hpp"
#include "RivokScene/Scene.hpp"
#include "RivokScene/Texture.hpp"
#include "RivokSceneGL/FramePlan.hpp"
#include "RivokSceneGL/HeadlessContext.hpp"
#include "RivokSceneGL/MipChain.hpp"
#include "RivokSceneGL/Renderer.hpp"

namespace {
std::atomic<bool> countAllocations{false};
std::atomic<std::size_t> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  if (countAllocations.load(std::memory_order_relaxed)) allocations.fetch_add(1);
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

namespace {

using namespace rivok::scene;
using Clock = std::chrono::steady_clock;

bool haveContext(benchmark::State& state) {
  static const bool opened = [] {
    setenv("LP_NUM_THREADS", "2", 0);
    auto result = HeadlessContext::open();
    if (!result.context) return false;
    result.context.release();  // kept for the process
    return true;
  }();
  if (!opened) state.SkipWithError("no OpenGL context");
  return opened;
}

// A grid mesh of `triangles` triangles (an even count) with normals.
std::shared_ptr<Geometry> gridMesh(int triangles, float size) {
  const int quads = triangles / 2;
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(quads))));
  std::vector<Vec3> points, normals;
  std::vector<std::uint32_t> indices;
  for (int q = 0; q < quads; ++q) {
    const float x = static_cast<float>(q % side) / side * size - size / 2;
    const float y = static_cast<float>(q / side) / side * size - size / 2;
    const float d = size / side;
    const auto base = static_cast<std::uint32_t>(points.size());
    for (const Vec3& p : {Vec3(x, y, 0), Vec3(x + d, y, 0), Vec3(x + d, y + d, 0), Vec3(x, y + d, 0)}) {
      points.push_back(p);
      normals.push_back({0, 0, 1});
    }
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
  }
  return Geometry::make({GeometrySource::vertices(points), GeometrySource::normals(normals)},
                        {GeometryElement::triangles(indices)});
}

void BM_PlanFrame(benchmark::State& state) {
  auto scene = Scene::make();
  auto camera = Node::make();
  camera->setCamera(Camera::make());
  camera->camera()->zFar = 1000;
  camera->setPosition({0, 0, 50});
  auto geometry = gridMesh(2, 1);
  std::vector<std::shared_ptr<Material>> materials;
  for (int i = 0; i < 20; ++i) {
    auto m = Material::make();
    if (i % 5 == 0) m->setBlendMode(Material::BlendMode::add);
    materials.push_back(m);
  }
  {
    SceneLock lock(*scene);
    scene->rootNode()->addChild(camera);
    int drawn = 0;
    for (int g = 0; g < 50; ++g) {
      auto group = Node::make();
      scene->rootNode()->addChild(group);
      for (int i = 0; i < 99; ++i) {
        auto node = Node::make();
        if (drawn < 1500 && i % 3 == 0) {
          auto copy = geometry->copy();
          copy->setMaterials({materials[static_cast<std::size_t>(drawn) % materials.size()]});
          node->setGeometry(copy);
          ++drawn;
        }
        node->setPosition(
            {static_cast<float>(i % 10) - 5, static_cast<float>(g % 10) - 5, -static_cast<float>(g)});
        node->setRenderingOrder(i % 4);
        group->addChild(node);
      }
    }
  }
  FramePlanner planner;
  FramePlan plan;
  SceneLock lock(*scene);
  scene->capture(camera.get());
  planner.plan(*scene, camera.get(), Viewport{640, 360}, 0, plan);
  std::size_t allocated = 0;
  for (auto _ : state) {
    allocations = 0;
    countAllocations = true;
    planner.plan(*scene, camera.get(), Viewport{640, 360}, 0, plan);
    countAllocations = false;
    allocated += allocations;
    benchmark::DoNotOptimize(plan.order.data());
  }
  state.counters["draws"] = static_cast<double>(plan.draws.size());
  state.counters["allocations"] =
      benchmark::Counter(static_cast<double>(allocated), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PlanFrame)->Unit(benchmark::kMicrosecond);

GLuint compile(GLenum kind, const char* text) {
  const GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  return s;
}

void BM_Draw300(benchmark::State& state) {
  if (!haveContext(state)) return;
  constexpr int width = 640, height = 360, draws = 300, trianglesEach = 1000;
  auto scene = Scene::make();
  auto camera = Node::make();
  camera->setCamera(Camera::make());
  camera->camera()->zFar = 200;
  camera->setPosition({0, 0, 40});
  std::vector<std::shared_ptr<Geometry>> meshes;
  {
    SceneLock lock(*scene);
    scene->rootNode()->addChild(camera);
    for (int i = 0; i < draws; ++i) {
      auto g = gridMesh(trianglesEach, 2.5f);
      auto m = Material::make();
      m->setLightingModel(i % 2 == 0 ? Material::LightingModel::blinn : Material::LightingModel::constant);
      m->setDiffuseContents(colourFromHex(0x336699 + static_cast<unsigned>(i) * 0x010203u));
      m->setSpecularContents(colourFromHex(0x808080));
      g->setMaterials({m});
      auto node = Node::make(g);
      node->setPosition({static_cast<float>(i % 20) * 2.6f - 25, static_cast<float>(i / 20) * 2.6f - 19,
                         -static_cast<float>(i % 7)});
      scene->rootNode()->addChild(node);
      meshes.push_back(g);
    }
    auto add = [&](Light::Type type, Vec3 at) {
      auto n = Node::make();
      n->setLight(Light::make(type));
      n->setPosition(at);
      scene->rootNode()->addChild(n);
    };
    add(Light::Type::directional, {0, 10, 10});
    add(Light::Type::ambient, {0, 0, 0});
    add(Light::Type::omni, {-5, 0, 5});
    add(Light::Type::omni, {5, 0, 5});
  }
  Renderer renderer;
  renderer.setScene(scene);
  renderer.setPointOfView(camera);
  renderer.setOutputSize(width, height);
  renderer.render(0);
  glFinish();

  // The bare loop: the same vertices and indices, one flat shader.
  const char* vs =
      "#version 330 core\nlayout(location = 0) in vec3 p;\nuniform mat4 mvp;\n"
      "void main() { gl_Position = mvp * vec4(p, 1.0); }\n";
  const char* fs = "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(0.5, 0.6, 0.7, 1.0); }\n";
  const GLuint program = glCreateProgram();
  glAttachShader(program, compile(GL_VERTEX_SHADER, vs));
  glAttachShader(program, compile(GL_FRAGMENT_SHADER, fs));
  glLinkProgram(program);
  const GLint mvpAt = glGetUniformLocation(program, "mvp");
  std::vector<GLuint> vaos(draws), buffers(draws * 2);
  glGenVertexArrays(draws, vaos.data());
  glGenBuffers(draws * 2, buffers.data());
  std::vector<Mat4> mvps;
  const Mat4 viewProjection =
      camera->camera()->projectionTransform(width, height) * glm::inverse(camera->worldTransform());
  {
    SceneLock lock(*scene);
    int i = 0;
    for (const auto& child : scene->rootNode()->children()) {
      if (!child->geometry()) continue;
      const auto& g = child->geometry();
      glBindVertexArray(vaos[i]);
      const auto source = g->sources()[0];
      glBindBuffer(GL_ARRAY_BUFFER, buffers[i * 2]);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(source.data->size()), source.data->data(),
                   GL_STATIC_DRAW);
      glEnableVertexAttribArray(0);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
      const auto element = g->elements()[0];
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[i * 2 + 1]);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(element.indices->size()),
                   element.indices->data(), GL_STATIC_DRAW);
      mvps.push_back(viewProjection * child->worldTransform());
      ++i;
    }
  }
  GLuint fbo = 0, colour = 0, depth = 0;
  glGenFramebuffers(1, &fbo);
  glGenRenderbuffers(1, &colour);
  glGenRenderbuffers(1, &depth);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glBindRenderbuffer(GL_RENDERBUFFER, colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_SRGB8_ALPHA8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);

  auto bareClear = [&] {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, width, height);
    glClearColor(0.1f, 0.1f, 0.1f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  };
  auto bareLoop = [&] {
    bareClear();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glUseProgram(program);
    for (int i = 0; i < draws; ++i) {
      glUniformMatrix4fv(mvpAt, 1, GL_FALSE, &mvps[static_cast<std::size_t>(i)][0][0]);
      glBindVertexArray(vaos[static_cast<std::size_t>(i)]);
      glDrawElements(GL_TRIANGLES, trianglesEach * 3, GL_UNSIGNED_INT, nullptr);
    }
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  };

  Clock::duration rendererTime{}, bareTime{}, clearTime{};
  double time = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    renderer.render(time += 1.0 / 60);
    glFinish();
    auto t1 = Clock::now();
    bareLoop();
    glFinish();
    auto t2 = Clock::now();
    bareClear();
    glFinish();
    auto t3 = Clock::now();
    rendererTime += t1 - t0;
    bareTime += t2 - t1;
    clearTime += t3 - t2;
  }
  const double n = static_cast<double>(state.iterations());
  auto ms = [n](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count() / n; };
  state.counters["drawCalls"] = static_cast<double>(renderer.stats().drawCalls);
  state.counters["triangles"] = static_cast<double>(renderer.stats().triangles);
  state.counters["rendererMs"] = ms(rendererTime);
  state.counters["bareLoopMs"] = ms(bareTime);
  state.counters["clearMs"] = ms(clearTime);
  state.counters["ratio"] = ms(rendererTime) / ms(bareTime);
  state.SetLabel(renderer.deviceName());
  glDeleteFramebuffers(1, &fbo);
  glDeleteRenderbuffers(1, &colour);
  glDeleteRenderbuffers(1, &depth);
  glDeleteVertexArrays(draws, vaos.data());
  glDeleteBuffers(draws * 2, buffers.data());
  glDeleteProgram(program);
}
BENCHMARK(BM_Draw300)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_UploadVertices(benchmark::State& state) {
  if (!haveContext(state)) return;
  const std::size_t bytes = 64u << 20;
  std::vector<std::uint8_t> source(bytes, 7), target(bytes);
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  Clock::duration uploadTime{}, copyTime{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), source.data(), GL_STATIC_DRAW);
    glFinish();
    auto t1 = Clock::now();
    std::memcpy(target.data(), source.data(), bytes);
    benchmark::ClobberMemory();
    auto t2 = Clock::now();
    uploadTime += t1 - t0;
    copyTime += t2 - t1;
  }
  const double mb = static_cast<double>(bytes) * static_cast<double>(state.iterations()) / 1e6;
  state.counters["uploadMBps"] = mb / std::chrono::duration<double>(uploadTime).count();
  state.counters["memcpyMBps"] = mb / std::chrono::duration<double>(copyTime).count();
  glDeleteBuffers(1, &buffer);
}
BENCHMARK(BM_UploadVertices)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_UploadPictures(benchmark::State& state) {
  if (!haveContext(state)) return;
  constexpr int count = 16, size = 1024;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 31 % 251);
  const Texture::Description description{.width = size, .height = size};
  std::vector<GLuint> names(count);
  glGenTextures(count, names.data());
  std::vector<std::uint8_t> target(pixels.size());
  Clock::duration uploadTime{}, copyTime{};
  std::size_t uploaded = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int t = 0; t < count; ++t) {
      const MipChain chain = makeMipChain(description, {pixels});
      glBindTexture(GL_TEXTURE_2D, names[static_cast<std::size_t>(t)]);
      int w = size;
      for (std::size_t l = 0; l < chain.levels.size(); ++l) {
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(l), GL_SRGB8_ALPHA8, w, w, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, chain.levels[l].data());
        uploaded += chain.levels[l].size();
        w = std::max(1, w / 2);
      }
    }
    glFinish();
    auto t1 = Clock::now();
    for (int t = 0; t < count; ++t) std::memcpy(target.data(), pixels.data(), pixels.size());
    benchmark::ClobberMemory();
    auto t2 = Clock::now();
    uploadTime += t1 - t0;
    copyTime += t2 - t1;
  }
  const double copied = static_cast<double>(pixels.size()) * count * static_cast<double>(state.iterations());
  state.counters["mipsAndUploadMBps"] =
      static_cast<double>(uploaded) / 1e6 / std::chrono::duration<double>(uploadTime).count();
  state.counters["memcpyMBps"] = copied / 1e6 / std::chrono::duration<double>(copyTime).count();
  glDeleteTextures(count, names.data());
}
BENCHMARK(BM_UploadPictures)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

namespace {

// A full-screen copy at 640 × 360: one triangle sampling an RGBA8 picture
// into an RGBA8 target, the passes' unit.
struct CopyUnit {
  GLuint fbos[2] = {}, textures[2] = {}, program = 0, vao = 0;
  int width, height;
  CopyUnit(int w, int h) : width(w), height(h) {
    glGenFramebuffers(2, fbos);
    glGenTextures(2, textures);
    for (int i = 0; i < 2; ++i) {
      glBindTexture(GL_TEXTURE_2D, textures[i]);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
      glBindFramebuffer(GL_FRAMEBUFFER, fbos[i]);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[i], 0);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const char* vs =
        "#version 330 core\nout vec2 uv;\nvoid main() {\n"
        "  vec2 c = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);\n"
        "  uv = (c + 1.0) * 0.5;\n  gl_Position = vec4(c, 0.0, 1.0);\n}\n";
    const char* fs =
        "#version 330 core\nin vec2 uv;\nout vec4 c;\nuniform sampler2D t;\n"
        "void main() { c = texture(t, uv); }\n";
    program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, vs));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, fs));
    glLinkProgram(program);
    glGenVertexArrays(1, &vao);
  }
  ~CopyUnit() {
    glDeleteFramebuffers(2, fbos);
    glDeleteTextures(2, textures);
    glDeleteProgram(program);
    glDeleteVertexArrays(1, &vao);
  }
  void run() const {
    glBindFramebuffer(GL_FRAMEBUFFER, fbos[1]);
    glViewport(0, 0, width, height);
    glUseProgram(program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    glBindVertexArray(vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
};

double msOf(Clock::duration d, double n) {
  return std::chrono::duration<double, std::milli>(d).count() / n;
}

// A ground, a few boxes and a sun: small enough that the passes dominate.
struct PassScene {
  std::shared_ptr<Scene> scene = Scene::make();
  std::shared_ptr<Node> camera = Node::make();
  std::shared_ptr<Light> sun = Light::make(Light::Type::directional);
  Renderer renderer;
  double time = 0;

  PassScene(int renderWidth, int renderHeight) {
    camera->setCamera(Camera::make());
    camera->setPosition({0, 2, 8});
    auto ground = Node::make(PlaneGeometry::make(40, 40));
    ground->geometry()->setMaterials({Material::make()});
    ground->setEulerAngles({-1.5707964f, 0, 0});
    auto sunNode = Node::make();
    sunNode->setLight(sun);
    sunNode->setEulerAngles({-0.8f, 0.5f, 0});
    SceneLock lock(*scene);
    scene->rootNode()->addChild(camera);
    scene->rootNode()->addChild(ground);
    scene->rootNode()->addChild(sunNode);
    for (int i = 0; i < 5; ++i) {
      auto box = Node::make(BoxGeometry::make(1, 1, 1));
      box->geometry()->setMaterials({Material::make()});
      box->setPosition({static_cast<float>(i) * 1.5f - 3, 0.5f, 0});
      scene->rootNode()->addChild(box);
    }
    renderer.setScene(scene);
    renderer.setPointOfView(camera);
    renderer.setOutputSize(640, 360);
    renderer.setRenderSize(renderWidth, renderHeight);
  }
  void frame() {
    renderer.render(time += 1.0 / 60);
    glFinish();
  }
};

void BM_Passes(benchmark::State& state) {
  if (!haveContext(state)) return;
  CopyUnit copy(640, 360);
  PassScene bare(640, 360), shadowed(640, 360), hdr(640, 360), small(320, 180), upscaled(320, 180);
  {
    SceneLock lock(*shadowed.scene);
    shadowed.sun->castsShadow = true;
    // A tiny map: the map's own cost is BM_ShadowMap300's.
    shadowed.sun->shadowMapSize = 16;
    shadowed.sun->shadowSampleCount = 4;
    // Nothing casts: what is left is the pass itself (and a cleared map).
    for (const auto& child : shadowed.scene->rootNode()->children()) child->setCastsShadow(false);
  }
  {
    SceneLock lock(*hdr.scene);
    Camera& c = *hdr.camera->camera();
    c.wantsHDR = true;
    c.bloomIntensity = 0.8f;
    c.bloomThreshold = 0.8f;
    c.bloomBlurRadius = 12;
    c.saturation = 1.12f;
    c.contrast = 0.1f;
    c.vignettingIntensity = 0.6f;
    c.vignettingPower = 0.85f;
    c.colourFringeStrength = 0.6f;
    c.colourFringeIntensity = 0.4f;
    c.grainIntensity = 0.06f;
    c.grainScale = 1.2f;
    c.grainIsColoured = true;
  }
  small.renderer.setOutputSize(320, 180);
  for (PassScene* s : {&bare, &shadowed, &hdr, &small, &upscaled}) s->frame();
  copy.run();  // llvmpipe compiles a shader at its first draw
  glFinish();
  Clock::duration copyTime{}, bareTime{}, shadowTime{}, hdrTime{}, smallTime{}, upscaleTime{};
  auto timed = [](Clock::duration& sum, auto&& work) {
    const auto t0 = Clock::now();
    work();
    glFinish();
    sum += Clock::now() - t0;
  };
  for (auto _ : state) {
    timed(copyTime, [&] { copy.run(); });
    timed(bareTime, [&] { bare.frame(); });
    timed(shadowTime, [&] { shadowed.frame(); });
    timed(hdrTime, [&] { hdr.frame(); });
    timed(smallTime, [&] { small.frame(); });
    timed(upscaleTime, [&] { upscaled.frame(); });
  }
  const double n = static_cast<double>(state.iterations());
  const double unit = msOf(copyTime, n);
  state.counters["copyMs"] = unit;
  state.counters["deferredCopies"] = (msOf(shadowTime, n) - msOf(bareTime, n)) / unit;
  state.counters["hdrCopies"] = (msOf(hdrTime, n) - msOf(bareTime, n)) / unit;
  state.counters["upscaleCopies"] = (msOf(upscaleTime, n) - msOf(smallTime, n)) / unit;
}
BENCHMARK(BM_Passes)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_ShadowMap300(benchmark::State& state) {
  if (!haveContext(state)) return;
  auto build = [](bool shadows) {
    auto s = std::make_unique<PassScene>(640, 360);
    SceneLock lock(*s->scene);
    s->camera->setPosition({0, 0, 40});
    s->camera->setEulerAngles({0, 0, 0});
    s->camera->camera()->zFar = 200;
    for (int i = 0; i < 300; ++i) {
      auto g = gridMesh(1000, 2.5f);
      auto m = Material::make();
      m->setLightingModel(i % 2 == 0 ? Material::LightingModel::blinn : Material::LightingModel::constant);
      g->setMaterials({m});
      auto node = Node::make(g);
      node->setPosition({static_cast<float>(i % 20) * 2.6f - 25, static_cast<float>(i / 20) * 2.6f - 19,
                         -static_cast<float>(i % 7)});
      s->scene->rootNode()->addChild(node);
    }
    s->sun->castsShadow = shadows;
    s->sun->shadowMapSize = 1024;
    s->sun->shadowCascadeCount = 1;
    s->sun->shadowSampleCount = 1;
    s->sun->maximumShadowDistance = 200;
    return s;
  };
  auto plain = build(false), shadowed = build(true);
  plain->frame();
  shadowed->frame();
  Clock::duration plainTime{}, shadowTime{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    plain->frame();
    auto t1 = Clock::now();
    shadowed->frame();
    auto t2 = Clock::now();
    plainTime += t1 - t0;
    shadowTime += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["frameMs"] = msOf(plainTime, n);
  // The map (and the pass) against the scene's own draw time.
  state.counters["ratio"] = (msOf(shadowTime, n) - msOf(plainTime, n)) / msOf(plainTime, n);
}
BENCHMARK(BM_ShadowMap300)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
