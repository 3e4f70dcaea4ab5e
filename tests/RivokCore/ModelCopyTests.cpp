#include "RivokCore/Models/ModelCopy.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "RivokPlatform/Files/AppFolders.hpp"
#include "RivokPlatform/Files/FileIO.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "Support/TemporaryFolder.hpp"

namespace rivok {
namespace {

namespace fs = std::filesystem;
using CopyFiles = std::map<std::string, Data, std::less<>>;
using PlanFiles = std::map<std::string, std::optional<Data>>;

Data copyBytes(std::string_view text) {
  return Data(text.begin(), text.end());
}

std::string copyText(const std::optional<Data>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : "<none>";
}

JSONValue copyJson(const std::optional<Data>& bytes) {
  return JSONValue::parse(*bytes);
}

void putCopyFile(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::optional<std::string> readCopyText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ModelCopyNameTests, PlainNamesFreeNamesAndUsemtlLines) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> plain = {
      {"bench.obj", "bench"}, {"bench.far.obj", std::nullopt}, {"bench--old.obj", std::nullopt},
      {".obj", std::nullopt}, {"bench.OBJ", std::nullopt},     {"bench", std::nullopt},
  };
  for (const auto& [file, name] : plain) EXPECT_EQ(ModelCopy::plainName(file), name) << file;

  const std::set<std::string, std::less<>> taken = {"bench", "bench-2", std::string(70, 'a')};
  EXPECT_EQ(ModelCopy::unique("oak", taken), "oak");
  EXPECT_EQ(ModelCopy::unique("bench", taken), "bench-3");
  EXPECT_EQ(ModelCopy::unique(std::string(70, 'a'), taken), std::string(60, 'a') + "-2");

  const std::string obj =
      "usemtl   red  # paint\r\n  usemtl\tblue\nusemtlx\n\tusemtl \vusemtl green\xC2\x85usemtl  # only\n"
      "v 1 2 3 usemtl no\xE2\x80\xA8usemtl caf\xC3\xA9";
  EXPECT_EQ(ModelCopy::usemtl(asBytes(obj)),
            (std::set<std::string, std::less<>>{"blue", "caf\xC3\xA9", "green", "red"}));
}

// A source and a target shaped like the rider's folder and a map folder.
struct CopyFixture {
  CopyFiles source = {
      {"models/bench.obj", copyBytes("usemtl wood\nusemtl paint\nusemtl stone\nusemtl ghost\nf 1 2 3\n")},
      {"models/bench.mid.obj", copyBytes("usemtl metal\n")},
      {"textures/bark.png", copyBytes("BARK")},
      {"textures/moss.png", copyBytes("MOSS")},
      {"materials.json", copyBytes(R"({"materials": {
          "wood": {"texture": "bark.png", "normal": "moss.png"},
          "paint": {"color": "#ff0000"},
          "stone": {"texture": "base:stone.png"},
          "metal": {"texture": "../../etc/passwd.png"},
          "bench/paint": {"color": "#00ff00"}}})")},
  };
  CopyFiles target = {
      {"models/bench.obj", copyBytes("old")},
      {"models/bench.far.obj", copyBytes("old far")},
      {"models/bench-2.obj", copyBytes("other")},
      {"textures/bark.png", copyBytes("OTHER BARK")},
      {"textures/bark-2.png", copyBytes("YET ANOTHER")},
      {"textures/moss.png", copyBytes("MOSS")},
      {"materials.json", copyBytes(R"({"version": 1, "materials": {
          "stone": {"texture": "base:stone.png"},
          "wood": {"color": "#123456"},
          "bench/old": {"color": "#000000"}}})")},
  };
};

