// A 320 × 180 window showing a lit box, a sphere, a plane and paused
// particles through the scene item: the window's pixels, snapshots,
// preparation, pacing, projection and hit tests.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "RivokPlatform/Time/VirtualTime.hpp"
#include "RivokScene/Light.hpp"
#include "RivokScene/Material.hpp"
#include "RivokScene/Node.hpp"
#include "RivokScene/ParticleSystem.hpp"
#include "RivokScene/Primitives.hpp"
#include "RivokScene/Scene.hpp"
#include "RivokSceneQt/FramePacer.hpp"
#include "RivokSceneQt/SceneItem.hpp"
#include "Support/GoldenPictures.hpp"
#include "Support/TestData.hpp"

namespace rivok::scene {
namespace {

constexpr int windowWidth = 320;
constexpr int windowHeight = 180;
const Colour sceneBackground = colourFromHex(0x203040);

bool displayRequired() {
  const char* value = std::getenv("RIVOK_REQUIRE_GL");
  return value != nullptr && std::string(value) == "1";
}

template <typename Predicate>
bool waitFor(Predicate done, int milliseconds = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

std::shared_ptr<Material> shaded(unsigned colour) {
  auto m = Material::make();
  m->setLightingModel(Material::LightingModel::blinn);
  m->setDiffuseContents(colourFromHex(colour));
  m->setSpecularContents(colourFromHex(0x808080));
  m->setShininess(0.3f);
  return m;
}

struct ShapesScene {
  std::shared_ptr<Scene> scene = Scene::make();
  std::shared_ptr<Node> camera = Node::make("camera");
  std::shared_ptr<Node> sphere;
  std::shared_ptr<Node> box;

  ShapesScene() {
    auto c = Camera::make();
    c->fieldOfView = 50;
    c->zNear = 0.1f;
    c->zFar = 60;
    camera->setCamera(c);
    camera->setPosition({0, 2, 7});
    camera->look({0, 0.5f, 0});
    scene->setBackground(sceneBackground);
    SceneLock lock(*scene);
    auto root = scene->rootNode();
    root->addChild(camera);
    auto plane = add(PlaneGeometry::make(12, 12), shaded(0x3C6E3C), {0, 0, 0});
    plane->setEulerAngles({-3.14159265f / 2, 0, 0});
    box = add(BoxGeometry::make(1.2f, 1.2f, 1.2f, 0.1f), shaded(0xC83C32), {-1.5f, 0.6f, 0});
    sphere = add(SphereGeometry::make(0.7f), shaded(0x3278DC), {0.8f, 0.7f, 0.5f});
    addLight(Light::Type::ambient, 0x404858, 400, {0, 0, 0}, Vec3(0.0f));
    addLight(Light::Type::directional, 0xFFF0DC, 900, {0, 5, 0}, {-0.9f, 0.6f, 0});

    auto system = ParticleSystem::make(7);
    system->birthRate = 80;
    system->particleLifeSpan = 2;
    system->particleVelocity = 1;
    system->spreadingAngle = 20;
    system->emittingDirection = {0, 1, 0};
    system->particleSize = 0.1f;
    system->particleColour = colourFromHex(0xFFE080);
    auto emitter = Node::make("emitter");
    emitter->addParticleSystem(system);
    emitter->setPosition({2.5f, 0.2f, 1});
    root->addChild(emitter);
    // Half a second of particles, then the scene stands still (the item is
    // not playing), so every frame shows the same picture.
    for (int i = 0; i <= 30; ++i) scene->advance(i / 60.0);
  }

  std::shared_ptr<Node> add(std::shared_ptr<Geometry> g, std::shared_ptr<Material> m, Vec3 at) {
    g->setMaterials({std::move(m)});
    auto node = Node::make(g);
    node->setPosition(at);
    scene->rootNode()->addChild(node);
    return node;
  }

  void addLight(Light::Type type, unsigned colour, float intensity, Vec3 at, Vec3 euler) {
    auto l = Light::make(type);
    l->colour = colourFromHex(colour);
    l->intensity = intensity;
    auto node = Node::make();
    node->setLight(l);
    node->setPosition(at);
    node->setEulerAngles(euler);
    scene->rootNode()->addChild(node);
  }
};

class SceneItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QStringLiteral("xcb") || qEnvironmentVariableIsEmpty("DISPLAY")) {
      if (displayRequired()) FAIL() << "no X display for the Qt Quick tests and RIVOK_REQUIRE_GL=1";
      GTEST_SKIP() << "no X display (run through scripts/run-with-xvfb.sh)";
    }
    Scene::setLockChecks(true);
    window = std::make_unique<QQuickWindow>();
    window->resize(windowWidth, windowHeight);
    item = new SceneItem(window->contentItem());
    item->setSize(QSizeF(windowWidth, windowHeight));
    item->setClock(clock);
    item->setScene(shapes.scene);
    item->setPointOfView(shapes.camera);
    item->setAntialiasingMode(SceneItem::Antialiasing::x4);
    window->show();
    ASSERT_TRUE(waitFor([&] { return window->isExposed(); })) << "the window was never shown";
    ASSERT_TRUE(waitFor([&] { return window->rendererInterface() != nullptr; }));
    if (window->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL) {
      if (displayRequired()) FAIL() << "Qt Quick is not drawing with OpenGL";
      GTEST_SKIP() << "Qt Quick is not drawing with OpenGL";
    }
  }

