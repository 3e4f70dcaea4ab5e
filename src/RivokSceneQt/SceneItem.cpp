#include "RivokSceneQt/SceneItem.hpp"

#include <QtQml/qqml.h>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickOpenGLUtils>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSurfaceFormat>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "RivokPlatform/Time/Clock.hpp"
#include "RivokScene/Node.hpp"
#include "RivokScene/Scene.hpp"
#include "RivokSceneQt/FramePacer.hpp"
#include "RivokSceneQt/OutputFill.hpp"

namespace rivok::scene {

namespace {

std::atomic<bool> notOpenGLLogged{false};

bool hasStatisticsSwitch() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && app->arguments().contains(QStringLiteral("-rivok-stats"));
}

}  // namespace

// Runs a preparation's completion once, on the GUI thread, always from the
// event loop. Outside the anonymous namespace: items hold it.
class PreparationCompletion {
 public:
  explicit PreparationCompletion(std::function<void(bool)> completion) : completion_(std::move(completion)) {}
  void finish(bool result) {
    if (done_.exchange(true)) return;
    auto completion = std::move(completion_);
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || !completion) return;
    QMetaObject::invokeMethod(
        app, [completion = std::move(completion), result] { completion(result); }, Qt::QueuedConnection);
  }

 private:
  std::function<void(bool)> completion_;
  std::atomic<bool> done_{false};
};

// What the render thread hands back to the GUI thread.
struct SceneItemShared {
  std::mutex mutex;
  QImage snapshot;
  rivok::scene::Renderer::Stats stats;
};

struct SceneItem::PendingPreparation {
  std::vector<rivok::scene::Renderer::PrepareItem> objects;
  std::shared_ptr<PreparationCompletion> completion;
};

class SceneFramebufferRenderer : public QQuickFramebufferObject::Renderer {
 public:
  explicit SceneFramebufferRenderer(std::shared_ptr<SceneItemShared> shared) : shared_(std::move(shared)) {}

  QOpenGLFramebufferObject* createFramebufferObject(const QSize& size) override {
    // Plain RGBA8 without depth: the scene draws into its own targets and
    // is copied here by the fill pass.
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::NoAttachment);
    return new QOpenGLFramebufferObject(size, format);
  }

  void synchronize(QQuickFramebufferObject* quickItem) override {
    auto* item = static_cast<SceneItem*>(quickItem);
    hasScene_ = item->scene_ != nullptr;
    background_ = item->background_;
    const QSize output = item->outputSize();
    const double scale = item->renderScale_;
    renderer_.setScene(item->scene_);
    renderer_.setPointOfView(item->pointOfView_);
    renderer_.setDelegate(item->delegate_);
    renderer_.setPlaying(item->playing_);
    renderer_.setSampleCount(item->antialiasing_ == SceneItem::Antialiasing::x4   ? 4
                             : item->antialiasing_ == SceneItem::Antialiasing::x2 ? 2
                                                                                  : 1);
    renderer_.setOutputSize(output.width(), output.height());
    if (scale > 0) {
      renderer_.setRenderSize(std::max(1, static_cast<int>(std::lround(item->width() * scale))),
                              std::max(1, static_cast<int>(std::lround(item->height() * scale))));
    } else {
      renderer_.setRenderSize(0, 0);
    }
    for (auto& pending : item->pendingPreparations_) {
      renderer_.prepare(std::move(pending.objects),
                        [completion = pending.completion](bool ok) { completion->finish(ok); });
    }
    item->pendingPreparations_.clear();
    snapshotWanted_ = std::exchange(item->snapshotWanted_, false);
    time_ = item->pacer_->clock().uptime();
    renderer_.synchronize(time_);
  }

  void render() override {
    QOpenGLFramebufferObject* target = framebufferObject();
    renderer_.render(time_);
    const unsigned output = renderer_.outputTexture();
    if (hasScene_ && output != 0) {
      fill_.draw(output, target->handle(), target->width(), target->height());
    } else {
      QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
      gl->glBindFramebuffer(GL_FRAMEBUFFER, target->handle());
      gl->glViewport(0, 0, target->width(), target->height());
      const Colour c = background_;
      gl->glClearColor(c.r * c.a, c.g * c.a, c.b * c.a, c.a);
      gl->glClear(GL_COLOR_BUFFER_BIT);
    }
    {
      std::lock_guard<std::mutex> guard(shared_->mutex);
      shared_->stats = renderer_.stats();
    }
    if (snapshotWanted_) {
      snapshotWanted_ = false;
      const auto snap = renderer_.snapshot();
      QImage image;
      if (!snap.isEmpty()) {
        image = QImage(snap.width, snap.height, QImage::Format_RGBA8888);
        const std::size_t rowBytes = static_cast<std::size_t>(snap.width) * 4;
        for (int y = 0; y < snap.height; ++y) {
          std::memcpy(image.scanLine(y), snap.rgba.data() + rowBytes * static_cast<std::size_t>(y), rowBytes);
        }
      }
      std::lock_guard<std::mutex> guard(shared_->mutex);
      shared_->snapshot = std::move(image);
    }
    // Qt Quick's renderer expects its own state back. No update() here: the
    // item's pacer asks for frames, an update from every render would loop
    // unpaced.
    target->bindDefault();
    QQuickOpenGLUtils::resetOpenGLState();
  }

 private:
  // Declared first so that it is destroyed last: the fill's GL objects and
  // the renderer's go on this (the render) thread.
  rivok::scene::Renderer renderer_;
  OutputFill fill_;
  std::shared_ptr<SceneItemShared> shared_;
  double time_ = 0;
  bool hasScene_ = false;
  bool snapshotWanted_ = false;
  Colour background_{0.0f};
};

