#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RivokCore/Bots/BotProfile.hpp"
#include "RivokCore/Kit/JerseyCatalogue.hpp"
#include "RivokCore/Settings/RideSetup.hpp"
#include "RivokPlatform/Locale/IcuLocale.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"
#include "Support/LocalizedTexts.hpp"

namespace rivok {
namespace {

// MARK: Personas

TEST(BotProfile, RosterOrderAndLookups) {
  std::vector<std::string> ids;
  for (const BotProfile& p : BotProfile::roster()) ids.push_back(p.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"viri", "sven", "varav", "camille", "gus", "unit7", "nadia",
                                           "lotte", "dex", "yuki", "hal", "ines"}));
  EXPECT_EQ(&BotProfile::roster(), &BotProfile::roster());

  EXPECT_EQ(BotProfile::find("viri")->name, "Viri Kessel");
  for (const char* missing : {"Viri", " viri", "", "viri "})
    EXPECT_EQ(BotProfile::find(missing), std::nullopt);

  const BotProfile dex = *BotProfile::find("dex");
  EXPECT_EQ(dex.team, "Turbo");
  EXPECT_EQ(dex.leadsOut, "varav");
  EXPECT_EQ(BotProfile::find("varav")->team, "Turbo");
  EXPECT_EQ(BotProfile::find("varav")->leadsOut, std::nullopt);
  EXPECT_EQ(BotProfile::find("unit7")->specialty, Specialty::timeTrialist);
  EXPECT_EQ(BotProfile::find("unit7")->preferredVoices.size(), 3u);
  EXPECT_FLOAT_EQ(BotProfile::find("lotte")->kokoroSpeed, 1.12f);
  EXPECT_EQ(BotProfile::find("gus")->signature.size(), 6u);
  EXPECT_EQ(BotProfile::find("camille")->signature.back(),
            "In Annecy we say: the lake is flat, the mountains are not. Train for both.");
}

TEST(BotProfile, FlagsAreCountryEmoji) {
  const std::vector<std::pair<std::string, std::u32string>> flags{
      {"viri", U"\U0001F1E8\U0001F1ED"},
      {"sven", U"\U0001F1F3\U0001F1F4"},
      {"varav", U"\U0001F1EE\U0001F1F9"},
      {"camille", U"\U0001F1EB\U0001F1F7"},
      {"gus", U"\U0001F1EC\U0001F1E7"},
      {"unit7", U"\U0001F1E9\U0001F1EA"},
      {"lotte", U"\U0001F1F3\U0001F1F1"},
      {"yuki", U"\U0001F1EF\U0001F1F5"},
      {"ines", U"\U0001F1F5\U0001F1F9"},
      {"hal", U"\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F"}};
  for (const auto& [id, flag] : flags) {
    const std::string emoji = BotProfile::find(id)->emoji;
    EXPECT_EQ(decodeUtf8Lenient(emoji), flag) << id;
    EXPECT_EQ(graphemeCount(emoji), 1u) << id;
  }
}

TEST(BotProfile, Genders) {
  EXPECT_EQ(BotProfile::genders().size(), 11u);
  EXPECT_EQ(BotProfile::find("unit7")->gender(), std::nullopt);
  EXPECT_EQ(BotProfile::find("hal")->gender(), RiderGender::man);
  EXPECT_EQ(BotProfile::find("camille")->gender(), RiderGender::woman);
  BotProfile madeAtRunTime;
  madeAtRunTime.id = "sven";
  madeAtRunTime.name = "Another Sven";
  EXPECT_EQ(madeAtRunTime.gender(), RiderGender::man);
  madeAtRunTime.id = "stranger";
  EXPECT_EQ(madeAtRunTime.gender(), std::nullopt);
}

