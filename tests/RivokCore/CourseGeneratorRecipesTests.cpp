// The course-type recipes: the order of their draws, traced on small inputs,
// and the shapes the recipes must give whatever the seed.

#include "RivokCore/Course/CourseGenerator.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <functional>
#include <numeric>
#include <set>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace rivok {
namespace {

namespace CG = CourseGenerator;
using Kind = Segment::Kind;

std::string number(double value, int decimals = -1) {
  char buffer[64];
  const auto result = decimals < 0
                          ? std::to_chars(buffer, buffer + sizeof buffer, value)
                          : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return std::string(buffer, result.ptr);
}

/// One line per draw: which rule, which range, and what it gave (4 decimals).
std::vector<std::string> lines(const std::vector<CG::DrawRecord>& trace) {
  std::vector<std::string> out;
  for (const CG::DrawRecord& record : trace) {
    switch (record.rule) {
      case CG::DrawRecord::Rule::closed:
        out.push_back("draw(" + number(record.lo) + " … " + number(record.hi) + ") = " + number(record.value, 4));
        break;
      case CG::DrawRecord::Rule::pick:
        out.push_back("pick of " + number(record.hi) + " = " + number(record.value));
        break;
      case CG::DrawRecord::Rule::pickBelow:
        out.push_back("pick below " + number(record.hi) + " = " + number(record.value));
        break;
    }
  }
  return out;
}

std::string listing(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) text += "      \"" + row + "\",\n";
  return text;
}

struct TraceCase {
  const char* name;
  std::uint64_t seed;
  std::function<void(CG::Draws)> run;
  std::vector<std::string> expected;
};

// Each trace was checked by hand against the recipe it runs: the rule and the
// range of every draw, their order, and that the loop ends where the drawn
// values say it must. A recipe that draws once more or once less fails here.
class CourseRecipesTrace : public ::testing::TestWithParam<TraceCase> {};

TEST_P(CourseRecipesTrace, DrawsInTheWrittenOrder) {
  const TraceCase& c = GetParam();
  SeededRNG rng(c.seed);
  std::vector<CG::DrawRecord> trace;
  c.run(CG::Draws(rng, &trace));
  const std::vector<std::string> got = lines(trace);
  EXPECT_EQ(got, c.expected) << "actual trace:\n" << listing(got);
}

