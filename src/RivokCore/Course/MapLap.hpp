#pragma once

// A map's lap: one route design turned into one lap that rides can run on.
// It holds the lap as a course with its forks, a course for each fork's
// alternative taken, the lap's road heights, its timed segments, the line the
// map draws, and a fingerprint of everything that decides how a ride on it
// goes (compared between peers before they race on a map).
//
// A lap is built once per design id and kept for the life of the process;
// a built lap is immutable and shared freely between threads.
//
// Positions on a lap are (line, s): line −1 is the main line with s metres
// from the start line; line k ≥ 0 is the alternative of fork k with s metres
// from its split. A fork id that names no fork is read as the main line.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "RivokCore/Course/Course.hpp"
#include "RivokCore/Course/LapRoad.hpp"
#include "RivokCore/Course/RaceSegment.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokPlatform/Math/Double2.hpp"

namespace rivok {

struct MapLap {
  /// The version of these lap rules, written into the fingerprint.
  static constexpr int rulesVersion = 3;
  /// Kilograms of rider and bike behind the lap's time estimates.
  static constexpr double referenceMass = 84.0;
  /// Samples of the drawn line.
  static constexpr int drawSamples = 1600;

  /// Where `advance` leaves a rider.
  struct Step {
    int line = -1;
    double s = 0;
    bool lapped = false;
    bool operator==(const Step&) const = default;
  };

  /// What `forkCrossed` finds on the main line.
  struct Crossing {
    int line = -1;
    bool lapped = false;
    double s = 0;
    bool operator==(const Crossing&) const = default;
  };

  RouteDesign design;
  /// One lap as a course: its segments, forks and road.
  Course course;
  /// Metres: the sum of the lap's segment lengths.
  double length = 0;
  /// Ids 0, 1, 2 … in the order of the splits that made them.
  std::vector<CourseFork> forks;
  /// For every fork id, `course` with that fork's alternative taken.
  std::map<int, Course> altCourses;
  LapRoad road;
  /// The lap's timed climbs and sprints.
  std::vector<RaceSegment> segments;
  /// 16 lower-case hexadecimal digits: the first 8 bytes of the SHA-256 of
  /// physicsText().
  std::string physicsHash;
  /// The line the map draws, in map units, with the length to each point.
  RouteDesign::Polyline drawn;

  // ---- making ----

  /// The lap of the design's id, built and kept on the first call for that
  /// id. A design that changes while keeping its id keeps its first lap.
  /// The build runs outside the cache's lock, so two callers that miss at
  /// once both build and the later store wins (the laps differ only in the
  /// course's id).
  static std::shared_ptr<const MapLap> of(const RouteDesign& design);
  /// The lap of the design the map library finds for a wire index
  /// (MapLibrary::find), through the cache; nothing when no design has it.
  static std::shared_ptr<const MapLap> of(int index);
  /// The build itself, without the cache, for callers that keep laps of
  /// their own. The design needs at least two points and an index that is
  /// not negative.
  static MapLap build(const RouteDesign& design);

  /// One piece of a leg as a segment: effort for a sprint leg, else climb,
  /// descent or flat by ±1.5 %; the target from the grade (1.3 on a sprint);
  /// the time of a 250 W-at-target, 84 kg rider.
  static Segment segment(const Leg& leg, double length, bool labelled);

  /// The text the fingerprint hashes: rules version, design id, the lap's
  /// lengths and grades, forks, timed segments and wind, numbers in C-locale
  /// fixed point. Names and scenery do not enter it.
  std::string physicsText() const;

  /// Whether a ride on `other` goes exactly as on this lap: equal length,
  /// segments (lengths, grades, targets, kinds), forks, timed segments and
  /// wind zones, all compared exactly.
  bool ridesLike(const MapLap& other) const;

  // ---- queries ----

  /// Moves a rider `by` metres, entering the forks whose ids are in `alt`.
  Step advance(int line, double s, double by, const std::set<int>& alt) const;
  /// The main-line part of advance: wraps once when `to` reaches the lap's
  /// length, then enters the first fork in `taken` with from < start ≤ to.
  Crossing forkCrossed(const std::set<int>& taken, double from, double to) const;
  /// Unit direction of the drawn line at a main-line distance; (0, −1) where
  /// the drawing has no length.
  Double2 heading(double at) const;
  /// The wind along `heading` at a main-line distance, m/s, positive when it
  /// pushes the rider on; 0 outside every wind zone.
  double crosswind(double at, Double2 heading) const;
  /// The street at a main-line distance.
  std::optional<std::string> roadName(double at) const;
  /// A fork's alternative length, or the lap's length for the main line.
  double lineLength(int line) const;
  /// Road grade in per cent at a position.
  double grade(int line, double s) const;
  /// The main-line distance a position corresponds to.
  double mainEquivalent(int line, double s) const;

  /// The fork whose id is `id`, or nothing.
  const CourseFork* fork(int id) const;
};

}  // namespace rivok
