#include "RivokModelKit/ModelLibrary.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Support/TemporaryFolder.hpp"

namespace rivok {
namespace {

namespace fs = std::filesystem;
using Level = ModelLibrary::Level;

void libraryWrite(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// A one-triangle model whose only part is named by `tag`, so a test can tell
// which file was read.
std::string libraryObj(const std::string& tag, const std::string& material = "") {
  return "o " + tag + "\n" + (material.empty() ? "" : "usemtl " + material + "\n") +
         "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
}

std::string libraryMaterials(const ModelMaterials& materials) {
  const Data bytes = materials.encoded();
  return std::string(bytes.begin(), bytes.end());
}

std::optional<std::string> tagOf(const ModelLibrary::ModelRef& model) {
  if (!model || model->parts.empty()) return std::nullopt;
  return model->parts[0].name;
}

// Resources laid out as the application ships them, and one installed map folder.
class ModelLibraryTests : public ::testing::Test {
 protected:
  ModelLibraryTests() : library({folder.path() / "resources"}) {}

  fs::path resources() const { return folder.path() / "resources"; }
  fs::path map() const { return folder.path() / "installed"; }

  rivok::testing::TemporaryFolder folder;
  ModelLibrary::ScopedStore library;
};

TEST_F(ModelLibraryTests, LocatesByLibraryInItsOrder) {
  libraryWrite(resources() / "Base/models/trees/oak.obj", libraryObj("oak"));
  libraryWrite(resources() / "Base/models/oak.far.objz", "packed");
  libraryWrite(resources() / "Base/models/elm.objz", "packed");
  libraryWrite(resources() / "elm.obj", libraryObj("top-elm"));
  libraryWrite(resources() / "ash.obj", libraryObj("top-ash"));
  libraryWrite(resources() / "Maps/alps/models/pine.obj", libraryObj("alps-pine"));
  libraryWrite(resources() / "Maps/alps/models/fir.objz", "packed");
  libraryWrite(map() / "models/hut.obj", libraryObj("map-hut"));
  libraryWrite(map() / "models/shed.objz", "packed");
  libraryWrite(map() / "models/deep/barn.obj", libraryObj("deep-barn"));
  ModelLibrary::registerLibrary("map-1", map());

  struct LocateCase {
    std::string name;
    Level level;
    std::optional<fs::path> file;
    std::optional<std::string> tag;
  };
  const std::vector<LocateCase> cases = {
      {"oak", Level::near, resources() / "Base/models/trees/oak.obj", "oak"},
      {"base:oak", Level::near, resources() / "Base/models/trees/oak.obj", "oak"},
      // ".objz" is found, then reads as a failed decompression.
      {"oak", Level::far, resources() / "Base/models/oak.far.objz", std::nullopt},
      {"elm", Level::near, resources() / "Base/models/elm.objz", std::nullopt},
      {"ash", Level::near, resources() / "ash.obj", "top-ash"},
      {"oak", Level::mid, std::nullopt, std::nullopt},
      {"alps:pine", Level::near, resources() / "Maps/alps/models/pine.obj", "alps-pine"},
      {"alps:fir", Level::near, resources() / "Maps/alps/models/fir.objz", std::nullopt},
      {"map-1:hut", Level::near, map() / "models/hut.obj", "map-hut"},
      // A registered folder: plain ".obj" directly in "models" only.
      {"map-1:shed", Level::near, std::nullopt, std::nullopt},
      {"map-1:barn", Level::near, std::nullopt, std::nullopt},
      // Invalid library or own names find nothing, even where a file matches.
      {"base:oak:x", Level::near, std::nullopt, std::nullopt},
      {":oak", Level::near, std::nullopt, std::nullopt},
      {"base:", Level::near, std::nullopt, std::nullopt},
      {"..:pine", Level::near, std::nullopt, std::nullopt},
      {"trees/oak", Level::near, std::nullopt, std::nullopt},
  };
  for (const LocateCase& c : cases) {
    EXPECT_EQ(ModelLibrary::locate(c.name, c.level), c.file) << c.name << rawValue(c.level);
    EXPECT_EQ(tagOf(ModelLibrary::model(c.name, c.level)), c.tag) << c.name << rawValue(c.level);
  }
  EXPECT_EQ(ModelLibrary::baseFile("oak.obj"), resources() / "Base/models/trees/oak.obj");
  EXPECT_EQ(ModelLibrary::baseFile("ash.obj"), std::nullopt);
  EXPECT_EQ(ModelLibrary::folder("map-1"), map());
  EXPECT_EQ(ModelLibrary::folder("map-2"), std::nullopt);
}

TEST_F(ModelLibraryTests, CachesByNameAsAskedAndLevelUntilRelease) {
  libraryWrite(resources() / "Base/models/bench.obj", libraryObj("first"));
  ASSERT_EQ(tagOf(ModelLibrary::model("bench", Level::near)), "first");
  const ModelLibrary::ModelRef cached = ModelLibrary::model("bench", Level::near);

  // The file changes: the bare name keeps its entry, the prefixed name is an entry of its own.
  libraryWrite(resources() / "Base/models/bench.obj", libraryObj("second"));
  EXPECT_EQ(ModelLibrary::model("bench", Level::near), cached);
  EXPECT_EQ(tagOf(ModelLibrary::model("base:bench", Level::near)), "second");

  // A miss is remembered too (a file at the top of the resources is looked
  // for afresh on each load, unlike the base folder's listing).
  EXPECT_EQ(ModelLibrary::model("bench", Level::far), nullptr);
  libraryWrite(resources() / "bench.far.obj", libraryObj("far"));
  EXPECT_EQ(ModelLibrary::model("bench", Level::far), nullptr);

  ModelLibrary::release();
  EXPECT_EQ(tagOf(ModelLibrary::model("bench", Level::near)), "second");
  EXPECT_EQ(tagOf(ModelLibrary::model("bench", Level::far)), "far");
}

TEST_F(ModelLibraryTests, LevelsInTheNameAndTheLevelStayApart) {
  // "oak" at far and a model named "oak.far" at near read one file, but under
  // different rules: only a near level stamps world-surface places.
  ModelMaterials materials;
  ModelMaterials::Material moss(std::string("moss.png"), std::nullopt, std::nullopt, 0, false, std::nullopt,
                                ModelMaterials::Projection{});
  moss.project->space = ModelMaterials::Projection::Space::world;
  materials.materials["moss"] = moss;
  libraryWrite(resources() / "Base/materials.json", libraryMaterials(materials));
  libraryWrite(resources() / "Base/models/oak.far.obj", libraryObj("oak", "moss"));

  const ModelLibrary::ModelRef far = ModelLibrary::model("oak", Level::far);
  const ModelLibrary::ModelRef near = ModelLibrary::model("oak.far", Level::near);
  ASSERT_TRUE(far && near);
  EXPECT_EQ(far->parts[0].pieces[0].mesh.colors[0].w, 1.0f);
  EXPECT_EQ(near->parts[0].pieces[0].mesh.colors[0].w, 0.25f + 0.5f / 128);
}

TEST_F(ModelLibraryTests, PrefersHiOnlyAtNearAndOnlyWhenAsked) {
  libraryWrite(resources() / "Base/models/cart.obj", libraryObj("cart"));
  libraryWrite(resources() / "Base/models/cart.hi.obj", libraryObj("cart-hi"));
  libraryWrite(resources() / "Base/models/cart.mid.obj", libraryObj("cart-mid"));
  libraryWrite(resources() / "Base/models/sled.obj", libraryObj("sled"));

  EXPECT_FALSE(ModelLibrary::prefersHi());
  EXPECT_EQ(tagOf(ModelLibrary::model("cart", Level::near)), "cart");
  ModelLibrary::setPrefersHi(true);
  EXPECT_EQ(tagOf(ModelLibrary::model("cart", Level::near)), "cart-hi");
  EXPECT_EQ(tagOf(ModelLibrary::model("cart", Level::mid)), "cart-mid");
  EXPECT_EQ(tagOf(ModelLibrary::model("sled", Level::near)), "sled");
  EXPECT_EQ(tagOf(ModelLibrary::modelExactly("cart", Level::near)), "cart");
  EXPECT_EQ(ModelLibrary::modelExactly("sled", Level::hi), nullptr);
  EXPECT_EQ(ModelLibrary::model("sled", Level::far), nullptr);
}

TEST_F(ModelLibraryTests, MaterialsComeFromTheLibrarysFileOrAreEmpty) {
  ModelMaterials base;
  base.materials["paint"] =
      ModelMaterials::Material(std::nullopt, "#ff0000", std::nullopt, 0, false, std::nullopt, std::nullopt);
  ModelMaterials mapped;
  mapped.materials["paint"] =
      ModelMaterials::Material(std::nullopt, "#00ff00", std::nullopt, 0, false, std::nullopt, std::nullopt);
  libraryWrite(resources() / "Base/materials.json", libraryMaterials(base));
  libraryWrite(resources() / "Maps/alps/materials.json", "{ not json");
  libraryWrite(map() / "materials.json", libraryMaterials(mapped));
  libraryWrite(resources() / "Maps/dunes/materials.json", libraryMaterials(mapped));
  ModelLibrary::registerLibrary("dunes", map());
  // Larger than any materials file may be: refused before reading.
  libraryWrite(resources() / "Maps/huge/materials.json", "");
  fs::resize_file(resources() / "Maps/huge/materials.json", 16'777'217);

  EXPECT_EQ(ModelLibrary::materials("base"), base);
  EXPECT_EQ(ModelLibrary::materials("dunes"), mapped);
  EXPECT_EQ(ModelLibrary::materials("alps"), ModelMaterials{});
  EXPECT_EQ(ModelLibrary::materials("huge"), ModelMaterials{});
  EXPECT_EQ(ModelLibrary::materials("nowhere"), ModelMaterials{});

  // Kept until release, even when the file changes.
  libraryWrite(resources() / "Base/materials.json", libraryMaterials(mapped));
  EXPECT_EQ(ModelLibrary::materials("base"), base);
  ModelLibrary::release();
  EXPECT_EQ(ModelLibrary::materials("base"), mapped);
}

TEST_F(ModelLibraryTests, ReleaseRunsEveryActionEachTimeWithoutHoldingLocks) {
  libraryWrite(resources() / "Base/models/bench.obj", libraryObj("bench"));
  std::vector<std::string> ran;
  ModelLibrary::onRelease("textures", [&] {
    ran.push_back("textures");
    // Reaching back into the library must not deadlock.
    EXPECT_TRUE(ModelLibrary::model("bench", Level::near));
    ModelLibrary::onRelease("late", [&] { ran.push_back("late"); });
  });
  ModelLibrary::onRelease("placements", [&] { ran.push_back("placements"); });
  ModelLibrary::onRelease("textures", [&] { ran.push_back("replaced"); });

  ModelLibrary::release();
  EXPECT_EQ(ran, (std::vector<std::string>{"placements", "textures"}));
  ran.clear();
  ModelLibrary::release();
  EXPECT_EQ(ran, (std::vector<std::string>{"late", "placements", "textures"}));
}

TEST_F(ModelLibraryTests, RegisteringLaterLeavesCachedEntriesUntilRelease) {
  libraryWrite(map() / "models/hut.obj", libraryObj("hut"));
  EXPECT_EQ(ModelLibrary::model("map-1:hut", Level::near), nullptr);
  ModelLibrary::registerLibrary("map-1", map());
  EXPECT_EQ(ModelLibrary::model("map-1:hut", Level::near), nullptr);
  ModelLibrary::release();
  EXPECT_EQ(tagOf(ModelLibrary::model("map-1:hut", Level::near)), "hut");
}

TEST_F(ModelLibraryTests, FilesThatDoNotReadAreMisses) {
  libraryWrite(resources() / "Base/models/broken.obj", "v 1 2\n");
  libraryWrite(resources() / "Base/models/big.obj", "");
  fs::resize_file(resources() / "Base/models/big.obj", 16'777'217);
  // Within the near limits but over the far ones (5,000 triangles).
  std::string many = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
  for (int i = 0; i < 5001; ++i) many += "f 1 2 3\n";
  libraryWrite(resources() / "Base/models/many.obj", many);
  libraryWrite(resources() / "Base/models/many.far.obj", many);

  EXPECT_EQ(ModelLibrary::model("broken", Level::near), nullptr);
  EXPECT_EQ(ModelLibrary::model("big", Level::near), nullptr);
  ASSERT_TRUE(ModelLibrary::model("many", Level::near));
  EXPECT_EQ(ModelLibrary::model("many", Level::near)->triangles(), 5001);
  EXPECT_EQ(ModelLibrary::model("many", Level::far), nullptr);
}

TEST(ModelLibraryStoreTests, ScopedStoresStackAndRestore) {
  rivok::testing::TemporaryFolder folder;
  libraryWrite(folder.path() / "a/Base/models/x.obj", libraryObj("a"));
  libraryWrite(folder.path() / "b/Base/models/x.obj", libraryObj("b"));
  {
    ModelLibrary::ScopedStore outer({folder.path() / "a"});
    EXPECT_EQ(tagOf(ModelLibrary::model("x", Level::near)), "a");
    {
      ModelLibrary::ScopedStore inner({folder.path() / "b"});
      EXPECT_EQ(tagOf(ModelLibrary::model("x", Level::near)), "b");
      ModelLibrary::setPrefersHi(true);
    }
    EXPECT_EQ(tagOf(ModelLibrary::model("x", Level::near)), "a");
    EXPECT_FALSE(outer->prefersHi());
  }
}

}  // namespace
}  // namespace rivok