  void TearDown() override {
    delete item;
    window.reset();
    Scene::setLockChecks(false);
  }

  /// Draws frames until one has been shown after `count` more swaps.
  void drawFrames(int count) {
    int swaps = 0;
    auto connection = QObject::connect(
        window.get(), &QQuickWindow::frameSwapped, window.get(), [&] { ++swaps; }, Qt::QueuedConnection);
    for (int i = 0; i < count; ++i) {
      const int before = swaps;
      item->update();
      ASSERT_TRUE(waitFor([&] { return swaps > before; })) << "no frame was shown";
    }
    QObject::disconnect(connection);
  }

  VirtualClock clock;
  ShapesScene shapes;
  std::unique_ptr<QQuickWindow> window;
  SceneItem* item = nullptr;
};

int channelDistance(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                   std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

/// Pixels further than 3 apart in any channel.
int pixelsOff(const QImage& a, const QImage& b) {
  int off = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (channelDistance(a.pixel(x, y), b.pixel(x, y)) > 3) ++off;
    }
  }
  return off;
}

TEST_F(SceneItemTest, WindowMatchesTheGoldenPicture) {
  drawFrames(2);
  const QImage grab = window->grabWindow();
  ASSERT_EQ(grab.size(), QSize(windowWidth, windowHeight));
  rivok::testing::expectMatchesGolden(rivok::testing::testDataDir() / "goldens", "quick-shapes", grab);
}

TEST_F(SceneItemTest, SnapshotIsTheOutputTopRowFirst) {
  EXPECT_EQ(item->outputSize(), QSize(windowWidth, windowHeight));
  const QImage shot = item->snapshot();
  ASSERT_EQ(shot.size(), QSize(windowWidth, windowHeight));
  // The top corner shows the background, byte for byte the sRGB colour.
  const QRgb corner = shot.pixel(2, 2);
  EXPECT_LE(channelDistance(corner, qRgba(0x20, 0x30, 0x40, 255)), 1) << std::hex << corner;
  // The window shows the same pixels: the fill pass encodes sRGB once and
  // neither side is upside down (the plane is at the bottom in both).
  const QImage grab = window->grabWindow().convertToFormat(QImage::Format_RGBA8888);
  EXPECT_LE(pixelsOff(shot.convertToFormat(QImage::Format_RGBA8888), grab), windowWidth * windowHeight / 200);
  EXPECT_GT(channelDistance(shot.pixel(160, 175), corner), 10) << "the plane should fill the bottom row";

  // A second snapshot without a change draws another frame all the same.
  EXPECT_EQ(item->snapshot().size(), shot.size());
}

TEST_F(SceneItemTest, PrepareCompletesOnceOnTheGuiThread) {
  auto material = shaded(0x808080);
  auto geometry = SphereGeometry::make(0.3f);
  geometry->setMaterials({material});

  std::optional<bool> drawn;
  int drawnCalls = 0;
  item->prepare({geometry, material}, [&](bool ok) {
    EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
    drawn = ok;
    ++drawnCalls;
  });
  EXPECT_FALSE(drawn.has_value()) << "completed inside the call";
  ASSERT_TRUE(waitFor([&] {
    item->update();
    return drawn.has_value();
  }));
  EXPECT_TRUE(*drawn);

  item->setVisible(false);
  std::optional<bool> hidden;
  item->prepare({geometry}, [&](bool ok) { hidden = ok; });
  EXPECT_FALSE(hidden.has_value()) << "completed inside the call";
  ASSERT_TRUE(waitFor([&] { return hidden.has_value(); }));
  EXPECT_TRUE(*hidden);
  item->setVisible(true);

  // The item goes before the frame that would upload.
  std::optional<bool> gone;
  item->prepare({SphereGeometry::make(0.2f)}, [&](bool ok) { gone = ok; });
  delete item;
  item = nullptr;
  ASSERT_TRUE(waitFor([&] { return gone.has_value(); }));
  EXPECT_FALSE(*gone);

  QCoreApplication::processEvents();
  EXPECT_EQ(drawnCalls, 1);
}

