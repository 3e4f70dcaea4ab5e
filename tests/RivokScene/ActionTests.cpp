#include "RivokScene/Action.hpp"

#include <gtest/gtest.h>

#include <glm/ext/quaternion_geometric.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "RivokScene/Node.hpp"
#include "RivokScene/Scene.hpp"

namespace rivok::scene {
namespace {

constexpr float actionTwoPi = 2.0f * std::numbers::pi_v<float>;

::testing::AssertionResult actionVecNear(Vec3 actual, Vec3 expected, float tolerance) {
  for (int i = 0; i < 3; ++i) {
    if (!(std::abs(actual[i] - expected[i]) <= tolerance)) {
      return ::testing::AssertionFailure()
             << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not within " << tolerance
             << " of (" << expected.x << ", " << expected.y << ", " << expected.z << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult actionVecSame(Vec3 actual, Vec3 expected) {
  return actionVecNear(actual, expected, 0.0f);
}

using ActionMaker = std::function<std::shared_ptr<const Action>()>;

std::shared_ptr<const Action> turbineSpin() {
  return Action::repeatForever(Action::rotateBy({0, 0, -actionTwoPi}, 5.5));
}

std::shared_ptr<const Action> windmillSpin() {
  return Action::repeatForever(Action::rotateBy({0, 0, actionTwoPi}, 14));
}

std::shared_ptr<const Action> dustDevilDrift() {
  return Action::repeatForever(
      Action::sequence({Action::moveBy({40, 0, 25}, 24), Action::moveBy({-40, 0, -25}, 24)}));
}

std::shared_ptr<const Action> dishSwing() {
  return Action::repeatForever(
      Action::sequence({Action::rotateBy({0, 1.2f, 0}, 18), Action::rotateBy({0, -1.2f, 0}, 18)}));
}

std::shared_ptr<const Action> lampBlink() {
  return Action::repeatForever(
      Action::sequence({Action::fadeTo(0.25f, 0.35), Action::fadeTo(1, 0.05), Action::wait(0.3)}));
}

// A scene whose clock runs from 0, with nodes under its root.
struct ActionScene {
  std::shared_ptr<Scene> scene = Scene::make();

  ActionScene() { scene->advance(0); }

  std::shared_ptr<Node> add(Vec3 position = Vec3(0.0f), Vec3 euler = Vec3(0.0f)) {
    SceneLock lock(*scene);
    auto node = Node::make();
    node->setPosition(position);
    node->setEulerAngles(euler);
    scene->rootNode()->addChild(node);
    return node;
  }

  // Starts the action at scene time `at`.
  void run(Node& node, std::shared_ptr<const Action> action, std::string key = {}, double at = 0) {
    {
      SceneLock lock(*scene);
      node.runAction(std::move(action), std::move(key));
    }
    scene->advance(at);
  }

  void edit(const std::function<void()>& change) {
    SceneLock lock(*scene);
    change();
  }
};

TEST(ActionRunTest, SteppingOftenOrOnceEndsInTheSameState) {
  struct Case {
    const char* name;
    ActionMaker make;
    Vec3 euler;
  };
  const std::vector<Case> cases = {
      {"turbine", turbineSpin, Vec3(0.0f, 0.0f, 0.3f)},
      {"windmill", windmillSpin, Vec3(0.0f)},
      {"dust devil", dustDevilDrift, Vec3(0.0f)},
      {"dish", dishSwing, Vec3(-0.9f, 0.0f, 0.0f)},
      {"blink", lampBlink, Vec3(0.0f)},
  };
  const Vec3 start(3.25f, -1.5f, 7.0f);
  const int steps = 6018;  // 100.3 s at 60 Hz
  const double end = steps / 60.0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ActionScene often;
    ActionScene once;
    auto a = often.add(start, c.euler);
    auto b = once.add(start, c.euler);
    often.run(*a, c.make());
    once.run(*b, c.make());
    for (int i = 1; i <= steps; ++i) often.scene->advance(i / 60.0);
    once.scene->advance(end);
    EXPECT_TRUE(actionVecSame(a->position(), b->position()));
    EXPECT_TRUE(actionVecSame(a->eulerAngles(), b->eulerAngles()));
    EXPECT_EQ(a->opacity(), b->opacity());
  }
}

TEST(ActionRunTest, WholeTurnsDoNotPileUp) {
  ActionScene s;
  auto turbine = s.add(Vec3(0.0f), Vec3(0.0f, 0.0f, 0.3f));
  auto windmill = s.add();
  s.run(*turbine, turbineSpin());
  s.run(*windmill, windmillSpin());

  s.scene->advance(2.0);
  const float turbineAt2 = turbine->eulerAngles().z;
  EXPECT_NEAR(turbineAt2, 0.3f - actionTwoPi * 2.0f / 5.5f, 1e-5f);
  EXPECT_NEAR(windmill->eulerAngles().z, actionTwoPi * 2.0f / 14.0f, 1e-5f);

  s.scene->advance(5.5 + 2.0);
  const float afterOneTurn = turbine->eulerAngles().z;
  EXPECT_NEAR(afterOneTurn, turbineAt2, 1e-6f);
  s.scene->advance(5.5 * 1000 + 2.0);
  EXPECT_NEAR(turbine->eulerAngles().z, afterOneTurn, 1e-6f);
  s.scene->advance(14.0 * 1000 + 2.0);
  EXPECT_NEAR(windmill->eulerAngles().z, actionTwoPi * 2.0f / 14.0f, 1e-6f);

  // A turn that is not whole keeps its remainder, taken modulo a full turn.
  auto odd = s.add();
  s.run(*odd, Action::repeatForever(Action::rotateBy({1.0f, 0, 0}, 1)), {}, 20000);
  s.scene->advance(20000 + 1000);
  EXPECT_NEAR(odd->eulerAngles().x, std::fmod(1000.0, 2 * std::numbers::pi), 1e-5);
}

TEST(ActionRunTest, DustDevilComesBackExactly) {
  ActionScene s;
  const Vec3 home(10.5f, 2.25f, -7.75f);
  auto devil = s.add(home);
  s.run(*devil, dustDevilDrift());

  s.scene->advance(12);
  EXPECT_TRUE(actionVecNear(devil->position(), home + Vec3(20, 0, 12.5f), 1e-5f));
  s.scene->advance(24);
  EXPECT_TRUE(actionVecSame(devil->position(), home + Vec3(40, 0, 25)));
  for (int i = 24 * 60 + 1; i <= 48 * 60; ++i) s.scene->advance(i / 60.0);
  EXPECT_TRUE(actionVecSame(devil->position(), home));
  s.scene->advance(480);
  EXPECT_TRUE(actionVecSame(devil->position(), home));
  EXPECT_TRUE(devil->hasActions());
}

TEST(ActionRunTest, DishSwingsAboutItsOwnTiltedAxis) {
  ActionScene s;
  auto dish = s.add(Vec3(0.0f), Vec3(-0.9f, 0.0f, 0.0f));
  s.run(*dish, dishSwing());
  const Vec3 tiltedUp = quatFromEuler({-0.9f, 0, 0}) * Node::localUp();

  const struct {
    double time;
    float swing;
  } samples[] = {{9, 0.6f}, {18, 1.2f}, {27, 0.6f}, {36, 0.0f}, {36 * 50 + 9, 0.6f}};
  for (const auto& sample : samples) {
    SCOPED_TRACE(sample.time);
    s.scene->advance(sample.time);
    EXPECT_TRUE(actionVecNear(dish->eulerAngles(), Vec3(-0.9f, sample.swing, 0.0f), 1e-5f));
    const Quat expected = quatFromEuler({-0.9f, sample.swing, 0.0f});
    EXPECT_NEAR(std::abs(glm::dot(dish->worldOrientation(), expected)), 1.0f, 1e-5f);
    // Turning about its own y leaves that axis where the tilt put it.
    EXPECT_TRUE(actionVecNear(dish->worldUp(), tiltedUp, 1e-5f));
  }
}

TEST(ActionRunTest, BlinkFollowsItsCycleAndTouchesOnlyOpacity) {
  ActionScene s;
  auto lamp = s.add(Vec3(1, 2, 3), Vec3(0.1f, 0.2f, 0.3f));
  s.run(*lamp, lampBlink());

  const struct {
    double time;
    float opacity;
  } samples[] = {{0.175, 0.625f}, {0.35, 0.25f}, {0.375, 0.625f}, {0.4, 1}, {0.55, 1}, {0.7, 1}};
  for (double cycles : {0.0, 100.0}) {
    // A fade writes no position or angles, so moves from elsewhere stay.
    const Vec3 moved(static_cast<float>(cycles), 5, 6);
    const Vec3 turned(0.4f, static_cast<float>(cycles) * 0.01f, 0.6f);
    s.edit([&] {
      lamp->setPosition(moved);
      lamp->setEulerAngles(turned);
    });
    for (const auto& sample : samples) {
      const double time = cycles * 0.7 + sample.time;
      SCOPED_TRACE(time);
      s.scene->advance(time);
      EXPECT_NEAR(lamp->opacity(), sample.opacity, 1e-4f);
    }
    EXPECT_TRUE(actionVecSame(lamp->position(), moved));
    EXPECT_TRUE(actionVecSame(lamp->eulerAngles(), turned));
  }
}

TEST(ActionRunTest, KeysReplaceAndRemoveWhileUnkeyedActionsRunSideBySide) {
  ActionScene s;
  auto node = s.add();
  s.run(*node, Action::moveBy({10, 0, 0}, 10), "go");
  s.scene->advance(5);
  EXPECT_TRUE(actionVecNear(node->position(), Vec3(5, 0, 0), 1e-5f));

  const auto upward = Action::moveBy({0, 10, 0}, 10);
  s.run(*node, upward, "go", 6);
  EXPECT_EQ(node->action("go"), upward);
  s.scene->advance(11);
  EXPECT_TRUE(actionVecNear(node->position(), Vec3(5, 5, 0), 1e-5f));

  s.edit([&] { node->removeAction("go"); });
  s.scene->advance(16);
  EXPECT_TRUE(actionVecNear(node->position(), Vec3(5, 5, 0), 1e-5f));
  EXPECT_FALSE(node->hasActions());

  // Two unkeyed moves on one node both count.
  s.run(*node, Action::moveBy({1, 0, 0}, 2), {}, 20);
  s.run(*node, Action::moveBy({0, 0, 3}, 2), {}, 20);
  s.scene->advance(21);
  EXPECT_TRUE(actionVecNear(node->position(), Vec3(5.5f, 5, 1.5f), 1e-5f));
  s.scene->advance(22);
  EXPECT_TRUE(actionVecNear(node->position(), Vec3(6, 5, 3), 1e-5f));
  EXPECT_FALSE(node->hasActions());
}

TEST(ActionRunTest, OutsideMovesDuringAnActionAreKept) {
  ActionScene s;
  auto node = s.add();
  s.edit([&] { node->runAction(Action::rotateBy({0, 0, 1}, 10)); });
  s.run(*node, Action::moveBy({10, 0, 0}, 10));
  s.scene->advance(5);
  s.edit([&] {
    node->setPosition(node->position() + Vec3(100, 3, 0));
    node->setEulerX(0.5f);
  });
  s.scene->advance(7.5);
  EXPECT_TRUE(actionVecNear(node->position(), Vec3(107.5f, 3, 0), 1e-4f));
  s.scene->advance(10);
  EXPECT_TRUE(actionVecNear(node->position(), Vec3(110, 3, 0), 1e-4f));
  EXPECT_TRUE(actionVecNear(node->eulerAngles(), Vec3(0.5f, 0, 1), 1e-5f));
  EXPECT_FALSE(node->hasActions());
  EXPECT_EQ(node->opacity(), 1.0f);
}

TEST(ActionRunTest, FadesInSequenceStartFromWhereTheLastLeftOff) {
  ActionScene s;
  auto node = s.add();
  s.edit([&] { node->setOpacity(0.8f); });
  s.run(*node, Action::sequence(
                   {Action::fadeTo(0.5f, 1), Action::wait(1), Action::fadeTo(0, 2), Action::fadeTo(1, 0)}));

  const struct {
    double time;
    float opacity;
  } samples[] = {{0.5, 0.65f}, {1, 0.5f}, {2, 0.5f}, {3, 0.25f}, {3.999, 0.00025f}};
  for (const auto& sample : samples) {
    SCOPED_TRACE(sample.time);
    s.scene->advance(sample.time);
    EXPECT_NEAR(node->opacity(), sample.opacity, 1e-5f);
    EXPECT_TRUE(node->hasActions());
  }
  // The last fade takes no time: it lands at once and the run ends.
  s.scene->advance(4);
  EXPECT_EQ(node->opacity(), 1.0f);
  EXPECT_FALSE(node->hasActions());
}

TEST(ActionRunTest, MalformedActionsAreRefused) {
  EXPECT_THROW(Action::moveBy({1, 0, 0}, -1), std::invalid_argument);
  EXPECT_THROW(Action::wait(std::numeric_limits<double>::quiet_NaN()), std::invalid_argument);
  EXPECT_THROW(Action::repeatForever(Action::wait(0)), std::invalid_argument);
  EXPECT_THROW(Action::repeatForever(Action::sequence({})), std::invalid_argument);
  EXPECT_THROW(Action::repeatForever(nullptr), std::invalid_argument);
  EXPECT_THROW(Action::sequence({Action::wait(1), nullptr}), std::invalid_argument);
  EXPECT_EQ(Action::sequence({Action::wait(1), Action::fadeTo(0, 2.5)})->duration(), 3.5);
  EXPECT_TRUE(std::isinf(lampBlink()->duration()));
}

std::shared_ptr<KeyframeAnimation> lapAnimation(double repeatCount) {
  auto lap = std::make_shared<KeyframeAnimation>();
  lap->values = {{0, 0, 0}, {4, 0, 2}, {4, 1, -6}};
  lap->duration = 22;
  lap->repeatCount = repeatCount;
  return lap;
}

TEST(KeyframeAnimationTest, LapRunsForeverAndAFiniteOneHoldsItsLastValue) {
  ActionScene s;
  auto dot = s.add();
  auto held = s.add();
  s.edit([&] {
    dot->addAnimation(lapAnimation(std::numeric_limits<double>::infinity()), "lap");
    held->addAnimation(lapAnimation(1), "lap");
  });
  s.scene->advance(0);
  EXPECT_TRUE(actionVecSame(dot->position(), Vec3(0, 0, 0)));
  s.scene->advance(5.5);
  EXPECT_TRUE(actionVecNear(dot->position(), Vec3(2, 0, 1), 1e-5f));
  s.scene->advance(11);
  EXPECT_TRUE(actionVecNear(dot->position(), Vec3(4, 0, 2), 1e-5f));
  s.scene->advance(22);
  EXPECT_TRUE(actionVecNear(dot->position(), Vec3(0, 0, 0), 1e-5f));
  EXPECT_TRUE(actionVecNear(held->position(), Vec3(4, 1, -6), 1e-5f));
  EXPECT_TRUE(held->animationKeys().empty());

  // Long after, the lap still runs and the finished one no longer writes.
  s.edit([&] { held->setPosition({9, 9, 9}); });
  s.scene->advance(22 * 1000 + 16.5);
  EXPECT_TRUE(actionVecNear(dot->position(), Vec3(4, 0.5f, -2), 1e-4f));
  EXPECT_EQ(dot->animationKeys(), std::vector<std::string>{"lap"});
  EXPECT_TRUE(actionVecSame(held->position(), Vec3(9, 9, 9)));
}

TEST(KeyframeAnimationTest, KeyTimesCalculationAndRepeatCounts) {
  KeyframeAnimation keyed;
  keyed.values = {{0, 0, 0}, {8, 0, 0}, {8, 4, 0}};
  keyed.keyTimes = {0, 0.8f, 1};
  keyed.duration = 10;
  const struct {
    const char* name;
    KeyframeAnimation::Calculation calculation;
    std::vector<float> keyTimes;
    double repeatCount;
    double elapsed;
    Vec3 expected;
  } cases[] = {
      {"keyed linear", KeyframeAnimation::Calculation::linear, keyed.keyTimes, 1, 4, {4, 0, 0}},
      {"keyed linear, last segment", KeyframeAnimation::Calculation::linear, keyed.keyTimes, 1, 9, {8, 2, 0}},
      {"keyed discrete", KeyframeAnimation::Calculation::discrete, keyed.keyTimes, 1, 7.9, {0, 0, 0}},
      {"keyed discrete, past a key",
       KeyframeAnimation::Calculation::discrete,
       keyed.keyTimes,
       1,
       8.5,
       {8, 0, 0}},
      {"even discrete", KeyframeAnimation::Calculation::discrete, {}, 1, 7.4, {8, 0, 0}},
      {"even, after the end", KeyframeAnimation::Calculation::linear, {}, 2, 100, {8, 4, 0}},
      {"even, half a play more", KeyframeAnimation::Calculation::linear, {}, 1.5, 100, {8, 0, 0}},
      {"even, second play", KeyframeAnimation::Calculation::linear, {}, 2, 12.5, {4, 0, 0}},
      {"before the start", KeyframeAnimation::Calculation::linear, {}, 1, -3, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyframeAnimation animation = keyed;
    animation.calculation = c.calculation;
    animation.keyTimes = c.keyTimes;
    animation.repeatCount = c.repeatCount;
    EXPECT_TRUE(actionVecNear(animation.valueAt(c.elapsed), c.expected, 1e-5f));
  }

  KeyframeAnimation single;
  single.values = {{1, 2, 3}};
  EXPECT_TRUE(actionVecSame(single.valueAt(0.3), Vec3(1, 2, 3)));
}

}  // namespace
}  // namespace rivok::scene
