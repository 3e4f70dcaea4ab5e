#pragma once

// Nodes: a tree of transforms carrying geometry, lights, cameras, particle
// systems, constraints, actions and animations.
//
// Threads. A node that is not in a scene belongs to whoever made it. Once in
// a scene, the renderer reads and moves it on its own thread while holding
// the scene's lock, so the main thread changes an attached tree only inside a
// SceneLock (checked when lock checks are on: debug builds, and tests). What
// the renderer last drew of a node is its presentation(), a copy made at the
// last capture; main-thread code that must not race the renderer (name tags,
// projection) reads that copy instead of the live values.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RivokScene/Camera.hpp"
#include "RivokScene/SceneMath.hpp"

namespace rivok::scene {

class Action;
class Geometry;
class KeyframeAnimation;
class ParticleSystem;
class Scene;
struct ActionRun;
struct AnimationRun;
struct Light;

/// Keeps a node turned towards the point of view. With all axes free the
/// node takes the point of view's orientation (a plane faces the camera
/// squarely); with y only it turns about its vertical axis alone.
struct BillboardConstraint {
  enum Axes : std::uint8_t { x = 1, y = 2, z = 4, all = 7 };
  std::uint8_t freeAxes = all;
  bool operator==(const BillboardConstraint&) const = default;
};

/// A node as the renderer last captured it.
struct NodePresentation {
  Vec3 position{0.0f};
  Quat orientation = identityQuat();
  Vec3 scale{1.0f};
  Mat4 transform = identityMat4();
  /// With constraints applied.
  Mat4 worldTransform = identityMat4();
  bool hidden = false;
  float opacity = 1;
  std::optional<Camera> camera;

  Vec3 worldPosition() const { return Vec3(worldTransform[3]); }
  Vec3 worldFront() const;
  Vec3 worldRight() const;
  Vec3 worldUp() const;
};

class Node : public std::enable_shared_from_this<Node> {
 public:
  static std::shared_ptr<Node> make(std::string name = {});
  static std::shared_ptr<Node> make(std::shared_ptr<Geometry> geometry);
  virtual ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  /// A copy of this node and its descendants, outside any scene. Geometry,
  /// lights, cameras and constraints are shared with the original; actions,
  /// animations and particle systems are not copied.
  std::shared_ptr<Node> clone() const;

  // ---- name and hierarchy ----

  const std::string& name() const { return name_; }
  void setName(std::string name);
  /// The first node of that name among the descendants, pre-order (direct
  /// children only unless `recursively`).
  std::shared_ptr<Node> childNode(std::string_view name, bool recursively = true) const;

  Node* parent() const { return parent_; }
  const std::vector<std::shared_ptr<Node>>& children() const { return children_; }
  /// Moves `child` here from wherever it was (last among the children).
  void addChild(std::shared_ptr<Node> child);
  void insertChild(std::shared_ptr<Node> child, std::size_t index);
  void removeFromParent();
  void removeAllChildren();
  /// The scene this node is in, if any.
  Scene* scene() const { return scene_; }
  /// Visits this node and its descendants, pre-order; a visit that returns
  /// false skips that node's descendants.
  void walk(const std::function<bool(Node&)>& visit);
  void walk(const std::function<bool(const Node&)>& visit) const;

  // ---- local transform ----

  Vec3 position() const { return position_; }
  void setPosition(Vec3 position);
  Quat orientation() const { return orientation_; }
  void setOrientation(Quat orientation);
  Vec3 scale() const { return scale_; }
  void setScale(Vec3 scale);
  /// Euler angles (radians) composed Rx·Ry·Rz. The angles last set are given
  /// back as they were; after an orientation or transform was set, they are
  /// worked out from it.
  Vec3 eulerAngles() const;
  void setEulerAngles(Vec3 angles);
  /// One angle, the other two kept.
  void setEulerX(float angle);
  void setEulerY(float angle);
  void setEulerZ(float angle);
  /// position · rotation · scale.
  Mat4 transform() const;
  void setTransform(const Mat4& transform);

  // ---- world transform ----

  Mat4 worldTransform() const;
  void setWorldTransform(const Mat4& transform);
  Vec3 worldPosition() const;
  void setWorldPosition(Vec3 position);
  Quat worldOrientation() const;
  void setWorldOrientation(Quat orientation);