void forceOpenGL() {
  QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setVersion(3, 3);
  format.setProfile(QSurfaceFormat::CoreProfile);
  format.setDepthBufferSize(24);
  format.setStencilBufferSize(8);
  QSurfaceFormat::setDefaultFormat(format);
}

void registerSceneTypes() {
  qmlRegisterType<SceneItem>("Rivok.Scene", 1, 0, "SceneView");
}

SceneItem::SceneItem(QQuickItem* parent)
    : QQuickFramebufferObject(parent),
      pacer_(std::make_unique<FramePacer>(systemClock(), [this] { update(); })),
      shared_(std::make_shared<SceneItemShared>()) {
  showsStatistics_ = hasStatisticsSwitch();
  pacer_->setTick([this](double uptime) { onTick(uptime); });
  connect(this, &QQuickItem::windowChanged, this, [this](QQuickWindow* window) { attachWindow(window); });
  // An item made with a parent is in its window before this body runs.
  if (window() != nullptr) attachWindow(window());
  connect(this, &QQuickItem::visibleChanged, this, [this] {
    // Hidden, the item draws nothing; uploads happen when it draws again.
    if (!canDraw()) completePendingPreparations(true);
  });
}

SceneItem::~SceneItem() {
  stop();
  completePendingPreparations(false);
}

QQuickFramebufferObject::Renderer* SceneItem::createRenderer() const {
  return new SceneFramebufferRenderer(shared_);
}

void SceneItem::attachWindow(QQuickWindow* window) {
  disconnect(swapConnection_);
  if (window == nullptr) {
    completePendingPreparations(true);
    return;
  }
  swapConnection_ =
      connect(&SwapRelay::of(*window), &SwapRelay::frameShown, pacer_.get(), &FramePacer::frameShown);
}

QSGNode* SceneItem::updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) {
  QQuickWindow* win = window();
  if (win == nullptr || win->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL) {
    if (!notOpenGLLogged.exchange(true)) {
      std::fprintf(stderr, "rivok: Qt Quick does not draw with OpenGL here; scenes are not shown\n");
    }
    delete node;
    return nullptr;
  }
  return QQuickFramebufferObject::updatePaintNode(node, data);
}

bool SceneItem::canDraw() const {
  const QQuickWindow* win = window();
  if (win == nullptr || !isVisible() || !win->isVisible() || width() <= 0 || height() <= 0) return false;
  return QQuickWindow::graphicsApi() == QSGRendererInterface::OpenGL &&
         (win->rendererInterface() == nullptr ||
          win->rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL ||
          win->rendererInterface()->graphicsApi() == QSGRendererInterface::Unknown);
}

