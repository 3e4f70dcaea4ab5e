// The generator's entry: seeding, time budget, intensity, names, the
// block-to-segment conversion, and golden courses kept as fixtures.

#include "RivokCore/Course/CourseGenerator.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "RivokCore/Maps/MapLibrary.hpp"
#include "RivokCore/Physics/Physics.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"
#include "Support/TestData.hpp"

namespace rivok {
namespace {

namespace CG = CourseGenerator;
namespace fs = std::filesystem;
using Kind = Segment::Kind;

constexpr double kFtp = 250;
constexpr double kMass = 84;

CourseRequest request(CourseType type, int minutes, std::uint64_t seed,
                      Intensity intensity = Intensity::moderate,
                      IntervalStyle style = IntervalStyle::threshold) {
  return CourseRequest(type, style, minutes, intensity, seed, "auto", false);
}

CG::Session sessionOf(const CourseRequest& r, std::vector<CG::DrawRecord>* trace = nullptr) {
  SeededRNG rng = CG::generator(r);
  return CG::session(r, CG::Draws(rng, trace));
}

/// Blocks between the warm-up and the cool-down.
std::vector<CG::Block> mainOf(const CG::Session& s) {
  std::vector<CG::Block> main;
  for (const CG::Block& b : s.blocks) {
    if (b.kind != Kind::warmup && b.kind != Kind::cooldown) main.push_back(b);
  }
  return main;
}

// One plain route: no splits and no true scale, so a course is exactly the
// generator's session with no forks and no lap road.
class CourseGeneratorMake : public ::testing::Test {
 protected:
  static RouteDesign plain() {
    RouteDesign design;
    design.id = "gen-plain";
    design.name = "Plain";
    return design;
  }
  MapLibrary::TestCatalogue catalogue{{plain()}};
};

TEST(GeneratorBlocks, SegmentsRideEachBlockAtItsSteadySpeed) {
  const std::vector<CG::Block> blocks{
      {Kind::climb, 100, 5, 0.9, "Mur de Raven", 2, 4},
      {Kind::flat, 1, 0, 0.7, {}, {}, {}},
      {Kind::climb, 60, 1000, 0.1, {}, {}, {}},
  };
  const std::vector<Segment> s = CG::segments(blocks, kFtp, kMass);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_DOUBLE_EQ(s[0].length, 100 * Physics::steadySpeed(225, 5, kMass));
  EXPECT_EQ(s[0].kind, Kind::climb);
  EXPECT_EQ(s[0].grade, 5);
  EXPECT_EQ(s[0].targetPct, 0.9);
  EXPECT_EQ(s[0].estDuration, 100);
  EXPECT_EQ(s[0].label, "Mur de Raven");
  EXPECT_EQ(s[0].rep, 2);
  EXPECT_EQ(s[0].repCount, 4);
  EXPECT_EQ(s[1].length, 15) << "every segment is at least 15 m";
  EXPECT_EQ(s[1].estDuration, 1);
  // 25 W is raised to 40 W, which cannot hold 0.05 m/s up this wall: 0.5 m/s.
  EXPECT_EQ(s[2].length, 30);

  // Threshold power 0: every block rides at the 40 W floor.
  const std::vector<Segment> zero = CG::segments({blocks[0]}, 0, kMass);
  EXPECT_DOUBLE_EQ(zero[0].length, 100 * Physics::steadySpeed(40, 5, kMass));
}

TEST(GeneratorBlocks, DrawsAreTheClosedRealDrawAndTheElementPick) {
  // Worked by hand from raw outputs: one output per draw unless the low word
  // of the 128-bit product falls below the rejection threshold.
  SeededRNG rng(99);
  SeededRNG raw(99);
  CG::Draws draws(rng);

  const double value = draws.draw(200, 380);
  constexpr std::uint64_t n = (std::uint64_t{1} << 53) + 1;
  unsigned __int128 m = static_cast<unsigned __int128>(raw.next()) * n;
  ASSERT_GE(static_cast<std::uint64_t>(m), 0x1FFFFFFFFFF801u) << "pick a seed without a rejection";
  const auto k = static_cast<std::uint64_t>(m >> 64);
  EXPECT_EQ(value, 200 + 180 * (static_cast<double>(k) * 0x1p-53));

  static constexpr std::string_view items[] = {"a", "b", "c", "d", "e", "f"};
  const std::string_view picked = draws.pick(items);
  m = static_cast<unsigned __int128>(raw.next()) * 6;
  ASSERT_GE(static_cast<std::uint64_t>(m), 4u);
  EXPECT_EQ(picked, items[static_cast<std::size_t>(m >> 64)]);

  const std::size_t below = draws.pickBelow(3);
  m = static_cast<unsigned __int128>(raw.next()) * 3;
  EXPECT_EQ(below, static_cast<std::size_t>(m >> 64));
  EXPECT_EQ(rng.state, raw.state) << "one output per draw";
}

TEST(CourseGenerator, SeedMixesTypeAndStyleWithWrapping) {
  CourseRequest r = request(CourseType::recovery, 45, std::numeric_limits<std::uint64_t>::max());
  r.intervalStyle = IntervalStyle::microBursts;
  // (2^64 − 1) × 31 + 9 × 1 000 003 + 7 wraps to 9 000 003.
  EXPECT_EQ(CG::generator(r).state, SeededRNG(9'000'003).state);
  // 2 × 31 + flat 0 + threshold 1.
  EXPECT_EQ(CG::generator(request(CourseType::flat, 45, 2)).state, SeededRNG(63).state);
}

TEST(CourseGenerator, ForkTypes) {
  EXPECT_EQ(CG::forkTypes(), (std::set<CourseType>{CourseType::flat, CourseType::rolling, CourseType::hilly,
                                                     CourseType::granFondo}));
}

TEST(CourseGenerator, WarmUpAndCoolDownByTotalTime) {
  struct Case {
    int minutes;
    double warmQuarter;
    double coolHalf;
    double main;
  };
  // Below 15 minutes counts as 15; 40 minutes is the first long budget.
  for (const Case& c : {Case{10, 75, 90, 420}, Case{15, 75, 90, 420}, Case{39, 75, 90, 1860},
                        Case{40, 120, 150, 1620}, Case{-5, 75, 90, 420}}) {
    const CG::Session s = sessionOf(request(CourseType::recovery, c.minutes, 1));
    ASSERT_GE(s.blocks.size(), 6u);
    const std::pair<double, double> warm[] = {{0, 0.50}, {0.3, 0.57}, {0.5, 0.63}, {0.6, 0.69}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(s.blocks[i], (CG::Block{Kind::warmup, c.warmQuarter, warm[i].first, warm[i].second,
                                        "Neutral roll-out", {}, {}}))
          << c.minutes;
    }
    const std::size_t n = s.blocks.size();
    EXPECT_EQ(s.blocks[n - 2], (CG::Block{Kind::cooldown, c.coolHalf, -0.8, 0.55, "Cool-down", {}, {}}));
    EXPECT_EQ(s.blocks[n - 1], (CG::Block{Kind::cooldown, c.coolHalf, -0.3, 0.45, "Cool-down", {}, {}}));
    double main = 0;
    for (const CG::Block& b : mainOf(s)) main += b.duration;
    EXPECT_NEAR(main, c.main, 1.0) << c.minutes;
  }
}

TEST_F(CourseGeneratorMake, ShortAndHugeDurationsBuildClampedButKeepTheRequest) {
  struct Case {
    int asked;
    int built;
  };
  for (const Case& c : {Case{10, 15}, Case{0, 15}, Case{std::numeric_limits<int>::min(), 15},
                        Case{5000, CG::maxDurationMinutes},
                        Case{std::numeric_limits<int>::max(), CG::maxDurationMinutes}}) {
    const CourseRequest asked = request(CourseType::flat, c.asked, 9);
    const Course course = CG::make(asked, kFtp, kMass);
    const Course reference = CG::make(request(CourseType::flat, c.built, 9), kFtp, kMass);
    EXPECT_EQ(course.segments(), reference.segments()) << c.asked;
    EXPECT_EQ(course.name(), reference.name());
    EXPECT_EQ(course.request(), asked) << "the course keeps the request as given";
    EXPECT_EQ(course.request().durationMin, c.asked);
  }
}

TEST_F(CourseGeneratorMake, SameRequestSameCourseButTheId) {
  const CourseRequest r = request(CourseType::hilly, 45, 12);
  const Course a = CG::make(r, kFtp, kMass);
  const Course b = CG::make(r, kFtp, kMass);
  EXPECT_EQ(a.segments(), b.segments());
  EXPECT_EQ(a.forks(), b.forks());
  EXPECT_EQ(a.name(), b.name());
  EXPECT_EQ(a.subtitle(), "Hilly · repeated climbs");
  EXPECT_NE(a.id(), b.id());
  EXPECT_TRUE(a.forks().empty()) << "a design without splits gives no forks";
  EXPECT_FALSE(a.road().has_value());
  EXPECT_EQ(a.segments(), CG::segments(sessionOf(r).blocks, kFtp, kMass));

  // The interval style enters the seed of every course type.
  CourseRequest other = r;
  other.intervalStyle = IntervalStyle::vo2;
  EXPECT_NE(CG::make(other, kFtp, kMass).segments(), a.segments());
}

TEST_F(CourseGeneratorMake, SoloPlanGoesToTheSoloBuilder) {
  CourseRequest r = request(CourseType::rolling, 30, 4);
  r.solo = SoloPlan{};
  const Course course = CG::make(r, kFtp, kMass);
  EXPECT_EQ(course.name(), "Plain") << "a just-ride course is named after its design";
  EXPECT_EQ(course.request(), r);
}

TEST_F(CourseGeneratorMake, LapRequestIgnoresItsSoloPlan) {
  CourseRequest lap = request(CourseType::rolling, 30, 4);
  lap.isLap = true;
  CourseRequest withPlan = lap;
  withPlan.solo = SoloPlan{};
  const Course plain = CG::make(lap, kFtp, kMass);
  const Course course = CG::make(withPlan, kFtp, kMass);
  EXPECT_EQ(course.segments(), plain.segments());
  EXPECT_EQ(course.name(), plain.name());
  EXPECT_EQ(course.request(), withPlan);
}

TEST(CourseGenerator, IntensityScalesTerrainButNotRecoveryOrIntervals) {
  const auto pcts = [](const CourseRequest& r) {
    std::vector<double> out;
    for (const CG::Block& b : mainOf(sessionOf(r))) out.push_back(b.pct);
    return out;
  };
  // A hard coffee ride keeps its shares.
  EXPECT_EQ(pcts(request(CourseType::recovery, 60, 3, Intensity::hard)),
            pcts(request(CourseType::recovery, 60, 3, Intensity::moderate)));

  // A hard flat ride: every main share × 1.08, never above 1.25.
  const auto hard = pcts(request(CourseType::flat, 60, 3, Intensity::hard));
  const auto moderate = pcts(request(CourseType::flat, 60, 3, Intensity::moderate));
  ASSERT_EQ(hard.size(), moderate.size());
  for (std::size_t i = 0; i < hard.size(); ++i) EXPECT_EQ(hard[i], std::min(moderate[i] * 1.08, 1.25));
  const auto easy = pcts(request(CourseType::flat, 60, 3, Intensity::easy));
  for (std::size_t i = 0; i < easy.size(); ++i) EXPECT_EQ(easy[i], std::min(moderate[i] * 0.9, 1.25));

  // The crit's bell-lap sprint (1.5) is capped even at moderate.
  EXPECT_EQ(mainOf(sessionOf(request(CourseType::crit, 30, 3))).back().pct, 1.25);

  // Intervals: the interval scale only, no name draw.
  std::vector<CG::DrawRecord> trace;
  const CG::Session s =
      sessionOf(request(CourseType::intervals, 60, 3, Intensity::hard, IntervalStyle::sweetSpot), &trace);
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(s.name, "The Honey Pot");
  EXPECT_EQ(s.subtitle, "3 × 10 min @ 90%");
  for (const CG::Block& b : mainOf(s)) {
    if (b.kind == Kind::effort) {
      EXPECT_DOUBLE_EQ(b.pct, 0.936);
    }
  }
}

TEST(CourseGenerator, NamesAreDrawnAfterTheRecipeFirstListFirst) {
  struct Case {
    CourseType type;
    std::vector<double> picks;  // list sizes of the closing name draws
  };
  for (const Case& c : {Case{CourseType::flat, {8, 4}}, Case{CourseType::rolling, {8, 4}},
                        Case{CourseType::hilly, {7}}, Case{CourseType::mountain, {5, 8}},
                        Case{CourseType::timeTrial, {4, 4}}, Case{CourseType::crit, {5, 3}},
                        Case{CourseType::granFondo, {5}}, Case{CourseType::recovery, {4, 3}}}) {
    const CourseRequest r = request(c.type, 20, 77);
    std::vector<CG::DrawRecord> trace;
    sessionOf(r, &trace);
    ASSERT_GE(trace.size(), c.picks.size());
    const std::size_t tail = trace.size() - c.picks.size();
    for (std::size_t i = 0; i < c.picks.size(); ++i) {
      EXPECT_EQ(trace[tail + i].rule, CG::DrawRecord::Rule::pick) << rawValue(c.type);
      EXPECT_EQ(trace[tail + i].hi, c.picks[i]) << rawValue(c.type);
    }
    // The recipe's own draws come first: replaying them leaves the name picks.
    SeededRNG replay = CG::generator(r);
    std::vector<CG::DrawRecord> recipeOnly;
    CG::Draws draws(replay, &recipeOnly);
    const double main = 20 * 60.0 - 300 - 180;
    switch (c.type) {
      case CourseType::flat: CG::flatBlocks(draws, main); break;
      case CourseType::rolling: CG::rollingBlocks(draws, main); break;
      case CourseType::hilly: CG::hillyBlocks(draws, main); break;
      case CourseType::mountain: CG::mountainBlocks(draws, main); break;
      case CourseType::timeTrial: CG::timeTrialBlocks(draws, main); break;
      case CourseType::crit: CG::critBlocks(draws, main); break;
      case CourseType::granFondo: CG::granFondoBlocks(draws, main); break;
      default: CG::recoveryBlocks(draws, main); break;
    }
    EXPECT_EQ(recipeOnly.size(), tail) << rawValue(c.type);
  }
}

TEST(CourseGenerator, NamesAndSubtitlesByteForByte) {
  struct Case {
    CourseType type;
    const char* name;
    const char* subtitle;
  };
  const Case cases[] = {
      {CourseType::flat, "Longmere Run", "Flat · tempo surges"},
      {CourseType::rolling, "Bramble Rollers", "Rolling · short kickers"},
      {CourseType::hilly, "Tour of Ravenmoor", "Hilly · repeated climbs"},
      {CourseType::mountain, "Col de Brume", "Mountain · long climbs"},
      {CourseType::intervals, "The Red Line", "2 × 8 min @ 100%"},
      {CourseType::timeTrial, "Against the Clock: Causeway", "Time trial · steady sweet spot"},
      {CourseType::crit, "Docklands Crit", "Crit · sprints every lap"},
      {CourseType::hillRepeats, "Mur de Carrow ×3", "Hill repeats · same climb, again"},
      {CourseType::granFondo, "Gran Fondo del Sole", "Gran fondo · endurance, a bit of everything"},
      {CourseType::recovery, "Canal Loop", "Coffee ride · easy, chatty"},
  };
  for (const Case& c : cases) {
    const CG::Session s = sessionOf(request(c.type, 30, 5));
    EXPECT_EQ(s.name, c.name) << rawValue(c.type);
    EXPECT_EQ(s.subtitle, c.subtitle) << rawValue(c.type);
  }
}

// MARK: Golden courses

fs::path goldenDir() {
  return testing::testDataDir() / "generator";
}

struct GoldenCase {
  const char* file;
  CourseRequest request;
};

std::vector<GoldenCase> goldenCases() {
  return {
      {"hilly-42.json", request(CourseType::hilly, 30, 42)},
      {"mountain-7-hard.json", request(CourseType::mountain, 45, 7, Intensity::hard)},
      {"crit-3-easy.json", request(CourseType::crit, 20, 3, Intensity::easy)},
      {"intervals-overunders-hard.json",
       request(CourseType::intervals, 40, 1, Intensity::hard, IntervalStyle::overUnders)},
      {"hillrepeats-5.json", request(CourseType::hillRepeats, 30, 5)},
      {"granfondo-11.json", request(CourseType::granFondo, 25, 11)},
  };
}

Json goldenOf(const Course& course) {
  Json segments = Json::array();
  for (const Segment& s : course.segments()) segments.push_back(s.toJson());
  Json golden = Json::object();
  golden["request"] = course.request().toJson();
  golden["ftp"] = kFtp;
  golden["mass"] = kMass;
  golden["name"] = course.name();
  golden["subtitle"] = course.subtitle();
  golden["segments"] = std::move(segments);
  return golden;
}

/// One segment a line, so a diff shows which pieces moved.
std::string readable(const Json& golden) {
  std::string text = "{\n";
  for (const char* key : {"request", "ftp", "mass", "name", "subtitle"}) {
    text += " \"" + std::string(key) + "\": " + golden[key].dump() + ",\n";
  }
  text += " \"segments\": [\n";
  const Json& segments = golden["segments"];
  for (std::size_t i = 0; i < segments.size(); ++i) {
    text += "  " + segments[i].dump() + (i + 1 < segments.size() ? ",\n" : "\n");
  }
  return text + " ]\n}\n";
}

// Set RIVOK_WRITE_GENERATOR_GOLDENS=1 to rewrite the fixtures after a
// deliberate change; review the diff against the recipes before committing.
TEST_F(CourseGeneratorMake, GoldenCourses) {
  const bool write = std::getenv("RIVOK_WRITE_GENERATOR_GOLDENS") != nullptr;
  for (const GoldenCase& c : goldenCases()) {
    const Json actual = goldenOf(CG::make(c.request, kFtp, kMass));
    const fs::path path = goldenDir() / c.file;
    if (write) {
      std::ofstream(path) << readable(actual);
      continue;
    }
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    const Json expected = Json::parse(text.str());
    EXPECT_EQ(actual["request"], expected["request"]) << c.file;
    EXPECT_EQ(actual["name"], expected["name"]) << c.file;
    EXPECT_EQ(actual["subtitle"], expected["subtitle"]) << c.file;
    ASSERT_EQ(actual["segments"].size(), expected["segments"].size()) << c.file;
    for (std::size_t i = 0; i < actual["segments"].size(); ++i) {
      Json got = actual["segments"][i];
      Json want = expected["segments"][i];
      // Lengths go through the physics' bisection; everything else is exact.
      EXPECT_NEAR(got["length"].get<double>(), want["length"].get<double>(), 1e-9) << c.file << " #" << i;
      got.erase("length");
      want.erase("length");
      EXPECT_EQ(got, want) << c.file << " #" << i;
    }
  }
}

}  // namespace
}  // namespace rivok
