#include "RivokSceneGL/Renderer.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>
#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>
#include <iostream>
#include <map>
#include <thread>
#include <tuple>
#include <unordered_map>

#include "RivokPlatform/Numeric/NumericCast.hpp"
#include "RivokScene/Geometry.hpp"
#include "RivokScene/Material.hpp"
#include "RivokScene/Node.hpp"
#include "RivokScene/Primitives.hpp"
#include "RivokScene/Scene.hpp"
#include "RivokScene/Texture.hpp"
#include "RivokSceneGL/GLPrograms.hpp"
#include "RivokSceneGL/MipChain.hpp"
#include "RivokSceneGL/ScreenPasses.hpp"
#include "RivokSceneGL/ShaderComposer.hpp"
#include "RivokSceneGL/ShadowFit.hpp"
#include "RivokSceneGL/UploadQueue.hpp"

namespace rivok::scene {
namespace {

template <class T, class U>
bool sameLiveObject(const std::weak_ptr<T>& weak, const std::shared_ptr<U>& strong) {
  return !weak.owner_before(strong) && !strong.owner_before(weak) && !weak.expired();
}

GLenum wrapOf(Wrap w) {
  switch (w) {
    case Wrap::repeat:
      return GL_REPEAT;
    case Wrap::mirror:
      return GL_MIRRORED_REPEAT;
    case Wrap::clamp:
      break;
  }
  return GL_CLAMP_TO_EDGE;
}

GLenum minFilterOf(const SamplerState& s) {
  const bool linear = s.minification != Filter::nearest;
  switch (s.mip) {
    case Filter::none:
      return linear ? GL_LINEAR : GL_NEAREST;
    case Filter::nearest:
      return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    case Filter::linear:
      return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  }
  return GL_LINEAR;
}

void formatOf(Texture::Format f, GLenum& internal, GLenum& type) {
  switch (f) {
    case Texture::Format::rgba8Srgb:
      internal = GL_SRGB8_ALPHA8;
      type = GL_UNSIGNED_BYTE;
      return;
    case Texture::Format::rgba8Linear:
      internal = GL_RGBA8;
      type = GL_UNSIGNED_BYTE;
      return;
    case Texture::Format::rgba16Float:
      internal = GL_RGBA16F;
      type = GL_HALF_FLOAT;
      return;
    case Texture::Format::rgba32Float:
      internal = GL_RGBA32F;
      type = GL_FLOAT;
      return;
  }
}

Vec4 propertyColour(const MaterialProperty& p, int which) {
  if (const auto c = p.colour()) {
    return Vec4(linearFromSrgb(c->r) * p.intensity, linearFromSrgb(c->g) * p.intensity,
                linearFromSrgb(c->b) * p.intensity, c->a);
  }
  if (p.texture()) return Vec4(p.intensity, p.intensity, p.intensity, 1.0f);
  // Nothing: the multiply property leaves colours alone, the others add nothing.
  return which == 3 ? Vec4(1.0f) : Vec4(0.0f, 0.0f, 0.0f, 1.0f);
}

void setZero(GLint location, const std::string& type) {
  static const float zeros[16] = {};
  if (type == "float")
    glUniform1f(location, 0);
  else if (type == "vec2")
    glUniform2fv(location, 1, zeros);
  else if (type == "vec3")
    glUniform3fv(location, 1, zeros);
  else if (type == "vec4")
    glUniform4fv(location, 1, zeros);
  else if (type == "mat4")
    glUniformMatrix4fv(location, 1, GL_FALSE, zeros);
  else if (type == "int" || type == "bool")
    glUniform1i(location, 0);
}

void setValue(GLint location, const std::string& type, const MaterialValue& value) {
  if (const auto* f = std::get_if<float>(&value)) {
    if (type == "int" || type == "bool")
      glUniform1i(location, static_cast<GLint>(*f));
    else
      glUniform1f(location, *f);
  } else if (const auto* v2 = std::get_if<Vec2>(&value)) {
    glUniform2fv(location, 1, glm::value_ptr(*v2));
  } else if (const auto* v3 = std::get_if<Vec3>(&value)) {
    glUniform3fv(location, 1, glm::value_ptr(*v3));
  } else if (const auto* v4 = std::get_if<Vec4>(&value)) {
    glUniform4fv(location, 1, glm::value_ptr(*v4));
  } else if (const auto* m = std::get_if<Mat4>(&value)) {
    glUniformMatrix4fv(location, 1, GL_FALSE, glm::value_ptr(*m));
  } else {
    setZero(location, type);
  }
}

}  // namespace

struct Renderer::State {
  // synchronize() already read the scene for the coming frame.
  bool synchronizedAhead = false;

  struct MeshEntry {
    struct Element {
      GLenum type = GL_UNSIGNED_INT;
      std::size_t offset = 0;
      GLsizei count = 0;
    };
    std::weak_ptr<Geometry> geometry;
    std::uint64_t version = 0;
    bool uploaded = false;
    GLObject vao;
    std::vector<GLObject> buffers;
    GLObject indices;
    std::vector<Element> elements;
    bool hasColours = false;
  };

  struct TextureEntry {
    std::weak_ptr<Texture> texture;
    bool uploaded = false;
    std::uint64_t uploadedVersion = 0;
    std::uint64_t chainVersion = 0;
    std::shared_future<MipChain> chain;
    GLObject name;
    GLenum target = GL_TEXTURE_2D;
    bool alphaKnown = false;
    bool hasAlpha = false;
  };

  struct MaterialEntry {
    std::weak_ptr<Material> material;
    std::uint64_t version = 0;
    ComposeInput input;
    /// By [fog][vertex colours]; made when first drawn so.
    GLProgram* programs[2][2] = {};
    /// The program arguments were laid out by (blocks are made once).
    GLProgram* any = nullptr;
    MaterialProperty properties[4];
    float shininess = 1;
    Material::BlendMode blendMode = Material::BlendMode::alpha;
    Material::CullMode cullMode = Material::CullMode::back;
    bool doubleSided = false;
    bool writesDepth = true;
    bool readsDepth = true;
    std::uint8_t colourMask = Material::ColourMask::all;
    std::map<std::string, MaterialValue> values;
    /// A uniform buffer per block argument, in argument order.
    std::vector<GLObject> blocks;
  };

  struct Targets {
    int width = 0, height = 0, outputWidth = 0, outputHeight = 0, samples = 0;
    bool hdr = false;
    GLObject drawFbo, colour, depth;
    GLObject resolveFbo, resolveTexture;
    GLObject outputFbo, outputTexture;
  };

  // Targets of the passes after the scene, each made when a frame first
  // needs it and dropped when frames stop needing it.
  struct ColourTarget {
    GLObject fbo, texture;
    int width = 0, height = 0;
    GLenum format = 0;
  };
  struct DepthTarget {
    GLObject fbo, texture;
    int width = 0, height = 0;
  };
  struct PassTargets {
    ColourTarget graded;              // HDR: the graded picture, sRGB
    std::vector<ColourTarget> bloom;  // halved, halved again, …
    ColourTarget blur;                // the blur's other half
    DepthTarget depthCopy;            // the opaque draws' depth, one sample
    ColourTarget mirror;              // a floor's mirror picture
    DepthTarget mirrorDepth;
  };
  struct ShadowMaps {
    GLObject texture;  // a depth array, one layer per cascade
    std::vector<GLObject> fbos;
    int size = 0, layers = 0;
  };

  struct Preparation {
    std::vector<std::shared_ptr<Geometry>> geometries;
    std::vector<std::shared_ptr<Material>> materials;
    std::vector<std::shared_ptr<Texture>> textures;
    std::function<void(bool)> completion;
    bool queued = false;
  };

  std::shared_ptr<ResourceHome> home;

  mutable std::mutex settings;
  std::shared_ptr<Scene> scene;
  std::shared_ptr<Node> pointOfView;
  int outputWidth = 64, outputHeight = 64, renderWidth = 0, renderHeight = 0;
  int samplesWished = 1;
  Delegate* delegate = nullptr;
  bool playing = false;
  std::size_t uploadBudget = 16u << 20;
  std::vector<std::shared_ptr<Preparation>> incoming;  // guarded by `settings`

  // Render thread only from here on.
  bool glReady = false;
  std::string device;
  bool clipControl = false;
  int maxSamples = 1;
  float maxAnisotropy = 1;
  std::unique_ptr<ProgramCache> programs;
  GLProgram* particles = nullptr;
  GLProgram* background = nullptr;
  GLObject emptyVao;
  std::unordered_map<const Geometry*, MeshEntry> meshes;
  std::unordered_map<const Texture*, TextureEntry> textures;
  std::unordered_map<const Material*, MaterialEntry> materials;
  std::map<std::tuple<int, int, int, int, int, float>, GLObject> samplers;
  GLObject white;
  Targets targets;
  PassTargets passTargets;
  ShadowMaps shadowMaps;
  GLProgram* upscaleProgram = nullptr;
  GLProgram* prefilterProgram = nullptr;
  GLProgram* downsampleProgram = nullptr;
  GLProgram* blurProgram = nullptr;
  GLProgram* gradeProgram = nullptr;
  GLProgram* shadowProgram = nullptr;
  GLProgram* floorMixProgram = nullptr;
  GLProgram* depthProgram = nullptr;
  GLint maxTextureSize = 1024;
  /// Bumped whenever the view or lights programs see change (each frame, and
  /// around the mirror and shadow-map passes).
  std::uint64_t uniformEpoch = 0;
  /// Set while drawing a mirror picture (winding flips, the clip plane is on)
  /// and a shadow map (no colour).
  bool mirrored = false;
  bool colourOff = false;
  Vec4 clipPlane{0.0f};
  /// The view and lights of the mirror and shadow-map passes.
  FramePlan passPlan;
  UploadQueue uploads;
  FramePlanner planner;
  std::vector<std::shared_ptr<Preparation>> active;
  std::uint64_t frame = 0;
  GLObject particleVao, particleVertices, particleIndices;
  std::size_t particleQuadCapacity = 0;
  Mat4 gpuProjection = identityMat4();
  Stats stats;
  std::atomic<int> samplesInUse{0};

  static constexpr int timerCount = 4;
  GLObject timers[timerCount];
  bool timerPending[timerCount] = {};
  int timerNext = 0;
  bool firstTimeSeen = false;
  std::vector<double> gpuTimes;

