#pragma once

// A scene: the root of a node tree, its background and fog, the clock that
// steps actions, animations and particles, and the lock that keeps the main
// thread and the renderer apart.
//
// The renderer holds the scene's lock (recursive) for its whole per-frame
// update, for advance() and for capture(). The main thread changes an attached
// tree only inside a SceneLock. Materials, textures and geometries' material
// lists guard themselves and need no scene lock.

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <variant>

#include "RivokScene/SceneMath.hpp"

namespace rivok::scene {

class Node;
class Texture;

struct Fog {
  /// sRGB; alpha 0 switches fog off.
  Colour colour{0.0f, 0.0f, 0.0f, 0.0f};
  float startDistance = 0;
  float endDistance = 0;
  /// 0 linear between start and end, 1 exponential, 2 exponential squared.
  float densityExponent = 0;
  bool operator==(const Fog&) const = default;
};

using Background = std::variant<std::monostate, Colour, std::shared_ptr<Texture>>;

class Scene {
 public:
  static std::shared_ptr<Scene> make();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::shared_ptr<Node>& rootNode() const { return root_; }

  Background background() const;
  void setBackground(Background background);
  Fog fog() const;
  void setFog(const Fog& fog);
  /// Gravity for particle systems affected by it (m/s², default (0, −9.8, 0)).
  Vec3 gravity() const;
  void setGravity(Vec3 gravity);

  /// Steps every node's actions and animations, then every particle system,
  /// to `now` (seconds of the caller's clock). Actions run from their own
  /// start time, so stepping often or seldom ends in the same state. The
  /// first call only starts the clock. Takes the scene's lock.
  void advance(double now);
  /// The time of the last advance; NaN before the first.
  double time() const;

  /// Records every node's presentation (constraints applied, the billboards
  /// turned towards `pointOfView`, which may be null). Takes the scene's lock.
  void capture(const Node* pointOfView);

  /// The lock the renderer holds while it reads and moves the tree.
  void lock();
  void unlock();
  bool isLockedByThisThread() const;

  /// Whether edits of attached nodes check that the editing thread holds
  /// the lock (on by default in debug builds). A failed check throws
  /// std::logic_error.
  static void setLockChecks(bool on);
  static bool lockChecks();

 private:
  friend class Node;
  Scene();

  std::shared_ptr<Node> root_;
  mutable std::recursive_mutex mutex_;
  std::atomic<std::thread::id> owner_{};
  int depth_ = 0;  // guarded by mutex_

  // Settings that both threads read: guarded by settingsMutex_.
  mutable std::mutex settingsMutex_;
  Background background_;
  Fog fog_;
  Vec3 gravity_{0.0f, -9.8f, 0.0f};

  double time_ = std::numeric_limits<double>::quiet_NaN();
  // Presentations are written by capture() and read by any thread.
  mutable std::mutex presentationMutex_;
};

/// Holds a scene's lock for its lifetime; the main thread edits an attached
/// tree inside one.
class SceneLock {
 public:
  explicit SceneLock(Scene& scene) : scene_(scene) { scene_.lock(); }
  ~SceneLock() { scene_.unlock(); }
  SceneLock(const SceneLock&) = delete;
  SceneLock& operator=(const SceneLock&) = delete;

 private:
  Scene& scene_;
};

}  // namespace rivok::scene
