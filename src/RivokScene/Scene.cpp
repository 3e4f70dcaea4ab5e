#include "RivokScene/Scene.hpp"

#include <glm/ext/quaternion_trigonometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <limits>
#include <utility>

#include "RivokScene/Node.hpp"
#include "RivokScene/ParticleSystem.hpp"

namespace rivok::scene {

namespace {

#ifdef NDEBUG
std::atomic<bool> lockChecksOn{false};
#else
std::atomic<bool> lockChecksOn{true};
#endif

// The world transform `world` with its rotation replaced by `rotation`,
// keeping its position and per-axis scale.
Mat4 withRotation(const Mat4& world, Quat rotation) {
  Vec3 position;
  Quat unused;
  Vec3 scale;
  decomposeTransform(world, position, unused, scale);
  return composeTransform(position, rotation, scale);
}

}  // namespace

Scene::Scene() = default;

Scene::~Scene() {
  // Nodes may outlive their scene: they must not point at it any more.
  root_->attach(nullptr);
}

std::shared_ptr<Scene> Scene::make() {
  std::shared_ptr<Scene> scene(new Scene());
  scene->root_ = Node::make("root");
  scene->root_->scene_ = scene.get();
  return scene;
}

Background Scene::background() const {
  std::lock_guard<std::mutex> guard(settingsMutex_);
  return background_;
}

void Scene::setBackground(Background background) {
  std::lock_guard<std::mutex> guard(settingsMutex_);
  background_ = std::move(background);
}

Fog Scene::fog() const {
  std::lock_guard<std::mutex> guard(settingsMutex_);
  return fog_;
}

void Scene::setFog(const Fog& fog) {
  std::lock_guard<std::mutex> guard(settingsMutex_);
  fog_ = fog;
}

Vec3 Scene::gravity() const {
  std::lock_guard<std::mutex> guard(settingsMutex_);
  return gravity_;
}

void Scene::setGravity(Vec3 gravity) {
  std::lock_guard<std::mutex> guard(settingsMutex_);
  gravity_ = gravity;
}

void Scene::advance(double now) {
  SceneLock hold(*this);
  time_ = now;
  // Actions and animations first, so that emitters bear particles where
  // their nodes are now. Actions do not change the tree's shape.
  struct Animator {
    double now;
    void operator()(Node& node) const {
      if (!node.actions_.empty() || !node.animations_.empty()) node.advance(now);
      for (const auto& child : node.children_) (*this)(*child);
    }
  };
  Animator{now}(*root_);
  const Vec3 g = gravity();
  struct Stepper {
    double now;
    Vec3 gravity;
    void operator()(const Node& node) const {
      for (const auto& system : node.particleSystems()) system->advance(now, node.worldTransform(), gravity);
      for (const auto& child : node.children()) (*this)(*child);
    }
  };
  Stepper{now, g}(*root_);
}

double Scene::time() const {
  SceneLock hold(const_cast<Scene&>(*this));
  return time_;
}

void Scene::capture(const Node* pointOfView) {
  SceneLock hold(*this);
  std::optional<Mat4> viewWorld;
  Quat viewRotation = identityQuat();
  if (pointOfView != nullptr) {
    viewWorld = pointOfView->worldTransform();
    Vec3 p;
    Vec3 s;
    decomposeTransform(*viewWorld, p, viewRotation, s);
  }
  struct Recorder {
    const std::optional<Mat4>& viewWorld;
    Quat viewRotation;

    void operator()(Node& node, const Mat4& parentWorld) const {
      NodePresentation p;
      p.position = node.position_;
      p.orientation = node.orientation_;
      p.scale = node.scale_;
      p.transform = node.transform();
      Mat4 world = parentWorld * p.transform;
      if (node.billboard_ && viewWorld) {
        const std::uint8_t axes = node.billboard_->freeAxes;
        if (axes == BillboardConstraint::all) {
          world = withRotation(world, viewRotation);
        } else if (axes & BillboardConstraint::y) {
          // Turn about the vertical only, so the node's +z faces the viewer.
          const Vec3 toView = Vec3((*viewWorld)[3]) - Vec3(world[3]);
          const float yaw = std::atan2(toView.x, toView.z);
          world = withRotation(world, glm::angleAxis(yaw, Vec3(0.0f, 1.0f, 0.0f)));
        }
      }
      p.worldTransform = world;
      p.hidden = node.hidden_;
      p.opacity = node.opacity_;
      if (node.camera_) p.camera = *node.camera_;
      node.presented_ = p;
      for (const auto& child : node.children_) (*this)(*child, world);
    }
  };
  std::lock_guard<std::mutex> guard(presentationMutex_);
  Recorder{viewWorld, viewRotation}(*root_, identityMat4());
}

void Scene::lock() {
  mutex_.lock();
  if (depth_++ == 0) owner_.store(std::this_thread::get_id());
}

void Scene::unlock() {
  if (--depth_ == 0) owner_.store(std::thread::id());
  mutex_.unlock();
}

bool Scene::isLockedByThisThread() const {
  return owner_.load() == std::this_thread::get_id();
}

void Scene::setLockChecks(bool on) {
  lockChecksOn.store(on);
}

bool Scene::lockChecks() {
  return lockChecksOn.load();
}

}  // namespace rivok::scene
