#include "RivokCore/Maps/MapWad.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "MapPackageFixtures.hpp"
#include "RivokPlatform/Files/FileIO.hpp"
#include "Support/TemporaryFolder.hpp"

namespace rivok {
namespace {

namespace fs = std::filesystem;
using WadKind = MapWad::Kind;
using WadLevel = MapWad::ModelLevel;

const std::string notPartOfMap =
    " isn't part of a map: a map holds map.json, theme.json, props.json, materials.json, cast.json, "
    "preview.png, "
    "signatures.json, heights.png, roadside.json, villages.json, life.json, structures.json, landmarks.json, "
    "city-kit.json, signs.json, viewpoints.json, chart.json, chart.png or chart.jpg, crowds.json, "
    "models/<name>.obj (and its .far.obj, .mid.obj, .distant.obj and .hi.obj), textures/<name>.png, "
    "skins/<name>.json, scenes/<name>.json and billboards/<name>.jpg or .png (names of a\u2013z, 0\u20139, - "
    "and _)";

void writeWadFile(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string wadRefusal(const std::function<void()>& load) {
  try {
    load();
    return "(loaded)";
  } catch (const MapWadError& error) {
    return error.message;
  }
}

std::vector<std::string> pathsOf(const MapWad& wad) {
  std::vector<std::string> paths;
  for (const auto& [path, bytes] : wad.files) paths.push_back(path);
  return paths;
}

// MARK: Paths

TEST(MapWad, SortsPathsIntoKinds) {
  struct Case {
    std::string path;
    std::optional<WadKind> kind;
    std::string problem;  // after the path; empty when it has a kind
  };
  const std::string lower = " names are lower case: ";
  const std::vector<Case> cases = {
      {"map.json", MapWad::TopFile::map, ""},
      {"city-kit.json", MapWad::TopFile::cityKit, ""},
      {"chart.png", MapWad::TopFile::chartPicture, ""},
      {"chart.jpg", MapWad::TopFile::chartPicture, ""},
      {"crowds.json", MapWad::TopFile::crowds, ""},
      {"models/oak.obj", MapWad::Model{"oak", WadLevel::near}, ""},
      {"models/oak.hi.obj", MapWad::Model{"oak", WadLevel::hi}, ""},
      {"models/oak--coast.distant.obj", MapWad::Model{"oak--coast", WadLevel::distant}, ""},
      {"textures/grass.png", MapWad::Texture{"grass.png"}, ""},
      {"skins/red_1.json", MapWad::Skin{"red_1"}, ""},
      {"scenes/harbour.json", MapWad::Scene{"harbour"}, ""},
      {"billboards/poster.jpg", MapWad::Billboard{"poster.jpg"}, ""},
      {"billboards/poster.png", MapWad::Billboard{"poster.png"}, ""},
      {"skins/" + std::string(64, 's') + ".json", MapWad::Skin{std::string(64, 's')}, ""},
      {"Map.json", std::nullopt, lower + "map.json"},
      {"models/Oak.obj", std::nullopt, lower + "models/oak.obj"},
      {"TEXTURES/GRASS.PNG", std::nullopt, lower + "textures/grass.png"},
      {"models/oak.x.obj", std::nullopt, notPartOfMap},
      {"models/.far.obj", std::nullopt, notPartOfMap},
      {"models/trees/oak.obj", std::nullopt, notPartOfMap},
      {"models//oak.obj", std::nullopt, notPartOfMap},
      {"/map.json", std::nullopt, notPartOfMap},
      {"textures/grass.jpg", std::nullopt, notPartOfMap},
      {"skins/-red.json", std::nullopt, notPartOfMap},
      {"skins/" + std::string(65, 's') + ".json", std::nullopt, notPartOfMap},
      {"notes.txt", std::nullopt, notPartOfMap},
      {"models/", std::nullopt, notPartOfMap},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MapWad::kind(c.path), c.kind) << c.path;
    const std::optional<std::string> problem = MapWad::pathProblem(c.path);
    EXPECT_EQ(problem ? c.path + " " + *problem : "", c.problem.empty() ? "" : c.path + c.problem) << c.path;
  }
  EXPECT_EQ(MapWad::topFiles().size(), 20u);
  EXPECT_NE(std::hash<WadKind>{}(MapWad::Model{"oak", WadLevel::far}),
            std::hash<WadKind>{}(MapWad::Model{"oak", WadLevel::mid}));
}

TEST(MapWad, NamesFamiliesLevelsAndSkippedFiles) {
  EXPECT_EQ(MapWad::family("oak--coast--2"), "oak");
  EXPECT_EQ(MapWad::family("oak-coast"), "oak-coast");
  EXPECT_EQ(enumFromRaw<WadLevel>(".far"), WadLevel::far);
  EXPECT_EQ(enumFromRaw<WadLevel>("far"), std::nullopt);
  EXPECT_EQ(rawValue(WadLevel::near), "");
  EXPECT_TRUE(MapWad::isName("a_-1"));
  EXPECT_FALSE(MapWad::isName("_a"));
  EXPECT_FALSE(MapWad::isName("a.b"));

  for (const char* path : {"__MACOSX/map.json", "__MACOSX", "models/.DS_Store", ".DS_Store", "a/.DS_Store/",
                           "tools/build.sh", "tools", "preview-map.png", "preview-profile.png"}) {
    EXPECT_TRUE(MapWad::isSkipped(path)) << path;
  }
  for (const char* path : {"toolsmith.json", "__MACOSXY/a", "models/tools/x", "", "/", "a.DS_Store"}) {
    EXPECT_FALSE(MapWad::isSkipped(path)) << path;
  }
  EXPECT_FALSE(MapZip::isSkipped("tools/build.sh"));
}

// MARK: Identity

TEST(MapWad, IdentityListNamesEveryFileButTheSignatures) {
  const MapWad wad{{{"b.png", toData("abc")}, {"a.json", toData("{}")}, {"signatures.json", toData("x")}}};
  EXPECT_EQ(toString(wad.identityList()),
            "a.json 2 " + hex(sha256(asBytes("{}"))) + "\nb.png 3 " + hex(sha256(asBytes("abc"))) + "\n");
  EXPECT_EQ(wad.contentHash(), sha256(wad.identityList()));
  EXPECT_TRUE((MapWad{{{"signatures.json", {}}}}.identityList().empty()));
}

// The id as the shell's own tools compute it over the folder on disk.
TEST(MapWad, ContentIdMatchesOneMadeWithShellTools) {
  const ::rivok::testing::TemporaryFolder folder("rivok-wad-id");
  const MapWad wad{{{"map.json", toData(testing::mapText())},
                    {"models/oak.obj", toData("v 0 0 0\n")},
                    {"models/oak.far.obj", toData("")},
                    {"textures/grass.png", Data(300, 0x89)},
                    {"signatures.json", toData("{}")}}};
  wad.writeFolder(folder.path());
  const std::string script =
      "cd " + testing::shellQuoted(folder.path().string()) +
      " && find . -type f ! -path ./signatures.json | sed 's|^\\./||' | LC_ALL=C sort |"
      " while IFS= read -r f; do printf '%s %s %s\\n' \"$f\" \"$(stat -c %s \"$f\")\""
      " \"$(sha256sum \"$f\" | cut -d' ' -f1)\"; done | sha256sum | cut -d' ' -f1";
  const auto result = testing::runCommand(script);
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(result.output, wad.contentID() + "\n");
}

TEST(MapWad, WritesOnlyFilesThatHaveAKind) {
  const ::rivok::testing::TemporaryFolder folder("rivok-wad-write");
  const MapWad wad{{{"map.json", toData("{}")}, {"notes.txt", toData("n")}, {"models/oak.obj", toData("o")}}};
  wad.writeFolder(folder.path() / "out");
  EXPECT_FALSE(fs::exists(folder.path() / "out" / "notes.txt"));
  EXPECT_EQ(MapWad::read(folder.path() / "out", MapWadLimits::standard),
            (MapWad{{{"map.json", toData("{}")}, {"models/oak.obj", toData("o")}}}));
}

// MARK: Loading

class MapWadFolder : public ::testing::Test {
 protected:
  std::string load() {
    return wadRefusal([&] { MapWad::readFolder(root_, MapWadLimits::standard); });
  }

