#include "RivokSceneGL/GLResources.hpp"

#include <epoxy/gl.h>

namespace rivok::scene {

void ResourceHome::setRenderThread(std::thread::id id) {
  std::lock_guard<std::mutex> guard(mutex_);
  renderThread_ = id;
}

bool ResourceHome::onRenderThread() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return renderThread_ == std::this_thread::get_id();
}

void ResourceHome::retire(GLKind kind, unsigned name) {
  if (name == 0) return;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (renderThread_ != std::this_thread::get_id()) {
      queue_.push_back({kind, name});
      return;
    }
  }
  deleteGLObject(kind, name);
}

void ResourceHome::collect() {
  std::vector<Retired> due;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (queue_.empty()) return;
    due.swap(queue_);
  }
  for (const Retired& r : due) deleteGLObject(r.kind, r.name);
}

std::size_t ResourceHome::pendingDeletions() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return queue_.size();
}

void deleteGLObject(GLKind kind, unsigned name) {
  const GLuint n = name;
  switch (kind) {
    case GLKind::buffer:
      glDeleteBuffers(1, &n);
      break;
    case GLKind::vertexArray:
      glDeleteVertexArrays(1, &n);
      break;
    case GLKind::texture:
      glDeleteTextures(1, &n);
      break;
    case GLKind::sampler:
      glDeleteSamplers(1, &n);
      break;
    case GLKind::framebuffer:
      glDeleteFramebuffers(1, &n);
      break;
    case GLKind::renderbuffer:
      glDeleteRenderbuffers(1, &n);
      break;
    case GLKind::query:
      glDeleteQueries(1, &n);
      break;
    case GLKind::program:
      glDeleteProgram(n);
      break;
  }
}

GLObject& GLObject::operator=(GLObject&& other) noexcept {
  if (this != &other) {
    reset();
    home_ = std::move(other.home_);
    kind_ = other.kind_;
    name_ = other.name_;
    other.name_ = 0;
  }
  return *this;
}

void GLObject::reset() {
  if (name_ != 0 && home_) home_->retire(kind_, name_);
  name_ = 0;
  home_.reset();
}

GLObject GLObject::create(std::shared_ptr<ResourceHome> home, GLKind kind) {
  GLuint n = 0;
  switch (kind) {
    case GLKind::buffer:
      glGenBuffers(1, &n);
      break;
    case GLKind::vertexArray:
      glGenVertexArrays(1, &n);
      break;
    case GLKind::texture:
      glGenTextures(1, &n);
      break;
    case GLKind::sampler:
      glGenSamplers(1, &n);
      break;
    case GLKind::framebuffer:
      glGenFramebuffers(1, &n);
      break;
    case GLKind::renderbuffer:
      glGenRenderbuffers(1, &n);
      break;
    case GLKind::query:
      glGenQueries(1, &n);
      break;
    case GLKind::program:
      n = glCreateProgram();
      break;
  }
  return GLObject(std::move(home), kind, n);
}

}  // namespace rivok::scene
