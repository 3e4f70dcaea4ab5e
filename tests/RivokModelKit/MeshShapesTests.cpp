#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "RivokCore/Random/SeededRNG.hpp"
#include "RivokModelKit/MeshData.hpp"

namespace rivok {
namespace {

void expectPoint(Float4 got, Float3 want, float tolerance = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST(MeshShapesTests, BoxStandsOnItsBaseWithATopAndNoBottom) {
  MeshData mesh;
  mesh.box({10, 0, 20}, {2, 3, 4}, 0, {1, 1, 1}, Float3{0.5f, 0.5f, 0.5f}, {7, 8});
  ASSERT_EQ(mesh.positions.size(), 20u);
  ASSERT_EQ(mesh.indices.size(), 30u);
  const std::vector<Float3> first = {{9, 0, 18}, {11, 0, 18}, {9, 3, 18}, {11, 3, 18}};
  const std::vector<Float3> top = {{9, 3, 18}, {11, 3, 18}, {9, 3, 22}, {11, 3, 22}};
  for (std::size_t i = 0; i < 4; ++i) {
    expectPoint(mesh.positions[i], first[i]);
    expectPoint(mesh.positions[16 + i], top[i]);
  }
  EXPECT_EQ(std::vector<std::uint32_t>(mesh.indices.begin(), mesh.indices.begin() + 12),
            (std::vector<std::uint32_t>{0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6}));
  EXPECT_EQ(mesh.colors[16], (Float4{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(mesh.colors[0], (Float4{1, 1, 1, 1}));
  EXPECT_EQ(mesh.uvs[19], (Float2{7, 8}));
  EXPECT_TRUE(mesh.normals.empty());

  // Turned a quarter: local +x runs to −z.
  MeshData turned;
  turned.box({0, 0, 0}, {2, 1, 4}, std::numbers::pi_v<float> / 2, {1, 1, 1});
  expectPoint(turned.positions[0], {-2, 0, 1});
}

TEST(MeshShapesTests, GableSlopesOverhangAndEndsMeetTheWall) {
  MeshData mesh;
  mesh.gable({10, 5, 20}, 4, 6, 2, 0, {1, 0, 0}, {0, 1, 0}, 0.5f);
  ASSERT_EQ(mesh.positions.size(), 14u);
  ASSERT_EQ(mesh.indices.size(), 18u);
  expectPoint(mesh.positions[0], {7.5f, 4.95f, 16.5f});
  expectPoint(mesh.positions[1], {12.5f, 4.95f, 16.5f});
  expectPoint(mesh.positions[2], {7.5f, 7, 20});
  expectPoint(mesh.positions[3], {12.5f, 7, 20});
  expectPoint(mesh.positions[4], {7.5f, 4.95f, 23.5f});
  expectPoint(mesh.positions[10], {8, 6.7143f, 20});
  expectPoint(mesh.positions[13], {12, 6.7143f, 20});
  EXPECT_EQ(mesh.colors[8], (Float4{0, 1, 0, 1}));
  EXPECT_EQ(std::vector<std::uint32_t>(mesh.indices.begin() + 12, mesh.indices.end()),
            (std::vector<std::uint32_t>{8, 9, 10, 11, 12, 13}));
}

TEST(MeshShapesTests, PrismRingsShareVerticesAndCapOnlyAWideTop) {
  MeshData mesh;
  mesh.prism({10, 5, 20}, 1, 0.5f, 3, 4, {1, 1, 1}, Float3{0, 0, 1}, {1, 1}, Float2{2, 2}, 0, true);
  ASSERT_EQ(mesh.positions.size(), 11u);
  ASSERT_EQ(mesh.indices.size(), 36u);
  expectPoint(mesh.positions[0], {11, 5, 20});
  expectPoint(mesh.positions[1], {10.5f, 8, 20});
  expectPoint(mesh.positions[2], {10, 5, 21});
  expectPoint(mesh.positions[10], {10, 8, 20});
  EXPECT_EQ(mesh.uvs[1], (Float2{2, 2}));
  EXPECT_EQ(mesh.colors[0], (Float4{1, 1, 1, 1}));
  EXPECT_EQ(std::vector<std::uint32_t>(mesh.indices.begin(), mesh.indices.begin() + 6),
            (std::vector<std::uint32_t>{0, 2, 1, 2, 3, 1}));
  EXPECT_EQ(std::vector<std::uint32_t>(mesh.indices.end() - 3, mesh.indices.end()),
            (std::vector<std::uint32_t>{7, 9, 10}));

  MeshData narrow;
  narrow.prism({0, 0, 0}, 1, 0.0005f, 1, 6, {1, 1, 1}, std::nullopt, {}, std::nullopt, 0, true);
  EXPECT_EQ(narrow.positions.size(), 14u);
  EXPECT_EQ(narrow.indices.size(), 36u);
  EXPECT_THROW(narrow.prism({}, 1, 1, 1, -1, {1, 1, 1}), std::invalid_argument);
}

TEST(MeshShapesTests, TubesAndBeamsRunBetweenTheirEnds) {
  MeshData mesh;
  mesh.frustum({0, 0, 0}, {0, 0, 0.00005f}, 1, 1, 6, {1, 1, 1});
  mesh.beam({0, 0, 0}, {0, 0.00005f, 0}, 1, {1, 1, 1});
  EXPECT_TRUE(mesh.positions.empty());

  mesh.beam({0, 0, 0}, {0, 0, 2}, 1, {1, 1, 1});
  ASSERT_EQ(mesh.positions.size(), 10u);
  ASSERT_EQ(mesh.indices.size(), 24u);
  const std::vector<Float3> ring = {
      {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}};
  for (std::size_t i = 0; i < ring.size(); ++i) {
    expectPoint(mesh.positions[2 * i], ring[i]);
    expectPoint(mesh.positions[2 * i + 1], ring[i] + Float3{0, 0, 2});
  }
  EXPECT_EQ(std::vector<std::uint32_t>(mesh.indices.begin(), mesh.indices.begin() + 6),
            (std::vector<std::uint32_t>{0, 2, 1, 2, 3, 1}));

  MeshData upright;
  upright.beam({0, 0, 0}, {0, 3, 0}, 1, {1, 1, 1});
  expectPoint(upright.positions[0], {0.5f, 0, -0.5f});

  MeshData tube;
  tube.frustum({0, 0, 0}, {0, 0, 4}, 1, 0.5f, 4, {1, 1, 1}, Float3{0, 1, 0});
  ASSERT_EQ(tube.positions.size(), 10u);
  EXPECT_EQ(tube.indices.size(), 24u);
  for (std::size_t i = 0; i < 10; i += 2) {
    const Float4 b = tube.positions[i];
    const Float4 t = tube.positions[i + 1];
    EXPECT_NEAR(std::hypot(b.x, b.y), 1, 1e-5f);
    EXPECT_NEAR(std::hypot(t.x, t.y), 0.5f, 1e-5f);
    EXPECT_NEAR(t.z, 4, 1e-6f);
    EXPECT_EQ(tube.colors[i + 1], (Float4{0, 1, 0, 1}));
  }
}

TEST(MeshShapesTests, PanelTakesItsAlphaAndCornerUvs) {
  MeshData mesh;
  mesh.panel({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 1}, {Float2{0, 0}, {1, 0}, {0, 1}, {1, 1}},
             0.5f);
  EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2, 1, 3, 2}));
  EXPECT_EQ(mesh.colors[3], (Float4{1, 0, 1, 0.5f}));
  EXPECT_EQ(mesh.uvs[2], (Float2{0, 1}));
}

TEST(MeshShapesTests, CapCutsEarsOrFansADegenerateOutline) {
  struct CapCase {
    std::vector<Float2> outline;
    bool down;
    std::vector<std::uint32_t> triangles;
  };
  const std::vector<Float2> ell = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  const std::vector<CapCase> cases = {
      {ell, false, {0, 5, 4, 0, 4, 3, 0, 3, 2, 2, 1, 0}},
      {ell, true, {0, 4, 5, 0, 3, 4, 0, 2, 3, 2, 0, 1}},
      {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, false, {0, 1, 2, 0, 2, 3}},
      {{{0, 0}, {1, 0}}, false, {}},
  };
  for (const CapCase& c : cases) {
    MeshData mesh;
    mesh.vertex({}, {1, 1, 1});
    mesh.cap(c.outline, 2, {1, 1, 1}, {}, c.down);
    std::vector<std::uint32_t> relative;
    for (const std::uint32_t i : mesh.indices) relative.push_back(i - 1);
    EXPECT_EQ(relative, c.triangles) << c.outline.size() << (c.down ? " down" : "");
    EXPECT_EQ(mesh.positions.size(), c.outline.size() < 3 ? 1u : 1 + c.outline.size());
  }
  MeshData raised;
  raised.cap(ell, 2, {1, 1, 1});
  expectPoint(raised.positions[4], {1, 2, 2});
}

TEST(MeshShapesTests, BlobIsSeededShadedAndOnItsEllipsoid) {
  SeededRNG first(42);
  SeededRNG second(42);
  MeshData a;
  MeshData b;
  a.blob({1, 2, 3}, {2, 1, 0.5f}, {0.5f, 0.5f, 0.5f}, first, 0.2f, {1, 0}, Float2{2, 0}, Float3{0, 1, 0});
  b.blob({1, 2, 3}, {2, 1, 0.5f}, {0.5f, 0.5f, 0.5f}, second, 0.2f, {1, 0}, Float2{2, 0}, Float3{0, 1, 0});
  EXPECT_EQ(a, b);
  EXPECT_EQ(first.next(), second.next());
  ASSERT_EQ(a.positions.size(), 60u);
  ASSERT_EQ(a.indices.size(), 60u);
  bool sawTop = false;
  for (std::size_t i = 0; i < 60; ++i) {
    const Float4 p = a.positions[i];
    const Float4 c = a.colors[i];
    EXPECT_EQ(a.uvs[i], (p.y > 2 ? Float2{2, 0} : Float2{1, 0})) << i;
    if (c.x == 0) {
      sawTop = true;
      EXPECT_GE(c.y, 0.91f - 1e-6f);
      EXPECT_LE(c.y, 1.09f + 1e-6f);
    } else {
      EXPECT_GE(c.x, 0.5f * 0.91f - 1e-6f);
      EXPECT_LE(c.x, 0.5f * 1.09f + 1e-6f);
    }
  }
  EXPECT_TRUE(sawTop);

  SeededRNG still(7);
  MeshData round;
  round.blob({0, 0, 0}, {2, 1, 0.5f}, {1, 1, 1}, still, 0);
  for (const Float4 p : round.positions) {
    EXPECT_NEAR(p.x * p.x / 4 + p.y * p.y + p.z * p.z * 4, 1, 1e-5f);
  }
  EXPECT_THROW(round.blob({}, {1, 1, 1}, {1, 1, 1}, still, -1), std::invalid_argument);
  EXPECT_THROW(round.blob({}, {1, 1, 1}, {1, 1, 1}, still, INFINITY), std::invalid_argument);
}

}  // namespace
}  // namespace rivok
