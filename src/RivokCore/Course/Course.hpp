#pragma once

// The course every ride runs on: segments laid end to end, an elevation table
// every 5 m, the climbs and efforts found on it, the forks where the rider may
// take another way, and, for a course made from a map's lap, the lap road
// whose height profiles give the elevations.
//
// A course is an immutable value. Every course is made through the one
// initialiser, which derives starts, totals, race bounds, the lap layout,
// elevations, ascent and features; a choice at a fork makes a new course with
// the same id. Queries are total and clamp at their ends.
//
// Units: metres along the course, grades in per cent, seconds, power targets
// as shares of threshold power (1.0 = threshold).

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RivokCore/Course/LapRoad.hpp"
#include "RivokCore/Course/RaceSegment.hpp"
#include "RivokCore/Course/RoadProfile.hpp"
#include "RivokCore/Course/SoloPlan.hpp"
#include "RivokCore/Vocabulary/CourseKinds.hpp"
#include "RivokPlatform/Encoding/Uuid.hpp"
#include "RivokPlatform/Storage/JsonRecordFwd.hpp"
#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

struct RouteDesign;

/// What a course is generated from.
struct CourseRequest {
  CourseType type = CourseType::hilly;
  /// Used by intervals courses.
  IntervalStyle intervalStyle = IntervalStyle::threshold;
  /// Wanted riding time in minutes.
  int durationMin = 45;
  Intensity intensity = Intensity::moderate;
  /// Seed of every generator draw.
  std::uint64_t seed = 7;
  /// The route design to ride on; "auto" lets the type and seed choose.
  std::string mapID = "auto";
  /// Ridden as laps of the map's lap.
  bool isLap = false;
  std::optional<SoloPlan> solo;

  CourseRequest() = default;
  /// Stores the seven arguments; no solo plan.
  CourseRequest(CourseType type, IntervalStyle intervalStyle, int durationMin,
                Intensity intensity, std::uint64_t seed, std::string mapID, bool isLap);

  bool operator==(const CourseRequest&) const = default;

  /// The design the request rides on: the map library's design with id
  /// `mapID`, else its automatic choice for `type` and `seed` (MapLibrary.cpp).
  RouteDesign design() const;

  /// "solo" left out when absent.
  Json toJson() const;
  /// Every key may be missing and takes its default; a "solo" value that
  /// cannot be read is dropped. A present value of another type, or a raw
  /// value that names no case, throws RecordError naming the field.
  static CourseRequest fromJson(const RecordReader& record);
};

/// One piece of a course.
struct Segment {
  enum class Kind { warmup, flat, climb, descent, effort, recovery, cooldown };

  Kind kind = Kind::flat;
  double length = 0;
  double grade = 0;
  double targetPct = 0;
  double estDuration = 0;
  /// A climb's or an effort's name.
  std::optional<std::string> label;
  /// Which repetition of an interval set this piece belongs to.
  std::optional<int> rep;
  /// How many repetitions that set has.
  std::optional<int> repCount;

  bool operator==(const Segment&) const = default;

  Json toJson() const;
  static Segment fromJson(const RecordReader& record);
};

/// A climb or an effort marked on a course.
struct CourseFeature {
  enum class Kind { climb, effort };

  /// The number of runs found before this one; ids of dropped climbs are not
  /// reused, so kept features may skip numbers.
  int id = 0;
  Kind kind = Kind::climb;
  double start = 0;
  double end = 0;
  double avgGrade = 0;
  double estDuration = 0;
  std::optional<std::string> name;
  std::optional<int> rep;
  std::optional<int> repCount;

  double length() const noexcept { return end - start; }

  bool operator==(const CourseFeature&) const = default;

  Json toJson() const;
  static CourseFeature fromJson(const RecordReader& record);
};

