#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RivokCore/Books/LandmarkBook.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "Support/JsonEdit.hpp"

namespace rivok {
namespace {

using ::rivok::testing::decodeRefusal;
using ::rivok::testing::edited;

const char* const kSignFixture = R"({"style": "fingerpost", "text": "Col", "at": [1, 2, 3], "size": [2, 1]})";
const char* const kBoardFixture =
    R"({"textures": ["a.png"], "frames": 2, "program": [0, "go"], "centre": [0, 5, 0]})";
const char* const kSignRule = "a sign's style is a name, its text 1–80 characters, up to 32 routes";
const char* const kBoardTiming = "dwell is 0.5–600 seconds, here up to 40 characters";

std::string signRepeated(const std::string& piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

std::string signQuotedList(const std::string& item, int count) {
  std::string list = "[";
  for (int i = 0; i < count; ++i) list += std::string(i ? "," : "") + "\"" + item + std::to_string(i) + "\"";
  return list + "]";
}

struct SignCase {
  std::string edit;
  std::string json;
  std::string path;
  std::string message;
};

TEST(LandmarkSigns, ReadsFieldsAndDefaults) {
  const LandmarkBook::Sign sign = LandmarkBook::readSign(JSONValue::parse(kSignFixture), "s");
  EXPECT_EQ(sign, (LandmarkBook::Sign{"fingerpost", "Col", {1, 2, 3}, 0, {2, 1}, {}}));

  // Characters are counted as a reader sees them: 80 two-byte letters and a
  // letter with a combining accent are within the limit.
  for (const std::string& text :
       {signRepeated("a", 80), signRepeated("é", 80), signRepeated("e\xCC\x81", 80)}) {
    const JSONValue value = edited(JSONValue::parse(kSignFixture), "text", "\"" + text + "\"");
    EXPECT_EQ(LandmarkBook::readSign(value, "s").text, text);
  }
  const JSONValue routed = edited(JSONValue::parse(kSignFixture), "routes", signQuotedList("r", 32));
  EXPECT_EQ(LandmarkBook::readSign(routed, "s").routes.size(), 32u);
}

TEST(LandmarkSigns, RefusesFaults) {
  const std::string p = "landmarks.tower.signs[0]";
  for (const SignCase& c : std::vector<SignCase>{
           {"text", "\"" + signRepeated("a", 81) + "\"", p, kSignRule},
           {"text", "\"" + signRepeated("é", 81) + "\"", p, kSignRule},
           {"text", "\"\"", p, kSignRule},
           {"routes", signQuotedList("r", 33), p, kSignRule},
           {"style", "\"Fingerpost\"", p, kSignRule},
           {"style", "3", p + ".style", "expected a string, found a number"},
           {"text", "", p + ".text", "is missing (it's required)"},
           {"at", "[1, 2]", p + ".at", "expected 3 numbers"},
           {"size", "null", p + ".size", "is missing (it's required)"},
           {"routes", "[\"a\", 1]", p + ".routes[1]", "expected a string, found a number"},
           {"yaw", "\"east\"", p + ".yaw", "expected a number, found a string"},
           {"zeta", "1", p + ".zeta", "isn't a field of a sign (style, text, at, yaw, size, routes)"},
       }) {
    const JSONValue value = edited(JSONValue::parse(kSignFixture), c.edit, c.json);
    const MapDecodeError error = decodeRefusal([&] { LandmarkBook::readSign(value, p); });
    EXPECT_EQ(error.path, c.path) << c.edit << " = " << c.json;
    EXPECT_EQ(error.message, c.message) << c.edit << " = " << c.json;
  }
  const MapDecodeError notObject = decodeRefusal([&] { LandmarkBook::readSign(JSONValue::parse("[]"), p); });
  EXPECT_EQ(notObject.message, "expected an object { … }, found a list [ … ]");
}

TEST(LandmarkBoards, ReadsFieldsAndDefaults) {
  using Slide = LandmarkBook::Board::Slide;
  const LandmarkBook::Board board = LandmarkBook::readBoard(JSONValue::parse(kBoardFixture), "b");
  EXPECT_EQ(board.pictures(), 2);
  EXPECT_EQ(board.program, (std::vector<Slide>{{Slide::Picture{0}}, {Slide::Go{}}}));
  EXPECT_EQ(board.dwell, 4);
  EXPECT_EQ(board.here, "");
  EXPECT_EQ(board.range, 900);
  EXPECT_EQ(board.centre, (Double3{0, 5, 0}));

  const JSONValue bare = edited(JSONValue::parse(kBoardFixture), "frames", "");
  EXPECT_EQ(LandmarkBook::readBoard(bare, "b").frames, 1);
  EXPECT_EQ(LandmarkBook::readBoard(edited(bare, "range", "-5"), "b").range, -5);
  EXPECT_EQ(LandmarkBook::readBoard(edited(bare, "dwell", "0.5"), "b").dwell, 0.5);
  EXPECT_EQ(LandmarkBook::readBoard(edited(bare, "dwell", "600"), "b").dwell, 600);
  const std::string here = signRepeated("ß", 40);
  EXPECT_EQ(LandmarkBook::readBoard(edited(bare, "here", "\"" + here + "\""), "b").here, here);
}

TEST(LandmarkBoards, NumbersSlidesWithinItsPictures) {
  using Slide = LandmarkBook::Board::Slide;
  // 16 textures of 8 frames: pictures 0–127.
  JSONValue full = edited(JSONValue::parse(kBoardFixture), "frames", "8");
  std::string textures = "[";
  for (int i = 0; i < 16; ++i) textures += std::string(i ? "," : "") + "\"t" + std::to_string(i) + ".png\"";
  full = edited(full, "textures", textures + "]");
  full = edited(full, "program", R"([127, "go", "standing", "here", "billboard"])");
  const LandmarkBook::Board board = LandmarkBook::readBoard(full, "b");
  EXPECT_EQ(board.pictures(), 128);
  EXPECT_EQ(
      board.program,
      (std::vector<Slide>{
          {Slide::Picture{127}}, {Slide::Go{}}, {Slide::Standing{}}, {Slide::Here{}}, {Slide::Billboard{}}}));
  const MapDecodeError past =
      decodeRefusal([&] { LandmarkBook::readBoard(edited(full, "program", "[128]"), "b"); });
  EXPECT_EQ(past.path, "b.program[0]");
  EXPECT_EQ(past.message, "a picture's number, 0–127");

  // Without textures there are no pictures: numbered slides fail, named ones read.
  const JSONValue blank = edited(JSONValue::parse(kBoardFixture), "textures", "");
  EXPECT_EQ(LandmarkBook::readBoard(edited(blank, "program", R"(["here"])"), "b").pictures(), 0);
  const MapDecodeError none =
      decodeRefusal([&] { LandmarkBook::readBoard(edited(blank, "program", "[0]"), "b"); });
  EXPECT_EQ(none.path, "b.program[0]");
  EXPECT_EQ(none.message, "a picture's number, but the board has no pictures");
}

TEST(LandmarkBoards, RefusesFaults) {
  const std::string b = "landmarks.tower.board";
  const std::string textures = "up to 16 pictures in textures/ (name.png)";
  const std::string slide = "a picture's number, or go, standing, here or billboard";
  std::string seventeen = "[";
  for (int i = 0; i < 17; ++i) seventeen += std::string(i ? "," : "") + "\"t" + std::to_string(i) + ".png\"";
  seventeen += "]";
  for (const SignCase& c : std::vector<SignCase>{
           {"textures", R"(["A.png"])", b + ".textures", textures},
           {"textures", R"(["a.jpg"])", b + ".textures", textures},
           {"textures", R"([".png"])", b + ".textures", textures},
           {"textures", seventeen, b + ".textures", textures},
           {"textures", "\"a.png\"", b + ".textures", "expected a list [ … ], found a string"},
           {"frames", "0", b + ".frames", "1–8 pictures to a texture"},
           {"frames", "9", b + ".frames", "1–8 pictures to a texture"},
           {"frames", "2.5", b + ".frames", "expected a whole number, found 2.5"},
           {"program", "[]", b + ".program", "1–64 slides"},
           {"program", "[" + signRepeated("\"go\",", 64) + "\"go\"]", b + ".program", "1–64 slides"},
           {"program", "", b + ".program", "is missing (it's required)"},
           {"program", R"(["Go"])", b + ".program[0]", slide},
           {"program", R"(["go", true])", b + ".program[1]", slide},
           {"program", R"([null])", b + ".program[0]", slide},
           {"program", R"([1.5])", b + ".program[0]", "expected a whole number, found 1.5"},
           {"program", R"([-1])", b + ".program[0]", "a picture's number, 0–1"},
           {"centre", "[0, 0]", b + ".centre", "expected 3 numbers"},
           {"dwell", "0.4", b + ".dwell", kBoardTiming},
           {"dwell", "600.5", b + ".dwell", kBoardTiming},
           {"here", "\"" + signRepeated("x", 41) + "\"", b + ".dwell", kBoardTiming},
           {"alpha", "1", b + ".alpha",
            "isn't a field of a board (textures, frames, program, dwell, here, centre, range)"},
       }) {
    const JSONValue value = edited(JSONValue::parse(kBoardFixture), c.edit, c.json);
    const MapDecodeError error = decodeRefusal([&] { LandmarkBook::readBoard(value, b); });
    EXPECT_EQ(error.path, c.path) << c.edit << " = " << c.json;
    EXPECT_EQ(error.message, c.message) << c.edit << " = " << c.json;
  }
}

}  // namespace
}  // namespace rivok
