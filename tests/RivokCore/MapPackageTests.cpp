#include "RivokCore/Maps/MapPackage.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "MapPackageFixtures.hpp"
#include "RivokCore/Maps/MapFile.hpp"
#include "RivokPlatform/Compression/Deflate.hpp"
#include "RivokPlatform/Files/FileIO.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "Support/HexData.hpp"
#include "Support/TemporaryFolder.hpp"
#include "Support/TestData.hpp"

namespace rivok {
namespace {

namespace fs = std::filesystem;
using testing::hexData;
using testing::lumpList;
using testing::mapText;

// An entry laid out by hand, for containers the writer would never make.
struct HandEntry {
  std::string name;
  std::uint8_t encoding = 0;
  Data stored;
  std::uint32_t unpacked = 0;
};

HandEntry storedEntry(std::string name, std::string_view text) {
  return {std::move(name), 0, toData(text), static_cast<std::uint32_t>(text.size())};
}

HandEntry deflatedEntry(std::string name, const Data& raw) {
  return {std::move(name), 1, rawDeflate(raw).value(), static_cast<std::uint32_t>(raw.size())};
}

Data handContainer(const std::vector<HandEntry>& entries, std::uint32_t version = 1) {
  Data out = toData("RIVOKMAP");
  appendBE<std::uint32_t>(out, version);
  appendBE<std::uint32_t>(out, static_cast<std::uint32_t>(entries.size()));
  for (const HandEntry& entry : entries) {
    appendBE<std::uint16_t>(out, static_cast<std::uint16_t>(entry.name.size()));
    const Data name = toData(entry.name);
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(entry.encoding);
    appendBE<std::uint32_t>(out, static_cast<std::uint32_t>(entry.stored.size()));
    appendBE<std::uint32_t>(out, entry.unpacked);
    out.insert(out.end(), entry.stored.begin(), entry.stored.end());
  }
  return out;
}

std::string packageRefusal(ByteView bytes, const MapLimits& limits = MapLimits::standard) {
  try {
    MapPackage::decode(bytes, limits);
    return "(read)";
  } catch (const MapPackageError& error) {
    return error.message;
  }
}

Data randomBytes(std::size_t count, unsigned seed) {
  std::mt19937 engine(seed);
  Data out(count);
  for (auto& byte : out) byte = static_cast<std::uint8_t>(engine());
  return out;
}

// The encoding byte of each entry of a container, by walking its layout.
std::vector<std::pair<std::string, int>> encodingsOf(const Data& container) {
  std::vector<std::pair<std::string, int>> out;
  std::size_t at = 16;
  while (at < container.size()) {
    const std::size_t nameLength = readBE<std::uint16_t>(container, static_cast<std::ptrdiff_t>(at));
    const std::string name = toString(ByteView(container).subspan(at + 2, nameLength));
    const int encoding = container[at + 2 + nameLength];
    const std::size_t stored =
        readBE<std::uint32_t>(container, static_cast<std::ptrdiff_t>(at + 3 + nameLength));
    out.emplace_back(name, encoding);
    at += 11 + nameLength + stored;
  }
  return out;
}

const MapPackage::Signature someSignature{Data(32, 7), Data(64, 9)};

// MARK: Layout

TEST(MapPackage, WritesTheLayoutByteForByte) {
  const MapPackage package(toData("{}"), {{"a", toData("xy")}}, {});
  const Data expected = hexData(
      "52 49 56 4F 4B 4D 41 50 00000001 00000002"                // magic, version, 2 entries
      "0008 6D 61 70 2E 6A 73 6F 6E 00 00000002 00000002 7B 7D"  // map.json, stored, "{}"
      "0001 61 00 00000002 00000002 78 79");                     // a, stored, "xy"
  EXPECT_EQ(package.encoded(false), expected);
  EXPECT_EQ(MapPackage::decode(expected, MapLimits::standard), package);
  EXPECT_EQ(toString(MapPackage::magic()), "RIVOKMAP");
  EXPECT_EQ(package.contentID(), hex(sha256(asBytes("{}"))));
}

TEST(MapPackage, RoundTripsWithAndWithoutCompression) {
  const Data repetitive = toData(std::string(5000, 'r'));
  const MapPackage package(toData(mapText("m", lumpList({"z", "a"}))),
                           {{"a", repetitive}, {"m", randomBytes(300, 1)}, {"z", {}}}, {someSignature});
  const Data packed = package.encoded(true);
  const Data plain = package.encoded(false);
  EXPECT_EQ(MapPackage::decode(packed, MapLimits::standard), package);
  EXPECT_EQ(MapPackage::decode(plain, MapLimits::standard), package);
  EXPECT_LT(packed.size(), plain.size());

  // Listed lumps in world.lumps order, then the rest by name, signatures last;
  // only what shrinks is deflated: the empty lump and random bytes are stored.
  const std::vector<std::pair<std::string, int>> expected = {
      {"map.json", 1}, {"z", 0}, {"a", 1}, {"m", 0}, {"signatures.json", 1}};
  EXPECT_EQ(encodingsOf(packed), expected);
}

TEST(MapPackage, OrdersLumpsByNameWhenMapJsonDoesNotRead) {
  const MapPackage package(toData("not json"), {{"b", toData("1")}, {"a", toData("2")}}, {});
  const std::vector<std::pair<std::string, int>> expected = {{"map.json", 0}, {"a", 0}, {"b", 0}};
  EXPECT_EQ(encodingsOf(package.encoded(true)), expected);
}

TEST(MapPackage, WritesAListedLumpOnceAndNoEmptySignatureList) {
  const MapPackage package(toData(mapText("m", lumpList({"a", "a"}))), {{"a", toData("x")}}, {});
  const Data bytes = package.encoded(false);
  const std::vector<std::pair<std::string, int>> expected = {{"map.json", 0}, {"a", 0}};
  EXPECT_EQ(encodingsOf(bytes), expected);
  EXPECT_EQ(MapPackage::decode(bytes, MapLimits::standard), package);
}

TEST(MapPackage, RefusesWhatTheFormatCannotHold) {
  const MapPackage longName(toData("{}"), {{std::string(65'536, 'a'), {}}}, {});
  EXPECT_THROW(longName.encoded(false), std::length_error);
  const MapPackage longestName(toData("{}"), {{std::string(65'535, 'a'), {}}}, {});
  EXPECT_NO_THROW(longestName.encoded(false));
}

// MARK: Reading

TEST(MapPackage, RefusesEachBrokenContainerWithItsMessage) {
  const auto withCount = [](Data bytes, std::uint32_t count) {
    for (int i = 0; i < 4; ++i) bytes[12 + i] = static_cast<std::uint8_t>(count >> (24 - 8 * i));
    return bytes;
  };
  const auto cut = [](Data bytes, std::size_t drop) {
    bytes.resize(bytes.size() - drop);
    return bytes;
  };
  const Data map = handContainer({storedEntry("map.json", "{}")});
  Data tenEleven = handContainer({storedEntry("map.json", "{}"), storedEntry("a", "0123456789")});
  tenEleven[tenEleven.size() - 11] = 11;  // the unpacked size's low byte
  Data unknownEncoding = handContainer({storedEntry("map.json", "{}"), storedEntry("a", "xy")});
  unknownEncoding[unknownEncoding.size() - 11] = 2;
  HandEntry oneMore = deflatedEntry("a", toData("abcabcabc"));
  oneMore.unpacked += 1;
  HandEntry oneFewer = deflatedEntry("a", toData("abcabcabc"));
  oneFewer.unpacked -= 1;
  HandEntry claimsEmpty = deflatedEntry("a", toData("abc"));
  claimsEmpty.unpacked = 0;
  const Data tooBigMap = rawDeflate(Data(4'194'305, ' ')).value();
  const std::string nameRule =
      ": its name isn't allowed (1\u201364 characters: a\u2013z, 0\u20139, '.', '_' and '-')";

  struct Case {
    const char* label;
    Data bytes;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"seven bytes", toData("RIVOKMA"), "this isn't a Rivok map (a .rivokmap file starts with RIVOKMAP)"},
      {"another magic", toData("RIVOKMAQ0000000000000000"),
       "this isn't a Rivok map (a .rivokmap file starts with RIVOKMAP)"},
      {"twelve bytes", cut(map, map.size() - 12), "the file ends inside its header"},
      {"version 2", handContainer({storedEntry("map.json", "{}")}, 2),
       "the package is container version 2; this version of Rivok reads version 1. Update Rivok to open it."},
      {"no entries", withCount(map, 0), "the package has 0 entries; it must have 1 to 32"},
      {"33 entries", withCount(map, 33), "the package has 33 entries; it must have 1 to 32"},
      {"name cut", cut(map, map.size() - 20), "entry 1: the file ends inside its name"},
      {"upper case", handContainer({storedEntry("Map.json", "{}")}), "entry 1" + nameRule},
      {"leading dot", handContainer({storedEntry("map.json", "{}"), storedEntry(".a", "")}),
       "entry 2" + nameRule},
      {"leading dash", handContainer({storedEntry("map.json", "{}"), storedEntry("-a", "")}),
       "entry 2" + nameRule},
      {"empty name", handContainer({storedEntry("map.json", "{}"), storedEntry("", "")}),
       "entry 2" + nameRule},
      {"65 bytes", handContainer({storedEntry("map.json", "{}"), storedEntry(std::string(65, 'a'), "")}),
       "entry 2" + nameRule},
      {"a slash", handContainer({storedEntry("map.json", "{}"), storedEntry("a/b", "")}),
       "entry 2" + nameRule},
      {"twice", handContainer({storedEntry("map.json", "{}"), storedEntry("a", ""), storedEntry("a", "")}),
       "a appears twice"},
      {"lump first", handContainer({storedEntry("a", "")}), "the first entry must be map.json, not a"},
      {"header cut", cut(handContainer({storedEntry("map.json", "{}"), storedEntry("a", "")}), 2),
       "a: the file ends inside its header"},
      {"map.json too large", handContainer({{"map.json", 1, tooBigMap, 4'194'305}}),
       "map.json is 4,194,305 bytes; it can be at most 4,194,304"},
      {"cut short", cut(handContainer({storedEntry("map.json", "{}"), storedEntry("a", "xyz")}), 1),
       "a: the file ends inside its data (it's cut short)"},
      {"unknown encoding", unknownEncoding, "a: unknown encoding 2 (0 is stored, 1 is deflate)"},
      {"unknown encoding, cut short", cut(unknownEncoding, 1),
       "a: the file ends inside its data (it's cut short)"},
      {"stored sizes differ", tenEleven,
       "a: stored and unpacked sizes differ for an entry that isn't compressed"},
      {"one byte more", handContainer({storedEntry("map.json", "{}"), oneMore}),
       "a: its compressed data is damaged (or isn't the size it says)"},
      {"one byte fewer", handContainer({storedEntry("map.json", "{}"), oneFewer}),
       "a: its compressed data is damaged (or isn't the size it says)"},
      {"compressed but empty", handContainer({storedEntry("map.json", "{}"), claimsEmpty}),
       "a: its compressed data is damaged (or isn't the size it says)"},
      {"a byte after",
       [&] {
         Data bytes = map;
         bytes.push_back(0);
         return bytes;
       }(),
       "there are 1 bytes after the last entry"},
      {"bad signature list",
       handContainer({storedEntry("map.json", "{}"), storedEntry("signatures.json", "[]")}),
       "signatures.json: expected an object { \u2026 }, found a list [ \u2026 ]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(packageRefusal(c.bytes), c.message) << c.label;
  }
}

TEST(MapPackage, AcceptsWhatTheRulesAllow) {
  const MapPackage read = MapPackage::decode(
      handContainer({storedEntry("map.json", "{}"), storedEntry("signatures.json", R"({"signatures":[]})"),
                     storedEntry("_lump", "x"), storedEntry("a.b-c_d", "")}),
      MapLimits::standard);
  EXPECT_TRUE(read.signatures().empty());
  EXPECT_EQ(read.lumps(), (MapPackage::Lumps{{"_lump", toData("x")}, {"a.b-c_d", {}}}));
  // An empty list is left out when written again.
  EXPECT_EQ(MapPackage::decode(read.encoded(true), MapLimits::standard), read);
  EXPECT_EQ(encodingsOf(read.encoded(false)).size(), 3u);
}

TEST(MapPackage, HoldsSizesToTheLimits) {
  const Data sixteen(16'777'216, 0);
  const HandEntry lump = deflatedEntry("a", sixteen);
  const MapPackage one =
      MapPackage::decode(handContainer({storedEntry("map.json", "{}"), lump}), MapLimits::standard);
  EXPECT_EQ(one.lumps().at("a"), sixteen);

  HandEntry second = lump;
  second.name = "b";
  HandEntry third = lump;
  third.name = "c";
  EXPECT_EQ(packageRefusal(handContainer({storedEntry("map.json", "{}"), lump, second, third})),
            "the package unpacks to more than 41,943,040 bytes");
  HandEntry over = lump;
  over.stored = rawDeflate(Data(16'777'217, 0)).value();
  over.unpacked = 16'777'217;
  EXPECT_EQ(packageRefusal(handContainer({storedEntry("map.json", "{}"), over})),
            "a is 16,777,217 bytes; it can be at most 16,777,216");

  const Data oversized(25'165'825, 0);
  EXPECT_EQ(packageRefusal(oversized), "the file is 25,165,825 bytes; packages can be at most 25,165,824");
}

TEST(MapPackage, InflateAndDeflateAreStrictAboutSizes) {
  const Data text = toData("the same words, the same words, the same words");
  const Data packed = MapPackage::deflate(text).value();
  EXPECT_EQ(MapPackage::inflate(packed, static_cast<std::int64_t>(text.size())), text);
  EXPECT_FALSE(MapPackage::inflate(packed, static_cast<std::int64_t>(text.size()) + 1));
  EXPECT_FALSE(MapPackage::inflate(packed, static_cast<std::int64_t>(text.size()) - 1));
  EXPECT_FALSE(MapPackage::inflate(packed, 0));
  EXPECT_FALSE(MapPackage::inflate({}, 5));
  EXPECT_FALSE(MapPackage::deflate({}));
}

TEST(MapPackage, EntryNames) {
  EXPECT_TRUE(MapPackage::isEntryName("_a"));
  EXPECT_TRUE(MapPackage::isEntryName(std::string(64, 'z')));
  for (const std::string& name :
       std::vector<std::string>{"", "-a", ".a", "A", "a b", "a/b", "\xC3\xA9", std::string(65, 'a')}) {
    EXPECT_FALSE(MapPackage::isEntryName(name)) << name;
  }
}

// MARK: Building from a map

TEST(MapPackage, FromFileFillsEachLumpsSizeAndDigest) {
  std::vector<MapIssue> warnings;
  const MapFile file = MapFile::read(asBytes(mapText("m", lumpList({"city.json", "more.json"}))), warnings);
  const MapPackage package = MapPackage::fromFile(file, {{"city.json", toData("abc")}, {"more.json", {}}});
  const MapFile written = package.file().file;
  ASSERT_EQ(written.world.lumps.size(), 2u);
  EXPECT_EQ(written.world.lumps[0].bytes, 3);
  EXPECT_EQ(written.world.lumps[0].sha256, hex(sha256(asBytes("abc"))));
  EXPECT_EQ(written.world.lumps[1].bytes, 0);
  EXPECT_EQ(package.mapJSON(), written.canonicalData());
  EXPECT_TRUE(package.signatures().empty());

  const auto refusal = [&](const MapFile& map, const MapPackage::Lumps& lumps) {
    try {
      MapPackage::fromFile(map, lumps);
      return std::string("(made)");
    } catch (const MapDecodeError& error) {
      return error.description();
    }
  };
  EXPECT_EQ(refusal(file, {{"city.json", {}}, {"more.json", {}}, {"stray", {}}}),
            "world.lumps: the lump \"stray\" isn't named in world.lumps");
  EXPECT_EQ(refusal(file, {{"city.json", {}}}), "world.lumps[1]: no data given for the lump \"more.json\"");
  const MapFile bare = MapFile::read(asBytes(mapText()), warnings);
  EXPECT_EQ(refusal(bare, {{"a", {}}}), "world.lumps: the lump \"a\" isn't named in world.lumps");
}

// MARK: Files

TEST(MapPackage, ReadsAndWritesFilesWithinTheLimit) {
  const ::rivok::testing::TemporaryFolder folder("rivok-package");
  const fs::path path = folder.path() / "m.rivokmap";
  const MapPackage package(toData(mapText()), {{"a", toData("lump")}}, {});
  package.write(path, true);
  EXPECT_EQ(MapPackage::read(path, MapLimits::standard), package);

  // Its attributes refuse a large file before a byte of it is read.
  const fs::path sparse = folder.path() / "large.rivokmap";
  { std::ofstream create(sparse, std::ios::binary); }
  fs::resize_file(sparse, 25'165'825);
  try {
    MapPackage::read(sparse, MapLimits::standard);
    FAIL() << "read";
  } catch (const MapPackageError& error) {
    EXPECT_EQ(error.message, "the file is 25,165,825 bytes; packages can be at most 25,165,824");
  }

  // A pipe is refused without waiting for a writer.
  const fs::path pipe = folder.path() / "pipe.rivokmap";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  try {
    MapPackage::read(pipe, MapLimits::standard);
    FAIL() << "read";
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), FileErrorKind::notRegularFile);
  }
}

// /proc files report a size of 0 but hold more: the limit holds while reading.
TEST(MapPackage, ReadRefusesAFileThatOutgrowsItsSize) {
  MapLimits limits;
  limits.packageBytes = 16;
  try {
    MapPackage::read("/proc/self/status", limits);
    FAIL() << "read";
  } catch (const MapPackageError& error) {
    EXPECT_TRUE(error.message.starts_with("the file is ")) << error.message;
    EXPECT_TRUE(error.message.ends_with(" bytes; packages can be at most 16")) << error.message;
  }
}

// A reader written separately, from the format's description alone, reads what we write.
TEST(MapPackage, PythonReaderReadsWhatWeWrite) {
  const ::rivok::testing::TemporaryFolder folder("rivok-package-py");
  const fs::path path = folder.path() / "m.rivokmap";
  const MapPackage package(toData(mapText("m", lumpList({"z"}))),
                           {{"z", toData(std::string(3000, 'z'))}, {"b", randomBytes(100, 2)}, {"e", {}}},
                           {someSignature});
  package.write(path, true);
  const fs::path script = ::rivok::testing::testDataDir() / "mappackage" / "read_rivokmap.py";
  const auto result =
      ::rivok::testing::runCommand("python3 " + ::rivok::testing::shellQuoted(script.string()) + " " +
                                   ::rivok::testing::shellQuoted(path.string()));
  ASSERT_EQ(result.status, 0) << result.output;
  std::string expected;
  const auto line = [&](const std::string& name, const Data& data) {
    expected += name + " " + std::to_string(data.size()) + " " + hex(sha256(data)) + "\n";
  };
  line("map.json", package.mapJSON());
  line("z", package.lumps().at("z"));
  line("b", package.lumps().at("b"));
  line("e", package.lumps().at("e"));
  line("signatures.json", package.signaturesJSON());
  EXPECT_EQ(result.output, expected);
}

}  // namespace
}  // namespace rivok