/// A place where the course splits into a main way and an alternative that
/// rejoin further on.
struct CourseFork {
  /// Also selects the fork's branch profile on a lap road.
  int id = 0;
  /// Where the split is; moved when an earlier fork's alternative is taken.
  double start = 0;
  /// Where the split is while every fork takes the main way; never moved.
  double baseStart = 0;
  double mainLength = 0;
  std::vector<Segment> altSegments;
  double altLength = 0;
  std::string mainTitle;
  std::string altTitle;
  int mainClimbs = 0;
  int altClimbs = 0;
  double mainAscent = 0;
  double altAscent = 0;
  /// +1 or −1: the side on which the alternative leaves.
  int altSide = 1;
  /// None until chosen; true when the alternative is taken.
  std::optional<bool> tookAlt;
  /// The split's and the rejoin's places on the lap, as shares of the lap.
  double u0 = 0;
  double u1 = 0;

  /// An undecided fork ends after its main way.
  double end() const noexcept { return tookAlt == true ? start + altLength : start + mainLength; }
  bool leftIsAlt() const noexcept { return altSide < 0; }

  bool operator==(const CourseFork&) const = default;

  /// "tookAlt" left out while undecided.
  Json toJson() const;
  static CourseFork fromJson(const RecordReader& record);
};

/// A position on a lap: line −1 is the main line and s metres from the lap's
/// start; line k ≥ 0 is the alternative of fork k and s metres from its split.
struct LapPosition {
  int line = -1;
  double s = 0;

  bool operator==(const LapPosition&) const = default;
};

class Course {
 public:
  /// Metres between elevation samples.
  static constexpr double sampleStep = 5.0;
  /// Metres added to every profile height.
  static constexpr double startElevation = 40.0;
  /// The lap layout stops after this many laps.
  static constexpr std::size_t maxLaps = 100000;

  /// A position that does not depend on the branches taken: line −1 with st on
  /// the main line as if every branch had been its main road, or a fork's id
  /// with st along its alternative.
  struct SegmentPlace {
    int line = -1;
    double st = 0;

    bool operator==(const SegmentPlace&) const = default;
  };

  /// Derives every computed field. Segment lengths must be finite and not
  /// negative; a total length that is not finite throws std::invalid_argument
  /// (its elevation table cannot be sized).
  Course(std::string name, std::string subtitle, CourseRequest request,
         std::vector<Segment> segments, std::vector<CourseFork> forks,
         std::optional<LapRoad> road, Uuid id = Uuid::random());

  const Uuid& id() const noexcept { return id_; }
  const std::string& name() const noexcept { return name_; }
  const std::string& subtitle() const noexcept { return subtitle_; }
  const CourseRequest& request() const noexcept { return request_; }
  const std::vector<Segment>& segments() const noexcept { return segments_; }
  /// Where each segment begins.
  const std::vector<double>& starts() const noexcept { return starts_; }
  double totalLength() const noexcept { return totalLength_; }
  /// Where the race part begins: the end of the last warm-up segment.
  double raceStart() const noexcept { return raceStart_; }
  /// Where the race part ends: the start of the first cool-down segment.
  double raceFinish() const noexcept { return raceFinish_; }
  /// Heights every sampleStep metres from 0; the last at totalLength exactly.
  const std::vector<double>& elevations() const noexcept { return elevations_; }
  const std::vector<CourseFeature>& features() const noexcept { return features_; }
  double estDuration() const noexcept { return estDuration_; }
  double ascent() const noexcept { return ascent_; }
  const std::vector<CourseFork>& forks() const noexcept { return forks_; }
  const std::optional<LapRoad>& road() const noexcept { return road_; }
  /// The profile of the segments when there is no usable lap road.
  const std::optional<RoadProfile>& ownProfile() const noexcept { return ownProfile_; }
  /// Where each lap begins; [0] when there are no laps.
  const std::vector<double>& lapStarts() const noexcept { return lapStarts_; }
  /// For each lap, the positions in forks() of the forks on it.
  const std::vector<std::vector<int>>& lapForks() const noexcept { return lapForks_; }

  // ---- route position (used while the course is made) ----

  /// The line and the metres along it at a distance.
  LapPosition place(double x) const;
  /// Height in metres at a distance.
  double elevation(double x) const;

  // ---- queries ----

