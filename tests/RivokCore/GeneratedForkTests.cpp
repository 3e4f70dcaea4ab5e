#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "RivokCore/Course/Course.hpp"
#include "RivokCore/Course/CourseGenerator.hpp"
#include "RivokCore/Course/GeneratorLaps.hpp"
#include "RivokCore/Course/GradeTables.hpp"
#include "RivokCore/Maps/MapLibrary.hpp"
#include "RivokCore/Physics/Physics.hpp"
#include "RivokCore/Random/SeededRNG.hpp"

namespace rivok {
namespace {

namespace CG = CourseGenerator;
using Rule = CG::DrawRecord::Rule;

// (rule, lo, hi) of one draw; values are checked by replaying the trace.
struct Expected {
  Rule rule;
  double lo;
  double hi;
};

constexpr Expected closed(double lo, double hi) {
  return {Rule::closed, lo, hi};
}
constexpr Expected pick(int count) {
  return {Rule::pick, 0, static_cast<double>(count)};
}

void expectRules(const std::vector<CG::DrawRecord>& trace, const std::vector<Expected>& expected) {
  ASSERT_EQ(trace.size(), expected.size());
  for (std::size_t i = 0; i < trace.size(); ++i) {
    SCOPED_TRACE("draw " + std::to_string(i));
    EXPECT_EQ(trace[i].rule, expected[i].rule);
    EXPECT_EQ(trace[i].lo, expected[i].lo);
    EXPECT_EQ(trace[i].hi, expected[i].hi);
  }
}

// Draws the trace again on a fresh generator of `seed`: every value must come
// out the same, and the generator must end where the build's did, so no draw
// was made outside the trace.
void expectReplays(std::uint64_t seed, const std::vector<CG::DrawRecord>& trace, const SeededRNG& after) {
  SeededRNG rng(seed);
  for (std::size_t i = 0; i < trace.size(); ++i) {
    SCOPED_TRACE("draw " + std::to_string(i));
    const CG::DrawRecord& r = trace[i];
    const double value = r.rule == Rule::closed
                             ? rng.closed(r.lo, r.hi)
                             : static_cast<double>(rng.bounded(static_cast<std::uint64_t>(r.hi)));
    EXPECT_EQ(value, r.value);
  }
  EXPECT_EQ(rng.state, after.state);
}

// MARK: Alternatives

TEST(GeneratedForksAlternatives, FlatAlternativeDrawsLengthThenGradePerBlock) {
  SeededRNG rng(41);
  std::vector<CG::DrawRecord> trace;
  const std::vector<CG::Block> blocks = CG::flatAltBlocks(CG::Draws(rng, &trace), 200);

  // 200 s: two or three blocks of 70 … 150 s; each is (length, grade).
  ASSERT_EQ(trace.size(), blocks.size() * 2);
  std::vector<Expected> expected;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    expected.push_back(closed(70, 150));
    expected.push_back(closed(-0.6, 0.9));
  }
  expectRules(trace, expected);
  expectReplays(41, trace, rng);

  double left = 200;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(blocks[i].kind, Segment::Kind::flat);
    EXPECT_EQ(blocks[i].duration, std::min(trace[2 * i].value, left));
    EXPECT_EQ(blocks[i].grade, trace[2 * i + 1].value);
    EXPECT_EQ(blocks[i].pct, CG::pctForGrade(blocks[i].grade));
    left -= blocks[i].duration;
  }
  EXPECT_LE(left, 1);

  SeededRNG none(41);
  EXPECT_TRUE(CG::flatAltBlocks(none, 1).empty());
  EXPECT_EQ(none.state, SeededRNG(41).state);
}

