#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "RivokCore/Bots/BotProfile.hpp"
#include "RivokCore/Maps/MapCastRider.hpp"
#include "RivokCore/Maps/MapSkin.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"

namespace rivok {
namespace {

MapCastRider castBotRider(const std::string& id, Personality personality = Personality::coach,
                          std::optional<std::string> skin = std::nullopt) {
  MapCastRider rider;
  rider.id = id;
  rider.name = "Rider " + id;
  rider.emoji = "\U0001F6B4";
  rider.skin = std::move(skin);
  rider.specialty = Specialty::puncheur;
  rider.personality = personality;
  rider.strength = 1.1;
  rider.aggression = 0.3;
  rider.chattiness = 0.9;
  rider.bio = "Likes hills.";
  rider.lines = {{"start", {"Go, {user}!"}}};
  return rider;
}

MapSkin darkSkin(const std::string& id, std::uint32_t colour) {
  MapSkin skin;
  skin.id = id;
  skin.name = "Dark";
  skin.color = colour;
  skin.accent = 0xFFE45E;
  skin.pattern = JerseyPattern::stripes();
  skin.jerseyTexture = "kit.png";
  skin.attach = {{MapSkin::Part::helmet, "cap"}};
  skin.hides = MapSkin::Hides::rider;
  return skin;
}

std::vector<std::string> botIDs(const std::vector<BotProfile>& bots) {
  std::vector<std::string> ids;
  for (const BotProfile& bot : bots) ids.push_back(bot.id);
  return ids;
}

TEST(CastBots, HowManyAndWhich) {
  RouteDesign design;
  EXPECT_TRUE(design.castBots(3).empty());
  for (const char* id : {"a1", "b2", "c3", "d4", "e5"}) design.cast.push_back(castBotRider(id));
  EXPECT_EQ(botIDs(design.castBots(3)), (std::vector<std::string>{"cast-a1", "cast-b2", "cast-c3"}));
  EXPECT_EQ(design.castBots(8).size(), 5u);
  EXPECT_TRUE(design.castBots(0).empty());
  EXPECT_TRUE(design.castBots(-2).empty());
  EXPECT_EQ(design.castBots(5), design.castBots(5));  // nothing random

  EXPECT_FALSE(design.ridersKeepKit());
  RouteDesign skinsOnly;
  skinsOnly.skins.push_back(darkSkin("team", 0x101010));
  EXPECT_TRUE(skinsOnly.ridersKeepKit());
}

TEST(CastBots, PersonaFields) {
  const MapCastRider rider = castBotRider("anna", Personality::friendly);
  const BotProfile bot = rider.bot(nullptr, 0);
  // The first roster persona of the same personality lends its voices.
  const std::vector<BotProfile>& roster = BotProfile::roster();
  const BotProfile& voices = *std::find_if(roster.begin(), roster.end(), [](const BotProfile& p) {
    return p.personality == Personality::friendly;
  });
  BotProfile expected;
  expected.id = "cast-anna";
  expected.name = expected.short_ = "Rider anna";
  expected.emoji = "\U0001F6B4";
  expected.colorHex = 0x22E4FF;
  expected.specialty = Specialty::puncheur;
  expected.personality = Personality::friendly;
  expected.bio = "Likes hills.";
  expected.strength = 1.1;
  expected.aggression = 0.3;
  expected.chattiness = 0.9;
  expected.voiceLanguage = voices.voiceLanguage;
  expected.voicePitch = voices.voicePitch;
  expected.voiceRate = voices.voiceRate;
  expected.preferredVoices = voices.preferredVoices;
  expected.elevenVoice = voices.elevenVoice;
  expected.openAIVoice = voices.openAIVoice;
  expected.openAIStyle = voices.openAIStyle;
  expected.kokoroVoice = voices.kokoroVoice;
  expected.kokoroSpeed = voices.kokoroSpeed;
  expected.lines = rider.lines;
  EXPECT_EQ(bot, expected);

  EXPECT_EQ(rider.bot(nullptr, 16).colorHex, 0x22E4FFu);
  EXPECT_EQ(rider.bot(nullptr, 6).colorHex, 0xFFFFFFu);

  // A personality no persona has borrows the first persona's voices.
  std::vector<BotProfile> small{roster[0], roster[1]};
  small[0].personality = Personality::hype;
  small[1].personality = Personality::coach;
  small[1].voiceLanguage = "xx-YY";
  const BotProfile fallback = castBotRider("bo", Personality::philosopher).bot(nullptr, 0, small);
  EXPECT_EQ(fallback.voiceLanguage, roster[0].voiceLanguage);
  EXPECT_EQ(castBotRider("bo", Personality::coach).bot(nullptr, 0, small).voiceLanguage, "xx-YY");
}

TEST(CastBots, SkinsDressTheBots) {
  RouteDesign design;
  design.skins = {darkSkin("team", 0x101010), darkSkin("team", 0xEEEEEE), darkSkin("other", 0x202020)};
  design.cast = {castBotRider("anna", Personality::coach, "team"),
                 castBotRider("bo", Personality::coach, "missing"), castBotRider("cy")};
  const std::vector<BotProfile> bots = design.castBots(3);
  ASSERT_EQ(bots.size(), 3u);

  // The first skin named "team" wins; a dark jersey is named in its lighter accent.
  const BotProfile& anna = bots[0];
  EXPECT_EQ(anna.colorHex, 0xFFE45Eu);
  EXPECT_EQ(anna.pattern, JerseyPattern::stripes());
  ASSERT_TRUE(anna.kit);
  EXPECT_EQ(*anna.kit, design.skins[0].kit());
  EXPECT_EQ(anna.kit->pattern, JerseyPattern::stripes());
  EXPECT_EQ(anna.jerseyTexture, "kit.png");
  EXPECT_EQ(anna.attach, design.skins[0].attach);
  EXPECT_EQ(anna.hides, MapSkin::Hides::rider);

  // A skin name that matches no skin: plain, no kit, nothing attached.
  for (const BotProfile* plain : {&bots[1], &bots[2]}) {
    EXPECT_EQ(plain->pattern, JerseyPattern::solid());
    EXPECT_EQ(plain->kit, std::nullopt);
    EXPECT_EQ(plain->jerseyTexture, std::nullopt);
    EXPECT_TRUE(plain->attach.empty());
    EXPECT_EQ(plain->hides, std::nullopt);
  }
  EXPECT_EQ(bots[1].colorHex, botColours[1]);
  EXPECT_EQ(bots[2].colorHex, botColours[2]);
}

}  // namespace
}  // namespace rivok
