#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "RivokScene/Camera.hpp"
#include "RivokSceneGL/ShadowFit.hpp"

namespace rivok::scene {
namespace {

TEST(ShadowFit, SplitsRunFromEvenToLogarithmic) {
  struct Case {
    float factor;
    float middle;
  };
  // 1 to 100 in two slices: even puts the split at 50.5, logarithmic at 10.
  for (const Case c : {Case{0.0f, 50.5f}, Case{1.0f, 10.0f}, Case{0.3f, 0.3f * 10.0f + 0.7f * 50.5f}}) {
    const auto s = cascadeSplits(1, 100, 2, c.factor);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0], 1.0f);
    EXPECT_NEAR(s[1], c.middle, 1e-3f) << c.factor;
    EXPECT_EQ(s[2], 100.0f);
  }
  // Nonsense in, sound splits out.
  const auto one = cascadeSplits(5, 2, 0, 7);
  ASSERT_EQ(one.size(), 2u);
  EXPECT_LE(one[0], one[1]);
}

struct FitScene {
  Camera camera;
  Mat4 cameraWorld = identityMat4();
  Vec3 sun = glm::normalize(Vec3(0.3f, -1.0f, -0.2f));
  Mat4 lightView = lightViewOf(sun);

  FitScene() {
    camera.zNear = 0.5f;
    camera.zFar = 200;
  }
  ShadowCascade fit(std::span<const Bounds> boxes = {}) const {
    return fitCascade(cameraWorld, camera.projectionTransform(16, 9), camera.zNear, camera.zFar, 0.5f, 40.0f,
                      lightView, 1024, boxes);
  }
};

TEST(ShadowFit, TheSliceLiesInsideAndTexelsStayPutAsTheCameraMovesAndTurns) {
  FitScene s;
  const ShadowCascade a = s.fit();
  // A point at the far end of the slice straight ahead is in the map.
  const Vec4 ahead = a.viewProjection * Vec4(0, 0, -39.0f, 1);
  EXPECT_LE(std::abs(ahead.x), 1.0f);
  EXPECT_LE(std::abs(ahead.y), 1.0f);
  EXPECT_GE(ahead.z, 0.0f);
  EXPECT_LE(ahead.z, 1.0f);

  // Turned: the map's texel size is the same (a sphere fits the slice).
  s.cameraWorld = glm::rotate(identityMat4(), 0.7f, Vec3(0, 1, 0));
  const ShadowCascade turned = s.fit();
  EXPECT_FLOAT_EQ(turned.texelSize, a.texelSize);

  // Moved by a fraction of a texel: a world point lands on the same texel
  // fraction as before (the grid is snapped, not slid).
  s.cameraWorld = glm::translate(identityMat4(), Vec3(a.texelSize * 0.37f, 0, 0));
  const ShadowCascade moved = s.fit();
  const Vec3 point(2, 0, -10);
  auto texelFraction = [](const ShadowCascade& c, Vec3 p) {
    const Vec4 clip = c.viewProjection * Vec4(p, 1);
    const float t = (clip.x * 0.5f + 0.5f) * 1024.0f;
    return t - std::floor(t);
  };
  EXPECT_NEAR(texelFraction(moved, point), texelFraction(a, point), 1e-2f);
}

TEST(ShadowFit, DepthStretchesTowardsTheLightOverCastersAboveTheSlice) {
  FitScene s;
  const ShadowCascade bare = s.fit();
  // A caster 300 m up the sun's ray from the slice: it must be in front of
  // depth 0.
  const Vec3 up = Vec3(0, 0, -20) - s.sun * 300.0f;
  const std::vector<Bounds> boxes{Bounds{up - Vec3(1), up + Vec3(1)}};
  const ShadowCascade fitted = s.fit(boxes);
  EXPECT_GT(fitted.depthRange, bare.depthRange + 250.0f);
  const Vec4 top = fitted.viewProjection * Vec4(up + Vec3(1), 1);
  EXPECT_GE(top.z, -1e-4f);
  // One far off to the side throws no shadow into the slice and is ignored.
  const std::vector<Bounds> aside{Bounds{{5000, 300, 5000}, {5001, 320, 5001}}};
  EXPECT_FLOAT_EQ(s.fit(aside).depthRange, bare.depthRange);
}

}  // namespace
}  // namespace rivok::scene