TEST(GeneratedForksAlternatives, HillyAlternativeTraceFollowsItsSteps) {
  SeededRNG rng(5);
  std::vector<CG::DrawRecord> trace;
  const std::vector<CG::Block> blocks = CG::hillyAltBlocks(CG::Draws(rng, &trace), 420);

  // Line by line: the lead-in, then one climb (name, its time, its base
  // grade, pieces of (time, grade offset)) and a descent (grade, time) for as
  // long as more than 90 s are left.
  const std::vector<Expected> expected = {
      closed(40, 80),                         // 1. flat lead-in
      pick(10),           pick(5),            // 2.1 climbName: root, form
      closed(150, 300),   closed(4.5, 7.5),   // 2.1 w, base
      closed(50, 100),    closed(-1.2, 1.4),  // 2.2 piece
      closed(50, 100),    closed(-1.2, 1.4),  // 2.2 piece
      closed(50, 100),    closed(-1.2, 1.4),  // 2.2 piece
      closed(-6.5, -3.5), closed(50, 90),     // 2.3 descent
      pick(10),           pick(5),            // 2.1 second climb
      closed(150, 300),   closed(4.5, 7.5),   //
      closed(50, 100),    closed(-1.2, 1.4),  //
      closed(-6.5, -3.5), closed(50, 90),     // 2.3 descent
  };
  expectRules(trace, expected);
  expectReplays(5, trace, rng);

  // With seed 5 the first climb's third piece is cut to what is left of w,
  // the second climb's w to the time left less 60 s, and its descent to the
  // time left; no flat run-out remains.
  ASSERT_EQ(blocks.size(), 7u);
  EXPECT_EQ(blocks[3].duration, trace[3].value - trace[5].value - trace[7].value);
  double used = 0;
  for (std::size_t i = 0; i < 5; ++i) used += blocks[i].duration;
  EXPECT_EQ(blocks[5].duration, 420 - used - 60);
  // Picks (2, 0) and (9, 4): each climb's pieces carry its own name.
  for (std::size_t i = 1; i <= 3; ++i)
    EXPECT_EQ(blocks[i].label, std::optional<std::string>("Côte de Hollin"));
  EXPECT_EQ(blocks[5].label, std::optional<std::string>("The Morrow Wall"));
  EXPECT_EQ(blocks[6].kind, Segment::Kind::descent);
  EXPECT_EQ(blocks[6].duration, 420 - used - blocks[5].duration);

  // Blocks: lead-in at 0.8 %, climbs between 3 and 10 % named by the climb
  // name, descents, and the flat 0.3 % run-out; they fill the time.
  ASSERT_FALSE(blocks.empty());
  EXPECT_EQ(blocks.front().kind, Segment::Kind::flat);
  EXPECT_EQ(blocks.front().grade, 0.8);
  EXPECT_EQ(blocks.front().duration, trace[0].value);
  double total = 0;
  for (const CG::Block& block : blocks) {
    total += block.duration;
    EXPECT_EQ(block.pct, CG::pctForGrade(block.grade));
    if (block.kind == Segment::Kind::climb) {
      EXPECT_GE(block.grade, 3);
      EXPECT_LE(block.grade, 10);
      ASSERT_TRUE(block.label.has_value());
    } else {
      EXPECT_FALSE(block.label.has_value());
    }
  }
  EXPECT_NEAR(total, 420, 1e-9);
}

// MARK: Height matching and climb count

Segment flatSegment(double length, double grade, Segment::Kind kind = Segment::Kind::flat) {
  Segment s;
  s.kind = kind;
  s.length = length;
  s.grade = grade;
  s.targetPct = 0.7;
  s.estDuration = length / 8;
  return s;
}

double heightOf(const std::vector<Segment>& segments) {
  double sum = 0;
  for (const Segment& s : segments) sum += s.grade / 100 * s.length;
  return sum;
}

