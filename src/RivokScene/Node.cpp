#include "RivokScene/Node.hpp"

#include <glm/ext/quaternion_geometric.hpp>
#include <glm/ext/scalar_constants.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "RivokScene/Action.hpp"
#include "RivokScene/Geometry.hpp"
#include "RivokScene/Light.hpp"
#include "RivokScene/ParticleSystem.hpp"
#include "RivokScene/Scene.hpp"

namespace rivok::scene {

namespace {

Vec3 normalizedOr(Vec3 v, Vec3 fallback) {
  const float length = glm::length(v);
  return length > 0 && std::isfinite(length) ? v / length : fallback;
}

// The rotation that turns the unit vector `from` into `to` by the shortest arc.
Quat rotationBetween(Vec3 from, Vec3 to) {
  const float d = glm::dot(from, to);
  if (d >= 1.0f - 1e-7f) return identityQuat();
  if (d <= -1.0f + 1e-7f) {
    Vec3 axis = glm::cross(Vec3(1.0f, 0.0f, 0.0f), from);
    if (glm::length(axis) < 1e-6f) axis = glm::cross(Vec3(0.0f, 1.0f, 0.0f), from);
    return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
  }
  const Vec3 axis = glm::cross(from, to);
  return glm::normalize(Quat(1.0f + d, axis.x, axis.y, axis.z));
}

}  // namespace

Vec3 NodePresentation::worldFront() const {
  return normalizedOr(transformDirection(worldTransform, Node::localFront()), Node::localFront());
}

Vec3 NodePresentation::worldRight() const {
  return normalizedOr(transformDirection(worldTransform, Node::localRight()), Node::localRight());
}

Vec3 NodePresentation::worldUp() const {
  return normalizedOr(transformDirection(worldTransform, Node::localUp()), Node::localUp());
}

Node::Node() = default;

Node::~Node() {
  for (const auto& child : children_) child->parent_ = nullptr;
}

std::shared_ptr<Node> Node::make(std::string name) {
  std::shared_ptr<Node> node(new Node());
  node->name_ = std::move(name);
  return node;
}

std::shared_ptr<Node> Node::make(std::shared_ptr<Geometry> geometry) {
  std::shared_ptr<Node> node(new Node());
  node->geometry_ = std::move(geometry);
  return node;
}

std::shared_ptr<Node> Node::clone() const {
  std::shared_ptr<Node> copy(new Node());
  copy->name_ = name_;
  copy->position_ = position_;
  copy->orientation_ = orientation_;
  copy->scale_ = scale_;
  copy->euler_ = euler_;
  copy->hidden_ = hidden_;
  copy->opacity_ = opacity_;
  copy->renderingOrder_ = renderingOrder_;
  copy->castsShadow_ = castsShadow_;
  copy->geometry_ = geometry_;
  copy->light_ = light_;
  copy->camera_ = camera_;
  copy->billboard_ = billboard_;
  for (const auto& child : children_) copy->insertChildUnchecked(child->clone(), copy->children_.size());
  return copy;
}

void Node::checkEditable() const {
  if (scene_ != nullptr && Scene::lockChecks() && !scene_->isLockedByThisThread()) {
    throw std::logic_error("a node in a scene was changed without holding the scene's lock (node \"" + name_ +
                           "\")");
  }
}

void Node::invalidateWorld() const {
  if (!worldValid_) return;
  worldValid_ = false;
  for (const auto& child : children_) child->invalidateWorld();
}

void Node::attach(Scene* scene) {
  walk([scene](Node& node) {
    node.scene_ = scene;
    return true;
  });
}

// ---- name and hierarchy ----

void Node::setName(std::string name) {
  checkEditable();
  name_ = std::move(name);
}

std::shared_ptr<Node> Node::childNode(std::string_view name, bool recursively) const {
  for (const auto& child : children_) {
    if (child->name_ == name) return child;
    if (recursively) {
      if (auto found = child->childNode(name, true)) return found;
    }
  }
  return nullptr;
}

void Node::addChild(std::shared_ptr<Node> child) {
  if (!child) return;
  std::size_t index = children_.size();
  if (child->parent_ == this) --index;  // it moves to the end
  insertChild(std::move(child), index);
}

void Node::insertChild(std::shared_ptr<Node> child, std::size_t index) {
  if (!child || child.get() == this) return;
  for (const Node* up = parent_; up != nullptr; up = up->parent_) {
    if (up == child.get()) throw std::logic_error("a node cannot become a child of its own descendant");
  }
  checkEditable();
  child->checkEditable();
  child->removeFromParent();
  insertChildUnchecked(std::move(child), std::min(index, children_.size()));
}

void Node::insertChildUnchecked(std::shared_ptr<Node> child, std::size_t index) {
  child->parent_ = this;
  child->worldValid_ = true;  // so that invalidateWorld reaches its descendants
  child->invalidateWorld();
  if (child->scene_ != scene_) child->attach(scene_);
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
}

void Node::removeFromParent() {
  Node* parent = parent_;
  if (parent == nullptr) return;
  checkEditable();
  // Keep this node alive while the parent lets go of it.
  const std::shared_ptr<Node> self = shared_from_this();
  auto& siblings = parent->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
  parent_ = nullptr;
  worldValid_ = true;
  invalidateWorld();
  if (scene_ != nullptr) attach(nullptr);
}

void Node::removeAllChildren() {
  checkEditable();
  for (const auto& child : children_) {
    child->parent_ = nullptr;
    child->worldValid_ = true;
    child->invalidateWorld();
    if (child->scene_ != nullptr) child->attach(nullptr);
  }
  children_.clear();
}

void Node::walk(const std::function<bool(Node&)>& visit) {
  if (!visit(*this)) return;
  // Children are copied: a visit may change the tree.
  const auto children = children_;
  for (const auto& child : children) child->walk(visit);
}

void Node::walk(const std::function<bool(const Node&)>& visit) const {
  if (!visit(*this)) return;
  for (const auto& child : children_) static_cast<const Node&>(*child).walk(visit);
}

// ---- local transform ----

void Node::setPosition(Vec3 position) {
  checkEditable();
  position_ = position;
  invalidateWorld();
}

void Node::setOrientation(Quat orientation) {
  checkEditable();
  orientation_ = orientation;
  euler_.reset();
  invalidateWorld();
}

void Node::setScale(Vec3 scale) {
  checkEditable();
  scale_ = scale;
  invalidateWorld();
}

Vec3 Node::eulerAngles() const {
  return euler_ ? *euler_ : eulerFromQuat(orientation_);
}

void Node::setEulerAngles(Vec3 angles) {
  checkEditable();
  euler_ = angles;
  orientation_ = quatFromEuler(angles);
  invalidateWorld();
}

void Node::setEulerX(float angle) {
  Vec3 e = eulerAngles();
  e.x = angle;
  setEulerAngles(e);
}

void Node::setEulerY(float angle) {
  Vec3 e = eulerAngles();
  e.y = angle;
  setEulerAngles(e);
}

void Node::setEulerZ(float angle) {
  Vec3 e = eulerAngles();
  e.z = angle;
  setEulerAngles(e);
}

Mat4 Node::transform() const {
  return composeTransform(position_, orientation_, scale_);
}

void Node::setTransform(const Mat4& transform) {
  checkEditable();
  decomposeTransform(transform, position_, orientation_, scale_);
  euler_.reset();
  invalidateWorld();
}

// ---- world transform ----

Mat4 Node::worldTransform() const {
  if (!worldValid_) {
    const Mat4 local = transform();
    world_ = parent_ != nullptr ? parent_->worldTransform() * local : local;
    worldValid_ = true;
  }
  return world_;
}

void Node::setWorldTransform(const Mat4& transform) {
  setTransform(parent_ != nullptr ? glm::inverse(parent_->worldTransform()) * transform : transform);
}

Vec3 Node::worldPosition() const {
  return Vec3(worldTransform()[3]);
}

void Node::setWorldPosition(Vec3 position) {
  setPosition(parent_ != nullptr ? transformPoint(glm::inverse(parent_->worldTransform()), position)
                                 : position);
}

Quat Node::worldOrientation() const {
  return parent_ != nullptr ? glm::normalize(parent_->worldOrientation() * orientation_) : orientation_;
}

void Node::setWorldOrientation(Quat orientation) {
  setOrientation(parent_ != nullptr ? glm::normalize(glm::inverse(parent_->worldOrientation()) * orientation)
                                    : orientation);
}

Vec3 Node::worldFront() const {
  return normalizedOr(transformDirection(worldTransform(), localFront()), localFront());
}

Vec3 Node::worldRight() const {
  return normalizedOr(transformDirection(worldTransform(), localRight()), localRight());
}

Vec3 Node::worldUp() const {
  return normalizedOr(transformDirection(worldTransform(), localUp()), localUp());
}

void Node::look(Vec3 target, Vec3 worldUp, Vec3 localFront) {
  const Vec3 toTarget = target - worldPosition();
  if (glm::length(toTarget) <= 0) return;
  const Vec3 front = glm::normalize(toTarget);
  const Vec3 lf = normalizedOr(localFront, Node::localFront());
  // First turn the local front onto the direction, then roll about it so
  // that the local up comes as close to the wanted up as it can.
  Quat q = rotationBetween(lf, front);
  const Vec3 localUpGuess = std::abs(glm::dot(lf, localUp())) < 0.999f ? localUp() : Vec3(0.0f, 0.0f, 1.0f);
  const Vec3 upNow = q * localUpGuess;
  Vec3 wanted = worldUp - front * glm::dot(worldUp, front);
  const Vec3 have = upNow - front * glm::dot(upNow, front);
  if (glm::length(wanted) > 1e-6f && glm::length(have) > 1e-6f) {
    wanted = glm::normalize(wanted);
    const Vec3 h = glm::normalize(have);
    const float angle = std::atan2(glm::dot(glm::cross(h, wanted), front), glm::dot(h, wanted));
    q = glm::angleAxis(angle, front) * q;
  }
  setWorldOrientation(glm::normalize(q));
}

Vec3 Node::convertPosition(Vec3 point, const Node* other) const {
  const Vec3 world = transformPoint(worldTransform(), point);
  if (other == nullptr) return world;
  return transformPoint(glm::inverse(other->worldTransform()), world);
}

// ---- appearance ----

void Node::setHidden(bool hidden) {
  checkEditable();
  hidden_ = hidden;
}

void Node::setOpacity(float opacity) {
  checkEditable();
  opacity_ = opacity;
}

float Node::effectiveOpacity() const {
  float o = opacity_;
  for (const Node* up = parent_; up != nullptr; up = up->parent_) o *= up->opacity_;
  return o;
}

void Node::setRenderingOrder(int order) {
  checkEditable();
  renderingOrder_ = order;
}

void Node::setCastsShadow(bool casts) {
  checkEditable();
  castsShadow_ = casts;
}

// ---- attachments ----

void Node::setGeometry(std::shared_ptr<Geometry> geometry) {
  checkEditable();
  geometry_ = std::move(geometry);
}

void Node::setLight(std::shared_ptr<Light> light) {
  checkEditable();
  light_ = std::move(light);
}

void Node::setCamera(std::shared_ptr<Camera> camera) {
  checkEditable();
  camera_ = std::move(camera);
}

void Node::addParticleSystem(std::shared_ptr<ParticleSystem> system) {
  if (!system) return;
  checkEditable();
  particleSystems_.push_back(std::move(system));
}

void Node::removeParticleSystem(const std::shared_ptr<ParticleSystem>& system) {
  checkEditable();
  particleSystems_.erase(std::remove(particleSystems_.begin(), particleSystems_.end(), system),
                         particleSystems_.end());
}

void Node::removeAllParticleSystems() {
  checkEditable();
  particleSystems_.clear();
}

void Node::setBillboard(std::optional<BillboardConstraint> constraint) {
  checkEditable();
  billboard_ = constraint;
}

// ---- actions and animations ----

void Node::runAction(std::shared_ptr<const Action> action, std::string key) {
  if (!action) return;
  checkEditable();
  if (!key.empty()) removeAction(key);
  actions_.push_back(std::make_unique<ActionRun>(std::move(key), std::move(action)));
}

bool Node::hasActions() const {
  return !actions_.empty();
}

std::shared_ptr<const Action> Node::action(const std::string& key) const {
  for (const auto& run : actions_) {
    if (run->key == key) return run->action;
  }
  return nullptr;
}

void Node::removeAction(const std::string& key) {
  checkEditable();
  actions_.erase(
      std::remove_if(actions_.begin(), actions_.end(), [&](const auto& run) { return run->key == key; }),
      actions_.end());
}

void Node::removeAllActions() {
  checkEditable();
  actions_.clear();
}

void Node::addAnimation(std::shared_ptr<const KeyframeAnimation> animation, std::string key) {
  if (!animation) return;
  checkEditable();
  removeAnimation(key);
  animations_.push_back(std::make_unique<AnimationRun>(std::move(key), std::move(animation)));
}

std::shared_ptr<const KeyframeAnimation> Node::animation(const std::string& key) const {
  for (const auto& run : animations_) {
    if (run->key == key) return run->animation;
  }
  return nullptr;
}

void Node::removeAnimation(const std::string& key) {
  checkEditable();
  animations_.erase(std::remove_if(animations_.begin(), animations_.end(),
                                   [&](const auto& run) { return run->key == key; }),
                    animations_.end());
}

std::vector<std::string> Node::animationKeys() const {
  std::vector<std::string> keys;
  for (const auto& run : animations_) keys.push_back(run->key);
  return keys;
}

void Node::advance(double now) {
  // Runs are stepped by index: an action may not add or remove runs, but a
  // finished one is dropped here.
  for (std::size_t i = 0; i < actions_.size();) {
    if (advanceActionRun(*actions_[i], *this, now)) {
      actions_.erase(actions_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  for (std::size_t i = 0; i < animations_.size();) {
    if (advanceAnimationRun(*animations_[i], *this, now)) {
      animations_.erase(animations_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

// ---- bounds ----

Bounds Node::boundingBox() const {
  return geometry_ ? geometry_->boundingBox() : Bounds();
}

Bounds Node::hierarchyBounds() const {
  Bounds box = boundingBox();
  for (const auto& child : children_) box.add(child->hierarchyBounds().transformed(child->transform()));
  return box;
}

// ---- presentation ----

NodePresentation Node::liveState() const {
  NodePresentation p;
  p.position = position_;
  p.orientation = orientation_;
  p.scale = scale_;
  p.transform = transform();
  p.worldTransform = worldTransform();
  p.hidden = hidden_;
  p.opacity = opacity_;
  if (camera_) p.camera = *camera_;
  return p;
}

NodePresentation Node::presentation() const {
  if (scene_ != nullptr) {
    std::lock_guard<std::mutex> guard(scene_->presentationMutex_);
    if (presented_) return *presented_;
  } else if (presented_) {
    return *presented_;
  }
  return liveState();
}

}  // namespace rivok::scene