  // What was last set, so runs of alike draws change nothing (a software
  // rasteriser revalidates its pipeline on every change). Forgotten at the
  // start of each frame: whoever shares the context may change anything.
  enum class Blend : std::uint8_t { off, alpha, add, multiply, screen, over, unknown };
  struct Cache {
    GLuint program = ~0u;
    Blend blend = Blend::unknown;
    int depthMask = -1;
    GLenum depthFunc = 0;
    int cull = -1;
    GLenum frontFace = 0;
    int colourMask = -1;
    GLuint vao = ~0u;
    GLenum activeUnit = 0;
    GLuint textures[32] = {};
    GLuint samplers[32] = {};
    bool known[32] = {};
  } cache;
  void forgetState() { cache = Cache{}; }
  void useProgram(GLuint program) {
    if (cache.program != program) glUseProgram(cache.program = program);
  }
  void setBlend(Blend b) {
    if (cache.blend == b) return;
    if (b == Blend::off) {
      glDisable(GL_BLEND);
    } else {
      if (cache.blend == Blend::off || cache.blend == Blend::unknown) glEnable(GL_BLEND);
      switch (b) {
        case Blend::add:
          glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ONE);
          break;
        case Blend::multiply:
          glBlendFuncSeparate(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
          break;
        case Blend::screen:
          glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_COLOR, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
          break;
        case Blend::over:  // colour moves towards the source; alpha stays
          glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
          break;
        default:
          glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
          break;
      }
    }
    cache.blend = b;
  }
  void setDepth(bool write, GLenum func) {
    if (cache.depthMask != int(write)) glDepthMask((cache.depthMask = int(write)) ? GL_TRUE : GL_FALSE);
    if (cache.depthFunc != func) glDepthFunc(cache.depthFunc = func);
  }
  void setCull(int mode) {  // 0 none, 1 back, 2 front
    if (cache.cull == mode) return;
    if (mode == 0) {
      glDisable(GL_CULL_FACE);
    } else {
      if (cache.cull <= 0) glEnable(GL_CULL_FACE);
      glCullFace(mode == 2 ? GL_FRONT : GL_BACK);
    }
    cache.cull = mode;
  }
  void setFrontFace(GLenum face) {
    if (cache.frontFace != face) glFrontFace(cache.frontFace = face);
  }
  void setColourMask(int mask) {
    if (colourOff) mask = 0;
    if (cache.colourMask == mask) return;
    cache.colourMask = mask;
    glColorMask((mask & Material::ColourMask::red) != 0, (mask & Material::ColourMask::green) != 0,
                (mask & Material::ColourMask::blue) != 0, (mask & Material::ColourMask::alpha) != 0);
  }
  void bindVao(GLuint vao) {
    if (cache.vao != vao) glBindVertexArray(cache.vao = vao);
  }

  void initGL();
  GLuint sampler(const SamplerState& s);
  MaterialEntry& material(const std::shared_ptr<Material>& m);
  GLProgram& programFor(MaterialEntry& e, bool fog, bool colours);
  /// Whether the frame has fog (programs are made with or without it).
  bool fogOn = false;
  void ensureMesh(const std::shared_ptr<Geometry>& g, UploadQueue::Urgency urgency);
  void uploadMesh(const std::shared_ptr<Geometry>& g);
  void ensureTexture(const std::shared_ptr<Texture>& t, UploadQueue::Urgency urgency);
  void startChain(const std::shared_ptr<Texture>& t, TextureEntry& e);
  void uploadTexture(const std::shared_ptr<Texture>& t, UploadQueue::Urgency urgency);
  bool textureHasAlpha(const std::shared_ptr<Texture>& t);
  void ensureMaterialTextures(MaterialEntry& m, UploadQueue::Urgency urgency);
  void queuePreparation(Preparation& p);
  bool preparationReady(const Preparation& p);
  void ensureTargets(int width, int height, int outputWidth, int outputHeight, int samples, bool hdr);
  void bindTexture(int unit, const std::shared_ptr<Texture>& texture, const SamplerState& state);
  void setFrameUniforms(GLProgram& p, const FramePlan& plan);
  void drawElement(const FramePlan& plan, const PlannedDraw& d);
  void drawParticles(const FramePlan& plan, const PlannedDraw& d);
  void readTimers();
  void collectExpired();

  // Passes after the opaque draws and after the scene.
  GLProgram& screenProgram(GLProgram*& slot, ComposedProgram (*make)());
  void bindRawTexture(int unit, GLenum target, GLuint name);
  void drawScreen();
  void ensureColourTarget(ColourTarget& t, int width, int height, GLenum format);
  void ensureDepthTarget(DepthTarget& t, int width, int height);
  void drawMirror(const FramePlan& plan, const PlannedDraw& floorDraw, const FloorGeometry& floor, int width,
                  int height);
  void drawShadow(const FramePlan& plan, int width, int height);
  void dropShadow();
  GLuint gradePicture(const FramePlan& plan, int width, int height, int outputWidth);
  void upscale(GLuint source, int width, int height, int outputWidth, int outputHeight);
};

void Renderer::State::initGL() {
  glReady = true;
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  device = name != nullptr ? name : "";
  clipControl = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
  GLint samples = 1;
  glGetIntegerv(GL_MAX_SAMPLES, &samples);
  maxSamples = std::max(1, static_cast<int>(samples));
  if (epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic") ||
      epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic")) {
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &maxAnisotropy);
  }
  programs = std::make_unique<ProgramCache>(home);
  particles = &programs->get(particleProgram());
  background = &programs->get(backgroundProgram());
  emptyVao = GLObject::create(home, GLKind::vertexArray);

  white = GLObject::create(home, GLKind::texture);
  glBindTexture(GL_TEXTURE_2D, white.name());
  const std::uint8_t texel[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);

  particleVao = GLObject::create(home, GLKind::vertexArray);
  particleVertices = GLObject::create(home, GLKind::buffer);
  particleIndices = GLObject::create(home, GLKind::buffer);
  glBindVertexArray(particleVao.name());
  glBindBuffer(GL_ARRAY_BUFFER, particleVertices.name());
  const auto stride = static_cast<GLsizei>(sizeof(ParticleVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(ParticleVertex, position)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(ParticleVertex, colour)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(ParticleVertex, texcoord)));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, particleIndices.name());
  glBindVertexArray(0);

  for (auto& t : timers) t = GLObject::create(home, GLKind::query);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
}

GLuint Renderer::State::sampler(const SamplerState& s) {
  const auto key =
      std::make_tuple(static_cast<int>(s.wrapS), static_cast<int>(s.wrapT), static_cast<int>(s.minification),
                      static_cast<int>(s.magnification), static_cast<int>(s.mip), s.maxAnisotropy);
  auto& slot = samplers[key];
  if (!slot) {
    slot = GLObject::create(home, GLKind::sampler);
    const GLuint n = slot.name();
    glSamplerParameteri(n, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrapOf(s.wrapS)));
    glSamplerParameteri(n, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrapOf(s.wrapT)));
    glSamplerParameteri(n, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilterOf(s)));
    glSamplerParameteri(n, GL_TEXTURE_MAG_FILTER,
                        s.magnification == Filter::nearest ? GL_NEAREST : GL_LINEAR);
    if (maxAnisotropy > 1 && s.maxAnisotropy > 1) {
      glSamplerParameterf(n, GL_TEXTURE_MAX_ANISOTROPY, std::min(s.maxAnisotropy, maxAnisotropy));
    }
  }
  return slot.name();
}

Renderer::State::MaterialEntry& Renderer::State::material(const std::shared_ptr<Material>& m) {
  MaterialEntry& e = materials[m.get()];
  const std::uint64_t version = m->version();
  if (sameLiveObject(e.material, m) && e.version == version) return e;
  e = MaterialEntry{};
  e.material = m;
  e.version = version;
  e.properties[0] = m->diffuse();
  e.properties[1] = m->specular();
  e.properties[2] = m->emission();
  e.properties[3] = m->multiply();
  e.shininess = m->shininess();
  e.blendMode = m->blendMode();
  e.cullMode = m->cullMode();
  e.doubleSided = m->isDoubleSided();
  e.writesDepth = m->writesToDepthBuffer();
  e.readsDepth = m->readsFromDepthBuffer();
  e.colourMask = m->colourBufferWriteMask();
  e.values = m->values();
  ComposeInput input;
  input.lightingModel = m->lightingModel();
  input.snippets = m->shaderSnippets();
  for (int i = 0; i < 4; ++i) {
    if (e.properties[i].texture()) input.texturedProperties |= static_cast<std::uint8_t>(1u << i);
  }
  for (const auto& [key, value] : e.values) {
    if (const auto* raw = std::get_if<RawBlock>(&value)) input.rawBlockSizes[key] = raw->bytes.size();
  }
  e.input = std::move(input);
  return e;
}

GLProgram& Renderer::State::programFor(MaterialEntry& e, bool fog, bool colours) {
  GLProgram*& slot = e.programs[fog ? 1 : 0][colours ? 1 : 0];
  if (slot != nullptr) return *slot;
  ComposeInput input = e.input;
  input.fog = fog;
  input.vertexColours = colours;
  slot = &programs->get(composeProgram(input));
  if (e.any == nullptr) {
    e.any = slot;
    for (const ShaderArgument& a : slot->composed.arguments) {
      if (a.kind != ShaderArgument::Kind::block) continue;
      GLObject buffer = GLObject::create(home, GLKind::buffer);
      const auto it = e.values.find(a.name);
      if (it != e.values.end()) {
        if (const auto* raw = std::get_if<RawBlock>(&it->second)) {
          glBindBuffer(GL_UNIFORM_BUFFER, buffer.name());
          glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(raw->bytes.size()), raw->bytes.data(),
                       GL_STATIC_DRAW);
        }
      }
      e.blocks.push_back(std::move(buffer));
    }
  }
  return *slot;
}

void Renderer::State::ensureMesh(const std::shared_ptr<Geometry>& g, UploadQueue::Urgency urgency) {
  MeshEntry& e = meshes[g.get()];
  if (sameLiveObject(e.geometry, g) && e.uploaded && e.version == g->meshVersion()) return;
  std::size_t bytes = 0;
  for (const GeometrySource& s : g->sources()) bytes += s.data ? s.data->size() : 0;
  std::weak_ptr<Geometry> weak = g;
  uploads.push({g.get(), bytes, urgency, [this, weak] {
                  if (auto live = weak.lock()) uploadMesh(live);
                }});
}

