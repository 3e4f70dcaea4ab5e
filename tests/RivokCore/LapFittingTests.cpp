#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RivokCore/Course/Course.hpp"
#include "RivokCore/Course/CourseGenerator.hpp"
#include "RivokCore/Course/GeneratorLaps.hpp"
#include "RivokCore/Course/MapLap.hpp"
#include "RivokCore/Maps/BuiltInPacks.hpp"
#include "RivokCore/Maps/MapLibrary.hpp"
#include "RivokPlatform/Text/NumberText.hpp"
#include "Support/TestData.hpp"

namespace rivok {
namespace {

namespace fs = std::filesystem;
namespace CG = CourseGenerator;

Segment piece(Segment::Kind kind, double length, double grade, double pct,
              std::optional<std::string> label = std::nullopt) {
  Segment s;
  s.kind = kind;
  s.length = length;
  s.grade = grade;
  s.targetPct = pct;
  s.estDuration = length / 9;
  s.label = std::move(label);
  return s;
}

CourseRequest hillyRequestOn(const std::string& mapID) {
  return CourseRequest(CourseType::hilly, IntervalStyle::threshold, 60, Intensity::moderate, 3, mapID, false);
}

// The shipped catalogue: kestrel-hill-loop (a climb and a sprint, no fork)
// and heron-water-circuit (one fork), both true-scale.
class LapFitting : public ::testing::Test {
 protected:
  void SetUp() override {
    BuiltInPacks::use(testing::sourceRoot() / "Content" / "Maps");
    MapLibrary::removeDownloaded();
    kestrel = MapLap::of(*MapLibrary::find("kestrel-hill-loop"));
    heron = MapLap::of(*MapLibrary::find("heron-water-circuit"));
    ASSERT_TRUE(MapLibrary::find("kestrel-hill-loop")->isTrueScale());
  }