const TraceCase traceCases[] = {
    {"climbName", 1, [](CG::Draws r) { CG::climbName(r); }, {
         "pick of 10 = 7",
         "pick of 5 = 4"}},
    {"flat400", 1, [](CG::Draws r) { CG::flatBlocks(r, 400); }, {
         "draw(200 … 380) = 334.2407",
         "draw(60 … 130) = 127.9702",
         "draw(-0.6 … 1) = 0.1110",
         "draw(60 … 130) = 91.0985",
         "draw(-0.6 … 1) = 0.6206",
         "draw(60 … 130) = 121.4144",
         "draw(-0.6 … 1) = 0.2369"}},
    {"flat800", 2, [](CG::Draws r) { CG::flatBlocks(r, 800); }, {
         "draw(200 … 380) = 334.8469",
         "draw(60 … 130) = 101.6947",
         "draw(-0.6 … 1) = 0.6247",
         "draw(60 … 130) = 81.8112",
         "draw(-0.6 … 1) = -0.0454",
         "draw(60 … 130) = 110.8448",
         "draw(-0.6 … 1) = 0.5825",
         "draw(60 … 130) = 77.5219",
         "draw(-0.6 … 1) = 0.5642",
         "draw(90 … 180) = 120.5533",
         "draw(0.3 … 1.2) = 0.6940",
         "draw(0.86 … 0.95) = 0.9100",
         "pick of 6 = 2",
         "draw(200 … 380) = 367.7602",
         "draw(60 … 130) = 74.2374",
         "draw(-0.6 … 1) = -0.2798",
         "draw(60 … 130) = 85.4962",
         "draw(-0.6 … 1) = 0.0045",
         "draw(60 … 130) = 74.7132",
         "draw(-0.6 … 1) = -0.5229"}},
    {"rolling200", 3, [](CG::Draws r) { CG::rollingBlocks(r, 200); }, {
         "draw(2.5 … 5.5) = 4.6009",
         "draw(45 … 150) = 109.3623",
         "draw(-4.5 … -2) = -4.3178",
         "draw(40 … 90) = 50.8220",
         "draw(0 … 1) = 0.6362",
         "draw(45 … 140) = 57.8389"}},
    // The climb is cut to the 18.58 s left; the descent still makes its two draws.
    {"hilly300", 4, [](CG::Draws r) { CG::hillyBlocks(r, 300); }, {
         "draw(0 … 1.5) = 1.3386",
         "draw(110 … 220) = 204.5029",
         "pick of 10 = 4",
         "pick of 5 = 1",
         "draw(180 … 480) = 356.0155",
         "draw(4 … 7) = 6.7620",
         "draw(50 … 110) = 76.9244",
         "draw(-1.3 … 1.6) = -0.7728",
         "draw(50 … 110) = 82.2603",
         "draw(-1.3 … 1.6) = 1.0027",
         "draw(-6 … -3) = -3.9096",
         "draw(100 … 200) = 154.3222"}},
    // c = 952 s: the sixth piece starts with 297.27 s left (0.312 of c), so it
    // is a false flat and draws no grade.
    {"mountain1400", 5, [](CG::Draws r) { CG::mountainBlocks(r, 1400); }, {
         "pick of 4 = 3",
         "pick of 8 = 1",
         "draw(5.8 … 7.4) = 5.9589",
         "draw(90 … 160) = 103.1572",
         "draw(-1.5 … 1.8) = -0.2440",
         "draw(90 … 160) = 158.9894",
         "draw(-1.5 … 1.8) = 0.1866",
         "draw(90 … 160) = 119.8516",
         "draw(-1.5 … 1.8) = 0.4914",
         "draw(90 … 160) = 121.5333",
         "draw(-1.5 … 1.8) = -1.0489",
         "draw(90 … 160) = 151.1975",
         "draw(-1.5 … 1.8) = -0.0061",
         "draw(90 … 160) = 156.8275",
         "draw(90 … 160) = 155.7283",
         "draw(-1.5 … 1.8) = 1.2426",
         "draw(-7 … -5) = -6.0779"}},
    {"timeTrial400", 6, [](CG::Draws r) { CG::timeTrialBlocks(r, 400); }, {
         "draw(120 … 240) = 173.5576",
         "draw(-0.5 … 1.6) = -0.3817",
         "draw(120 … 240) = 132.6647",
         "draw(-0.5 … 1.6) = 0.6566",
         "draw(120 … 240) = 218.8426",
         "draw(-0.5 … 1.6) = -0.0955"}},
    {"crit300", 7, [](CG::Draws r) { CG::critBlocks(r, 300); }, {
         "draw(120 … 170) = 120.8394",
         "draw(120 … 170) = 165.0380"}},
    {"hillRepeats600", 8, [](CG::Draws r) { CG::hillRepeatBlocks(r, 600); }, {
         "pick of 10 = 6",
         "pick of 5 = 3",
         "draw(5.5 … 7.5) = 6.5722"}},
    {"granFondo600", 9, [](CG::Draws r) { CG::granFondoBlocks(r, 600); }, {
         "draw(480 … 900) = 795.2919",
         "pick below 3 = 0",
         "draw(200 … 380) = 341.2665",
         "draw(60 … 130) = 78.3787",
         "draw(-0.6 … 1) = -0.4166",
         "draw(60 … 130) = 105.2066",
         "draw(-0.6 … 1) = 0.9737",
         "draw(60 … 130) = 75.3325",
         "draw(-0.6 … 1) = 0.6627",
         "draw(60 … 130) = 101.2816",
         "draw(-0.6 … 1) = -0.2564",
         "draw(200 … 380) = 377.4353",
         "draw(60 … 130) = 76.8224",
         "draw(-0.6 … 1) = 0.6161",
         "draw(60 … 130) = 122.0066",
         "draw(-0.6 … 1) = 0.3045"}},
    {"recovery400", 10, [](CG::Draws r) { CG::recoveryBlocks(r, 400); }, {
         "draw(120 … 300) = 252.1861",
         "draw(-1 … 0.8) = -0.7642",
         "draw(0.5 … 0.6) = 0.5842",
         "draw(120 … 300) = 274.1336",
         "draw(-1 … 0.8) = 0.7081",
         "draw(0.5 … 0.6) = 0.5787"}},
};

INSTANTIATE_TEST_SUITE_P(Recipes, CourseRecipesTrace, ::testing::ValuesIn(traceCases),
                         [](const ::testing::TestParamInfo<TraceCase>& info) { return info.param.name; });

