// Pictures need a QGuiApplication for text; these tests run it on the
// offscreen platform so they need no display. The scene item's fallback for
// a backend that is not OpenGL is checked here too.

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <memory>

#include "RivokSceneQt/SceneItem.hpp"

namespace {

class OffscreenApplication : public ::testing::Environment {
 public:
  void SetUp() override {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the application does; offscreen, Qt Quick falls back to software.
    rivok::scene::forceOpenGL();
    app_ = std::make_unique<QGuiApplication>(argc_, argv_);
  }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[16] = "RivokSceneQt";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QGuiApplication> app_;
};

const auto* const offscreenEnvironment = ::testing::AddGlobalTestEnvironment(new OffscreenApplication);

}  // namespace
