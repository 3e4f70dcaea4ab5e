#include "RivokCore/Models/BoxProjection.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "RivokCore/Models/BaseFolder.hpp"

namespace rivok {
namespace {

using BoxSide = BoxProjection::Side;
using BoxAxis = ModelMaterials::Projection::Axis;

ModelMaterials::Projection boxTile(float across, float along, float rotate = 0) {
  ModelMaterials::Projection p;
  p.tile = {across, along};
  p.rotate = rotate;
  return p;
}

const std::vector<Float3> boxTriangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
const std::vector<std::uint32_t> boxTriangleIndices = {0, 1, 2};

// A unit cube of 8 corners and 12 triangles wound outward.
const std::vector<Float3> cubeCorners = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                         {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
const std::vector<std::uint32_t> cubeOutward = {
    0, 2, 1, 0, 3, 2,  // -z
    4, 5, 6, 4, 6, 7,  // +z
    0, 1, 5, 0, 5, 4,  // -y
    3, 7, 6, 3, 6, 2,  // +y
    0, 4, 7, 0, 7, 3,  // -x
    1, 2, 6, 1, 6, 5,  // +x
};

std::vector<std::uint32_t> reversedWinding(std::vector<std::uint32_t> indices) {
  for (std::size_t t = 0; t + 2 < indices.size(); t += 3) std::swap(indices[t + 1], indices[t + 2]);
  return indices;
}

void expectUVs(const std::vector<Float2>& got, const std::vector<Float2>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-6) << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-6) << i;
  }
}

TEST(BaseFolderPaths, UnderTheRootGiven) {
  const std::filesystem::path root = "/opt/rivok/resources";
  EXPECT_EQ(BaseFolder::book("theme.json", root), root / "Base" / "theme.json");
  EXPECT_EQ(BaseFolder::modelsIn(root), root / "Base" / "models");
  EXPECT_EQ(BaseFolder::url(root), root / "Base");
  EXPECT_EQ(BaseFolder::textures, "Base/textures");
}

TEST(BoxProjectionSides, TiesGoToYThenX) {
  const std::vector<std::pair<Float3, BoxSide>> cases = {
      {{0, 0, 0}, {1, 1}},   {{1, 1, 0}, {1, 1}},      {{1, 0, 1}, {0, 1}},
      {{-2, 1, 1}, {0, -1}}, {{0, 0, -0.5f}, {2, -1}}, {{0, -1, 0}, {1, -1}},
  };
  for (const auto& [normal, side] : cases) {
    EXPECT_EQ(BoxProjection::side(normal), side) << normal.x << " " << normal.y << " " << normal.z;
  }
}

TEST(BoxProjectionSides, FramesFollowTheGrain) {
  using Frame = BoxProjection::Frame;
  EXPECT_EQ(BoxProjection::frame({0, 1}, BoxAxis::y), (Frame{{0, 0, -1}, {0, 1, 0}}));
  EXPECT_EQ(BoxProjection::frame({0, -1}, BoxAxis::z), (Frame{{0, 1, 0}, {0, 0, -1}}));
  EXPECT_EQ(BoxProjection::frame({1, 1}, BoxAxis::y), (Frame{{1, 0, 0}, {0, 0, -1}}));
  EXPECT_EQ(BoxProjection::frame({1, 1}, BoxAxis::x), (Frame{{0, 0, 1}, {1, 0, 0}}));
  EXPECT_EQ(BoxProjection::frame({1, -1}, BoxAxis::y), (Frame{{-1, 0, 0}, {0, 0, -1}}));
  EXPECT_EQ(BoxProjection::frame({2, -1}, BoxAxis::x), (Frame{{0, 1, 0}, {1, 0, 0}}));
  EXPECT_EQ(BoxProjection::frame({2, 1}, BoxAxis::z), (Frame{{1, 0, 0}, {0, 1, 0}}));
}