TEST(GeneratedForksMatchHeight, SpreadsSmallDifferencesOrAppendsOneSegment) {
  const std::vector<Segment> base = {flatSegment(1000, 0.5), flatSegment(1000, -0.5)};  // 0 m
  struct Case {
    const char* name;
    bool spread;
    double height;
    std::size_t count;  // segments after
    double lastLength;  // of the appended segment, when one is
    Segment::Kind lastKind;
  };
  const std::vector<Case> cases = {
      {"spread under 2 %", true, 30, 2, 0, Segment::Kind::flat},
      {"spread at 2 % appends", true, 40, 3, 1000, Segment::Kind::climb},
      {"no spread, up at 4 %", false, 30, 3, 750, Segment::Kind::climb},
      {"no spread, down at 4.5 %", false, -45, 3, 1000, Segment::Kind::descent},
      {"over 2 500 m at 7 %", false, 140, 3, 2000, Segment::Kind::climb},
      {"at least 40 m", false, 0.5, 3, 40, Segment::Kind::flat},
      {"within 5 cm: unchanged", false, 0.05, 2, 0, Segment::Kind::flat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Segment> out = CG::matchHeight(base, c.spread, c.height, 250, 80, 1.08);
    ASSERT_EQ(out.size(), c.count);
    if (c.count == base.size() && c.height < 1) {
      EXPECT_EQ(out, base);
      continue;
    }
    EXPECT_NEAR(heightOf(out), c.height, 1e-9);
    const Segment& last = out.back();
    if (c.count > base.size()) {
      EXPECT_DOUBLE_EQ(last.length, c.lastLength);
      EXPECT_EQ(last.kind, c.lastKind);
      EXPECT_FALSE(last.label.has_value());
      EXPECT_EQ(out[0], base[0]);
    } else {
      // Every grade rose by the same 1.5 %, kinds kept.
      EXPECT_DOUBLE_EQ(out[0].grade, 2.0);
      EXPECT_DOUBLE_EQ(out[1].grade, 1.0);
      EXPECT_EQ(out[1].kind, Segment::Kind::flat);
    }
    for (const Segment& s : out) {
      if (s == base[0] || s == base[1]) continue;
      EXPECT_EQ(s.targetPct, std::min(1.08 * CG::pctForGrade(s.grade), 1.25));
      const double v = Physics::steadySpeed(std::max(250 * s.targetPct, 40.0), s.grade, 80);
      EXPECT_EQ(s.estDuration, s.length / std::max(v, 0.5));
    }
  }
}

TEST(GeneratedForksClimbCount, CountsRunsOfClimbSegmentsByLengthAndAverage) {
  const auto climb = [](double length, double grade) {
    return flatSegment(length, grade, Segment::Kind::climb);
  };
  struct Case {
    const char* name;
    std::vector<Segment> segments;
    int count;
  };
  const std::vector<Case> cases = {
      {"one long run", {climb(150, 5), climb(100, 5)}, 1},
      {"too short", {climb(240, 6)}, 0},
      {"exactly 250 m at 2.5 %", {climb(250, 2.5)}, 1},
      {"averages under 2.5 %", {climb(200, 4), climb(200, 0.5)}, 0},
      {"a flat between makes two runs", {climb(300, 4), flatSegment(10, 0), climb(300, 4)}, 2},
      {"steep flat segments are no climb", {flatSegment(500, 8)}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CG::climbCount(c.segments), c.count);
  }
}

// MARK: The fork search

// A drawn (not true-scale) square loop with one split; its lap is cached by
// id for the whole test program, so ids carry a prefix of their own.
RouteDesign splitDesign(std::string id, double u0, double u1, std::vector<Double2> alt) {
  RouteDesign d;
  d.id = std::move(id);
  d.index = 1;
  d.name = d.id;
  d.isLoop = true;
  d.suits = {CourseType::flat};
  d.points = {{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.2, 0.8}};
  d.splits = {SplitDesign{.u0 = u0, .u1 = u1, .alt = std::move(alt)}};
  d.legs = {Leg::flat(4000, 0)};
  return d;
}

// Warm-up 3 × 400 m, `main` race segments of 300 m (40 s each), cool-down
// 2 × 300 m: 7 800 m for 20 race segments, the race from 1 200 to 7 200 m.
std::vector<Segment> session(std::vector<Segment::Kind> mainKinds, std::vector<double> grades) {
  std::vector<Segment> out;
  for (int i = 0; i < 3; ++i) out.push_back(flatSegment(400, 0, Segment::Kind::warmup));
  for (std::size_t i = 0; i < mainKinds.size(); ++i) {
    Segment s = flatSegment(300, grades[i], mainKinds[i]);
    s.estDuration = 40;
    out.push_back(s);
  }
  for (int i = 0; i < 2; ++i) out.push_back(flatSegment(300, 0, Segment::Kind::cooldown));
  return out;
}

CourseRequest flatRequestOn(const std::string& mapID) {
  CourseRequest r(CourseType::flat, IntervalStyle::threshold, 45, Intensity::hard, 9, mapID, false);
  return r;
}

class GeneratedForksSearch : public ::testing::Test {
 protected:
  // Alternative points inside the loop and outside it, for the side.
  MapLibrary::TestCatalogue catalogue{{
      splitDesign("gf-inner", 0.3, 0.7, {{0.5, 0.5}}),
      splitDesign("gf-outer", 0.3, 0.7, {{1.1, 0.5}}),
      splitDesign("gf-late", 0.3, 0.95, {{0.5, 0.5}}),
  }};
  const std::vector<Segment> flatMain =
      session(std::vector<Segment::Kind>(20, Segment::Kind::flat), std::vector<double>(20, 0.0));
};

TEST_F(GeneratedForksSearch, FlatMainWayGetsAHillyAlternativeOfTheDrawnLength) {
  SeededRNG rng(77);
  std::vector<CG::DrawRecord> trace;
  const std::vector<CourseFork> forks =
      CG::generatedForks(flatMain, flatRequestOn("gf-inner"), CG::Draws(rng, &trace), 250, 80);
  ASSERT_EQ(forks.size(), 1u);
  const CourseFork& fork = forks[0];

  // Split: the first start at or after 0.3 × 7 800 = 2 340 m and 900 m into
  // the race (segment 7, 2 400 m). Rejoin: the last start at or before
  // 0.7 × 7 800 = 5 460 m (segment 17, 5 400 m).
  EXPECT_EQ(fork.id, 0);
  EXPECT_EQ(fork.start, 2400);
  EXPECT_EQ(fork.baseStart, 2400);
  EXPECT_EQ(fork.mainLength, 3000);
  EXPECT_EQ(fork.mainTitle, "FLATS");
  EXPECT_EQ(fork.altTitle, "HILLS");
  EXPECT_EQ(fork.mainClimbs, 0);
  EXPECT_EQ(fork.mainAscent, 0);
  EXPECT_FALSE(fork.tookAlt.has_value());
  EXPECT_EQ(fork.u0, 0.3);
  EXPECT_EQ(fork.u1, 0.7);

  // Hilly alternative built from the same generator: it starts with the
  // lead-in and a climb name, and every draw replays.
  ASSERT_GE(trace.size(), 3u);
  EXPECT_EQ(trace[0].lo, 40);
  EXPECT_EQ(trace[1].rule, Rule::pick);
  expectReplays(77, trace, rng);

  // Both ways end at the same height; the length is within 3 % of the
  // drawn ratio's (or the sixth build stopped it).
  EXPECT_NEAR(heightOf(fork.altSegments), 0, 1e-9);
  double length = 0;
  double ascent = 0;
  for (const Segment& s : fork.altSegments) {
    length += s.length;
    ascent += std::max(s.grade, 0.0) / 100 * s.length;
    EXPECT_LE(s.targetPct, 1.25);
  }
  EXPECT_EQ(fork.altLength, length);
  EXPECT_DOUBLE_EQ(fork.altAscent, ascent);
  EXPECT_EQ(fork.altClimbs, CG::climbCount(fork.altSegments));
  EXPECT_GT(fork.altClimbs, 0);

  const RouteDesign design = *MapLibrary::find("gf-inner");
  const RouteDesign::Polyline route = design.polyline(1600);
  const std::vector<Double2> branch = design.branch(design.splits[0], route);
  double drawn = 0;
  for (std::size_t i = 1; i < branch.size(); ++i) {
    drawn += std::hypot(branch[i].x - branch[i - 1].x, branch[i].y - branch[i - 1].y);
  }
  const double ratio = std::clamp(drawn / (route.cum.back() * (0.7 - 0.3)), 0.6, 1.8);
  // Each build starts with the only (40 … 80) draw; builds stop within 3 %
  // of the wanted length or after the sixth.
  int converged = 0;
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    SeededRNG other(seed);
    std::vector<CG::DrawRecord> draws;
    const auto made =
        CG::generatedForks(flatMain, flatRequestOn("gf-inner"), CG::Draws(other, &draws), 250, 80);
    ASSERT_EQ(made.size(), 1u);
    const auto builds = std::count_if(draws.begin(), draws.end(),
                                      [](const CG::DrawRecord& r) { return r.lo == 40 && r.hi == 80; });
    EXPECT_GE(builds, 1);
    EXPECT_LE(builds, 6);
    if (builds < 6) {
      ++converged;
      EXPECT_LT(std::abs(made[0].altLength / (3000 * ratio) - 1), 0.03);
    }
  }
  EXPECT_GT(converged, 0);
}

