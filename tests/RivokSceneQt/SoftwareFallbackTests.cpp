#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>

#include <optional>

#include "RivokScene/Primitives.hpp"
#include "RivokSceneQt/SceneItem.hpp"

namespace rivok::scene {
namespace {

TEST(SceneItemWithoutOpenGL, DrawsNothingAndPreparesAtOnce) {
  QQuickWindow window;
  window.resize(64, 36);
  auto* item = new SceneItem(window.contentItem());
  item->setSize(QSizeF(64, 36));

  // Not in a shown window yet: nothing can draw.
  std::optional<bool> early;
  item->prepare({SphereGeometry::make(0.5f)}, [&](bool ok) { early = ok; });
  EXPECT_FALSE(early.has_value()) << "completed inside the call";
  QCoreApplication::processEvents();
  ASSERT_TRUE(early.has_value());
  EXPECT_TRUE(*early);

  window.show();
  QElapsedTimer timer;
  timer.start();
  while (window.rendererInterface() == nullptr && timer.elapsed() < 3000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  ASSERT_NE(window.rendererInterface(), nullptr);
  if (window.rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL) {
    GTEST_SKIP() << "the offscreen platform drew with OpenGL here";
  }
  EXPECT_FALSE(item->canDraw());
  EXPECT_TRUE(item->snapshot().isNull());
  std::optional<bool> shown;
  item->prepare({SphereGeometry::make(0.5f)}, [&](bool ok) { shown = ok; });
  QCoreApplication::processEvents();
  ASSERT_TRUE(shown.has_value());
  EXPECT_TRUE(*shown);
}

}  // namespace
}  // namespace rivok::scene
