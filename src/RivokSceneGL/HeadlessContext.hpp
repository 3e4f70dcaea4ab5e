#pragma once

// An OpenGL 3.3 core context without a window, for tests and benchmarks:
// EGL on Mesa's surfaceless platform first, else GLX on $DISPLAY. The
// application never uses it: there the renderer draws with Qt's context.

#include <memory>
#include <string>

namespace rivok::scene {

class HeadlessContext {
 public:
  struct Opened {
    std::unique_ptr<HeadlessContext> context;
    /// Why no context could be had (empty when one was).
    std::string failure;
  };

  /// Opens a context and makes it current on the calling thread.
  static Opened open();

  ~HeadlessContext();
  HeadlessContext(const HeadlessContext&) = delete;
  HeadlessContext& operator=(const HeadlessContext&) = delete;

  /// Makes the context current on the calling thread (it is after open()).
  bool makeCurrent();
  /// Leaves the calling thread without a current context.
  void release();
  /// "egl-surfaceless" or "glx".
  const std::string& platform() const { return platform_; }

 private:
  HeadlessContext() = default;
  struct Handles;
  std::unique_ptr<Handles> handles_;
  std::string platform_;
};

}  // namespace rivok::scene
