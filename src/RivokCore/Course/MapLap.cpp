#include "RivokCore/Course/MapLap.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <unordered_map>
#include <utility>

#include "RivokCore/Course/GradeTables.hpp"
#include "RivokCore/Course/LapForks.hpp"
#include "RivokCore/Localization/Format.hpp"
#include "RivokCore/Localization/Localizer.hpp"
#include "RivokCore/Localization/PortableLocalizationValue.hpp"
#include "RivokCore/Maps/MapLibrary.hpp"
#include "RivokCore/Physics/Physics.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Concurrency/LockedBox.hpp"
#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok {

namespace {

using LapCache = std::unordered_map<std::string, std::shared_ptr<const MapLap>>;

LockedBox<LapCache>& cache() {
  static LockedBox<LapCache> box{LapCache{}};
  return box;
}

/// The design's legs with the lap's own rules applied: a design without legs
/// rides 8 km of flat road; a true-scale design is stretched to its drawing;
/// the grades are corrected so that the lap ends where it starts.
std::vector<Leg> lapLegs(const RouteDesign& design, double drawnLength) {
  std::vector<Leg> legs = design.legs;
  if (legs.empty()) legs.push_back(Leg{8000, 0, std::nullopt, Leg::Kind::road});

  if (design.metresPerUnit) {
    const double target = std::round(drawnLength * *design.metresPerUnit / 10) * 10;
    double sum = 0;
    for (const Leg& leg : legs) sum += leg.metres;
    if (sum > 0) {
      for (Leg& leg : legs) leg.metres *= target / sum;
    }
  }

  double rise = 0;
  for (const Leg& leg : legs) rise += leg.metres * leg.grade / 100;
  double flat = 0;
  for (const Leg& leg : legs) {
    if (leg.kind == Leg::Kind::road && std::abs(leg.grade) < 1.5) flat += leg.metres;
  }
  if (flat > 0) {
    for (Leg& leg : legs) {
      if (leg.kind == Leg::Kind::road && std::abs(leg.grade) < 1.5) {
        leg.grade = leg.grade - 100 * rise / flat;
      }
    }
  } else {
    auto longest = legs.begin();
    for (auto it = legs.begin(); it != legs.end(); ++it) {
      if (it->metres > longest->metres) longest = it;
    }
    if (longest->metres > 0) longest->grade = longest->grade - 100 * rise / longest->metres;
  }
  return legs;
}

/// The legs cut at the splits' points, piece by piece; a cut within 1 m of
/// a leg's ends is left to the leg's end.
std::vector<Segment> cutSegments(const std::vector<Leg>& legs, const std::set<double>& cuts) {
  std::vector<Segment> segments;
  double from = 0;
  for (const Leg& leg : legs) {
    const double to = from + leg.metres;
    const bool climbingRoad = leg.kind == Leg::Kind::road && leg.grade > 1.5;
    double pieceStart = from;
    bool first = true;
    for (double cut : cuts) {
      if (!(from + 1 < cut && cut < to - 1)) continue;
      segments.push_back(MapLap::segment(leg, cut - pieceStart, first || climbingRoad));
      pieceStart = cut;
      first = false;
    }
    segments.push_back(MapLap::segment(leg, to - pieceStart, first || climbingRoad));
    from = to;
  }
  return segments;
}

/// Climbs without a name of their own take the street they climb, unless
/// that is a tunnel.
void nameClimbsFromStreets(std::vector<Segment>& segments, const RouteDesign& design,
                           double length) {
  if (design.streets.empty() || !(length > 0)) return;
  const auto climbName = [&](double d) -> std::optional<std::string> {
    std::optional<std::string> name = design.roadName(d / length);
    if (name && name->find("Tunnel") != std::string::npos) return std::nullopt;
    return name;
  };
  double at = 0;
  std::size_t i = 0;
  while (i < segments.size()) {
    if (segments[i].kind != Segment::Kind::climb) {
      at += segments[i].length;
      ++i;
      continue;
    }
    const double start = at;
    std::size_t j = i;
    bool labelled = false;
    while (j < segments.size() && segments[j].kind == Segment::Kind::climb) {
      labelled = labelled || segments[j].label.has_value();
      at += segments[j].length;
      ++j;
    }
    const double end = at;
    if (!labelled) {
      std::optional<std::string> name = climbName((start + end) / 2);
      if (!name) name = climbName(end - 20);
      if (!name) name = climbName(start + 20);
      segments[i].label = std::move(name);
    }
    i = j;
  }
}

std::string subtitle(double length) {
  const std::string kilometres =
      tr(PortableLocalizationValue::formatted("%@ km", Format::number(length / 1000, 1)),
         "A distance in kilometres: %@ is the number (12.5).");
  return tr(PortableLocalizationValue::formatted("Lap · %@", kilometres),
            "A map's lap and its length (8.2 km). Short.");
}

/// Whole metres toward zero, as the fingerprint writes timed segments.
std::string truncatedMetres(double metres) {
  constexpr double limit = 9223372036854775808.0;  // 2^63
  if (!(metres == metres)) return "0";
  if (metres >= limit) return formatInteger(INT64_MAX);
  if (metres <= -limit) return formatInteger(INT64_MIN);
  return formatInteger(static_cast<std::int64_t>(metres));
}

void appendRun(std::string& text, double length, double grade) {
  text += formatFixed(length, 2);
  text += ',';
  text += formatFixed(grade, 3);
  text += ';';
}

template <class T>
bool sameLists(const std::vector<T>& a, const std::vector<T>& b, bool (*same)(const T&, const T&)) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), same);
}