void Renderer::State::uploadMesh(const std::shared_ptr<Geometry>& g) {
  MeshEntry& e = meshes[g.get()];
  const std::uint64_t version = g->meshVersion();
  if (sameLiveObject(e.geometry, g) && e.uploaded && e.version == version) return;
  e = MeshEntry{};
  e.geometry = g;
  e.version = version;
  e.vao = GLObject::create(home, GLKind::vertexArray);
  glBindVertexArray(e.vao.name());
  const std::vector<GeometrySource> sources = g->sources();
  std::vector<std::pair<const void*, GLuint>> uploaded;
  bool located[6] = {};
  for (const GeometrySource& s : sources) {
    if (!s.data) continue;
    int location = -1;
    switch (s.semantic) {
      case GeometrySource::Semantic::vertex:
        location = 0;
        break;
      case GeometrySource::Semantic::normal:
        location = 1;
        break;
      case GeometrySource::Semantic::colour:
        location = 2;
        break;
      case GeometrySource::Semantic::texcoord:
        location = s.channel == 1 ? 4 : 3;
        break;
      case GeometrySource::Semantic::tangent:
        location = 5;
        break;
    }
    if (location < 0 || located[location]) continue;
    located[location] = true;
    if (location == 2) e.hasColours = true;
    GLuint buffer = 0;
    for (const auto& [data, name] : uploaded) {
      if (data == s.data.get()) buffer = name;
    }
    if (buffer == 0) {
      GLObject made = GLObject::create(home, GLKind::buffer);
      buffer = made.name();
      glBindBuffer(GL_ARRAY_BUFFER, buffer);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.data->size()), s.data->data(), GL_STATIC_DRAW);
      uploaded.emplace_back(s.data.get(), buffer);
      e.buffers.push_back(std::move(made));
    }
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glEnableVertexAttribArray(static_cast<GLuint>(location));
    glVertexAttribPointer(static_cast<GLuint>(location), s.componentsPerVector,
                          s.component == GeometrySource::Component::float32 ? GL_FLOAT : GL_HALF_FLOAT,
                          GL_FALSE, static_cast<GLsizei>(s.stride()), reinterpret_cast<void*>(s.dataOffset));
  }
  std::vector<std::uint8_t> indices;
  for (const GeometryElement& element : g->elements()) {
    MeshEntry::Element out;
    out.type = element.bytesPerIndex == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    out.count = static_cast<GLsizei>(element.indexCount());
    while (indices.size() % 4 != 0) indices.push_back(0);
    out.offset = indices.size();
    if (element.indices) {
      const std::size_t bytes = element.indexCount() * static_cast<std::size_t>(element.bytesPerIndex);
      indices.insert(
          indices.end(), element.indices->begin(),
          element.indices->begin() + static_cast<std::ptrdiff_t>(std::min(bytes, element.indices->size())));
    }
    e.elements.push_back(out);
  }
  e.indices = GLObject::create(home, GLKind::buffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, e.indices.name());
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size()), indices.data(),
               GL_STATIC_DRAW);
  glBindVertexArray(0);
  e.uploaded = true;
}

void Renderer::State::startChain(const std::shared_ptr<Texture>& t, TextureEntry& e) {
  const std::uint64_t version = t->version();
  if (e.chain.valid() && e.chainVersion == version) return;
  e.chainVersion = version;
  // Mip levels are made off the render thread.
  e.chain =
      std::async(std::launch::async, [t] { return makeMipChain(t->description(), t->levels()); }).share();
}

void Renderer::State::ensureTexture(const std::shared_ptr<Texture>& t, UploadQueue::Urgency urgency) {
  TextureEntry& e = textures[t.get()];
  if (!sameLiveObject(e.texture, t)) {
    e = TextureEntry{};
    e.texture = t;
  }
  const std::uint64_t version = t->version();
  if (e.uploaded && e.uploadedVersion == version) return;
  startChain(t, e);
  std::weak_ptr<Texture> weak = t;
  uploads.push({t.get(), t->byteSize(), urgency, [this, weak, urgency] {
                  if (auto live = weak.lock()) uploadTexture(live, urgency);
                }});
}

void Renderer::State::uploadTexture(const std::shared_ptr<Texture>& t, UploadQueue::Urgency urgency) {
  TextureEntry& e = textures[t.get()];
  if (!e.chain.valid()) return;
  if (urgency == UploadQueue::Urgency::prepare &&
      e.chain.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    // Still being made: try again next frame.
    std::weak_ptr<Texture> weak = t;
    uploads.push({t.get(), t->byteSize(), urgency, [this, weak, urgency] {
                    if (auto live = weak.lock()) uploadTexture(live, urgency);
                  }});
    return;
  }
  const MipChain& chain = e.chain.get();
  const Texture::Description& d = t->description();
  GLenum internal = GL_SRGB8_ALPHA8, type = GL_UNSIGNED_BYTE;
  formatOf(d.format, internal, type);
  e.target = d.isArray ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
  const bool fresh = !e.name;
  if (fresh) e.name = GLObject::create(home, GLKind::texture);
  glBindTexture(e.target, e.name.name());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  int w = d.width, h = d.height;
  for (std::size_t level = 0; level < chain.levels.size(); ++level) {
    const auto l = static_cast<GLint>(level);
    const void* data = chain.levels[level].data();
    if (d.isArray) {
      if (fresh)
        glTexImage3D(e.target, l, static_cast<GLint>(internal), w, h, d.slices, 0, GL_RGBA, type, data);
      else
        glTexSubImage3D(e.target, l, 0, 0, 0, w, h, d.slices, GL_RGBA, type, data);
    } else {
      if (fresh)
        glTexImage2D(e.target, l, static_cast<GLint>(internal), w, h, 0, GL_RGBA, type, data);
      else
        glTexSubImage2D(e.target, l, 0, 0, w, h, GL_RGBA, type, data);
    }
    w = std::max(1, w / 2);
    h = std::max(1, h / 2);
  }
  glTexParameteri(e.target, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(e.target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(chain.levels.size()) - 1);
  e.uploaded = true;
  e.uploadedVersion = e.chainVersion;
  e.alphaKnown = true;
  e.hasAlpha = chain.hasAlpha;
  e.chain = {};
}

bool Renderer::State::textureHasAlpha(const std::shared_ptr<Texture>& t) {
  TextureEntry& e = textures[t.get()];
  if (!sameLiveObject(e.texture, t)) {
    e = TextureEntry{};
    e.texture = t;
  }
  if (e.alphaKnown && e.uploadedVersion == t->version()) return e.hasAlpha;
  // Unknown yet: its mips, made anyway before it is drawn, tell.
  startChain(t, e);
  return e.chain.get().hasAlpha;
}

void Renderer::State::ensureMaterialTextures(MaterialEntry& m, UploadQueue::Urgency urgency) {
  for (const MaterialProperty& p : m.properties) {
    if (auto t = p.texture()) ensureTexture(t, urgency);
  }
  for (const auto& [key, value] : m.values) {
    if (const auto* p = std::get_if<MaterialProperty>(&value)) {
      if (auto t = p->texture()) ensureTexture(t, urgency);
    }
  }
}

void Renderer::State::queuePreparation(Preparation& p) {
  for (const auto& g : p.geometries) ensureMesh(g, UploadQueue::Urgency::prepare);
  for (const auto& t : p.textures) ensureTexture(t, UploadQueue::Urgency::prepare);
  for (const auto& m : p.materials) {
    std::weak_ptr<Material> weak = m;
    uploads.push({m.get(), 0, UploadQueue::Urgency::prepare, [this, weak] {
                    // Linked as a geometry with vertex colours would draw it.
                    if (auto live = weak.lock()) programFor(material(live), fogOn, true);
                  }});
  }
  p.queued = true;
}

bool Renderer::State::preparationReady(const Preparation& p) {
  for (const auto& g : p.geometries) {
    const auto it = meshes.find(g.get());
    if (it == meshes.end() || !it->second.uploaded || it->second.version != g->meshVersion()) return false;
  }
  for (const auto& t : p.textures) {
    const auto it = textures.find(t.get());
    if (it == textures.end() || !it->second.uploaded || it->second.uploadedVersion != t->version())
      return false;
  }
  for (const auto& m : p.materials) {
    const auto it = materials.find(m.get());
    if (it == materials.end() || it->second.any == nullptr || it->second.version != m->version())
      return false;
  }
  return true;
}

void Renderer::State::ensureTargets(int width, int height, int outW, int outH, int samples, bool hdr) {
  Targets& t = targets;
  if (t.width == width && t.height == height && t.outputWidth == outW && t.outputHeight == outH &&
      t.hdr == hdr && t.samples == samples && t.drawFbo) {
    return;
  }
  t = Targets{};
  t.width = width;
  t.height = height;
  t.outputWidth = outW;
  t.outputHeight = outH;
  t.hdr = hdr;
  const GLenum colourFormat = hdr ? GL_RGBA16F : GL_SRGB8_ALPHA8;
  const GLenum depthFormat = clipControl ? GL_DEPTH_COMPONENT32F : GL_DEPTH_COMPONENT24;
  // Fewer samples when the driver refuses a format at this count.
  for (int s = samples; s >= 1; s /= 2) {
    t.drawFbo = GLObject::create(home, GLKind::framebuffer);
    t.colour = GLObject::create(home, GLKind::renderbuffer);
    t.depth = GLObject::create(home, GLKind::renderbuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, t.drawFbo.name());
    glBindRenderbuffer(GL_RENDERBUFFER, t.colour.name());
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, s > 1 ? s : 0, colourFormat, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.colour.name());
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth.name());
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, s > 1 ? s : 0, depthFormat, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth.name());
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
      t.samples = s;
      break;
    }
  }
  auto makeColourTarget = [&](GLObject& fbo, GLObject& texture, int w, int h, GLenum format) {
    texture = GLObject::create(home, GLKind::texture);
    glBindTexture(GL_TEXTURE_2D, texture.name());
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), w, h, 0, GL_RGBA,
                 format == GL_RGBA16F ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    fbo = GLObject::create(home, GLKind::framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo.name());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.name(), 0);
  };
  makeColourTarget(t.resolveFbo, t.resolveTexture, width, height, colourFormat);
  // The output is always sRGB: an HDR picture is graded and encoded first.
  if (outW != width || outH != height)
    makeColourTarget(t.outputFbo, t.outputTexture, outW, outH, GL_SRGB8_ALPHA8);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  samplesInUse = t.samples;
}

