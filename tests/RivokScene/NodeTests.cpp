#include "RivokScene/Node.hpp"

#include <gtest/gtest.h>

#include <glm/ext/quaternion_trigonometric.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "RivokScene/Geometry.hpp"
#include "RivokScene/Scene.hpp"

namespace rivok::scene {
namespace {

constexpr float kTight = 1e-5f;

void expectNear(Vec3 a, Vec3 b, float tolerance = kTight) {
  EXPECT_NEAR(a.x, b.x, tolerance) << "x";
  EXPECT_NEAR(a.y, b.y, tolerance) << "y";
  EXPECT_NEAR(a.z, b.z, tolerance) << "z";
}

TEST(SceneNode, LookAtPointsTheFrontAndKeepsUpAsCloseAsItCan) {
  struct Case {
    const char* what;
    Vec3 at;
    Vec3 target;
    Vec3 up;
    Vec3 localFront;
  };
  const std::vector<Case> cases = {
      {"straight ahead", {0, 0, 0}, {0, 0, -10}, {0, 1, 0}, {0, 0, -1}},
      {"to the right", {0, 0, 0}, {5, 0, 0}, {0, 1, 0}, {0, 0, -1}},
      {"behind", {0, 0, 0}, {0, 0, 3}, {0, 1, 0}, {0, 0, -1}},
      {"a lamp down the road", {0, 1.1f, -0.6f}, {0, 0.4f, -12}, {0, 1, 0}, {0, 0, -1}},
      {"a camera over a table", {0, 31, 19}, {0, 0, 0}, {0, 1, 0}, {0, 0, -1}},
      {"a low sun", {0, 0, 0}, {-0.3f, -0.2f, 0.9f}, {0, 1, 0}, {0, 0, -1}},
      {"straight down", {0, 5, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, -1}},
      {"front along +z", {1, 2, 3}, {4, 2, 7}, {0, 1, 0}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto node = Node::make();
    node->setPosition(c.at);
    node->look(c.target, c.up, c.localFront);
    const Vec3 wanted = glm::normalize(c.target - c.at);
    const Quat q = node->worldOrientation();
    expectNear(q * c.localFront, wanted);
    const Vec3 up = q * Node::localUp();
    EXPECT_NEAR(glm::dot(up, wanted), 0.0f, kTight) << "up stays square to the front";
    // Up leans towards the wanted up unless the front is along it.
    if (std::abs(glm::dot(wanted, c.up)) < 0.999f && glm::dot(c.localFront, Node::localUp()) == 0) {
      EXPECT_GT(glm::dot(up, c.up), 0.0f);
      EXPECT_NEAR(glm::dot(q * Node::localRight(), c.up), 0.0f, kTight) << "no roll";
    }
  }
}

TEST(SceneNode, LookAtWorksUnderATurnedParentAndNotAtItsOwnPosition) {
  auto parent = Node::make();
  parent->setEulerAngles({0.3f, 1.1f, -0.4f});
  parent->setPosition({2, 3, 4});
  auto child = Node::make();
  parent->addChild(child);
  child->setPosition({1, 0, 0});
  child->look({10, -2, 5});
  expectNear(child->worldFront(), glm::normalize(Vec3(10, -2, 5) - child->worldPosition()));

  const Quat before = child->orientation();
  child->look(child->worldPosition());
  EXPECT_EQ(child->orientation(), before);
}

TEST(SceneNode, WorldTransformsComposeDownTheTreeAndFollowChanges) {
  auto root = Node::make();
  auto arm = Node::make("arm");
  auto hand = Node::make("hand");
  root->addChild(arm);
  arm->addChild(hand);
  root->setPosition({10, 0, 0});
  arm->setEulerAngles({0, glm::half_pi<float>(), 0});  // +x turns to −z
  arm->setScale({2, 2, 2});
  hand->setPosition({1, 0, 0});
  expectNear(hand->worldPosition(), {10, 0, -2});

  // A cached world transform is dropped when an ancestor moves.
  root->setPosition({0, 5, 0});
  expectNear(hand->worldPosition(), {0, 5, -2});

  hand->setWorldPosition({3, 3, 3});
  expectNear(hand->worldPosition(), {3, 3, 3});
  expectNear(hand->convertPosition({0, 0, 0}, arm.get()), hand->position());

  // Moving a subtree to another parent keeps its local transform.
  root->addChild(hand);
  EXPECT_EQ(hand->parent(), root.get());
  expectNear(hand->worldPosition(), Vec3(0, 5, 0) + hand->position());
  EXPECT_EQ(arm->children().size(), 0u);
}

TEST(SceneNode, EulerAnglesComposeXThenYThenZAndKeepWhatWasSet) {
  auto node = Node::make();
  const Vec3 angles(-0.9f, 1.2f, 0.25f);
  node->setEulerAngles(angles);
  EXPECT_EQ(node->eulerAngles(), angles);
  const Quat expected = glm::angleAxis(angles.x, Vec3(1, 0, 0)) * glm::angleAxis(angles.y, Vec3(0, 1, 0)) *
                        glm::angleAxis(angles.z, Vec3(0, 0, 1));
  expectNear(node->orientation() * Vec3(0, 0, -1), expected * Vec3(0, 0, -1));
  expectNear(node->orientation() * Vec3(1, 0, 0), expected * Vec3(1, 0, 0));

  // One axis set, the others kept exactly.
  node->setEulerY(-0.5f);
  EXPECT_EQ(node->eulerAngles(), Vec3(angles.x, -0.5f, angles.z));

  // Angles worked out of an orientation turn back into it.
  for (const Vec3 e : {Vec3(0.1f, 0.2f, 0.3f), Vec3(-2.5f, 1.4f, 3.0f), Vec3(0, 0, -1)}) {
    node->setOrientation(quatFromEuler(e));
    expectNear(quatFromEuler(node->eulerAngles()) * Vec3(0.3f, 0.5f, -0.8f),
               node->orientation() * Vec3(0.3f, 0.5f, -0.8f));
  }
}

TEST(SceneNode, ChildLookupIsPreOrderAndOpacityMultipliesDown) {
  auto root = Node::make("root");
  auto a = Node::make("a");
  auto b = Node::make("#tag");
  auto deep = Node::make("#tag");
  root->addChild(a);
  a->addChild(deep);
  root->addChild(b);
  EXPECT_EQ(root->childNode("#tag"), deep);
  EXPECT_EQ(root->childNode("#tag", false), b);
  EXPECT_EQ(root->childNode("none"), nullptr);

  root->setOpacity(0.5f);
  a->setOpacity(0.5f);
  deep->setOpacity(0.8f);
  EXPECT_FLOAT_EQ(deep->effectiveOpacity(), 0.2f);

  EXPECT_THROW(deep->addChild(root), std::logic_error);
}

TEST(SceneNode, ClonesShareAttachmentsButNotTransformsOrChildren) {
  auto geometry = Geometry::make({GeometrySource::vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})},
                                 {GeometryElement::triangles({0, 1, 2})});
  auto original = Node::make(geometry);
  original->setName("holder");
  original->setPosition({1, 2, 3});
  original->addChild(Node::make("part"));
  original->setCamera(Camera::make());

