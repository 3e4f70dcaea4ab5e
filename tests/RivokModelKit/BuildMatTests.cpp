#include "RivokModelKit/BuildMat.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "RivokCore/Models/ModelMaterials.hpp"

namespace rivok {
namespace {

TEST(BuildMatTests, UvCodesCarryWallRoofAndClampedSeed) {
  struct UvCase {
    float seed;
    Float2 want;
  };
  const std::vector<UvCase> cases = {
      {0, {0.25f, -27.5f}}, {0.5f, {0.5f, -27.5f}}, {2, {0.7495f, -27.5f}}, {-3, {0.25f, -27.5f}}};
  for (const UvCase& c : cases) {
    const Float2 uv = buildMatUv(BuildMat::brick, BuildMat::slate, c.seed);
    EXPECT_FLOAT_EQ(uv.x, c.want.x) << c.seed;
    EXPECT_EQ(uv.y, c.want.y) << c.seed;
  }
  EXPECT_EQ(buildMatUv(BuildMat::screed, BuildMat::brick, 0), (Float2{15.25f, -16.5f}));
}

TEST(BuildMatTests, NamesRawValuesAndShadingFollowTheMapFileOrder) {
  EXPECT_EQ(buildMatNamed("stone-slab"), BuildMat::stoneSlab);
  EXPECT_EQ(buildMatNamed("screed"), BuildMat::screed);
  for (const std::string name : {"stoneSlab", "Brick", " brick", ""}) {
    EXPECT_EQ(buildMatNamed(name), std::nullopt) << name;
  }
  EXPECT_EQ(buildMatFromRaw(16), std::nullopt);
  EXPECT_EQ(buildMatFromRaw(-1), std::nullopt);
  std::set<float> cells;
  for (int raw = 0; raw < 16; ++raw) {
    const BuildMat material = allBuildMats()[static_cast<std::size_t>(raw)];
    EXPECT_EQ(buildMatFromRaw(raw), material);
    EXPECT_EQ(buildMatNamed(ModelMaterials::buildMaterials[static_cast<std::size_t>(raw)]), material);
    cells.insert(shading(material).material.x);
  }
  EXPECT_EQ(cells.size(), 15u);
  EXPECT_EQ(shading(BuildMat::limewash).material.x, shading(BuildMat::rubble).material.x);
  EXPECT_EQ(shading(BuildMat::weatherboard).joint, (Float4{-0.65f, 0.5f, 0, 0}));
  EXPECT_EQ(shading(BuildMat::adobe).accent, (Float4{1.3f, 1.25f, 1.1f, 1}));
}

}  // namespace
}  // namespace rivok