void Renderer::State::bindTexture(int unit, const std::shared_ptr<Texture>& texture,
                                  const SamplerState& state) {
  GLenum target = GL_TEXTURE_2D;
  GLuint name = white.name();
  if (texture) {
    const auto it = textures.find(texture.get());
    if (it != textures.end() && it->second.uploaded) {
      target = it->second.target;
      name = it->second.name.name();
    }
  }
  const GLuint samplerName = sampler(state);
  const auto u = static_cast<std::size_t>(unit);
  if (u < 32 && cache.known[u] && cache.textures[u] == name && cache.samplers[u] == samplerName) return;
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  glBindTexture(target, name);
  glBindSampler(static_cast<GLuint>(unit), samplerName);
  if (u < 32) {
    cache.known[u] = true;
    cache.textures[u] = name;
    cache.samplers[u] = samplerName;
  }
}

void Renderer::State::setFrameUniforms(GLProgram& p, const FramePlan& plan) {
  if (p.frameSet == uniformEpoch) return;
  p.frameSet = uniformEpoch;
  const Mat4 inverseView = glm::inverse(plan.view);
  const Mat4 viewProjection = gpuProjection * plan.view;
  const Mat4 inverseProjection = glm::inverse(gpuProjection);
  glUniform1f(p.frame.time, static_cast<float>(plan.time));
  glUniformMatrix4fv(p.frame.view, 1, GL_FALSE, glm::value_ptr(plan.view));
  glUniformMatrix4fv(p.frame.inverseView, 1, GL_FALSE, glm::value_ptr(inverseView));
  glUniformMatrix4fv(p.frame.projection, 1, GL_FALSE, glm::value_ptr(gpuProjection));
  glUniformMatrix4fv(p.frame.inverseProjection, 1, GL_FALSE, glm::value_ptr(inverseProjection));
  glUniformMatrix4fv(p.frame.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  const bool fogOn = plan.fogColour.a > 0 && plan.fog.endDistance > plan.fog.startDistance;
  glUniform4f(p.fog, plan.fog.startDistance, plan.fog.endDistance, plan.fog.densityExponent,
              fogOn ? 1.0f : 0.0f);
  glUniform4fv(p.fogColour, 1, glm::value_ptr(plan.fogColour));
  glUniform3fv(p.ambient, 1, glm::value_ptr(plan.ambient));
  glUniform4fv(p.clipPlane, 1, glm::value_ptr(clipPlane));
  glUniform1i(p.lightCount, static_cast<GLint>(plan.lights.size()));
  for (std::size_t i = 0; i < plan.lights.size() && i < static_cast<std::size_t>(maxLights); ++i) {
    const PlannedLight& l = plan.lights[i];
    const float type = l.type == Light::Type::directional ? 1.0f : l.type == Light::Type::spot ? 3.0f : 2.0f;
    glUniform4f(p.lights[i].colour, l.colour.r, l.colour.g, l.colour.b, type);
    glUniform4f(p.lights[i].position, l.position.x, l.position.y, l.position.z, 1.0f);
    glUniform4f(p.lights[i].direction, l.direction.x, l.direction.y, l.direction.z, 0.0f);
    glUniform4f(p.lights[i].attenuation, l.attenuationStart, l.attenuationEnd, l.attenuationFalloff, 0.0f);
    glUniform4f(p.lights[i].spot, l.spotInnerCos, l.spotOuterCos, 0.0f, 0.0f);
  }
}

void Renderer::State::drawElement(const FramePlan& plan, const PlannedDraw& d) {
  const auto meshIt = meshes.find(d.geometry.get());
  if (meshIt == meshes.end() || !meshIt->second.uploaded || d.element >= meshIt->second.elements.size())
    return;
  const MeshEntry& mesh = meshIt->second;
  MaterialEntry& m = material(d.material);
  GLProgram& p = programFor(m, fogOn, mesh.hasColours);
  useProgram(p.program.name());
  setFrameUniforms(p, plan);

  const Mat4 modelView = plan.view * d.world;
  const Mat4 normal = glm::transpose(glm::inverse(modelView));
  const Mat4 inverseModel = glm::inverse(d.world);
  const Mat4 mvp = gpuProjection * modelView;
  glUniformMatrix4fv(p.node.model, 1, GL_FALSE, glm::value_ptr(d.world));
  glUniformMatrix4fv(p.node.inverseModel, 1, GL_FALSE, glm::value_ptr(inverseModel));
  glUniformMatrix4fv(p.node.modelView, 1, GL_FALSE, glm::value_ptr(modelView));
  glUniformMatrix4fv(p.node.normal, 1, GL_FALSE, glm::value_ptr(normal));
  glUniformMatrix4fv(p.node.modelViewProjection, 1, GL_FALSE, glm::value_ptr(mvp));
  glUniform1f(p.node.opacity, d.opacity);

  const bool sameMaterial =
      p.lastMaterial == &m && p.lastMaterialVersion == m.version && p.lastMaterialFrame == frame;
  if (!sameMaterial) {
    p.lastMaterial = &m;
    p.lastMaterialVersion = m.version;
    p.lastMaterialFrame = frame;
    for (int i = 0; i < 4; ++i) {
      const MaterialProperty& prop = m.properties[i];
      const Vec4 colour = propertyColour(prop, i);
      glUniform4fv(p.properties[i].colour, 1, glm::value_ptr(colour));
      glUniformMatrix4fv(p.properties[i].transform, 1, GL_FALSE, glm::value_ptr(prop.contentsTransform));
      glUniform1i(p.properties[i].channel, prop.mappingChannel == 1 ? 1 : 0);
      const auto texture = prop.texture();
      glUniform1i(p.properties[i].premultiplied, texture && texture->description().premultiplied ? 1 : 0);
    }
    glUniform1f(p.shininess, m.shininess);
    const auto& arguments = p.composed.arguments;
    std::size_t block = 0;
    for (std::size_t i = 0; i < arguments.size() && i < p.arguments.size(); ++i) {
      const ShaderArgument& a = arguments[i];
      if (a.kind == ShaderArgument::Kind::block) {
        if (p.arguments[i] > 0 && block < m.blocks.size()) {
          glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(p.arguments[i]), m.blocks[block].name());
        }
        ++block;
      } else if (a.kind == ShaderArgument::Kind::uniform && p.arguments[i] >= 0) {
        const auto it = m.values.find(a.name);
        if (it == m.values.end())
          setZero(p.arguments[i], a.type);
        else
          setValue(p.arguments[i], a.type, it->second);
      }
    }
  }
  for (int i = 0; i < 4; ++i) {
    bindTexture(i, m.properties[i].texture(), samplerStateOf(m.properties[i]));
  }
  for (const ProgramSampler& s : p.composed.samplers) {
    std::shared_ptr<Texture> texture;
    SamplerState state;
    const auto it = m.values.find(s.texture);
    if (it != m.values.end()) {
      if (const auto* prop = std::get_if<MaterialProperty>(&it->second)) {
        texture = prop->texture();
        state = samplerStateOf(*prop);
      }
    }
    if (s.state) {
      const auto named = p.composed.samplerStates.find(*s.state);
      if (named != p.composed.samplerStates.end()) state = named->second;
    }
    bindTexture(s.unit, texture, state);
  }

  // Blending with premultiplied colour.
  if (!d.blended || m.blendMode == Material::BlendMode::replace)
    setBlend(Blend::off);
  else if (m.blendMode == Material::BlendMode::add)
    setBlend(Blend::add);
  else if (m.blendMode == Material::BlendMode::multiply)
    setBlend(Blend::multiply);
  else
    setBlend(Blend::alpha);
  setDepth(m.writesDepth, !m.readsDepth ? GL_ALWAYS : clipControl ? GL_GEQUAL : GL_LEQUAL);
  setCull(m.doubleSided ? 0 : m.cullMode == Material::CullMode::front ? 2 : 1);
  // A mirrored transform turns the winding round.
  setFrontFace((glm::determinant(Mat4(d.world)) < 0) != mirrored ? GL_CW : GL_CCW);
  setColourMask(m.colourMask);

  bindVao(mesh.vao.name());
  const MeshEntry::Element& e = mesh.elements[d.element];
  glDrawElements(GL_TRIANGLES, e.count, e.type, reinterpret_cast<void*>(e.offset));
  ++stats.drawCalls;
  stats.triangles += static_cast<std::size_t>(e.count) / 3;
}

void Renderer::State::drawParticles(const FramePlan& plan, const PlannedDraw& d) {
  GLProgram& p = *particles;
  useProgram(p.program.name());
  setFrameUniforms(p, plan);
  SamplerState state;
  state.mip = Filter::linear;
  bindTexture(0, d.particleImage, state);
  glUniform1i(p.imagePremultiplied, d.particleImage && d.particleImage->description().premultiplied ? 1 : 0);
  switch (d.particleBlend) {
    case ParticleSystem::BlendMode::replace:
      setBlend(Blend::off);
      break;
    case ParticleSystem::BlendMode::additive:
      setBlend(Blend::add);
      break;
    case ParticleSystem::BlendMode::multiply:
      setBlend(Blend::multiply);
      break;
    case ParticleSystem::BlendMode::screen:
      setBlend(Blend::screen);
      break;
    case ParticleSystem::BlendMode::alpha:
      setBlend(Blend::alpha);
      break;
  }
  setDepth(d.particleBlend == ParticleSystem::BlendMode::replace, clipControl ? GL_GEQUAL : GL_LEQUAL);
  setCull(0);
  setColourMask(Material::ColourMask::all);
  bindVao(particleVao.name());
  const std::size_t quads = d.vertexCount / 4;
  const std::size_t firstQuad = d.firstVertex / 4;
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_INT,
                 reinterpret_cast<void*>(firstQuad * 6 * sizeof(std::uint32_t)));
  ++stats.drawCalls;
  stats.triangles += quads * 2;
}

void Renderer::State::readTimers() {
  for (int i = 0; i < timerCount; ++i) {
    if (!timerPending[i]) continue;
    GLint available = 0;
    glGetQueryObjectiv(timers[i].name(), GL_QUERY_RESULT_AVAILABLE, &available);
    if (!available) continue;
    GLuint64 ns = 0;
    glGetQueryObjectui64v(timers[i].name(), GL_QUERY_RESULT, &ns);
    timerPending[i] = false;
    if (!firstTimeSeen) {
      firstTimeSeen = true;  // the first answer can be garbage
      continue;
    }
    if (ns > 1000000000ull) continue;
    gpuTimes.push_back(static_cast<double>(ns) * 1e-9);
    if (gpuTimes.size() > 120) gpuTimes.erase(gpuTimes.begin());
  }
}

