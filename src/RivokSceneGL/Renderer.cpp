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

#include "RivokScene/Geometry.hpp"
#include "RivokScene/Material.hpp"
#include "RivokScene/Node.hpp"
#include "RivokScene/Scene.hpp"
#include "RivokScene/Texture.hpp"
#include "RivokSceneGL/GLPrograms.hpp"
#include "RivokSceneGL/MipChain.hpp"
#include "RivokSceneGL/ShaderComposer.hpp"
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
  enum class Blend : std::uint8_t { off, alpha, add, multiply, screen, unknown };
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
  auto makeColourTarget = [&](GLObject& fbo, GLObject& texture, int w, int h) {
    texture = GLObject::create(home, GLKind::texture);
    glBindTexture(GL_TEXTURE_2D, texture.name());
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(colourFormat), w, h, 0, GL_RGBA,
                 hdr ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    fbo = GLObject::create(home, GLKind::framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo.name());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.name(), 0);
  };
  makeColourTarget(t.resolveFbo, t.resolveTexture, width, height);
  if (outW != width || outH != height) makeColourTarget(t.outputFbo, t.outputTexture, outW, outH);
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
  if (p.frameSet == frame) return;
  p.frameSet = frame;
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
  setFrontFace(glm::determinant(Mat4(d.world)) < 0 ? GL_CW : GL_CCW);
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

void Renderer::render(double time) {
  State& s = *state_;
  s.home->setRenderThread(std::this_thread::get_id());
  s.home->collect();
  if (!s.glReady) s.initGL();
  ++s.frame;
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

  if (scene) {
    SceneLock lock(*scene);
    if (delegate) delegate->update(*this, time);
    if (playing) scene->advance(time);
    scene->capture(pov.get());
    s.planner.plan(*scene, pov.get(), Viewport{static_cast<float>(inW), static_cast<float>(inH)}, time,
                   plan_);
  } else {
    plan_ = FramePlan{};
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

  // Resolve the samples, then scale up to the output when drawn smaller.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, s.targets.drawFbo.name());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.targets.resolveFbo.name());
  glBlitFramebuffer(0, 0, inW, inH, 0, 0, inW, inH, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  if (s.targets.outputFbo) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.targets.resolveFbo.name());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.targets.outputFbo.name());
    glBlitFramebuffer(0, 0, inW, inH, 0, 0, outW, outH, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  }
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
  return t.outputTexture ? t.outputTexture.name() : t.resolveTexture.name();
}

Renderer::Snapshot Renderer::snapshot() {
  const State::Targets& t = state_->targets;
  Snapshot shot;
  if (!t.resolveFbo) return shot;
  const bool scaled = static_cast<bool>(t.outputFbo);
  shot.width = scaled ? t.outputWidth : t.width;
  shot.height = scaled ? t.outputHeight : t.height;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, scaled ? t.outputFbo.name() : t.resolveFbo.name());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  const std::size_t row = static_cast<std::size_t>(shot.width) * 4;
  std::vector<std::uint8_t> bottomUp(row * static_cast<std::size_t>(shot.height));
  if (t.hdr) {
    std::vector<float> pixels(bottomUp.size());
    glReadPixels(0, 0, shot.width, shot.height, GL_RGBA, GL_FLOAT, pixels.data());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const float v = (i % 4 == 3) ? pixels[i] : srgbFromLinear(std::clamp(pixels[i], 0.0f, 1.0f));
      bottomUp[i] = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    }
  } else {
    glReadPixels(0, 0, shot.width, shot.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  }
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
