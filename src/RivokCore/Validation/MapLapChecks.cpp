// A route laid out the way a ride will lay it out: the lap's length, the legs
// stretched to the road and tilted to close, forks that meet again at the
// same height; then the lap itself and the route's summary.

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "RivokCore/Course/MapLap.hpp"
#include "RivokCore/Course/RaceSegment.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokCore/Validation/MapChecker.hpp"

namespace rivok {

namespace {

// Laps are measured in whole tens of metres, halves away from zero.
double toTens(double metres) {
  return std::round(metres / 10) * 10;
}

std::string climbsOrDrops(double rise) {
  return rise >= 0 ? "climbs" : "drops";
}

double openLineLength(const std::vector<Double2>& points) {
  double sum = 0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    sum += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
  }
  return sum;
}

double segmentsRise(const std::vector<Segment>& segments) {
  double sum = 0;
  for (const Segment& segment : segments) sum += segment.grade / 100 * segment.length;
  return sum;
}

}  // namespace

std::optional<MapRouteSummary> MapValidation::Checker::lap(const MapRoute& route, const std::string& path,
                                                           const std::optional<Data>& contentHash,
                                                           std::size_t errorsBefore) {
  if (errorCount() > errorsBefore) return std::nullopt;

  const std::string designID = bundled || !contentHash ? route.id : MapFile::designID(route.id, *contentHash);
  const RouteDesign design = RouteDesign::fromMap(file, route, designID);
  const double boxSize = route.unitBox(file.world).size;
  const RouteDesign::Polyline loop = design.polyline(MapLap::drawSamples);
  const double L = toTens((loop.cum.empty() ? 0.0 : loop.cum.back()) * boxSize);

  if (!(L >= limits.minLap && L <= limits.maxLap)) {
    error(path + ".points", "the lap is " + mapnumbers::km(L) + " long; a lap is " +
                                mapnumbers::km(limits.minLap) + " to " + mapnumbers::km(limits.maxLap));
    return std::nullopt;
  }

  double S = 0;
  for (const MapLeg& leg : route.legs) S += leg.length;
  const double f = L / S;
  if (!(f >= 0.5 && f <= 2)) {
    error(path + ".legs",
          "the legs add up to " + mapnumbers::km(S) + " but the road is " + mapnumbers::km(L) +
              " long. True-scale legs are stretched to the road; make them add up to its length.");
    return std::nullopt;
  }
  // |f − 1| > 0.05 asked as |L − S| > 0.05 S, so that a stretch of exactly 5 % (1.05 is
  // a hair above it as a double) doesn't warn.
  if (std::abs(L - S) > 0.05 * S) {
    warning(path + ".legs", "the legs add up to " + mapnumbers::km(S) + " but the road is " +
                                mapnumbers::km(L) + " long, so they're stretched by " +
                                mapnumbers::signedWhole((f - 1) * 100) + "%");
  }

  std::vector<double> lengths;
  std::vector<double> starts;
  double R = 0;
  double at = 0;
  for (const MapLeg& leg : route.legs) {
    const double u = f * leg.length;
    starts.push_back(at);
    lengths.push_back(u);
    at += u;
    R += leg.grade / 100 * u;
  }
  if (std::abs(R) > limits.closeTolerance) {
    error(path + ".legs", "the lap doesn't come back to the height it starts at: it " +
                              std::string(R > 0 ? "climbs" : "drops") + " " +
                              mapnumbers::rounded(std::abs(R)) + " m net (at most " +
                              mapnumbers::whole(limits.closeTolerance) +
                              " m, which the flats are tilted to take up)");
  }

  const std::vector<double> tilted = tiltedGrades(route.legs, lengths);
  for (std::size_t j = 0; j < tilted.size(); ++j) {
    if (!(std::abs(tilted[j]) >= limits.maxGrade)) continue;
    error(path + ".legs[" + mapnumbers::plain(static_cast<std::int64_t>(j)) + "]",
          mapnumbers::fixed(std::abs(tilted[j]), 1) + "% at " + mapnumbers::km(starts[j]) +
              " is steeper than the " + mapnumbers::full(limits.maxGrade) + "% limit");
  }

  for (std::size_t k = 0; k < route.forks.size(); ++k) {
    const MapFork& fork = route.forks[k];
    const std::string forkPath = path + ".forks[" + mapnumbers::plain(static_cast<std::int64_t>(k)) + "]";
    const double a = std::round(fork.start * L);
    const double b = std::round(fork.end * L);
    const double D = b - a;
    if (D < 100) {
      error(forkPath,
            "the main road between the junctions is only " + mapnumbers::whole(D) + " m; at least 100 m");
      continue;
    }
    double mainRise = 0;
    for (std::size_t j = 0; j < tilted.size(); ++j) {
      const double overlap = std::min(starts[j] + lengths[j], b) - std::max(starts[j], a);
      if (overlap > 0) mainRise += overlap * tilted[j] / 100;
    }

    const double drawn = boxSize * openLineLength(design.branch(design.splits[k], loop));
    double legsSum = 0;
    double forkRise = 0;
    for (const MapLeg& leg : fork.legs) {
      legsSum += leg.length;
      forkRise += leg.grade / 100 * leg.length;
    }
    const double ratio = drawn > 1 ? legsSum / drawn : legsSum;
    if (!(ratio >= 0.8 && ratio <= 1.25)) {
      warning(forkPath + ".legs", "the other road's legs add up to " + mapnumbers::km(legsSum) +
                                      " but it's drawn " + mapnumbers::km(drawn) +
                                      " long; riders' positions on it will look stretched");
    }
    if (std::abs(forkRise - mainRise) > limits.forkRiseTolerance) {
      error(forkPath + ".legs",
            "the other road " + climbsOrDrops(forkRise) + " " + mapnumbers::rounded(std::abs(forkRise)) +
                " m but the main road " + climbsOrDrops(mainRise) + " " +
                mapnumbers::rounded(std::abs(mainRise)) +
                " m between the junctions: they must meet again at the same height (within " +
                mapnumbers::whole(limits.forkRiseTolerance) + " m)");
    }
  }

  if (errorCount() > errorsBefore) return std::nullopt;

  std::shared_ptr<const MapLap> lap;
  try {
    lap = MapLap::of(design);
  } catch (const std::exception& failure) {
    // Nothing that passed the rules above should fail to lay out; if it does,
    // the map is refused rather than the check thrown.
    error(path, std::string("couldn't be laid out as a lap: ") + failure.what());
    return std::nullopt;
  }

  const std::size_t placed = lap->forks.size();
  if (placed < route.forks.size()) {
    error(path + ".forks",
          mapnumbers::plain(static_cast<std::int64_t>(route.forks.size() - placed)) +
              " fork(s) couldn't be placed on the lap: keep junctions more than a few metres from "
              "each other and from the start line");
  }

  double G = 0;
  for (const Segment& segment : lap->course.segments()) G = std::max(G, std::abs(segment.grade));
  for (const CourseFork& fork : lap->forks) {
    for (const Segment& segment : fork.altSegments) G = std::max(G, std::abs(segment.grade));
  }
  if (G >= limits.maxGrade) {
    error(path, "the lap reaches " + mapnumbers::fixed(G, 1) +
                    "% once its forks are tilted to meet; the limit is " + mapnumbers::full(limits.maxGrade) +
                    "%");
  }

  const std::vector<Segment>& segments = lap->course.segments();
  const std::vector<double>& segmentStarts = lap->course.starts();
  for (const CourseFork& fork : lap->forks) {
    const double forkRise = segmentsRise(fork.altSegments);
    double mainRise = 0;
    for (std::size_t j = 0; j < segments.size() && j < segmentStarts.size(); ++j) {
      const double s = segmentStarts[j];
      if (s >= fork.start - 1 && s < fork.start + fork.mainLength - 1) {
        mainRise += segments[j].grade / 100 * segments[j].length;
      }
    }
    if (std::abs(forkRise - mainRise) > 0.5) {
      error(path + ".forks[" + mapnumbers::plain(fork.id) + "]",
            "the two roads don't meet at the same height");
    }
  }

  MapRouteSummary summary;
  summary.id = route.id;
  summary.designID = design.id;
  summary.name = route.name;
  summary.lapLength = lap->length;
  summary.ascent = lap->course.ascent();
  summary.forks = static_cast<std::int64_t>(placed);
  summary.banners = bannerLines(lap->segments);
  summary.physicsHash = lap->physicsHash;
  summary.multiplayer = route.multiplayer;
  summary.lap = std::move(lap);
  return summary;
}

