#include "RivokPlatform/Locale/TextFolding.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rivok {
namespace {

TEST(TextFolding, LetterAndNumberPropertiesOfScalars) {
  struct Case {
    char32_t scalar;
    bool letter;
    bool number;
  };
  const Case cases[] = {
      {U'a', true, false},     {U'\u00E9', true, false},  // é
      {U'\u0416', true, false},                           // Cyrillic Zhe
      {U'\u05D0', true, false},                           // Hebrew alef
      {U'\u4E2D', true, false},                           // a Han ideograph
      {U'7', false, true},     {U'\u0663', false, true},  // Arabic-Indic three
      {U'\u00BD', false, true},                           // one half
      {U'\u00B2', false, true},                           // superscript two
      {U'\u2163', true, true},                            // Roman numeral four
      {U'-', false, false},    {U'_', false, false},      {U' ', false, false},
      {U'\u0301', false, false},                          // combining acute
      {U'\U0001F6B2', false, false},                      // bicycle
      {0x110000, false, false},                           // not a scalar
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isUnicodeLetter(c.scalar), c.letter) << std::hex << static_cast<unsigned>(c.scalar);
    EXPECT_EQ(isUnicodeNumber(c.scalar), c.number) << std::hex << static_cast<unsigned>(c.scalar);
  }
}

TEST(TextFolding, CharactersAreGraphemeClusters) {
  using Pieces = std::vector<std::string>;
  EXPECT_EQ(graphemeClusters(""), Pieces{});
  EXPECT_EQ(graphemeClusters("ab\r\nc"), (Pieces{"a", "b", "\r\n", "c"}));
  EXPECT_EQ(graphemeClusters("e\u0301t\u00E9"), (Pieces{"e\u0301", "t", "\u00E9"}));
  // A flag and a joined emoji family are one character each.
  EXPECT_EQ(graphemeClusters("\U0001F1EC\U0001F1E7!"), (Pieces{"\U0001F1EC\U0001F1E7", "!"}));
  EXPECT_EQ(graphemeClusters("\U0001F469\u200D\U0001F467x"), (Pieces{"\U0001F469\u200D\U0001F467", "x"}));
  // A broken sequence becomes U+FFFD rather than splitting its neighbours.
  EXPECT_EQ(graphemeClusters("\xFF\u00E9"), (Pieces{"\uFFFD", "\u00E9"}));
}

TEST(TextFolding, CharacterPropertiesComeFromTheFirstScalar) {
  EXPECT_TRUE(isLetterCharacter("e\u0301"));
  EXPECT_TRUE(isNumberCharacter("\u0663"));
  EXPECT_TRUE(isWhitespaceCharacter("\u3000"));
  EXPECT_TRUE(isWhitespaceCharacter("\r\n"));
  // A space carrying a combining mark is still white space.
  EXPECT_TRUE(isWhitespaceCharacter(" \u0301"));
  EXPECT_FALSE(isLetterCharacter("\u0301"));
  EXPECT_FALSE(isLetterCharacter(""));
  EXPECT_FALSE(isNumberCharacter(""));
  EXPECT_FALSE(isWhitespaceCharacter(""));
}

TEST(TextFolding, FoldsCaseDiacriticsAndWidthWithoutALocale) {
  struct Case {
    const char* text;
    const char* caseAndDiacritics;
    const char* withWidth;
  };
  const Case cases[] = {
      {"Mixed CASE 123", "mixed case 123", "mixed case 123"},
      {"\u011Eonz\u00E1lez", "gonzalez", "gonzalez"},             // Ğonzález
      {"Gonza\u0301lez", "gonzalez", "gonzalez"},                 // decomposed accent
      {"\u00C9COLE", "ecole", "ecole"},                           // ÉCOLE
      {"\u0130stanbul", "istanbul", "istanbul"},                  // no Turkish rules
      {"Stra\u00DFe", "strasse", "strasse"},                      // full case folding
      {"\u00D8re \u0141\u00F3d\u017A", "\u00F8re \u0142odz", "\u00F8re \u0142odz"},  // ø and ł have no decomposition
      {"\u03A3\u03AF\u03C3\u03C5\u03C6\u03BF\u03C2", "\u03C3\u03B9\u03C3\u03C5\u03C6\u03BF\u03C3",
       "\u03C3\u03B9\u03C3\u03C5\u03C6\u03BF\u03C3"},            // Σίσυφος
      {"\uFF21\uFF22\uFF23\uFF11\u3000\uFF04", "\uFF41\uFF42\uFF43\uFF11\u3000\uFF04", "abc1 $"},  // fullwidth
      {"\uFB01x", "fix", "fix"},                                  // the ligature folds
      {"\u24B6\u00B2\u2163", "\u24D0\u00B2\u2173", "\u24D0\u00B2\u2173"},  // not NFKC
      {"\u30A2\uFF71\uD55C", "\u30A2\uFF71\u1112\u1161\u11AB", "\u30A2\uFF71\u1112\u1161\u11AB"},  // widths kept
      {"\xFF" "a", "\uFFFD" "a", "\uFFFD" "a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(foldedText(c.text, TextFold::caseAndDiacritics), c.caseAndDiacritics) << c.text;
    EXPECT_EQ(foldedText(c.text, TextFold::caseDiacriticsAndWidth), c.withWidth) << c.text;
  }
}

}  // namespace
}  // namespace rivok
