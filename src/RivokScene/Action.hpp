#pragma once

// Actions and key-frame animations: movement a node runs by itself as the
// scene's clock advances, with no per-frame work by its owner.
//
// Every running action works from its own elapsed time, never from summed
// steps: a turbine that has turned a thousand times shows the same angle as
// after one turn, whole turns do not pile up in its angles, and a move out
// and back ends exactly where it started.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RivokScene/SceneMath.hpp"

namespace rivok::scene {

class Node;

class Action {
 public:
  enum class Kind { rotateBy, moveBy, fadeTo, wait, sequence, repeatForever };

  // Durations are seconds, finite and not negative (std::invalid_argument
  // otherwise); a duration of 0 completes at the first step.

  /// Adds `angles` (radians, x y z) to the node's Euler angles over `duration`.
  static std::shared_ptr<const Action> rotateBy(Vec3 angles, double duration);
  /// Moves the node by `delta` (its parent's space) over `duration`.
  static std::shared_ptr<const Action> moveBy(Vec3 delta, double duration);
  /// Changes the node's own opacity to `opacity` over `duration`.
  static std::shared_ptr<const Action> fadeTo(float opacity, double duration);
  static std::shared_ptr<const Action> wait(double duration);
  static std::shared_ptr<const Action> sequence(std::vector<std::shared_ptr<const Action>> actions);
  /// Throws std::invalid_argument for a child that takes no time: it would
  /// repeat without end within a single step.
  static std::shared_ptr<const Action> repeatForever(std::shared_ptr<const Action> action);

  Kind kind() const { return kind_; }
  /// Seconds; infinite for a repeat-forever.
  double duration() const;
  Vec3 amount() const { return amount_; }
  float opacity() const { return opacity_; }
  const std::vector<std::shared_ptr<const Action>>& children() const { return children_; }

 private:
  Action(Kind kind, double duration) : kind_(kind), duration_(duration) {}

  Kind kind_;
  double duration_ = 0;
  Vec3 amount_{0.0f};
  float opacity_ = 1;
  std::vector<std::shared_ptr<const Action>> children_;
};

/// A property moved through given values over a duration: the course map's
/// dot running round the lap. Values are spaced evenly in time unless key
/// times (0 to 1, one per value, ascending) are given.
class KeyframeAnimation {
 public:
  enum class Property { position };
  enum class Calculation { linear, discrete };

  Property property = Property::position;
  std::vector<Vec3> values;
  std::vector<float> keyTimes;
  double duration = 1;
  /// Times the animation plays; infinity repeats it forever.
  double repeatCount = 1;
  Calculation calculation = Calculation::linear;

  /// The value at `elapsed` seconds since the animation began.
  Vec3 valueAt(double elapsed) const;
};

/// One action running on a node; the node owns it and steps it.
struct ActionRun {
  ActionRun(std::string key, std::shared_ptr<const Action> action);

  std::string key;
  std::shared_ptr<const Action> action;
  /// Scene time of the first step; unset until then.
  std::optional<double> start;
  // What the node held when the action began, and what the action had added
  // at the last step: a node moved by someone else meanwhile keeps that move.
  Vec3 originPosition{0.0f};
  Vec3 originEuler{0.0f};
  float originOpacity = 1;
  Vec3 appliedPosition{0.0f};
  Vec3 appliedEuler{0.0f};
};

/// Steps a run to `now`; true when the action has finished (the node then
/// drops it).
bool advanceActionRun(ActionRun& run, Node& node, double now);

/// One key-frame animation running on a node.
struct AnimationRun {
  AnimationRun(std::string key, std::shared_ptr<const KeyframeAnimation> animation);

  std::string key;
  std::shared_ptr<const KeyframeAnimation> animation;
  std::optional<double> start;
};

/// Steps an animation to `now`; true when it has finished.
bool advanceAnimationRun(AnimationRun& run, Node& node, double now);

}  // namespace rivok::scene
