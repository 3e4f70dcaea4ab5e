#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "RivokCore/Bots/BotCast.hpp"
#include "RivokCore/Bots/BotNames.hpp"
#include "RivokCore/Bots/BotProfile.hpp"
#include "RivokCore/Bots/BotTraits.hpp"
#include "RivokCore/Text/FlagChoice.hpp"
#include "RivokCore/Text/NameRules.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"

namespace rivok {
namespace {

std::vector<double> traitValues(const BotTraits& t) {
  return {t.aggression, t.patience, t.nerve, t.workRate, t.grudge, t.craft};
}

// ---- traits ----

TEST(BotTraits, FromDigitStrings) {
  const double f = 5.0 / 9;
  struct Case {
    const char* name;
    std::string digits;
    std::vector<double> want;
  };
  const std::vector<Case> cases{
      {"zeros", "000000", {0, 0, 0, 0, 0, 0}},
      {"nines", "999999", {1, 1, 1, 1, 1, 1}},
      {"one digit", "5", {f, 0.5, 0.5, 0.5, 0.5, 0.5}},
      {"empty", "", {0.5, 0.5, 0.5, 0.5, 0.5, 0.5}},
      {"no digits", "abc", {0.5, 0.5, 0.5, 0.5, 0.5, 0.5}},
      {"first six only", "12345678", {1.0 / 9, 2.0 / 9, 3.0 / 9, 4.0 / 9, f, 6.0 / 9}},
      {"letters between", "9a0-9 0x9", {1, 0, 1, 0, 1, 0.5}},
      // Arabic-Indic three and a Devanagari seven are digits too.
      {"other scripts", "\u0663\u096D", {3.0 / 9, 7.0 / 9, 0.5, 0.5, 0.5, 0.5}},
      // Roman numeral twelve is a whole number above 9; a half is not whole;
      // a digit with a combining mark is not one code point.
      {"large, fraction, mark", "\u216B\u00BD5\u03014", {1, 4.0 / 9, 0.5, 0.5, 0.5, 0.5}},
  };
  for (const Case& c : cases) EXPECT_EQ(traitValues(BotTraits(c.digits)), c.want) << c.name;
}

TEST(BotTraits, ArchetypeRulesInOrder) {
  EXPECT_EQ(BotTraits("555555").archetype(), BotArchetype::opportunist);
  struct Case {
    BotTraits traits;
    BotArchetype want;
  };
  const std::vector<Case> cases{
      {{0.65, 0.39, 0.5, 0.5, 0.5, 0.5}, BotArchetype::terrier},
      {{0.65, 0.4, 0.5, 0.5, 0.5, 0.5}, BotArchetype::opportunist},
      {{0.5, 0.5, 0.7, 0.5, 0.5, 0.44}, BotArchetype::gambler},
      {{0.1, 0.5, 0.5, 0.2, 0.5, 0.7}, BotArchetype::wheelSucker},  // before metronome
      {{0.1, 0.5, 0.5, 0.5, 0.5, 0.5}, BotArchetype::metronome},
      {{0.4, 0.5, 0.5, 0.75, 0.5, 0.5}, BotArchetype::workhorse},
      {{0.5, 0.75, 0.55, 0.5, 0.5, 0.5}, BotArchetype::diesel},
      {{0.5, 0.6, 0.5, 0.4, 0.0, 0.7}, BotArchetype::schemer},
  };
  for (const Case& c : cases) EXPECT_EQ(c.traits.archetype(), c.want) << rawValue(c.want);
  BotTraits nan(0.5, 0.5, 0.5, 0.5, 0.5, 0.5);
  nan.aggression = std::nan("");
  EXPECT_EQ(nan.archetype(), BotArchetype::opportunist);
}

TEST(BotTraits, SeededDrawIsPinnedAndBounded) {
  Data counting(32);
  for (std::size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<std::uint8_t>(i);
  const Data repeated(32, 0xAB);
  // Pinned from an independent evaluation of the rule.
  EXPECT_EQ(traitValues(BotTraits::seeded(counting, BotStyle::climber)),
            (std::vector<double>{0x1.786b324f312a4p-1, 0x1.e06be658ea766p-2, 0x1.cfc1665f691b3p-1,
                                 0x1.6e86201755348p-2, 0x1.56efa17ce390ap-1, 0x1.3abd7c0365422p-1}));
  EXPECT_EQ(
      traitValues(BotTraits::seeded(counting, BotStyle::pace)),
      (std::vector<double>{0, 0.98, 0x1.5a71664b6e867p-3, 0.98, 0x1.d4ec867dbb9aep-2, 0x1.8a22d4b016c3dp-1}));
  EXPECT_EQ(traitValues(BotTraits::seeded(repeated, BotStyle::climber)),
            (std::vector<double>{0x1.1afb9dff9ad10p-1, 0x1.b49c95af6fccap-2, 0x1.d998b0ba38378p-2,
                                 0x1.7582b5e29697bp-2, 0x1.3f878b4434a86p-1, 0x1.2c368e4dc92c2p-2}));
  EXPECT_EQ(traitValues(BotTraits::seeded(repeated, BotStyle::pace)),
            (std::vector<double>{0, 0.98, 0x1.02d2c4f87932fp-3, 0x1.8665f1f6b5b56p-1, 0x1.dbe91c48fcfe1p-2,
                                 0x1.72babe7767db8p-1}));

  for (int k = 0; k < 200; ++k) {
    const Data key(32, static_cast<std::uint8_t>(k));
    const BotTraits pace = BotTraits::seeded(key, BotStyle::pace);
    EXPECT_EQ(pace.aggression, 0);
    EXPECT_GE(pace.patience, 0.65);
    for (double v : traitValues(BotTraits::seeded(key, BotStyle::puncheur))) {
      EXPECT_GE(v, 0.02);
      EXPECT_LE(v, 0.98);
    }
  }
}

TEST(BotTraits, CodedFormKeepsWhatItReads) {
  const BotTraits traits("123456");
  EXPECT_EQ(BotTraits::fromJson(traits.toJson()), traits);
  Json wild = traits.toJson();
  wild["aggression"] = 1.5;
  wild["extra"] = "ignored";
  EXPECT_EQ(BotTraits::fromJson(wild).aggression, 1.5);
  EXPECT_EQ(BotTraits(1.5, -1, 0.5, 0.5, 0.5, 0.5).aggression, 1);
  Json missing = traits.toJson();
  missing.erase("craft");
  EXPECT_THROW(BotTraits::fromJson(missing), RecordError);
  Json text = traits.toJson();
  text["nerve"] = "0.5";
  EXPECT_THROW(BotTraits::fromJson(text), RecordError);

  const auto bars = traits.bars();
  ASSERT_EQ(bars.size(), 6u);
  EXPECT_EQ(bars[3].first, "Work rate");
  EXPECT_EQ(bars[5].first, "Race craft");
  EXPECT_EQ(bars[5].second, traits.craft);
  EXPECT_EQ(std::hash<BotTraits>{}(BotTraits(0, 0, 0, 0, 0, 0)),
            std::hash<BotTraits>{}(BotTraits::unchecked(-0.0, 0, 0, 0, 0, 0)));
}

// ---- flags and names ----

TEST(FlagChoice, OrderLookupsAndEmoji) {
  const auto& all = FlagChoice::all();
  ASSERT_GT(all.size(), 200u);
  EXPECT_EQ(all[0].code, "");
  EXPECT_EQ(all[3].code, "WHITE");
  EXPECT_EQ(all[4].code, "GB-ENG");
  EXPECT_EQ(all[6].code, "GB-WLS");
  EXPECT_EQ(all[7].name, "Afghanistan");
  // Regions sort by their English names.
  for (std::size_t i = 8; i < all.size(); ++i) EXPECT_LE(all[i - 1].name, all[i].name) << all[i].code;
  EXPECT_EQ(FlagChoice::find("FR").name, "France");
  EXPECT_EQ(FlagChoice::find("FR").emoji, "\U0001F1EB\U0001F1F7");
  EXPECT_EQ(FlagChoice::find("nope").code, "");
  EXPECT_EQ(FlagChoice::emojiOf("ZZ"), "\U0001F1FF\U0001F1FF");
  EXPECT_EQ(FlagChoice::emojiOf("ZZZ"), "\U0001F6B2");
  EXPECT_EQ(FlagChoice::emojiFor("gb"), "\U0001F1EC\U0001F1E7");
  EXPECT_EQ(FlagChoice::emojiFor("G1"), "\U0001F1EC");
  EXPECT_EQ(FlagChoice::find("GB-SCT").title(), "Scotland");
  std::set<std::string> emoji;
  for (const FlagChoice& flag : all) EXPECT_TRUE(emoji.insert(flag.emoji).second) << flag.code;
}

TEST(BotNames, NamesFlagsAndGenders) {
  EXPECT_EQ(BotNames::name(""), " Bot");
  EXPECT_EQ(BotNames::name("Ava"), "Ava Bot");
  EXPECT_EQ(BotNames::womens().size(), 32u);
  EXPECT_EQ(BotNames::mens().size(), 31u);
  BotProfile french;
  french.emoji = FlagChoice::find("FR").emoji;
  EXPECT_EQ(BotNames::flagCode(french), "FR");
  french.emoji = "\U0001F600";
  EXPECT_EQ(BotNames::flagCode(french), "CHEQUERED");

  EXPECT_EQ(BotNames::gender("Quinn Bot"), RiderGender::woman);  // the cast member quinn
  EXPECT_EQ(BotNames::gender("Femi Bot"), std::nullopt);
  EXPECT_EQ(BotNames::gender("Ava Bot 2"), RiderGender::woman);
  EXPECT_EQ(BotNames::gender("Nils Bot"), RiderGender::man);
  EXPECT_EQ(BotNames::gender(""), std::nullopt);
  const BotProfile& persona = BotProfile::roster().front();
  EXPECT_EQ(BotNames::gender(persona.short_ + " Somebody"), persona.gender());
}

TEST(BotNames, NextPrefersTheCastThenMadeUpNames) {
  const auto first = BotNames::next(BotStyle::sprinter, RiderGender::woman, {});
  ASSERT_TRUE(first.cast.has_value());
  const auto member = BotCast::find(*first.cast);
  ASSERT_TRUE(member.has_value());
  EXPECT_EQ(member->style, BotStyle::sprinter);
  EXPECT_EQ(member->gender, RiderGender::woman);
  EXPECT_EQ(first.name, member->name());
  EXPECT_EQ(first.flag, member->flag);
  EXPECT_EQ(first.profile, member->profile);

  std::set<std::string> taken;
  for (const CastMember& m : BotCast::all()) taken.insert(m.name());
  // Past the cast, made-up names skip every cast name: Xena is the first
  // woman's name without a member.
  const auto made = BotNames::next(BotStyle::sprinter, RiderGender::woman, taken);
  EXPECT_EQ(made, (BotNames::Pick{"Xena Bot", "SI", std::nullopt, std::nullopt}));
  // A pace bot never takes a member, even a free one.
  EXPECT_EQ(BotNames::next(BotStyle::pace, std::nullopt, {}).name, "Xena Bot");

  for (std::string_view name : BotNames::first) taken.insert(BotNames::name(name));
  const auto second = BotNames::next(BotStyle::sprinter, RiderGender::woman, taken);
  EXPECT_EQ(second, (BotNames::Pick{"Ava Bot 2", "GB-SCT", std::nullopt, std::nullopt}));
  EXPECT_TRUE(NameRules::isAcceptable(second.name));
  const auto anyone = BotNames::next(BotStyle::rouleur, std::nullopt, taken);
  EXPECT_EQ(anyone.name, "Ava Bot 2");
  EXPECT_EQ(BotNames::next(BotStyle::rouleur, RiderGender::man, taken).name, "Ben Bot 2");
}

// ---- the cast ----

TEST(BotCast, MembersInOrder) {
  const auto& all = BotCast::all();
  ASSERT_EQ(all.size(), 64u);
  EXPECT_EQ(all.front().id, "viri");
  EXPECT_EQ(all[12].id, "sara");
  EXPECT_EQ(all.back().id, "dora");
  std::vector<std::string> flags;
  for (std::size_t i = 0; i < 12; ++i) flags.push_back(all[i].flag);
  EXPECT_EQ(flags, (std::vector<std::string>{"CH", "NO", "IT", "FR", "GB", "DE", "GB", "NL", "GB", "JP",
                                             "GB-SCT", "PT"}));
  const std::vector<BotArchetype> personaArchetypes{
      BotArchetype::opportunist, BotArchetype::workhorse,   BotArchetype::wheelSucker, BotArchetype::schemer,
      BotArchetype::diesel,      BotArchetype::metronome,   BotArchetype::opportunist, BotArchetype::terrier,
      BotArchetype::workhorse,   BotArchetype::opportunist, BotArchetype::terrier,     BotArchetype::gambler};
  for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(all[i].archetype(), personaArchetypes[i]) << all[i].id;
}

TEST(BotCast, EveryNamedRowMakesItsArchetype) {
  const std::vector<std::pair<std::string, BotArchetype>> rows{
      {"sara", BotArchetype::opportunist},  {"rosa", BotArchetype::opportunist},
      {"lena", BotArchetype::opportunist},  {"hugo", BotArchetype::opportunist},
      {"omar", BotArchetype::workhorse},    {"otto", BotArchetype::opportunist},
      {"zac", BotArchetype::wheelSucker},   {"rhys", BotArchetype::opportunist},
      {"max", BotArchetype::opportunist},   {"joel", BotArchetype::workhorse},
      {"noor", BotArchetype::opportunist},  {"quinn", BotArchetype::opportunist},
      {"kai", BotArchetype::gambler},       {"uma", BotArchetype::metronome},
      {"iris", BotArchetype::opportunist},  {"bea", BotArchetype::terrier},
      {"milo", BotArchetype::metronome},    {"nia", BotArchetype::workhorse},
      {"jack", BotArchetype::opportunist},  {"dan", BotArchetype::opportunist},
      {"ava", BotArchetype::opportunist},   {"lia", BotArchetype::workhorse},
      {"vera", BotArchetype::opportunist},  {"gina", BotArchetype::metronome},
      {"yara", BotArchetype::workhorse},    {"bram", BotArchetype::wheelSucker},
      {"theo", BotArchetype::wheelSucker},  {"emil", BotArchetype::opportunist},
      {"eva", BotArchetype::opportunist},   {"tara", BotArchetype::schemer},
      {"ida", BotArchetype::opportunist},   {"cleo", BotArchetype::metronome},
      {"cai", BotArchetype::gambler},       {"vik", BotArchetype::opportunist},
      {"wes", BotArchetype::metronome},     {"elin", BotArchetype::schemer},
      {"sam", BotArchetype::opportunist},   {"hans", BotArchetype::opportunist},
      {"ugo", BotArchetype::workhorse},     {"zoe", BotArchetype::metronome},
      {"ben", BotArchetype::terrier},       {"kofi", BotArchetype::opportunist},
      {"jonas", BotArchetype::opportunist}, {"pia", BotArchetype::opportunist},
      {"pablo", BotArchetype::metronome},   {"greta", BotArchetype::opportunist},
      {"luca", BotArchetype::opportunist},  {"finn", BotArchetype::opportunist},
      {"dani", BotArchetype::diesel},       {"aled", BotArchetype::metronome},
      {"sol", BotArchetype::gambler},       {"dora", BotArchetype::opportunist},
  };
  ASSERT_EQ(rows.size(), 52u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const CastMember& member = BotCast::all()[12 + i];
    EXPECT_EQ(member.id, rows[i].first);
    EXPECT_EQ(member.archetype(), rows[i].second) << member.id;
    EXPECT_EQ(member.personality, static_cast<Personality>(i % 8)) << member.id;
  }
}

TEST(BotCast, LookupsAndMembers) {
  const auto sara = BotCast::find("sara");
  ASSERT_TRUE(sara.has_value());
  EXPECT_EQ(sara->flag, "AU");
  EXPECT_EQ(sara->gender, RiderGender::woman);
  EXPECT_EQ(sara->style, BotStyle::climber);
  EXPECT_EQ(sara->traits, BotTraits("657115"));
  EXPECT_EQ(sara->personality, Personality::roaster);
  EXPECT_EQ(sara->first, "Sara");
  EXPECT_FALSE(BotCast::find("Sara"));
  EXPECT_EQ(BotCast::findByName("Sara Bot"), sara);

  EXPECT_EQ(BotCast::findByName("Viri Bot")->id, "viri");
  EXPECT_FALSE(BotCast::findByName("Viri"));
  EXPECT_FALSE(BotCast::findByName(BotProfile::find("viri")->name));

  const auto hal = BotCast::find("hal");
  EXPECT_EQ(hal->flag, "GB-SCT");
  EXPECT_EQ(hal->style, BotStyle::rouleur);
  EXPECT_FALSE(BotCast::find("unit7")->gender.has_value());
}

TEST(BotCast, VoicesAndTraitsOfAnyBot) {
  const auto varav = BotCast::find("varav");
  const BotProfile voice = varav->voice();
  EXPECT_EQ(voice, *BotProfile::find("varav"));
  EXPECT_EQ(voice.kokoroVoice, "am_michael");

  const BotProfile made = BotCast::find("sara")->voice();
  EXPECT_EQ(made.id, "cast-sara");
  EXPECT_EQ(made.name, "Sara Bot");
  EXPECT_EQ(made.emoji, "");
  EXPECT_EQ(made.kokoroVoice, "af_heart");
  EXPECT_EQ(made.specialty, Specialty::climber);
  EXPECT_FLOAT_EQ(made.kokoroSpeed, static_cast<float>(6.0 / 9) * 0.16f + 0.92f);
  EXPECT_EQ(BotCast::find("hugo")->kokoroVoice(), "am_eric");

  CastMember pacer = *BotCast::find("hugo");
  pacer.style = BotStyle::pace;
  EXPECT_EQ(pacer.voice().specialty, Specialty::rouleur);

  const Data key(32, 7);
  EXPECT_EQ(BotCast::traits("hugo", key, BotStyle::pace), BotTraits("446224"));
  EXPECT_EQ(BotCast::traits("nobody", key, BotStyle::climber), BotTraits::seeded(key, BotStyle::climber));
  EXPECT_EQ(BotCast::traits(std::nullopt, key, BotStyle::climber), BotTraits::seeded(key, BotStyle::climber));
}

}  // namespace
}  // namespace rivok