TEST(ModelCopyPlanTests, CopiesUnderAFreeNameKeepingTheTargetsMaterialsAndPictures) {
  const CopyFixture fixture;
  const std::optional<ModelCopy::Plan> plan =
      ModelCopy::plan("bench", ModelCopy::Folder::files(fixture.source),
                      ModelCopy::Folder::files(fixture.target), std::nullopt, false);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->name, "bench-3");
  std::vector<std::string> paths;
  for (const auto& [path, bytes] : plan->files) paths.push_back(path);
  EXPECT_EQ(paths, (std::vector<std::string>{"materials.json", "models/bench-3.mid.obj", "models/bench-3.obj",
                                             "textures/bark-3.png"}));
  EXPECT_EQ(copyText(plan->files.at("textures/bark-3.png")), "BARK");

  const JSONValue written = copyJson(plan->files.at("materials.json"));
  EXPECT_EQ(written.ifObject()->find("version")->ifNumber(), 1.0);
  const JSONObject& materials = *written.ifObject()->find("materials")->ifObject();
  // The target's own wood stays; the copy's differs, so it goes under the model's name.
  EXPECT_EQ(*materials.find("wood"), JSONValue::parse(R"({"color": "#123456"})"));
  EXPECT_EQ(*materials.find("bench-3/wood"),
            JSONValue::parse(R"({"texture": "bark-3.png", "normal": "moss.png"})"));
  EXPECT_EQ(*materials.find("bench-3/paint"), JSONValue::parse(R"({"color": "#00ff00"})"));
  EXPECT_EQ(*materials.find("metal"), JSONValue::parse(R"({"texture": "../../etc/passwd.png"})"));
  EXPECT_EQ(materials.find("bench-3/stone"), nullptr);
  EXPECT_EQ(materials.find("paint"), nullptr);
  EXPECT_EQ(materials.find("ghost"), nullptr);
  EXPECT_NE(materials.find("bench/old"), nullptr);
  ASSERT_TRUE(plan->files.at("materials.json"));
  EXPECT_EQ(plan->files.at("materials.json")->back(), '\n');
}

TEST(ModelCopyPlanTests, ReplacingRemovesLeftoverLevelsAndTheModelsOwnMaterials) {
  CopyFixture fixture;
  const std::optional<ModelCopy::Plan> plan =
      ModelCopy::plan("bench", ModelCopy::Folder::files(fixture.source),
                      ModelCopy::Folder::files(fixture.target), std::nullopt, true);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->name, "bench");
  EXPECT_EQ(plan->files.at("models/bench.far.obj"), std::nullopt);
  EXPECT_TRUE(plan->files.at("models/bench.obj"));
  const JSONValue written = copyJson(plan->files.at("materials.json"));
  const JSONObject& materials = *written.ifObject()->find("materials")->ifObject();
  EXPECT_EQ(materials.find("bench/old"), nullptr);
  EXPECT_NE(materials.find("bench/wood"), nullptr);
}

TEST(ModelCopyPlanTests, SamePicturesAndMaterialsAreNotWrittenAgain) {
  CopyFixture fixture;
  fixture.source["models/bench.obj"] = copyBytes("usemtl stone\nusemtl moss\n");
  fixture.source["materials.json"] = copyBytes(R"({"materials": {"stone": {"texture": "base:stone.png"},
      "moss": {"texture": "moss.png"}}})");
  fixture.target["materials.json"] = copyBytes(R"({"materials": {"stone": {"texture": "base:stone.png"},
      "moss": {"texture": "moss.png"}}})");
  const std::optional<ModelCopy::Plan> plan =
      ModelCopy::plan("bench", ModelCopy::Folder::files(fixture.source),
                      ModelCopy::Folder::files(fixture.target), "seat", false);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->name, "seat");
  EXPECT_EQ(plan->files.size(), 2u);
  EXPECT_TRUE(plan->files.contains("models/seat.obj"));
  EXPECT_TRUE(plan->files.contains("models/seat.mid.obj"));
}

