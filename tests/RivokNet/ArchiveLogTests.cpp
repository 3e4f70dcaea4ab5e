#include "RivokNet/Store/ArchiveLog.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>

#include "Support/HexData.hpp"
#include "Support/TemporaryFolder.hpp"

namespace rivok {
namespace {

using testing::hexData;
using testing::TemporaryFolder;

Data logBytes(std::initializer_list<Data> parts) {
  Data out;
  for (const Data& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

Data logFrame(const Data& record) {
  Data frame;
  appendBE(frame, static_cast<std::uint32_t>(record.size()));
  frame.insert(frame.end(), record.begin(), record.end());
  return frame;
}

void writeBytes(const std::filesystem::path& path, const Data& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Data readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Data(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::filesystem::path> setAsideFiles(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with("records.log.cut-")) found.push_back(entry.path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

TEST(ArchiveLogFolder, NamesFromTheNetwork) {
  const std::filesystem::path base = "/base";
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "network"},
      {"rivok-main_2.0", "rivok-main_2.0"},
      {"Zürich 东京/٣", "Zürich_东京_٣"},
      {"e\xCC\x81!", "e\xCC\x81_"},  // one character: a letter with its accent
      {"!?*", "___"},
      {"..", "__"},  // never the base's parent
  };
  for (const auto& [network, folder] : cases) {
    EXPECT_EQ(ArchiveLog::folderOf(base, network), base / folder) << network;
  }
}

TEST(ArchiveLogFile, AppendsLoadAndReadBack) {
  const TemporaryFolder base;
  const auto folder = base.path() / "net";
  {
    ArchiveLog log(folder);
    EXPECT_TRUE(log.load().empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "records.log"));
    log.append(Data{1, 2, 3});
    log.append(Data(ArchiveLog::maxFrame, 7));
    EXPECT_EQ(log.fileBytes, 7 + 4 + 65536);
    log.close();
  }
  ArchiveLog log(folder);
  const auto records = log.load();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], (Data{1, 2, 3}));
  EXPECT_EQ(records[1].size(), 65536u);
  EXPECT_EQ(log.fileBytes, 7 + 4 + 65536);
}

TEST(ArchiveLogFile, DamagedTailsAreSetAsideThenCut) {
  const Data first = logFrame(Data{1, 2});
  const Data second = logFrame(Data(5, 9));
  Data zeroLength = hexData("00000000");
  Data tooLong = logBytes({hexData("00010001"), Data(70000 - 4, 0)});
  Data cutRecord = logFrame(Data(10, 3));
  cutRecord.resize(cutRecord.size() - 1);
  const Data tails[] = {Data{0xAA}, Data{0xAA, 0xBB, 0xCC}, cutRecord, logBytes({zeroLength, second}),
                        logBytes({tooLong, second})};
  for (const Data& tail : tails) {
    SCOPED_TRACE(hex(Data(tail.begin(), tail.begin() + std::min<std::size_t>(8, tail.size()))));
    const TemporaryFolder base;
    const auto folder = base.path() / "net";
    std::filesystem::create_directories(folder);
    const Data whole = logBytes({first, second, tail});
    writeBytes(folder / "records.log", whole);

    // Reading alone changes nothing and reports the whole size.
    const auto contents = ArchiveLog::read(folder);
    EXPECT_EQ(contents.records.size(), 2u);
    EXPECT_EQ(contents.bytes, static_cast<std::int64_t>(whole.size()));

    ArchiveLog log(folder);
    EXPECT_EQ(log.load().size(), 2u);
    const auto kept = static_cast<std::int64_t>(first.size() + second.size());
    EXPECT_EQ(log.fileBytes, kept);
    EXPECT_EQ(static_cast<std::int64_t>(std::filesystem::file_size(folder / "records.log")), kept);
    EXPECT_FALSE(log.failed);
    const auto aside = setAsideFiles(folder);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readBytes(aside[0]), tail);
    log.append(Data{4});
    EXPECT_EQ(ArchiveLog::read(folder).records.size(), 3u);
  }
}

TEST(ArchiveLogFile, ASecondDamagedStartKeepsTheFirstSetAside) {
  const TemporaryFolder base;
  const auto folder = base.path() / "net";
  std::filesystem::create_directories(folder);
  for (const Data& tail : {Data{1}, Data{2, 2}}) {
    writeBytes(folder / "records.log", logBytes({logFrame(Data{5}), tail}));
    ArchiveLog log(folder);
    log.load();
  }
  const auto aside = setAsideFiles(folder);
  ASSERT_EQ(aside.size(), 2u);
  EXPECT_EQ(readBytes(aside[0]), Data{1});
  EXPECT_EQ(readBytes(aside[1]), (Data{2, 2}));
}

TEST(ArchiveLogFile, ATailThatCannotBeSetAsideIsNotCut) {
  const TemporaryFolder base;
  const auto folder = base.path() / "net";
  std::filesystem::create_directories(folder);
  const Data whole = logBytes({logFrame(Data{5}), Data{0xEE}});
  writeBytes(folder / "records.log", whole);
  // Every name for a set-aside file is taken.
  for (int n = 1; n <= 1000; ++n) writeBytes(folder / ("records.log.cut-" + std::to_string(n)), {});
  ArchiveLog log(folder);
  EXPECT_EQ(log.load().size(), 1u);
  EXPECT_TRUE(log.failed);
  EXPECT_EQ(log.fileBytes, 5);
  EXPECT_EQ(readBytes(folder / "records.log"), whole);
}

TEST(ArchiveLogFile, Compaction) {
  const TemporaryFolder base;
  ArchiveLog log(base.path() / "net");
  log.compactAbove = 100;
  log.fileBytes = 100;
  EXPECT_FALSE(log.needsCompacting(10));  // not above compactAbove
  log.fileBytes = 101;
  EXPECT_TRUE(log.needsCompacting(50));
  log.fileBytes = 100 * 2;
  log.compactAbove = 10;
  EXPECT_FALSE(log.needsCompacting(100));  // exactly twice the live bytes

  log.fileBytes = 0;
  for (std::uint8_t i = 0; i < 5; ++i) log.append(Data(20, i));
  log.compact({Data(20, 3), Data{9}});
  EXPECT_EQ(log.fileBytes, 24 + 5);
  EXPECT_FALSE(std::filesystem::exists(log.folder / "records.log.new"));
  log.append(Data{7});
  EXPECT_EQ(ArchiveLog::read(log.folder).records, (std::vector<Data>{Data(20, 3), Data{9}, Data{7}}));
}

TEST(ArchiveLogFile, FailedCompactionKeepsTheOldLogAndFailedAppendStops) {
  const TemporaryFolder base;
  ArchiveLog log(base.path() / "net");
  log.append(Data{1});
  // A folder where the new file would go: the atomic write cannot replace it.
  std::filesystem::create_directories(log.folder / "records.log.new" / "x");
  log.compact({Data{2}});
  EXPECT_FALSE(log.failed);
  EXPECT_EQ(log.fileBytes, 5);
  std::filesystem::remove_all(log.folder / "records.log.new");
  log.append(Data{3});
  EXPECT_EQ(ArchiveLog::read(log.folder).records, (std::vector<Data>{Data{1}, Data{3}}));

  // "records.log" turned into a folder: the append cannot open it.
  ArchiveLog broken(base.path() / "other");
  std::filesystem::create_directories(broken.folder / "records.log");
  broken.append(Data{1});
  EXPECT_TRUE(broken.failed);
  std::filesystem::remove(broken.folder / "records.log");
  broken.append(Data{1});
  broken.compact({Data{1}});
  EXPECT_EQ(broken.fileBytes, 0);
  EXPECT_FALSE(std::filesystem::exists(broken.folder / "records.log"));
}

TEST(ArchiveLogLock, AnotherProcessHoldingTheLockLeavesThisLogReadOnly) {
  const TemporaryFolder base;
  const auto folder = base.path() / "net";
  std::filesystem::create_directories(folder);
  EXPECT_FALSE(ArchiveLog::inUse(folder));  // no lock file yet
  const Data whole = logBytes({logFrame(Data{1}), Data{0xEE}});
  writeBytes(folder / "records.log", whole);

  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The other process: holds the folder's lock until told to stop.
    ArchiveLog holder(folder);
    const char mark = holder.lockFD >= 0 ? 'y' : 'n';
    (void)!::write(ready[1], &mark, 1);
    char stop;
    (void)!::read(done[0], &stop, 1);
    ::_exit(0);
  }
  char mark = 0;
  ASSERT_EQ(::read(ready[0], &mark, 1), 1);
  ASSERT_EQ(mark, 'y');

