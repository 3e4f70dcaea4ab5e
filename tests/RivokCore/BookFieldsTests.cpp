#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "RivokCore/Models/BookFrame.hpp"
#include "RivokCore/Models/ModelVary.hpp"
#include "RivokCore/Models/MapProps.hpp"
#include "RivokCore/Models/ModelMaterials.hpp"
#include "RivokCore/Random/SeededRNG.hpp"

namespace rivok {
namespace {

JSONValue bookJson(const std::string& text) {
  return JSONValue::parse(text);
}

MapDecodeError bookRefusal(const std::function<void()>& read) {
  try {
    read();
  } catch (const MapDecodeError& error) {
    return error;
  }
  ADD_FAILURE() << "read without an error";
  return MapDecodeError("?", "?");
}

void expectBookError(const MapDecodeError& error, const std::string& path, const std::string& message) {
  EXPECT_EQ(error.path, path);
  EXPECT_EQ(error.message, message);
}

TEST(BookFieldsNames, ModelReferences) {
  for (const char* good : {"oak", "base:oak", "a-b_9:x"}) EXPECT_TRUE(MapProps::validRef(good)) << good;
  for (const char* bad : {"base:", ":oak", "a:b:c", "a::b", "Base:oak", "base:Oak", "", "-a"}) {
    EXPECT_FALSE(MapProps::validRef(bad)) << bad;
  }
}

TEST(BookFieldsNumbers, FixedLengthLists) {
  EXPECT_EQ(readNumberList(bookJson("[1, 2]"), "at", 2), (std::vector<double>{1, 2}));
  EXPECT_EQ(readNumberList(bookJson("[100000, -100000]"), "at", 2), (std::vector<double>{100000, -100000}));
  struct Case {
    std::string text;
    std::string path;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"[1, \"2\"]", "at[1]", "expected a number, found a string"},
      {"[1, 2, 3]", "at", "expected 2 numbers"},
      {"[]", "at", "expected 2 numbers"},
      {"[1, 100001]", "at", "expected 2 numbers"},
      {"{\"x\": 1}", "at", "expected a list [ … ], found an object { … }"},
      // Element kinds are tested before the count.
      {"[1, 2, null]", "at[2]", "expected a number, found null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    expectBookError(bookRefusal([&] { readNumberList(bookJson(c.text), "at", 2); }), c.path, c.message);
  }
}

TEST(BookFieldsVary, ReadsScaleAndTints) {
  EXPECT_EQ(ModelVary::read(bookJson("{}"), "vary"), ModelVary());
  const ModelVary range = ModelVary::read(bookJson("{\"scale\": [0.1, 10], \"tint\": null}"), "vary");
  EXPECT_EQ(range.scale, (ModelVary::Range{0.1f, 10}));
  const ModelVary red =
      ModelVary::read(bookJson("{\"tint\": {\"kit-red\": [\"#ff0000\", \"#FFFFFF\"]}}"), "");
  EXPECT_EQ(red.tint.at("kit-red"), (std::vector<Float3>{{1, 0, 0}, {1, 1, 1}}));

  const std::string scaleMessage = "scale is [smallest, largest], each 0.1–10";
  const std::string tintMessage =
      "only tint materials (kit, accent, skin, hair, clothes, paint, and those with a -word) vary";
  struct Case {
    std::string text;
    std::string path;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"[]", "props[0].vary", "expected an object { … }, found a list [ … ]"},
      {"{\"scale\": [0.05, 1]}", "props[0].vary.scale", scaleMessage},
      {"{\"scale\": [2, 1]}", "props[0].vary.scale", scaleMessage},
      {"{\"scale\": [1]}", "props[0].vary.scale", scaleMessage},
      {"{\"scale\": [1, \"2\"]}", "props[0].vary.scale", scaleMessage},
      {"{\"scale\": 1}", "props[0].vary.scale", scaleMessage},
      {"{\"tint\": []}", "props[0].vary.tint", "tint is { \"material\": [\"#rrggbb\", …] }"},
      {"{\"tint\": {\"kit-\": [\"#ff0000\"]}}", "props[0].vary.tint.kit-", tintMessage},
      {"{\"tint\": {\"glass\": [\"#ff0000\"]}}", "props[0].vary.tint.glass", tintMessage},
      {"{\"tint\": {\"kit\": []}}", "props[0].vary.tint.kit", "a palette is 1–64 colours, \"#rrggbb\""},
      {"{\"tint\": {\"kit\": \"#ff0000\"}}", "props[0].vary.tint.kit",
       "a palette is 1–64 colours, \"#rrggbb\""},
      {"{\"tint\": {\"kit\": [\"red\"]}}", "props[0].vary.tint.kit", "a colour is \"#rrggbb\""},
      // Entries in ascending name order: "accent" is reported before "paint".
      {"{\"tint\": {\"paint\": [], \"accent\": [1]}}", "props[0].vary.tint.accent",
       "a colour is \"#rrggbb\""},
      {"{\"zeta\": 1, \"alpha\": 2}", "props[0].vary.alpha", "isn't a field of vary (scale, tint)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    expectBookError(bookRefusal([&] { ModelVary::read(bookJson(c.text), "props[0].vary"); }), c.path,
                    c.message);
  }
  std::string palette = "{\"tint\": {\"paint\": [";
  for (int i = 0; i < 65; ++i) palette += i ? ",\"#000000\"" : "\"#000000\"";
  palette += "]}}";
  expectBookError(bookRefusal([&] { ModelVary::read(bookJson(palette), ""); }), "tint.paint",
                  "a palette is 1–64 colours, \"#rrggbb\"");
}

TEST(BookFieldsVary, DrawsInAFixedOrder) {
  // A one-value range and a one-colour palette use no draw.
  const ModelVary fixed =
      ModelVary::read(bookJson("{\"scale\": [1, 1], \"tint\": {\"kit-red\": [\"#ff0000\"]}}"), "");
  SeededRNG untouched(7);
  const ModelVary::Draw still = fixed.draw(untouched);
  EXPECT_EQ(still.scale, 1.0f);
  EXPECT_EQ(still.tints.at("kit-red"), (Float3{1, 0, 0}));
  EXPECT_EQ(untouched.state, SeededRNG(7).state);

  const ModelVary vary = ModelVary::read(
      bookJson("{\"scale\": [0.5, 2], \"tint\": {\"skin\": [\"#101010\", \"#202020\", \"#303030\"], "
               "\"accent\": [\"#000000\", \"#ffffff\"]}}"),
      "");
  SeededRNG first(42);
  SeededRNG second(42);
  const ModelVary::Draw a = vary.draw(first);
  EXPECT_EQ(a, vary.draw(second));
  EXPECT_GE(a.scale, 0.5f);
  EXPECT_LE(a.scale, 2.0f);

  // The draws are: the scale, then accent, then skin.
  SeededRNG by_hand(42);
  const float scale = by_hand.closedFloat(0.5f, 2);
  const std::uint64_t accent = by_hand.bounded(2);
  const std::uint64_t skin = by_hand.bounded(3);
  EXPECT_EQ(a.scale, scale);
  EXPECT_EQ(a.tints.at("accent"), vary.tint.at("accent")[accent]);
  EXPECT_EQ(a.tints.at("skin"), vary.tint.at("skin")[skin]);

  // A one-colour material added to the book changes nothing the others draw.
  ModelVary more = vary;
  more.tint["clothes"] = {Float3{0, 0, 1}};
  SeededRNG third(42);
  const ModelVary::Draw b = more.draw(third);
  EXPECT_EQ(b.scale, a.scale);
  EXPECT_EQ(b.tints.at("accent"), a.tints.at("accent"));
  EXPECT_EQ(b.tints.at("skin"), a.tints.at("skin"));
  EXPECT_EQ(third.state, first.state);
}

TEST(BookFieldsFrame, SizeParseUnknownKeysAndIssues) {
  expectBookError(
      bookRefusal([&] { BookFrame::checkSize(Data(1'048'577, ' '), "city-kit.json", 1'048'576); }), "",
      "city-kit.json is over 1 MB");
  expectBookError(bookRefusal([&] { BookFrame::checkSize(Data(300'000, ' '), "chart.json", 262'144); }), "",
                  "chart.json is 300000 bytes; it may be 262144");
  EXPECT_NO_THROW(BookFrame::checkSize(Data(262'144, ' '), "chart.json", 262'144));

  const MapDecodeError parse = bookRefusal([] { BookFrame::parse(asBytes("{\"a\": }"), {}); });
  EXPECT_EQ(parse.path, "");
  EXPECT_TRUE(parse.message.starts_with("line 1, column ")) << parse.message;
  expectBookError(bookRefusal([] {
                    BookFrame::parse(asBytes("[[[1]]]"), JSONParseLimits{2, 100, 100});
                  }),
                  "", [] {
                    try {
                      JSONValue::parse(std::string_view("[[[1]]]"), JSONParseLimits{2, 100, 100});
                    } catch (const JSONParseError& error) {
                      return error.description();
                    }
                    return std::string();
                  }());

  // Null counts as absent; unknown keys are reported in ascending order.
  const JSONValue top = bookJson("{\"title\": null, \"zeta\": 1, \"alpha\": 2}");
  JSONFields fields(top, "");
  EXPECT_FALSE(fields.optString("title"));
  expectBookError(bookRefusal([&] {
                    BookFrame::refuseUnknownKeys(fields, "chart.json", {"title", "labels"});
                  }),
                  "alpha", "isn't a field of chart.json (title, labels)");

  // A checker reports a failed read as one issue.
  const auto failed = BookFrame::check("chart.json", []() -> int {
    throw MapDecodeError("landmarks.tower.mark", "expected a number, found a string");
  });
  EXPECT_FALSE(failed.first);
  EXPECT_EQ(failed.second, std::vector<MapIssue>{MapIssue::error("chart.json landmarks.tower.mark",
                                                                 "expected a number, found a string")});
  const auto whole =
      BookFrame::check("chart.json", []() -> int { throw MapDecodeError("", "chart.json is over 1 MB"); });
  EXPECT_EQ(whole.second, std::vector<MapIssue>{MapIssue::error("chart.json", "chart.json is over 1 MB")});
  const auto other =
      BookFrame::check("life.json", []() -> int { throw std::runtime_error("out of memory"); });
  EXPECT_EQ(other.second, std::vector<MapIssue>{MapIssue::error("life.json", "out of memory")});
  const auto good = BookFrame::check("life.json", [] { return 5; });
  EXPECT_EQ(good.first, 5);
  EXPECT_TRUE(good.second.empty());
}

}  // namespace
}  // namespace rivok