void Renderer::State::collectExpired() {
  for (auto it = meshes.begin(); it != meshes.end();) {
    it = it->second.geometry.expired() ? meshes.erase(it) : std::next(it);
  }
  for (auto it = textures.begin(); it != textures.end();) {
    it = it->second.texture.expired() ? textures.erase(it) : std::next(it);
  }
  for (auto it = materials.begin(); it != materials.end();) {
    it = it->second.material.expired() ? materials.erase(it) : std::next(it);
  }
}

GLProgram& Renderer::State::screenProgram(GLProgram*& slot, ComposedProgram (*make)()) {
  if (slot == nullptr) slot = &programs->get(make());
  return *slot;
}

void Renderer::State::bindRawTexture(int unit, GLenum target, GLuint name) {
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  glBindTexture(target, name);
  glBindSampler(static_cast<GLuint>(unit), 0);
  const auto u = static_cast<std::size_t>(unit);
  cache.known[u] = true;
  cache.textures[u] = name;
  cache.samplers[u] = 0;
}

void Renderer::State::drawScreen() {
  setBlend(Blend::off);
  setDepth(false, GL_ALWAYS);
  setCull(0);
  setColourMask(Material::ColourMask::all);
  bindVao(emptyVao.name());
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

void Renderer::State::ensureColourTarget(ColourTarget& t, int width, int height, GLenum format) {
  if (t.fbo && t.width == width && t.height == height && t.format == format) return;
  t.width = width;
  t.height = height;
  t.format = format;
  t.texture = GLObject::create(home, GLKind::texture);
  glBindTexture(GL_TEXTURE_2D, t.texture.name());
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, GL_RGBA,
               format == GL_RGBA16F ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  t.fbo = GLObject::create(home, GLKind::framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo.name());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture.name(), 0);
  cache.known[static_cast<std::size_t>(0)] = false;
  glActiveTexture(GL_TEXTURE0);
  cache.activeUnit = 0;
}

void Renderer::State::ensureDepthTarget(DepthTarget& t, int width, int height) {
  if (t.texture && t.width == width && t.height == height) return;
  t.width = width;
  t.height = height;
  t.texture = GLObject::create(home, GLKind::texture);
  glActiveTexture(GL_TEXTURE0);
  cache.known[0] = false;
  glBindTexture(GL_TEXTURE_2D, t.texture.name());
  // The same format as the draw target's depth, so a blit may copy it.
  glTexImage2D(GL_TEXTURE_2D, 0, clipControl ? GL_DEPTH_COMPONENT32F : GL_DEPTH_COMPONENT24, width, height, 0,
               GL_DEPTH_COMPONENT, clipControl ? GL_FLOAT : GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  t.fbo = GLObject::create(home, GLKind::framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo.name());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, t.texture.name(), 0);
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
}

void Renderer::State::drawMirror(const FramePlan& plan, const PlannedDraw& floorDraw,
                                 const FloorGeometry& floor, int width, int height) {
  const auto meshIt = meshes.find(floorDraw.geometry.get());
  if (meshIt == meshes.end() || !meshIt->second.uploaded ||
      floorDraw.element >= meshIt->second.elements.size())
    return;
  const float wished = floor.reflectionResolutionScaleFactor();
  const float scale = std::isfinite(wished) ? std::clamp(wished, 0.05f, 1.0f) : 0.5f;
  const int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * scale)));
  const int h = std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * scale)));
  ensureColourTarget(passTargets.mirror, w, h, targets.hdr ? GL_RGBA16F : GL_SRGB8_ALPHA8);
  ensureDepthTarget(passTargets.mirrorDepth, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, passTargets.mirror.fbo.name());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D,
                         passTargets.mirrorDepth.texture.name(), 0);

  // The floor's plane in world space (its local y = 0, facing +y).
  const Vec3 normal = glm::normalize(Vec3(glm::transpose(glm::inverse(floorDraw.world)) * Vec4(0, 1, 0, 0)));
  const Vec3 origin = Vec3(floorDraw.world * Vec4(0, 0, 0, 1));
  const Vec4 plane(normal, -glm::dot(normal, origin));
  Mat4 mirror = identityMat4();
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 3; ++r) mirror[c][r] -= 2.0f * normal[c] * normal[r];
    mirror[3][c] = -2.0f * plane.w * normal[c];
  }
  // The real scene seen by the mirrored camera; lights stay where they are.
  passPlan.view = plan.view * mirror;
  const Mat4 toMirrorView = passPlan.view * glm::inverse(plan.view);
  passPlan.lights = plan.lights;
  for (PlannedLight& l : passPlan.lights) {
    l.position = Vec3(toMirrorView * Vec4(l.position, 1.0f));
    const Vec3 d = Vec3(toMirrorView * Vec4(l.direction, 0.0f));
    if (glm::length(d) > 0) l.direction = glm::normalize(d);
  }
  passPlan.time = plan.time;
  passPlan.ambient = plan.ambient;
  passPlan.fog = plan.fog;
  passPlan.fogColour = plan.fogColour;
  clipPlane = glm::transpose(glm::inverse(passPlan.view)) * plane;
  mirrored = true;
  ++uniformEpoch;

  glViewport(0, 0, w, h);
  setColourMask(Material::ColourMask::all);
  setDepth(true, cache.depthFunc == 0 ? GL_LEQUAL : cache.depthFunc);
  glClearColor(plan.background.r, plan.background.g, plan.background.b, plan.background.a);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_CLIP_DISTANCE0);
  for (std::size_t pass = 1; pass < plan.passes.size(); ++pass) {
    const FramePlan::Pass& range = plan.passes[pass];
    for (std::size_t i = range.first; i < range.first + range.count; ++i) {
      const PlannedDraw& d = plan.draws[plan.order[i]];
      if (d.kind == PlannedDraw::Kind::particles) {
        drawParticles(passPlan, d);
      } else if (dynamic_cast<const FloorGeometry*>(d.geometry.get()) == nullptr) {
        drawElement(passPlan, d);
      }
    }
  }
  glDisable(GL_CLIP_DISTANCE0);
  mirrored = false;
  clipPlane = Vec4(0.0f);
  ++uniformEpoch;

  // Mixed into the floor's own pixels: drawn again over the depth it left.
  glBindFramebuffer(GL_FRAMEBUFFER, targets.drawFbo.name());
  glViewport(0, 0, width, height);
  GLProgram& p = screenProgram(floorMixProgram, &rivok::scene::floorMixProgram);
  useProgram(p.program.name());
  const GLuint n = p.program.name();
  const Mat4 mvp = gpuProjection * plan.view * floorDraw.world;
  const Mat4 inverseMirror = glm::inverse(gpuProjection * passPlan.view);
  glUniformMatrix4fv(glGetUniformLocation(n, "sc_modelViewProjection"), 1, GL_FALSE, glm::value_ptr(mvp));
  glUniformMatrix4fv(glGetUniformLocation(n, "sc_inverseMirrorViewProjection"), 1, GL_FALSE,
                     glm::value_ptr(inverseMirror));
  glUniform4f(glGetUniformLocation(n, "sc_viewport"), 0, 0, static_cast<float>(width),
              static_cast<float>(height));
  glUniform4fv(glGetUniformLocation(n, "sc_plane"), 1, glm::value_ptr(plane));
  glUniform1i(glGetUniformLocation(n, "sc_reverseDepth"), clipControl ? 1 : 0);
  glUniform2f(glGetUniformLocation(n, "sc_falloff"), floor.reflectionFalloffStart(),
              floor.reflectionFalloffEnd());
  glUniform1f(glGetUniformLocation(n, "sc_reflectivity"), std::clamp(floor.reflectivity(), 0.0f, 1.0f));
  glUniform1i(glGetUniformLocation(n, "sc_reflection"), 0);
  glUniform1i(glGetUniformLocation(n, "sc_reflectionDepth"), 1);
  bindRawTexture(0, GL_TEXTURE_2D, passTargets.mirror.texture.name());
  bindRawTexture(1, GL_TEXTURE_2D, passTargets.mirrorDepth.texture.name());
  setBlend(Blend::over);
  setDepth(false, clipControl ? GL_GEQUAL : GL_LEQUAL);
  setCull(0);
  setColourMask(Material::ColourMask::all);
  // Pulled a little towards the camera so it passes where the floor is seen.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(clipControl ? 1.0f : -1.0f, clipControl ? 4.0f : -4.0f);
  const MeshEntry& mesh = meshIt->second;
  bindVao(mesh.vao.name());
  const MeshEntry::Element& e = mesh.elements[floorDraw.element];
  glDrawElements(GL_TRIANGLES, e.count, e.type, reinterpret_cast<void*>(e.offset));
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void Renderer::State::dropShadow() {
  if (shadowMaps.texture) shadowMaps = ShadowMaps{};
  if (passTargets.depthCopy.texture) passTargets.depthCopy = DepthTarget{};
}

