#pragma once

// The Qt Quick item that shows a scene (QML `SceneView`): a framebuffer
// object item whose renderer runs the scene's OpenGL renderer and copies its
// output into Qt Quick's framebuffer.
//
// Threads: settings, prepare, snapshot, projection and hit tests belong to
// the GUI thread. synchronize() (GUI blocked) runs the delegate's update,
// advances the scene while playing and captures it under the scene's lock;
// render() draws on the render thread. Under Qt's basic render loop both run
// on the GUI thread, so nothing here assumes which thread it is on beyond
// that.
//
// Pacing: the item draws only when asked. A GUI-thread timer asks at the
// preferred rate, and the main tick runs on the GUI thread once per shown
// frame (from the window's frameSwapped), with the injected clock's uptime.

#include <QImage>
#include <QPointF>
#include <QQuickFramebufferObject>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "RivokScene/Projection.hpp"
#include "RivokScene/SceneMath.hpp"
#include "RivokSceneGL/Renderer.hpp"

namespace rivok {
class Clock;
}

namespace rivok::scene {

class FramePacer;
class Node;
class Scene;
struct SceneItemShared;

/// Asks for Qt Quick's OpenGL backend with a 3.3 core default format. Call it
/// before the QGuiApplication is made.
void forceOpenGL();

/// Registers SceneItem as `SceneView` in the QML module `Rivok.Scene` 1.0.
void registerSceneTypes();

class SceneItem : public QQuickFramebufferObject {
  Q_OBJECT
  Q_PROPERTY(bool playing READ isPlaying WRITE setPlaying NOTIFY playingChanged)
  Q_PROPERTY(int preferredFrameRate READ preferredFrameRate WRITE setPreferredFrameRate NOTIFY
                 preferredFrameRateChanged)
  Q_PROPERTY(Antialiasing antialiasingMode READ antialiasingMode WRITE setAntialiasingMode NOTIFY
                 antialiasingModeChanged)
  Q_PROPERTY(double renderScale READ renderScale WRITE setRenderScale NOTIFY renderScaleChanged)
  Q_PROPERTY(bool showsStatistics READ showsStatistics WRITE setShowsStatistics NOTIFY showsStatisticsChanged)
  Q_PROPERTY(QString statisticsText READ statisticsText NOTIFY statisticsTextChanged)

 public:
  enum class Antialiasing { none, x2, x4 };
  Q_ENUM(Antialiasing)

  struct Turntable {
    Vec3 target{0.0f};
    float distance = 10;
    /// Degrees about the world's y axis and above the horizon.
    float yaw = 0;
    float pitch = 20;
    /// The vertical limits of a drag, degrees.
    float minPitch = 5;
    float maxPitch = 80;
    /// Degrees per point dragged.
    float degreesPerPoint = 0.4f;
  };

  explicit SceneItem(QQuickItem* parent = nullptr);
  ~SceneItem() override;

  Renderer* createRenderer() const override;

  // ---- what is shown (GUI thread) ----
  void setScene(std::shared_ptr<Scene> scene);
  std::shared_ptr<Scene> scene() const { return scene_; }
  void setPointOfView(std::shared_ptr<Node> node);
  std::shared_ptr<Node> pointOfView() const { return pointOfView_; }
  /// Runs on the render thread (see Renderer::Delegate); must outlive the item.
  void setDelegate(rivok::scene::Renderer::Delegate* delegate);
  /// What the item shows without a scene (sRGB, straight alpha).
  void setBackground(Colour colour);
  Colour background() const { return background_; }

  Antialiasing antialiasingMode() const { return antialiasing_; }
  void setAntialiasingMode(Antialiasing mode);
  int preferredFrameRate() const;
  void setPreferredFrameRate(int framesPerSecond);
  bool isPlaying() const { return playing_; }
  void setPlaying(bool playing);
  /// Pixels the scene is drawn with per point; 0 (the default) draws at the
  /// output's resolution. Values below the device pixel ratio are upscaled.
  double renderScale() const { return renderScale_; }
  void setRenderScale(double pixelsPerPoint);
  /// The item's size times the window's device pixel ratio.
  QSize outputSize() const;

  bool showsStatistics() const { return showsStatistics_; }
  void setShowsStatistics(bool shows);
  /// Frames a second, draw calls and triangles; empty unless shown.
  QString statisticsText() const { return statisticsText_; }

  /// Dragging with the left button orbits the point of view around the
  /// target, the pitch held inside its limits.
  void setTurntable(std::optional<Turntable> turntable);
  std::optional<Turntable> turntable() const { return turntable_; }
  void orbitBy(float yawDegrees, float pitchDegrees);

  // ---- pacing (GUI thread) ----
  void setClock(const Clock& clock);
  void setMainTick(std::function<void(double uptime)> tick);
  /// Starts asking for frames and ticking; stop() ends both.
  void start();
  void stop();
  const FramePacer& pacer() const { return *pacer_; }

  // ---- reading back and projecting (GUI thread) ----
  /// Draws one frame now and returns the scene's output (no overlays), top
  /// row first, output pixels; empty when the item cannot draw.
  QImage snapshot();
  /// (x, y) in item points and depth, from what was last drawn.
  Vec3 projectPoint(Vec3 world) const;
  Vec3 unprojectPoint(Vec3 view) const;
  /// Nodes under the item point, nearest first.
  std::vector<HitTestResult> hitTest(QPointF point, const HitTestOptions& options = {}) const;

  /// Uploads the objects over the next frames; `completion` runs once on the
  /// GUI thread and never inside this call: true when done, true at once when
  /// the item cannot draw (drawing will upload lazily), false when the item
  /// goes first.
  void prepare(std::vector<rivok::scene::Renderer::PrepareItem> objects,
               std::function<void(bool)> completion);

  /// Whether the item is in a visible window whose backend is OpenGL.
  bool canDraw() const;

 signals:
  void playingChanged();
  void preferredFrameRateChanged();
  void antialiasingModeChanged();
  void renderScaleChanged();
  void showsStatisticsChanged();
  void statisticsTextChanged();

 protected:
  QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  friend class SceneFramebufferRenderer;

  void attachWindow(QQuickWindow* window);
  void onTick(double uptime);
  void applyTurntable();
  void completePendingPreparations(bool result);

  std::shared_ptr<Scene> scene_;
  std::shared_ptr<Node> pointOfView_;
  rivok::scene::Renderer::Delegate* delegate_ = nullptr;
  Colour background_{0.0f, 0.0f, 0.0f, 0.0f};
  Antialiasing antialiasing_ = Antialiasing::none;
  bool playing_ = false;
  double renderScale_ = 0;
  bool showsStatistics_ = false;
  QString statisticsText_;
  std::optional<Turntable> turntable_;
  QPointF dragFrom_;
  bool dragging_ = false;

  std::unique_ptr<FramePacer> pacer_;
  std::function<void(double)> mainTick_;
  QMetaObject::Connection swapConnection_;
  double statisticsSince_ = -1;
  int framesSinceStatistics_ = 0;

  // Handed to the renderer at the next synchronize.
  struct PendingPreparation;
  std::vector<PendingPreparation> pendingPreparations_;
  bool snapshotWanted_ = false;
  std::shared_ptr<SceneItemShared> shared_;
};

}  // namespace rivok::scene
