#include "RivokCore/World/WorldPlan.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

#include "RivokCore/Course/Course.hpp"
#include "RivokCore/Course/MapLap.hpp"
#include "RivokCore/Course/RegionField.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokCore/Random/SeededRNG.hpp"
#include "RivokPlatform/Hash/Hasher.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"

namespace rivok {

namespace {

// The plan's generator is seeded apart from the course generator's, so the
// world does not repeat the course's first draws.
constexpr std::uint64_t seedMultiplier = 2654435761u;  // 0x9E3779B1
constexpr std::uint64_t seedOffset = 24301u;           // 0x5EED

/// Metres of course per biome of a grand tour.
constexpr double tourMetresPerBiome = 4500;
/// A mountain course longer than this reaches the snow.
constexpr double mountainSnowMetres = 14000;
/// A map fork matches a course fork when both ends agree this closely.
constexpr double splitMatchTolerance = 1e-9;

constexpr double rainChance = 0.16;
constexpr double dryRainChance = 0.06;  // desert, or Mars's dust storms

std::size_t lane(Biome biome) { return static_cast<std::size_t>(rawValue(biome)); }

bool contains(const std::vector<Biome>& list, Biome biome) {
  return std::find(list.begin(), list.end(), biome) != list.end();
}

bool isOnly(const std::vector<Biome>& list, Biome biome) {
  return list.size() == 1 && list.front() == biome;
}

/// One element pick over the list; repeats make a biome likelier.
Biome pick(SeededRNG& rng, std::initializer_list<Biome> list) {
  const std::vector<Biome> items(list);
  return rng.element(items);
}

std::vector<Biome> grandTour(SeededRNG& rng, double length) {
  static const std::vector<std::vector<Biome>> routes{
      {Biome::coast, Biome::village, Biome::forest, Biome::alpine, Biome::snow},
      {Biome::desert, Biome::city, Biome::coast, Biome::village},
      {Biome::city, Biome::village, Biome::forest, Biome::alpine},
      {Biome::coast, Biome::desert, Biome::alpine, Biome::snow},
      {Biome::village, Biome::forest, Biome::snow, Biome::city},
  };
  const std::vector<Biome>& route = rng.element(routes);
  // One new biome every 4.5 km, at least two.
  const auto byLength = saturatingCast<std::size_t>(std::floor(length / tourMetresPerBiome));
  const std::size_t k = std::max<std::size_t>(2, std::min(route.size(), byLength));
  return {route.begin(), route.begin() + static_cast<std::ptrdiff_t>(k)};
}

std::vector<Biome> automaticBiomes(SeededRNG& rng, CourseType type, double length) {
  using enum Biome;
  switch (type) {
    case CourseType::flat:
      return {pick(rng, {coast, village, desert, city, coast})};
    case CourseType::rolling:
      return {pick(rng, {village, coast, forest})};
    case CourseType::hilly:
      return {pick(rng, {forest, village, alpine})};
    case CourseType::mountain:
      if (length > mountainSnowMetres) return {forest, alpine, snow};
      return {forest, alpine};
    case CourseType::intervals:
      return {pick(rng, {grid, city, desert, grid, mars})};
    case CourseType::timeTrial:
      return {pick(rng, {desert, coast, mars})};
    case CourseType::crit:
      return {city};
    case CourseType::hillRepeats:
      return {pick(rng, {alpine, forest, snow})};
    case CourseType::granFondo:
      return grandTour(rng, length);
    case CourseType::recovery:
      return {pick(rng, {village, coast})};
  }
  return {village};
}

struct Layout {
  std::vector<BiomeZone> zones;
  std::map<int, Biome> branchBiome;
  /// The biomes the time and weather look at.
  std::vector<Biome> biomes;
};

/// Zones spread evenly over the course, one per biome; fork roads get a
/// contrasting country where the choice and the design leave room.
Layout evenLayout(const Course& course, const RouteDesign& design, const std::vector<Biome>& list,
                  WorldChoice world) {
  Layout layout;
  layout.biomes = list;
  const double total = course.totalLength();
  const auto n = static_cast<double>(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    layout.zones.push_back({total * static_cast<double>(i) / n, list[i]});
  }
  const bool chosenForRider = world == WorldChoice::auto_ || world == WorldChoice::tour;
  for (const CourseFork& fork : course.forks()) {
    using enum Biome;
    const Biome here = WorldPlan::dominant(layout.zones, fork.start + fork.mainLength * 0.5);
    Biome adjusted = here;
    if (fork.altTitle == "HILLS") {
      if (here == coast || here == village || here == city) adjusted = forest;
    } else if (here == alpine || here == snow || here == forest) {
      adjusted = village;
    }
    layout.branchBiome[fork.id] = chosenForRider && design.allows(adjusted) ? adjusted : here;
  }
  return layout;
}

/// Zones that follow the map's regions along its lap, lap after lap.
Layout regionLayout(const Course& course, const RouteDesign& design, double lapLength) {
  Layout layout;
  const double total = course.totalLength();
  const auto laps = std::max<std::int64_t>(1, saturatingCast<std::int64_t>(std::round(total / lapLength)));

  const RegionField field{.regions = design.regions, .lo = design.dataLo, .size = design.dataSize};
  const std::vector<RegionField::Zone> lapZones = field.zones(design, lapLength, WorldPlan::blend);
  for (std::int64_t i = 0; i < laps; ++i) {
    for (std::size_t j = 0; j < lapZones.size(); ++j) {
      const double start =
          i == 0 && j == 0 ? 0.0 : lapLength * static_cast<double>(i) + lapLength * lapZones[j].u;
      // A biome that ends one lap and starts the next stays one zone.
      if (layout.zones.empty() || layout.zones.back().biome != lapZones[j].biome) {
        layout.zones.push_back({start, lapZones[j].biome});
      }
    }
  }

  for (const BiomeZone& zone : layout.zones) {
    if (!contains(layout.biomes, zone.biome)) layout.biomes.push_back(zone.biome);
  }
  std::sort(layout.biomes.begin(), layout.biomes.end(),
            [](Biome a, Biome b) { return rawValue(a) < rawValue(b); });

  for (const CourseFork& fork : course.forks()) {
    std::optional<Biome> branch;
    for (const SplitDesign& split : design.splits) {
      if (std::abs(split.u0 - fork.u0) < splitMatchTolerance &&
          std::abs(split.u1 - fork.u1) < splitMatchTolerance) {
        branch = field.branchBiome(split);
        break;
      }
    }
    layout.branchBiome[fork.id] =
        branch ? *branch : WorldPlan::dominant(layout.zones, fork.start + fork.mainLength * 0.5);
  }
  return layout;
}

/// The time of day: the design's only time, else the rider's choice when the
/// design allows it, else one weighted draw.
TimeOfDay planTime(SeededRNG& rng, CourseType type, const std::vector<Biome>& biomes,
                   const std::vector<TimeOfDay>& allowed, TimeChoice choice) {
  if (allowed.size() == 1) return allowed.front();
  if (const std::optional<TimeOfDay> chosen = time(choice)) {
    if (allowed.empty() || std::find(allowed.begin(), allowed.end(), *chosen) != allowed.end()) {
      return *chosen;
    }
  }

  const double u = rng.halfOpen(0, 1);
  using Entry = std::pair<TimeOfDay, double>;
  using enum TimeOfDay;
  std::vector<Entry> table;
  if (type == CourseType::crit || isOnly(biomes, Biome::city)) {
    table = {{night, 0.55}, {sunset, 0.25}, {day, 0.2}};
  } else if (isOnly(biomes, Biome::grid)) {
    table = {{night, 1.0}};
  } else if (isOnly(biomes, Biome::mars)) {
    table = {{sunset, 0.45}, {day, 0.35}, {night, 0.2}};
  } else {
    table = {{sunrise, 0.2}, {day, 0.3}, {sunset, 0.3}, {night, 0.2}};
  }
  if (!allowed.empty()) {
    std::erase_if(table, [&](const Entry& entry) {
      return std::find(allowed.begin(), allowed.end(), entry.first) == allowed.end();
    });
    if (table.empty()) {
      for (TimeOfDay t : allowed) table.push_back({t, 1.0});
    }
  }

  double sum = 0;
  for (const Entry& entry : table) sum += entry.second;
  double target = u * sum;
  for (const Entry& entry : table) {
    target -= entry.second;
    if (target < 0) return entry.first;
  }
  return table.back().first;  // rounding left the target at or above 0
}

/// The weather: the design's only weather, else the rider's choice when the
/// design allows it, else rain by chance (less of it in dry worlds).
Weather planWeather(SeededRNG& rng, const std::vector<Biome>& biomes,
                    const std::vector<Weather>& allowed, WeatherChoice choice) {
  if (allowed.size() == 1) return allowed.front();
  if (const std::optional<Weather> chosen = weather(choice)) {
    if (allowed.empty() || std::find(allowed.begin(), allowed.end(), *chosen) != allowed.end()) {
      return *chosen;
    }
  }
  const double u = rng.halfOpen(0, 1);
  const bool dry = isOnly(biomes, Biome::desert) || isOnly(biomes, Biome::mars);
  return u < (dry ? dryRainChance : rainChance) ? Weather::rain : Weather::clear;
}

}  // namespace

// MARK: BiomeZone

Json BiomeZone::toJson() const {
  RecordWriter writer;
  writer.putNumber("start", start);
  writer.putInteger("biome", rawValue(biome));
  return std::move(writer).take();
}

BiomeZone BiomeZone::fromJson(const Json& object, std::string context) {
  return read(RecordReader(object, std::move(context)));
}

BiomeZone BiomeZone::read(const RecordReader& reader) {
  BiomeZone zone;
  zone.start = reader.require<double>("start");
  const int raw = reader.require<int>("biome");
  const std::optional<Biome> biome = enumFromRaw<Biome>(raw);
  if (!biome) reader.fail("biome", "unknown biome " + std::to_string(raw));
  zone.biome = *biome;
  return zone;
}

double smooth01(double x) {
  const double t = std::clamp(x, 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// MARK: Making

WorldPlan WorldPlan::make(const Course& course, const SceneryChoice& choice) {
  const CourseRequest& request = course.request();
  const double total = course.totalLength();
  const CourseType type = request.type;

  SeededRNG rng(request.seed * seedMultiplier + seedOffset);
  const RouteDesign design = request.design();

  std::vector<Biome> list;
  const std::optional<Biome> chosenBiome = biome(choice.world);
  if (choice.world == WorldChoice::auto_) {
    list = automaticBiomes(rng, type, total);
  } else if (choice.world == WorldChoice::tour) {
    list = grandTour(rng, total);
  } else if (chosenBiome) {
    list = {*chosenBiome};
  }

  // A design locked to some biomes takes one of them when the list strays.
  if (!design.lockedTo.empty() && !list.empty()) {
    const bool strays = std::any_of(list.begin(), list.end(),
                                    [&](Biome b) { return !contains(design.lockedTo, b); });
    if (strays) {
      list = {chosenBiome && design.allows(*chosenBiome) ? *chosenBiome : design.lockedTo.front()};
    }
  }

  Layout layout;
  bool followed = false;
  if (design.followRegions) {
    const double lapLength = MapLap::of(design)->length;
    // Laps are counted by the lap's length, so a lap without one (or a broken
    // one) cannot be followed: such a design is dressed evenly instead.
    if (std::isfinite(lapLength) && lapLength > 0) {
      layout = regionLayout(course, design, lapLength);
      followed = true;
    }
  }
  if (!followed) layout = evenLayout(course, design, list, choice.world);

  WorldPlan plan;
  plan.zones = std::move(layout.zones);
  plan.branchBiome = std::move(layout.branchBiome);
  plan.time = planTime(rng, type, layout.biomes, design.allowedTimes(), choice.time);
  plan.weather = planWeather(rng, layout.biomes, design.allowedWeather(), choice.weather);
  plan.isLoop = design.isLoop;
  plan.seed = request.seed;
  return plan;
}

// MARK: Queries

WorldPlan::Weights WorldPlan::weights(double at) const {
  const double half = blend / 2;
  Weights result{};
  for (std::size_t i = 0; i < zones.size(); ++i) {
    const double fadeIn = i == 0 ? 1.0 : smooth01((at - (zones[i].start - half)) / blend);
    const double fadeOut =
        i + 1 < zones.size() ? 1 - smooth01((at - (zones[i + 1].start - half)) / blend) : 1.0;
    result[lane(zones[i].biome)] += static_cast<float>(fadeIn * fadeOut);
  }
  float sum = 0;
  for (float w : result) sum += w;
  if (sum > 0) {
    for (float& w : result) w /= sum;
  } else {
    result = {};
    result[lane(zones.empty() ? Biome::village : zones.front().biome)] = 1;
  }
  return result;
}

Biome WorldPlan::dominant(double at) const { return dominant(zones, at); }

Biome WorldPlan::dominant(const std::vector<BiomeZone>& zones, double at) {
  if (zones.empty()) return Biome::village;
  Biome found = zones.front().biome;
  for (const BiomeZone& zone : zones) {
    if (zone.start <= at) found = zone.biome;
  }
  return found;
}

std::vector<Biome> WorldPlan::biomes() const {
  std::vector<Biome> result;
  for (const BiomeZone& zone : zones) {
    if (!contains(result, zone.biome)) result.push_back(zone.biome);
  }
  for (const auto& [id, biome] : branchBiome) {
    if (!contains(result, biome)) result.push_back(biome);
  }
  std::sort(result.begin(), result.end(), [](Biome a, Biome b) { return rawValue(a) < rawValue(b); });
  return result;
}

bool WorldPlan::hasWater() const {
  const std::vector<Biome> all = biomes();
  return std::any_of(all.begin(), all.end(), [](Biome b) { return rivok::hasWater(b); });
}

bool WorldPlan::isMars() const { return isOnly(biomes(), Biome::mars); }

std::string WorldPlan::weatherTitle() const { return title(weather, isMars()); }

std::string WorldPlan::summary() const {
  std::string text;
  std::string last;
  bool first = true;
  for (const BiomeZone& zone : zones) {
    std::string name = title(zone.biome);
    if (!first && name == last) continue;
    if (!first) text += " \u2192 ";
    text += name;
    last = std::move(name);
    first = false;
  }
  return text;
}

bool WorldPlan::isLoopCourse(CourseType type) {
  return type != CourseType::mountain && type != CourseType::timeTrial;
}

}  // namespace rivok

std::size_t std::hash<rivok::BiomeZone>::operator()(const rivok::BiomeZone& zone) const noexcept {
  rivok::Hasher hasher;
  hasher.add(zone.start);
  hasher.add(zone.biome);
  return hasher.value();
}

std::size_t std::hash<rivok::WorldPlan>::operator()(const rivok::WorldPlan& plan) const noexcept {
  rivok::Hasher hasher;
  hasher.add(plan.zones);
  hasher.mix(plan.branchBiome.size());
  for (const auto& [id, biome] : plan.branchBiome) {
    hasher.add(static_cast<std::int64_t>(id));
    hasher.add(biome);
  }
  hasher.add(plan.time);
  hasher.add(plan.weather);
  hasher.add(plan.isLoop);
  hasher.add(static_cast<std::int64_t>(plan.seed));
  return hasher.value();
}
