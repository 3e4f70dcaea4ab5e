// Interval sets: repetitions, rests, leads and descriptions by style.

#include "RivokCore/Course/CourseGenerator.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rivok {
namespace {

namespace CG = CourseGenerator;
using Kind = Segment::Kind;

struct Shape {
  std::vector<double> efforts;  // durations of effort blocks
  std::vector<double> rests;    // durations of recovery blocks
  double lead = 0;              // 0 when there are no lead blocks
};

Shape shapeOf(const CG::IntervalSet& set) {
  Shape shape;
  for (const CG::Block& b : set.blocks) {
    if (b.kind == Kind::effort) shape.efforts.push_back(b.duration);
    if (b.kind == Kind::recovery) shape.rests.push_back(b.duration);
    if (b.label == "Settle in") shape.lead = b.duration;
  }
  return shape;
}

struct IntervalCase {
  const char* name;
  IntervalStyle style;
  double main;
  std::string description;
  std::vector<double> efforts;
  std::vector<double> rests;
  double lead;
};

class IntervalSets : public ::testing::TestWithParam<IntervalCase> {};

TEST_P(IntervalSets, RepetitionsRestsLeadsAndDescription) {
  const IntervalCase& c = GetParam();
  const CG::IntervalSet set = CG::intervals(c.style, c.main, 1.0);
  EXPECT_EQ(set.description, c.description);
  const Shape shape = shapeOf(set);
  EXPECT_EQ(shape.efforts, c.efforts);
  EXPECT_EQ(shape.rests, c.rests);
  EXPECT_DOUBLE_EQ(shape.lead, c.lead);
  if (c.lead > 0) {
    EXPECT_EQ(set.blocks.back(), (CG::Block{Kind::flat, c.lead, 0.3, 0.66, "Endurance", {}, {}}));
    EXPECT_EQ(set.blocks.front(), (CG::Block{Kind::flat, c.lead, 0.5, 0.68, "Settle in", {}, {}}));
  }
}

std::vector<double> repeated(double value, int count) { return std::vector<double>(static_cast<std::size_t>(count), value); }

std::vector<double> microRests(int sets) {
  std::vector<double> rests;
  for (int s = 0; s < sets; ++s) {
    for (int r = 0; r < 9; ++r) rests.push_back(20);
    if (s + 1 < sets) rests.push_back(300);
  }
  return rests;
}

const IntervalCase intervalCases[] = {
    {"sweetSpotShortened", IntervalStyle::sweetSpot, 300, "1 × 10 min @ 90%", {300}, {}, 0},
    {"threshold3000", IntervalStyle::threshold, 3000, "3 × 12 min @ 100%", repeated(720, 3), repeated(240, 2), 180},
    {"threshold2999", IntervalStyle::threshold, 2999, "4 × 8 min @ 100%", repeated(480, 4), repeated(240, 3), 179.5},
    // Shortening never goes below 0.3: 180 s of pattern in 100 s of time.
    {"sweetSpotFloor", IntervalStyle::sweetSpot, 100, "1 × 10 min @ 90%", {180}, {}, 0},
    {"vo2Capped", IntervalStyle::vo2, 5000, "8 × 3 min @ 115%", repeated(180, 8), repeated(180, 7), 1150},
    {"overUnders", IntervalStyle::overUnders, 1400, "2 × 9 min over-unders",
     {120, 60, 120, 60, 120, 60, 120, 60, 120, 60, 120, 60}, {240}, 40},
    {"sprints", IntervalStyle::sprints, 600, "4 × 30 s @ 140%", repeated(30, 4), repeated(150, 3), 15},
    {"tempo", IntervalStyle::tempo, 2000, "2 × 15 min @ 85%", {900, 900}, {180}, 10},
    {"pyramid1000", IntervalStyle::pyramid, 1000, "1-2-3-2-1 min @ 108%", {60, 120, 180, 120, 60},
     {60, 90, 135, 90}, 42.5},
    {"pyramidFull", IntervalStyle::pyramid, 1650, "1-2-3-4-3-2-1 min @ 108%",
     {60, 120, 180, 240, 180, 120, 60}, {60, 90, 135, 180, 135, 90}, 0},
    {"pyramidTiny", IntervalStyle::pyramid, 100, "1 min @ 108%", {60}, {}, 20},
    {"microBursts100", IntervalStyle::microBursts, 100, "1 × 10 × 40/20 s @ 120%", repeated(40, 10), microRests(1), 0},
    {"microBursts2400", IntervalStyle::microBursts, 2400, "3 × 10 × 40/20 s @ 120%", repeated(40, 30), microRests(3),
     (2400 - 1200 - 540 - 600) / 2.0},
    // A lead of exactly 5 s gives no lead blocks.
    {"leadOfFive", IntervalStyle::sprints, 400, "3 × 30 s @ 140%", repeated(30, 3), repeated(150, 2), 0},
};

INSTANTIATE_TEST_SUITE_P(Styles, IntervalSets, ::testing::ValuesIn(intervalCases),
                         [](const ::testing::TestParamInfo<IntervalCase>& info) { return info.param.name; });

TEST(IntervalSetsBlocks, RepsCarryTheirNumberScaleAndGrade) {
  const CG::IntervalSet set = CG::intervals(IntervalStyle::pyramid, 1000, 1.0);
  int reps = 0;
  for (const CG::Block& b : set.blocks) {
    if (b.kind == Kind::effort) {
      ++reps;
      EXPECT_EQ(b.label, "Rep " + std::to_string(reps));
      EXPECT_EQ(b.rep, reps);
      EXPECT_EQ(b.repCount, 5);
    } else if (b.kind == Kind::recovery) {
      EXPECT_EQ(b, (CG::Block{Kind::recovery, b.duration, -1.5, 0.55, "Recover", {}, {}}));
    }
  }
  EXPECT_EQ(reps, 5);

  const CG::IntervalSet vo2 = CG::intervals(IntervalStyle::vo2, 180, 1.04);
  ASSERT_EQ(vo2.blocks.front().kind, Kind::effort);
  EXPECT_DOUBLE_EQ(vo2.blocks.front().pct, 1.196);
  EXPECT_NEAR(vo2.blocks.front().grade, 8.44, 1e-12);

  // Over-unders: each piece of a repetition has its own share, all labelled with the repetition.
  const CG::IntervalSet ou = CG::intervals(IntervalStyle::overUnders, 540, 0.95);
  ASSERT_EQ(ou.blocks.size(), 6u);
  EXPECT_DOUBLE_EQ(ou.blocks[0].pct, 0.95 * 0.95);
  EXPECT_DOUBLE_EQ(ou.blocks[1].pct, 0.95 * 1.08);
  for (const CG::Block& b : ou.blocks) EXPECT_EQ(b.label, "Rep 1");
}

TEST(IntervalSetsBlocks, MicroBurstsHaveNoUpperLimitAndTheAliasAgrees) {
  // Three hours: (10 800 + 300) ÷ 900 = 12 sets, past any cap of other styles.
  const CG::IntervalSet set = CG::intervalSet(IntervalStyle::microBursts, 10800, 1.0);
  EXPECT_EQ(set.description, "12 × 10 × 40/20 s @ 120%");
  EXPECT_EQ(shapeOf(set).efforts.size(), 120u);
  EXPECT_EQ(set.blocks.back().label, "Endurance");
  for (IntervalStyle style : allCases<IntervalStyle>()) {
    EXPECT_EQ(CG::intervalSet(style, 1800, 1.04), CG::intervals(style, 1800, 1.04));
  }
}

}  // namespace
}  // namespace rivok