void SceneItem::setScene(std::shared_ptr<Scene> scene) {
  scene_ = std::move(scene);
  update();
}

void SceneItem::setPointOfView(std::shared_ptr<Node> node) {
  pointOfView_ = std::move(node);
  applyTurntable();
  update();
}

void SceneItem::setDelegate(rivok::scene::Renderer::Delegate* delegate) {
  delegate_ = delegate;
  update();
}

void SceneItem::setBackground(Colour colour) {
  background_ = colour;
  update();
}

void SceneItem::setAntialiasingMode(Antialiasing mode) {
  if (antialiasing_ == mode) return;
  antialiasing_ = mode;
  emit antialiasingModeChanged();
  update();
}

int SceneItem::preferredFrameRate() const {
  return pacer_->preferredFrameRate();
}

void SceneItem::setPreferredFrameRate(int framesPerSecond) {
  const int before = pacer_->preferredFrameRate();
  pacer_->setPreferredFrameRate(framesPerSecond);
  if (pacer_->preferredFrameRate() != before) emit preferredFrameRateChanged();
}

void SceneItem::setPlaying(bool playing) {
  if (playing_ == playing) return;
  playing_ = playing;
  emit playingChanged();
  update();
}

void SceneItem::setRenderScale(double pixelsPerPoint) {
  const double value = std::isfinite(pixelsPerPoint) && pixelsPerPoint > 0 ? pixelsPerPoint : 0;
  if (value == renderScale_) return;
  renderScale_ = value;
  emit renderScaleChanged();
  update();
}

QSize SceneItem::outputSize() const {
  const double ratio = window() != nullptr ? window()->effectiveDevicePixelRatio() : 1.0;
  return QSize(std::max(0, static_cast<int>(std::lround(width() * ratio))),
               std::max(0, static_cast<int>(std::lround(height() * ratio))));
}

void SceneItem::setShowsStatistics(bool shows) {
  if (showsStatistics_ == shows) return;
  showsStatistics_ = shows;
  if (!shows && !statisticsText_.isEmpty()) {
    statisticsText_.clear();
    emit statisticsTextChanged();
  }
  emit showsStatisticsChanged();
}

void SceneItem::setTurntable(std::optional<Turntable> turntable) {
  turntable_ = turntable;
  if (turntable_) {
    turntable_->pitch = std::clamp(turntable_->pitch, turntable_->minPitch, turntable_->maxPitch);
  }
  setAcceptedMouseButtons(turntable_ ? Qt::LeftButton : Qt::NoButton);
  applyTurntable();
}

void SceneItem::orbitBy(float yawDegrees, float pitchDegrees) {
  if (!turntable_) return;
  turntable_->yaw = std::fmod(turntable_->yaw + yawDegrees, 360.0f);
  turntable_->pitch =
      std::clamp(turntable_->pitch + pitchDegrees, turntable_->minPitch, turntable_->maxPitch);
  applyTurntable();
  update();
}

void SceneItem::applyTurntable() {
  if (!turntable_ || !pointOfView_) return;
  const float yaw = glm::radians(turntable_->yaw);
  const float pitch = glm::radians(turntable_->pitch);
  const Vec3 offset(std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw));
  const auto move = [&] {
    pointOfView_->setPosition(turntable_->target + offset * turntable_->distance);
    pointOfView_->look(turntable_->target);
  };
  if (scene_) {
    SceneLock lock(*scene_);
    move();
  } else {
    move();
  }
}

void SceneItem::mousePressEvent(QMouseEvent* event) {
  if (!turntable_ || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  dragging_ = true;
  dragFrom_ = event->position();
  event->accept();
}

void SceneItem::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_ || !turntable_) {
    event->ignore();
    return;
  }
  const QPointF delta = event->position() - dragFrom_;
  dragFrom_ = event->position();
  // Dragging right turns the scene right; dragging down looks from higher.
  orbitBy(static_cast<float>(-delta.x()) * turntable_->degreesPerPoint,
          static_cast<float>(delta.y()) * turntable_->degreesPerPoint);
  event->accept();
}

