#include "RivokCore/Maps/ModelListing.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RivokCore/Models/ModelFolder.hpp"
#include "RivokPlatform/Files/FileIO.hpp"
#include "Support/TemporaryFolder.hpp"

namespace rivok {
namespace {

namespace fs = std::filesystem;

const std::string listingTriangle = "v 0 0 0\nv 2 0 0\nv 0 1 3\nf 1 2 3\n";

std::string listingFaces(int count) {
  std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
  for (int i = 0; i < count; ++i) text += "f 1 2 3\n";
  return text;
}

void putListingFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

TEST(ModelFolderTests, IndexesVisibleRegularFilesByNameFirstPathWinning) {
  testing::TemporaryFolder folder;
  const fs::path root = folder.path();
  putListingFile(root / "b/tree.obj", listingTriangle);
  putListingFile(root / "a/tree.obj", listingTriangle);
  putListingFile(root / "a/tree.usdz", "");
  putListingFile(root / "rock.usdz", "");
  putListingFile(root / ".hidden.obj", listingTriangle);
  putListingFile(root / ".git/inside.obj", listingTriangle);
  putListingFile(root / "outside/far.obj", listingTriangle);
  fs::create_symlink(root / "a/tree.obj", root / "linked.obj");
  fs::create_directory_symlink(root / "outside", root / "b/through");

  const ModelFolder index(root);
  std::vector<std::string> names;
  for (const auto& [name, location] : index.files) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"far.obj", "rock.usdz", "tree.obj", "tree.usdz"}));
  EXPECT_EQ(index.files.at("tree.obj"), root / "a/tree.obj");
  EXPECT_EQ(index.twice, (std::set<std::string, std::less<>>{"tree.obj"}));

  EXPECT_EQ(index.folder("tree"), root / "a");
  EXPECT_EQ(index.folder("rock"), root);
  EXPECT_EQ(index.folder("oak"), std::nullopt);
  EXPECT_EQ(index.place("bark.png", "tree", "textures"), root / "a/bark.png");
  EXPECT_EQ(index.place("bark.png", "oak", "textures"), root / "textures/bark.png");
  EXPECT_EQ(index.place("bark.png", "oak", ""), root / "bark.png");

  EXPECT_TRUE(ModelFolder(root / "absent").files.empty());
}

TEST(ModelListingTests, ListsEachModelWithItsLevelsPartsTintsAndProblems) {
  testing::TemporaryFolder folder;
  const fs::path root = folder.path();
  putListingFile(
      root / "tree.obj",
      "v 0 0 0\nv 2 0 0\nv 0 1 3\nusemtl paint-red\no door\nf 1 2 3\nusemtl wood\no wheel\nf 1 2 3\n"
      "usemtl accent\no wheel\nf 1 2 3\n");
  putListingFile(root / "sub/tree.far.obj", listingTriangle);
  putListingFile(root / "tree.mid.obj", listingFaces(5001));
  putListingFile(root / "rock.obj", "v 0 0 0\nvn 1\n");
  putListingFile(root / "a/dup.obj", listingTriangle);
  putListingFile(root / "b/dup.obj", listingTriangle);
  putListingFile(root / "Bench.obj", listingTriangle);
  putListingFile(root / "notes.txt", "hello");
  putListingFile(root / "catalog.json",
                 R"([{"id": "tree", "name": "Old Tree", "category": ""}, {"id": "rock"},)"
                 R"( {"id": "dup", "name": "First"}, {"id": "dup", "name": "Twin", "category": "Props"}])");

  const std::vector<ModelListing> listings = ModelListing::list(root);
  ASSERT_EQ(listings.size(), 3u);

  const ModelListing& dup = listings[0];
  EXPECT_EQ(dup.name, "dup");
  EXPECT_EQ(dup.problem, "dup.obj is in more than one folder");
  EXPECT_EQ(dup.line("your-models"),
            "your-models:dup  1 triangles \u00B7 2.0 \u00D7 1.0 \u00D7 3.0 m \u00B7 \u201CTwin\u201D (Props) "
            "\u00B7 "
            "doesn't read: dup.obj is in more than one folder");

  const ModelListing& rock = listings[1];
  EXPECT_EQ(rock.name, "rock");
  EXPECT_EQ(rock.title, std::nullopt);
  EXPECT_TRUE(rock.triangles.empty());
  EXPECT_EQ(rock.line("lib"),
            "lib:rock   triangles \u00B7 0.0 \u00D7 0.0 \u00D7 0.0 m \u00B7 doesn't read: " + *rock.problem);
  EXPECT_TRUE(rock.problem->starts_with("rock.obj: line 2: ")) << *rock.problem;

  const ModelListing& tree = listings[2];
  EXPECT_EQ(tree.title, "Old Tree");
  EXPECT_EQ(tree.category, "");
  EXPECT_EQ(tree.triangles, (std::map<MapWad::ModelLevel, std::int64_t>{{MapWad::ModelLevel::near, 3},
                                                                        {MapWad::ModelLevel::far, 1}}));
  EXPECT_EQ(tree.tints, (std::vector<std::string>{"accent", "paint-red"}));
  EXPECT_EQ(tree.parts, (std::vector<ModelListing::PartCount>{{"door", 1}, {"wheel", 2}}));
  EXPECT_EQ(tree.problem, "tree.mid.obj: line 5004: more than 5000 triangles");
  EXPECT_EQ(
      tree.line("base"),
      "base:tree  3 / 1 far triangles \u00B7 2.0 \u00D7 1.0 \u00D7 3.0 m \u00B7 tints accent, paint-red "
      "\u00B7 "
      "parts door, wheel \u00D72 \u00B7 \u201COld Tree\u201D \u00B7 doesn't read: tree.mid.obj: line 5004: "
      "more than 5000 triangles");
}

TEST(ModelListingTests, RefusesAMissingFolderAndBadCatalogsAndOversizedModels) {
  testing::TemporaryFolder folder;
  const fs::path root = folder.path();
  try {
    ModelListing::list(root / "absent");
    ADD_FAILURE() << "listed a missing folder";
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), FileErrorKind::missing);
    EXPECT_EQ(error.path(), root / "absent");
  }

  putListingFile(root / "oak.obj", listingTriangle);
  // One element that is no object voids the whole catalog.
  putListingFile(root / "catalog.json", R"([{"id": "oak", "name": "Oak"}, 3])");
  { std::ofstream big(root / "big.obj", std::ios::binary); }
  fs::resize_file(root / "big.obj", 16'777'217);
  const std::vector<ModelListing> listings = ModelListing::list(root);
  ASSERT_EQ(listings.size(), 2u);
  EXPECT_EQ(listings[0].problem, "big.obj: the file is 16777217 bytes; a model may be 16777216");
  EXPECT_EQ(listings[1].title, std::nullopt);
}

}  // namespace
}  // namespace rivok