  std::shared_ptr<const MapLap> kestrel;
  std::shared_ptr<const MapLap> heron;
};

TEST_F(LapFitting, PiecesTakeTheRoadsGradeAndKeepTheSessionsTargets) {
  const double n = kestrel->length;
  const std::vector<Segment> generated = {
      piece(Segment::Kind::warmup, 1200, 0.3, 0.55, "Neutral roll-out"),
      piece(Segment::Kind::climb, 0.9 * n, 6, 0.95, "Mur de Raven"),
      piece(Segment::Kind::effort, 0.4 * n, 1, 1.2, "Sprint"),
      piece(Segment::Kind::flat, 0.7 * n, 0, 0.72),
      piece(Segment::Kind::cooldown, 900, -0.8, 0.55, "Cool-down"),
  };
  double total = 0;
  for (const Segment& g : generated) total += g.length;

  const Course course = CG::fitToLaps("Tour of Carrick", "Hilly · repeated climbs",
                                      hillyRequestOn("kestrel-hill-loop"), generated);

  EXPECT_EQ(course.subtitle(), "Hilly · repeated climbs · " + formatFixed(total / n, 1) + " laps of " +
                                   formatFixed(n / 1000, 1) + " km");
  // Each generated segment may leave up to 1 mm unlaid.
  EXPECT_NEAR(course.totalLength(), total, 0.01);
  ASSERT_TRUE(course.road().has_value());
  ASSERT_GE(course.lapStarts().size(), 3u);
  EXPECT_DOUBLE_EQ(course.lapStarts()[1], n);
  EXPECT_TRUE(course.forks().empty());

  // Walk the pieces back to the generated segment each came from.
  std::size_t g = 0;
  double gEnd = generated[0].length;
  double gTime = 0;
  bool firstOfG = true;
  int changedKinds = 0;
  for (std::size_t i = 0; i < course.segments().size(); ++i) {
    const Segment& p = course.segments()[i];
    const double mid = std::fmod(course.starts()[i] + p.length / 2, n);
    const Segment& road = kestrel->course.segment(mid);
    SCOPED_TRACE("piece " + std::to_string(i));
    EXPECT_EQ(p.grade, road.grade);
    EXPECT_EQ(p.targetPct, generated[g].targetPct);
    EXPECT_EQ(p.label, firstOfG ? generated[g].label : std::nullopt);
    switch (generated[g].kind) {
      case Segment::Kind::climb:
      case Segment::Kind::flat: {
        const Segment::Kind byGrade = p.grade > 1.5    ? Segment::Kind::climb
                                      : p.grade < -1.5 ? Segment::Kind::descent
                                                       : Segment::Kind::flat;
        EXPECT_EQ(p.kind, byGrade);
        if (p.kind != generated[g].kind) ++changedKinds;
        break;
      }
      default:
        EXPECT_EQ(p.kind, generated[g].kind);  // efforts stay efforts on any grade
    }
    gTime += p.estDuration;
    firstOfG = false;
    if (std::abs(course.starts()[i] + p.length - gEnd) < 0.01) {
      EXPECT_NEAR(gTime, generated[g].estDuration, 1e-3);
      gTime = 0;
      firstOfG = true;
      if (++g < generated.size()) gEnd += generated[g].length;
    }
  }
  EXPECT_EQ(g, generated.size());
  // The generated climb crossed flat road, and the flat crossed the climb.
  EXPECT_GT(changedKinds, 0);
}

TEST_F(LapFitting, LapsTextRoundsNearOneLapToOne) {
  const double n = heron->length;
  struct Case {
    double laps;
    std::string text;
  };
  const std::vector<Case> cases = {{1.0, "1 lap"}, {1.04, "1 lap"}, {1.06, "1.1 laps"}, {2.5, "2.5 laps"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<Segment> generated = {piece(Segment::Kind::warmup, 300, 0, 0.6),
                                            piece(Segment::Kind::flat, c.laps * n - 600, 0, 0.7),
                                            piece(Segment::Kind::cooldown, 300, 0, 0.5)};
    const Course course = CG::fitToLaps("N", "S", hillyRequestOn("heron-water-circuit"), generated);
    EXPECT_EQ(course.subtitle(), "S · " + c.text + " of " + formatFixed(n / 1000, 1) + " km");
  }
}

TEST_F(LapFitting, SegmentEndingWithinFiveCentimetresOfTheLapLineStartsTheNextAtTheLine) {
  const double n = kestrel->length;
  const std::vector<Segment> generated = {piece(Segment::Kind::warmup, n - 0.03, 0, 0.6),
                                          piece(Segment::Kind::flat, 50, 0, 0.7)};
  const std::vector<Segment> laid = CG::layOverLap(generated, kestrel->course, n);
  ASSERT_FALSE(laid.empty());
  const Segment& last = laid.back();
  EXPECT_EQ(last.length, std::min(50.0, kestrel->course.starts().at(1)));
  EXPECT_EQ(last.grade, kestrel->course.segments().front().grade);
}

TEST_F(LapFitting, LapForksRepeatInsideTheRaceAndResolve) {
  ASSERT_EQ(heron->forks.size(), 1u);
  const CourseFork& t = heron->forks[0];
  const double n = heron->length;
  const std::vector<Segment> generated = {piece(Segment::Kind::warmup, 1000, 0, 0.6),
                                          piece(Segment::Kind::flat, 3 * n, 0, 0.8),
                                          piece(Segment::Kind::cooldown, 1000, 0, 0.5)};
  const Course course = CG::fitToLaps("N", "S", hillyRequestOn("heron-water-circuit"), generated);

  // laps = ⌈(3n + 2000) ÷ n⌉ = 4, so laps 0 … 4 are tried; a fork is kept
  // only when it lies wholly between the warm-up and the cool-down.
  std::vector<int> ids;
  for (int i = 0; i <= 4; ++i) {
    const double start = n * i + t.start;
    if (start > 1000 + 1 && start + t.mainLength < 1000 + 3 * n - 1) ids.push_back(t.id + i);
  }
  ASSERT_FALSE(ids.empty());
  ASSERT_EQ(course.forks().size(), ids.size());
  for (std::size_t k = 0; k < ids.size(); ++k) {
    const CourseFork& fork = course.forks()[k];
    SCOPED_TRACE("fork " + std::to_string(fork.id));
    EXPECT_EQ(fork.id, ids[k]);
    EXPECT_EQ(fork.start, n * (fork.id - t.id) + t.start);
    EXPECT_EQ(fork.baseStart, fork.start);
    EXPECT_EQ(fork.mainLength, t.mainLength);
    EXPECT_EQ(fork.altLength, t.altLength);
    EXPECT_FALSE(fork.tookAlt.has_value());
    // The alternative asks for the session's mean share over the main way.
    for (const Segment& alt : fork.altSegments) EXPECT_NEAR(alt.targetPct, 0.8, 1e-12);
  }

  // The split and the rejoin fall on piece boundaries, so taking the
  // alternative swaps the main way out and moves the later laps.
  const CourseFork& first = course.forks().front();
  const Course taken = course.resolving(first.id, true);
  EXPECT_EQ(taken.forks().front().tookAlt, std::optional<bool>(true));
  EXPECT_NEAR(taken.totalLength(), course.totalLength() + first.altLength - first.mainLength, 1e-6);
  const std::size_t lap = static_cast<std::size_t>(first.id - t.id);
  EXPECT_NEAR(taken.lapStarts()[lap + 1], course.lapStarts()[lap + 1] + first.altLength - first.mainLength,
              1e-6);
}

TEST_F(LapFitting, MeanShareWeighsTheMainWaysPiecesByMetres) {
  const CourseFork& t = heron->forks[0];
  const double n = heron->length;
  // The split lies in a 0.6 stretch, the rest of the main way in a 1.0 one.
  const double cut = n + t.start + 0.25 * t.mainLength;
  const std::vector<Segment> generated = {
      piece(Segment::Kind::warmup, 1000, 0, 0.6), piece(Segment::Kind::flat, cut - 1000, 0, 0.6),
      piece(Segment::Kind::effort, 3 * n - cut, 0, 1.0), piece(Segment::Kind::cooldown, 1000, 0, 0.5)};
  const Course course = CG::fitToLaps("N", "S", hillyRequestOn("heron-water-circuit"), generated);
  const auto second = std::find_if(course.forks().begin(), course.forks().end(),
                                   [&](const CourseFork& f) { return f.id == t.id + 1; });
  ASSERT_NE(second, course.forks().end());
  for (const Segment& alt : second->altSegments) EXPECT_NEAR(alt.targetPct, 0.25 * 0.6 + 0.75 * 1.0, 1e-9);
}

}  // namespace
}  // namespace rivok