double totalTime(const std::vector<CG::Block>& blocks) {
  return std::accumulate(blocks.begin(), blocks.end(), 0.0,
                         [](double sum, const CG::Block& block) { return sum + block.duration; });
}

CG::Block block(Kind kind, double duration, double grade, double pct,
                std::optional<std::string> label = std::nullopt) {
  return {kind, duration, grade, pct, std::move(label), std::nullopt, std::nullopt};
}

TEST(CourseRecipes, FlatShortTimesGoStraightToTheFinale) {
  SeededRNG rng(3);
  EXPECT_EQ(CG::flatBlocks(rng, 200), (std::vector<CG::Block>{block(Kind::flat, 140, 0.3, 0.74),
                                                               block(Kind::effort, 60, 1.0, 1.05, "Sprint to the line")}));
  EXPECT_EQ(CG::flatBlocks(rng, 50), (std::vector<CG::Block>{block(Kind::effort, 50, 1.0, 1.05, "Sprint to the line")}));
  EXPECT_TRUE(CG::flatBlocks(rng, 1).empty());
  EXPECT_EQ(rng.state, SeededRNG(3).state) << "the finale draws nothing";
}

TEST(CourseRecipes, TimeTrialAndCritEdges) {
  SeededRNG rng(4);
  EXPECT_EQ(CG::timeTrialBlocks(rng, 60).back(), block(Kind::effort, 6, 1.0, 1.0, "Empty the tank"));
  EXPECT_DOUBLE_EQ(CG::timeTrialBlocks(rng, 60).front().duration, 54);
  EXPECT_EQ(CG::critBlocks(rng, 20), (std::vector<CG::Block>{block(Kind::flat, 1, 0.2, 0.75),
                                                              block(Kind::effort, 20, 1.0, 1.5, "Bell lap sprint")}));
  EXPECT_EQ(CG::critBlocks(rng, 150), (std::vector<CG::Block>{block(Kind::flat, 120, 0.2, 0.75),
                                                               block(Kind::effort, 30, 1.0, 1.5, "Bell lap sprint")}));
}

TEST(CourseRecipes, CritLapsAccountForTheirBodies) {
  for (std::uint64_t seed = 0; seed < 20; ++seed) {
    SeededRNG rng(seed);
    const auto blocks = CG::critBlocks(rng, 1200);
    int laps = 0;
    for (const CG::Block& b : blocks) {
      if (b.kind == Kind::effort && b.label != "Bell lap sprint") {
        ++laps;
        EXPECT_EQ(b.label, "Lap " + std::to_string(laps) + " sprint");
      }
    }
    EXPECT_GT(laps, 5);
    // Every lap is its body + 65 s; only the finale's one-second floor or a
    // last second left over can miss the main time.
    EXPECT_NEAR(totalTime(blocks), 1200, 1.0) << seed;
  }
}

TEST(CourseRecipes, HillRepeatsAt2700UseFiveLongRepeats) {
  SeededRNG rng(5);
  SeededRNG copy = rng;
  const std::string climb = CG::climbName(copy);
  const double c = copy.closed(5.5, 7.5);
  const CG::NamedBlocks repeats = CG::hillRepeatBlocks(rng, 2700);
  EXPECT_EQ(repeats.name, climb + " ×5");
  ASSERT_EQ(repeats.blocks.size(), 1u + 5 * 2 + 4);
  EXPECT_EQ(repeats.blocks[0], block(Kind::flat, 300, 0.8, CG::pctForGrade(0.8)));
  EXPECT_EQ(repeats.blocks[1], block(Kind::climb, 180, c - 0.6, CG::pctForGrade(c - 0.6), climb + " · 1/5"));
  EXPECT_EQ(repeats.blocks[2], block(Kind::climb, 180, c + 0.8, CG::pctForGrade(c + 0.8), climb + " · 1/5"));
  EXPECT_EQ(repeats.blocks[3], block(Kind::descent, 150, -c, 0.5));
  EXPECT_EQ(repeats.blocks.back().label, climb + " · 5/5");
  EXPECT_NEAR(totalTime(repeats.blocks), 2700, 1e-9);
}