  auto copy = original->clone();
  EXPECT_EQ(copy->name(), "holder");
  EXPECT_EQ(copy->geometry(), geometry);
  EXPECT_EQ(copy->camera(), original->camera());
  EXPECT_EQ(copy->position(), original->position());
  ASSERT_EQ(copy->children().size(), 1u);
  EXPECT_NE(copy->children()[0], original->children()[0]);
  EXPECT_EQ(copy->parent(), nullptr);

  copy->setPosition({0, 0, 0});
  copy->childNode("part")->setName("changed");
  EXPECT_EQ(original->position(), Vec3(1, 2, 3));
  EXPECT_NE(original->childNode("part"), nullptr);
}

TEST(SceneNode, HierarchyBoundsGatherChildrenInTheNodesSpace) {
  auto unitTriangle = Geometry::make({GeometrySource::vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})},
                                     {GeometryElement::triangles({0, 1, 2})});
  auto root = Node::make();
  auto child = Node::make(unitTriangle);
  child->setPosition({10, 0, 0});
  child->setScale({2, 2, 2});
  root->addChild(child);
  const Bounds box = root->hierarchyBounds();
  expectNear(box.min, {10, 0, 0});
  expectNear(box.max, {12, 2, 0});
  EXPECT_TRUE(root->boundingBox().isEmpty());
}

