#include "RivokCore/Maps/MapZip.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "MapPackageFixtures.hpp"
#include "RivokCore/Maps/MapWad.hpp"
#include "RivokPlatform/Compression/Deflate.hpp"
#include "RivokPlatform/Files/FileIO.hpp"
#include "Support/TemporaryFolder.hpp"
#include "Support/TestData.hpp"

namespace rivok {
namespace {

namespace fs = std::filesystem;
using Files = MapZip::Files;

// An archive entry laid out by hand: every field is what the archive says,
// so a test can make any one of them lie.
struct HandZipEntry {
  std::string name{};
  Data data{};  // the bytes after the local header
  std::uint16_t method = 0;
  std::uint16_t flags = 0;
  std::uint32_t crc = 0;
  std::uint32_t stored = 0;
  std::uint32_t raw = 0;
  std::uint16_t madeBy = 0x0314;
  std::uint32_t external = 0x81A4u << 16;
  std::uint16_t diskStart = 0;
  std::optional<std::uint32_t> offset{};  // the record's; the entry's real place otherwise
  std::optional<std::string> localName{};
  std::optional<std::uint16_t> localFlags{};
  std::optional<std::uint32_t> localCrc{};
  Data descriptor{};  // written right after the data
};

HandZipEntry storedZipEntry(std::string name, std::string_view text) {
  const Data data = toData(text);
  const auto size = static_cast<std::uint32_t>(data.size());
  return {.name = std::move(name), .data = data, .crc = crc32(data), .stored = size, .raw = size};
}

HandZipEntry deflatedZipEntry(std::string name, const Data& raw) {
  const Data packed = rawDeflate(raw).value();
  return {.name = std::move(name),
          .data = packed,
          .method = 8,
          .crc = crc32(raw),
          .stored = static_cast<std::uint32_t>(packed.size()),
          .raw = static_cast<std::uint32_t>(raw.size())};
}

// The data descriptor of an entry, with or without its signature.
Data descriptorOf(const HandZipEntry& entry, bool signature) {
  Data out;
  if (signature) appendLE<std::uint32_t>(out, 0x08074B50);
  appendLE<std::uint32_t>(out, entry.crc);
  appendLE<std::uint32_t>(out, entry.stored);
  appendLE<std::uint32_t>(out, entry.raw);
  return out;
}

struct HandZip {
  std::vector<HandZipEntry> entries{};
  Data stub{};           // before the first entry
  Data between{};        // after the last entry, before the directory
  Data directoryTail{};  // inside the directory, after the last record
  bool locator = false;  // a zip64 locator before the end record
  std::uint16_t disk = 0;
  std::optional<std::uint16_t> onDisk{};
  std::optional<std::uint16_t> total{};
  std::optional<std::uint32_t> directoryOffset{};
  std::string comment{};
  Data after{};  // after the end record
};

void appendText(Data& out, std::string_view text) {
  const ByteView bytes = asBytes(text);
  out.insert(out.end(), bytes.begin(), bytes.end());
}

Data buildZip(const HandZip& zip) {
  Data out = zip.stub;
  std::vector<std::uint32_t> offsets;
  for (const HandZipEntry& entry : zip.entries) {
    offsets.push_back(static_cast<std::uint32_t>(out.size()));
    const std::string localName = entry.localName.value_or(entry.name);
    appendLE<std::uint32_t>(out, 0x04034B50);
    appendLE<std::uint16_t>(out, 20);
    appendLE<std::uint16_t>(out, entry.localFlags.value_or(entry.flags));
    appendLE<std::uint16_t>(out, entry.method);
    appendLE<std::uint16_t>(out, 0);
    appendLE<std::uint16_t>(out, 33);
    appendLE<std::uint32_t>(out, entry.localCrc.value_or(entry.crc));
    appendLE<std::uint32_t>(out, entry.stored);
    appendLE<std::uint32_t>(out, entry.raw);
    appendLE<std::uint16_t>(out, static_cast<std::uint16_t>(localName.size()));
    appendLE<std::uint16_t>(out, 0);
    appendText(out, localName);
    out.insert(out.end(), entry.data.begin(), entry.data.end());
    out.insert(out.end(), entry.descriptor.begin(), entry.descriptor.end());
  }
  out.insert(out.end(), zip.between.begin(), zip.between.end());
  const auto directory = static_cast<std::uint32_t>(out.size());
  for (std::size_t i = 0; i < zip.entries.size(); ++i) {
    const HandZipEntry& entry = zip.entries[i];
    appendLE<std::uint32_t>(out, 0x02014B50);
    appendLE<std::uint16_t>(out, entry.madeBy);
    appendLE<std::uint16_t>(out, 20);
    appendLE<std::uint16_t>(out, entry.flags);
    appendLE<std::uint16_t>(out, entry.method);
    appendLE<std::uint16_t>(out, 0);
    appendLE<std::uint16_t>(out, 33);
    appendLE<std::uint32_t>(out, entry.crc);
    appendLE<std::uint32_t>(out, entry.stored);
    appendLE<std::uint32_t>(out, entry.raw);
    appendLE<std::uint16_t>(out, static_cast<std::uint16_t>(entry.name.size()));
    appendLE<std::uint16_t>(out, 0);
    appendLE<std::uint16_t>(out, 0);
    appendLE<std::uint16_t>(out, entry.diskStart);
    appendLE<std::uint16_t>(out, 0);
    appendLE<std::uint32_t>(out, entry.external);
    appendLE<std::uint32_t>(out, entry.offset.value_or(offsets[i]));
    appendText(out, entry.name);
  }
  out.insert(out.end(), zip.directoryTail.begin(), zip.directoryTail.end());
  const auto directorySize = static_cast<std::uint32_t>(out.size() - directory);
  if (zip.locator) {
    appendLE<std::uint32_t>(out, 0x07064B50);
    out.insert(out.end(), 16, 0);
  }
  const auto count = static_cast<std::uint16_t>(zip.entries.size());
  appendLE<std::uint32_t>(out, 0x06054B50);
  appendLE<std::uint16_t>(out, zip.disk);
  appendLE<std::uint16_t>(out, 0);
  appendLE<std::uint16_t>(out, zip.onDisk.value_or(count));
  appendLE<std::uint16_t>(out, zip.total.value_or(count));
  appendLE<std::uint32_t>(out, directorySize);
  appendLE<std::uint32_t>(out, zip.directoryOffset.value_or(directory));
  appendLE<std::uint16_t>(out, static_cast<std::uint16_t>(zip.comment.size()));
  appendText(out, zip.comment);
  out.insert(out.end(), zip.after.begin(), zip.after.end());
  return out;
}

Data buildZip(std::vector<HandZipEntry> entries) {
  return buildZip(HandZip{.entries = std::move(entries)});
}

std::string zipRefusal(ByteView archive, const MapZip::Limits& limits = MapZip::Limits::standard) {
  try {
    MapZip::read(archive, limits);
    return "(read)";
  } catch (const MapZip::ZipError& error) {
    return error.message;
  }
}

Data randomZipBytes(std::size_t count) {
  std::mt19937 engine(7);
  Data out(count);
  for (auto& byte : out) byte = static_cast<std::uint8_t>(engine());
  return out;
}

// Name, size and SHA-256 of each file, by name: the listing zip_tool.py prints.
std::string zipListing(const Files& files) {
  std::string out;
  for (const auto& [name, data] : files)
    out += name + " " + std::to_string(data.size()) + " " + hex(sha256(data)) + "\n";
  return out;
}

// MARK: Refusals

TEST(MapZip, RefusesEachArchiveOutsideTheSubsetWithItsMessage) {
  const auto entry = [](std::string name) { return storedZipEntry(std::move(name), "{}"); };
  const auto with = [](HandZipEntry e, const std::function<void(HandZipEntry&)>& change) {
    change(e);
    return e;
  };
  const Data endOnly = buildZip(std::vector<HandZipEntry>{});

  struct Case {
    const char* label;
    Data archive;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"too short", Data(endOnly.begin(), endOnly.end() - 1), "this isn't a zip (it's too short)"},
      {"bytes after the end record", buildZip(HandZip{.entries = {entry("a")}, .after = toData("x")}),
       "this isn't a zip (no end of central directory record)"},
      {"zip64 locator", buildZip(HandZip{.entries = {entry("a")}, .locator = true}),
       "it's a zip64 file; maps are far smaller than that needs, so it isn't read"},
      {"split", buildZip(HandZip{.entries = {entry("a")}, .disk = 1}),
       "it's a zip split over several files, which isn't read"},
      {"records on this disk", buildZip(HandZip{.entries = {entry("a")}, .onDisk = 0}),
       "it's a zip split over several files, which isn't read"},
      {"zip64 count", buildZip(HandZip{.entries = {entry("a")}, .onDisk = 0xFFFF, .total = 0xFFFF}),
       "it's a zip64 file, which isn't read"},
      {"directory elsewhere", buildZip(HandZip{.entries = {entry("a")}, .directoryOffset = 1}),
       "the zip's central directory isn't where its end record says (bytes before or after it)"},
      {"a record missing", buildZip(HandZip{.entries = {entry("a")}, .onDisk = 2, .total = 2}),
       "entry 2: its central directory record is damaged"},
      {"directory tail", buildZip(HandZip{.entries = {entry("a")}, .directoryTail = toData("tail")}),
       "the central directory has bytes after its last record"},
      {"another disk", buildZip({with(entry("a"), [](auto& e) { e.diskStart = 1; })}),
       "entry 1: it's on another disk"},
      {"a control character", buildZip({entry("a\tb")}),
       "entry 1: its name isn't allowed (1\u2013255 characters of printable ASCII)"},
      {"256 bytes", buildZip({entry(std::string(256, 'a'))}),
       "entry 1: its name isn't allowed (1\u2013255 characters of printable ASCII)"},
      {"../", buildZip({entry("../map.json")}),
       "../map.json: \u201c.\u201d and \u201c..\u201d aren't allowed in a name"},
      {"./", buildZip({entry("models/./oak.obj")}),
       "models/./oak.obj: \u201c.\u201d and \u201c..\u201d aren't allowed in a name"},
      {"a\\b", buildZip({entry("a\\b.json")}), "a\\b.json: a backslash isn't allowed in a name"},
      {"/abs", buildZip({entry("/map.json")}), "/map.json: an absolute path isn't allowed"},
      {"c:x", buildZip({entry("c:map.json")}), "c:map.json: an absolute path isn't allowed"},
      {"a//b", buildZip({entry("models//oak.obj")}),
       "models//oak.obj: an empty part in a name isn't allowed"},
      {"zip64 entry", buildZip({with(entry("a"), [](auto& e) { e.raw = 0xFFFFFFFF; })}),
       "a: it's a zip64 entry, which isn't read"},
      {"twice", buildZip({entry("a"), entry("a")}), "a appears twice"},
      {"a stub", buildZip(HandZip{.entries = {entry("map.json")}, .stub = toData("MZ stub")}),
       "there are bytes before map.json that belong to no entry"},
      {"overlap", buildZip({entry("a"), with(entry("b"), [](auto& e) { e.offset = 0; })}),
       "b overlaps the entry before it"},
      {"encrypted", buildZip({with(entry("a"), [](auto& e) { e.flags = 1; })}),
       "a is encrypted, which isn't read"},
      {"strongly encrypted", buildZip({with(entry("a"), [](auto& e) { e.flags = 0x40; })}),
       "a is encrypted, which isn't read"},
      {"method 12", buildZip({with(entry("a"), [](auto& e) { e.method = 12; })}),
       "a is compressed with method 12; only stored (0) and deflate (8) are read"},
      {"a link", buildZip({with(entry("a"), [](auto& e) { e.external = 0xA1FFu << 16; })}),
       "a is a link, which isn't allowed"},
      {"a local header in the wrong place",
       buildZip(
           HandZip{.entries = {with(entry("a"), [](auto& e) { e.offset = 0; })}, .stub = toData("junk")}),
       "a: its local header is damaged"},
      {"another local name", buildZip({with(entry("a"), [](auto& e) { e.localName = "b"; })}),
       "a: its local header names another file"},
      {"other local flags", buildZip({with(entry("a"), [](auto& e) { e.localFlags = 2; })}),
       "a: its local header and its directory record disagree"},
      {"other local CRC", buildZip({with(entry("a"), [](auto& e) { e.localCrc = 0; })}),
       "a: its local header and its directory record give different sizes"},
      {"data into the directory", buildZip({with(entry("a"), [](auto& e) { e.stored = e.raw = 40; })}),
       "a: its data runs into the central directory"},
      {"a disagreeing descriptor",
       buildZip({with(entry("a"),
                      [](auto& e) {
                        e.flags = 8;
                        HandZipEntry other = e;
                        other.raw += 1;
                        e.descriptor = descriptorOf(other, true);
                      })}),
       "a: the sizes after its data don't match its directory record"},
      {"bytes after the entries", buildZip(HandZip{.entries = {entry("a")}, .between = toData("x")}),
       "there are bytes after the last entry that belong to no entry"},
      {"a folder with data", buildZip({with(entry("models/"), [](auto& e) { e.data = toData("{}"); })}),
       "models/ is a folder with data in it"},
      {"stored sizes differ",
       buildZip({with(entry("a"),
                      [](auto& e) {
                        e.data = toData("{}x");
                        e.stored = 3;
                      })}),
       "a: stored, but its two sizes differ"},
      {"17 MiB declared",
       buildZip({with(deflatedZipEntry("a", toData("small")), [](auto& e) { e.raw = 17'825'792; })}),
       "a is 17,825,792 bytes unzipped; it can be at most 16,777,216"},
      {"map.json too large", buildZip({deflatedZipEntry("map.json", Data(4'194'305, ' '))}),
       "map.json is 4,194,305 bytes unzipped; it can be at most 4,194,304"},
      {"one byte off",
       buildZip({with(deflatedZipEntry("a", toData("0123456789")), [](auto& e) { e.raw = 11; })}),
       "a: its compressed data is damaged, or doesn't unzip to the 11 bytes it says"},
      {"a 17-byte empty deflate",
       buildZip({with(deflatedZipEntry("a", toData("x")),
                      [](auto& e) {
                        e.data = Data(17, 0);
                        e.stored = 17;
                        e.raw = 0;
                        e.crc = 0;
                      })}),
       "a: an empty file with 17 bytes of data"},
      {"a wrong CRC", buildZip({with(entry("a"), [](auto& e) { e.crc ^= 1; })}),
       "a: its CRC-32 is wrong (the file is damaged)"},
  };
  for (const Case& c : cases) EXPECT_EQ(zipRefusal(c.archive), c.message) << c.label;
}

TEST(MapZip, HoldsCountsAndSizesToTheLimits) {
  const Data two = buildZip({storedZipEntry("map.json", "123456"), storedZipEntry("theme.json", "12345")});
  MapZip::Limits limits;
  limits.records = 1;
  EXPECT_EQ(zipRefusal(two, limits), "the zip has 2 entries; at most 1");
  limits = {};
  limits.files = 1;
  EXPECT_EQ(zipRefusal(two, limits), "the map has 2 files; at most 1");
  limits = {};
  limits.totalRawBytes = 10;
  EXPECT_EQ(zipRefusal(two, limits), "the map unzips to more than 10 bytes");
  limits.totalRawBytes = 11;
  EXPECT_EQ(MapZip::read(two, limits).size(), 2u);
  limits = {};
  limits.fileBytes = static_cast<std::int64_t>(two.size()) - 1;
  EXPECT_EQ(zipRefusal(two, limits), "the file is " + std::to_string(two.size()) +
                                         " bytes; a map can be at most " + std::to_string(two.size() - 1));

  // Clutter is dropped before files are counted; a 4 MiB + 1 file other than map.json passes.
  limits = {};
  limits.files = 2;
  const Files read =
      MapZip::read(buildZip({storedZipEntry("map.json", "{}"), storedZipEntry("__MACOSX/map.json", ""),
                             storedZipEntry("models/.DS_Store", ""), storedZipEntry("models/", ""),
                             deflatedZipEntry("theme.json", Data(4'194'305, ' '))}),
                   limits);
  EXPECT_EQ(read.size(), 2u);
  EXPECT_EQ(read.at("theme.json").size(), 4'194'305u);
}

// MARK: What it reads

TEST(MapZip, ReadsWhatTheSubsetAllows) {
  const Data endOnly = buildZip(std::vector<HandZipEntry>{});
  EXPECT_EQ(endOnly.size(), 22u);
  EXPECT_TRUE(MapZip::read(endOnly, MapZip::Limits::standard).empty());

  const HandZipEntry map = storedZipEntry("map.json", "{}");
  const Files expected{{"map.json", toData("{}")}};
  EXPECT_EQ(
      MapZip::read(buildZip(HandZip{.entries = {map}, .comment = "ten bytes!"}), MapZip::Limits::standard),
      expected);

  // Data descriptors, with and without their signature.
  for (const bool signature : {true, false}) {
    HandZipEntry described = map;
    described.flags = 8;
    described.localCrc = 0;
    described.descriptor = descriptorOf(described, signature);
    EXPECT_EQ(MapZip::read(buildZip({described}), MapZip::Limits::standard), expected) << signature;
  }

  // A deflated empty file of 2 bytes; a link mode from a host that keeps no modes.
  HandZipEntry empty = deflatedZipEntry("theme.json", toData("x"));
  empty.data = Data{0x03, 0x00};  // an empty final block
  empty.stored = 2;
  empty.raw = 0;
  empty.crc = 0;
  HandZipEntry dosLink = storedZipEntry("cast.json", "[]");
  dosLink.madeBy = 0x0014;
  dosLink.external = 0xA1FFu << 16;
  EXPECT_EQ(MapZip::read(buildZip({map, empty, dosLink}), MapZip::Limits::standard),
            (Files{{"map.json", toData("{}")}, {"theme.json", {}}, {"cast.json", toData("[]")}}));

  // One folder around everything is taken off; two folders stay.
  EXPECT_EQ(MapZip::read(buildZip({storedZipEntry("oakvale/", ""), storedZipEntry("oakvale/map.json", "{}"),
                                   storedZipEntry("oakvale/models/oak.obj", "v")}),
                         MapZip::Limits::standard),
            (Files{{"map.json", toData("{}")}, {"models/oak.obj", toData("v")}}));
  EXPECT_EQ(
      MapZip::read(buildZip({storedZipEntry("oakvale/map.json", "{}"), storedZipEntry("other/x.png", "")}),
                   MapZip::Limits::standard),
      (Files{{"oakvale/map.json", toData("{}")}, {"other/x.png", {}}}));

  EXPECT_TRUE(MapZip::looksLikeZip(toData("PK\x03\x04")));
  EXPECT_TRUE(MapZip::looksLikeZip(endOnly));
  EXPECT_FALSE(MapZip::looksLikeZip(toData("PK\x03")));
  EXPECT_FALSE(MapZip::looksLikeZip(toData("PK\x01\x02")));
  EXPECT_EQ(MapZip::crc32(toData("123456789")), 0xCBF43926u);
}

// MARK: Writing

TEST(MapZip, WritesWhatItReadsAlwaysTheSameWay) {
  const Files files{{"map.json", toData(std::string(2000, 'm'))},
                    {"models/oak.obj", randomZipBytes(500)},
                    {"textures/empty.png", {}},
                    {"a", toData("x")}};
  const Data archive = MapZip::write(files);
  EXPECT_EQ(MapZip::read(archive, MapZip::Limits::standard), files);
  EXPECT_EQ(MapZip::write(files), archive);

  // Entries in byte order; repeated letters deflated, random bytes and empty files stored.
  std::vector<std::pair<std::string, int>> methods;
  for (std::size_t at = 0; readLE<std::uint32_t>(archive, static_cast<std::ptrdiff_t>(at)) == 0x04034B50;) {
    const std::size_t stored = readLE<std::uint32_t>(archive, static_cast<std::ptrdiff_t>(at + 18));
    const std::size_t nameLength = readLE<std::uint16_t>(archive, static_cast<std::ptrdiff_t>(at + 26));
    methods.emplace_back(toString(ByteView(archive).subspan(at + 30, nameLength)),
                         readLE<std::uint16_t>(archive, static_cast<std::ptrdiff_t>(at + 8)));
    at += 30 + nameLength + stored;
  }
  const std::vector<std::pair<std::string, int>> expected = {
      {"a", 0}, {"map.json", 8}, {"models/oak.obj", 0}, {"textures/empty.png", 0}};
  EXPECT_EQ(methods, expected);

  // What the format can't hold is refused, not cut down into an archive the reader refuses.
  EXPECT_THROW(MapZip::write(Files{{std::string(65'536, 'a'), {}}}), std::length_error);
  Files many;
  for (int i = 0; i < 0xFFFF; ++i) many.emplace(std::to_string(i), Data{});
  EXPECT_THROW(MapZip::write(many), std::length_error);
}

// MARK: Other implementations

class MapZipInterop : public ::testing::Test {
 protected:
  static testing::CommandResult tool(const std::string& arguments) {
    const fs::path script = testing::testDataDir() / "mappackage" / "zip_tool.py";
    return testing::runCommand("python3 " + testing::shellQuoted(script.string()) + " " + arguments);
  }
  static Files readArchive(const fs::path& path) {
    return MapZip::read(readFileBounded(path, 1 << 20), MapZip::Limits::standard);
  }
  std::string inFolder(const std::string& command) const {
    return "cd " + testing::shellQuoted(folder_.path().string()) + " && " + command;
  }

  ::rivok::testing::TemporaryFolder folder_{"rivok-zip-interop"};
  const fs::path dir_ = folder_.path();
};

TEST_F(MapZipInterop, OurArchivesPassUnzipAndZipfile) {
  const MapWad wad{{{"map.json", toData(std::string(3000, '{'))},
                    {"models/oak.obj", randomZipBytes(1000)},
                    {"models/oak.far.obj", {}},
                    {"textures/grass.png", toData("png")}}};
  const fs::path folder = dir_ / "oakvale";
  wad.writeFolder(folder);
  // Two writes of one folder read from disk are the same bytes.
  const Data first = MapWad::readFolder(folder, MapWadLimits::standard).zipped();
  EXPECT_EQ(MapWad::readFolder(folder, MapWadLimits::standard).zipped(), first);
  const fs::path archive = dir_ / "oakvale.rivokwad";
  writeFileAtomically(archive, first);

  const auto unzip = testing::runCommand("unzip -t " + testing::shellQuoted(archive.string()));
  EXPECT_EQ(unzip.status, 0) << unzip.output;
  EXPECT_NE(unzip.output.find("No errors detected"), std::string::npos) << unzip.output;
  const auto zipfile = tool("check " + testing::shellQuoted(archive.string()));
  EXPECT_EQ(zipfile.status, 0) << zipfile.output;
  EXPECT_EQ(zipfile.output, zipListing(wad.files));
}

TEST_F(MapZipInterop, ReadsArchivesZipfileMakes) {
  // Written to a pipe, zipfile can't seek back and gives every entry a data descriptor.
  const auto seekable = tool("make " + testing::shellQuoted((dir_ / "seekable.zip").string()));
  ASSERT_EQ(seekable.status, 0) << seekable.output;
  const auto streamed = tool("make - | cat > " + testing::shellQuoted((dir_ / "streamed.zip").string()));
  ASSERT_EQ(streamed.status, 0) << streamed.output;

  for (const char* name : {"seekable.zip", "streamed.zip"}) {
    const Files files = readArchive(dir_ / name);
    EXPECT_EQ(files.size(), 4u) << name;
    EXPECT_EQ(files.at("textures/empty.png"), Data{}) << name;
    EXPECT_EQ(zipListing(files), tool("check " + testing::shellQuoted((dir_ / name).string())).output)
        << name;
    // Loaded as a map, the same files come through.
    EXPECT_EQ(MapWad::decode(readFileBounded(dir_ / name, 1 << 20), MapWadLimits::standard).files, files)
        << name;
  }
}

TEST_F(MapZipInterop, ReadsZipsOfAFolderAndRefusesLinksAndPasswords) {
  const MapWad wad{{{"map.json", toData(std::string(800, 'm'))}, {"models/oak.obj", toData("v 1 2 3\n")}}};
  wad.writeFolder(dir_ / "oakvale");
  for (const char* options : {"-r", "-r -fd"}) {
    const fs::path archive = dir_ / "top.zip";
    fs::remove(archive);
    const auto made = testing::runCommand(inFolder(std::string("zip -q ") + options + " top.zip oakvale"));
    ASSERT_EQ(made.status, 0) << made.output;
    EXPECT_EQ(readArchive(archive), wad.files) << options;
  }

  fs::create_symlink("map.json", dir_ / "oakvale" / "theme.json");
  const auto linked =
      testing::runCommand(inFolder("cd oakvale && zip -q -y ../link.zip map.json theme.json"));
  ASSERT_EQ(linked.status, 0) << linked.output;
  EXPECT_EQ(zipRefusal(readFileBounded(dir_ / "link.zip", 1 << 20)),
            "theme.json is a link, which isn't allowed");

  const auto locked = testing::runCommand(inFolder("cd oakvale && zip -q -P secret ../locked.zip map.json"));
  ASSERT_EQ(locked.status, 0) << locked.output;
  EXPECT_EQ(zipRefusal(readFileBounded(dir_ / "locked.zip", 1 << 20)),
            "map.json is encrypted, which isn't read");
}

}  // namespace
}  // namespace rivok
