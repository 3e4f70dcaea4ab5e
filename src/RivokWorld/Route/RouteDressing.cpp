#include "RivokWorld/Route/RouteDressing.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "RivokCore/Course/Course.hpp"
#include "RivokCore/Course/MapLap.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokPlatform/Hash/Hasher.hpp"

namespace rivok {

namespace {

using OverheadKind = RouteDressing::Overhead::Kind;

constexpr double dressingMinGap = 50.0;
constexpr double dressingStartLine = 4.0;

/// A course distance as a position on the stretch, or nothing when it falls
/// off a stretch that does not wrap.
std::optional<double> dressingPlace(double x, double length, double offset, bool wraps) {
  double y = x - offset;
  if (wraps) {
    y = std::fmod(y, length);
    if (y < 0) y += length;
    return y;
  }
  if (y < 0 || y > length) return std::nullopt;
  return std::min(y, length - 0.5);
}

double dressingGap(double a, double b, double length, bool wraps) {
  const double d = std::abs(a - b);
  return wraps ? std::min(d, length - d) : d;
}

bool dressingFits(double s, const std::vector<RouteDressing::Overhead>& kept, double length, bool wraps) {
  return std::all_of(kept.begin(), kept.end(), [&](const RouteDressing::Overhead& mark) {
    return dressingGap(s, mark.s, length, wraps) >= dressingMinGap;
  });
}

struct DressingCandidate {
  OverheadKind kind;
  double s;
  int priority;
};

}  // namespace

namespace RouteDressing {

std::optional<Race> Race::solo(const Course& course) {
  const auto& plan = course.request().solo;
  if (plan && plan->mode != SoloMode::race) return std::nullopt;
  return Race{course.raceStart(), course.raceFinish()};
}

std::optional<Race> Race::preview(const Course& course) {
  if (course.request().isLap) return std::nullopt;
  return solo(course);
}

std::vector<std::optional<Race>> Race::possible(const Course& course) {
  if (!course.request().isLap) return {solo(course)};
  std::vector<std::optional<Race>> races{std::nullopt};
  const double start = course.raceStart();
  double finish = course.raceFinish();
  if (course.road() && course.road()->length() > 0) {
    // The first lap end at least 2501 m after the race start.
    const double lap = course.road()->length();
    finish = lap * std::max(1.0, std::ceil((start + 2500.0 + 1.0) / lap));
  }
  races.push_back(Race{start, finish});
  for (const RaceSegment& segment : course.raceSegments()) {
    if (segment.kind == RaceSegment::Kind::kom) {
      races.push_back(Race{start, segment.end});
      break;
    }
  }
  return races;
}

std::vector<Overhead> overheads(const Course& course, double length, double offset, bool wraps, bool main,
                                const std::vector<CourseFork>& forks, const std::optional<Race>& race) {
  // Also refuses a NaN length, on which no mark could be placed or compared.
  if (!(length > 0)) return {};
  std::vector<DressingCandidate> candidates;
  const auto add = [&](OverheadKind kind, double x, int priority) {
    if (const std::optional<double> s = dressingPlace(x, length, offset, wraps)) {
      candidates.push_back({kind, *s, priority});
    }
  };
  if (main) {
    if (!race) {
      add(OverheadKind::line(), dressingStartLine, 40);
    } else {
      add(OverheadKind::finish(), race->finish, 100);
      const bool rolling = race->start > 10.0;
      if (rolling) add(OverheadKind::raceStart(), race->start, 90);
      add(rolling ? OverheadKind::rollOut() : OverheadKind::raceStart(), dressingStartLine, 80);
      if (race->finish - race->start > 2500.0) add(OverheadKind::flammeRouge(), race->finish - 1000.0, 30);
    }
  }
  const std::vector<CourseFeature>& features = course.features();
  for (std::size_t i = 0; i < features.size(); ++i) {
    const CourseFeature& feature = features[i];
    if (!main && !(feature.start >= offset && feature.start < offset + length)) continue;
    const int index = static_cast<int>(i);
    if (feature.kind == CourseFeature::Kind::effort) {
      // Of an interval set only the set's own mark stands, not each repetition.
      if (!feature.rep || feature.repCount) add(OverheadKind::effort(index), feature.start, 50);
    } else if (feature.end - feature.start >= 500.0) {
      add(OverheadKind::summit(index), feature.end, 60);
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const DressingCandidate& a, const DressingCandidate& b) {
                     if (a.priority != b.priority) return a.priority > b.priority;
                     return a.s < b.s;
                   });
  std::vector<Overhead> kept;
  for (const DressingCandidate& candidate : candidates) {
    if (dressingFits(candidate.s, kept, length, wraps)) kept.push_back(Overhead{candidate.kind, candidate.s});
  }
  for (const CourseFork& fork : forks) {
    for (double before : {170.0, 220.0, 130.0, 270.0, 100.0, 320.0}) {
      const std::optional<double> s = dressingPlace(fork.start - before, length, offset, wraps);
      if (s && dressingFits(*s, kept, length, wraps)) {
        kept.push_back(Overhead{OverheadKind::fork(fork.id), *s});
        break;
      }
    }
  }
  std::stable_sort(kept.begin(), kept.end(), [](const Overhead& a, const Overhead& b) { return a.s < b.s; });
  return kept;
}

std::vector<double> powerUpGates(const Course& course) {
  const auto& plan = course.request().solo;
  if (plan && !(plan->mode == SoloMode::race && plan->powerUps)) return {};
  const double lap = course.road() ? course.road()->length() : 0.0;
  const std::optional<Race> race = Race::solo(course);
  std::vector<Overhead> marks;
  if (lap > 0) {
    const std::shared_ptr<const MapLap> mapLap = MapLap::of(course.request().design());
    const std::vector<CourseFork> noForks;
    marks = overheads(course, lap, 0, true, true, mapLap ? mapLap->forks : noForks, race);
  } else {
    marks = overheads(course, course.totalLength(), 0, false, true, course.forks(), race);
  }
  const bool wraps = lap > 0;
  const auto conflicts = [&](double r) {
    double at = r;
    if (wraps) {
      at = std::fmod(r, lap);
      if (at < 0) at += lap;
    }
    return std::any_of(marks.begin(), marks.end(), [&](const Overhead& mark) {
      return dressingGap(at, mark.s, lap, wraps) < dressingMinGap;
    });
  };
  const double last = course.raceFinish() - 700.0;
  std::vector<double> gates;
  for (double x = course.raceStart() + 1200.0; x < last; x += 2500.0) {
    double r = x;
    // After four moves the gate stands where it is, conflict or not.
    for (int moves = 0; moves < 4 && conflicts(r); ++moves) r += 60.0;
    const bool onFork =
        std::any_of(course.forks().begin(), course.forks().end(), [r](const CourseFork& fork) {
          return fork.start - 50.0 < r && r < fork.start + fork.mainLength + 50.0;
        });
    if (!onFork && r < last) gates.push_back(r);
  }
  return gates;
}

}  // namespace RouteDressing

}  // namespace rivok

std::size_t std::hash<rivok::RouteDressing::Race>::operator()(
    const rivok::RouteDressing::Race& race) const noexcept {
  rivok::Hasher hasher;
  hasher.add(race.start);
  hasher.add(race.finish);
  return hasher.value();
}
