#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "RivokPlatform/Files/AppFolders.hpp"
#include "RivokPlatform/Files/ResourceLocator.hpp"
#include "RivokWorld/Maps/MapFolders.hpp"
#include "RivokWorld/Maps/MapKits.hpp"
#include "RivokWorld/Maps/MapMemory.hpp"
#include "Support/TemporaryFolder.hpp"

namespace rivok {
namespace {

void writeMapText(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// A folder name of `length` characters that begins with `key`.
std::string folderName(const std::string& key, std::size_t length, char fill = 'x') {
  return key + std::string(length - key.size(), fill);
}

TEST(MapFolders, FindsTheInstalledFolderByTheKeyAfterTheLastAt) {
  testing::TemporaryFolder folder;
  ScopedAppFoldersOverride folders{folder.path()};
  const std::filesystem::path maps = AppFolders::current().data() / "Maps";
  const std::string lower = folderName("0123456789ab", 64);
  const std::string upper = folderName("0123456789AB", 64);
  // 64 characters in 65 bytes: the length is counted in characters.
  const std::string accented = folderName("abcdefabcdef", 63) + "\xC3\xA9";
  // Several names share this key; the byte-wise first answers on every file system.
  const std::vector<std::string> shared = {
      folderName("aaaaaaaaaaaa", 64, 'q'), folderName("aaaaaaaaaaaa", 64, 'c'),
      folderName("aaaaaaaaaaaa", 64, 'z'), folderName("aaaaaaaaaaaa", 64, 'm'),
      folderName("aaaaaaaaaaaa", 64, 'f')};
  for (const std::string& name :
       {lower, upper, accented, folderName("fedcba987654", 63), folderName("fedcba987654", 65)}) {
    std::filesystem::create_directories(maps / name);
  }
  for (const std::string& name : shared) std::filesystem::create_directories(maps / name);

  struct Case {
    std::string id;
    std::optional<std::string> folder;
  };
  const std::vector<Case> cases = {
      {"user@0123456789ab", lower},
      {"@0123456789AB", upper},
      {"a@ffffffffffff@0123456789ab", lower},
      {"a@0123456789ab@ffffffffffff", std::nullopt},
      {"0123456789ab", std::nullopt},
      {"user@0123456789a", std::nullopt},
      {"user@0123456789abc", std::nullopt},
      {"user@0123456789ag", std::nullopt},
      {"user@0123456789a ", std::nullopt},
      {"user@", std::nullopt},
      {"user@fedcba987654", std::nullopt},
      {"user@abcdefabcdef", accented},
      {"user@aaaaaaaaaaaa", folderName("aaaaaaaaaaaa", 64, 'c')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::optional<std::filesystem::path> found = MapFolders::installed(c.id);
    if (c.folder) {
      EXPECT_EQ(found, maps / *c.folder);
    } else {
      EXPECT_EQ(found, std::nullopt);
    }
  }
}

TEST(MapFolders, ShownFoldersComeBeforeTheDiskAndAMissingFolderGivesNone) {
  testing::TemporaryFolder folder;
  ScopedAppFoldersOverride folders{folder.path()};
  EXPECT_EQ(MapFolders::installed("user@00000000beef"), std::nullopt);

  MapFolders::shown().withLock([&](auto& shown) { shown["00000000beef"] = folder.path() / "elsewhere"; });
  EXPECT_EQ(MapFolders::installed("user@00000000beef"), folder.path() / "elsewhere");
  // The key is matched exactly, as on the disk.
  EXPECT_EQ(MapFolders::installed("user@00000000BEEF"), std::nullopt);
  MapFolders::shown().withLock([](auto& shown) { shown.erase("00000000beef"); });
}

// Kits here are the file's text, so a test sees what was read and how often.
struct KitReads {
  int calls = 0;
  MapKits::Reader<std::string> reader() {
    return [this](ByteView bytes) {
      ++calls;
      std::string text(bytes.begin(), bytes.end());
      if (text == "refuse") throw std::runtime_error("no good");
      return text;
    };
  }
};

TEST(MapKits, NamesTheModelRuleRefusesLeaveTheCacheAlone) {
  testing::TemporaryFolder folder;
  ScopedResourceOverride resources{folder.path()};
  // Where "." and ".." would lead if the path were joined unchecked.
  writeMapText(folder.path() / "Maps/kit.json", "dot");
  writeMapText(folder.path() / "kit.json", "dot-dot");

  MapKits::Cache<std::string> cache{{}};
  KitReads reads;
  const std::vector<std::optional<std::string_view>> refused = {std::nullopt, "", "a b", "a/b",
                                                                std::string_view("with\0nul", 8)};
  const std::string tooLong(65, 'a');
  for (const auto& name : refused) {
    EXPECT_EQ(MapKits::load<std::string>(name, "kit", cache, reads.reader()), std::nullopt);
  }
  EXPECT_EQ(MapKits::load<std::string>(tooLong, "kit", cache, reads.reader()), std::nullopt);
  EXPECT_TRUE(cache.withLock([](auto& kits) { return kits.empty(); }));

  for (std::string_view name : {".", ".."}) {
    EXPECT_EQ(MapKits::load<std::string>(name, "kit", cache, reads.reader()), std::nullopt) << name;
  }
  EXPECT_EQ(reads.calls, 0);
}

TEST(MapKits, EachNameIsReadOnceWhateverTheOutcome) {
  testing::TemporaryFolder folder;
  ScopedResourceOverride resources{folder.path()};
  const std::filesystem::path maps = folder.path() / "Maps";
  writeMapText(maps / "good/kit.json", "kit text");
  writeMapText(maps / "refused/kit.json", "refuse");
  writeMapText(maps / "large/kit.json", std::string(4'194'305, ' '));
  writeMapText(maps / std::string(64, 'n') / "kit.json", "longest name");

  struct Case {
    std::string name;
    std::optional<std::string> kit;
    int reads;
    std::string printed;
  };
  const std::vector<Case> cases = {
      {"good", "kit text", 1, ""},
      {std::string(64, 'n'), "longest name", 1, ""},
      {"missing", std::nullopt, 0, ""},
      {"large", std::nullopt, 0, ""},
      {"refused", std::nullopt, 1, "[kits] Maps/refused/kit.json doesn't read: no good\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapKits::Cache<std::string> cache{{}};
    KitReads reads;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(MapKits::load<std::string>(c.name, "kit", cache, reads.reader()), c.kit);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed);

    // What the first call found stays, even when the file changes or appears.
    writeMapText(maps / c.name / "kit.json", "changed");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(MapKits::load<std::string>(c.name, "kit", cache, reads.reader()), c.kit);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(reads.calls, c.reads);
  }
}

TEST(MapKits, CityAndSignKitsComeFromTheirOwnFiles) {
  EXPECT_TRUE(MapKits::kit("millbrook").has_value());

  testing::TemporaryFolder folder;
  ScopedResourceOverride resources{folder.path()};
  writeMapText(folder.path() / "Maps/kits-test-refused/signs.json", "[]");
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(MapKits::signs("kits-test-refused").has_value());
  EXPECT_FALSE(MapKits::kit("kits-test-refused").has_value());
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(printed.starts_with("[kits] Maps/kits-test-refused/signs.json doesn't read: ")) << printed;
  EXPECT_EQ(printed.find("city-kit"), std::string::npos) << printed;
}

TEST(MapMemory, ShortMemoryOrTheSwitchMakeItTight) {
  struct Case {
    std::uint64_t memory;
    std::vector<std::string> arguments;
    bool tight;
  };
  const std::uint64_t gb = 1'000'000'000;
  const std::vector<Case> cases = {
      {8 * gb, {"rivok"}, false},
      {8 * gb, {"rivok", "-rivok-lowmem"}, true},
      {8 * gb, {"rivok", "-rivok-lowmemory"}, false},
      {5'500'000'000, {"rivok"}, false},
      {5'499'999'999, {"rivok"}, true},
      {4 * gb, {"rivok"}, true},
      {4 * gb, {"rivok", "-rivok-lowmem"}, true},
      {0, {"rivok"}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MapMemory::isTight(c.memory, c.arguments), c.tight) << c.memory << " " << c.arguments.back();
  }
}

}  // namespace
}  // namespace rivok
