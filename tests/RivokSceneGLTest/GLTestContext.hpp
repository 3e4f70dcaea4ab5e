#pragma once

// The context every GL test draws in: one headless context per process,
// opened on first use. Without one a test skips, saying why, except under
// RIVOK_REQUIRE_GL=1 (the test script sets it), where it fails: a missing
// package must not quietly turn the GL suite into skips.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "RivokScene/Scene.hpp"
#include "RivokSceneGL/HeadlessContext.hpp"

namespace rivok::testing {

struct SharedGLContext {
  scene::HeadlessContext* context = nullptr;
  std::string failure;

  static SharedGLContext& get() {
    static SharedGLContext shared = [] {
      SharedGLContext made;
      auto opened = scene::HeadlessContext::open();
      // Kept open until the process ends; tearing EGL down in a static
      // destructor races the driver's own exit handlers.
      made.context = opened.context.release();
      made.failure = opened.failure;
      return made;
    }();
    return shared;
  }
};

inline bool glRequired() {
  const char* value = std::getenv("RIVOK_REQUIRE_GL");
  return value != nullptr && std::string(value) == "1";
}

class GLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& shared = SharedGLContext::get();
    if (shared.context == nullptr) {
      if (glRequired()) {
        FAIL() << "no OpenGL context (" << shared.failure << ") and RIVOK_REQUIRE_GL=1";
      }
      GTEST_SKIP() << "no OpenGL context: " << shared.failure;
    }
    ASSERT_TRUE(shared.context->makeCurrent());
    // The renderer must hold the scene's lock wherever it touches the tree.
    scene::Scene::setLockChecks(true);
  }
};

}  // namespace rivok::testing
