#include "RivokCore/Text/GalleryWords.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace rivok {
namespace {

using Pieces = std::vector<std::string>;

TEST(GalleryWords, CutsAtCharactersThatAreNeitherLettersNorNumbers) {
  EXPECT_EQ(splitOnNonAlphanumerics("  Col du-Tour_2 ! "), (Pieces{"Col", "du", "Tour", "2"}));
  // Letters and digits of any script, and letters with separate accents, stay whole.
  EXPECT_EQ(splitOnNonAlphanumerics("\u0416\u05D01\u0663\u00BD x"), (Pieces{"\u0416\u05D01\u0663\u00BD", "x"}));
  EXPECT_EQ(splitOnNonAlphanumerics("Cafe\u0301\u00B7Bar"), (Pieces{"Cafe\u0301", "Bar"}));
  EXPECT_EQ(splitOnNonAlphanumerics("\U0001F6B2 ride \U0001F6B2"), (Pieces{"ride"}));
  EXPECT_EQ(splitOnNonAlphanumerics(""), Pieces{});
  EXPECT_EQ(splitOnNonAlphanumerics("-- !"), Pieces{});
}

TEST(GalleryWords, KeepsEmptyPiecesAndHonoursTheSplitLimit) {
  EXPECT_EQ(splitOnNonAlphanumerics("-a--b-", SIZE_MAX, false), (Pieces{"", "a", "", "b", ""}));
  EXPECT_EQ(splitOnNonAlphanumerics("", SIZE_MAX, false), Pieces{""});
  EXPECT_EQ(splitOnNonAlphanumerics("a b c", 0), Pieces{"a b c"});
  EXPECT_EQ(splitOnNonAlphanumerics("a b c", 1), (Pieces{"a", "b c"}));
  EXPECT_EQ(splitOnNonAlphanumerics("a b c", 1, false), (Pieces{"a", "b c"}));
  // Dropped empty pieces do not use up the limit; the rest keeps its separators.
  EXPECT_EQ(splitOnNonAlphanumerics("--a-b--c", 1), (Pieces{"a", "b--c"}));
  EXPECT_EQ(splitOnNonAlphanumerics("--a-b--c", 1, false), (Pieces{"", "-a-b--c"}));
  EXPECT_EQ(splitOnNonAlphanumerics("a-", 1), Pieces{"a"});
  EXPECT_EQ(splitOnNonAlphanumerics("a-", 1, false), (Pieces{"a", ""}));
}

TEST(GalleryWords, FoldedWordsIgnoreCaseAndDiacritics) {
  EXPECT_EQ(foldedWords("C\u00F4te-d'Azur 2"), (Pieces{"cote", "d", "azur", "2"}));
  EXPECT_EQ(foldedWords("ANN-L\u00C9E"), (Pieces{"ann", "lee"}));
  EXPECT_EQ(foldedWords("ann lee"), foldedWords("Ann-L\u00E9e"));
  // Width is not folded here (only the rider-name form folds it).
  EXPECT_EQ(foldedWords("\uFF21\uFF22"), Pieces{"\uFF41\uFF42"});
  EXPECT_EQ(foldedWords("  "), Pieces{});
}

}  // namespace
}  // namespace rivok
