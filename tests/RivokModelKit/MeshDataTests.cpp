#include "RivokModelKit/MeshData.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "RivokScene/Geometry.hpp"
#include "RivokScene/Material.hpp"
#include "RivokScene/Node.hpp"

namespace rivok {
namespace {

using Semantic = scene::GeometrySource::Semantic;

// A mesh of `count` vertices along x with uvs (i, 0).
MeshData meshRow(int count) {
  MeshData mesh;
  for (int i = 0; i < count; ++i) {
    mesh.vertex({static_cast<float>(i), 0, 0}, {0.5f, 0.25f, 1}, {static_cast<float>(i), 0}, 0.5f);
  }
  return mesh;
}

void expectNear(Float4 got, Float3 want) {
  EXPECT_NEAR(got.x, want.x, 1e-6f);
  EXPECT_NEAR(got.y, want.y, 1e-6f);
  EXPECT_NEAR(got.z, want.z, 1e-6f);
}

TEST(MeshDataTests, VerticesTrianglesAndQuadsKeepTheirOrder) {
  MeshData mesh;
  EXPECT_EQ(mesh.vertex({1, 2, 3}, {0.1f, 0.2f, 0.3f}), 0u);
  EXPECT_EQ(mesh.vertex({4, 5, 6}, {1, 1, 1}, {7, 8}, 0.25f), 1u);
  EXPECT_TRUE(mesh.normals.empty());
  EXPECT_EQ(mesh.colors[1], (Float4{1, 1, 1, 0.25f}));
  EXPECT_EQ(mesh.colors[0].w, 1.0f);
  EXPECT_TRUE(mesh.isEmpty());
  EXPECT_FALSE(mesh.makeGeometry());
  mesh.quad(0, 1, 2, 3);
  mesh.tri(4, 5, 6);
  EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2, 1, 3, 2, 4, 5, 6}));
  EXPECT_FALSE(mesh.isEmpty());
}

