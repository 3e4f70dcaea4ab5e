#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RivokCore/Roadside/StructureBook.hpp"
#include "Support/JsonEdit.hpp"
#include "Support/TestData.hpp"

namespace rivok {
namespace {

using ::rivok::testing::decodeRefusal;
using ::rivok::testing::edited;
using ::rivok::testing::jsonText;

const char* const kStructuresFixture = R"({
  "bends": {"find": true,
            "climbs": [{"name": "Col", "bends": [[0, 0], [10, 5]], "routes": ["north-loop"]}]},
  "galleries": {"countries": ["alpine"]}})";

std::string structuresText(const std::string& edit = "", const std::string& json = "") {
  const JSONValue book = JSONValue::parse(kStructuresFixture);
  return jsonText(edit.empty() ? book : edited(book, edit, json));
}

std::string repeatedJson(const std::string& item, int count) {
  std::string out = "[";
  for (int i = 0; i < count; ++i) out += (i ? "," : "") + item;
  return out + "]";
}

TEST(StructureBook, ReadsClimbsAndGalleries) {
  const StructureBook book = StructureBook::read(asBytes(structuresText()));
  const StructureBook expected{
      .climbs = {{.name = "Col", .bends = {{0, 0}, {10, 5}}, .routes = {"north-loop"}}},
      .findBends = true,
      .galleries = {Biome::alpine}};
  EXPECT_EQ(book, expected);

  for (const char* empty : {"{}", R"({"bends": null, "galleries": null})"})
    EXPECT_EQ(StructureBook::read(asBytes(empty)), StructureBook{}) << empty;
  const StructureBook findOnly = StructureBook::read(asBytes(R"({"bends": {"find": true}})"));
  EXPECT_TRUE(findOnly.findBends);
  EXPECT_TRUE(findOnly.climbs.empty());

  // Edge values that are still accepted.
  EXPECT_EQ(StructureBook::read(asBytes(structuresText("bends.climbs.0.bends.0", "[1000000, -1000000]")))
                .climbs[0]
                .bends[0],
            (Double2{1'000'000, -1'000'000}));
  std::string sixty;  // 60 characters of two code points each
  for (int i = 0; i < 60; ++i) sixty += "e\u0301";
  EXPECT_EQ(
      StructureBook::read(asBytes(structuresText("bends.climbs.0.name", "\"" + sixty + "\""))).climbs[0].name,
      sixty);
  EXPECT_EQ(StructureBook::read(asBytes(structuresText("galleries.countries", R"(["alpine", "alpine"])")))
                .galleries,
            (std::vector<Biome>{Biome::alpine, Biome::alpine}));
  EXPECT_EQ(StructureBook::read(asBytes(structuresText("bends.climbs.0.bends", repeatedJson("[1, 2]", 99))))
                .climbs[0]
                .bends.size(),
            99u);
  EXPECT_EQ(
      StructureBook::read(asBytes(structuresText("bends.climbs", repeatedJson(R"({"bends": [[0, 0]]})", 64))))
          .climbs.size(),
      64u);
}

TEST(StructureBook, RefusesFaultsAtTheirPaths) {
  struct Case {
    std::string edit;
    std::string json;
    std::string path;
    std::string message;
  };
  const std::string climb = R"({"bends": [[0, 0]]})";
  const std::string countries =
      "isn't a country (coast, village, forest, desert, alpine, snow, city, grid, mars)";
  std::string lastFaulty = repeatedJson(climb, 64);
  lastFaulty.insert(lastFaulty.size() - 1, R"(,{"bends": []})");
  const std::vector<Case> cases = {
      {"bends.climbs.0.bends", "[]", "bends.climbs[0].bends", "a climb has 1–99 numbered bends"},
      {"bends.climbs.0.bends", repeatedJson("[1, 2]", 100), "bends.climbs[0].bends",
       "a climb has 1–99 numbered bends"},
      {"bends.climbs.0.bends", "", "bends.climbs[0].bends", "is missing (it's required)"},
      {"bends.climbs.0.bends.1", "[1000000.5, 0]", "bends.climbs[0].bends[1]",
       "a point is within 1,000 km of the map's origin"},
      {"bends.climbs.0.bends.1", "[1, 2, 3]", "bends.climbs[0].bends[1]",
       "expected a point [x, y], found a list of 3"},
      {"bends.climbs.0.name", "\"" + std::string(61, 'a') + "\"", "bends.climbs[0].name",
       "a climb's name is up to 60 characters"},
      {"bends.climbs.0.routes", R"(["North-loop"])", "bends.climbs[0].routes",
       "“North-loop” isn't a route's id"},
      {"bends.climbs.0.routes", R"(["ok", "-loop"])", "bends.climbs[0].routes", "“-loop” isn't a route's id"},
      {"bends.climbs.0.routes", "[\"" + std::string(65, 'a') + "\"]", "bends.climbs[0].routes",
       "“" + std::string(65, 'a') + "” isn't a route's id"},
      {"bends.climbs.0.way", "1", "bends.climbs[0].way", "isn't a field of a climb (name, bends, routes)"},
      {"bends.climbs", repeatedJson(climb, 65), "bends.climbs", "at most 64 climbs"},
      // The 65th climb's own fault comes before the count.
      {"bends.climbs", lastFaulty, "bends.climbs[64].bends", "a climb has 1–99 numbered bends"},
      {"bends.find", "1", "bends.find", "expected true or false, found a number"},
      {"bends.zone", "1", "bends.zone", "isn't a field of bends (climbs, find)"},
      {"bends", "[]", "bends", "expected an object { … }, found a list [ … ]"},
      {"galleries.countries", R"(["alpine", "Alpine"])", "galleries.countries", "“Alpine” " + countries},
      {"galleries.country", "[]", "galleries.country", "isn't a field of galleries (countries)"},
      {"bend", "{}", "bend", "isn't a field of structures.json (bends, galleries)"},
  };
  for (const Case& c : cases) {
    const MapDecodeError error =
        decodeRefusal([&] { StructureBook::read(asBytes(structuresText(c.edit, c.json))); });
    EXPECT_EQ(error.path, c.path) << c.edit;
    EXPECT_EQ(error.message, c.message) << c.edit;
  }
}

TEST(StructureBook, SizeCapAndCheck) {
  std::string full = "{}";
  full.resize(1'048'576, ' ');
  EXPECT_EQ(StructureBook::read(asBytes(full)), StructureBook{});
  full += ' ';
  const auto [none, issues] = StructureBook::check(asBytes(full));
  EXPECT_FALSE(none.has_value());
  EXPECT_EQ(issues, (std::vector<MapIssue>{MapIssue::error(
                        "structures.json", "structures.json is 1048577 bytes; it may be 1048576")}));

  const auto [book, noIssues] = StructureBook::check(asBytes(structuresText()));
  EXPECT_TRUE(book.has_value());
  EXPECT_TRUE(noIssues.empty());

  const auto [faulty, fault] = StructureBook::check(asBytes(structuresText("bends.climbs.0.bends", "[]")));
  EXPECT_FALSE(faulty.has_value());
  EXPECT_EQ(fault, (std::vector<MapIssue>{MapIssue::error("structures.json bends.climbs[0].bends",
                                                          "a climb has 1–99 numbered bends")}));
  const auto [broken, syntax] = StructureBook::check(asBytes("{"));
  ASSERT_EQ(syntax.size(), 1u);
  EXPECT_EQ(syntax[0].path, "structures.json");
  EXPECT_EQ(syntax[0].message.rfind("line ", 0), 0u);
}

}  // namespace
}  // namespace rivok
