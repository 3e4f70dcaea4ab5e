#include "RivokCore/Course/SoloCourses.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include "RivokCore/Course/GeneratorLaps.hpp"
#include "RivokCore/Course/GradeTables.hpp"
#include "RivokCore/Course/MapLap.hpp"
#include "RivokCore/Localization/Format.hpp"
#include "RivokCore/Localization/Localizer.hpp"
#include "RivokCore/Localization/PortableLocalizationValue.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokCore/Physics/Physics.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"

namespace rivok::CourseGenerator {

namespace {

/// A lap shorter than this is ridden as this long, for piece distances and
/// fork spacing alike.
constexpr double minSoloLap = 100;
/// The speed by which a planned time becomes a distance, m/s.
constexpr double planningSpeed = 16;
/// Laying stops after this many segments, whatever is left.
constexpr int maxSoloSegments = 40000;
/// The simulated ride for the time estimates stops here, seconds.
constexpr double maxTimedSeconds = 400000;
constexpr double timingStep = 0.5;

}  // namespace

SoloLayout soloLayout(const SoloPlan& plan, const RouteDesign& design, double lapLength) {
  const double d = std::max(lapLength, minSoloLap);
  const std::string lapText = tr(PortableLocalizationValue::formatted("%@ km", Format::number(d / 1000, 1)),
                                 "A distance in kilometres: %@ is the number (12.5).");
  SoloLayout layout;
  switch (plan.mode) {
    case SoloMode::justRide: {
      const int minutes = std::min(plan.rideMinutes, maxRideMinutes);
      layout.pieces = {{static_cast<double>(minutes) * 60 * planningSpeed + 2000, Piece::ride}};
      layout.name = design.name;
      layout.subtitle = tr(PortableLocalizationValue::formatted("Just ride · %lld min · laps of %@",
                                                                static_cast<long long>(minutes), lapText),
                           "A solo ride's description: minutes, then the lap's length (8.2 km).");
      break;
    }
    case SoloMode::race: {
      const int laps = std::min(std::max(plan.raceLaps, 1), maxRaceLaps);
      const double rollOut = std::min(d * 0.1, 800.0);
      layout.pieces = {{rollOut, Piece::rollOut}, {d * laps - rollOut, Piece::race}, {1500, Piece::cooldown}};
      layout.name = tr(PortableLocalizationValue::formatted("%@ · %@", title(plan.raceFormat), design.name),
                       "A solo race's name: the kind of race, then the map's name.");
      layout.subtitle = laps > 1
                            ? tr(PortableLocalizationValue::formatted("%lld laps of %@",
                                                                      static_cast<long long>(laps), lapText),
                                 "A solo race's length: the number of laps, then the lap's length (8.2 km).")
                            : tr(PortableLocalizationValue::formatted("1 lap of %@", lapText),
                                 "A solo race's length: %@ is the lap's length (8.2 km).");
      break;
    }
    case SoloMode::workout: {
      const Workout workout = plan.chosenWorkout();
      const double seconds = std::min(workout.duration(), maxWorkoutSeconds);
      layout.pieces = {{d + (seconds + 1800) * planningSpeed + 2000, Piece::ride}};
      layout.name = workout.name();
      const auto minutes = saturatingCast<long long>(std::round(seconds / 60));
      layout.subtitle =
          tr(PortableLocalizationValue::formatted("Workout · %lld min · %@", minutes, design.name),
             "A workout ride's description: minutes, then the map's name.");
      break;
    }
  }
  return layout;
}

double soloPiecePct(const Segment& segment, Piece piece, const SoloPlan& plan) {
  switch (piece) {
    case Piece::rollOut:
      return std::min(pctForGrade(segment.grade), 0.62);
    case Piece::cooldown:
      return 0.5;
    case Piece::race:
      if (segment.kind == Segment::Kind::effort) return segment.targetPct;
      return roadPct(segment.grade, segment.kind, plan.mode);
    case Piece::ride:
      if (segment.kind == Segment::Kind::effort) return 1.0;
      return roadPct(segment.grade, segment.kind, plan.mode);
  }
  return 0.5;
}

Course makeSolo(const CourseRequest& request, const SoloPlan& plan, double ftp, double mass) {
  const RouteDesign design = request.design();
  const std::shared_ptr<const MapLap> lap = MapLap::of(design);
  const double d = std::max(lap ? lap->length : 0.0, minSoloLap);
  const SoloLayout layout = soloLayout(plan, design, d);
  const std::optional<LapRoad> road = lap ? std::optional<LapRoad>(lap->road) : std::nullopt;
  static const std::vector<Segment> noSegments;
  static const std::vector<double> noStarts;
  const std::vector<Segment>& lapSegments = lap ? lap->course.segments() : noSegments;
  const std::vector<double>& lapStarts = lap ? lap->course.starts() : noStarts;

  std::vector<Segment> laid;
  double x = 0;
  for (const auto& [metres, piece] : layout.pieces) {
    double left = metres;
    bool first = true;
    while (left > 0.001 && laid.size() < static_cast<std::size_t>(maxSoloSegments)) {
      const LapSpot spot = lapSpot(x, lapStarts, d);
      const double c = lapPiece(spot, left);
      Segment segment;
      if (spot.segment) {
        segment = lapSegments[*spot.segment];
      } else {
        segment.kind = Segment::Kind::flat;
        segment.grade = 0;
        segment.targetPct = 0.7;
      }
      segment.length = c;
      if (piece == Piece::rollOut) {
        segment.kind = Segment::Kind::warmup;
        segment.label =
            first ? std::optional<std::string>(
                        tr("Neutral roll-out", "The start of a solo race, ridden easy before racing. Short."))
                  : std::nullopt;
      } else if (piece == Piece::cooldown) {
        segment.kind = Segment::Kind::cooldown;
        segment.label =
            first ? std::optional<std::string>(tr("Cool-down", "The easy riding at the end. Short."))
                  : std::nullopt;
      } else if (piece == Piece::ride && plan.mode == SoloMode::workout &&
                 segment.kind == Segment::Kind::effort) {
        segment.kind = Segment::Kind::flat;
      }
      segment.targetPct = soloPiecePct(segment, piece, plan);
      segment.estDuration = steadyTime(c, ftp, segment.targetPct, segment.grade, mass);
      segment.rep.reset();
      segment.repCount.reset();
      laid.push_back(std::move(segment));
      x += c;
      left -= c;
      first = false;
    }
  }

  const Course draft(layout.name, layout.subtitle, request, std::move(laid), {}, road);
  std::vector<Segment> segments = timed(draft, ftp, mass);
  const Course second(layout.name, layout.subtitle, request, segments, {}, road);

  std::vector<CourseFork> forks;
  if (lap && !lap->forks.empty()) {
    const auto laps = saturatingCast<std::int64_t>(std::ceil(second.totalLength() / d));
    const auto perLap = static_cast<std::int64_t>(lap->forks.size());
    for (std::int64_t i = 0; i <= laps; ++i) {
      // No fork of this lap or a later one can end before the finish.
      if (d * static_cast<double>(i) > second.raceFinish()) break;
      for (const CourseFork& fork : lap->forks) {
        CourseFork copy = fork;
        copy.id = narrowCast<int>(fork.id + i * perLap).value_or(std::numeric_limits<int>::max());
        copy.start = d * static_cast<double>(i) + fork.start;
        copy.baseStart = copy.start;
        copy.tookAlt.reset();
        if (!(copy.start > second.raceStart() + 1 &&
              copy.start + fork.mainLength < second.raceFinish() - 1)) {
          continue;
        }
        for (Segment& alt : copy.altSegments) {
          alt.targetPct = plan.mode == SoloMode::workout ? 0.7 : roadPct(alt.grade, alt.kind, plan.mode);
          alt.estDuration = steadyTime(alt.length, ftp, alt.targetPct, alt.grade, mass);
        }
        forks.push_back(std::move(copy));
      }
    }
  }
  return Course(layout.name, layout.subtitle, request, std::move(segments), std::move(forks), road);
}

std::vector<Segment> timed(const Course& course, double ftp, double mass) {
  std::vector<Segment> segments = course.segments();
  if (segments.empty()) return segments;
  const std::vector<double>& starts = course.starts();
  double v = Physics::steadySpeed(std::max(ftp * course.targetPct(0), 40.0), course.grade(0), mass);
  double x = 0;
  double t = 0;
  double crossed = 0;
  std::size_t i = 0;
  while (true) {
    v = std::max(
        Physics::step(v, std::max(ftp * course.targetPct(x), 40.0), course.grade(x), mass, timingStep, 1),
        0.5);
    const double next = x + v * timingStep;
    t += timingStep;
    while (i < segments.size() && starts[i] + segments[i].length <= next) {
      const double end = starts[i] + segments[i].length;
      const double w = t - timingStep * (next - end) / std::max(next - x, 0.000000001);
      segments[i].estDuration = std::max(w - crossed, 0.0);
      crossed = w;
      ++i;
    }
    if (i == segments.size() || t >= maxTimedSeconds) break;
    x = next;
  }
  return segments;
}

}  // namespace rivok::CourseGenerator