  /// The last segment starting at or before x; 0 before the second segment.
  std::size_t segmentIndex(double x) const;
  /// Needs at least one segment.
  const Segment& segment(double x) const;
  /// The road's grade in per cent, over ±10 m.
  double grade(double x) const;
  /// The target as a share of threshold power; a solo plan outside workout
  /// mode sets it from the road, except on efforts.
  double targetPct(double x) const;
  /// The feature with start ≤ x < end.
  std::optional<CourseFeature> feature(double x) const;
  /// The first feature starting after x.
  std::optional<CourseFeature> nextFeature(double x) const;
  /// The undecided fork with the smallest start not more than 1 m behind x.
  std::optional<CourseFork> nextFork(double x) const;
  /// Estimated seconds from x to the finish.
  double remainingTime(double x) const;
  double minElevation() const noexcept;
  double maxElevation() const noexcept;
  /// The estimated training stress of riding the whole course.
  double estimatedTSS() const;
  int effortCount() const noexcept;
  int climbCount() const noexcept;
  /// The course with fork `forkID` decided; unchanged when no fork has that
  /// id or it is decided already. An alternative whose ends do not fall on
  /// segment boundaries is recorded as the main way.
  Course resolving(int forkID, bool alt) const;

  // ---- timed segments and record keys (RaceSegment.cpp) ----

  /// Timed climbs and sprints, in the order of the features.
  std::vector<RaceSegment> raceSegments() const;
  SegmentPlace segmentPlace(double distance) const;
  /// The key of a segment's best time.
  std::string segmentRecordKey(const RaceSegment& segment) const;
  /// The key of the course as a whole.
  std::string recordKey() const;

  // ---- stored form ----

  /// Every field as stored; "road" and "ownProfile" left out when absent.
  /// Throws RecordError for NaN or infinity.
  Json toJson() const;
  /// Keeps every stored value as written; nothing is derived again. Refuses
  /// (RecordError naming the field) a course whose tables the queries could
  /// not search: starts not one per segment or out of order, lap starts out
  /// of order or not one more than the laps, fork positions out of range,
  /// segment lengths negative or not finite.
  static Course fromJson(const RecordReader& record);

 private:
  Course() = default;

  Uuid id_;
  std::string name_;
  std::string subtitle_;
  CourseRequest request_;
  std::vector<Segment> segments_;
  std::vector<double> starts_;
  double totalLength_ = 0;
  double raceStart_ = 0;
  double raceFinish_ = 0;
  std::vector<double> elevations_;
  std::vector<CourseFeature> features_;
  double estDuration_ = 0;
  double ascent_ = 0;
  std::vector<CourseFork> forks_;
  std::optional<LapRoad> road_;
  std::optional<RoadProfile> ownProfile_;
  std::vector<double> lapStarts_;
  std::vector<std::vector<int>> lapForks_;
};

template <>
struct EnumTraits<Segment::Kind> {
  static constexpr auto table = std::to_array<EnumEntry<Segment::Kind>>({
      {Segment::Kind::warmup, "warmup"},
      {Segment::Kind::flat, "flat"},
      {Segment::Kind::climb, "climb"},
      {Segment::Kind::descent, "descent"},
      {Segment::Kind::effort, "effort"},
      {Segment::Kind::recovery, "recovery"},
      {Segment::Kind::cooldown, "cooldown"},
  });
};
static_assert(enumTableIsValid<Segment::Kind>());

template <>
struct EnumTraits<CourseFeature::Kind> {
  static constexpr auto table = std::to_array<EnumEntry<CourseFeature::Kind>>({
      {CourseFeature::Kind::climb, "climb"},
      {CourseFeature::Kind::effort, "effort"},
  });
};
static_assert(enumTableIsValid<CourseFeature::Kind>());

}  // namespace rivok

template <>
struct std::hash<rivok::CourseRequest> {
  std::size_t operator()(const rivok::CourseRequest& request) const noexcept;
};

template <>
struct std::hash<rivok::Segment> {
  std::size_t operator()(const rivok::Segment& segment) const noexcept;
};

template <>
struct std::hash<rivok::CourseFeature> {
  std::size_t operator()(const rivok::CourseFeature& feature) const noexcept;
};

template <>
struct std::hash<rivok::CourseFork> {
  std::size_t operator()(const rivok::CourseFork& fork) const noexcept;
};
