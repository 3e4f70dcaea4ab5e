#include "RivokCore/Text/GalleryWords.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace rivok {
namespace {

using WordPieces = std::vector<std::string>;

TEST(GalleryWords, CutsAtCharactersThatAreNeitherLettersNorNumbers) {
  EXPECT_EQ(splitOnNonAlphanumerics("  Col du-Tour_2 ! "), (WordPieces{"Col", "du", "Tour", "2"}));
  // Letters and digits of any script, and letters with separate accents, stay whole.
  EXPECT_EQ(splitOnNonAlphanumerics("\u0416\u05D01\u0663\u00BD x"),
            (WordPieces{"\u0416\u05D01\u0663\u00BD", "x"}));
  EXPECT_EQ(splitOnNonAlphanumerics("Cafe\u0301\u00B7Bar"), (WordPieces{"Cafe\u0301", "Bar"}));
  EXPECT_EQ(splitOnNonAlphanumerics("\U0001F6B2 ride \U0001F6B2"), (WordPieces{"ride"}));
  EXPECT_EQ(splitOnNonAlphanumerics(""), WordPieces{});
  EXPECT_EQ(splitOnNonAlphanumerics("-- !"), WordPieces{});
}

TEST(GalleryWords, KeepsEmptyPiecesAndHonoursTheSplitLimit) {
  EXPECT_EQ(splitOnNonAlphanumerics("-a--b-", SIZE_MAX, false), (WordPieces{"", "a", "", "b", ""}));
  EXPECT_EQ(splitOnNonAlphanumerics("", SIZE_MAX, false), WordPieces{""});
  EXPECT_EQ(splitOnNonAlphanumerics("a b c", 0), WordPieces{"a b c"});
  EXPECT_EQ(splitOnNonAlphanumerics("a b c", 1), (WordPieces{"a", "b c"}));
  EXPECT_EQ(splitOnNonAlphanumerics("a b c", 1, false), (WordPieces{"a", "b c"}));
  // Dropped empty pieces do not use up the limit; the rest keeps its separators.
  EXPECT_EQ(splitOnNonAlphanumerics("--a-b--c", 1), (WordPieces{"a", "b--c"}));
  EXPECT_EQ(splitOnNonAlphanumerics("--a-b--c", 1, false), (WordPieces{"", "-a-b--c"}));
  EXPECT_EQ(splitOnNonAlphanumerics("a-", 1), WordPieces{"a"});
  EXPECT_EQ(splitOnNonAlphanumerics("a-", 1, false), (WordPieces{"a", ""}));
}

TEST(GalleryWords, FoldedWordsIgnoreCaseAndDiacritics) {
  EXPECT_EQ(foldedWords("C\u00F4te-d'Azur 2"), (WordPieces{"cote", "d", "azur", "2"}));
  EXPECT_EQ(foldedWords("ANN-L\u00C9E"), (WordPieces{"ann", "lee"}));
  EXPECT_EQ(foldedWords("ann lee"), foldedWords("Ann-L\u00E9e"));
  // Width is not folded here (only the rider-name form folds it).
  EXPECT_EQ(foldedWords("\uFF21\uFF22"), WordPieces{"\uFF41\uFF42"});
  EXPECT_EQ(foldedWords("  "), WordPieces{});
}

}  // namespace
}  // namespace rivok
