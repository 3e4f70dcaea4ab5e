#include "RivokCore/Vocabulary/CourseKinds.hpp"

#include <gtest/gtest.h>
#include "Support/EnumRaws.hpp"
#include "Support/LocalizedTexts.hpp"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "RivokCore/Localization/Localizer.hpp"

namespace rivok {
namespace {

using testing::rawValuesOf;

template <TabledEnum E>
void expectRoundTrips() {
  for (E value : allCases<E>()) {
    EXPECT_EQ(enumFromRaw<E>(rawValue(value)), value) << rawValue(value);
    EXPECT_EQ(id(value), rawValue(value));
  }
}

TEST(CourseKindsRaw, CasesInDeclarationOrderRoundTripByCaseName) {
  EXPECT_EQ(rawValuesOf<CourseType>(),
            (std::vector<std::string_view>{"flat", "rolling", "hilly", "mountain", "intervals",
                                           "timeTrial", "crit", "hillRepeats", "granFondo",
                                           "recovery"}));
  EXPECT_EQ(rawValuesOf<IntervalStyle>(),
            (std::vector<std::string_view>{"sweetSpot", "threshold", "vo2", "overUnders",
                                           "sprints", "pyramid", "tempo", "microBursts"}));
  EXPECT_EQ(rawValuesOf<Intensity>(),
            (std::vector<std::string_view>{"easy", "moderate", "hard"}));
  expectRoundTrips<CourseType>();
  expectRoundTrips<IntervalStyle>();
  expectRoundTrips<Intensity>();
}

TEST(CourseKindsRaw, TextsThatNameNoCaseGiveNothing) {
  for (std::string_view raw : {"Flat", "", "time_trial", "TimeTrial", " flat", "Coffee Ride"}) {
    EXPECT_EQ(enumFromRaw<CourseType>(raw), std::nullopt) << raw;
  }
  for (std::string_view raw : {"VO2", "vo₂", "40/20s", "microbursts", ""}) {
    EXPECT_EQ(enumFromRaw<IntervalStyle>(raw), std::nullopt) << raw;
  }
  for (std::string_view raw : {"Easy", "medium", ""}) {
    EXPECT_EQ(enumFromRaw<Intensity>(raw), std::nullopt) << raw;
  }
}

TEST(CourseKinds, EffortsAreCountedOnSteadyAndStructuredCourses) {
  std::set<CourseType> counting;
  for (CourseType type : allCases<CourseType>()) {
    if (countsEfforts(type)) counting.insert(type);
  }
  EXPECT_EQ(counting, (std::set<CourseType>{CourseType::flat, CourseType::intervals,
                                            CourseType::timeTrial, CourseType::crit,
                                            CourseType::recovery}));
}

TEST(CourseKinds, IntensityScales) {
  struct Row {
    Intensity intensity;
    double terrain;
    double interval;
  };
  for (const Row& row : {Row{Intensity::easy, 0.9, 0.95}, Row{Intensity::moderate, 1.0, 1.0},
                         Row{Intensity::hard, 1.08, 1.04}}) {
    EXPECT_EQ(terrainScale(row.intensity), row.terrain) << id(row.intensity);
    EXPECT_EQ(intervalScale(row.intensity), row.interval) << id(row.intensity);
  }
}

// MARK: Texts

using CourseKindTexts = ::rivok::testing::LocalizedTextsTest;

TEST_F(CourseKindTexts, TitlesAndTaglinesAreLookedUpByTheirEnglishText) {
  expectTexts({
      {[] { return title(CourseType::flat); }, "Flat"},
      {[] { return title(CourseType::timeTrial); }, "Time Trial"},
      {[] { return title(CourseType::recovery); }, "Coffee Ride"},
      {[] { return tagline(CourseType::hilly); }, "Climbs of 3–8 minutes, fast descents"},
      {[] { return tagline(CourseType::crit); }, "Laps of corner sprints and a kicker"},
      {[] { return tagline(CourseType::granFondo); }, "A long day out: a bit of everything"},
  });
}

TEST_F(CourseKindTexts, IntervalTextsAndTheUntranslatedFortyTwenty) {
  expectTexts({
      {[] { return title(IntervalStyle::vo2); }, "VO₂ Max"},
      {[] { return title(IntervalStyle::overUnders); }, "Over-Unders"},
      {[] { return title(IntervalStyle::microBursts); }, "40/20s", false},
      {[] { return detail(IntervalStyle::threshold); }, "8–12 min at 100%, 4 min easy"},
      {[] { return detail(IntervalStyle::overUnders); }, "2 min at 95% / 1 min at 108%, ×3"},
      {[] { return detail(IntervalStyle::sprints); }, "30 s at 140%, 2:30 easy"},
      {[] { return detail(IntervalStyle::microBursts); },
       "10 × 40 s at 120% / 20 s easy, in sets"},
      {[] { return title(Intensity::moderate); }, "Moderate"},
  });
}

}  // namespace
}  // namespace rivok