TEST_F(GeneratedForksSearch, AlternativeSideFollowsTheDrawnRoad) {
  SeededRNG a(3);
  SeededRNG b(3);
  const auto inner = CG::generatedForks(flatMain, flatRequestOn("gf-inner"), a, 250, 80);
  const auto outer = CG::generatedForks(flatMain, flatRequestOn("gf-outer"), b, 250, 80);
  ASSERT_EQ(inner.size(), 1u);
  ASSERT_EQ(outer.size(), 1u);
  EXPECT_EQ(inner[0].altSide, -outer[0].altSide);
}

TEST_F(GeneratedForksSearch, HillyMainWayGetsAFlatAlternativeWithItsHeightSpread) {
  // Four 3 % climbs (36 m up) inside the main way, none at its ends.
  std::vector<Segment::Kind> kinds(20, Segment::Kind::flat);
  std::vector<double> grades(20, 0.0);
  for (int i = 6; i < 10; ++i) {
    kinds[static_cast<std::size_t>(i)] = Segment::Kind::climb;
    grades[static_cast<std::size_t>(i)] = 3;
  }
  SeededRNG rng(12);
  std::vector<CG::DrawRecord> trace;
  const auto forks =
      CG::generatedForks(session(kinds, grades), flatRequestOn("gf-inner"), CG::Draws(rng, &trace), 250, 80);
  ASSERT_EQ(forks.size(), 1u);
  const CourseFork& fork = forks[0];
  EXPECT_EQ(fork.mainTitle, "HILLS");
  EXPECT_EQ(fork.altTitle, "FLATS");
  EXPECT_EQ(fork.mainClimbs, 1);
  EXPECT_NEAR(fork.mainAscent, 36, 1e-9);
  // Flat blocks only: (length, grade) pairs; 36 m over ~3 km is under 2 %,
  // so it is spread over the grades and no segment is added.
  EXPECT_EQ(trace[0].lo, 70);
  EXPECT_EQ(trace[1].lo, -0.6);
  for (const Segment& s : fork.altSegments) {
    EXPECT_EQ(s.kind, Segment::Kind::flat);
    EXPECT_EQ(s.targetPct, std::min(1.08 * CG::pctForGrade(s.grade), 1.25));  // hard
  }
  EXPECT_NEAR(heightOf(fork.altSegments), 36, 1e-9);
  expectReplays(12, trace, rng);
}