bool sameSegmentNumbers(const Segment& a, const Segment& b) {
  return a.length == b.length && a.grade == b.grade && a.targetPct == b.targetPct;
}

bool sameSegmentKinds(const Segment& a, const Segment& b) { return a.kind == b.kind; }

bool sameForks(const CourseFork& a, const CourseFork& b) {
  return a.start == b.start && a.mainLength == b.mainLength && a.altLength == b.altLength &&
         sameLists(a.altSegments, b.altSegments, &sameSegmentNumbers);
}

// Timed segments compare by their text, numbers written shortest-exact, as
// peers exchange them.
std::string raceSegmentText(const RaceSegment& segment) {
  return std::string(segment.kind == RaceSegment::Kind::sprint ? "sprint" : "kom") + "|" + segment.name + "|" +
         formatShortest(segment.start) + "|" + formatShortest(segment.end);
}

bool sameRaceSegments(const RaceSegment& a, const RaceSegment& b) {
  return raceSegmentText(a) == raceSegmentText(b);
}

}  // namespace

Segment MapLap::segment(const Leg& leg, double length, bool labelled) {
  Segment s;
  if (leg.kind == Leg::Kind::sprint) {
    s.kind = Segment::Kind::effort;
  } else if (leg.grade > 1.5) {
    s.kind = Segment::Kind::climb;
  } else if (leg.grade < -1.5) {
    s.kind = Segment::Kind::descent;
  } else {
    s.kind = Segment::Kind::flat;
  }
  s.length = length;
  s.grade = leg.grade;
  s.targetPct =
      leg.kind == Leg::Kind::sprint ? 1.3 : CourseGenerator::pctForGrade(leg.grade);
  const double speed =
      std::max(0.5, Physics::steadySpeed(s.targetPct * 250, s.grade, referenceMass));
  s.estDuration = length / speed;
  if (labelled) s.label = leg.name;
  return s;
}

MapLap MapLap::build(const RouteDesign& design) {
  RouteDesign::Polyline drawn = design.polyline(drawSamples);
  const double drawnLength = drawn.cum.empty() ? 1.0 : drawn.cum.back();

  const std::vector<Leg> legs = lapLegs(design, drawnLength);
  double length = 0;
  for (const Leg& leg : legs) length += leg.metres;

  std::set<double> cuts;
  for (const SplitDesign& split : design.splits) {
    cuts.insert(std::round(length * split.u0));
    cuts.insert(std::round(length * split.u1));
  }
  std::vector<Segment> segments = cutSegments(legs, cuts);
  nameClimbsFromStreets(segments, design, length);

  std::vector<double> starts;
  std::vector<RoadProfile::Run> runs;
  starts.reserve(segments.size());
  runs.reserve(segments.size());
  double at = 0;
  for (const Segment& s : segments) {
    starts.push_back(at);
    at += s.length;
    runs.push_back({s.length, s.grade});
  }

  std::vector<CourseFork> forks =
      LapForks::make(design, segments, starts, length, drawn, drawnLength);
  // The main line is a loop whether or not the drawing is.
  RoadProfile mainProfile(runs, true);
  std::map<int, RoadProfile> branches = LapForks::branchProfiles(forks, runs, mainProfile);
  LapRoad road(length, std::move(mainProfile), std::move(branches),
               static_cast<int>(forks.size()));

  CourseRequest request(design.suits.empty() ? CourseType::rolling : design.suits.front(),
                        IntervalStyle::threshold, 0, Intensity::moderate,
                        static_cast<std::uint64_t>(design.index) * 7919u + 17u, design.id, true);

  Course course(design.name, subtitle(length), std::move(request), std::move(segments), forks,
                road, Uuid::random());

  std::map<int, Course> altCourses;
  for (const CourseFork& fork : forks) altCourses.emplace(fork.id, course.resolving(fork.id, true));
  std::vector<RaceSegment> timed = course.raceSegments();

  MapLap lap{design,          std::move(course), length, std::move(forks), std::move(altCourses),
             std::move(road), std::move(timed),  {},     std::move(drawn)};
  const Data digest = sha256(asBytes(lap.physicsText()));
  lap.physicsHash = hex(ByteView(digest).first(8));
  return lap;
}

std::shared_ptr<const MapLap> MapLap::of(const RouteDesign& design) {
  LockedBox<LapCache>& box = cache();
  {
    std::lock_guard<std::mutex> guard(box.lock());
    const auto found = box.valueLocked().find(design.id);
    if (found != box.valueLocked().end()) return found->second;
  }
  // Built without the lock: a build samples and profiles the whole lap.
  auto lap = std::make_shared<const MapLap>(build(design));
  std::lock_guard<std::mutex> guard(box.lock());
  box.valueLocked().insert_or_assign(design.id, lap);
  return lap;
}