void SceneItem::mouseReleaseEvent(QMouseEvent* event) {
  dragging_ = false;
  event->accept();
}

void SceneItem::setClock(const Clock& clock) {
  pacer_->setClock(clock);
}

void SceneItem::setMainTick(std::function<void(double uptime)> tick) {
  mainTick_ = std::move(tick);
}

void SceneItem::start() {
  pacer_->start();
}

void SceneItem::stop() {
  pacer_->stop();
}

void SceneItem::onTick(double uptime) {
  if (mainTick_) mainTick_(uptime);
  if (!showsStatistics_) return;
  ++framesSinceStatistics_;
  if (statisticsSince_ < 0) {
    statisticsSince_ = uptime;
    framesSinceStatistics_ = 0;
    return;
  }
  const double elapsed = uptime - statisticsSince_;
  if (elapsed < 1.0) return;
  rivok::scene::Renderer::Stats stats;
  {
    std::lock_guard<std::mutex> guard(shared_->mutex);
    stats = shared_->stats;
  }
  const long fps = std::lround(framesSinceStatistics_ / elapsed);
  statisticsText_ = QStringLiteral("%1 fps · %2 draws · %3 triangles")
                        .arg(fps)
                        .arg(static_cast<qulonglong>(stats.drawCalls))
                        .arg(static_cast<qulonglong>(stats.triangles));
  statisticsSince_ = uptime;
  framesSinceStatistics_ = 0;
  emit statisticsTextChanged();
}

QImage SceneItem::snapshot() {
  if (!canDraw()) return {};
  snapshotWanted_ = true;
  update();
  // grabWindow runs one synchronize and render of the item synchronously,
  // in the basic and the threaded loop alike.
  (void)window()->grabWindow();
  snapshotWanted_ = false;
  std::lock_guard<std::mutex> guard(shared_->mutex);
  return std::exchange(shared_->snapshot, QImage());
}

Vec3 SceneItem::projectPoint(Vec3 world) const {
  if (!pointOfView_) return Vec3(0.0f);
  return rivok::scene::projectPoint(pointOfView_->presentation(),
                                    Viewport{static_cast<float>(width()), static_cast<float>(height())},
                                    world);
}

Vec3 SceneItem::unprojectPoint(Vec3 view) const {
  if (!pointOfView_) return Vec3(0.0f);
  return rivok::scene::unprojectPoint(pointOfView_->presentation(),
                                      Viewport{static_cast<float>(width()), static_cast<float>(height())},
                                      view);
}

std::vector<HitTestResult> SceneItem::hitTest(QPointF point, const HitTestOptions& options) const {
  if (!scene_ || !pointOfView_ || width() <= 0 || height() <= 0) return {};
  const NodePresentation pov = pointOfView_->presentation();
  if (!pov.camera) return {};
  const Viewport viewport{static_cast<float>(width()), static_cast<float>(height())};
  const float x = static_cast<float>(point.x());
  const float y = static_cast<float>(point.y());
  const Vec3 from = rivok::scene::unprojectPoint(pov, viewport, Vec3(x, y, 0.0f));
  const Vec3 to = rivok::scene::unprojectPoint(pov, viewport, Vec3(x, y, 1.0f));
  SceneLock lock(*scene_);
  return hitTestSegment(scene_->rootNode(), from, to, options);
}

void SceneItem::prepare(std::vector<rivok::scene::Renderer::PrepareItem> objects,
                        std::function<void(bool)> completion) {
  auto once = std::make_shared<PreparationCompletion>(std::move(completion));
  if (!canDraw()) {
    once->finish(true);
    return;
  }
  pendingPreparations_.push_back(PendingPreparation{std::move(objects), std::move(once)});
  update();
}

void SceneItem::completePendingPreparations(bool result) {
  for (auto& pending : pendingPreparations_) pending.completion->finish(result);
  pendingPreparations_.clear();
}

}  // namespace rivok::scene
