#include "RivokCore/Course/CourseGenerator.hpp"

#include <algorithm>
#include <utility>

#include "RivokCore/Course/GeneratorLaps.hpp"
#include "RivokCore/Course/SoloCourses.hpp"
#include "RivokCore/Maps/MapLibrary.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokCore/Physics/Physics.hpp"

namespace rivok::CourseGenerator {

// MARK: Blocks

std::vector<Segment> segments(const std::vector<Block>& blocks, double ftp, double mass) {
  std::vector<Segment> result;
  result.reserve(blocks.size());
  for (const Block& block : blocks) {
    const double power = std::max(ftp * block.pct, 40.0);
    const double speed = Physics::steadySpeed(power, block.grade, mass);
    Segment segment;
    segment.kind = block.kind;
    segment.length = std::max(block.duration * speed, 15.0);
    segment.grade = block.grade;
    segment.targetPct = block.pct;
    segment.estDuration = block.duration;
    segment.label = block.label;
    segment.rep = block.rep;
    segment.repCount = block.repCount;
    result.push_back(std::move(segment));
  }
  return result;
}

// MARK: Draws

double Draws::draw(double lo, double hi) {
  const double value = rng_->closed(lo, hi);
  if (trace_ != nullptr) trace_->push_back({DrawRecord::Rule::closed, lo, hi, value});
  return value;
}

std::size_t Draws::pickBelow(std::size_t n) {
  const auto value = static_cast<std::size_t>(rng_->bounded(n));
  if (trace_ != nullptr) {
    trace_->push_back({DrawRecord::Rule::pickBelow, 0, static_cast<double>(n), static_cast<double>(value)});
  }
  return value;
}

std::string_view Draws::pick(std::span<const std::string_view> items) {
  const auto index = static_cast<std::size_t>(rng_->bounded(items.size()));
  if (trace_ != nullptr) {
    trace_->push_back(
        {DrawRecord::Rule::pick, 0, static_cast<double>(items.size()), static_cast<double>(index)});
  }
  return items[index];
}

// MARK: Entry

namespace {

using Words = std::span<const std::string_view>;

std::string joinedTwo(std::string_view a, std::string_view separator, std::string_view b) {
  std::string text;
  text.reserve(a.size() + separator.size() + b.size());
  text.append(a).append(separator).append(b);
  return text;
}

/// The name of a generated course of `type`, picks drawn first list first.
/// hillRepeats and intervals are named elsewhere and draw nothing here.
std::string courseName(CourseType type, Draws rng) {
  switch (type) {
    case CourseType::flat: {
      static constexpr std::string_view first[] = {"Saltmarsh", "Fenland",  "Brightwater", "Longmere",
                                                   "Polder",    "Causeway", "Sandbank",    "Reedbed"};
      static constexpr std::string_view second[] = {"Flats", "Straight", "Levels", "Run"};
      const std::string_view a = rng.pick(Words(first));
      return joinedTwo(a, " ", rng.pick(Words(second)));
    }
    case CourseType::rolling: {
      static constexpr std::string_view first[] = {"Chalk", "Hollow", "Briar",   "Kestrel",
                                                   "Thistle", "Wold", "Bramble", "Linnet"};
      static constexpr std::string_view second[] = {"Rollers", "Downs", "Ripples", "Switchback"};
      const std::string_view a = rng.pick(Words(first));
      return joinedTwo(a, " ", rng.pick(Words(second)));
    }
    case CourseType::hilly: {
      static constexpr std::string_view list[] = {"Ironridge", "Ashcombe", "Ravenmoor", "Carrick",
                                                  "Stonebarrow", "Hawkspur", "Glenfarrow"};
      return joinedTwo("Tour of ", "", rng.pick(Words(list)));
    }
    case CourseType::mountain: {
      static constexpr std::string_view first[] = {"Col de", "Passo", "Alto de", "Puerto de",
                                                   "Montée de"};
      static constexpr std::string_view second[] = {"Brume", "Ventiera", "Sombra", "Cielo",
                                                    "Fenestrelle", "Calma", "Ferro", "Nuvola"};
      const std::string_view a = rng.pick(Words(first));
      return joinedTwo(a, " ", rng.pick(Words(second)));
    }
    case CourseType::timeTrial: {
      static constexpr std::string_view first[] = {"Race of Truth", "Against the Clock", "The Long Drag",
                                                   "Chrono"};
      static constexpr std::string_view second[] = {"Saltmarsh", "Causeway", "Polder", "Brightwater"};
      const std::string_view a = rng.pick(Words(first));
      return joinedTwo(a, ": ", rng.pick(Words(second)));
    }
    case CourseType::crit: {
      static constexpr std::string_view first[] = {"Neon", "Docklands", "Midnight", "Harbour", "Arcade"};
      static constexpr std::string_view second[] = {"Crit", "Circuit", "Criterium"};
      const std::string_view a = rng.pick(Words(first));
      return joinedTwo(a, " ", rng.pick(Words(second)));
    }
    case CourseType::granFondo: {
      static constexpr std::string_view list[] = {"Azzurra", "delle Nuvole", "Ferro", "del Sole", "Brezza"};
      return joinedTwo("Gran Fondo ", "", rng.pick(Words(list)));
    }
    case CourseType::recovery: {
      static constexpr std::string_view first[] = {"Café", "Bakery", "Canal", "Riverside"};
      static constexpr std::string_view second[] = {"Spin", "Loop", "Social"};
      const std::string_view a = rng.pick(Words(first));
      return joinedTwo(a, " ", rng.pick(Words(second)));
    }
    case CourseType::intervals:
    case CourseType::hillRepeats:
      break;
  }
  return {};
}

std::string_view subtitleOf(CourseType type) {
  switch (type) {
    case CourseType::flat: return "Flat · tempo surges";
    case CourseType::rolling: return "Rolling · short kickers";
    case CourseType::hilly: return "Hilly · repeated climbs";
    case CourseType::mountain: return "Mountain · long climbs";
    case CourseType::timeTrial: return "Time trial · steady sweet spot";
    case CourseType::crit: return "Crit · sprints every lap";
    case CourseType::hillRepeats: return "Hill repeats · same climb, again";
    case CourseType::granFondo: return "Gran fondo · endurance, a bit of everything";
    case CourseType::recovery: return "Coffee ride · easy, chatty";
    case CourseType::intervals: break;
  }
  return {};
}

std::string_view intervalsName(IntervalStyle style) {
  switch (style) {
    case IntervalStyle::sweetSpot: return "The Honey Pot";
    case IntervalStyle::threshold: return "The Red Line";
    case IntervalStyle::vo2: return "The Furnace";
    case IntervalStyle::overUnders: return "The Seesaw";
    case IntervalStyle::sprints: return "Rocket Fuel";
    case IntervalStyle::pyramid: return "The Pyramid";
    case IntervalStyle::tempo: return "The Metronome";
    case IntervalStyle::microBursts: return "Pins and Needles";
  }
  return {};
}

std::vector<Block> mainBlocks(CourseType type, Draws rng, double seconds) {
  switch (type) {
    case CourseType::flat: return flatBlocks(rng, seconds);
    case CourseType::rolling: return rollingBlocks(rng, seconds);
    case CourseType::hilly: return hillyBlocks(rng, seconds);
    case CourseType::mountain: return mountainBlocks(rng, seconds);
    case CourseType::timeTrial: return timeTrialBlocks(rng, seconds);
    case CourseType::crit: return critBlocks(rng, seconds);
    case CourseType::granFondo: return granFondoBlocks(rng, seconds);
    case CourseType::recovery: return recoveryBlocks(rng, seconds);
    case CourseType::intervals:
    case CourseType::hillRepeats:
      break;
  }
  return {};
}

template <class Enum>
std::uint64_t position(Enum value) {
  return static_cast<std::uint64_t>(value);
}

}  // namespace

const std::set<CourseType>& forkTypes() {
  static const std::set<CourseType> types{CourseType::flat, CourseType::rolling, CourseType::hilly,
                                          CourseType::granFondo};
  return types;
}

SeededRNG generator(const CourseRequest& request) {
  // Unsigned arithmetic: the seed is specified to wrap.
  const std::uint64_t seed =
      request.seed * 31u + position(request.type) * 1'000'003u + position(request.intervalStyle);
  return SeededRNG(seed);
}

Session session(const CourseRequest& request, Draws rng) {
  // Clamped before anything is sized; the request keeps its own value.
  const int minutes = std::clamp(request.durationMin, 15, maxDurationMinutes);
  const double total = minutes * 60.0;
  const bool longRide = total >= 2400;
  const double warmUp = longRide ? 480 : 300;
  const double coolDown = longRide ? 300 : 180;
  const double main = total - warmUp - coolDown;

  Session result;
  static constexpr std::pair<double, double> warmSteps[] = {{0, 0.50}, {0.3, 0.57}, {0.5, 0.63}, {0.6, 0.69}};
  for (const auto& [grade, pct] : warmSteps) {
    result.blocks.push_back({Segment::Kind::warmup, warmUp / 4, grade, pct, "Neutral roll-out", {}, {}});
  }

  if (request.type == CourseType::intervals) {
    IntervalSet set = intervals(request.intervalStyle, main, intervalScale(request.intensity));
    result.name = std::string(intervalsName(request.intervalStyle));
    result.subtitle = std::move(set.description);
    // Interval targets carry the interval scale only.
    result.blocks.insert(result.blocks.end(), std::make_move_iterator(set.blocks.begin()),
                         std::make_move_iterator(set.blocks.end()));
  } else {
    std::vector<Block> mainPart;
    if (request.type == CourseType::hillRepeats) {
      NamedBlocks named = hillRepeatBlocks(rng, main);
      mainPart = std::move(named.blocks);
      result.name = std::move(named.name);
    } else {
      mainPart = mainBlocks(request.type, rng, main);
      result.name = courseName(request.type, rng);
    }
    result.subtitle = std::string(subtitleOf(request.type));
    const double f = request.type == CourseType::recovery ? 1.0 : terrainScale(request.intensity);
    for (Block& block : mainPart) {
      block.pct = std::min(block.pct * f, 1.25);
      result.blocks.push_back(std::move(block));
    }
  }

  result.blocks.push_back({Segment::Kind::cooldown, coolDown / 2, -0.8, 0.55, "Cool-down", {}, {}});
  result.blocks.push_back({Segment::Kind::cooldown, coolDown / 2, -0.3, 0.45, "Cool-down", {}, {}});
  return result;
}

Course make(const CourseRequest& request, double ftp, double mass) {
  // isLap requests ride as ordinary courses of their type; the plan is ignored.
  if (request.solo && !request.isLap) return makeSolo(request, *request.solo, ftp, mass);

  SeededRNG rng = generator(request);
  Session built = session(request, rng);
  std::vector<Segment> laid = segments(built.blocks, ftp, mass);

  const RouteDesign design = request.design();
  if (design.isTrueScale()) return fitToLaps(built.name, built.subtitle, request, laid);

  std::vector<CourseFork> forks;
  // The forks continue the build's generator after the name draws.
  if (forkTypes().contains(request.type)) forks = generatedForks(laid, request, rng, ftp, mass);
  return Course(std::move(built.name), std::move(built.subtitle), request, std::move(laid),
                std::move(forks), std::nullopt);
}

}  // namespace rivok::CourseGenerator