  ::rivok::testing::TemporaryFolder folder_{"rivok-wad-folder"};
  const fs::path root_ = folder_.path() / "oakvale";
};

TEST_F(MapWadFolder, ReadsTheMapAndLeavesTheMakersFilesOut) {
  writeWadFile(root_ / "map.json", "{}");
  writeWadFile(root_ / "models" / "oak.obj", "v");
  writeWadFile(root_ / ".DS_Store", "");
  writeWadFile(root_ / "models" / ".DS_Store", "");
  writeWadFile(root_ / "tools" / "deeper" / "anything at all", "");
  writeWadFile(root_ / "preview-map.png", "");
  writeWadFile(root_ / "preview-profile.png", "");
  const MapWad wad = MapWad::readFolder(root_, MapWadLimits::standard);
  EXPECT_EQ(pathsOf(wad), (std::vector<std::string>{"map.json", "models/oak.obj"}));
  EXPECT_EQ(wad.files.at("models/oak.obj"), toData("v"));

  // Reached through a link, the root is read where it points.
  fs::create_directory_symlink(root_, folder_.path() / "through-link");
  EXPECT_EQ(MapWad::readFolder(folder_.path() / "through-link", MapWadLimits::standard), wad);
  EXPECT_EQ(MapWad::read(folder_.path() / "through-link" / ".", MapWadLimits::standard), wad);
}

TEST_F(MapWadFolder, RefusesWhatAMapFolderCannotHold) {
  struct Case {
    const char* label;
    std::function<void(const fs::path&)> make;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a stray file", [](const fs::path& r) { writeWadFile(r / "notes.txt", ""); },
       "notes.txt" + notPartOfMap},
      {"upper case", [](const fs::path& r) { writeWadFile(r / "Theme.json", ""); },
       "Theme.json names are lower case: theme.json"},
      {"a deeper folder", [](const fs::path& r) { fs::create_directories(r / "models" / "trees"); },
       "models/trees/ isn't a folder a map has (models/, textures/, skins/, scenes/ and billboards/)"},
      {"another folder", [](const fs::path& r) { fs::create_directories(r / "docs"); },
       "docs/ isn't a folder a map has (models/, textures/, skins/, scenes/ and billboards/)"},
      {"a linked file",
       [](const fs::path& r) {
         writeWadFile(r.parent_path() / "elsewhere.json", "{}");
         fs::create_symlink(r.parent_path() / "elsewhere.json", r / "theme.json");
       },
       "theme.json is a link, which isn't allowed"},
      {"a linked folder",
       [](const fs::path& r) {
         fs::create_directories(r.parent_path() / "shared");
         fs::create_directory_symlink(r.parent_path() / "shared", r / "models");
       },
       "models is a link, which isn't allowed"},
      {"a pipe", [](const fs::path& r) { ::mkfifo((r / "cast.json").c_str(), 0600); },
       "cast.json isn't an ordinary file"},
      {"a large map.json",
       [](const fs::path& r) {
         writeWadFile(r / "map.json", "");
         fs::resize_file(r / "map.json", 4'194'305);
       },
       "map.json is 4,194,305 bytes; it can be at most 4,194,304"},
      {"the first problem by name",
       [](const fs::path& r) {
         writeWadFile(r / "b.txt", "");
         writeWadFile(r / "a.txt", "");
       },
       "a.txt" + notPartOfMap},
  };
  for (const Case& c : cases) {
    fs::remove_all(root_);
    fs::create_directories(root_);
    writeWadFile(root_ / "map.json", "{}");
    c.make(root_);
    EXPECT_EQ(load(), c.message) << c.label;
  }
  EXPECT_EQ(wadRefusal([&] { MapWad::readFolder(root_ / "map.json", MapWadLimits::standard); }),
            (root_ / "map.json").string() + " isn't a folder");
  EXPECT_EQ(wadRefusal([&] { MapWad::readFolder(root_ / "absent", MapWadLimits::standard); }),
            (root_ / "absent").string() + " isn't a folder");
}

TEST_F(MapWadFolder, CountsFilesAndItems) {
  fs::create_directories(root_ / "models");
  for (int i = 0; i < 512; ++i) writeWadFile(root_ / "models" / ("m" + std::to_string(i) + ".obj"), "");
  EXPECT_EQ(MapWad::readFolder(root_, MapWadLimits::standard).files.size(), 512u);
  writeWadFile(root_ / "map.json", "{}");
  EXPECT_EQ(load(), "the map has more than 512 files");

  // Items are counted as they are listed, before any is looked at: 2,048
  // (models/ and 2,047 files in it) get as far as the file limit, 2,049 don't.
  fs::remove(root_ / "map.json");
  for (int i = 512; i < 2047; ++i) writeWadFile(root_ / "models" / ("m" + std::to_string(i) + ".obj"), "");
  EXPECT_EQ(load(), "the map has more than 512 files");
  writeWadFile(root_ / "models" / ".DS_Store", "");
  EXPECT_EQ(load(), "the folder has more than 2048 things in it");
}

TEST_F(MapWadFolder, AddsUpSizesAgainstTheTotal) {
  MapWadLimits limits;
  limits.zip.totalRawBytes = 10;
  writeWadFile(root_ / "map.json", "123456");
  writeWadFile(root_ / "theme.json", "12345");
  EXPECT_EQ(wadRefusal([&] { MapWad::readFolder(root_, limits); }),
            "the map's files add up to more than 10 bytes");
  limits.zip.totalRawBytes = 11;
  EXPECT_EQ(MapWad::readFolder(root_, limits).files.size(), 2u);
}

// MARK: Archives

TEST(MapWad, DecodesArchivesByTheSameRules) {
  const auto decoded = [](MapZip::Files files) {
    return wadRefusal([&] { MapWad::decode(MapZip::write(files), MapWadLimits::standard); });
  };
  EXPECT_EQ(decoded({{"map.json", toData("{}")}, {"notes.txt", {}}}), "notes.txt" + notPartOfMap);
  EXPECT_EQ(decoded({{"Map.json", toData("{}")}}), "Map.json names are lower case: map.json");
  // The archive's own refusals come through word for word.
  EXPECT_EQ(wadRefusal([] { MapWad::decode(toData("PK"), MapWadLimits::standard); }),
            "this isn't a zip (it's too short)");

  const MapWad wad = MapWad::decode(MapZip::write({{"map.json", toData("{}")},
                                                   {"tools/notes.txt", toData("n")},
                                                   {"__MACOSX/map.json", toData("[]")},
                                                   {"preview-map.png", {}}}),
                                    MapWadLimits::standard);
  EXPECT_EQ(pathsOf(wad), std::vector<std::string>{"map.json"});
}

// MARK: Files of either kind

TEST(MapWad, ReadsAnArchiveFileOrRefusesItUnread) {
  const ::rivok::testing::TemporaryFolder folder("rivok-wad-file");
  const MapWad wad{{{"map.json", toData("{}")}, {"theme.json", toData("{}")}}};
  const fs::path archive = folder.path() / "oakvale.rivokwad";
  wad.write(archive);
  EXPECT_EQ(MapWad::read(archive, MapWadLimits::standard), wad);

  const fs::path large = folder.path() / "large.rivokwad";
  { std::ofstream create(large, std::ios::binary); }
  fs::resize_file(large, 70'000'000);
  EXPECT_EQ(wadRefusal([&] { MapWad::read(large, MapWadLimits::standard); }),
            "the file is 70,000,000 bytes; a map can be at most 67,108,864");

  // A pipe is refused at once, not read until a writer comes.
  const fs::path pipe = folder.path() / "pipe.rivokwad";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  auto reading = std::async(std::launch::async, [&] {
    try {
      MapWad::read(pipe, MapWadLimits::standard);
      return std::string("(loaded)");
    } catch (const FileError& error) {
      return std::string(error.kind() == FileErrorKind::notRegularFile ? "not a regular file" : error.what());
    }
  });
  ASSERT_EQ(reading.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(reading.get(), "not a regular file");
}

}  // namespace
}  // namespace rivok
