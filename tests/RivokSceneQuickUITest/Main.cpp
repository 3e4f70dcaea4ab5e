// Qt Quick host tests: they need a display (scripts/run-with-xvfb.sh gives
// them an Xvfb) and OpenGL. Qt Quick is forced to OpenGL before the
// application exists, as the application does.

#include <gtest/gtest.h>

#include <QGuiApplication>

#include "RivokSceneQt/SceneItem.hpp"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  rivok::scene::forceOpenGL();
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
