#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "RivokCore/Models/ModelMaterials.hpp"
#include "RivokCore/Roadside/SignKit.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "Support/JsonEdit.hpp"

namespace rivok {
namespace {

using ::rivok::testing::decodeRefusal;
using ::rivok::testing::edited;
using ::rivok::testing::jsonText;

constexpr const char* signFixture = R"({"signs": {"blue": {"plate": "blue.png", "size": [256, 128],
  "text": {"color": "#FF8000", "x": 10, "y": 64, "width": 236, "fit": 220, "font": 40, "least": 30},
  "board": [2, 1]}}})";

std::string signText(const std::string& edit = "", const std::string& json = "") {
  const JSONValue kit = JSONValue::parse(signFixture);
  return edit.empty() ? jsonText(kit) : jsonText(edited(kit, edit, json));
}

std::string signStyles(int count) {
  std::string text = R"({"signs": {)";
  for (int i = 0; i < count; ++i) {
    text += (i == 0 ? "\"s" : ",\"s") + std::to_string(i) +
            R"(": {"plate": "a.png", "size": [16, 16], "board": [1, 1],
               "text": {"color": "#000000", "x": 0, "y": 0, "width": 1, "fit": 1, "font": 1, "least": 1}})";
  }
  return text + "}}";
}

TEST(SignKitTest, ReadsStylesWithDefaultsAndTheOptionalParts) {
  const SignKit kit = SignKit::read(asBytes(signText()));
  EXPECT_EQ(kit.postColor, (Float3{0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(kit.postWidth, 0.12);
  EXPECT_EQ(kit.foot, (Double2{0.5, 0.16}));
  EXPECT_FALSE(kit.street.has_value());
  EXPECT_TRUE(kit.areas.empty());
  ASSERT_EQ(kit.styles.size(), 1u);
  const SignKit::Style& blue = kit.styles.at("blue");
  EXPECT_EQ(blue.plate, "blue.png");
  EXPECT_EQ(blue.size, (std::array<std::int64_t, 2>{256, 128}));
  EXPECT_EQ(blue.post, 3);
  EXPECT_EQ(blue.above, 0.5);
  EXPECT_EQ(blue.board, (Double2{2, 1}));
  SignKit::Text text;
  text.x = 10;
  text.y = 64;
  text.width = 236;
  text.fit = 220;
  text.font = 40;
  text.least = 30;
  text.color = *ModelMaterials::colour("#FF8000");
  text.hex = "#FF8000";
  EXPECT_EQ(blue.text, text);

  // Null is absent: the post keeps its look, the street stays away.
  EXPECT_EQ(SignKit::read(asBytes(signText("post", "null"))), kit);
  EXPECT_TRUE(SignKit::read(asBytes(R"({"signs": {}})")).styles.empty());

  const JSONValue full = edited(
      edited(edited(JSONValue::parse(signFixture), "post",
                    R"({"color": "#ffffff", "width": 0.2, "foot": [1, 0.5]})"),
             "street", R"({"plate": "#000000", "edge": "#ffffff", "ink": "#ff0000", "area": "#00ff00"})"),
      "areas", R"({"High Street": "SW1", "Mill Lane": "N 1", "Rue de l’Église": "75"})");
  const SignKit dressed = SignKit::read(asBytes(jsonText(full)));
  EXPECT_EQ(dressed.postColor, (Float3{1, 1, 1}));
  EXPECT_EQ(dressed.postWidth, 0.2);
  EXPECT_EQ(dressed.foot, (Double2{1, 0.5}));
  ASSERT_TRUE(dressed.street.has_value());
  EXPECT_EQ(dressed.street->corners, "round");
  EXPECT_EQ(dressed.street->ink, *ModelMaterials::colour("#ff0000"));
  EXPECT_EQ(dressed.areas, (std::map<std::string, std::string>{
                               {"High Street", "SW1"}, {"Mill Lane", "N 1"}, {"Rue de l’Église", "75"}}));

  // Sizes at the bounds, and a fraction cut off.
  EXPECT_EQ(SignKit::read(asBytes(signText("signs.blue.size", "[16, 1024]"))).styles.at("blue").size,
            (std::array<std::int64_t, 2>{16, 1024}));
  EXPECT_EQ(SignKit::read(asBytes(signText("signs.blue.size", "[100.9, 50]"))).styles.at("blue").size,
            (std::array<std::int64_t, 2>{100, 50}));
  EXPECT_EQ(SignKit::read(asBytes(signText("signs.blue.board", "[-0.0, 4096]"))).styles.at("blue").board,
            (Double2{0, 4096}));
}

TEST(SignKitTest, RefusesEachFaultAtItsPath) {
  struct Case {
    std::string edit;
    std::string json;
    std::string path;
    std::string message;
  };
  const std::string alignFault = "align is left, center or right; the font's sizes above 0";
  const std::string areaFault =
      "a street's name (1–64 characters) and its area (1–8 capitals, digits or spaces)";
  const std::vector<Case> cases = {
      {"signs", "", "signs", "is missing (it's required)"},
      {"signs", "null", "signs", "is missing (it's required)"},
      {"signs", "[]", "signs", "expected { \"style\": { … } }"},
      {"notes", "1", "notes", "isn't a field of signs.json (post, signs, street, areas)"},
      {"signs.Blue", "{}", "signs.Blue", "a style's name is a name (a–z 0–9 - _)"},
      {"signs.blue", "[]", "signs.blue", "expected an object { … }, found a list [ … ]"},
      {"signs.blue.plate", R"("Blue.png")", "signs.blue.plate", "a texture in textures/: name.png"},
      {"signs.blue.plate", R"("blue.jpg")", "signs.blue.plate", "a texture in textures/: name.png"},
      {"signs.blue.plate", R"("_blue.png")", "signs.blue.plate", "a texture in textures/: name.png"},
      {"signs.blue.plate", R"(".png")", "signs.blue.plate", "a texture in textures/: name.png"},
      {"signs.blue.size", "[15, 20]", "signs.blue.size", "16–1,024 pixels each way"},
      {"signs.blue.size", "[16, 1025]", "signs.blue.size", "16–1,024 pixels each way"},
      {"signs.blue.size", "[-1, 20]", "signs.blue.size", "two numbers, 0–4,096"},
      {"signs.blue.size", "[1, 2, 3]", "signs.blue.size", "two numbers, 0–4,096"},
      {"signs.blue.size", R"(["16", 20])", "signs.blue.size[0]", "expected a number, found a string"},
      {"signs.blue.size", "16", "signs.blue.size", "expected a list [ … ], found a number"},
      {"signs.blue.board", "[1, 4096.5]", "signs.blue.board", "two numbers, 0–4,096"},
      {"signs.blue.board", "", "signs.blue.board", "is missing (it's required)"},
      {"signs.blue.shade", "1", "signs.blue.shade",
       "isn't a field of a sign (plate, size, text, post, above, board)"},
      {"signs.blue.text.align", R"("Center")", "signs.blue.text.align", alignFault},
      {"signs.blue.text.step", "0", "signs.blue.text.align", alignFault},
      {"signs.blue.text.least", "-1", "signs.blue.text.align", alignFault},
      {"signs.blue.text.font", "", "signs.blue.text.font", "is missing (it's required)"},
      {"signs.blue.text.color", R"("#fff")", "signs.blue.text.color", "a colour is \"#rrggbb\""},
      // The colour is tested after the numbers: a missing number is the first fault.
      {"signs.blue.text", R"({"color": "red", "x": 0})", "signs.blue.text.y", "is missing (it's required)"},
      {"signs.blue.text.bold", "true", "signs.blue.text.bold", "isn't a field of a sign's text"},
      {"post", "{}", "post.color", "is missing (it's required)"},
      {"post", R"({"color": "grey"})", "post.color", "a colour is \"#rrggbb\""},
      {"post", R"({"color": "#808080", "height": 3})", "post.height",
       "isn't a field of the post (color, width, foot)"},
      {"street",
       R"({"plate": "#000000", "edge": "#000000", "ink": "#000000", "area": "#000000", "corners": "Round"})",
       "street.corners", "notched, round or square"},
      {"street", R"({"plate": "#000000", "edge": "#000000", "ink": "#000000"})", "street.area",
       "is missing (it's required)"},
      {"street", R"({"plate": "#000000", "edge": "#000000", "ink": "#000000", "area": "#000000", "font": 1})",
       "street.font", "isn't a field of the street plate (plate, edge, ink, area, corners)"},
      {"areas", "[]", "areas", "expected { \"street\": \"area\" }"},
      {"areas.High St", "1", "areas.High St", "an area is a string"},
      {"areas.High St", R"("sw1")", "areas.High St", areaFault},
      {"areas.High St", R"("É1")", "areas.High St", areaFault},
      {"areas.High St", R"("ABCDEFGHI")", "areas.High St", areaFault},
      {"areas.High St", R"("")", "areas.High St", areaFault},
      {"areas.", R"("SW1")", "areas.", areaFault},
  };
  for (const Case& c : cases) {
    const std::string text = signText(c.edit, c.json);
    const MapDecodeError error = decodeRefusal([&] { SignKit::read(asBytes(text)); });
    EXPECT_EQ(error.path, c.path) << c.edit << " = " << c.json;
    EXPECT_EQ(error.message, c.message) << c.edit << " = " << c.json;
  }
}

TEST(SignKitTest, HoldsToItsSizeStyleAndStreetLimits) {
  EXPECT_EQ(SignKit::read(asBytes(signStyles(32))).styles.size(), 32u);
  const MapDecodeError styles = decodeRefusal([] { SignKit::read(asBytes(signStyles(33))); });
  EXPECT_EQ(styles.path, "signs");
  EXPECT_EQ(styles.message, "up to 32 styles");

  // Street names count characters as a reader sees them: 64 accented letters
  // (each "e" and a combining accent) pass, 65 do not.
  std::string name;
  for (int i = 0; i < 64; ++i) name += "e\u0301";
  EXPECT_EQ(SignKit::read(asBytes(signText("areas." + name, R"("A1")"))).areas.at(name), "A1");
  EXPECT_EQ(decodeRefusal([&] { SignKit::read(asBytes(signText("areas." + name + "e", R"("A1")"))); }).path,
            "areas." + name + "e");

  std::string text = signText();
  text.append(static_cast<std::size_t>(SignKit::maxBytes) - text.size(), ' ');
  EXPECT_EQ(SignKit::read(asBytes(text)).styles.size(), 1u);
  text += ' ';
  const MapDecodeError tooBig = decodeRefusal([&] { SignKit::read(asBytes(text)); });
  EXPECT_EQ(tooBig.path, "");
  EXPECT_EQ(tooBig.message, "signs.json is over 256 KB");
  const auto [none, issues] = SignKit::check(asBytes(text), {});
  EXPECT_FALSE(none.has_value());
  EXPECT_EQ(issues, (std::vector<MapIssue>{MapIssue::error("signs.json", "signs.json is over 256 KB")}));
}

TEST(SignKitTest, CheckMeasuresEveryPlateAgainstItsTexture) {
  const JSONValue blue = *JSONValue::parse(signFixture).ifObject()->find("signs")->ifObject()->find("blue");
  const JSONValue two =
      edited(JSONValue::parse(signFixture), "signs.amber", jsonText(edited(blue, "plate", R"("amber.png")")));
  const std::string bytes = jsonText(two);

  const auto [kit, missing] = SignKit::check(asBytes(bytes), {});
  ASSERT_TRUE(kit.has_value());
  EXPECT_EQ(kit->styles.size(), 2u);
  EXPECT_EQ(missing,
            (std::vector<MapIssue>{
                MapIssue::error("signs.json signs.amber.plate", "\u201Camber.png\u201D isn't in textures/"),
                MapIssue::error("signs.json signs.blue.plate", "\u201Cblue.png\u201D isn't in textures/"),
            }));

  const auto [same, narrow] = SignKit::check(asBytes(bytes), {{"amber.png", 256}, {"blue.png", 200}});
  ASSERT_TRUE(same.has_value());
  EXPECT_EQ(narrow,
            (std::vector<MapIssue>{MapIssue::error(
                "signs.json signs.blue.size", "256 × 128 px doesn't fit in blue.png, which is 200 px")}));

  const auto [failed, readIssues] = SignKit::check(asBytes(signText("signs.blue.size", "[15, 20]")), {});
  EXPECT_FALSE(failed.has_value());
  EXPECT_EQ(
      readIssues,
      (std::vector<MapIssue>{MapIssue::error("signs.json signs.blue.size", "16–1,024 pixels each way")}));
}

TEST(SignKitTest, LayoutShrinksTheTextUntilItFitsOrReachesTheLeastSize) {
  // A fake font: every character is half the size wide, and the line 1.25 × the size high.
  int measured = 0;
  const SignKit::Measure measure = [&measured](std::string_view text, double size) {
    ++measured;
    return SignKit::Extent{static_cast<double>(text.size()) * size / 2, size * 1.25};
  };
  SignKit::Text text = SignKit::read(asBytes(signText())).styles.at("blue").text;

  struct Case {
    double fit, font, least, step;
    double size;
    int measurements;
  };
  const std::vector<Case> cases = {
      {10, 40, 30, 4, 28, 4},           // never fits: stops once the size is no longer above least
      {1000, 40, 30, 4, 40, 1},         // fits at once
      {180, 40, 30, 4, 36, 2},          // 10 characters at 36 are 180 wide
      {10, 40, 39.999, 1e-300, 40, 1},  // a step below the size's precision stops at once
      {10, 1e20, 1, 1, 1e20, 1},
  };
  for (const Case& c : cases) {
    text.fit = c.fit;
    text.font = c.font;
    text.least = c.least;
    text.step = c.step;
    measured = 0;
    const SignKit::TextLayout layout = SignKit::layout(text, "Seaford 12", measure);
    EXPECT_EQ(layout.size, c.size) << c.fit << " " << c.font << " " << c.step;
    EXPECT_EQ(measured, c.measurements) << c.fit << " " << c.font << " " << c.step;
  }

  // A tiny step that does lower the size stops after the most measurements allowed.
  text.fit = 10;
  text.font = 40;
  text.least = 1;
  text.step = 1e-9;
  measured = 0;
  const SignKit::TextLayout capped = SignKit::layout(text, "Seaford 12", measure);
  EXPECT_EQ(measured, SignKit::maxMeasurements);
  EXPECT_LT(capped.size, 40);
  EXPECT_GT(capped.size, 39.99);
}

TEST(SignKitTest, LayoutPlacesTheBoxAndFollowsCaseAlignAndColour) {
  const SignKit::Measure measure = [](std::string_view text, double size) {
    return SignKit::Extent{static_cast<double>(text.size()) * size / 2, size * 1.25};
  };
  SignKit::Text text = SignKit::read(asBytes(signText())).styles.at("blue").text;
  text.nudge = 3;
  text.pad = 2;
  text.upper = true;
  const SignKit::TextLayout layout = SignKit::layout(text, "café", measure);
  EXPECT_EQ(layout.wording, "CAFÉ");
  EXPECT_EQ(layout.size, 40);
  EXPECT_EQ(layout.align, SignKit::Align::center);
  EXPECT_EQ(layout.left, 10);
  EXPECT_EQ(layout.top, 64 - 25 + 3);
  EXPECT_EQ(layout.width, 236);
  EXPECT_EQ(layout.height, 52);
  EXPECT_EQ(layout.rgb, (std::array<double, 3>{1.0, 128 / 255.0, 0.0}));

  text.upper = false;
  for (const auto& [align, expected] :
       std::vector<std::pair<std::string, SignKit::Align>>{{"left", SignKit::Align::left},
                                                           {"right", SignKit::Align::right},
                                                           {"middle", SignKit::Align::center}}) {
    text.align = align;
    const SignKit::TextLayout aligned = SignKit::layout(text, "café", measure);
    EXPECT_EQ(aligned.align, expected) << align;
    EXPECT_EQ(aligned.wording, "café");
  }
}

}  // namespace
}  // namespace rivok