TEST(CourseRecipes, MountainClimbCountAndFalseFlats) {
  const auto summits = [](const std::vector<CG::Block>& blocks) {
    return std::count_if(blocks.begin(), blocks.end(), [](const CG::Block& b) { return b.duration == 30 && b.pct == 0.6; });
  };
  SeededRNG rng(6);
  EXPECT_EQ(summits(CG::mountainBlocks(rng, 2099)), 1);
  EXPECT_EQ(summits(CG::mountainBlocks(rng, 2100)), 2);
  EXPECT_EQ(summits(CG::mountainBlocks(rng, 4200)), 3);
  for (std::uint64_t seed = 0; seed < 40; ++seed) {
    SeededRNG a(seed);
    // c = 0.68 × 1300 = 884 s: never a false flat (climb grades are at least 3.5).
    for (const CG::Block& b : CG::mountainBlocks(a, 1300)) {
      if (b.kind == Kind::climb) {
        EXPECT_GE(b.grade, 3.5) << seed;
      }
    }
    SeededRNG b(seed);
    const auto blocks = CG::mountainBlocks(b, 2000);
    int piece = 0;
    for (const CG::Block& climb : blocks) {
      if (climb.kind != Kind::climb) continue;
      if (climb.grade == 2.5) {
        EXPECT_GT(piece, 2) << "false flat needs three pieces before it";
      }
      ++piece;
    }
  }
}

TEST(CourseRecipes, TimedRecipesFillTheirTimeToWithinASecond) {
  using Recipe = std::vector<CG::Block> (*)(CG::Draws, double);
  const std::pair<const char*, Recipe> recipes[] = {
      {"rolling", CG::rollingBlocks}, {"hilly", CG::hillyBlocks},
      {"timeTrial", CG::timeTrialBlocks}, {"recovery", CG::recoveryBlocks}};
  for (const auto& [name, recipe] : recipes) {
    for (double x : {2.5, 95.0, 420.0, 1337.25, 3600.0}) {
      for (std::uint64_t seed = 0; seed < 10; ++seed) {
        SeededRNG rng(seed);
        const double total = totalTime(recipe(rng, x));
        EXPECT_LE(total, x + 1e-9) << name << " " << x;
        EXPECT_GT(total, x - 1) << name << " " << x;
      }
    }
  }
}

TEST(CourseRecipes, GranFondoRidesSprintsAsPlainRoad) {
  for (std::uint64_t seed = 0; seed < 20; ++seed) {
    SeededRNG rng(seed);
    SeededRNG replay(seed);
    const auto blocks = CG::granFondoBlocks(rng, 900);
    // The first chunk is one of the three recipes on the same generator, shares × 0.93.
    const double chunk = std::min(replay.closed(480, 900), 900.0);
    const std::uint64_t k = replay.bounded(3);
    auto part = k == 0 ? CG::flatBlocks(replay, chunk) : k == 1 ? CG::rollingBlocks(replay, chunk)
                                                                : CG::hillyBlocks(replay, chunk);
    ASSERT_GE(blocks.size(), part.size());
    for (std::size_t i = 0; i < part.size(); ++i) {
      EXPECT_DOUBLE_EQ(blocks[i].pct, part[i].pct * 0.93);
      EXPECT_EQ(blocks[i].duration, part[i].duration);
      if (part[i].kind == Kind::effort) {
        EXPECT_EQ(blocks[i].kind, Kind::flat);
        EXPECT_FALSE(blocks[i].label.has_value());
      } else {
        EXPECT_EQ(blocks[i].label, part[i].label) << "climb names stay";
      }
    }
    for (const CG::Block& b : blocks) EXPECT_NE(b.kind, Kind::effort);
  }
}

TEST(CourseRecipes, ClimbNameForms) {
  std::set<std::string> forms;
  for (std::uint64_t seed = 0; seed < 200; ++seed) {
    SeededRNG rng(seed);
    const std::string name = CG::climbName(rng);
    if (name.starts_with("Côte de ")) forms.insert("côte");
    else if (name.starts_with("Mur de ")) forms.insert("mur");
    else if (name.starts_with("The ") && name.ends_with(" Wall")) forms.insert("wall");
    else if (name.ends_with(" Hill")) forms.insert("hill");
    else if (name.ends_with(" Bank")) forms.insert("bank");
    else ADD_FAILURE() << name;
  }
  EXPECT_EQ(forms.size(), 5u);
  SeededRNG rng(1);  // picks 7 and 4 (see the trace above)
  EXPECT_EQ(CG::climbName(rng), "The Stagsden Wall");
}

}  // namespace
}  // namespace rivok