void Renderer::State::drawShadow(const FramePlan& plan, int width, int height) {
  const Light& light = plan.shadowLight;
  const float nearDistance = plan.camera.zNear;
  const float farDistance = std::min(light.maximumShadowDistance, plan.camera.zFar);
  if (!(farDistance > nearDistance) || light.shadowColour.a <= 0) {
    dropShadow();
    return;
  }
  const int cascades = std::clamp(light.shadowCascadeCount, 1, maxShadowCascades);
  const int size = light.shadowMapSize > 0 ? std::clamp(saturatingCast<int>(light.shadowMapSize), 16,
                                                        static_cast<int>(maxTextureSize))
                                           : 1024;
  const int samples = light.shadowSampleCount > 0 ? std::min(light.shadowSampleCount, maxShadowSamples) : 4;

  if (!shadowMaps.texture || shadowMaps.size != size || shadowMaps.layers != cascades) {
    shadowMaps = ShadowMaps{};
    shadowMaps.size = size;
    shadowMaps.layers = cascades;
    shadowMaps.texture = GLObject::create(home, GLKind::texture);
    glActiveTexture(GL_TEXTURE0);
    cache.known[0] = false;
    glBindTexture(GL_TEXTURE_2D_ARRAY, shadowMaps.texture.name());
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_DEPTH_COMPONENT32F, size, size, cascades, 0, GL_DEPTH_COMPONENT,
                 GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    for (int layer = 0; layer < cascades; ++layer) {
      GLObject fbo = GLObject::create(home, GLKind::framebuffer);
      glBindFramebuffer(GL_FRAMEBUFFER, fbo.name());
      glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, shadowMaps.texture.name(), 0, layer);
      glDrawBuffer(GL_NONE);
      glReadBuffer(GL_NONE);
      shadowMaps.fbos.push_back(std::move(fbo));
    }
  }

  const std::vector<float> splits =
      cascadeSplits(nearDistance, farDistance, cascades, light.shadowCascadeSplittingFactor);
  const Mat4 lightView = lightViewOf(plan.shadowDirection);
  const Mat4 inverseView = glm::inverse(plan.view);
  ShadowCascade fitted[maxShadowCascades];
  for (int c = 0; c < cascades; ++c) {
    const auto i = static_cast<std::size_t>(c);
    fitted[c] = fitCascade(inverseView, plan.projection, plan.camera.zNear, plan.camera.zFar, splits[i],
                           splits[i + 1], lightView, size, plan.shadowBoxes);
  }

  // The maps: casters' depth only, from 0 towards the light to 1.
  Mat4 depthFix = identityMat4();
  if (!clipControl) {
    depthFix[2][2] = 2.0f;
    depthFix[3][2] = -1.0f;
  }
  const Mat4 frameProjection = gpuProjection;
  passPlan.view = lightView;
  passPlan.lights.clear();
  passPlan.time = plan.time;
  passPlan.ambient = Vec3(0.0f);
  passPlan.fog = plan.fog;
  passPlan.fogColour = Colour(0.0f);
  colourOff = true;
  glViewport(0, 0, size, size);
  GLProgram& depth = screenProgram(depthProgram, &fallbackProgram);
  for (int c = 0; c < cascades; ++c) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowMaps.fbos[static_cast<std::size_t>(c)].name());
    setDepth(true, GL_LESS);
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    gpuProjection = depthFix * fitted[c].projection;
    ++uniformEpoch;
    for (const PlannedCaster& caster : plan.casters) {
      const Bounds box = caster.geometry->boundingBox();
      if (!box.isEmpty()) {
        const Bounds inClip = box.transformed(fitted[c].viewProjection * caster.world);
        if (inClip.max.x < -1 || inClip.min.x > 1 || inClip.max.y < -1 || inClip.min.y > 1 ||
            inClip.min.z > 1)
          continue;
      }
      const auto meshIt = meshes.find(caster.geometry.get());
      if (meshIt == meshes.end() || !meshIt->second.uploaded ||
          caster.element >= meshIt->second.elements.size())
        continue;
      MaterialEntry& m = material(caster.material);
      GLProgram& own = programFor(m, false, meshIt->second.hasColours);
      if (own.composed.fragmentSource.find("discard") != std::string::npos) {
        // Cut-out surfaces run their own hooks (with colour off) to cut the shadow too.
        PlannedDraw d;
        d.world = caster.world;
        d.geometry = caster.geometry;
        d.element = caster.element;
        d.material = caster.material;
        drawElement(passPlan, d);
        continue;
      }
      useProgram(depth.program.name());
      const Mat4 modelView = lightView * caster.world;
      glUniformMatrix4fv(depth.node.modelView, 1, GL_FALSE, glm::value_ptr(modelView));
      glUniformMatrix4fv(depth.frame.projection, 1, GL_FALSE, glm::value_ptr(gpuProjection));
      setBlend(Blend::off);
      setDepth(true, GL_LESS);
      setCull(0);
      setColourMask(0);
      bindVao(meshIt->second.vao.name());
      const MeshEntry::Element& e = meshIt->second.elements[caster.element];
      glDrawElements(GL_TRIANGLES, e.count, e.type, reinterpret_cast<void*>(e.offset));
    }
  }
  colourOff = false;
  gpuProjection = frameProjection;
  ++uniformEpoch;
  glClearDepth(clipControl ? 0.0 : 1.0);

  // The opaque draws' depth, one sample a pixel, for the pass to read.
  ensureDepthTarget(passTargets.depthCopy, width, height);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, targets.drawFbo.name());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, passTargets.depthCopy.fbo.name());
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, targets.drawFbo.name());
  glViewport(0, 0, width, height);

  GLProgram& p = screenProgram(shadowProgram, &rivok::scene::shadowProgram);
  useProgram(p.program.name());
  const GLuint n = p.program.name();
  auto at = [n](const char* name) { return glGetUniformLocation(n, name); };
  const Mat4 inverseProjection = glm::inverse(gpuProjection);
  glUniformMatrix4fv(at("sc_inverseProjection"), 1, GL_FALSE, glm::value_ptr(inverseProjection));
  glUniformMatrix4fv(at("sc_inverseView"), 1, GL_FALSE, glm::value_ptr(inverseView));
  glUniform1i(at("sc_reverseDepth"), clipControl ? 1 : 0);
  Mat4 matrices[maxShadowCascades];
  float splitFar[4] = {0, 0, 0, 0}, texels[4] = {1, 1, 1, 1}, ranges[4] = {1, 1, 1, 1};
  for (int c = 0; c < cascades; ++c) {
    matrices[c] = fitted[c].viewProjection;
    splitFar[c] = fitted[c].sliceFar;
    texels[c] = fitted[c].texelSize;
    ranges[c] = std::max(fitted[c].depthRange, 1e-6f);
  }
  glUniformMatrix4fv(at("sc_cascades"), cascades, GL_FALSE, glm::value_ptr(matrices[0]));
  glUniform4fv(at("sc_splitFar"), 1, splitFar);
  glUniform4fv(at("sc_texelWorld"), 1, texels);
  glUniform4fv(at("sc_depthRange"), 1, ranges);
  glUniform1f(at("sc_bias"), std::max(light.shadowBias, 0.0f));
  glUniform3fv(at("sc_lightDirection"), 1, glm::value_ptr(plan.shadowDirection));
  glUniform1i(at("sc_cascadeCount"), cascades);
  glUniform1f(at("sc_radius"), std::max(light.shadowRadius, 0.0f));
  glUniform1i(at("sc_samples"), samples);
  // Taps on a golden-angle spiral, r = √((i + ½)/n) of the radius.
  float taps[maxShadowSamples * 2] = {};
  const float reach = std::max(light.shadowRadius, 0.0f) / static_cast<float>(size);
  for (int i = 0; i < samples; ++i) {
    const float r = std::sqrt((static_cast<float>(i) + 0.5f) / static_cast<float>(samples)) * reach;
    const float a = static_cast<float>(i) * 2.39996323f;
    taps[i * 2] = r * std::cos(a);
    taps[i * 2 + 1] = r * std::sin(a);
  }
  glUniform2fv(at("sc_taps"), samples, taps);
  glUniform1f(at("sc_maxDistance"), farDistance);
  const Vec3 shade(linearFromSrgb(light.shadowColour.r), linearFromSrgb(light.shadowColour.g),
                   linearFromSrgb(light.shadowColour.b));
  glUniform4f(at("sc_shadowColour"), shade.r, shade.g, shade.b, std::clamp(light.shadowColour.a, 0.0f, 1.0f));
  glUniform1i(at("sc_depth"), 0);
  glUniform1i(at("sc_maps"), 1);
  bindRawTexture(0, GL_TEXTURE_2D, passTargets.depthCopy.texture.name());
  bindRawTexture(1, GL_TEXTURE_2D_ARRAY, shadowMaps.texture.name());
  setDepth(false, GL_ALWAYS);
  setCull(0);
  setColourMask(Material::ColourMask::all);
  setBlend(Blend::over);
  bindVao(emptyVao.name());
  glDrawArrays(GL_TRIANGLES, 0, 3);
  // Texture units hold non-2D targets now; material pictures rebind.
  cache.known[1] = false;
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
}

