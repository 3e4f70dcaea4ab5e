#pragma once

// The forward renderer: draws a scene from its point of view into the
// renderer's own targets with the context current on the calling thread (the
// render thread; Qt's context in the application, a HeadlessContext in tests).
//
// Targets: RGBA8 sRGB (RGBA16F for a camera that wants HDR), 1, 2 or 4
// samples clamped to what the context offers, and 32-bit float depth running
// from 1 at the near plane to 0 at the far one ([0, 1] clip depth through
// glClipControl); without clip control, [−1, 1] depth of 24 bits. Only the
// GPU's copy of the projection changes: the camera's own (and with it the
// CPU projection and hit tests) stays as it is. A render size below the
// output size is scaled up linearly.
//
// Every GL object lives on the render thread; what the renderer owns is
// deleted there, or queued for its next frame when dropped elsewhere.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "RivokSceneGL/FramePlan.hpp"
#include "RivokSceneGL/GLResources.hpp"

namespace rivok::scene {

class Geometry;
class Material;
class Node;
class Scene;
class Texture;

class Renderer {
 public:
  /// Called on the render thread around every frame. update() runs with the
  /// scene's lock held, before the scene is advanced and captured, so it may
  /// move nodes.
  class Delegate {
   public:
    virtual ~Delegate() = default;
    virtual void update(Renderer& renderer, double time) { (void)renderer, (void)time; }
    virtual void didRender(Renderer& renderer, double time) { (void)renderer, (void)time; }
  };

  struct Stats {
    std::size_t drawCalls = 0;
    std::size_t triangles = 0;
  };

  /// RGBA8, straight from the output, top row first.
  struct Snapshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    bool isEmpty() const { return width == 0 || height == 0; }
  };

  using PrepareItem =
      std::variant<std::shared_ptr<Node>, std::shared_ptr<Geometry>, std::shared_ptr<Material>,
                   std::shared_ptr<Texture>, std::shared_ptr<Scene>>;

  /// `home` may be shared with other renderers on the same context.
  explicit Renderer(std::shared_ptr<ResourceHome> home = nullptr);
  /// Pending preparations complete with false. GL objects are deleted when
  /// this runs on the render thread, else queued in the home.
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // ---- settings (any thread) ----
  void setScene(std::shared_ptr<Scene> scene);
  std::shared_ptr<Scene> scene() const;
  void setPointOfView(std::shared_ptr<Node> node);
  std::shared_ptr<Node> pointOfView() const;
  void setOutputSize(int width, int height);
  /// The size the scene is drawn at; 0 × 0 (the default) is the output size.
  void setRenderSize(int width, int height);
  /// 1, 2 or 4 wished; the context may give fewer.
  void setSampleCount(int samples);
  /// The samples the targets have (known after the first frame).
  int sampleCount() const;
  void setDelegate(Delegate* delegate);
  /// While playing, every frame advances the scene to the frame's time.
  void setPlaying(bool playing);
  bool isPlaying() const;
  /// Bytes uploaded per frame for prepare() work (the frame's own go anyway).
  void setUploadBudget(std::size_t bytes);

  // ---- drawing (render thread, context current) ----
  /// Runs the delegate's update, advances the scene while playing, captures
  /// and plans the next frame under the scene's lock, without GL; the next
  /// render() draws that plan. A host calls it while the main thread is
  /// blocked. render() alone does both.
  void synchronize(double time);
  void render(double time);
  /// The output texture (0 before the first frame).
  unsigned outputTexture() const;
  /// The last frame's output.
  Snapshot snapshot();
  const FramePlan& lastPlan() const { return plan_; }
  /// The last frame's draw calls and triangles.
  Stats stats() const;
  /// GL_RENDERER of the context (empty before the first frame).
  std::string deviceName() const;
  /// GPU times of recent frames in seconds, oldest first, read from a ring
  /// of timer queries without waiting. The first result and any above 1 s
  /// are dropped (a software rasteriser's first answer is garbage).
  std::vector<double> gpuTimes() const;
  /// Whether depth runs reversed in [0, 1] (clip control present).
  bool usesReverseDepth() const;
  /// Programs linked so far, and how many of them failed.
  std::size_t programCount() const;
  std::size_t programFailures() const;

  // ---- preparation (any thread) ----
  /// Uploads the objects' geometry and pictures and links their programs
  /// over the next frames, within the upload budget; `completion` runs once,
  /// on the render thread: true when all is ready, false when the renderer
  /// goes first.
  void prepare(std::vector<PrepareItem> objects, std::function<void(bool)> completion);

 private:
  void readScene(const std::shared_ptr<Scene>& scene, const std::shared_ptr<Node>& pov, Delegate* delegate,
                 bool playing, int width, int height, double time);

  struct State;
  std::unique_ptr<State> state_;
  FramePlan plan_;
};

}  // namespace rivok::scene
