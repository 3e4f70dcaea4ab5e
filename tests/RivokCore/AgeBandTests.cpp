#include "RivokCore/Events/AgeBand.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "Support/LocalizedTexts.hpp"

namespace rivok {
namespace {

TEST(AgeBand, BandsFollowTheRacingAgeOfTheCalendarYear) {
  // A rider born in 1986 is 39 for the whole of 2025 and 40 from 1 January 2026.
  EXPECT_EQ(racingAge(1986, 2025), 39);
  EXPECT_EQ(ageBandOf(1986, 2025), AgeBand::thirties);
  EXPECT_EQ(ageBandOf(1986, 2026), AgeBand::forties);

  const std::vector<std::pair<int, AgeBand>> ages = {
      {-3, AgeBand::under30}, {29, AgeBand::under30}, {30, AgeBand::thirties}, {49, AgeBand::forties},
      {59, AgeBand::fifties}, {69, AgeBand::sixties}, {70, AgeBand::over70},   {120, AgeBand::over70},
  };
  for (const auto& [age, band] : ages) EXPECT_EQ(ageBandOf(age), band) << age;
  EXPECT_LT(AgeBand::under30, AgeBand::over70);
  EXPECT_EQ(rank(AgeBand::fifties), 3);
  // Extreme years do not overflow.
  EXPECT_EQ(racingAge(-2'000'000'000, 2'000'000'000), std::numeric_limits<int>::max());
}

TEST(AgeBand, RawValuesAreExactAndTitlesUseEnDashes) {
  EXPECT_EQ(enumFromRaw<AgeBand>("30-39"), AgeBand::thirties);
  EXPECT_EQ(enumFromRaw<AgeBand>("30\u201339"), std::nullopt);
  EXPECT_EQ(enumFromRaw<AgeBand>("u30"), std::nullopt);
  EXPECT_EQ(rawValue(AgeBand::over70), "70+");
  EXPECT_EQ(title(AgeBand::sixties), "60\u201369");
  EXPECT_EQ(title(AgeBand::over70), "70+");

  EXPECT_EQ(enumFromRaw<RiderGender>("F"), RiderGender::woman);
  EXPECT_EQ(enumFromRaw<RiderGender>("f"), std::nullopt);
  EXPECT_EQ(enumFromRaw<RiderGender>("m"), std::nullopt);
}

class AgeBandTexts : public testing::LocalizedTextsTest {};

TEST_F(AgeBandTexts, LookedUpTitles) {
  expectTexts({
      {[] { return title(AgeBand::under30); }, "U30"},
      {[] { return title(RiderGender::woman); }, "Woman"},
      {[] { return title(RiderGender::man); }, "Man"},
  });
}

}  // namespace
}  // namespace rivok
