#include "RivokCore/Course/LapForks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "RivokCore/Course/MapLap.hpp"
#include "RivokPlatform/Locale/IcuLocale.hpp"

namespace rivok {

namespace {

std::string fallbackTitle(double ascent) {
  return ascent > LapForks::hillsAscent ? "HILLS" : "FLATS";
}

double distance(Double2 a, Double2 b) { return std::hypot(b.x - a.x, b.y - a.y); }

/// The first segment starting within 1.5 m of `at`.
std::optional<std::size_t> segmentStartingNear(const std::vector<double>& starts, double at) {
  for (std::size_t i = 0; i < starts.size(); ++i) {
    if (std::abs(starts[i] - at) < 1.5) return i;
  }
  return std::nullopt;
}

bool isFlatRoad(const Leg& leg) { return leg.kind == Leg::Kind::road && std::abs(leg.grade) < 1.5; }

/// Legs whose rise matches `rise`: the flat road legs share the difference,
/// or, when there are none and `longestTakesRest`, the longest leg takes it.
void matchRise(std::vector<Leg>& legs, double rise, bool longestTakesRest,
               bool (*isFlat)(const Leg&)) {
  double sum = 0;
  for (const Leg& leg : legs) sum += leg.metres * leg.grade / 100;
  double flat = 0;
  for (const Leg& leg : legs) {
    if (isFlat(leg)) flat += leg.metres;
  }
  if (flat > 0) {
    for (Leg& leg : legs) {
      if (isFlat(leg)) leg.grade = leg.grade + (rise - sum) / flat * 100;
    }
  } else if (longestTakesRest && !legs.empty()) {
    auto longest = legs.begin();
    for (auto it = legs.begin(); it != legs.end(); ++it) {
      if (it->metres > longest->metres) longest = it;
    }
    longest->grade = longest->grade + (rise - sum) / longest->metres * 100;
  }
}

/// The alternative the map maker did not draw as legs: a climbing way beside
/// a flat main way, a flat way beside a climbing one.
std::vector<Leg> madeUpLegs(double a, int seed, bool hilly) {
  if (!hilly) return {Leg{0.5 * a, 0, std::nullopt}, Leg{0.5 * a, 0, std::nullopt}};
  const double g = 5.5 + 0.6 * static_cast<double>(seed % 3);
  const double l1 = 0.12 * a;
  const double l2 = 0.36 * a;
  const double l3 = 0.08 * a;
  const double l4 = 0.32 * a;
  return {
      Leg{l1, 0, std::nullopt},
      Leg{l2, g, "The Shortcut"},
      Leg{l3, 0, std::nullopt},
      Leg{l4, -(0.36 * a * g) / (0.32 * a), std::nullopt},
      Leg{a - (l1 + l2 + l3 + l4), 0, std::nullopt},
  };
}

}  // namespace

int LapForks::climbCount(const std::vector<Segment>& segments) {
  int climbs = 0;
  double length = 0;
  double rise = 0;
  const auto close = [&] {
    if (length >= 250 && rise / length >= 0.025) ++climbs;
    length = 0;
    rise = 0;
  };
  for (const Segment& segment : segments) {
    if (segment.grade > 1.5) {
      length += segment.length;
      rise += segment.length * segment.grade / 100;
    } else {
      close();
    }
  }
  close();
  return climbs;
}

std::vector<CourseFork> LapForks::make(const RouteDesign& design,
                                       const std::vector<Segment>& segments,
                                       const std::vector<double>& starts, double length,
                                       const RouteDesign::Polyline& drawn, double drawnLength) {
  std::vector<CourseFork> forks;
  for (const SplitDesign& split : design.splits) {
    const auto leaving = segmentStartingNear(starts, std::round(length * split.u0));
    const auto rejoining = segmentStartingNear(starts, std::round(length * split.u1));
    if (!leaving || !rejoining || *leaving >= *rejoining) continue;

    CourseFork fork;
    fork.id = static_cast<int>(forks.size());
    fork.start = starts[*leaving];
    fork.baseStart = fork.start;
    fork.mainLength = starts[*rejoining] - fork.start;
    fork.u0 = split.u0;
    fork.u1 = split.u1;

    const std::vector<Segment> span(segments.begin() + static_cast<std::ptrdiff_t>(*leaving),
                                    segments.begin() + static_cast<std::ptrdiff_t>(*rejoining));
    double rise = 0;
    for (const Segment& s : span) {
      rise += s.length * s.grade / 100;
      fork.mainAscent += s.length * std::max(s.grade, 0.0) / 100;
    }
    fork.mainClimbs = climbCount(span);

    if (!split.altLegs.empty()) {
      std::vector<Leg> legs = split.altLegs;
      matchRise(legs, rise, true, isFlatRoad);
      for (const Leg& leg : legs) {
        Segment s = MapLap::segment(leg, leg.metres, true);
        s.label = leg.name;
        fork.altSegments.push_back(std::move(s));
      }
    } else {
      const std::vector<Double2> line = design.branch(split, drawn);
      double branchLength = 0;
      for (std::size_t i = 1; i < line.size(); ++i) branchLength += distance(line[i - 1], line[i]);
      double a = std::round(length * branchLength / drawnLength / 10) * 10;
      if (!(a > 400)) a = 400;  // also a drawing with no length
      const int seed = design.index * 31 + static_cast<int>(forks.size());
      std::vector<Leg> legs = madeUpLegs(a, seed, fork.mainAscent <= hillsAscent);
      matchRise(legs, rise, false, [](const Leg& leg) { return std::abs(leg.grade) < 1.5; });
      for (const Leg& leg : legs) {
        Segment s = MapLap::segment(leg, leg.metres, true);
        s.label = leg.name;
        fork.altSegments.push_back(std::move(s));
      }
    }

    for (const Segment& s : fork.altSegments) {
      fork.altLength += s.length;
      fork.altAscent += s.length * std::max(s.grade, 0.0) / 100;
    }
    fork.altClimbs = climbCount(fork.altSegments);

    if (!split.altLegs.empty()) {
      const std::optional<std::string> road = design.roadName(split.u0 + 0.002);
      fork.mainTitle = road ? uppercased(*road, "") : fallbackTitle(fork.mainAscent);
      fork.altTitle = split.altName ? uppercased(*split.altName, "") : fallbackTitle(fork.altAscent);
    } else {
      fork.mainTitle = fallbackTitle(fork.mainAscent);
      fork.altTitle = fork.mainTitle == "HILLS" ? "FLATS" : "HILLS";
    }

    const Double2 a = RouteDesign::point(drawn, split.u0);
    const Double2 b = RouteDesign::point(drawn, std::min(split.u0 + 0.01, 1.0));
    const Double2 c = split.alt.empty() ? RouteDesign::point(drawn, (split.u0 + split.u1) / 2)
                                        : split.alt.front();
    const double cross = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    fork.altSide = cross > 0 ? 1 : -1;

    forks.push_back(std::move(fork));
  }
  return forks;
}

std::map<int, RoadProfile> LapForks::branchProfiles(const std::vector<CourseFork>& forks,
                                                    const std::vector<RoadProfile::Run>& mainRuns,
                                                    const RoadProfile& mainProfile) {
  std::map<int, RoadProfile> branches;
  for (const CourseFork& fork : forks) {
    std::vector<RoadProfile::Run> alt;
    alt.reserve(fork.altSegments.size());
    for (const Segment& s : fork.altSegments) alt.push_back({s.length, s.grade});
    branches.insert_or_assign(fork.id, RoadProfile::branch(alt, mainRuns, mainProfile, fork.start,
                                                           fork.start + fork.mainLength));
  }
  return branches;
}

}  // namespace rivok
