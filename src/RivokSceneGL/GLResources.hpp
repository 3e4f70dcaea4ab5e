#pragma once

// GL objects live on the render thread. A handle remembers its home; dropped
// on the render thread it deletes its object at once, dropped on any other
// thread it queues the deletion, which the renderer carries out before its
// next frame (GL calls off the context's thread would hit another context or
// none).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace rivok::scene {

enum class GLKind : std::uint8_t {
  buffer,
  vertexArray,
  texture,
  sampler,
  framebuffer,
  renderbuffer,
  query,
  program
};

class ResourceHome {
 public:
  static std::shared_ptr<ResourceHome> make() { return std::shared_ptr<ResourceHome>(new ResourceHome()); }

  /// The thread that owns the context; set by the renderer on every frame.
  void setRenderThread(std::thread::id id);
  bool onRenderThread() const;
  /// Deletes now on the render thread, else queues the deletion.
  void retire(GLKind kind, unsigned name);
  /// Carries out queued deletions (render thread, context current).
  void collect();
  std::size_t pendingDeletions() const;

 private:
  ResourceHome() = default;
  struct Retired {
    GLKind kind;
    unsigned name;
  };
  mutable std::mutex mutex_;
  std::thread::id renderThread_;
  std::vector<Retired> queue_;
};

/// Deletes one GL object right away (render thread, context current).
void deleteGLObject(GLKind kind, unsigned name);

/// One GL object; moves, never copies.
class GLObject {
 public:
  GLObject() = default;
  GLObject(std::shared_ptr<ResourceHome> home, GLKind kind, unsigned name)
      : home_(std::move(home)), kind_(kind), name_(name) {}
  ~GLObject() { reset(); }
  GLObject(GLObject&& other) noexcept { *this = std::move(other); }
  GLObject& operator=(GLObject&& other) noexcept;
  GLObject(const GLObject&) = delete;
  GLObject& operator=(const GLObject&) = delete;

  unsigned name() const { return name_; }
  explicit operator bool() const { return name_ != 0; }
  void reset();

  /// Makes a new object of that kind (render thread, context current).
  static GLObject create(std::shared_ptr<ResourceHome> home, GLKind kind);

 private:
  std::shared_ptr<ResourceHome> home_;
  GLKind kind_ = GLKind::buffer;
  unsigned name_ = 0;
};

}  // namespace rivok::scene
