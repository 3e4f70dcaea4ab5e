#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <string_view>

#include "RivokCore/Text/MapText.hpp"
#include "RivokCore/Text/NameRules.hpp"

namespace rivok {
namespace {

template <std::size_t N>
void expectWords(const std::array<std::string_view, N>& list, std::size_t shortest, std::size_t longest) {
  for (std::string_view word : list) {
    EXPECT_GE(word.size(), shortest) << word;
    EXPECT_LE(word.size(), longest) << word;
    EXPECT_TRUE(std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; })) << word;
  }
}

template <std::size_t N>
std::size_t distinct(const std::array<std::string_view, N>& list) {
  return std::set<std::string_view>(list.begin(), list.end()).size();
}

TEST(WordLists, KeepTheirSizesLengthsAndLetters) {
  expectWords(MapText::Fallback::allowed, 5, 12);
  expectWords(MapText::Fallback::blockedAnywhere, 3, 11);
  expectWords(MapText::Fallback::blockedWords, 3, 5);
  EXPECT_EQ(distinct(MapText::Fallback::allowed), 50u);
  EXPECT_EQ(distinct(MapText::Fallback::blockedAnywhere), 79u);
  EXPECT_EQ(distinct(MapText::Fallback::blockedWords), 28u);
}

TEST(WordLists, ExactlyOneAnywhereEntryIsARepeatedLetter) {
  std::size_t shortEntries = 0;
  for (std::string_view entry : MapText::Fallback::blockedAnywhere) {
    const std::string squeezed = NameRules::normalise(entry);
    if (squeezed.size() > 2) continue;
    ++shortEntries;
    EXPECT_EQ(squeezed.size(), 1u) << entry;
    EXPECT_EQ(entry.find_first_not_of(entry.front()), std::string_view::npos) << entry;
  }
  EXPECT_EQ(shortEntries, 1u);
}

TEST(WordLists, BothFiltersHoldTheSameWordsInTheSameOrder) {
  EXPECT_EQ(NameRules::harmlessWords, MapText::Fallback::allowed);
  EXPECT_EQ(NameRules::offensiveStems, MapText::Fallback::blockedAnywhere);
  EXPECT_EQ(NameRules::offensiveWords, MapText::Fallback::blockedWords);
}

TEST(WordLists, TheSelfTestProbeIsAnAnywhereEntryBothFiltersRefuse) {
  const auto& anywhere = MapText::Fallback::blockedAnywhere;
  EXPECT_NE(std::find(anywhere.begin(), anywhere.end(), MapText::nameRulesProbe), anywhere.end());
  EXPECT_TRUE(NameRules::isOffensive(MapText::nameRulesProbe));
  EXPECT_TRUE(MapText::Fallback::isOffensive(MapText::nameRulesProbe));
  EXPECT_FALSE(NameRules::isOffensive("York Road"));
  EXPECT_TRUE(MapText::nameRulesSound());
}

}  // namespace
}  // namespace rivok