TEST(BotProfile, EqualityCoversEveryField) {
  const BotProfile viri = *BotProfile::find("viri");
  EXPECT_EQ(viri, *BotProfile::find("viri"));
  EXPECT_EQ(std::hash<BotProfile>{}(viri), std::hash<BotProfile>{}(*BotProfile::find("viri")));
  const std::vector<std::function<void(BotProfile&)>> changes{
      [](BotProfile& p) { p.signature.push_back("One more."); },
      [](BotProfile& p) { p.kokoroSpeed = 1.06f; },
      [](BotProfile& p) { p.voiceRate = 0.53f; },
      [](BotProfile& p) { p.kit = Kit(); },
      [](BotProfile& p) { p.attach[MapSkin::Part::helmet] = "crown"; },
      [](BotProfile& p) { p.hides = MapSkin::Hides::rider; },
      [](BotProfile& p) { p.lines["win"] = {"Ha!"}; },
      [](BotProfile& p) { p.openAIStyle.clear(); },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    BotProfile changed = viri;
    changes[i](changed);
    EXPECT_NE(changed, viri) << i;
    EXPECT_NE(std::hash<BotProfile>{}(changed), std::hash<BotProfile>{}(viri)) << i;
  }
}

TEST(BotProfile, MadeValuesStartFromTheDefaults) {
  const BotProfile made;
  EXPECT_EQ(made.elevenVoice, "George");
  EXPECT_EQ(made.openAIVoice, "alloy");
  EXPECT_EQ(made.openAIStyle, "");
  EXPECT_EQ(made.kokoroVoice, "af_heart");
  EXPECT_EQ(made.kokoroSpeed, 1.0f);
  EXPECT_EQ(made.pattern, JerseyPattern::solid());
  EXPECT_FALSE(made.team || made.leadsOut || made.kit || made.jerseyTexture || made.jerseyTint || made.hides);
  EXPECT_TRUE(made.lines.empty() && made.attach.empty());
}

TEST(BotProfile, EveryRosterPatternIsDrawnFromTheShippedCatalogue) {
  for (const BotProfile& p : BotProfile::roster()) {
    EXPECT_EQ(JerseyCatalogue::shared().drawn(p.pattern), p.pattern) << p.id;
    EXPECT_EQ(JerseyCatalogue().drawn(p.pattern), p.pattern) << p.id;
  }
}

// MARK: Difficulty

class DifficultyTexts : public testing::LocalizedTextsTest {};

TEST_F(DifficultyTexts, CasesScalesAndTexts) {
  const auto cases = allCases<Difficulty>();
  EXPECT_EQ(cases,
            (std::array{Difficulty::chill, Difficulty::matched, Difficulty::spicy, Difficulty::brutal}));
  EXPECT_EQ(scale(Difficulty::chill), 0.92);
  EXPECT_EQ(scale(Difficulty::matched), 0.98);
  EXPECT_EQ(scale(Difficulty::spicy), 1.03);
  EXPECT_EQ(scale(Difficulty::brutal), 1.08);
  EXPECT_EQ(id(Difficulty::spicy), "spicy");
  EXPECT_EQ(enumFromRaw<Difficulty>("Spicy"), std::nullopt);
  expectTexts({
      {[] { return title(Difficulty::brutal); }, "Brutal"},
      {[] { return blurb(Difficulty::chill); }, "They'll let you win if you ride the plan"},
      {[] { return blurb(Difficulty::matched); }, "Ride your targets for mid-pack; use Harder to win"},
  });
}

// MARK: Ride set-up

TEST(RideSetup, Defaults) {
  const RideSetup setup;
  EXPECT_EQ(setup.request.solo, SoloPlan());
  EXPECT_EQ(setup.request.type, CourseType::hilly);
  EXPECT_EQ(setup.request.seed, 7u);
  EXPECT_EQ(setup.request.mapID, "auto");
  EXPECT_EQ(setup.opponentIDs, RideSetup::everyone());
  EXPECT_EQ(setup.opponentIDs.size(), BotProfile::roster().size());
  EXPECT_EQ(setup.difficulty, Difficulty::matched);
  EXPECT_EQ(setup.scenery, SceneryChoice());
}