TEST(ModelCopyPlanTests, RefusesWhatWouldLeadPathsAstrayOrLoseTheTargetsMaterials) {
  CopyFixture fixture;
  const auto source = ModelCopy::Folder::files(fixture.source);
  EXPECT_EQ(ModelCopy::plan("chair", source, ModelCopy::Folder::files(fixture.target), std::nullopt, false),
            std::nullopt);
  for (const std::string name : {"../evil", "a/b", "x.far", "a--b", "", "/abs"}) {
    EXPECT_THROW(ModelCopy::plan("bench", source, ModelCopy::Folder::files(fixture.target), name, false),
                 ModelCopyError)
        << name;
  }
  for (const std::string broken : {"{\"materials\": ", "[1, 2]", R"({"materials": [1]})"}) {
    fixture.target["materials.json"] = copyBytes(broken);
    EXPECT_THROW(
        ModelCopy::plan("bench", source, ModelCopy::Folder::files(fixture.target), std::nullopt, false),
        ModelCopyError)
        << broken;
  }
  // Nothing to merge: the unread file is left alone and the copy goes ahead.
  fixture.source["models/bench.obj"] = copyBytes("f 1 2 3\n");
  fixture.source.erase("models/bench.mid.obj");
  const auto plan = ModelCopy::plan("bench", ModelCopy::Folder::files(fixture.source),
                                    ModelCopy::Folder::files(fixture.target), std::nullopt, false);
  ASSERT_TRUE(plan);
  EXPECT_FALSE(plan->files.contains("materials.json"));
}

