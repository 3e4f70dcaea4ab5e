#include "RivokModelKit/ModelTextures.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "RivokModelKit/WorldSurfaces.hpp"

namespace rivok {
namespace {

ModelMaterials::Projection texturesProjection(
    float contrast, float bump, std::optional<std::string> normal,
    ModelMaterials::Projection::Space space = ModelMaterials::Projection::Space::box) {
  ModelMaterials::Projection p;
  p.contrast = contrast;
  p.bump = bump;
  p.normal = std::move(normal);
  p.space = space;
  return p;
}

TEST(ModelTexturesTests, ProjectedKeysWriteThreeDigitsAndReadBack) {
  struct KeyCase {
    ModelMaterials::Projection projection;
    std::string key;
    ModelTextures::Look look;
  };
  const std::vector<KeyCase> cases = {
      // Without a normal picture the bump is written as 0.
      {texturesProjection(0.8f, 2, std::nullopt),
       "proj:moss.png||0.8|0",
       {"moss.png", std::nullopt, 0.8f, 0}},
      {texturesProjection(0.123456f, 2.5f, "moss-n.png"),
       "proj:moss.png|moss-n.png|0.123|2.5",
       {"moss.png", "moss-n.png", 0.123f, 2.5f}},
      {texturesProjection(12345.6f, 3, "n.png"),
       "proj:moss.png|n.png|1.23e+04|3",
       {"moss.png", "n.png", 12300, 3}},
  };
  for (const KeyCase& c : cases) {
    const std::string key = ModelTextures::projectedKey("moss.png", c.projection);
    EXPECT_EQ(key, c.key);
    EXPECT_TRUE(ModelTextures::isProjected(key));
    EXPECT_EQ(ModelTextures::look(key), c.look) << key;
  }
}

TEST(ModelTexturesTests, LookReadsNumbersAsStrtofAndRefusesMalformedKeys) {
  const std::optional<ModelTextures::Look> hex = ModelTextures::look("proj:a.png|n.png|0x1p-1|-inf");
  ASSERT_TRUE(hex);
  EXPECT_EQ(hex->contrast, 0.5f);
  EXPECT_EQ(hex->bump, -INFINITY);
  const std::optional<ModelTextures::Look> nan = ModelTextures::look("proj:a.png||+1e1|nan");
  ASSERT_TRUE(nan);
  EXPECT_EQ(nan->contrast, 10.0f);
  EXPECT_TRUE(std::isnan(nan->bump));

  for (const std::string key : {
           "proj:a.png||1",      // three fields
           "proj:|n.png|1|0",    // empty texture
           "proj:a.png||1| 0",   // leading space
           "proj:a.png||1|0 ",   // trailing space
           "proj:a.png||1|",     // empty number
           "proj:a.png||1,5|0",  // decimal comma
           "proj:a|b.png||1|0",  // a bar inside a name
           "PROJ:a.png||1|0",    // capitals
           "lit:a.png",
       }) {
    EXPECT_EQ(ModelTextures::look(key), std::nullopt) << key;
  }
  EXPECT_FALSE(ModelTextures::isProjected("PROJ:a.png||1|0"));
}

TEST(ModelTexturesTests, MeansHookStartsEmptyAndIsReplaced) {
  EXPECT_FALSE(ModelTextures::means());
  ModelTextures::setMeans([](std::string_view library, std::string_view texture) -> std::optional<Float3> {
    if (library == "base" && texture == "moss.png") return Float3{0.25f, 0.5f, 0.75f};
    return std::nullopt;
  });
  const ModelTextures::MeanColour means = ModelTextures::means();
  ASSERT_TRUE(means);
  EXPECT_EQ(means("base", "moss.png"), (Float3{0.25f, 0.5f, 0.75f}));
  EXPECT_EQ(means("map", "moss.png"), std::nullopt);
  ModelTextures::setMeans({});
  EXPECT_FALSE(ModelTextures::means());
}

ModelMaterials::Material surfacesMaterial(std::string texture, float contrast) {
  ModelMaterials::Material m;
  m.texture = std::move(texture);
  m.project = texturesProjection(contrast, 1, std::nullopt, ModelMaterials::Projection::Space::world);
  return m;
}

TEST(WorldSurfacesTests, PlacesCountFromEachLibrarysFirstSlot) {
  ModelMaterials materials;
  materials.materials["a"] = surfacesMaterial("a.png", 1);
  materials.materials["b"] = surfacesMaterial("b.png", 1);
  materials.materials["b2"] = surfacesMaterial("b.png", 1);  // the same look as "b"
  materials.materials["c"] = surfacesMaterial("c.png", 1);
  ModelMaterials::Material boxed = surfacesMaterial("c.png", 1);
  boxed.project->space = ModelMaterials::Projection::Space::box;
  materials.materials["d"] = boxed;

  EXPECT_EQ(WorldSurfaces::place(materials.materials["c"], materials, "base"), 2);
  EXPECT_EQ(WorldSurfaces::place(materials.materials["c"], materials, "alps"), 18);
  EXPECT_EQ(WorldSurfaces::place(materials.materials["b2"], materials, "base"), 1);
  EXPECT_EQ(WorldSurfaces::place(boxed, materials, "base"), std::nullopt);
  ModelMaterials::Material untextured = surfacesMaterial("c.png", 1);
  untextured.texture.reset();
  EXPECT_EQ(WorldSurfaces::place(untextured, materials, "base"), std::nullopt);
  // A look the library does not hold has no place.
  EXPECT_EQ(WorldSurfaces::place(surfacesMaterial("c.png", 2), materials, "base"), std::nullopt);
}

TEST(WorldSurfacesTests, OnlyTheFirstSixteenLooksTakePlaces) {
  ModelMaterials materials;
  for (int i = 0; i < 20; ++i) {
    const std::string name = "m" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    materials.materials[name] = surfacesMaterial(name + ".png", 1);
  }
  EXPECT_EQ(WorldSurfaces::looks(materials).size(), 16u);
  EXPECT_EQ(WorldSurfaces::place(materials.materials["m15"], materials, "map"), 31);
  EXPECT_EQ(WorldSurfaces::place(materials.materials["m16"], materials, "map"), std::nullopt);
}

TEST(WorldSurfacesTests, LooksCacheAnswersEachLibraryAfterEviction) {
  // More libraries than the cache keeps, asked round twice from two threads:
  // every answer must still be that library's own.
  std::vector<ModelMaterials> libraries;
  for (int i = 0; i < 12; ++i) {
    ModelMaterials materials;
    materials.materials["m"] = surfacesMaterial("t" + std::to_string(i) + ".png", 1);
    libraries.push_back(materials);
  }
  std::atomic<int> wrong = 0;
  const auto ask = [&] {
    for (int round = 0; round < 2; ++round) {
      for (int i = 0; i < 12; ++i) {
        const auto looks = WorldSurfaces::looks(libraries[static_cast<std::size_t>(i)]);
        if (looks.size() != 1 || looks[0].texture != "t" + std::to_string(i) + ".png") ++wrong;
      }
    }
  };
  std::thread other(ask);
  ask();
  other.join();
  EXPECT_EQ(wrong, 0);
}

TEST(WorldSurfacesTests, AlphaBandsGivePlaces) {
  struct AlphaCase {
    float alpha;
    std::optional<int> place;
  };
  for (const AlphaCase& c : std::vector<AlphaCase>{{0.25f, 0},
                                                   {0.25f + 2.5f / 128, 2},
                                                   {0.25f + 18.5f / 128, 18},
                                                   {0.4921875f, 31},
                                                   {0.49999f, 31},
                                                   {0.5f, std::nullopt},
                                                   {0.2f, std::nullopt},
                                                   {1.0f, std::nullopt},
                                                   {NAN, std::nullopt}}) {
    EXPECT_EQ(WorldSurfaces::place(c.alpha), c.place) << c.alpha;
  }
}

}  // namespace
}  // namespace rivok
