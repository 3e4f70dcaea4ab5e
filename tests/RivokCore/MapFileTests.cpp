#include "RivokCore/Maps/MapFile.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "RivokPlatform/Files/FileIO.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "Support/MapMessages.hpp"

namespace rivok {
namespace {

using testing::unknownMessage;

const std::string world = R"("world":{"box":{"origin":[0,0],"size":1000}})";
const std::string worldWritten = R"("world":{"box":{"origin":[0,0],"size":1000}})";
const std::string route = R"({"id":"r","name":"R","points":[[0,0],[1,0]],"legs":[]})";

MapFile readText(const std::string& text, std::vector<MapIssue>& warnings) {
  return MapFile::read(asBytes(text), warnings);
}

/// A map object with every required key, `extra` added before the closing brace.
std::string mapWith(const std::string& extra, const std::string& format = "1") {
  return R"({"format":)" + format + R"(,"id":"m","name":"M","version":1,"author":{"name":"A"},)" + world +
         R"(,"routes":[])" + extra + "}";
}

// MARK: Round trips

TEST(MapFile, ReadWriteReadTable) {
  struct Case {
    const char* name;
    std::string input;
    std::string written;  // canonical
  };
  const std::vector<Case> cases = {
      {"minimal", mapWith(""),
       R"({"author":{"name":"A"},"format":1,"id":"m","name":"M","routes":[],"version":1,)" + worldWritten +
           "}"},
      {"defaults and nulls are left out",
       mapWith(R"(,"requires":[],"blurb":"","created":null,"license":null,"credits":null)"),
       R"({"author":{"name":"A"},"format":1,"id":"m","name":"M","routes":[],"version":1,)" + worldWritten +
           "}"},
      {"requires null and blurb null", mapWith(R"(,"requires":null,"blurb":null)"),
       R"({"author":{"name":"A"},"format":1,"id":"m","name":"M","routes":[],"version":1,)" + worldWritten +
           "}"},
      {"present optional texts stay, even when empty",
       R"({"format":2,"id":"m","name":"M","blurb":"Hills","version":-4,"created":"","author":{"name":"A","key":"ab"},)"
       R"("license":"CC0","credits":"",)" +
           world + R"(,"routes":[)" + route + "]}",
       R"({"author":{"key":"ab","name":"A"},"blurb":"Hills","created":"","credits":"","format":2,"id":"m","license":"CC0",)"
       R"("name":"M","routes":[{"id":"r","legs":[],"name":"R","points":[[0,0],[1,0]]}],"version":-4,)" +
           worldWritten + "}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<MapIssue> warnings;
    const MapFile map = readText(c.input, warnings);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(toString(map.canonicalData()), c.written);
    const MapFile again = MapFile::read(map.json(), warnings);
    EXPECT_EQ(again, map);
    EXPECT_EQ(std::hash<MapFile>{}(again), std::hash<MapFile>{}(map));
    EXPECT_EQ(again.canonicalData(), map.canonicalData());
  }
}

TEST(MapFile, ReadsTopLevelFields) {
  std::vector<MapIssue> warnings;
  const MapFile map = readText(
      R"({"format":2,"id":"m","name":"M","version":9,"created":"2026-01-02","author":{"name":"A","key":"k"},)" +
          world + R"(,"routes":[)" + route + "," + route + "]}",
      warnings);
  EXPECT_EQ(map.format, 2);
  EXPECT_EQ(map.version, 9);
  EXPECT_EQ(map.created, "2026-01-02");
  EXPECT_EQ(map.author, (MapFile::Author{"A", "k"}));
  EXPECT_TRUE(map.blurb.empty());
  EXPECT_FALSE(map.license || map.credits);
  EXPECT_EQ(map.world.box, (MapBox{{0, 0}, 1000}));
  ASSERT_EQ(map.routes.size(), 2u);
  EXPECT_EQ(map.routes[1].id, "r");
}

TEST(MapFile, GenericCodingGoesThroughTheTree) {
  std::vector<MapIssue> warnings;
  const MapFile map = readText(mapWith(R"(,"blurb":"b","credits":"c")"), warnings);
  const nlohmann::ordered_json coded = map.toJson();
  EXPECT_EQ(coded["blurb"], "b");
  EXPECT_EQ(MapFile::fromJson(coded), map);
}

// MARK: Gates and errors

TEST(MapFile, StructuralErrorsNameTheirPath) {
  struct Case {
    std::string input;
    std::string path;
    std::string message;
  };
  const std::string newer = ". Update Rivok to ride it.";
  const std::string missing = "is missing (it's required)";
  const std::vector<Case> cases = {
      {"[]", "", "expected an object { \u2026 }, found a list [ \u2026 ]"},
      {mapWith("", "0"), "format", "must be 1 or more"},
      {mapWith("", "-1"), "format", "must be 1 or more"},
      {mapWith("", "3"), "format",
       "this map was made for a newer Rivok (format 3); this version reads formats 1 to 2" + newer},
      {mapWith("", "2.5"), "format", "expected a whole number, found 2.5"},
      {mapWith("", "\"1\""), "format", "expected a number, found a string"},
      {mapWith("", "1e300"), "format", "expected a whole number, found 1e+300"},
      {R"({"id":"m"})", "format", missing},
      // The format gate runs before everything, the feature gate second.
      {R"({"format":3,"requires":["x"]})", "format",
       "this map was made for a newer Rivok (format 3); this version reads formats 1 to 2" + newer},
      {R"({"format":1,"requires":["a","b","a"]})", "requires",
       "this map needs features this version of Rivok doesn't have (a, b, a)" + newer},
      {R"({"format":1,"requires":"a"})", "requires", "expected a list [ \u2026 ], found a string"},
      {R"({"format":1,"requires":["a",1]})", "requires[1]", "expected a string, found a number"},
      {R"({"format":1,"id":null,"name":"M","version":1})", "id", missing},
      {R"({"format":1,"id":"m","name":"M","version":1,"author":"A"})", "author",
       "expected an object { \u2026 }, found a string"},
      {R"({"format":1,"id":"m","name":"M","version":1,"author":{"key":"k"}})", "author.name", missing},
      {R"({"format":1,"id":"m","name":"M","version":1.5,"author":{"name":"A"}})", "version",
       "expected a whole number, found 1.5"},
      {R"({"format":1,"id":"m","name":"M","version":1,"author":{"name":"A"},"routes":[]})", "world", missing},
      {R"({"format":1,"id":"m","name":"M","version":1,"author":{"name":"A"},)" + world + "}", "routes",
       missing},
      {R"({"format":1,"id":"m","name":"M","version":1,"author":{"name":"A"},)" + world + R"(,"routes":{}})",
       "routes", "expected a list [ \u2026 ], found an object { \u2026 }"},
      {R"({"format":1,"id":"m","name":"M","version":1,"author":{"name":"A"},)" + world + R"(,"routes":[)" +
           route + R"(,{"id":"s","name":"S","points":[]}]})",
       "routes[1].legs", missing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    std::vector<MapIssue> warnings;
    try {
      readText(c.input, warnings);
      ADD_FAILURE() << "read without error";
    } catch (const MapDecodeError& error) {
      EXPECT_EQ(error.path, c.path);
      EXPECT_EQ(error.message, c.message);
    }
  }
}

TEST(MapFile, FormatsOneAndTwoRead) {
  for (const char* format : {"1", "2", "2.0"}) {
    std::vector<MapIssue> warnings;
    EXPECT_NO_THROW(readText(mapWith("", format), warnings)) << format;
  }
}

TEST(MapFile, BytesThatAreNotJSONFailAtMapJSON) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string messageStart;
  };
  const std::vector<Case> cases = {
      {"not JSON", "{\"format\":", "isn't valid JSON (line 1, column "},
      {"byte order mark", "\xEF\xBB\xBF" + mapWith(""), "isn't valid JSON (line 1, column 1: "},
      {"repeated key", mapWith(R"(,"id":"n")"), "isn't valid JSON (line 1, column "},
      {"too deep", std::string(49, '[') + std::string(49, ']'), "isn't valid JSON (line 1, column "},
      {"string too long", "{\"id\":\"" + std::string(65'537, 'x') + "\"}",
       "isn't valid JSON (line 1, column "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<MapIssue> warnings;
    try {
      readText(c.bytes, warnings);
      ADD_FAILURE() << "read without error";
    } catch (const MapDecodeError& error) {
      EXPECT_EQ(error.path, "map.json");
      EXPECT_EQ(error.message.rfind(c.messageStart, 0), 0u) << error.message;
      EXPECT_EQ(error.message.back(), ')');
    }
  }
  // At the depth limit itself the bytes parse, and then fail on their content.
  std::vector<MapIssue> warnings;
  try {
    readText(std::string(48, '[') + std::string(48, ']'), warnings);
    ADD_FAILURE() << "read without error";
  } catch (const MapDecodeError& error) {
    EXPECT_EQ(error.path, "");
  }
}

// MARK: Warnings

TEST(MapFile, WarningsComeInReadingOrder) {
  std::vector<MapIssue> warnings;
  readText(
      R"({"zeta":1,"format":1,"alpha":null,"id":"m","name":"M","version":1,"author":{"name":"A","nick":"x"},)"
      R"("world":{"box":{"origin":[0,0],"size":1000},"mood":"calm"},)"
      R"("routes":[{"id":"r","name":"R","points":[],"legs":[],"colour":1},)"
      R"({"id":"s","name":"S","points":[],"legs":[{"length":1,"grade":0,"x":0}]}]})",
      warnings);
  const std::vector<MapIssue> expected = {
      MapIssue::warning("author.nick", unknownMessage),
      MapIssue::warning("world.mood", unknownMessage),
      MapIssue::warning("routes[0].colour", unknownMessage),
      MapIssue::warning("routes[1].legs[0].x", unknownMessage),
      MapIssue::warning("alpha", unknownMessage),
      MapIssue::warning("zeta", unknownMessage),
  };
  EXPECT_EQ(warnings, expected);
}

TEST(MapFile, WarningsAppendToTheCallersList) {
  std::vector<MapIssue> warnings = {MapIssue::error("earlier", "kept")};
  readText(mapWith(R"(,"extra":true)"), warnings);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], MapIssue::error("earlier", "kept"));
  EXPECT_EQ(warnings[1], MapIssue::warning("extra", unknownMessage));
}

// MARK: Files

class MapFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() / ("rivok-mapfile-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::filesystem::path folder;
};

TEST_F(MapFileOnDisk, ReadsAFileAndRefusesOneOverTheLimitBeforeParsing) {
  const std::filesystem::path good = folder / "map.json";
  writeTextFileAtomically(good, mapWith(""));
  std::vector<MapIssue> warnings;
  EXPECT_EQ(MapFile::readFile(good, warnings).id, "m");

  // Valid JSON padded with spaces to one byte over the limit.
  std::string padded = mapWith("");
  padded.append(MapFile::maxFileBytes + 1 - padded.size(), ' ');
  const std::filesystem::path big = folder / "big.json";
  writeTextFileAtomically(big, padded);
  try {
    MapFile::readFile(big, warnings);
    ADD_FAILURE() << "read without error";
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), FileErrorKind::tooLarge);
  }
  padded.pop_back();
  writeTextFileAtomically(big, padded);
  EXPECT_EQ(MapFile::readFile(big, warnings).id, "m");
}

}  // namespace
}  // namespace rivok