TEST(RideSetup, DecodeTable) {
  CourseRequest plain;
  plain.seed = 42;
  plain.durationMin = 60;
  CourseRequest withSolo = plain;
  withSolo.solo = SoloPlan();
  withSolo.solo->raceLaps = 5;
  CourseRequest plainGivenPlan = plain;
  plainGivenPlan.solo = SoloPlan();

  const auto setupWith = [](auto change) {
    RideSetup setup;
    change(setup);
    return setup;
  };
  struct Case {
    std::string what;
    Json stored;
    std::optional<RideSetup> expected;  // nothing: the decoding fails
  };
  const std::vector<Case> cases{
      {"empty", Json::object(), RideSetup()},
      {"nulls", parseJson(R"({"request": null, "opponentIDs": null, "difficulty": null, "scenery": null})"),
       RideSetup()},
      {"request without a plan", Json{{"request", plain.toJson()}},
       setupWith([&](RideSetup& s) { s.request = plainGivenPlan; })},
      {"request with a plan", Json{{"request", withSolo.toJson()}},
       setupWith([&](RideSetup& s) { s.request = withSolo; })},
      {"old default four", parseJson(R"({"opponentIDs": ["viri", "sven", "varav", "camille"]})"),
       RideSetup()},
      {"four in another order", parseJson(R"({"opponentIDs": ["sven", "viri", "varav", "camille"]})"),
       setupWith([](RideSetup& s) {
         s.opponentIDs = {"sven", "viri", "varav", "camille"};
       })},
      {"four and a fifth", parseJson(R"({"opponentIDs": ["viri", "sven", "varav", "camille", "gus"]})"),
       setupWith([](RideSetup& s) {
         s.opponentIDs = {"viri", "sven", "varav", "camille", "gus"};
       })},
      {"unknown ids kept", parseJson(R"({"opponentIDs": ["ghost"]})"),
       setupWith([](RideSetup& s) { s.opponentIDs = {"ghost"}; })},
      {"no opponents", parseJson(R"({"opponentIDs": []})"),
       setupWith([](RideSetup& s) { s.opponentIDs = {}; })},
      {"difficulty", parseJson(R"({"difficulty": "brutal"})"),
       setupWith([](RideSetup& s) { s.difficulty = Difficulty::brutal; })},
      {"unreadable scenery", parseJson(R"({"scenery": {"world": "moon"}, "difficulty": "chill"})"),
       setupWith([](RideSetup& s) { s.difficulty = Difficulty::chill; })},
      {"scenery of the wrong type", parseJson(R"({"scenery": 3})"), RideSetup()},
      {"unknown difficulty", parseJson(R"({"difficulty": "insane"})"), std::nullopt},
      {"difficulty of the wrong type", parseJson(R"({"difficulty": 2})"), std::nullopt},
      {"opponents not a list", parseJson(R"({"opponentIDs": "viri"})"), std::nullopt},
      {"opponents not texts", parseJson(R"({"opponentIDs": [1]})"), std::nullopt},
      {"request not an object", parseJson(R"({"request": 5})"), std::nullopt},
      {"request unreadable", parseJson(R"({"request": {"type": "bumpy"}})"), std::nullopt},
      {"not an object", parseJson("[]"), std::nullopt},
  };
  for (const Case& c : cases) {
    if (c.expected) {
      EXPECT_EQ(RideSetup::fromJson(c.stored), *c.expected) << c.what;
    } else {
      EXPECT_THROW(RideSetup::fromJson(c.stored), RecordError) << c.what;
    }
  }
}

TEST(RideSetup, RoundTrip) {
  RideSetup setup;
  EXPECT_EQ(RideSetup::fromJson(setup.toJson()), setup);
  const Json encoded = setup.toJson();
  std::vector<std::string> keys;
  for (const auto& [key, value] : encoded.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"request", "opponentIDs", "difficulty", "scenery"}));
  EXPECT_EQ(encoded["difficulty"], "matched");

  setup.opponentIDs = {"hal", "yuki"};
  setup.difficulty = Difficulty::spicy;
  setup.scenery.weather = WeatherChoice::rain;
  setup.request.mapID = "kestrel-vale";
  EXPECT_EQ(RideSetup::fromJson(setup.toJson()), setup);
}

}  // namespace
}  // namespace rivok
