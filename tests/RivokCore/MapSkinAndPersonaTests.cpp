#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "RivokCore/Vocabulary/Persona.hpp"
#include "RivokCore/Vocabulary/JerseyPattern.hpp"
#include "RivokCore/Maps/MapCastRider.hpp"
#include "RivokCore/Maps/MapSkin.hpp"
#include "RivokCore/Maps/MapTheme.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"
#include "Support/LocalizedTexts.hpp"

namespace rivok {
namespace {

// MARK: JerseyPattern

TEST(JerseyPattern, IdRule) {
  const std::string forty(40, 'a');
  for (const std::string& good : {std::string("solid"), std::string("cadence-cola"), std::string("a1-2b"), forty}) {
    EXPECT_TRUE(JerseyPattern::isID(good)) << good;
    ASSERT_TRUE(JerseyPattern::make(good)) << good;
    EXPECT_EQ(JerseyPattern::make(good)->id(), good);
  }
  for (const std::string& bad : {std::string(""), std::string("-solid"), std::string("solid-"), std::string("so--lid"),
                                 std::string("Solid"), std::string("caf\u00E9"), std::string("two words"), forty + "a"}) {
    EXPECT_FALSE(JerseyPattern::isID(bad)) << bad;
    EXPECT_FALSE(JerseyPattern::make(bad)) << bad;
  }
}

TEST(JerseyPattern, NamedListsAndOrder) {
  auto ids = [](const std::vector<JerseyPattern>& patterns) {
    std::vector<std::string> out;
    for (const auto& p : patterns) out.push_back(p.id());
    return out;
  };
  EXPECT_EQ(ids(JerseyPattern::classic()),
            (std::vector<std::string>{"solid", "stripes", "chevrons", "checker", "flames", "lightning"}));
  EXPECT_EQ(ids(JerseyPattern::known090()), (std::vector<std::string>{"solid", "stripes", "chevrons", "checker", "flames",
                                                                     "lightning", "rainbow", "polka", "green"}));
  EXPECT_EQ(JerseyPattern(), JerseyPattern::solid());
  EXPECT_LT(JerseyPattern::checker(), JerseyPattern::chevrons());
  EXPECT_EQ(std::hash<JerseyPattern>{}(*JerseyPattern::make("neon")), std::hash<JerseyPattern>{}(JerseyPattern::neon()));
}

TEST(JerseyPattern, JsonCoding) {
  EXPECT_EQ(JerseyPattern::flames().toJson(), Json("flames"));
  EXPECT_EQ(JerseyPattern::fromJson(Json("cadence-cola")).id(), "cadence-cola");
  try {
    JerseyPattern::fromJson(Json("Bad Jersey"), "kit.pattern");
    FAIL() << "accepted an invalid id";
  } catch (const RecordError& error) {
    EXPECT_STREQ(error.what(), "kit.pattern: \u201CBad Jersey\u201D isn't a jersey's id");
  }
  // A long bad text is quoted by its first 48 characters; an accented letter
  // written as e + combining accent is one character and is never split.
  const std::string sixty = std::string(47, 'X') + "e\u0301" + std::string(12, 'Y');
  try {
    JerseyPattern::fromJson(Json(sixty));
    FAIL() << "accepted an invalid id";
  } catch (const RecordError& error) {
    EXPECT_EQ(std::string(error.what()), "pattern: \u201C" + std::string(47, 'X') + "e\u0301\u201D isn't a jersey's id");
  }
  EXPECT_THROW(JerseyPattern::fromJson(Json(3)), RecordError);
}

// MARK: MapSkin

TEST(MapSkin, PartTextForms) {
  std::vector<std::string> forms;
  for (MapSkin::Part part : allCases<MapSkin::Part>()) forms.emplace_back(rawValue(part));
  EXPECT_EQ(forms, (std::vector<std::string>{"helmet", "torso", "shoulder-left", "shoulder-right", "forearm-left",
                                            "forearm-right", "thigh-left", "thigh-right", "shin-left", "shin-right"}));
  EXPECT_EQ(enumFromRaw<MapSkin::Part>("thigh-left"), MapSkin::Part::thighLeft);
  EXPECT_EQ(enumFromRaw<MapSkin::Part>("thighLeft"), std::nullopt);
  EXPECT_EQ(enumFromRaw<MapSkin::Hides>("Rider"), std::nullopt);
  EXPECT_EQ(rawValue(MapSkin::Piece::shinRight), "shin-right");
}

TEST(MapSkin, CoveredPieces) {
  using Part = MapSkin::Part;
  using Piece = MapSkin::Piece;
  const auto all = allCases<Part>();
  EXPECT_EQ(MapSkin::covers({all.begin(), all.end()}),
            (std::set<Piece>{Piece::body, Piece::thighLeft, Piece::thighRight, Piece::shinLeft, Piece::shinRight}));
  EXPECT_EQ(MapSkin::covers({Part::torso, Part::shoulderLeft, Part::shoulderRight, Part::forearmLeft, Part::forearmRight}),
            std::set<Piece>{});
  EXPECT_EQ(MapSkin::covers({Part::thighLeft, Part::shinRight}), (std::set<Piece>{Piece::thighLeft, Piece::shinRight}));
  EXPECT_EQ(MapSkin::covers(MapSkin::bodyParts()), std::set<Piece>{Piece::body});
}

TEST(MapSkin, NameColour) {
  struct Case {
    std::uint32_t color;
    std::optional<std::uint32_t> accent;
    std::uint32_t expected;
  };
  const std::vector<Case> cases{
      {0x000000, 0xFFFFFF, 0xFFFFFF},  // dark jersey: named in its lighter accent
      {0xFFFFFF, 0x000000, 0xFFFFFF},  // light jersey keeps its colour
      {0x000000, std::nullopt, 0x000000},
      {0x404040, 0x404040, 0x404040},  // an accent of equal luminance does not win
      {0x6D6D6D, 0xFFFFFF, 0xFFFFFF},  // luminance 109: still dark
      {0x6F6F6F, 0xFFFFFF, 0x6F6F6F},  // luminance 111: light enough
  };
  for (const Case& c : cases) {
    const MapSkin skin{.id = "s", .name = "S", .color = c.color, .accent = c.accent};
    EXPECT_EQ(skin.nameColour(), c.expected) << std::hex << c.color;
  }
}

TEST(MapSkin, EqualityAndHashCoverAttachAndHides) {
  const MapSkin base{.id = "team", .name = "Team", .color = 0x112233};
  const std::hash<MapSkin> hash;
  MapSkin attached = base;
  attached.attach[MapSkin::Part::helmet] = "cap";
  MapSkin hidden = base;
  hidden.hides = MapSkin::Hides::rider;
  MapSkin patterned = base;
  patterned.pattern = JerseyPattern::polka();
  for (const MapSkin* other : {&attached, &hidden, &patterned}) {
    EXPECT_NE(*other, base);
    EXPECT_NE(hash(*other), hash(base));
  }
}

// MARK: MapCastRider and personas

TEST(MapCastRider, FileWordsAndConstants) {
  const auto& words = MapCastRider::specialties();
  EXPECT_EQ(words.size(), 8u);
  EXPECT_EQ(words.at("all-rounder"), Specialty::allRounder);
  EXPECT_EQ(words.at("time-trialist"), Specialty::timeTrialist);
  EXPECT_FALSE(words.contains("allRounder"));
  EXPECT_EQ(MapCastRider::events().size(), 20u);
  EXPECT_EQ(MapCastRider::events().front(), "warmup");
  EXPECT_EQ(MapCastRider::events().back(), "idle");
  EXPECT_EQ(MapCastRider::placeholders(), (std::vector<std::string>{"user", "gap", "grade", "len", "cad", "left"}));
  EXPECT_TRUE(MapCastRider::rudeEmoji().contains(U'\U0001F595'));
}

TEST(MapCastRider, DefaultsAndHash) {
  const MapCastRider rider{.id = "ana", .name = "Ana", .emoji = "\U0001F6B4"};
  EXPECT_EQ(rider.strength, 1.0);
  EXPECT_EQ(rider.aggression, 0.5);
  EXPECT_EQ(rider.chattiness, 0.5);
  MapCastRider chatty = rider;
  chatty.lines["start"] = {"Go {user}!"};
  EXPECT_NE(chatty, rider);
  EXPECT_NE(std::hash<MapCastRider>{}(chatty), std::hash<MapCastRider>{}(rider));
  MapCastRider other = rider;
  other.personality = Personality::coach;
  EXPECT_NE(std::hash<MapCastRider>{}(other), std::hash<MapCastRider>{}(rider));
}

TEST(Persona, RawValuesAreCaseNames) {
  EXPECT_EQ(enumFromRaw<Specialty>("allRounder"), Specialty::allRounder);
  EXPECT_EQ(enumFromRaw<Specialty>("All-rounder"), std::nullopt);
  EXPECT_EQ(enumFromRaw<Specialty>("Climber"), std::nullopt);
  EXPECT_EQ(enumFromRaw<Personality>("philosopher"), Personality::philosopher);
  EXPECT_EQ(enumFromRaw<Personality>("Hype"), std::nullopt);
  EXPECT_EQ(rawValue(Personality::hype), "hype");
  EXPECT_EQ(symbol(Specialty::breakaway), "figure.run");
}

class PersonaTexts : public testing::LocalizedTextsTest {};

TEST_F(PersonaTexts, TitlesAndStrengthsAreLookedUp) {
  expectTexts({
      {[] { return title(Specialty::allRounder); }, "All-rounder"},
      {[] { return title(Specialty::breakaway); }, "Breakaway artist"},
      {[] { return strength(Specialty::diesel); }, "Slow to start, strongest late on"},
      {[] { return title(Personality::hype); }, "Show-off"},
      {[] { return std::string(promptDescription(Personality::deadpan)); },
       "a robot with dry, literal, statistical humour and no visible emotion", false},
  });
}

// MARK: MapTheme

TEST(MapTheme, SingleTimeAndWeather) {
  MapTheme theme;
  EXPECT_EQ(theme.time(), std::nullopt);
  EXPECT_FALSE(theme.fixesTime());
  theme.setTime(TimeOfDay::sunset);
  EXPECT_EQ(theme.timesOfDay, std::vector<TimeOfDay>{TimeOfDay::sunset});
  EXPECT_TRUE(theme.fixesTime());
  theme.timesOfDay.push_back(TimeOfDay::night);
  EXPECT_EQ(theme.time(), std::nullopt);
  theme.setTime(std::nullopt);
  EXPECT_TRUE(theme.timesOfDay.empty());

  theme.setWeather(Weather::rain);
  EXPECT_EQ(theme.weather(), Weather::rain);
  theme.setWeather(std::nullopt);
  EXPECT_TRUE(theme.weathers.empty());
}

TEST(MapTheme, EqualityAndHashFollowOrder) {
  const MapTheme dayNight{.timesOfDay = {TimeOfDay::day, TimeOfDay::night}};
  const MapTheme nightDay{.timesOfDay = {TimeOfDay::night, TimeOfDay::day}};
  EXPECT_NE(dayNight, nightDay);
  EXPECT_NE(std::hash<MapTheme>{}(dayNight), std::hash<MapTheme>{}(nightDay));
  // A time in one list and a weather in the other are told apart.
  EXPECT_NE(std::hash<MapTheme>{}(MapTheme{.timesOfDay = {TimeOfDay::day}}),
            std::hash<MapTheme>{}(MapTheme{.weathers = {Weather::clear}}));
}

}  // namespace
}  // namespace rivok
