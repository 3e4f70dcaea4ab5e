#include "RivokCore/Course/GeneratorLaps.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "RivokCore/Course/GradeTables.hpp"
#include "RivokCore/Course/MapLap.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokCore/Physics/Physics.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"
#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok::CourseGenerator {

namespace {

/// Pieces laid over laps stop here, whatever is left of the session.
constexpr int maxLaidPieces = 20000;
/// A point this close before the lap line counts as on it.
constexpr double lapLineSnap = 0.05;

/// Alternatives are rebuilt at most this many times to reach their length.
constexpr int maxAltBuilds = 6;

Segment::Kind kindForGrade(double grade) {
  if (grade > 1.5) return Segment::Kind::climb;
  if (grade < -1.5) return Segment::Kind::descent;
  return Segment::Kind::flat;
}

bool takesRoadKind(Segment::Kind kind) {
  return kind == Segment::Kind::flat || kind == Segment::Kind::climb || kind == Segment::Kind::descent;
}

std::vector<double> startsOf(const std::vector<Segment>& segments) {
  std::vector<double> starts;
  starts.reserve(segments.size());
  double sum = 0;
  for (const Segment& segment : segments) {
    starts.push_back(sum);
    sum += segment.length;
  }
  return starts;
}

double totalLength(const std::vector<Segment>& segments) {
  double sum = 0;
  for (const Segment& segment : segments) sum += segment.length;
  return sum;
}

double heightChange(const std::vector<Segment>& segments, std::size_t from, std::size_t to) {
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += segments[i].grade / 100 * segments[i].length;
  return sum;
}

double ascentOf(const std::vector<Segment>& segments, std::size_t from, std::size_t to) {
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) {
    sum += std::max(segments[i].grade, 0.0) / 100 * segments[i].length;
  }
  return sum;
}

/// The share the rider holds over [start, start + mainLength) of the laid
/// course, weighted by metres; 0.7 when nothing overlaps.
double meanShare(const std::vector<Segment>& pieces, const std::vector<double>& starts, double start,
                 double mainLength) {
  const double h = start + mainLength;
  // Pieces that end at or before the split overlap nothing; skip them at once.
  std::size_t i = 0;
  {
    std::size_t lo = 0;
    std::size_t hi = pieces.size();
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (starts[mid] + pieces[mid].length <= start) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    i = lo;
  }
  double weighted = 0;
  double metres = 0;
  for (; i < pieces.size(); ++i) {
    const double b = starts[i];
    const double end = b + pieces[i].length;
    const double overlap = std::min(end, h) - std::max(b, start);
    if (overlap > 0) {
      weighted += pieces[i].targetPct * overlap;
      metres += overlap;
    }
    if (end > h) break;
  }
  return metres > 0 ? weighted / metres : 0.7;
}

CourseGenerator::Block block(Segment::Kind kind, double duration, double grade,
                             std::optional<std::string> label = std::nullopt) {
  CourseGenerator::Block made;
  made.kind = kind;
  made.duration = duration;
  made.grade = grade;
  made.pct = pctForGrade(grade);
  made.label = std::move(label);
  return made;
}

double lineLength(const std::vector<Double2>& points) {
  double sum = 0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double dx = points[i].x - points[i - 1].x;
    const double dy = points[i].y - points[i - 1].y;
    sum += std::sqrt(dx * dx + dy * dy);
  }
  return sum;
}

}  // namespace

double steadyTime(double length, double ftp, double share, double grade, double mass) {
  const double v = Physics::steadySpeed(std::max(ftp * share, 40.0), grade, mass);
  return length / std::max(v, 0.5);
}

// MARK: Laying

LapSpot lapSpot(double& x, const std::vector<double>& starts, double length) {
  LapSpot spot;
  spot.pos = std::fmod(x, length);
  if (spot.pos < 0) spot.pos += length;
  if (length - spot.pos < lapLineSnap) {
    spot.pos = 0;
    x = length * std::round(x / length);
  }
  spot.end = length;
  if (starts.empty()) return spot;
  // The first j whose next start lies beyond pos (by 0.1 mm); starts ascend.
  const auto next = std::upper_bound(starts.begin() + 1, starts.end(), spot.pos + 0.0001);
  if (next == starts.end()) {
    spot.segment = starts.size() - 1;
  } else {
    spot.segment = static_cast<std::size_t>(next - starts.begin()) - 1;
    spot.end = *next;
  }
  return spot;
}