GLuint Renderer::State::gradePicture(const FramePlan& plan, int width, int height, int outputWidth) {
  const Camera& camera = plan.camera;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_FRAMEBUFFER_SRGB);
  GLuint bloom = 0;
  if (camera.bloomIntensity > 0) {
    // The radius is in output pixels, so the look survives the render scale.
    const float radius =
        (std::isfinite(camera.bloomBlurRadius) ? std::max(camera.bloomBlurRadius, 0.0f) : 0.0f) *
        static_cast<float>(width) / static_cast<float>(std::max(outputWidth, 1));
    std::size_t levels = 1;
    while (levels < 6 && radius / static_cast<float>(1 << levels) > 4.0f && (width >> (levels + 1)) >= 8 &&
           (height >> (levels + 1)) >= 8)
      ++levels;
    passTargets.bloom.resize(levels);
    GLuint source = targets.resolveTexture.name();
    int sw = width, sh = height;
    for (std::size_t level = 0; level < levels; ++level) {
      ColourTarget& t = passTargets.bloom[level];
      const int w = std::max(1, sw / 2), h = std::max(1, sh / 2);
      ensureColourTarget(t, w, h, GL_RGBA16F);
      GLProgram& p = level == 0 ? screenProgram(prefilterProgram, &bloomPrefilterProgram)
                                : screenProgram(downsampleProgram, &rivok::scene::downsampleProgram);
      useProgram(p.program.name());
      const GLuint n = p.program.name();
      glUniform1i(glGetUniformLocation(n, "sc_input"), 0);
      glUniform2f(glGetUniformLocation(n, "sc_inputTexel"), 1.0f / static_cast<float>(sw),
                  1.0f / static_cast<float>(sh));
      glUniform1f(glGetUniformLocation(n, "sc_threshold"), camera.bloomThreshold);
      glBindFramebuffer(GL_FRAMEBUFFER, t.fbo.name());
      glViewport(0, 0, w, h);
      bindRawTexture(0, GL_TEXTURE_2D, source);
      drawScreen();
      source = t.texture.name();
      sw = w;
      sh = h;
    }
    // The rest of the radius as a Gaussian at the smallest level, both ways.
    ColourTarget& last = passTargets.bloom.back();
    ensureColourTarget(passTargets.blur, last.width, last.height, GL_RGBA16F);
    const float sigma = std::max(radius / static_cast<float>(1 << levels) * 0.5f, 0.5f);
    const int taps = std::clamp(static_cast<int>(std::ceil(2.0f * sigma)), 1, 16);
    GLProgram& blur = screenProgram(blurProgram, &rivok::scene::blurProgram);
    useProgram(blur.program.name());
    const GLuint n = blur.program.name();
    glUniform1i(glGetUniformLocation(n, "sc_input"), 0);
    glUniform1f(glGetUniformLocation(n, "sc_sigma"), sigma);
    glUniform1i(glGetUniformLocation(n, "sc_taps"), taps);
    glViewport(0, 0, last.width, last.height);
    const ColourTarget* from[2] = {&last, &passTargets.blur};
    const ColourTarget* to[2] = {&passTargets.blur, &last};
    for (int direction = 0; direction < 2; ++direction) {
      glUniform2f(glGetUniformLocation(n, "sc_step"),
                  direction == 0 ? 1.0f / static_cast<float>(last.width) : 0.0f,
                  direction == 1 ? 1.0f / static_cast<float>(last.height) : 0.0f);
      glBindFramebuffer(GL_FRAMEBUFFER, to[direction]->fbo.name());
      bindRawTexture(0, GL_TEXTURE_2D, from[direction]->texture.name());
      drawScreen();
    }
    bloom = last.texture.name();
  } else {
    passTargets.bloom.clear();
    passTargets.blur = {};
  }

  ensureColourTarget(passTargets.graded, width, height, GL_SRGB8_ALPHA8);
  GLProgram& p = screenProgram(gradeProgram, &rivok::scene::gradeProgram);
  useProgram(p.program.name());
  const GLuint n = p.program.name();
  auto at = [n](const char* name) { return glGetUniformLocation(n, name); };
  glUniform1i(at("sc_input"), 0);
  glUniform1i(at("sc_bloom"), 1);
  glUniform1f(at("sc_bloomIntensity"), bloom != 0 ? camera.bloomIntensity : 0.0f);
  glUniform1f(at("sc_saturation"), camera.saturation);
  glUniform1f(at("sc_contrast"), camera.contrast);
  glUniform2f(at("sc_vignette"), camera.vignettingIntensity, camera.vignettingPower);
  glUniform2f(at("sc_fringe"), camera.colourFringeStrength, camera.colourFringeIntensity);
  // The grain is seeded by the frame number: one frame count, one grain.
  glUniform4f(at("sc_grain"), camera.grainIntensity, camera.grainScale, camera.grainIsColoured ? 1.0f : 0.0f,
              static_cast<float>(frame % 4096));
  glUniform2f(at("sc_size"), static_cast<float>(width), static_cast<float>(height));
  glBindFramebuffer(GL_FRAMEBUFFER, passTargets.graded.fbo.name());
  glViewport(0, 0, width, height);
  bindRawTexture(0, GL_TEXTURE_2D, targets.resolveTexture.name());
  bindRawTexture(1, GL_TEXTURE_2D, bloom != 0 ? bloom : white.name());
  // Encoded to sRGB last, by the target.
  glEnable(GL_FRAMEBUFFER_SRGB);
  drawScreen();
  return passTargets.graded.texture.name();
}

void Renderer::State::upscale(GLuint source, int width, int height, int outputWidth, int outputHeight) {
  GLProgram& p = screenProgram(upscaleProgram, &rivok::scene::upscaleProgram);
  useProgram(p.program.name());
  const GLuint n = p.program.name();
  glUniform1i(glGetUniformLocation(n, "sc_input"), 0);
  glUniform2f(glGetUniformLocation(n, "sc_inputTexel"), 1.0f / static_cast<float>(width),
              1.0f / static_cast<float>(height));
  glUniform1f(glGetUniformLocation(n, "sc_sharpen"), 0.2f);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_FRAMEBUFFER_SRGB);
  glBindFramebuffer(GL_FRAMEBUFFER, targets.outputFbo.name());
  glViewport(0, 0, outputWidth, outputHeight);
  bindRawTexture(0, GL_TEXTURE_2D, source);
  drawScreen();
}

Renderer::Renderer(std::shared_ptr<ResourceHome> home) : state_(std::make_unique<State>()) {
  state_->home = home ? std::move(home) : ResourceHome::make();
  state_->planner.textureHasAlpha = [s = state_.get()](const std::shared_ptr<Texture>& t) {
    return s->textureHasAlpha(t);
  };
}

Renderer::~Renderer() {
  std::vector<std::shared_ptr<State::Preparation>> pending;
  {
    std::lock_guard<std::mutex> guard(state_->settings);
    pending.swap(state_->incoming);
  }
  pending.insert(pending.end(), state_->active.begin(), state_->active.end());
  for (const auto& p : pending) {
    if (p->completion) p->completion(false);
  }
  // Mip jobs still running finish before their entries go.
  for (auto& [key, entry] : state_->textures) {
    (void)key;
    if (entry.chain.valid()) entry.chain.wait();
  }
}

void Renderer::setScene(std::shared_ptr<Scene> scene) {
  std::lock_guard<std::mutex> guard(state_->settings);
  state_->scene = std::move(scene);
}
std::shared_ptr<Scene> Renderer::scene() const {
  std::lock_guard<std::mutex> guard(state_->settings);
  return state_->scene;
}
void Renderer::setPointOfView(std::shared_ptr<Node> node) {
  std::lock_guard<std::mutex> guard(state_->settings);
  state_->pointOfView = std::move(node);
}
std::shared_ptr<Node> Renderer::pointOfView() const {
  std::lock_guard<std::mutex> guard(state_->settings);
  return state_->pointOfView;
}
void Renderer::setOutputSize(int width, int height) {
  std::lock_guard<std::mutex> guard(state_->settings);
  state_->outputWidth = std::max(1, width);
  state_->outputHeight = std::max(1, height);
}
void Renderer::setRenderSize(int width, int height) {
  std::lock_guard<std::mutex> guard(state_->settings);
  state_->renderWidth = std::max(0, width);
  state_->renderHeight = std::max(0, height);
}
void Renderer::setSampleCount(int samples) {
  std::lock_guard<std::mutex> guard(state_->settings);
  state_->samplesWished = samples >= 4 ? 4 : samples >= 2 ? 2 : 1;
}
int Renderer::sampleCount() const {
  return state_->samplesInUse;
}
void Renderer::setDelegate(Delegate* delegate) {
  std::lock_guard<std::mutex> guard(state_->settings);
  state_->delegate = delegate;
}
void Renderer::setPlaying(bool playing) {
  std::lock_guard<std::mutex> guard(state_->settings);
  state_->playing = playing;
}
bool Renderer::isPlaying() const {
  std::lock_guard<std::mutex> guard(state_->settings);
  return state_->playing;
}
void Renderer::setUploadBudget(std::size_t bytes) {
  std::lock_guard<std::mutex> guard(state_->settings);
  state_->uploadBudget = bytes;
}

void Renderer::readScene(const std::shared_ptr<Scene>& scene, const std::shared_ptr<Node>& pov,
                         Delegate* delegate, bool playing, int width, int height, double time) {
  if (scene) {
    SceneLock lock(*scene);
    if (delegate) delegate->update(*this, time);
    if (playing) scene->advance(time);
    scene->capture(pov.get());
    state_->planner.plan(*scene, pov.get(), Viewport{static_cast<float>(width), static_cast<float>(height)},
                         time, plan_);
  } else {
    plan_ = FramePlan{};
  }
}

void Renderer::synchronize(double time) {
  State& s = *state_;
  std::shared_ptr<Scene> scene;
  std::shared_ptr<Node> pov;
  Delegate* delegate;
  bool playing;
  int inW, inH;
  {
    std::lock_guard<std::mutex> guard(s.settings);
    scene = s.scene;
    pov = s.pointOfView;
    inW = s.renderWidth > 0 ? std::min(s.renderWidth, s.outputWidth) : s.outputWidth;
    inH = s.renderHeight > 0 ? std::min(s.renderHeight, s.outputHeight) : s.outputHeight;
    delegate = s.delegate;
    playing = s.playing;
  }
  readScene(scene, pov, delegate, playing, inW, inH, time);
  s.synchronizedAhead = true;
}

