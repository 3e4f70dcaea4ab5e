// The main thread edits an attached tree under the scene's lock and reads
// presentations while a renderer thread steps and captures the scene. Run
// under ThreadSanitizer this shows the locking is complete; run plainly it
// still checks that what the main thread reads is always a whole capture.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "RivokScene/Action.hpp"
#include "RivokScene/Geometry.hpp"
#include "RivokScene/Material.hpp"
#include "RivokScene/Node.hpp"
#include "RivokScene/Scene.hpp"

namespace rivok::scene {
namespace {

TEST(SceneThreads, MainThreadEditsAndReadsWhileTheRendererStepsAndCaptures) {
  auto scene = Scene::make();
  auto camera = Node::make("camera");
  camera->setCamera(Camera::make());
  auto material = Material::make();
  auto geometry = Geometry::make({GeometrySource::vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})},
                                 {GeometryElement::triangles({0, 1, 2})});
  geometry->setMaterials({material});
  std::vector<std::shared_ptr<Node>> riders;
  {
    SceneLock lock(*scene);
    scene->rootNode()->addChild(camera);
    for (int i = 0; i < 8; ++i) {
      auto rider = Node::make(geometry);
      rider->runAction(Action::repeatForever(Action::rotateBy({0, 6.2831855f, 0}, 1)), "spin");
      scene->rootNode()->addChild(rider);
      riders.push_back(rider);
    }
  }

  std::atomic<bool> stop{false};
  std::thread renderer([&] {
    double t = 0;
    while (!stop.load()) {
      SceneLock frame(*scene);  // held for the whole frame, as the renderer does
      for (const auto& rider : riders) rider->setPosition(rider->position() + Vec3(0, 0, -0.01f));
      camera->setPosition(riders[0]->position() + Vec3(0, 2, 6));
      scene->advance(t += 1.0 / 60.0);
      scene->capture(camera.get());
      (void)material->value("wFog");
    }
  });

  for (int i = 0; i < 2000; ++i) {
    {
      SceneLock lock(*scene);
      auto extra = Node::make("extra");
      riders[static_cast<std::size_t>(i % 8)]->addChild(extra);
      extra->removeFromParent();
      riders[static_cast<std::size_t>(i % 8)]->setHidden(i % 3 == 0);
    }
    material->setValue("wFog", Vec4(static_cast<float>(i)));
    const NodePresentation shown = riders[0]->presentation();
    // A capture is whole: the scale, never touched, comes through intact.
    EXPECT_EQ(shown.scale, Vec3(1.0f));
    (void)camera->presentation().camera;
  }
  stop.store(true);
  renderer.join();
}

}  // namespace
}  // namespace rivok::scene