  EXPECT_TRUE(ArchiveLog::inUse(folder));
  {
    ArchiveLog log(folder);
    EXPECT_EQ(log.lockFD, -1);
    EXPECT_TRUE(log.failed);
    EXPECT_EQ(log.load(), std::vector<Data>{Data{1}});
    log.append(Data{2});
    log.compact({});
    log.saveAcks({});
  }
  // Nothing was cut, appended, compacted or saved.
  EXPECT_EQ(readBytes(folder / "records.log"), whole);
  EXPECT_FALSE(std::filesystem::exists(folder / "acks.bin"));
  EXPECT_TRUE(setAsideFiles(folder).empty());

  (void)!::write(done[1], "x", 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_FALSE(ArchiveLog::inUse(folder));
  ArchiveLog log(folder);
  EXPECT_GE(log.lockFD, 0);
  EXPECT_FALSE(log.failed);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
}

ArchiveLog::SavedDelivery saved(std::uint64_t n, std::size_t takers, double lastOffered = 0) {
  ArchiveLog::SavedDelivery delivery;
  delivery.slot = ArchiveSlot{n, n + 1};
  delivery.id = Data(8, static_cast<std::uint8_t>(n));
  delivery.delivery.lastOffered = lastOffered;
  for (std::size_t t = 0; t < takers; ++t) {
    Data key(32, 0);
    key[0] = static_cast<std::uint8_t>(t);
    key[1] = static_cast<std::uint8_t>(t >> 8);
    delivery.delivery.takenBy[key] = 1000.0 + static_cast<double>(t);
  }
  return delivery;
}

TEST(ArchiveAcks, SaveAndLoad) {
  const TemporaryFolder base;
  ArchiveLog log(base.path() / "net");
  log.saveAcks({});
  EXPECT_EQ(readBytes(log.folder / "acks.bin"), hexData("5256414b 01 00000000"));
  EXPECT_TRUE(log.loadAcks().empty());

  auto first = saved(1, 2, 1.2345);
  first.delivery.takenBy[Data(31, 1)] = 5;  // not a key: never written
  auto second = saved(2, 0, -5.0);
  second.id = Data{1, 2, 3};
  log.saveAcks({first, second, saved(3, 300)});
  const auto loaded = log.loadAcks();
  ASSERT_EQ(loaded.size(), 3u);
  EXPECT_EQ(loaded[0].delivery.lastOffered, 1.234);
  EXPECT_EQ(loaded[0].delivery.takenBy.size(), 2u);
  EXPECT_EQ(loaded[1].id, Data(8, 0));
  EXPECT_EQ(loaded[1].delivery.lastOffered, 0.0);
  EXPECT_EQ(loaded[2].delivery.takenBy.size(), 255u);
  EXPECT_EQ(loaded[2].slot, (ArchiveSlot{3, 4}));
  EXPECT_FALSE(log.failed);
}

TEST(ArchiveAcks, DamagedFilesLoadWhatIsWhole) {
  Data file = hexData("5256414b 01 00000003");
  const auto entry = [](std::uint8_t n, std::uint8_t takers) {
    Data bytes(16, n);
    bytes.insert(bytes.end(), 8, n);  // id
    appendBE(bytes, std::uint64_t{2000});
    bytes.push_back(takers);
    for (std::uint8_t t = 0; t < takers; ++t) {
      bytes.insert(bytes.end(), 32, 0x55);  // the same key twice: the later time wins
      appendBE(bytes, std::uint64_t{1000} * (t + 1));
    }
    return bytes;
  };
  file = logBytes({file, entry(1, 2), entry(2, 0)});
  Data third = entry(3, 1);
  third.resize(third.size() - 3);  // its taker is cut
  const auto loaded = ArchiveLog::parseAcks(logBytes({file, third}));
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0].delivery.takenBy.at(Data(32, 0x55)), 2.0);
  EXPECT_EQ(loaded[1].delivery.lastOffered, 2.0);

  Data version2 = file;
  version2[4] = 2;
  Data wrongMagic = file;
  wrongMagic[0] = 'X';
  for (const Data& bad : {version2, wrongMagic, Data(file.begin(), file.begin() + 8)}) {
    EXPECT_TRUE(ArchiveLog::parseAcks(bad).empty());
  }
}

}  // namespace
}  // namespace rivok
