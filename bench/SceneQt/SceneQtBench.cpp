// The Qt Quick host's own cost on the GUI thread, beside a reference in the
// same run (bench/Ratio.hpp):
// - one main tick (the pacer's swap report and its queued tick, no engine
//   callback) against an empty queued call;
// - synchronize of a 5,000-node scene (delegate, advance, capture and plan,
//   no GL) against planning alone.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>

#include "../Ratio.hpp"
#include "RivokPlatform/Time/Clock.hpp"
#include "RivokScene/Camera.hpp"
#include "RivokScene/Material.hpp"
#include "RivokScene/Node.hpp"
#include "RivokScene/Primitives.hpp"
#include "RivokScene/Scene.hpp"
#include "RivokSceneGL/FramePlan.hpp"
#include "RivokSceneGL/Renderer.hpp"
#include "RivokSceneQt/FramePacer.hpp"

namespace {

using namespace rivok::scene;

QCoreApplication& benchApplication() {
  static int argc = 1;
  static char name[] = "SceneQtBench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

void BM_HostTick(benchmark::State& state) {
  benchApplication();
  FramePacer pacer(rivok::systemClock(), [] {});
  std::uint64_t seen = 0;
  pacer.setTick([&](double) { ++seen; });
  pacer.start();
  QObject context;
  rivok::bench::compare(
      state,
      [&] {
        pacer.frameShown();
        QCoreApplication::sendPostedEvents(&pacer);
      },
      [&] {
        QMetaObject::invokeMethod(
            &context, [&] { ++seen; }, Qt::QueuedConnection);
        QCoreApplication::sendPostedEvents(&context);
      });
  pacer.stop();
  benchmark::DoNotOptimize(seen);
}
BENCHMARK(BM_HostTick)->Unit(benchmark::kMicrosecond);

struct BigScene {
  std::shared_ptr<Scene> scene = Scene::make();
  std::shared_ptr<Node> camera = Node::make();

  BigScene() {
    camera->setCamera(Camera::make());
    camera->camera()->zFar = 1000;
    camera->setPosition({0, 0, 50});
    auto geometry = PlaneGeometry::make(1, 1);
    auto material = Material::make();
    geometry->setMaterials({material});
    SceneLock lock(*scene);
    scene->rootNode()->addChild(camera);
    int drawn = 0;
    for (int g = 0; g < 50; ++g) {
      auto group = Node::make();
      scene->rootNode()->addChild(group);
      for (int i = 0; i < 99; ++i) {
        auto node = Node::make();
        if (drawn < 1500 && i % 3 == 0) {
          node->setGeometry(geometry);
          ++drawn;
        }
        node->setPosition(
            {static_cast<float>(i % 10) - 5, static_cast<float>(g % 10) - 5, -static_cast<float>(g)});
        group->addChild(node);
      }
    }
  }
};

void BM_HostSynchronize5000(benchmark::State& state) {
  BigScene big;
  Renderer renderer;
  renderer.setScene(big.scene);
  renderer.setPointOfView(big.camera);
  renderer.setOutputSize(640, 360);
  renderer.setPlaying(true);
  FramePlanner planner;
  FramePlan plan;
  double time = 0;
  renderer.synchronize(time);
  rivok::bench::compare(
      state, [&] { renderer.synchronize(time += 1.0 / 60); },
      [&] {
        SceneLock lock(*big.scene);
        planner.plan(*big.scene, big.camera.get(), Viewport{640, 360}, time, plan);
      });
}
BENCHMARK(BM_HostSynchronize5000)->Unit(benchmark::kMicrosecond);

}  // namespace
