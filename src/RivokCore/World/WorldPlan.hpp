#pragma once

// The world of one course: the kinds of country along the road (biome zones),
// the country of each fork's other road, the time of day and the weather.
// A plan is a pure function of the course (its request's seed above all) and
// the rider's scenery choice, so riders who share a course share its world on
// every machine. Being deterministic, it is made again whenever needed and
// never stored.
//
// Units: metres along the course.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "RivokCore/Vocabulary/CourseKinds.hpp"
#include "RivokCore/Vocabulary/WorldChoices.hpp"
#include "RivokPlatform/Storage/JsonRecordFwd.hpp"

namespace rivok {

class Course;

/// One stretch of the route in one biome; it runs to the next zone's start,
/// the last one to the course's end.
struct BiomeZone {
  double start = 0;  // metres along the course
  Biome biome = Biome::village;

  bool operator==(const BiomeZone&) const = default;

  /// {"start": metres, "biome": raw integer}.
  Json toJson() const;
  /// Both keys are required: a missing key, a value of another type or a
  /// biome number that names no biome throws RecordError.
  static BiomeZone fromJson(const Json& object, std::string context = "zone");
  static BiomeZone read(const RecordReader& reader);
};

/// The clamped smoothstep: x clamped to 0 … 1, then x·x·(3 − 2x).
double smooth01(double x);

struct WorldPlan {
  /// One weight a lane; lane i belongs to the biome whose raw value is i and
  /// lanes 9 to 15 stay 0.
  using Weights = std::array<float, 16>;

  /// Metres over which one zone blends into the next, centred on their
  /// boundary; also the shortest zone a map's regions may make.
  static constexpr double blend = 700.0;

  /// In order of start, the first at 0.
  std::vector<BiomeZone> zones{};
  /// The biome of each fork's other road, keyed by the fork's id.
  std::map<int, Biome> branchBiome{};
  TimeOfDay time = TimeOfDay::day;
  Weather weather = Weather::clear;
  /// The route is a closed loop (the design's).
  bool isLoop = false;
  /// The course request's seed, unchanged.
  std::uint64_t seed = 0;

  bool operator==(const WorldPlan&) const = default;

  /// The plan of a course for a scenery choice. Reads the map library and the
  /// map-lap cache; otherwise pure, callable from any thread. Every draw comes
  /// from one generator of its own, in a fixed order: the automatic biome or
  /// grand tour, then the time, then the weather, each only when needed.
  static WorldPlan make(const Course& course, const SceneryChoice& choice);

  /// The blend of the zones at a distance, summing to 1. Weights change over
  /// `blend` metres centred on each boundary.
  Weights weights(double at) const;
  /// The biome of the zone that holds a distance.
  Biome dominant(double at) const;
  /// The biome of the last zone starting at or before `at`; before every
  /// start the first zone's; with no zones, village.
  static Biome dominant(const std::vector<BiomeZone>& zones, double at);

  /// Every biome of the zones and the fork roads, once each, by raw value.
  std::vector<Biome> biomes() const;
  bool hasWater() const;
  /// The plan uses Mars and nothing else.
  bool isMars() const;
  /// The weather's title, a dust storm for rain on Mars.
  std::string weatherTitle() const;
  /// The zones' titles in order, repeats in a row written once, joined by
  /// " → " ("Coast → Forest → Coast"); empty with no zones.
  std::string summary() const;

  /// Whether a generated course of this type is ridden as a loop: all but
  /// mountain and time-trial courses. (Not named isLoop: that is the field.)
  static bool isLoopCourse(CourseType type);
};

}  // namespace rivok

template <>
struct std::hash<rivok::BiomeZone> {
  std::size_t operator()(const rivok::BiomeZone& zone) const noexcept;
};

template <>
struct std::hash<rivok::WorldPlan> {
  std::size_t operator()(const rivok::WorldPlan& plan) const noexcept;
};