double lapPiece(const LapSpot& spot, double left) {
  return std::max(std::min(spot.end - spot.pos, left), std::min(left, lapLineSnap));
}

std::vector<Segment> layOverLap(const std::vector<Segment>& generated, const Course& lapCourse,
                                double lapLength) {
  const std::vector<Segment>& road = lapCourse.segments();
  std::vector<Segment> pieces;
  if (road.empty()) return pieces;
  int made = 0;
  // Each generated segment starts where the generated ones before it end,
  // whatever the pieces made of them added up to.
  double segmentStart = 0;
  for (const Segment& g : generated) {
    const double whole = g.length;
    double x = segmentStart;
    double left = whole;
    bool first = true;
    while (left > 0.001 && made < maxLaidPieces) {
      const LapSpot spot = lapSpot(x, lapCourse.starts(), lapLength);
      const double piece = lapPiece(spot, left);
      Segment laid = g;
      laid.length = piece;
      laid.grade = road[*spot.segment].grade;
      laid.estDuration = g.estDuration * piece / whole;
      if (!first) laid.label.reset();
      if (takesRoadKind(g.kind)) laid.kind = kindForGrade(laid.grade);
      pieces.push_back(std::move(laid));
      ++made;
      x += piece;
      left -= piece;
      first = false;
    }
    segmentStart += whole;
  }
  return pieces;
}

// MARK: Lap fitting

Course fitToLaps(const std::string& name, const std::string& subtitle, const CourseRequest& req,
                 const std::vector<Segment>& segments) {
  const std::shared_ptr<const MapLap> lap = MapLap::of(req.design());
  if (!lap || lap->length <= 1 || lap->course.segments().empty()) {
    return Course(name, subtitle, req, segments, {}, std::nullopt);
  }
  const double n = lap->length;
  std::vector<Segment> pieces = layOverLap(segments, lap->course, n);
  const Course provisional(name, subtitle, req, pieces, {}, lap->road);
  const double raceStart = provisional.raceStart();
  const double raceFinish = provisional.raceFinish();
  const std::vector<double>& starts = provisional.starts();

  const double t = totalLength(segments);
  const double laps = std::ceil(t / n);
  const auto lapCount = saturatingCast<std::int64_t>(laps);
  const auto perLap = static_cast<std::int64_t>(lap->forks.size());
  std::vector<CourseFork> forks;
  for (std::int64_t i = 0; perLap > 0 && i <= lapCount; ++i) {
    // No fork of this lap or a later one can end before the finish.
    if (n * static_cast<double>(i) > raceFinish) break;
    for (const CourseFork& fork : lap->forks) {
      CourseFork copy = fork;
      copy.id = narrowCast<int>(fork.id + i * perLap).value_or(std::numeric_limits<int>::max());
      copy.start = n * static_cast<double>(i) + fork.start;
      copy.baseStart = copy.start;
      copy.tookAlt.reset();
      if (!(copy.start > raceStart + 1 && copy.start + fork.mainLength < raceFinish - 1)) continue;
      const double share = meanShare(pieces, starts, copy.start, fork.mainLength);
      for (Segment& alt : copy.altSegments) alt.targetPct = share;
      forks.push_back(std::move(copy));
    }
  }

  const double ratio = t / n;
  const std::string lapsText =
      std::abs(ratio - 1) < 0.05 ? std::string("1 lap") : formatFixed(ratio, 1) + " laps";
  std::string fitted = subtitle + " · " + lapsText + " of " + formatFixed(n / 1000, 1) + " km";
  return Course(name, std::move(fitted), req, std::move(pieces), std::move(forks), lap->road);
}

// MARK: Generated forks

