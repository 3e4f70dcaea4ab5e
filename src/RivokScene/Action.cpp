#include "RivokScene/Action.hpp"

#include <glm/ext/vector_double3.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <utility>

#include "RivokScene/Node.hpp"

namespace rivok::scene {

namespace {

constexpr double actionFullTurn = 2.0 * std::numbers::pi;
// A float 2π misses the true one by about 1.7e-7; anything this close to
// whole turns is taken as whole turns, so spinners never gather a drift.
constexpr double actionWholeTurnTolerance = 1e-4;

void checkActionDuration(double duration) {
  if (!(duration >= 0) || !std::isfinite(duration)) {
    throw std::invalid_argument("an action's duration must be finite and not negative");
  }
}

std::shared_ptr<const Action> checkedChild(std::shared_ptr<const Action> action) {
  if (!action) throw std::invalid_argument("an action's child must not be null");
  return action;
}

// What an action tree has done by some elapsed time: offsets added to the
// node's position and Euler angles, and the opacity it has left.
struct ActionState {
  glm::dvec3 move{0.0};
  glm::dvec3 turn{0.0};
  float opacity = 1;
};

// Which properties a tree writes at all; the others stay the node's own.
struct ActionTouches {
  bool position = false;
  bool euler = false;
  bool opacity = false;
};

void collectActionTouches(const Action& action, ActionTouches& touches) {
  switch (action.kind()) {
    case Action::Kind::rotateBy:
      touches.euler = true;
      break;
    case Action::Kind::moveBy:
      touches.position = true;
      break;
    case Action::Kind::fadeTo:
      touches.opacity = true;
      break;
    case Action::Kind::wait:
      break;
    case Action::Kind::sequence:
    case Action::Kind::repeatForever:
      for (const auto& child : action.children()) collectActionTouches(*child, touches);
      break;
  }
}

double actionProgress(double elapsed, double duration) {
  if (!(duration > 0)) return 1;
  return std::clamp(elapsed / duration, 0.0, 1.0);
}

// The angle `iterations` repeats of `perIteration` add, with whole turns left
// out so that an endless spinner's angle stays small and exact.
double repeatedTurn(double perIteration, double iterations) {
  const double turns = std::round(perIteration / actionFullTurn);
  if (std::abs(perIteration - turns * actionFullTurn) <= actionWholeTurnTolerance) return 0;
  return std::fmod(perIteration * iterations, actionFullTurn);
}

void evaluateAction(const Action& action, double elapsed, ActionState& state) {
  switch (action.kind()) {
    case Action::Kind::rotateBy:
      state.turn += glm::dvec3(action.amount()) * actionProgress(elapsed, action.duration());
      break;
    case Action::Kind::moveBy:
      state.move += glm::dvec3(action.amount()) * actionProgress(elapsed, action.duration());
      break;
    case Action::Kind::fadeTo: {
      const double progress = actionProgress(elapsed, action.duration());
      if (progress >= 1) {
        state.opacity = action.opacity();
      } else {
        const double from = state.opacity;
        state.opacity = static_cast<float>(from + (static_cast<double>(action.opacity()) - from) * progress);
      }
      break;
    }
    case Action::Kind::wait:
      break;
    case Action::Kind::sequence: {
      double begin = 0;
      for (const auto& child : action.children()) {
        const double duration = child->duration();
        evaluateAction(*child, elapsed - begin, state);
        if (!(elapsed - begin >= duration)) break;
        begin += duration;
      }
      break;
    }
    case Action::Kind::repeatForever: {
      const Action& child = *action.children().front();
      const double period = child.duration();
      const double time = std::max(elapsed, 0.0);
      if (!std::isfinite(period)) {
        evaluateAction(child, time, state);
        break;
      }
      // fmod is exact; the whole iterations follow from it, so the count and
      // the remainder always agree.
      const double partial = std::fmod(time, period);
      const double whole = std::round((time - partial) / period);
      if (whole >= 1) {
        // Moves and turns add the same amount each iteration whatever the
        // node holds; fades end at their targets, so one iteration's
        // opacity is that of any number of them.
        ActionState once;
        once.opacity = state.opacity;
        evaluateAction(child, period, once);
        state.move += once.move * whole;
        state.turn += glm::dvec3(repeatedTurn(once.turn.x, whole), repeatedTurn(once.turn.y, whole),
                                 repeatedTurn(once.turn.z, whole));
        state.opacity = once.opacity;
      }
      evaluateAction(child, partial, state);
      break;
    }
  }
}

}  // namespace

std::shared_ptr<const Action> Action::rotateBy(Vec3 angles, double duration) {
  checkActionDuration(duration);
  std::shared_ptr<Action> action(new Action(Kind::rotateBy, duration));
  action->amount_ = angles;
  return action;
}

std::shared_ptr<const Action> Action::moveBy(Vec3 delta, double duration) {
  checkActionDuration(duration);
  std::shared_ptr<Action> action(new Action(Kind::moveBy, duration));
  action->amount_ = delta;
  return action;
}

std::shared_ptr<const Action> Action::fadeTo(float opacity, double duration) {
  checkActionDuration(duration);
  std::shared_ptr<Action> action(new Action(Kind::fadeTo, duration));
  action->opacity_ = opacity;
  return action;
}

std::shared_ptr<const Action> Action::wait(double duration) {
  checkActionDuration(duration);
  return std::shared_ptr<const Action>(new Action(Kind::wait, duration));
}

std::shared_ptr<const Action> Action::sequence(std::vector<std::shared_ptr<const Action>> actions) {
  double total = 0;
  for (auto& child : actions) {
    child = checkedChild(std::move(child));
    total += child->duration();
  }
  std::shared_ptr<Action> action(new Action(Kind::sequence, total));
  action->children_ = std::move(actions);
  return action;
}

std::shared_ptr<const Action> Action::repeatForever(std::shared_ptr<const Action> child) {
  child = checkedChild(std::move(child));
  // A child that takes no time would repeat without end within one step.
  if (!(child->duration() > 0)) throw std::invalid_argument("a repeated action must take some time");
  std::shared_ptr<Action> action(new Action(Kind::repeatForever, std::numeric_limits<double>::infinity()));
  action->children_.push_back(std::move(child));
  return action;
}

double Action::duration() const {
  return duration_;
}

Vec3 KeyframeAnimation::valueAt(double elapsed) const {
  const std::size_t count = values.size();
  if (count == 0) return Vec3(0.0f);
  if (count == 1 || !(duration > 0)) return values.back();

  // The fraction of one play reached: a finite animation holds where its
  // last play ends (the last value after whole plays); a count of zero or
  // less plays once.
  const double time = std::max(elapsed, 0.0);
  double fraction = 0;
  if (std::isinf(repeatCount) && repeatCount > 0) {
    fraction = std::fmod(time, duration) / duration;
  } else {
    const double plays = repeatCount > 0 ? repeatCount : 1.0;
    if (time >= duration * plays) {
      const double lastPlay = plays - std::floor(plays);
      fraction = lastPlay > 0 ? lastPlay : 1.0;
    } else {
      fraction = std::fmod(time, duration) / duration;
    }
  }

  // The segment holding the fraction and how far along it; key times that do
  // not match the values one to one are ignored.
  std::size_t index = 0;
  double along = 0;
  if (keyTimes.size() == count) {
    if (fraction < keyTimes.front()) return values.front();
    while (index + 1 < count && static_cast<double>(keyTimes[index + 1]) <= fraction) ++index;
    if (index + 1 < count) {
      const double from = keyTimes[index];
      const double span = static_cast<double>(keyTimes[index + 1]) - from;
      along = span > 0 ? (fraction - from) / span : 1.0;
    }
  } else {
    const double position = fraction * static_cast<double>(count - 1);
    index = std::min(static_cast<std::size_t>(position), count - 1);
    along = position - static_cast<double>(index);
  }
  if (index + 1 >= count || calculation == Calculation::discrete) return values[index];
  // Weighted on both ends so that each key value is met exactly.
  const glm::dvec3 a(values[index]);
  const glm::dvec3 b(values[index + 1]);
  return Vec3(a * (1.0 - along) + b * along);
}

ActionRun::ActionRun(std::string key, std::shared_ptr<const Action> action)
    : key(std::move(key)), action(std::move(action)) {}

bool advanceActionRun(ActionRun& run, Node& node, double now) {
  if (!run.action) return true;
  const Action& action = *run.action;
  ActionTouches touches;
  collectActionTouches(action, touches);

  if (!run.start) {
    run.start = now;
    run.originPosition = node.position();
    run.originEuler = node.eulerAngles();
    run.originOpacity = node.opacity();
    run.appliedPosition = Vec3(0.0f);
    run.appliedEuler = Vec3(0.0f);
  } else {
    // A node that no longer holds what the last step left was moved by
    // someone else: that move is kept and the action goes on from it.
    if (touches.position && node.position() != run.originPosition + run.appliedPosition) {
      run.originPosition = node.position() - run.appliedPosition;
    }
    if (touches.euler && node.eulerAngles() != run.originEuler + run.appliedEuler) {
      run.originEuler = node.eulerAngles() - run.appliedEuler;
    }
  }

  double elapsed = now - *run.start;
  if (!(elapsed > 0)) elapsed = 0;
  ActionState state;
  state.opacity = run.originOpacity;
  evaluateAction(action, elapsed, state);

  if (touches.position) {
    run.appliedPosition = Vec3(state.move);
    node.setPosition(run.originPosition + run.appliedPosition);
  }
  if (touches.euler) {
    run.appliedEuler = Vec3(state.turn);
    node.setEulerAngles(run.originEuler + run.appliedEuler);
  }
  if (touches.opacity) node.setOpacity(state.opacity);
  return elapsed >= action.duration();
}

AnimationRun::AnimationRun(std::string key, std::shared_ptr<const KeyframeAnimation> animation)
    : key(std::move(key)), animation(std::move(animation)) {}

bool advanceAnimationRun(AnimationRun& run, Node& node, double now) {
  if (!run.animation) return true;
  const KeyframeAnimation& animation = *run.animation;
  if (!run.start) run.start = now;
  double elapsed = now - *run.start;
  if (!(elapsed > 0)) elapsed = 0;

  if (!animation.values.empty()) {
    switch (animation.property) {
      case KeyframeAnimation::Property::position:
        node.setPosition(animation.valueAt(elapsed));
        break;
    }
  }
  if (std::isinf(animation.repeatCount) && animation.repeatCount > 0 && animation.duration > 0) return false;
  const double plays = animation.repeatCount > 0 ? animation.repeatCount : 1.0;
  return !(animation.duration > 0) || elapsed >= animation.duration * plays;
}

}  // namespace rivok::scene
