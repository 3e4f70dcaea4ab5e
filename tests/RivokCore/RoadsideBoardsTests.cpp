#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RivokCore/Roadside/RoadsideBoards.hpp"
#include "RivokCore/Text/MapText.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "Support/JsonEdit.hpp"

namespace rivok {
namespace {

using ::rivok::testing::decodeRefusal;
using ::rivok::testing::edited;
using ::rivok::testing::jsonText;

constexpr const char* boardsFixture = R"({
  "viewpoints": {"coast": {"model": "cliff-board", "names": ["Seaford Head", "Cuckmere Haven"]},
                 "alpine": {"model": "pass-board", "names": ["Col du Lac", "Vallon"]}},
  "picnics": {"forest": {"model": "bench", "names": ["Oak Glade", "Fern Hollow"]},
              "snow": {"model": "shop:sign", "names": ["Hut", "Ridge"]}}})";

std::string boardsText(const std::string& edit = "", const std::string& json = "") {
  const JSONValue boards = JSONValue::parse(boardsFixture);
  return edit.empty() ? jsonText(boards) : jsonText(edited(boards, edit, json));
}

TEST(RoadsideBoardsTest, ReadsBoardsByCountry) {
  const RoadsideBoards boards = RoadsideBoards::read(asBytes(boardsText()));
  EXPECT_EQ(boards.viewpoints, (std::map<Biome, RoadsideBoards::Board>{
                                   {Biome::coast, {"cliff-board", {"Seaford Head", "Cuckmere Haven"}}},
                                   {Biome::alpine, {"pass-board", {"Col du Lac", "Vallon"}}},
                               }));
  EXPECT_EQ(boards.picnics.at(Biome::snow).model, "shop:sign");
  EXPECT_EQ(RoadsideBoards::read(asBytes("{}")), RoadsideBoards{});
  EXPECT_EQ(RoadsideBoards::read(asBytes(R"({"viewpoints": null, "picnics": {}})")), RoadsideBoards{});
  EXPECT_EQ(RoadsideBoards::biome("mars"), Biome::mars);
  EXPECT_EQ(RoadsideBoards::biome("Mars"), std::nullopt);
}

TEST(RoadsideBoardsTest, RefusesEachFaultAtItsPath) {
  struct Case {
    std::string edit;
    std::string json;
    std::string path;
    std::string message;
  };
  const std::string twoNames = "two names: the board's right-hand arm, then its left";
  const std::vector<Case> cases = {
      {"viewpoints", "[]", "viewpoints", "expected { \"coast\": { … } }, by country"},
      {"picnics", R"("coast")", "picnics", "expected { \"coast\": { … } }, by country"},
      {"viewpoints.Coast", R"({"model": "a", "names": ["A", "B"]})", "viewpoints.Coast",
       "a country is one of coast, village, forest, desert, alpine, snow, city, grid, mars"},
      {"viewpoints.coast", "1", "viewpoints.coast", "expected an object { … }, found a number"},
      {"viewpoints.coast.model", "", "viewpoints.coast.model", "is missing (it's required)"},
      {"viewpoints.coast.model", "7", "viewpoints.coast.model", "expected a string, found a number"},
      {"viewpoints.coast.model", R"("Sign")", "viewpoints.coast.model",
       "a model is its name in models/ or \"library:name\""},
      {"viewpoints.coast.model", R"("a:b:c")", "viewpoints.coast.model",
       "a model is its name in models/ or \"library:name\""},
      {"viewpoints.coast.names", "", "viewpoints.coast.names", twoNames},
      {"viewpoints.coast.names", R"(["One"])", "viewpoints.coast.names", twoNames},
      {"viewpoints.coast.names", R"(["One", "Two", "Three"])", "viewpoints.coast.names", twoNames},
      {"viewpoints.coast.names", R"(["One", 2])", "viewpoints.coast.names[1]",
       "expected a string, found a number"},
      {"viewpoints.coast.names", R"(["", "Two"])", "viewpoints.coast.names[0]",
       *MapText::problem("", MapText::Kind::label)},
      {"picnics.forest.names", R"(["One", ""])", "picnics.forest.names[1]", "can't be empty"},
      {"viewpoints.coast.colour", R"("#ffffff")", "viewpoints.coast.colour",
       "isn't a field of a board (model, names)"},
      {"notes", R"("x")", "notes", "isn't a field of viewpoints.json (viewpoints, picnics)"},
  };
  for (const Case& c : cases) {
    const std::string text = boardsText(c.edit, c.json);
    const MapDecodeError error = decodeRefusal([&] { RoadsideBoards::read(asBytes(text)); });
    EXPECT_EQ(error.path, c.path) << c.edit << " = " << c.json;
    EXPECT_EQ(error.message, c.message) << c.edit << " = " << c.json;
  }
}

TEST(RoadsideBoardsTest, CheckReportsMissingModelsByListThenCountryName) {
  const std::string text = boardsText();
  const auto [boards, issues] = RoadsideBoards::check(asBytes(text), {});
  ASSERT_TRUE(boards.has_value());
  EXPECT_EQ(boards->viewpoints.size(), 2u);
  // Alpine before coast by name, although coast comes first among the cases;
  // the library's model is never reported.
  const std::string library = " isn't in models/ (or a library's, \"library:name\")";
  EXPECT_EQ(
      issues,
      (std::vector<MapIssue>{
          MapIssue::error("viewpoints.json viewpoints.alpine.model", "\u201Cpass-board\u201D" + library),
          MapIssue::error("viewpoints.json viewpoints.coast.model", "\u201Ccliff-board\u201D" + library),
          MapIssue::error("viewpoints.json picnics.forest.model", "\u201Cbench\u201D" + library),
      }));
  EXPECT_TRUE(RoadsideBoards::check(asBytes(text), {"bench", "cliff-board", "pass-board"}).second.empty());

  const auto [none, readIssues] = RoadsideBoards::check(asBytes(boardsText("notes", "1")), {});
  EXPECT_FALSE(none.has_value());
  EXPECT_EQ(readIssues,
            (std::vector<MapIssue>{MapIssue::error(
                "viewpoints.json notes", "isn't a field of viewpoints.json (viewpoints, picnics)")}));

  std::string padded = boardsText();
  padded.append(static_cast<std::size_t>(RoadsideBoards::maxBytes) - padded.size(), ' ');
  EXPECT_EQ(RoadsideBoards::read(asBytes(padded)).picnics.size(), 2u);
  padded += ' ';
  EXPECT_EQ(RoadsideBoards::check(asBytes(padded), {}).second,
            (std::vector<MapIssue>{MapIssue::error("viewpoints.json", "viewpoints.json is over 64 KB")}));
}

}  // namespace
}  // namespace rivok
