#include "RivokCore/Text/NameRules.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "RivokCore/Text/MapText.hpp"
#include "Support/LocalizedTexts.hpp"

namespace rivok {
namespace {

using Problem = NameRules::Problem;

TEST(NameRules, TidyJoinsThePiecesBetweenWhiteSpace) {
  EXPECT_EQ(NameRules::tidy("  Mia\t  Park "), "Mia Park");
  EXPECT_EQ(NameRules::tidy("\u2003Mia\u00A0\u00A0Park\r\n"), "Mia Park");
  EXPECT_EQ(NameRules::tidy("Mia"), "Mia");
  EXPECT_EQ(NameRules::tidy(" \t\n"), "");
  // U+0600 joins the space after it into one character; the ends are still trimmed.
  EXPECT_EQ(NameRules::tidy("Mia \u0600 "), "Mia \u0600");
  EXPECT_EQ(NameRules::tidy("Mia\u0600\u2003"), "Mia\u0600");
}

TEST(NameRules, CheckRunsTheRulesInOrder) {
  struct Case {
    const char* name;
    std::optional<Problem> problem;
  };
  const Case cases[] = {
      // Lengths count characters after tidying.
      {" a ", Problem::tooShort},
      {"", Problem::tooShort},
      {"Al", std::nullopt},
      {"Abcdefghijklmnop", std::nullopt},
      {"Abcdefghijklmnopq", Problem::tooLong},
      {"Abcdefg     hijklmno", std::nullopt},
      {"\u00C9\u00E9\u00E8\u00EA\u00EB\u00E0\u00E2\u00E4\u00F4\u00F6\u00FB\u00FC\u00E7\u00EE\u00EF\u00FF", std::nullopt},
      // Characters: Latin letters, digits and a few marks only.
      {"Zo\u00EB O'Brien", std::nullopt},
      {"Zo\u00EB O\u2019Brien", std::nullopt},
      {"Jean-Luc St. Cyr", std::nullopt},
      {"\u0141ucja \u017Bak", std::nullopt},
      {"Zoe\u0308", Problem::characters},  // a separate accent
      {"Rider_1", Problem::characters},
      {"Ana\u00D72", Problem::characters},
      {"Ana\u00F7", Problem::characters},
      {"Mia \U0001F6B2", Problem::characters},
      {"\u0418\u0432\u0430\u043D", Problem::characters},
      {"a@b", Problem::characters},  // refused before the link test
      // Links and handles.
      {"Team.io", Problem::looksLikeLink},
      {"wwwrider", Problem::looksLikeLink},
      {"HTTP Rider", Problem::looksLikeLink},
      {"Mia.Co", Problem::looksLikeLink},
      // Digits.
      {"Rider 1234", std::nullopt},
      {"Rider 12345", Problem::tooManyDigits},
      {"1 2 3 4 5", Problem::tooManyDigits},
      // Reserved names, matched in normalised form.
      {"Admin", Problem::reserved},
      {"ADM1N", Problem::reserved},
      {"Moderat0r", Problem::reserved},
      {"Modd", Problem::reserved},
      {"M.o.d", Problem::reserved},
      {"Supp0rt", Problem::reserved},
      {"Staff", Problem::reserved},
      {"Team Official", Problem::reserved},
      {"Rivok Official", Problem::reserved},
      {"Rivokofficial Al", Problem::reserved},
      {"Systems", std::nullopt},
      {"Admin Mia", std::nullopt},
      {"Official Mia", std::nullopt},
      // Ordinary names and the places the word lists keep apart.
      {"York Road", std::nullopt},
      {"Scunthorpe", std::nullopt},
      {"Penistone", std::nullopt},
      {"The Therapist", std::nullopt},
      {"Grapefruit", std::nullopt},
      {"Classic", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NameRules::check(c.name), c.problem) << c.name;
    EXPECT_EQ(NameRules::isAcceptable(c.name), !c.problem.has_value()) << c.name;
  }
}

TEST(NameRules, CheckRefusesWhatTheWordFilterRefuses) {
  const std::string probe(MapText::nameRulesProbe);
  EXPECT_EQ(NameRules::check(probe), Problem::offensive);
  EXPECT_EQ(NameRules::check("Mia " + probe), Problem::offensive);
  // Space runs and capitals do not hide it.
  std::string shouted;
  for (char c : probe) shouted += static_cast<char>(c - 'a' + 'A');
  EXPECT_EQ(NameRules::check(shouted), Problem::offensive);
}

TEST(NameRules, NormaliseSqueezesToLowerCaseLetters) {
  const std::map<std::string, std::string> cases = {
      {"Sp33dy \u011Eonz\u00E1lez!!", "spedygonzalezi"},
      {"\uFF21\uFF24\uFF2D\uFF29\uFF2E", "admin"},  // fullwidth
      {"Aa-a  A", "a"},                            // dropped marks do not end a run
      {"0 1 3 4 5 7 8 @ $ ! | \u20AC", "oieastbasie"},
      {"2 6 9 _ ~", ""},
      {"\u00C9COLE", "ecole"},
      {"Stra\u00DFe", "strase"},
      {"\u00D8ster\u00F8", "ster"},  // ø has no decomposition: dropped
      {"\u0130zmir", "izmir"},
      {"", ""},
  };
  for (const auto& [text, squeezed] : cases) EXPECT_EQ(NameRules::normalise(text), squeezed) << text;
}

TEST(NameRules, OffensiveMatchesStemsAnywhereAndShortWordsWhole) {
  for (std::string_view stem : NameRules::offensiveStems) {
    const std::string squeezed = NameRules::normalise(stem);
    if (squeezed.size() < 3) {
      // Squeezed this short, a stem is a whole word: alone, not inside another.
      EXPECT_TRUE(NameRules::isOffensive("Mia " + std::string(stem))) << stem;
      EXPECT_TRUE(NameRules::isOffensive("Mia " + squeezed)) << stem;
      EXPECT_FALSE(NameRules::isOffensive("Mia " + squeezed + "o")) << stem;
      continue;
    }
    // Anywhere: inside a word, across a space, with look-alikes and doubled letters.
    const std::string split = std::string(stem.substr(0, 2)) + " " + std::string(stem.substr(2));
    EXPECT_TRUE(NameRules::isOffensive("Qu" + std::string(stem) + "ly")) << stem;
    EXPECT_TRUE(NameRules::isOffensive(split)) << stem;
    std::string disguised;
    for (char c : stem) disguised += c == 'o' ? std::string("0") : std::string(2, c);
    EXPECT_TRUE(NameRules::isOffensive(disguised)) << stem;
  }
  for (std::string_view word : NameRules::offensiveWords) {
    EXPECT_TRUE(NameRules::isOffensive("Mia " + std::string(word) + "!")) << word;
    EXPECT_FALSE(NameRules::isOffensive("Mia " + std::string(word) + "qu")) << word;
  }
}

TEST(NameRules, HarmlessWordsAreBlankedBeforeTheStemSearch) {
  for (std::string_view word : NameRules::harmlessWords) {
    EXPECT_FALSE(NameRules::isOffensive(word)) << word;
    EXPECT_FALSE(NameRules::isOffensive("Tour de " + std::string(word))) << word;
  }
  // The blank keeps letters either side of a harmless word from joining up:
  // a stem split around it is not found.
  const std::string probe(MapText::nameRulesProbe);
  const std::string harmless(NameRules::harmlessWords.front());
  EXPECT_FALSE(NameRules::isOffensive(probe.substr(0, 2) + " " + harmless + " " + probe.substr(2)));
  EXPECT_TRUE(NameRules::isOffensive(probe.substr(0, 2) + " " + probe.substr(2)));
}

using NameRulesTexts = ::rivok::testing::LocalizedTextsTest;

TEST_F(NameRulesTexts, ProblemMessagesAreLookedUp) {
  expectTexts({
      {[] { return NameRules::message(Problem::characters); },
       "Letters, numbers, spaces, hyphens, apostrophes and full stops only."},
      {[] { return NameRules::message(Problem::looksLikeLink); }, "No links or handles."},
      {[] { return NameRules::message(Problem::tooManyDigits); }, "No more than four digits."},
      {[] { return NameRules::message(Problem::reserved); }, "That name is reserved."},
      {[] { return NameRules::message(Problem::offensive); }, "Please choose a different name."},
  });
}

TEST_F(NameRulesTexts, LengthMessagesCarryTheLimits) {
  EXPECT_EQ(NameRules::message(Problem::tooShort), "At least 2 characters.");
  EXPECT_EQ(NameRules::message(Problem::tooLong), "16 characters at most.");
  Localizer::shared().setStrings(
      StringsTable(std::map<std::string, std::string>{{"At least %lld characters.", "Mindestens %lld Zeichen."},
                                                      {"%lld characters at most.", "H\u00F6chstens %lld Zeichen."}}),
      "de");
  Localizer::shared().setLanguage(*AppLanguage::named("de"));
  EXPECT_EQ(NameRules::message(Problem::tooShort), "Mindestens 2 Zeichen.");
  EXPECT_EQ(NameRules::message(Problem::tooLong), "H\u00F6chstens 16 Zeichen.");
}

}  // namespace
}  // namespace rivok