TEST(BoxProjectionApply, OneTriangleWoundTiledAndOffset) {
  const auto plain = BoxProjection::apply(boxTriangle, boxTriangleIndices, {}, 1, {}, boxTile(1, 1));
  EXPECT_EQ(plain.source, (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(plain.indices, (std::vector<std::uint32_t>{0, 1, 2}));
  expectUVs(plain.uvs, {{0, 0}, {1, 0}, {0, -1}});

  const auto inward = BoxProjection::apply(boxTriangle, boxTriangleIndices, {}, -1, {}, boxTile(1, 1));
  expectUVs(inward.uvs, {{0, 0}, {-1, 0}, {0, -1}});

  const auto tiled = BoxProjection::apply(boxTriangle, boxTriangleIndices, {}, 1, {}, boxTile(2, 4));
  expectUVs(tiled.uvs, {{0, 0}, {0.5f, 0}, {0, -0.25f}});

  const auto shifted = BoxProjection::apply(boxTriangle, boxTriangleIndices, {}, 1, {1, 0, 0}, boxTile(2, 4));
  expectUVs(shifted.uvs, {{0.5f, 0}, {1, 0}, {0.5f, -0.25f}});

  // A quarter turn takes (a, −b) to (b, a).
  const auto turned = BoxProjection::apply(boxTriangle, boxTriangleIndices, {}, 1, {}, boxTile(1, 1, 90));
  expectUVs(turned.uvs, {{0, 0}, {0, 1}, {1, 0}});
}

TEST(BoxProjectionApply, VerticesAreSharedWithinASideAndCopiedAcrossSides) {
  const std::vector<Float3> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  const auto flat =
      BoxProjection::apply(square, std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}, {}, 1, {}, boxTile(1, 1));
  EXPECT_EQ(flat.source.size(), 4u);
  EXPECT_EQ(flat.indices.size(), 6u);

  // Folded along the edge 0–2: the second triangle faces up.
  const std::vector<Float3> fold = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 1, 0}};
  const auto folded =
      BoxProjection::apply(fold, std::vector<std::uint32_t>{0, 3, 1, 0, 1, 2}, {}, 1, {}, boxTile(1, 1));
  EXPECT_EQ(folded.source.size(), 6u);

  // An index past the positions gives nothing; 7 indices make 2 triangles.
  const auto partial =
      BoxProjection::apply(square, std::vector<std::uint32_t>{0, 1, 4, 0, 2, 3, 1}, {}, 1, {}, boxTile(1, 1));
  EXPECT_EQ(partial.indices.size(), 3u);
  EXPECT_EQ(BoxProjection::islands(square, std::vector<std::uint32_t>{0, 1, 4, 0, 2, 3, 1}).size(), 1u);
}

TEST(BoxProjectionWinding, ClosedCubeEitherWay) {
  const auto islands = BoxProjection::islands(cubeCorners, cubeOutward);
  ASSERT_EQ(islands.size(), 1u);
  EXPECT_EQ(islands[0].triangles.size(), 12u);
  EXPECT_EQ(islands[0].centre, (Float3{0.5f, 0.5f, 0.5f}));

  const BoxProjection::MeshView out[] = {{cubeCorners, cubeOutward}};
  EXPECT_EQ(BoxProjection::winding(out), 1.0f);
  const auto outward = BoxProjection::apply(cubeCorners, cubeOutward, {}, 1, {}, boxTile(1, 1));
  EXPECT_EQ(outward.source.size(), 24u);
  EXPECT_EQ(outward.indices.size(), 36u);

  const std::vector<std::uint32_t> inwardIndices = reversedWinding(cubeOutward);
  const BoxProjection::MeshView in[] = {{cubeCorners, inwardIndices}};
  EXPECT_EQ(BoxProjection::winding(in), -1.0f);
  EXPECT_EQ(BoxProjection::faceSigns(cubeCorners, inwardIndices, {}, 1), std::vector<float>(12, -1.0f));
  // Each face still lands on its outward side: the +z face's uvs match the outward cube's.
  const auto inward = BoxProjection::apply(cubeCorners, inwardIndices, {}, 1, {}, boxTile(1, 1));
  EXPECT_EQ(inward.source.size(), 24u);
  const auto frameOf = [](const BoxProjection::Result& r, std::size_t triangle) {
    std::vector<Float2> uvs;
    for (std::size_t k = 0; k < 3; ++k) uvs.push_back(r.uvs[r.indices[3 * triangle + k]]);
    return uvs;
  };
  const std::vector<Float2> a = frameOf(outward, 2);
  const std::vector<Float2> b = frameOf(inward, 2);
  EXPECT_EQ(a[0], b[0]);
  EXPECT_EQ(a[1], b[2]);
  EXPECT_EQ(a[2], b[1]);
}

TEST(BoxProjectionWinding, SmallFlatPiecesAndNormals) {
  // Islands of 3 or fewer triangles decide nothing.
  const BoxProjection::MeshView lone[] = {{boxTriangle, reversedWinding(boxTriangleIndices)}};
  EXPECT_EQ(BoxProjection::winding(lone), 1.0f);
  EXPECT_EQ(BoxProjection::faceSigns(boxTriangle, boxTriangleIndices, {}, -1), std::vector<float>{-1});

  // A flat piece of 4 triangles has no volume: it keeps wound.
  const std::vector<Float3> grid = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}};
  const std::vector<std::uint32_t> gridIndices = {0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4};
  EXPECT_EQ(BoxProjection::faceSigns(grid, gridIndices, {}, -1), std::vector<float>(4, -1.0f));

  // Normals against the corner order turn a triangle inward whatever its island said.
  std::vector<Float3> normals(cubeCorners.size(), Float3{0, 0, -1});
  const std::vector<float> signs = BoxProjection::faceSigns(cubeCorners, cubeOutward, normals, 1);
  EXPECT_EQ(signs[0], 1.0f);   // the −z face agrees with (0, 0, −1)
  EXPECT_EQ(signs[2], -1.0f);  // the +z face does not
  // A normal count that differs from the positions' is not used.
  normals.pop_back();
  EXPECT_EQ(BoxProjection::faceSigns(cubeCorners, cubeOutward, normals, 1), std::vector<float>(12, 1.0f));
  EXPECT_TRUE(BoxProjection::faceSigns(cubeCorners, std::vector<std::uint32_t>{0, 1}, {}, 1).empty());
}

}  // namespace
}  // namespace rivok