TEST(MeshDataTests, TransformingAppendTurnsNormalsAndRaisesIndices) {
  MeshData into = meshRow(2);
  MeshData other = meshRow(3);
  other.tri(0, 1, 2);
  other.normals = {{0, 0, 1, 0}};
  // Third column (1, 0, 0): model +z goes to +x; the others turn +x to -z and keep y.
  const Float4x4 m = Float4x4::fromColumns({0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {10, 0, 0, 1});
  into.append(other, m, {2, 1, 0.5f}, std::nullopt);

  ASSERT_EQ(into.normals.size(), 5u);
  expectNear(into.normals[0], {0, 1, 0});
  expectNear(into.normals[1], {0, 1, 0});
  expectNear(into.normals[2], {1, 0, 0});
  expectNear(into.normals[3], {0, 1, 0});
  expectNear(into.normals[4], {0, 1, 0});
  EXPECT_EQ(into.indices, (std::vector<std::uint32_t>{2, 3, 4}));
  expectNear(into.positions[4], {10, 0, -2});
  EXPECT_EQ(into.colors[4], (Float4{1, 0.25f, 0.5f, 0.5f}));
  EXPECT_EQ(into.uvs[4], (Float2{2, 0}));

  // Neither side with normals leaves them alone; identity keeps everything.
  MeshData plain = meshRow(1);
  plain.append(meshRow(2));
  EXPECT_TRUE(plain.normals.empty());
  EXPECT_EQ(plain.positions, (std::vector<Float4>{{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}}));
  EXPECT_EQ(plain.uvs[2], (Float2{1, 0}));
}

TEST(MeshDataTests, PhaseRewritesOnlyTheWholePartOfHighCodes) {
  struct PhaseCase {
    Float2 uv;
    std::optional<float> phase;
    Float2 want;
  };
  const std::vector<PhaseCase> cases = {
      {{0.3f, 2}, 0.6f, {0.6f, 2}},
      {{1.7f, 7}, 0.6f, {4.7f, 7}},
      {{2.25f, 6}, 0.6f, {4.25f, 6}},
      {{1.7f, 7}, std::nullopt, {1.7f, 7}},
  };
  for (const PhaseCase& c : cases) {
    MeshData other;
    other.vertex({}, {1, 1, 1}, c.uv);
    MeshData into;
    into.append(other, Float4x4::identity(), {1, 1, 1}, c.phase);
    EXPECT_NEAR(into.uvs[0].x, c.want.x, 1e-6f) << c.uv.x << " " << c.uv.y;
    EXPECT_EQ(into.uvs[0].y, c.want.y);
  }
}

TEST(MeshDataTests, PersonAppendStampsAndPadsNormals) {
  MeshData into = meshRow(2);
  MeshData other = meshRow(2);
  other.normals = {{0, 0, 2, 0}};
  other.tri(0, 1, 1);
  into.appendPerson(other, Float4x4::place({0, 0, 0}, std::numbers::pi_v<float> / 2, 1), {1, 1, 1}, 0.75f);
  EXPECT_EQ(into.normals, (std::vector<Float4>{{0, 1, 0, 0}, {0, 1, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 0}}));
  EXPECT_EQ(into.uvs[3], (Float2{0.75f, 0}));
  EXPECT_EQ(into.indices, (std::vector<std::uint32_t>{2, 3, 3}));

  MeshData bare;
  bare.appendPerson(meshRow(1), Float4x4::identity(), {1, 1, 1}, 0);
  EXPECT_EQ(bare.normals, (std::vector<Float4>{{0, 0, 0, 0}}));
}

TEST(MeshDataTests, BrokenSourcesThrowInsteadOfStoppingTheProgram) {
  MeshData shortColours = meshRow(2);
  shortColours.colors.pop_back();
  MeshData shortUvs = meshRow(2);
  shortUvs.uvs.pop_back();
  MeshData into;
  EXPECT_THROW(into.append(shortColours), std::invalid_argument);
  EXPECT_THROW(into.appendPerson(shortUvs, Float4x4::identity(), {1, 1, 1}, 0), std::invalid_argument);

  MeshData big = meshRow(1);
  big.indices = {0xFFFFFFFFu, 0, 0};
  MeshData base = meshRow(1);
  EXPECT_THROW(base.append(big), std::length_error);
}

TEST(MeshDataTests, PlaceScalesTurnsThenMoves) {
  const Float4x4 moved = Float4x4::place({1, 2, 3}, 0, 1);
  EXPECT_EQ(moved, Float4x4::fromColumns({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}));
  const Float4x4 turned = Float4x4::place({0, 0, 0}, std::numbers::pi_v<float> / 2, Float3{2, 3, 4});
  const Float3 x = turned.transformVector({1, 0, 0});
  EXPECT_NEAR(x.x, 0, 1e-6f);
  EXPECT_NEAR(x.z, -2, 1e-6f);
  const Float3 z = turned.transformVector({0, 0, 1});
  EXPECT_NEAR(z.x, 4, 1e-6f);
  EXPECT_EQ(turned.transformVector({0, 1, 0}).y, 3);
  const Float3 p = (moved * turned).transformPoint({1, 0, 0});
  EXPECT_NEAR(p.x, 1, 1e-6f);
  EXPECT_NEAR(p.z, 1, 1e-6f);
}

TEST(MeshDataTests, GeometryKeepsTheLayoutAndPadsNormalsAndSecondUvs) {
  MeshData mesh = meshRow(10);
  mesh.tri(0, 1, 9);
  mesh.normals.assign(4, Float4{1, 0, 0, 0});
  mesh.uvs2 = {{5, 6}};
  const std::optional<GeometryBox> box = mesh.makeGeometry();
  ASSERT_TRUE(box);
  const std::vector<scene::GeometrySource> sources = box->geometry->sources();
  ASSERT_EQ(sources.size(), 5u);
  struct Layout {
    Semantic semantic;
    int channel;
    int components;
    std::size_t stride;
  };
  const std::vector<Layout> layout = {{Semantic::vertex, 0, 3, 16},
                                      {Semantic::colour, 0, 4, 16},
                                      {Semantic::texcoord, 0, 2, 8},
                                      {Semantic::texcoord, 1, 2, 8},
                                      {Semantic::normal, 0, 3, 16}};
  for (std::size_t i = 0; i < layout.size(); ++i) {
    EXPECT_EQ(sources[i].semantic, layout[i].semantic) << i;
    EXPECT_EQ(sources[i].channel, layout[i].channel) << i;
    EXPECT_EQ(sources[i].componentsPerVector, layout[i].components) << i;
    EXPECT_EQ(sources[i].stride(), layout[i].stride) << i;
    EXPECT_EQ(sources[i].vectorCount, 10u) << i;
  }
  EXPECT_EQ(sources[0].read(9, 0), 9.0f);
  EXPECT_EQ(sources[1].read(3, 3), 0.5f);
  EXPECT_EQ(sources[3].read(0, 1), 6.0f);
  EXPECT_EQ(sources[3].read(9, 0), 0.0f);
  EXPECT_EQ(sources[4].read(3, 0), 1.0f);
  EXPECT_EQ(sources[4].read(4, 1), 1.0f);
  EXPECT_EQ(box->geometry->elements().at(0).index(2), 9u);

  mesh.normals.assign(12, Float4{1, 0, 0, 0});
  mesh.uvs2.assign(12, Float2{1, 1});
  const std::vector<scene::GeometrySource> longer = mesh.makeGeometry()->geometry->sources();
  ASSERT_EQ(longer.size(), 4u);
  EXPECT_EQ(longer[3].vectorCount, 10u);

  const auto material = scene::Material::make();
  const std::shared_ptr<scene::Node> node = mesh.node(material);
  ASSERT_TRUE(node);
  EXPECT_EQ(node->geometry()->firstMaterial(), material);
  EXPECT_FALSE(box->node(material, false)->castsShadow());
  EXPECT_EQ(MeshData().node(material), nullptr);
}

}  // namespace
}  // namespace rivok