std::vector<CourseFork> generatedForks(const std::vector<Segment>& segments, const CourseRequest& request,
                                       Draws rng, double ftp, double mass) {
  const RouteDesign design = request.design();
  if (design.splits.empty() || segments.empty()) return {};
  const std::vector<double> s = startsOf(segments);
  const double total = totalLength(segments);
  const std::size_t count = segments.size();

  // The race part: after the last warm-up segment, up to the first cool-down.
  std::optional<std::size_t> afterWarmup;
  for (std::size_t i = count; i-- > 0;) {
    if (segments[i].kind == Segment::Kind::warmup) {
      afterWarmup = i + 1;
      break;
    }
  }
  std::optional<std::size_t> firstCooldown;
  for (std::size_t i = 0; i < count; ++i) {
    if (segments[i].kind == Segment::Kind::cooldown) {
      firstCooldown = i;
      break;
    }
  }
  if (!afterWarmup || !firstCooldown || *afterWarmup >= *firstCooldown) return {};
  const std::size_t a = *afterWarmup;
  const std::size_t b = *firstCooldown;
  const double raceStart = s[a];
  const double raceEnd = s[b];

  const double f = terrainScale(request.intensity);
  const RouteDesign::Polyline route = design.polyline(1600);
  const double routeLength = route.cum.empty() ? 1.0 : route.cum.back();
  const auto isClimb = [&](std::size_t i) { return segments[i].kind == Segment::Kind::climb; };

  std::vector<CourseFork> forks;
  for (const SplitDesign& split : design.splits) {
    // Split point: far enough into the race, and not inside a climb.
    std::optional<std::size_t> split0;
    for (std::size_t k = a + 1; k < b; ++k) {
      if (total * split.u0 <= s[k] && s[k] - raceStart >= 900 && !(isClimb(k) && isClimb(k - 1))) {
        split0 = k;
        break;
      }
    }
    if (!split0) continue;
    const std::size_t k = *split0;

    // Rejoin point: the last boundary before u1 that does not end a climb;
    // only the first candidate is tried.
    std::optional<std::size_t> rejoin;
    for (std::size_t e = b; e > k; --e) {
      if (s[e] > total * split.u1 || isClimb(e - 1)) continue;
      if (raceEnd - s[e] >= 1400 && s[e] - s[k] >= 800) rejoin = e;
      break;
    }
    if (!rejoin) continue;
    const std::size_t e = *rejoin;

    double mainTime = 0;
    double steepTime = 0;
    for (std::size_t i = k; i < e; ++i) {
      mainTime += segments[i].estDuration;
      if (segments[i].grade >= 3) steepTime += segments[i].estDuration;
    }
    const double height = heightChange(segments, k, e);
    const double ascent = ascentOf(segments, k, e);
    const bool hilly = ascent > 30 || steepTime / mainTime > 0.2;

    const double drawn = lineLength(design.branch(split, route));
    const double ratio =
        std::clamp(drawn / std::max(routeLength * (split.u1 - split.u0), 0.000001), 0.6, 1.8);
    const double mainLength = s[e] - s[k];
    const double wanted = mainLength * ratio;
    double seconds = mainTime * ratio;

    std::vector<Segment> alt;
    double altLength = 0;
    for (int build = 1;; ++build) {
      std::vector<Block> blocks = hilly ? flatAltBlocks(rng, seconds) : hillyAltBlocks(rng, seconds);
      for (Block& block : blocks) block.pct = std::min(f * block.pct, 1.25);
      alt = matchHeight(CourseGenerator::segments(blocks, ftp, mass), hilly, height, ftp, mass, f);
      altLength = totalLength(alt);
      if (std::abs(altLength / wanted - 1) < 0.03 || build == maxAltBuilds) break;
      seconds *= altLength <= 1 ? std::clamp(wanted, 0.5, 2.0) : std::clamp(wanted / altLength, 0.5, 2.0);
    }

    const Double2 p0 = RouteDesign::point(route, split.u0);
    const Double2 p1 = RouteDesign::point(route, std::min(split.u0 + 0.01, 1.0));
    const Double2 q =
        split.alt.empty() ? RouteDesign::point(route, (split.u0 + split.u1) / 2) : split.alt.front();
    const double dx = p1.x - p0.x;
    const double dy = p1.y - p0.y;
    const double qx = q.x - p0.x;
    const double qy = q.y - p0.y;

    CourseFork fork;
    fork.id = static_cast<int>(forks.size());
    fork.start = s[k];
    fork.baseStart = s[k];
    fork.mainLength = mainLength;
    const std::vector<Segment> mainWay(segments.begin() + static_cast<std::ptrdiff_t>(k),
                                       segments.begin() + static_cast<std::ptrdiff_t>(e));
    fork.mainClimbs = climbCount(mainWay);
    fork.altClimbs = climbCount(alt);
    fork.mainAscent = ascent;
    fork.altAscent = ascentOf(alt, 0, alt.size());
    fork.altSegments = std::move(alt);
    fork.altLength = altLength;
    fork.mainTitle = hilly ? "HILLS" : "FLATS";
    fork.altTitle = hilly ? "FLATS" : "HILLS";
    fork.altSide = dx * qy - dy * qx > 0 ? 1 : -1;
    fork.u0 = split.u0;
    fork.u1 = split.u1;
    forks.push_back(std::move(fork));
  }
  return forks;
}