std::vector<double> MapValidation::tiltedGrades(const std::vector<MapLeg>& legs,
                                                const std::vector<double>& lengths) {
  std::vector<double> grades;
  const std::size_t count = std::min(legs.size(), lengths.size());
  if (count == 0) return grades;
  double R = 0;
  double flats = 0;
  for (std::size_t j = 0; j < count; ++j) {
    grades.push_back(legs[j].grade);
    R += legs[j].grade / 100 * lengths[j];
    if (legs[j].kind == "road" && std::abs(legs[j].grade) < 1.5) flats += lengths[j];
  }
  if (flats > 0) {
    const double lower = R / flats * 100;
    for (std::size_t j = 0; j < count; ++j) {
      if (legs[j].kind == "road" && std::abs(legs[j].grade) < 1.5) grades[j] -= lower;
    }
    return grades;
  }
  std::size_t longest = 0;
  for (std::size_t j = 1; j < count; ++j) {
    if (lengths[j] > lengths[longest]) longest = j;
  }
  if (lengths[longest] > 0) grades[longest] -= R / lengths[longest] * 100;
  return grades;
}

std::vector<std::string> MapValidation::bannerLines(const std::vector<RaceSegment>& segments) {
  std::vector<std::string> lines;
  lines.reserve(segments.size());
  for (const RaceSegment& segment : segments) {
    lines.push_back(std::string(segment.kind == RaceSegment::Kind::sprint ? "Sprint" : "KOM") + " " +
                    segment.name + " " + mapnumbers::fixed(segment.start / 1000, 1) + "–" +
                    mapnumbers::fixed(segment.end / 1000, 1) + " km");
  }
  return lines;
}

}  // namespace rivok