TEST_F(GeneratedForksSearch, SplitsThatFailTheirTestsDrawNothing) {
  struct Case {
    const char* name;
    std::vector<Segment> segments;
    std::string map;
  };
  std::vector<Segment> noWarmup = flatMain;
  for (Segment& s : noWarmup) {
    if (s.kind == Segment::Kind::warmup) s.kind = Segment::Kind::flat;
  }
  std::vector<Segment> noCooldown = flatMain;
  noCooldown.pop_back();
  noCooldown.pop_back();
  const std::vector<Case> cases = {
      {"no warm-up", noWarmup, "gf-inner"},
      {"no cool-down", noCooldown, "gf-inner"},
      // T × u1 reaches the cool-down: the rejoin is the race's end itself,
      // which fails the 1 400 m test.
      {"rejoin at the race end", flatMain, "gf-late"},
      {"no segments", {}, "gf-inner"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeededRNG rng(8);
    EXPECT_TRUE(CG::generatedForks(c.segments, flatRequestOn(c.map), rng, 250, 80).empty());
    EXPECT_EQ(rng.state, SeededRNG(8).state);
  }
}

TEST_F(GeneratedForksSearch, SplitPointSkipsTheInsideOfAClimb) {
  // Segments 6 and 7 (the first candidates) are climbs: 7 follows a climb,
  // so the split moves to segment 8; a climb after a flat may start a fork.
  std::vector<Segment::Kind> kinds(20, Segment::Kind::flat);
  std::vector<double> grades(20, 0.0);
  kinds[3] = kinds[4] = Segment::Kind::climb;
  grades[3] = grades[4] = 1;
  SeededRNG rng(4);
  auto forks = CG::generatedForks(session(kinds, grades), flatRequestOn("gf-inner"), rng, 250, 80);
  ASSERT_EQ(forks.size(), 1u);
  EXPECT_EQ(forks[0].start, 2700);

  kinds[3] = Segment::Kind::flat;
  SeededRNG again(4);
  forks = CG::generatedForks(session(kinds, grades), flatRequestOn("gf-inner"), again, 250, 80);
  ASSERT_EQ(forks.size(), 1u);
  EXPECT_EQ(forks[0].start, 2400);
}

}  // namespace
}  // namespace rivok
