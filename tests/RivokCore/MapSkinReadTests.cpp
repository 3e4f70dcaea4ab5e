#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "RivokCore/Kit/JerseyCatalogue.hpp"
#include "RivokCore/Maps/MapSkin.hpp"
#include "RivokCore/Maps/MapWad.hpp"

namespace rivok {
namespace {

std::vector<std::string> skinIssueTexts(const std::vector<MapIssue>& issues) {
  std::vector<std::string> out;
  for (const MapIssue& issue : issues) out.push_back(issue.description());
  return out;
}

MapSkin::ReadResult readTeam(std::string_view text) {
  return MapSkin::read(asBytes(text), "team", {"kit.png", "tint.png"}, MapWadLimits::standard);
}

// A catalogue that kept "stripes" and added "cadence-cola", but dropped the
// rest of the first jersey set.
JerseyCatalogue skinTestCatalogue() {
  auto design = [](const char* id) { return JerseyDesign{*JerseyPattern::make(id), id}; };
  return JerseyCatalogue({design("solid"), design("stripes"), design("cadence-cola")}, std::nullopt);
}

TEST(MapSkinRead, FilesToSkinsAndIssues) {
  const JerseyCatalogue::TestCatalogue scoped{skinTestCatalogue()};
  const std::string wearable = "isn't one of solid, stripes, cadence-cola";
  const std::string parts =
      "isn't a part: helmet, torso, shoulder-left, shoulder-right, forearm-left, forearm-right, thigh-left, "
      "thigh-right, shin-left, shin-right";
  const std::string slug = "\u201D isn't a model's name in models/";
  struct Case {
    std::string what;
    std::string file;
    bool reads;
    std::vector<std::string> issues;
  };
  const std::vector<Case> cases{
      {"name and colour", R"({"name": "Team Kestrel", "color": "#112233"})", true, {}},
      {"null colour",
       R"({"name": "Team Kestrel", "color": null})",
       false,
       {"error at skins/team.json color: is missing (it's required)"}},
      {"five digits",
       R"({"name": "Team Kestrel", "color": "#12345"})",
       false,
       {"error at skins/team.json color: \u201C#12345\u201D isn't a colour: write it as \"#rrggbb\""}},
      {"no hash",
       R"({"name": "Team Kestrel", "color": "11223344"})",
       false,
       {"error at skins/team.json color: \u201C11223344\u201D isn't a colour: write it as \"#rrggbb\""}},
      {"bad name",
       R"({"name": "x", "color": "#112233"})",
       false,
       {"error at skins/team.json name: at least 2 characters"}},
      {"wearable pattern", R"({"name": "Team", "color": "#112233", "pattern": "cadence-cola"})", true, {}},
      {"retired pattern",
       R"({"name": "Team", "color": "#112233", "pattern": "flames"})",
       true,
       {"warning at skins/team.json pattern: \u201Cflames\u201D is no longer one of Rivok's jerseys; the "
        "skin wears "
        "the plain one"}},
      {"never known pattern",
       R"({"name": "Team", "color": "#112233", "pattern": "zebra"})",
       false,
       {"error at skins/team.json pattern: \u201Czebra\u201D " + wearable}},
      {"capitalised pattern",
       R"({"name": "Team", "color": "#112233", "pattern": "Stripes"})",
       false,
       {"error at skins/team.json pattern: \u201CStripes\u201D " + wearable}},
      {"texture not in the map",
       R"({"name": "Team", "color": "#112233", "jerseyTint": "nope.png"})",
       false,
       {"error at skins/team.json jerseyTint: \u201Cnope.png\u201D isn't in textures/"}},
      {"attach hyphen first",
       R"({"name": "Team", "color": "#112233", "attach": {"helmet": "-cap"}})",
       false,
       {"error at skins/team.json attach.helmet: \u201C-cap" + slug}},
      {"attach underscore first",
       R"({"name": "Team", "color": "#112233", "attach": {"torso": "_vest"}})",
       false,
       {"error at skins/team.json attach.torso: \u201C_vest" + slug}},
      {"attach capital",
       R"({"name": "Team", "color": "#112233", "attach": {"shin-left": "Pad"}})",
       false,
       {"error at skins/team.json attach.shin-left: \u201CPad" + slug}},
      {"attach 65 bytes",
       R"({"name": "Team", "color": "#112233", "attach": {"helmet": ")" + std::string(65, 'a') + R"("}})",
       false,
       {"error at skins/team.json attach.helmet: \u201C" + std::string(65, 'a') + slug}},
      {"attach not text",
       R"({"name": "Team", "color": "#112233", "attach": {"helmet": 3}})",
       false,
       {"error at skins/team.json attach.helmet: expected a string, found a number"}},
      {"attach not an object",
       R"({"name": "Team", "color": "#112233", "attach": ["cap"]})",
       false,
       {"error at skins/team.json attach: expected an object { \u2026 }, found a list [ \u2026 ]"}},
      {"attach null part", R"({"name": "Team", "color": "#112233", "attach": {"helmet": null}})", true, {}},
      {"attach unknown part",
       R"({"name": "Team", "color": "#112233", "attach": {"tail": "fin", "arm": "x"}})",
       false,
       {"error at skins/team.json attach.arm: " + parts}},
      {"hides Rider",
       R"({"name": "Team", "color": "#112233", "hides": "Rider"})",
       false,
       {"error at skins/team.json hides: \u201CRider\u201D isn't one of rider"}},
      {"retired pattern then attach error",
       R"({"name": "Team", "color": "#112233", "pattern": "polka", "attach": {"wing": "w"}, "zz": 1})",
       false,
       {"warning at skins/team.json pattern: \u201Cpolka\u201D is no longer one of Rivok's jerseys; the skin "
        "wears "
        "the plain one",
        "error at skins/team.json attach.wing: " + parts}},
      {"two unknown keys",
       R"({"zeta": 1, "name": "Team", "color": "#112233", "alpha": 2})",
       true,
       {"warning at skins/team.json alpha: isn't a field this version of Rivok knows; it's ignored",
        "warning at skins/team.json zeta: isn't a field this version of Rivok knows; it's ignored"}},
      {"not an object",
       R"(["Team"])",
       false,
       {"error at skins/team.json: expected an object { \u2026 }, found a list [ \u2026 ]"}},
      {"too deep",
       R"({"name": "Team", "color": "#112233", "attach": {"helmet": [[["x"]]]}})",
       false,
       {"error at skins/team.json: isn't valid JSON (line 1, column 61: nested more than 4 deep)"}},
  };
  for (const Case& c : cases) {
    const MapSkin::ReadResult result = readTeam(c.file);
    EXPECT_EQ(result.skin.has_value(), c.reads) << c.what;
    EXPECT_EQ(skinIssueTexts(result.issues), c.issues) << c.what;
  }
}

TEST(MapSkinRead, FieldsOfASkin) {
  const JerseyCatalogue::TestCatalogue scoped{JerseyCatalogue()};
  const MapSkin::ReadResult plain = readTeam(R"({"name": "Team Kestrel", "color": "#A0b1C2"})");
  ASSERT_TRUE(plain.skin);
  MapSkin expected;
  expected.id = "team";
  expected.name = "Team Kestrel";
  expected.color = 0xA0B1C2;
  EXPECT_EQ(*plain.skin, expected);

  // With no catalogue the first jersey set is wearable.
  const MapSkin::ReadResult full = readTeam(R"({
    "name": "Team Kestrel", "color": "#102030", "pattern": "flames", "accent": "#ffffff", "helmet": "#010101",
    "shorts": "#020202", "socks": "#030303", "shoes": "#040404", "bike": "#050505", "skin": "#060606",
    "jerseyTexture": "kit.png", "jerseyTint": "tint.png",
    "attach": {"shin-right": "pad", "helmet": "cap--hi"}, "hides": "rider"})");
  ASSERT_TRUE(full.skin) << skinIssueTexts(full.issues).front();
  EXPECT_TRUE(full.issues.empty());
  const MapSkin& skin = *full.skin;
  EXPECT_EQ(skin.pattern, JerseyPattern::flames());
  EXPECT_EQ(skin.skin, 0x060606u);
  EXPECT_EQ(skin.jerseyTexture, "kit.png");
  EXPECT_EQ(skin.attach, (std::map<MapSkin::Part, std::string>{{MapSkin::Part::helmet, "cap--hi"},
                                                               {MapSkin::Part::shinRight, "pad"}}));
  EXPECT_EQ(skin.hides, MapSkin::Hides::rider);
  const Kit kit = skin.kit();
  EXPECT_EQ(kit, (Kit{JerseyPattern::flames(), 0x102030, 0xFFFFFF, 0x010101, 0x020202, 0x030303, 0x040404,
                      0x050505, 0x060606}));

  // Colours the skin leaves out take the kit's usual ones, the helmet the jersey's.
  EXPECT_EQ(plain.skin->kit(), (Kit{JerseyPattern::solid(), 0xA0B1C2, 0xFFFFFF, 0xA0B1C2, 0x16161C, 0xF4F4F6,
                                    0xF2F2F2, 0x2A2D38, 0xE8B996}));
}

TEST(MapSkinRead, SizeLimitWithGroupedNumbers) {
  const std::string head = R"({"name": "Team", "color": "#112233"})";
  std::string file = head + std::string(65'536 - head.size(), ' ');
  EXPECT_TRUE(readTeam(file).skin);
  file += ' ';
  const MapSkin::ReadResult big = readTeam(file);
  EXPECT_FALSE(big.skin);
  EXPECT_EQ(skinIssueTexts(big.issues),
            (std::vector<std::string>{"error at skins/team.json: is 65,537 bytes; at most 65,536"}));
}

}  // namespace
}  // namespace rivok
