#include "RivokSceneQt/OutputFill.hpp"

#include <epoxy/gl.h>

#include <cstdio>
#include <string>

namespace rivok::scene {

namespace {

// A triangle that covers the viewport, made from the vertex index. Qt Quick
// shows the framebuffer object's texture top row first, so the output (GL's
// bottom row first) is flipped here, once.
constexpr const char* fillVertexSource = R"(#version 330 core
out vec2 uv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  uv = vec2(p.x, 1.0 - p.y);
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The output is premultiplied in linear light; Qt Quick wants premultiplied
// sRGB bytes, so the colour is encoded without its alpha and multiplied again.
constexpr const char* fillFragmentSource = R"(#version 330 core
in vec2 uv;
out vec4 colour;
uniform sampler2D sceneOutput;
vec3 encodeSrgb(vec3 c) {
  c = clamp(c, 0.0, 1.0);
  return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}
void main() {
  vec4 c = texture(sceneOutput, uv);
  colour = c.a > 0.0 ? vec4(encodeSrgb(c.rgb / c.a) * c.a, c.a) : vec4(0.0);
}
)";

GLuint compileFillShader(GLenum type, const char* source) {
  const GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    std::fprintf(stderr, "rivok: the output fill shader failed: %s\n", log);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

OutputFill::~OutputFill() {
  if (program_ != 0) glDeleteProgram(program_);
  if (vertexArray_ != 0) glDeleteVertexArrays(1, &vertexArray_);
}

bool OutputFill::draw(unsigned texture, unsigned framebuffer, int width, int height) {
  if (failed_) return false;
  if (program_ == 0) {
    const GLuint vs = compileFillShader(GL_VERTEX_SHADER, fillVertexSource);
    const GLuint fs = compileFillShader(GL_FRAGMENT_SHADER, fillFragmentSource);
    if (vs == 0 || fs == 0) {
      if (vs != 0) glDeleteShader(vs);
      if (fs != 0) glDeleteShader(fs);
      failed_ = true;
      return false;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
      std::fprintf(stderr, "rivok: the output fill program failed to link\n");
      glDeleteProgram(program_);
      program_ = 0;
      failed_ = true;
      return false;
    }
    glGenVertexArrays(1, &vertexArray_);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, width, height);
  glDisable(GL_FRAMEBUFFER_SRGB);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glUseProgram(program_);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glUniform1i(glGetUniformLocation(program_, "sceneOutput"), 0);
  glBindVertexArray(vertexArray_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glUseProgram(0);
  return true;
}

}  // namespace rivok::scene