std::vector<Block> flatAltBlocks(Draws rng, double seconds) {
  std::vector<Block> blocks;
  double x = seconds;
  while (x > 1) {
    const double d = std::min(rng.draw(70, 150), x);
    const double g = rng.draw(-0.6, 0.9);
    blocks.push_back(block(Segment::Kind::flat, d, g));
    x -= d;
  }
  return blocks;
}

std::vector<Block> hillyAltBlocks(Draws rng, double seconds) {
  std::vector<Block> blocks;
  const double x = seconds;
  double used = 0;
  const double leadIn = std::min(rng.draw(40, 80), x);
  if (leadIn > 1) {
    blocks.push_back(block(Segment::Kind::flat, leadIn, 0.8));
    used = leadIn;
  }
  while (x - used > 90) {
    const std::string name = climbName(rng);
    double w = std::min(rng.draw(150, 300), x - used - 60);
    const double base = rng.draw(4.5, 7.5);
    if (w > 1) {
      do {
        const double p = std::min(rng.draw(50, 100), w);
        const double g = std::min(std::max(base + rng.draw(-1.2, 1.4), 3.0), 10.0);
        const double piece = std::min(x - used, p);
        if (piece > 1) {
          blocks.push_back(block(Segment::Kind::climb, piece, g, name));
          used += piece;
        }
        w -= p;
      } while (w > 1);
    }
    const double g = rng.draw(-6.5, -3.5);
    const double d = std::min(rng.draw(50, 90), x - used);
    if (d > 1) {
      blocks.push_back(block(Segment::Kind::descent, d, g));
      used += d;
    }
  }
  if (x - used > 1) {
    blocks.push_back(block(Segment::Kind::flat, x - used, 0.3));
  }
  return blocks;
}

std::vector<Segment> matchHeight(std::vector<Segment> segments, bool spread, double height, double ftp,
                                 double mass, double scale) {
  const double metres = totalLength(segments);
  const double diff = height - heightChange(segments, 0, segments.size());
  if (spread && std::abs(diff) / metres < 0.02) {
    const double rise = diff / metres * 100;
    for (Segment& segment : segments) {
      segment.grade += rise;
      segment.targetPct = std::min(scale * pctForGrade(segment.grade), 1.25);
      segment.estDuration = steadyTime(segment.length, ftp, segment.targetPct, segment.grade, mass);
    }
    return segments;
  }
  if (std::abs(diff) > 0.05) {
    double l = std::abs(diff) / (diff > 0 ? 4.0 : 4.5) * 100;
    if (l > 2500) l = std::abs(diff) / 7 * 100;
    l = std::max(l, 40.0);
    Segment extra;
    extra.length = l;
    extra.grade = diff / l * 100;
    extra.targetPct = std::min(scale * pctForGrade(extra.grade), 1.25);
    extra.kind = kindForGrade(extra.grade);
    extra.estDuration = steadyTime(l, ftp, extra.targetPct, extra.grade, mass);
    segments.push_back(std::move(extra));
  }
  return segments;
}

int climbCount(const std::vector<Segment>& segments) {
  int count = 0;
  std::size_t i = 0;
  while (i < segments.size()) {
    if (segments[i].kind != Segment::Kind::climb) {
      ++i;
      continue;
    }
    double length = 0;
    double rise = 0;
    for (; i < segments.size() && segments[i].kind == Segment::Kind::climb; ++i) {
      length += segments[i].length;
      rise += segments[i].grade / 100 * segments[i].length;
    }
    if (length >= 250 && rise / length >= 0.025) ++count;
  }
  return count;
}

}  // namespace rivok::CourseGenerator