TEST_F(SceneItemTest, TicksFollowShownFramesAndStop) {
  std::vector<double> ticks;
  item->setMainTick([&](double uptime) { ticks.push_back(uptime); });
  int swaps = 0;
  QObject::connect(
      window.get(), &QQuickWindow::frameSwapped, window.get(), [&] { ++swaps; }, Qt::QueuedConnection);
  item->start();
  clock.advance(0.5);
  ASSERT_TRUE(waitFor([&] { return ticks.size() >= 5; })) << "the paced loop did not tick";
  // Ticks come from swaps, never more of them, with the injected clock.
  EXPECT_LE(ticks.size(), static_cast<std::size_t>(swaps) + 1);
  EXPECT_DOUBLE_EQ(ticks.back(), 1000.5);

  // At 30 frames a second, a quarter of a second shows about 8 frames, and
  // certainly not the hundreds an unpaced loop would draw.
  item->setPreferredFrameRate(30);
  EXPECT_EQ(item->preferredFrameRate(), 30);
  const std::size_t before = ticks.size();
  QElapsedTimer timer;
  timer.start();
  waitFor([&] { return timer.elapsed() >= 250; });
  const auto paced = ticks.size() - before;
  EXPECT_GE(paced, 2u);
  EXPECT_LE(paced, 16u);

  item->setPreferredFrameRate(500);
  EXPECT_EQ(item->preferredFrameRate(), FramePacer::maxFrameRate);

  item->stop();
  QCoreApplication::processEvents();
  const std::size_t stopped = ticks.size();
  drawFrames(3);
  QCoreApplication::processEvents();
  EXPECT_EQ(ticks.size(), stopped) << "ticks after stop()";
}

TEST_F(SceneItemTest, ProjectsAndHitTestsInItemPoints) {
  drawFrames(1);
  const Vec3 centre = item->projectPoint({0.8f, 0.7f, 0.5f});
  EXPECT_GT(centre.x, windowWidth / 2.0f);
  EXPECT_GT(centre.z, 0.0f);
  EXPECT_LT(centre.z, 1.0f);
  const Vec3 back = item->unprojectPoint(centre);
  EXPECT_NEAR(back.x, 0.8f, 1e-3f);
  EXPECT_NEAR(back.y, 0.7f, 1e-3f);
  EXPECT_NEAR(back.z, 0.5f, 1e-3f);

  const auto hits = item->hitTest(QPointF(centre.x, centre.y));
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits.front().node, shapes.sphere);
  EXPECT_TRUE(item->hitTest(QPointF(4, 4)).empty()) << "the sky holds nothing";
}

TEST_F(SceneItemTest, TurntableKeepsItsVerticalLimits) {
  SceneItem::Turntable turntable;
  turntable.target = {0, 0.5f, 0};
  turntable.distance = 8;
  turntable.minPitch = 10;
  turntable.maxPitch = 60;
  item->setTurntable(turntable);
  item->orbitBy(90, 200);
  EXPECT_FLOAT_EQ(item->turntable()->pitch, 60);
  EXPECT_FLOAT_EQ(item->turntable()->yaw, 90);
  drawFrames(1);
  const Vec3 eye = shapes.camera->presentation().worldPosition();
  EXPECT_NEAR(glm::length(eye - Vec3(0, 0.5f, 0)), 8, 1e-3);
  EXPECT_NEAR(eye.y - 0.5f, 8 * std::sin(glm::radians(60.0f)), 1e-3);
  EXPECT_GT(eye.x, 0);
  item->orbitBy(0, -500);
  EXPECT_FLOAT_EQ(item->turntable()->pitch, 10);
}

}  // namespace
}  // namespace rivok::scene