TEST(ModelCopyPlanTests, ATargetMaterialsFileThatIsThereButDoesNotReadIsRefused) {
  testing::TemporaryFolder folder;
  const fs::path source = folder.path() / "source";
  putCopyFile(source / "models/bench.obj", "usemtl paint\nf 1 2 3\n");
  putCopyFile(source / "materials.json", R"({"materials": {"paint": {"color": "#ff0000"}}})");
  putCopyFile(folder.path() / "elsewhere.json", R"({"materials": {"wood": {"color": "#123456"}}})");

  using Spoil = std::function<void(const fs::path&)>;
  struct SpoilCase {
    std::string name;
    Spoil spoil;
  };
  std::vector<SpoilCase> cases = {
      {"too large",
       [](const fs::path& file) {
         putCopyFile(file, "{}");
         fs::resize_file(file, YourModels::fileBytes + 1);
       }},
      {"a folder", [](const fs::path& file) { fs::create_directories(file / "inside"); }},
      {"a link", [&](const fs::path& file) { fs::create_symlink(folder.path() / "elsewhere.json", file); }},
  };
  if (::geteuid() != 0) {  // permissions do not stop the superuser
    cases.push_back({"no permission", [](const fs::path& file) {
                       putCopyFile(file, R"({"materials": {}})");
                       fs::permissions(file, fs::perms::none);
                     }});
  }
  for (const SpoilCase& c : cases) {
    const fs::path target = folder.path() / c.name;
    putCopyFile(target / "models/chair.obj", "f 1 2 3\n");
    c.spoil(target / "materials.json");
    try {
      ModelCopy::plan("bench", ModelCopy::Folder::disk(source), ModelCopy::Folder::disk(target), std::nullopt,
                      false);
      ADD_FAILURE() << c.name << ": planned over a materials.json that does not read";
    } catch (const ModelCopyError& error) {
      EXPECT_TRUE(std::string(error.what()).starts_with("the target's materials.json doesn't read (")) << error.what();
    }
  }

  // An absent file is no fault: the plan writes one.
  const fs::path fresh = folder.path() / "fresh";
  putCopyFile(fresh / "models/chair.obj", "f 1 2 3\n");
  const auto plan =
      ModelCopy::plan("bench", ModelCopy::Folder::disk(source), ModelCopy::Folder::disk(fresh), std::nullopt, false);
  ASSERT_TRUE(plan);
  EXPECT_EQ(copyJson(plan->files.at("materials.json")),
            JSONValue::parse(R"({"materials": {"paint": {"color": "#ff0000"}}})"));
}

TEST(ModelCopyFolderTests, FoldersInMemoryAndOnDiskFindModelsByName) {
  const auto memory =
      ModelCopy::Folder::files({{"models/oak.obj", copyBytes("m")}, {"oak.obj", copyBytes("x")}});
  EXPECT_EQ(memory.models, (std::set<std::string, std::less<>>{"oak"}));
  EXPECT_EQ(copyText(memory.file("models/oak.obj")), "m");
  EXPECT_EQ(memory.file("models/pine.obj"), std::nullopt);

  testing::TemporaryFolder folder;
  const fs::path root = folder.path() / "mine";
  putCopyFile(root / "models/sub/oak.obj", "oak");
  putCopyFile(root / "models/trees/pine.obj", "pine");
  putCopyFile(root / "models/oak.mtl", "");
  putCopyFile(root / "models/.hidden.obj", "");
  putCopyFile(root / "materials.json", "{}");
  putCopyFile(folder.path() / "secret/key.png", "SECRET");
  fs::create_directory_symlink(folder.path() / "secret", root / "textures");
  fs::create_symlink(folder.path() / "secret/key.png", root / "linked.png");

  EXPECT_EQ(YourModels::list(root), (std::vector<std::string>{"oak", "pine"}));
  const auto disk = ModelCopy::Folder::disk(root);
  EXPECT_EQ(disk.models, (std::set<std::string, std::less<>>{"oak", "pine"}));
  EXPECT_EQ(copyText(disk.file("models/oak.obj")), "oak");
  EXPECT_EQ(copyText(disk.file("materials.json")), "{}");
  for (const std::string path : {"models/sub/oak.obj", "models/../materials.json", "textures/key.png",
                                 "linked.png", "../mine/materials.json", "/etc/passwd", "a\\b"}) {
    EXPECT_EQ(disk.file(path), std::nullopt) << path;
  }
}

TEST(YourModelsTests, FolderSitsAmongTheDocuments) {
  testing::TemporaryFolder folder;
  ScopedAppFoldersOverride scoped(folder.path());
  EXPECT_EQ(YourModels::folder(), AppFolders::current().documents() / "Rivok Models");
  EXPECT_EQ(YourModels::textures(folder.path()), folder.path() / "textures");
}

TEST(YourModelsTests, WritesPicturesThenModelsThenMaterialsAndRemovesLast) {
  testing::TemporaryFolder folder;
  const fs::path root = folder.path();
  putCopyFile(root / "textures/a.png", "old");
  YourModels::write({{"models/deep/a.obj", copyBytes("A")},
                     {"textures/a.png", std::nullopt},
                     {"textures/b.png", std::nullopt},
                     {"gone/deeper/c.png", std::nullopt}},
                    root);
  EXPECT_EQ(readCopyText(root / "models/deep/a.obj"), "A");
  EXPECT_FALSE(fs::exists(root / "textures/a.png"));

  // A models folder that is a file stops the write after the pictures and before materials.json.
  testing::TemporaryFolder second;
  putCopyFile(second.path() / "models", "not a folder");
  putCopyFile(second.path() / "old.obj", "keep");
  EXPECT_THROW(YourModels::write({{"materials.json", copyBytes("{}")},
                                  {"models/b.obj", copyBytes("B")},
                                  {"old.obj", std::nullopt},
                                  {"textures/b.png", copyBytes("PNG")}},
                                 second.path()),
               FileError);
  EXPECT_EQ(readCopyText(second.path() / "textures/b.png"), "PNG");
  EXPECT_FALSE(fs::exists(second.path() / "materials.json"));
  EXPECT_EQ(readCopyText(second.path() / "old.obj"), "keep");
}

TEST(YourModelsTests, HostilePathsAndLinkedFoldersLeaveTheDiskUntouched) {
  testing::TemporaryFolder folder;
  const fs::path root = folder.path() / "mine";
  const fs::path outside = folder.path() / "outside";
  fs::create_directories(root);
  fs::create_directories(outside);
  putCopyFile(outside / "victim.png", "victim");
  const std::vector<std::string> hostile = {
      "../outside/x.png",         "/tmp/x.png", "textures//x.png", "./x.png", "a\\b.png",
      std::string("x\0y.png", 7), "",           "textures/.."};
  for (const std::string& bad : hostile) {
    EXPECT_THROW(YourModels::write({{"models/ok.obj", copyBytes("ok")}, {bad, copyBytes("bad")}}, root),
                 FileError)
        << bad;
  }
  EXPECT_TRUE(fs::is_empty(root));

  fs::create_directory_symlink(outside, root / "textures");
  EXPECT_THROW(YourModels::write({{"textures/x.png", copyBytes("x")}}, root), FileError);
  EXPECT_THROW(YourModels::write({{"textures/victim.png", std::nullopt}}, root), FileError);
  EXPECT_FALSE(fs::exists(outside / "x.png"));
  EXPECT_EQ(readCopyText(outside / "victim.png"), "victim");
}

}  // namespace
}  // namespace rivok
