#include "RivokPlatform/Files/FileIO.hpp"

#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace rivok {
namespace {

namespace fs = std::filesystem;

class FileIOTest : public ::testing::Test {
 protected:

  static void writePlain(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string readPlain(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  ::rivok::testing::TemporaryFolder folder_{"rivok-fileio"};
  const fs::path dir_ = folder_.path();
};

// Makes writes past `bytes` fail with EFBIG instead of killing the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit saved_{};
  void (*previousHandler_)(int) = nullptr;
};

TEST_F(FileIOTest, AtomicWriteReplacesContentAndLeavesNoTemporaryFile) {
  const fs::path target = dir_ / "ride.json";
  writePlain(target, "old content that is longer than the new one");

  writeTextFileAtomically(target, "new");

  EXPECT_EQ(readPlain(target), "new");
  EXPECT_EQ(entries(), std::vector<std::string>{"ride.json"});
}

TEST_F(FileIOTest, AtomicWriteAppliesModeExactly) {
  const fs::path plain = dir_ / "plain";
  const fs::path secret = dir_ / "secret";
  writeFileAtomically(plain, asBytes("a"));
  writeFileAtomically(secret, asBytes("b"), 0600);

  struct stat info {};
  ASSERT_EQ(::stat(plain.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  ASSERT_EQ(::stat(secret.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(FileIOTest, FailedWriteKeepsOldFileWholeAndRemovesTemporaryFile) {
  const fs::path target = dir_ / "profile.json";
  const std::string old = "old profile";
  writePlain(target, old);

  const std::string big(64 * 1024, 'x');
  {
    FileSizeLimit limit(1024);
    try {
      writeTextFileAtomically(target, big);
      FAIL() << "write past the size limit succeeded";
    } catch (const FileError& error) {
      EXPECT_EQ(error.kind(), FileErrorKind::io);
      EXPECT_EQ(error.code(), std::errc::file_too_large);
      EXPECT_EQ(error.path(), target);
      EXPECT_NE(std::string(error.what()).find(target.string()), std::string::npos);
    }
  }
  EXPECT_EQ(readPlain(target), old);
  EXPECT_EQ(entries(), std::vector<std::string>{"profile.json"});
}

TEST_F(FileIOTest, RenameOverNonEmptyFolderFailsAndLeavesFolderAlone) {
  const fs::path target = dir_ / "maps";
  fs::create_directory(target);
  writePlain(target / "inside", "kept");

  EXPECT_THROW(writeTextFileAtomically(target, "x"), FileError);

  EXPECT_EQ(readPlain(target / "inside"), "kept");
  EXPECT_EQ(entries(), std::vector<std::string>{"maps"});
}

TEST_F(FileIOTest, WriteBelowRegularFileFails) {
  writePlain(dir_ / "file", "x");
  try {
    writeTextFileAtomically(dir_ / "file" / "child", "y");
    FAIL() << "write below a regular file succeeded";
  } catch (const FileError& error) {
    EXPECT_EQ(error.code(), std::errc::not_a_directory);
  }
  EXPECT_EQ(readPlain(dir_ / "file"), "x");
}

TEST_F(FileIOTest, BoundedReadAcceptsExactlyTheLimitAndRefusesOneMore) {
  const fs::path path = dir_ / "map.bin";
  const std::string content(4096, '\x7f');
  writePlain(path, content);

  EXPECT_EQ(readFileBounded(path, 4096), Data(content.begin(), content.end()));
  EXPECT_EQ(readFileBounded(path, std::numeric_limits<std::uint64_t>::max()).size(), 4096u);
  try {
    readFileBounded(path, 4095);
    FAIL() << "oversized file was read";
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), FileErrorKind::tooLarge);
    EXPECT_EQ(error.size(), 4096u);
    EXPECT_EQ(error.limit(), 4095u);
  }
}

TEST_F(FileIOTest, BoundedReadOfEmptyFileWithZeroLimit) {
  writePlain(dir_ / "empty", "");
  EXPECT_TRUE(readFileBounded(dir_ / "empty", 0).empty());
}

// /proc files report a size of 0 but hold more: the limit must hold while reading.
TEST_F(FileIOTest, BoundedReadStopsWhenContentOutrunsReportedSize) {
  const fs::path status = "/proc/self/status";
  if (!fs::exists(status)) GTEST_SKIP() << "no /proc";
  EXPECT_FALSE(readFileBounded(status, 1 << 20).empty());
  try {
    readFileBounded(status, 16);
    FAIL() << "read past the limit";
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), FileErrorKind::tooLarge);
    EXPECT_GT(error.size(), 16u);
    EXPECT_EQ(error.limit(), 16u);
  }
}

TEST_F(FileIOTest, BoundedReadReportsKindOfFailure) {
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  writePlain(dir_ / "file", "x");
  struct Case {
    fs::path path;
    FileErrorKind kind;
  };
  const Case cases[] = {
      {dir_ / "absent", FileErrorKind::missing},
      {dir_ / "absent" / "deeper", FileErrorKind::missing},
      {dir_ / "file" / "below", FileErrorKind::missing},
      {dir_, FileErrorKind::notRegularFile},
      // Must be refused without blocking for a writer.
      {dir_ / "pipe", FileErrorKind::notRegularFile},
  };
  for (const auto& test : cases) {
    try {
      readFileBounded(test.path, 100);
      ADD_FAILURE() << test.path << " was read";
    } catch (const FileError& error) {
      EXPECT_EQ(error.kind(), test.kind) << test.path;
      EXPECT_EQ(error.path(), test.path);
    }
  }
}

TEST_F(FileIOTest, BoundedReadCanRefuseALinkWithoutOpeningIt) {
  writePlain(dir_ / "target", "linked");
  fs::create_symlink(dir_ / "target", dir_ / "link");
  fs::create_directory(dir_ / "real");
  writePlain(dir_ / "real" / "inner", "inner");
  fs::create_directory_symlink(dir_ / "real", dir_ / "folder-link");

  EXPECT_EQ(toString(readFileBounded(dir_ / "link", 100)), "linked");
  EXPECT_EQ(toString(readFileBounded(dir_ / "target", 100, LinkPolicy::refuse)), "linked");
  // Only the last part is held to the policy.
  EXPECT_EQ(toString(readFileBounded(dir_ / "folder-link" / "inner", 100, LinkPolicy::refuse)), "inner");
  try {
    readFileBounded(dir_ / "link", 100, LinkPolicy::refuse);
    FAIL() << "a link was followed";
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), FileErrorKind::notRegularFile);
    EXPECT_EQ(error.code(), std::errc::too_many_symbolic_link_levels);
    EXPECT_EQ(error.path(), dir_ / "link");
  }
  // A dangling link is refused as a link, where following it finds nothing.
  fs::create_symlink(dir_ / "absent", dir_ / "dangling");
  const std::pair<LinkPolicy, FileErrorKind> dangling[] = {
      {LinkPolicy::follow, FileErrorKind::missing},
      {LinkPolicy::refuse, FileErrorKind::notRegularFile},
  };
  for (const auto& [policy, kind] : dangling) {
    try {
      readFileBounded(dir_ / "dangling", 100, policy);
      ADD_FAILURE() << "a dangling link was read";
    } catch (const FileError& error) {
      EXPECT_EQ(error.kind(), kind);
    }
  }
}

}  // namespace
}  // namespace rivok