// ---- the scene's lock and what the renderer captured ----

class SceneLockChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    was_ = Scene::lockChecks();
    Scene::setLockChecks(true);
  }
  void TearDown() override { Scene::setLockChecks(was_); }

 private:
  bool was_ = false;
};

TEST_F(SceneLockChecks, AttachedNodesChangeOnlyUnderTheLock) {
  auto scene = Scene::make();
  auto node = Node::make("n");
  node->setPosition({1, 0, 0});  // not in a scene yet: no lock needed
  {
    SceneLock lock(*scene);
    scene->rootNode()->addChild(node);
  }
  EXPECT_EQ(node->scene(), scene.get());
  EXPECT_THROW(node->setPosition({2, 0, 0}), std::logic_error);
  {
    SceneLock lock(*scene);
    EXPECT_NO_THROW(node->setPosition({2, 0, 0}));
    node->removeFromParent();
  }
  EXPECT_EQ(node->scene(), nullptr);
  EXPECT_NO_THROW(node->setPosition({3, 0, 0}));
}

TEST_F(SceneLockChecks, PresentationChangesOnlyAtCapture) {
  auto scene = Scene::make();
  auto node = Node::make();
  auto camera = Node::make();
  camera->setCamera(Camera::make());
  {
    SceneLock lock(*scene);
    scene->rootNode()->addChild(node);
    scene->rootNode()->addChild(camera);
    node->setPosition({1, 0, 0});
  }
  scene->capture(camera.get());
  {
    SceneLock lock(*scene);
    node->setPosition({5, 0, 0});
    node->setHidden(true);
    camera->camera()->fieldOfView = 20;
  }
  EXPECT_EQ(node->presentation().worldPosition(), Vec3(1, 0, 0));
  EXPECT_FALSE(node->presentation().hidden);
  EXPECT_EQ(camera->presentation().camera->fieldOfView, 60);

  scene->capture(camera.get());
  EXPECT_EQ(node->presentation().worldPosition(), Vec3(5, 0, 0));
  EXPECT_TRUE(node->presentation().hidden);
  EXPECT_EQ(camera->presentation().camera->fieldOfView, 20);
}

TEST(SceneCapture, BillboardsTurnTowardsThePointOfViewAndCarryTheirChildren) {
  auto scene = Scene::make();
  auto camera = Node::make();
  camera->setCamera(Camera::make());
  camera->setPosition({0, 3, 10});
  camera->look({0, 0, 0});
  auto tag = Node::make();
  tag->setPosition({2, 1, 0});
  tag->setBillboard(BillboardConstraint{});
  auto label = Node::make();
  label->setPosition({0, 0.5f, 0});
  tag->addChild(label);
  auto post = Node::make();
  post->setPosition({-2, 0, 0});
  post->setBillboard(BillboardConstraint{BillboardConstraint::y});
  scene->rootNode()->addChild(camera);
  scene->rootNode()->addChild(tag);
  scene->rootNode()->addChild(post);
  scene->capture(camera.get());

  const NodePresentation shown = tag->presentation();
  expectNear(shown.worldPosition(), {2, 1, 0});
  expectNear(shown.worldFront(), camera->worldFront());  // squarely facing the camera
  expectNear(label->presentation().worldPosition(), Vec3(2, 1, 0) + 0.5f * camera->worldUp());

  // About y only: +z points at the camera across the ground, up stays up.
  const NodePresentation turned = post->presentation();
  expectNear(turned.worldUp(), {0, 1, 0});
  const Vec3 across = glm::normalize(Vec3(2, 0, 10));
  expectNear(-turned.worldFront(), across);
  // The live tree is untouched by the constraint.
  EXPECT_EQ(tag->orientation(), identityQuat());
}

}  // namespace
}  // namespace rivok::scene