  /// The node's own axes: front is −z, right +x, up +y.
  static constexpr Vec3 localFront() { return Vec3(0.0f, 0.0f, -1.0f); }
  static constexpr Vec3 localRight() { return Vec3(1.0f, 0.0f, 0.0f); }
  static constexpr Vec3 localUp() { return Vec3(0.0f, 1.0f, 0.0f); }
  /// Those axes in world space (unit length).
  Vec3 worldFront() const;
  Vec3 worldRight() const;
  Vec3 worldUp() const;

  /// Turns the node so that `localFront` points at the world point `target`,
  /// with its up as close to `worldUp` as the direction allows. Nothing
  /// changes when the target is the node's own position.
  void look(Vec3 target, Vec3 worldUp = localUp(), Vec3 localFront = Node::localFront());

  /// A point of this node's space in `other`'s space (world space when null).
  Vec3 convertPosition(Vec3 point, const Node* other) const;

  // ---- appearance ----

  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden);
  /// Multiplies down the tree: what is drawn is the product along the path.
  float opacity() const { return opacity_; }
  void setOpacity(float opacity);
  float effectiveOpacity() const;
  /// Nodes draw in ascending order; equal orders draw as the renderer sees fit.
  int renderingOrder() const { return renderingOrder_; }
  void setRenderingOrder(int order);
  bool castsShadow() const { return castsShadow_; }
  void setCastsShadow(bool casts);

  // ---- attachments ----

  std::shared_ptr<Geometry> geometry() const { return geometry_; }
  void setGeometry(std::shared_ptr<Geometry> geometry);
  std::shared_ptr<Light> light() const { return light_; }
  void setLight(std::shared_ptr<Light> light);
  std::shared_ptr<Camera> camera() const { return camera_; }
  void setCamera(std::shared_ptr<Camera> camera);
  const std::vector<std::shared_ptr<ParticleSystem>>& particleSystems() const { return particleSystems_; }
  void addParticleSystem(std::shared_ptr<ParticleSystem> system);
  void removeParticleSystem(const std::shared_ptr<ParticleSystem>& system);
  void removeAllParticleSystems();
  std::optional<BillboardConstraint> billboard() const { return billboard_; }
  void setBillboard(std::optional<BillboardConstraint> constraint);

  // ---- actions and animations ----

  /// Runs an action from the scene's next step on. A key replaces the action
  /// running under the same key; actions without a key run side by side.
  void runAction(std::shared_ptr<const Action> action, std::string key = {});
  bool hasActions() const;
  std::shared_ptr<const Action> action(const std::string& key) const;
  void removeAction(const std::string& key);
  void removeAllActions();

  void addAnimation(std::shared_ptr<const KeyframeAnimation> animation, std::string key);
  std::shared_ptr<const KeyframeAnimation> animation(const std::string& key) const;
  void removeAnimation(const std::string& key);
  std::vector<std::string> animationKeys() const;

  // ---- bounds ----

  /// The geometry's box in this node's space (empty without geometry).
  Bounds boundingBox() const;
  /// This node's and its descendants' geometry in this node's space.
  Bounds hierarchyBounds() const;

  // ---- what the renderer drew ----

  /// The copy made at the scene's last capture; a node never captured gives
  /// its live values.
  NodePresentation presentation() const;

 protected:
  Node();

 private:
  friend class Scene;

  void checkEditable() const;
  void invalidateWorld() const;
  void attach(Scene* scene);
  void insertChildUnchecked(std::shared_ptr<Node> child, std::size_t index);
  NodePresentation liveState() const;
  void advance(double now);

  std::string name_;
  Node* parent_ = nullptr;
  Scene* scene_ = nullptr;
  std::vector<std::shared_ptr<Node>> children_;

  Vec3 position_{0.0f};
  Quat orientation_ = identityQuat();
  Vec3 scale_{1.0f};
  std::optional<Vec3> euler_;
  mutable Mat4 world_ = identityMat4();
  mutable bool worldValid_ = false;

  bool hidden_ = false;
  float opacity_ = 1;
  int renderingOrder_ = 0;
  bool castsShadow_ = true;

  std::shared_ptr<Geometry> geometry_;
  std::shared_ptr<Light> light_;
  std::shared_ptr<Camera> camera_;
  std::vector<std::shared_ptr<ParticleSystem>> particleSystems_;
  std::optional<BillboardConstraint> billboard_;
  std::vector<std::unique_ptr<ActionRun>> actions_;
  std::vector<std::unique_ptr<AnimationRun>> animations_;

  std::optional<NodePresentation> presented_;
};

}  // namespace rivok::scene