std::shared_ptr<const MapLap> MapLap::of(int index) {
  const std::optional<RouteDesign> design = MapLibrary::find(index);
  if (!design) return nullptr;
  return of(*design);
}

std::string MapLap::physicsText() const {
  std::string text = "v" + formatInteger(rulesVersion) + "|" + design.id + "|";
  for (const Segment& s : course.segments()) appendRun(text, s.length, s.grade);
  for (const CourseFork& f : forks) {
    text += 'f';
    text += formatFixed(f.start, 2);
    text += ',';
    text += formatFixed(f.mainLength, 2);
    text += ':';
    for (const Segment& s : f.altSegments) appendRun(text, s.length, s.grade);
  }
  for (const RaceSegment& s : segments) {
    text += s.kind == RaceSegment::Kind::sprint ? "sprint" : "kom";
    text += truncatedMetres(s.start);
    text += '-';
    text += truncatedMetres(s.end);
    text += ';';
  }
  for (const WindZone& w : design.wind) {
    text += 'w';
    text += formatFixed(w.u0, 3);
    text += '-';
    text += formatFixed(w.u1, 3);
    text += '@';
    text += formatFixed(w.speed, 1);
    text += '/';
    text += formatFixed(w.fromDeg, 0);
    text += ';';
  }
  return text;
}

// ---- queries ----

const CourseFork* MapLap::fork(int id) const {
  for (const CourseFork& f : forks) {
    if (f.id == id) return &f;
  }
  return nullptr;
}

MapLap::Step MapLap::advance(int line, double s, double by, const std::set<int>& alt) const {
  const double t = s + by;
  Crossing crossing;
  if (const CourseFork* f = line >= 0 ? fork(line) : nullptr) {
    if (t < f->altLength) return {line, t, false};
    // Off the alternative's end and onto the main line where it rejoins.
    const double rejoin = f->start + f->mainLength;
    crossing = forkCrossed(alt, rejoin, rejoin + (t - f->altLength));
  } else {
    crossing = forkCrossed(alt, s, t);
  }
  return {crossing.line, crossing.s, crossing.lapped};
}

MapLap::Crossing MapLap::forkCrossed(const std::set<int>& taken, double from, double to) const {
  const bool lapped = to >= length;
  if (lapped) {
    from -= length;
    to -= length;
  }
  for (const CourseFork& f : forks) {
    if (taken.contains(f.id) && from < f.start && f.start <= to) return {f.id, lapped, to - f.start};
  }
  return {-1, lapped, to};
}

Double2 MapLap::heading(double at) const {
  const double x = at / length;
  const double f = x - std::trunc(x);
  const Double2 a = RouteDesign::point(drawn, std::max(f - 0.002, 0.0));
  const Double2 b = RouteDesign::point(drawn, std::min(f + 0.002, 1.0));
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double d = std::hypot(dx, dy);
  if (!(d >= 1e-9)) return {0, -1};
  return {dx / d, dy / d};
}

double MapLap::crosswind(double at, Double2 heading) const {
  const double u = at / length;
  for (const WindZone& zone : design.wind) {
    if (zone.u0 <= u && u <= zone.u1) {
      const double theta = zone.fromDeg * std::numbers::pi / 180;
      return zone.speed * -(heading.x * std::cos(theta) + heading.y * std::sin(theta));
    }
  }
  return 0;
}

std::optional<std::string> MapLap::roadName(double at) const {
  if (length <= 0 || design.streets.empty()) return std::nullopt;
  return design.roadName(at / length);
}

double MapLap::lineLength(int line) const {
  const CourseFork* f = line >= 0 ? fork(line) : nullptr;
  return f ? f->altLength : length;
}

double MapLap::grade(int line, double s) const {
  if (const CourseFork* f = line >= 0 ? fork(line) : nullptr) {
    const double x = s <= 0 ? std::min(f->altLength, 0.0) : std::min(s, f->altLength);
    return road.profile(line).grade(x);
  }
  return road.main().grade(s);
}

double MapLap::mainEquivalent(int line, double s) const {
  const CourseFork* f = line >= 0 ? fork(line) : nullptr;
  if (!f) return s;
  const double share = f->altLength > 1 ? s / f->altLength : s;
  return f->start + f->mainLength * std::clamp(share, 0.0, 1.0);
}

// MARK: Laps

bool MapLap::ridesLike(const MapLap& other) const {
  if (length != other.length) return false;
  const auto& mine = course.segments();
  const auto& theirs = other.course.segments();
  if (!sameLists(mine, theirs, &sameSegmentNumbers)) return false;
  if (!sameLists(mine, theirs, &sameSegmentKinds)) return false;
  if (!sameLists(forks, other.forks, &sameForks)) return false;
  if (!sameLists(segments, other.segments, &sameRaceSegments)) return false;
  return design.wind == other.design.wind;
}

}  // namespace rivok
