#include "RivokSceneGL/GLPrograms.hpp"

#include <epoxy/gl.h>

#include <iostream>
#include <sstream>

#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok::scene {
namespace {

std::string shaderLog(GLuint shader) {
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
  glGetShaderInfoLog(shader, length, nullptr, log.data());
  return log.c_str();
}

std::string programLog(GLuint program) {
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
  glGetProgramInfoLog(program, length, nullptr, log.data());
  return log.c_str();
}

// Compiles and links; on failure gives the log and leaves `program` unlinked.
bool build(GLuint program, const ComposedProgram& composed, std::string& log) {
  const std::pair<GLenum, const std::string*> stages[] = {{GL_VERTEX_SHADER, &composed.vertexSource},
                                                          {GL_FRAGMENT_SHADER, &composed.fragmentSource}};
  bool ok = true;
  GLuint shaders[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    shaders[i] = glCreateShader(stages[i].first);
    const char* text = stages[i].second->c_str();
    glShaderSource(shaders[i], 1, &text, nullptr);
    glCompileShader(shaders[i]);
    GLint compiled = 0;
    glGetShaderiv(shaders[i], GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
      ok = false;
      log += (i == 0 ? "vertex shader:\n" : "fragment shader:\n") + shaderLog(shaders[i]);
    }
    glAttachShader(program, shaders[i]);
  }
  if (ok) {
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
      ok = false;
      log += "link:\n" + programLog(program);
    }
  }
  for (GLuint s : shaders) {
    glDetachShader(program, s);
    glDeleteShader(s);
  }
  return ok;
}

void findLocations(GLProgram& p) {
  const GLuint n = p.program.name();
  auto at = [n](const std::string& name) { return glGetUniformLocation(n, name.c_str()); };
  p.frame = {at("sc_frame.time"),
             at("sc_frame.viewTransform"),
             at("sc_frame.inverseViewTransform"),
             at("sc_frame.projectionTransform"),
             at("sc_frame.inverseProjectionTransform"),
             at("sc_frame.viewProjectionTransform")};
  p.node = {at("sc_node.modelTransform"),
            at("sc_node.inverseModelTransform"),
            at("sc_node.modelViewTransform"),
            at("sc_node.normalTransform"),
            at("sc_node.modelViewProjectionTransform"),
            at("sc_node.opacity")};
  const char* const names[4] = {"sc_diffuse", "sc_specular", "sc_emission", "sc_multiply"};
  for (int i = 0; i < 4; ++i) {
    const std::string base = names[i];
    p.properties[i] = {at(base + ".colour"), at(base + ".transform"), at(base + ".channel"),
                       at(base + ".premultiplied")};
  }
  p.shininess = at("sc_shininess");
  p.clipPlane = at("sc_clipPlane");
  p.fogColour = at("sc_fogColour");
  p.fog = at("sc_fog");
  p.ambient = at("sc_ambient");
  p.lightCount = at("sc_lightCount");
  for (int i = 0; i < maxLights; ++i) {
    const std::string base = "sc_lights[" + formatInteger(i) + "].";
    p.lights[i] = {at(base + "colour"), at(base + "position"), at(base + "direction"),
                   at(base + "attenuation"), at(base + "spot")};
  }
  p.particleImage = at("sc_particleImage");
  if (p.particleImage < 0) p.particleImage = at("sc_backgroundImage");
  p.imagePremultiplied = at("sc_imagePremultiplied");

  glUseProgram(n);
  const char* const textures[4] = {"sc_diffuseTexture", "sc_specularTexture", "sc_emissionTexture",
                                   "sc_multiplyTexture"};
  for (int i = 0; i < 4; ++i) {
    const GLint l = at(textures[i]);
    if (l >= 0) glUniform1i(l, i);
  }
  if (p.particleImage >= 0) glUniform1i(p.particleImage, 0);
  for (const ProgramSampler& s : p.composed.samplers) {
    const GLint l = at(s.uniform);
    if (l >= 0) glUniform1i(l, s.unit);
  }
  int binding = 1;
  for (const ShaderArgument& a : p.composed.arguments) {
    if (a.kind == ShaderArgument::Kind::block) {
      const GLuint index = glGetUniformBlockIndex(n, ("sc_block_" + a.name).c_str());
      if (index != GL_INVALID_INDEX) {
        glUniformBlockBinding(n, index, static_cast<GLuint>(binding));
        p.arguments.push_back(binding);
      } else {
        p.arguments.push_back(-1);
      }
      ++binding;
    } else if (a.kind == ShaderArgument::Kind::uniform) {
      p.arguments.push_back(at(a.name));
    } else {
      p.arguments.push_back(-1);
    }
  }
}

}  // namespace

std::string numberedSource(const std::string& source) {
  std::istringstream in(source);
  std::string line, out;
  int number = 1;
  while (std::getline(in, line)) {
    std::string label = formatInteger(number++);
    while (label.size() < 4) label.insert(label.begin(), ' ');
    out += label + ": " + line + "\n";
  }
  return out;
}

GLProgram& ProgramCache::get(const ComposedProgram& composed) {
  std::string key = composed.vertexSource;
  key += '\0';
  key += composed.fragmentSource;
  auto& slot = programs_[key];
  if (slot) return slot->failed ? fallback() : *slot;
  slot = std::make_unique<GLProgram>();
  slot->composed = composed;
  slot->program = GLObject::create(home_, GLKind::program);
  std::string log;
  for (const std::string& problem : composed.problems) log += problem + "\n";
  const bool ok = composed.problems.empty() && build(slot->program.name(), composed, log);
  if (!ok) {
    slot->failed = true;
    ++failures_;
    std::cerr << "[gl] a material's program failed; it draws magenta.\n"
              << log << "vertex source:\n"
              << numberedSource(composed.vertexSource) << "fragment source:\n"
              << numberedSource(composed.fragmentSource) << std::flush;
    return fallback();
  }
  findLocations(*slot);
  return *slot;
}

GLProgram& ProgramCache::fallback() {
  if (!fallback_) {
    fallback_ = std::make_unique<GLProgram>();
    fallback_->composed = fallbackProgram();
    fallback_->program = GLObject::create(home_, GLKind::program);
    std::string log;
    if (!build(fallback_->program.name(), fallback_->composed, log)) {
      std::cerr << "[gl] the fallback program failed:\n" << log << std::flush;
    }
    findLocations(*fallback_);
  }
  return *fallback_;
}

}  // namespace rivok::scene