void Renderer::render(double time) {
  State& s = *state_;
  s.home->setRenderThread(std::this_thread::get_id());
  s.home->collect();
  if (!s.glReady) s.initGL();
  ++s.frame;
  ++s.uniformEpoch;
  s.stats = Stats{};

  std::shared_ptr<Scene> scene;
  std::shared_ptr<Node> pov;
  int outW, outH, inW, inH, samples;
  Delegate* delegate;
  bool playing;
  std::size_t budget;
  {
    std::lock_guard<std::mutex> guard(s.settings);
    scene = s.scene;
    pov = s.pointOfView;
    outW = s.outputWidth;
    outH = s.outputHeight;
    inW = s.renderWidth > 0 ? std::min(s.renderWidth, outW) : outW;
    inH = s.renderHeight > 0 ? std::min(s.renderHeight, outH) : outH;
    samples = std::min(s.samplesWished, s.maxSamples);
    delegate = s.delegate;
    playing = s.playing;
    budget = s.uploadBudget;
    for (auto& p : s.incoming) s.active.push_back(std::move(p));
    s.incoming.clear();
  }
  // No target can be made at these sizes: skip the frame (the last output
  // stays) rather than draw at a size nobody asked for.
  if (outW <= 0 || outH <= 0 || inW <= 0 || inH <= 0 || outW > s.maxTextureSize || outH > s.maxTextureSize)
    return;

  if (s.synchronizedAhead) {
    s.synchronizedAhead = false;
  } else {
    readScene(scene, pov, delegate, playing, inW, inH, time);
  }

  s.fogOn = plan_.fogColour.a > 0 && plan_.fog.endDistance > plan_.fog.startDistance;

  // What the frame draws is uploaded now; prepared work fills the budget.
  for (auto& p : s.active) {
    if (!p->queued) s.queuePreparation(*p);
  }
  if (plan_.backgroundPicture) s.ensureTexture(plan_.backgroundPicture, UploadQueue::Urgency::frame);
  for (const PlannedDraw& d : plan_.draws) {
    if (d.kind == PlannedDraw::Kind::element) {
      s.ensureMesh(d.geometry, UploadQueue::Urgency::frame);
      s.ensureMaterialTextures(s.material(d.material), UploadQueue::Urgency::frame);
    } else if (d.particleImage) {
      s.ensureTexture(d.particleImage, UploadQueue::Urgency::frame);
    }
  }
  if (plan_.hasShadowLight) {
    for (const PlannedCaster& c : plan_.casters) {
      s.ensureMesh(c.geometry, UploadQueue::Urgency::frame);
      s.ensureMaterialTextures(s.material(c.material), UploadQueue::Urgency::frame);
    }
  }
  s.uploads.run(budget);

  // Depth from 1 (near) to 0 (far) with clip control; else the usual [−1, 1].
  Mat4 depthMap = identityMat4();
  if (s.clipControl) {
    depthMap[2][2] = -1.0f;
    depthMap[3][2] = 1.0f;
  } else {
    depthMap[2][2] = 2.0f;
    depthMap[3][2] = -1.0f;
  }
  s.gpuProjection = depthMap * plan_.projection;

  const bool hdr = plan_.hasCamera && plan_.camera.wantsHDR;
  s.ensureTargets(inW, inH, outW, outH, samples, hdr);

  s.readTimers();
  const int timer = s.timerNext;
  const bool timing = !s.timerPending[timer];

  if (s.clipControl) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
  glBindFramebuffer(GL_FRAMEBUFFER, s.targets.drawFbo.name());
  glViewport(0, 0, inW, inH);
  glEnable(GL_FRAMEBUFFER_SRGB);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glClearColor(plan_.background.r, plan_.background.g, plan_.background.b, plan_.background.a);
  glClearDepth(s.clipControl ? 0.0 : 1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Begun once the target is bound: llvmpipe answers a query begun before
  // with a time since its start.
  if (timing) glBeginQuery(GL_TIME_ELAPSED, s.timers[timer].name());
  glEnable(GL_DEPTH_TEST);
  s.forgetState();
  // Attributes a geometry does not have read these.
  glVertexAttrib4f(1, 0, 0, 0, 0);
  glVertexAttrib4f(2, 1, 1, 1, 1);
  glVertexAttrib4f(3, 0, 0, 0, 1);
  glVertexAttrib4f(4, 0, 0, 0, 1);
  glVertexAttrib4f(5, 0, 0, 0, 0);

  if (!plan_.particleVertices.empty()) {
    const std::size_t quads = plan_.particleVertices.size() / 4;
    s.bindVao(s.particleVao.name());
    glBindBuffer(GL_ARRAY_BUFFER, s.particleVertices.name());
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(plan_.particleVertices.size() * sizeof(ParticleVertex)),
                 plan_.particleVertices.data(), GL_STREAM_DRAW);
    if (quads > s.particleQuadCapacity) {
      std::vector<std::uint32_t> indices(quads * 6);
      for (std::size_t q = 0; q < quads; ++q) {
        const auto b = static_cast<std::uint32_t>(q * 4);
        const std::uint32_t quad[6] = {b, b + 3, b + 2, b, b + 2, b + 1};
        std::copy(quad, quad + 6, indices.begin() + static_cast<std::ptrdiff_t>(q * 6));
      }
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                   indices.data(), GL_STATIC_DRAW);
      s.particleQuadCapacity = quads;
    }
  }

  if (plan_.backgroundPicture) {
    s.useProgram(s.background->program.name());
    SamplerState state;
    s.bindTexture(0, plan_.backgroundPicture, state);
    glUniform1i(s.background->imagePremultiplied,
                plan_.backgroundPicture->description().premultiplied ? 1 : 0);
    s.setBlend(State::Blend::off);
    s.setDepth(false, GL_ALWAYS);
    s.setCull(0);
    s.setColourMask(Material::ColourMask::all);
    s.bindVao(s.emptyVao.name());
    glDrawArrays(GL_TRIANGLES, 0, 3);
  }
  for (std::size_t pass = 1; pass < plan_.passes.size(); ++pass) {
    if (plan_.passes[pass].kind == FramePlan::Pass::Kind::blended) {
      // Between the opaque and the blended draws: floor mirrors, then the
      // sun's shadow (which darkens the mirrors too, but no blended draw).
      for (std::size_t i = 0; i < plan_.opaqueCount; ++i) {
        const PlannedDraw& d = plan_.draws[plan_.order[i]];
        if (d.kind != PlannedDraw::Kind::element) continue;
        const auto* floor = dynamic_cast<const FloorGeometry*>(d.geometry.get());
        if (floor != nullptr && floor->reflectivity() > 0) s.drawMirror(plan_, d, *floor, inW, inH);
      }
      if (plan_.hasShadowLight)
        s.drawShadow(plan_, inW, inH);
      else
        s.dropShadow();
    }
    const FramePlan::Pass& range = plan_.passes[pass];
    for (std::size_t i = range.first; i < range.first + range.count; ++i) {
      const PlannedDraw& d = plan_.draws[plan_.order[i]];
      if (d.kind == PlannedDraw::Kind::element)
        s.drawElement(plan_, d);
      else
        s.drawParticles(plan_, d);
    }
  }
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

  // Resolve the samples, grade an HDR picture, then scale up to the output
  // when drawn smaller.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, s.targets.drawFbo.name());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.targets.resolveFbo.name());
  glBlitFramebuffer(0, 0, inW, inH, 0, 0, inW, inH, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  GLuint picture = s.targets.resolveTexture.name();
  if (hdr) {
    picture = s.gradePicture(plan_, inW, inH, outW);
  } else if (s.passTargets.graded.fbo) {
    s.passTargets.graded = {};
    s.passTargets.bloom.clear();
    s.passTargets.blur = {};
  }
  if (s.targets.outputFbo) s.upscale(picture, inW, inH, outW, outH);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDisable(GL_FRAMEBUFFER_SRGB);
  // The context is shared with the host (Qt draws its own items with it):
  // what the frame changed goes back to GL's defaults.
  if (s.clipControl) glClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDepthFunc(GL_LESS);
  glFrontFace(GL_CCW);
  glUseProgram(0);
  for (GLuint unit = 0; unit < 32; ++unit) {
    if (s.cache.known[unit]) glBindSampler(unit, 0);
  }
  glActiveTexture(GL_TEXTURE0);
  s.forgetState();
  if (timing) {
    glEndQuery(GL_TIME_ELAPSED);
    s.timerPending[timer] = true;
    s.timerNext = (timer + 1) % State::timerCount;
  }

  for (auto it = s.active.begin(); it != s.active.end();) {
    if (s.preparationReady(**it)) {
      auto done = std::move(*it);
      it = s.active.erase(it);
      if (done->completion) done->completion(true);
    } else {
      ++it;
    }
  }
  if (s.frame % 64 == 0) s.collectExpired();
  if (delegate) delegate->didRender(*this, time);
}

unsigned Renderer::outputTexture() const {
  const State::Targets& t = state_->targets;
  if (t.outputTexture) return t.outputTexture.name();
  return t.hdr ? state_->passTargets.graded.texture.name() : t.resolveTexture.name();
}

Renderer::Snapshot Renderer::snapshot() {
  const State::Targets& t = state_->targets;
  Snapshot shot;
  if (!t.resolveFbo) return shot;
  const bool scaled = static_cast<bool>(t.outputFbo);
  shot.width = scaled ? t.outputWidth : t.width;
  shot.height = scaled ? t.outputHeight : t.height;
  // The output is sRGB in every case (an HDR picture is graded into sRGB).
  const GLuint source = scaled  ? t.outputFbo.name()
                        : t.hdr ? state_->passTargets.graded.fbo.name()
                                : t.resolveFbo.name();
  if (source == 0) return Snapshot{};
  glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  const std::size_t row = static_cast<std::size_t>(shot.width) * 4;
  std::vector<std::uint8_t> bottomUp(row * static_cast<std::size_t>(shot.height));
  glReadPixels(0, 0, shot.width, shot.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // GL reads the bottom row first; pictures start at the top.
  shot.rgba.resize(bottomUp.size());
  for (int y = 0; y < shot.height; ++y) {
    std::memcpy(shot.rgba.data() + row * static_cast<std::size_t>(y),
                bottomUp.data() + row * static_cast<std::size_t>(shot.height - 1 - y), row);
  }
  return shot;
}

Renderer::Stats Renderer::stats() const {
  return state_->stats;
}
std::string Renderer::deviceName() const {
  return state_->device;
}
std::vector<double> Renderer::gpuTimes() const {
  return state_->gpuTimes;
}
bool Renderer::usesReverseDepth() const {
  return state_->clipControl;
}
std::size_t Renderer::programCount() const {
  return state_->programs ? state_->programs->size() : 0;
}
std::size_t Renderer::programFailures() const {
  return state_->programs ? state_->programs->failures() : 0;
}

void Renderer::prepare(std::vector<PrepareItem> objects, std::function<void(bool)> completion) {
  auto p = std::make_shared<State::Preparation>();
  p->completion = std::move(completion);
  auto addMaterial = [&](const std::shared_ptr<Material>& m) {
    if (!m) return;
    p->materials.push_back(m);
    for (const MaterialProperty& prop : {m->diffuse(), m->specular(), m->emission(), m->multiply()}) {
      if (auto t = prop.texture()) p->textures.push_back(t);
    }
    for (const auto& [key, value] : m->values()) {
      if (const auto* prop = std::get_if<MaterialProperty>(&value)) {
        if (auto t = prop->texture()) p->textures.push_back(t);
      }
    }
  };
  auto addGeometry = [&](const std::shared_ptr<Geometry>& g) {
    if (!g) return;
    p->geometries.push_back(g);
    for (const auto& m : g->materials()) addMaterial(m);
  };
  auto addNode = [&](const std::shared_ptr<Node>& node) {
    if (!node) return;
    auto collect = [&] {
      std::vector<const Node*> stack{node.get()};
      while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        addGeometry(n->geometry());
        for (const auto& system : n->particleSystems()) {
          if (system && system->particleImage) p->textures.push_back(system->particleImage);
        }
        for (const auto& child : n->children()) stack.push_back(child.get());
      }
    };
    if (Scene* scene = node->scene()) {
      SceneLock lock(*scene);
      collect();
    } else {
      collect();
    }
  };
  for (const PrepareItem& item : objects) {
    std::visit(
        [&](const auto& object) {
          using T = std::decay_t<decltype(object)>;
          if constexpr (std::is_same_v<T, std::shared_ptr<Node>>)
            addNode(object);
          else if constexpr (std::is_same_v<T, std::shared_ptr<Geometry>>)
            addGeometry(object);
          else if constexpr (std::is_same_v<T, std::shared_ptr<Material>>)
            addMaterial(object);
          else if constexpr (std::is_same_v<T, std::shared_ptr<Texture>>) {
            if (object) p->textures.push_back(object);
          } else if (object) {
            addNode(object->rootNode());
          }
        },
        item);
  }
  std::lock_guard<std::mutex> guard(state_->settings);
  state_->incoming.push_back(std::move(p));
}

}  // namespace rivok::scene
