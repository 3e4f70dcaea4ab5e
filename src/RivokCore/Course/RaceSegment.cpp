#include "RivokCore/Course/RaceSegment.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

#include "RivokCore/Course/Course.hpp"
#include "RivokCore/Localization/Localizer.hpp"
#include "RivokPlatform/Hash/Hasher.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"
#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok {

namespace {

/// A whole number of metres as an integer, saturating at the int64 range
/// (NaN gives 0).
std::int64_t wholeMetres(double rounded) {
  constexpr double limit = 9223372036854775808.0;  // 2^63
  if (!(rounded == rounded)) return 0;
  if (rounded >= limit) return std::numeric_limits<std::int64_t>::max();
  if (rounded < -limit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(rounded);
}

}  // namespace

// ---- SegmentResult ----

Json SegmentResult::toJson() const {
  RecordWriter writer("segmentResult");
  writer.putInteger("id", id).putText("kind", rawValue(kind)).putText("name", name);
  writer.putNumber("time", time);
  if (previousBest) writer.putNumber("previousBest", *previousBest);
  if (leaderName) writer.putText("leaderName", *leaderName);
  if (leaderTime) writer.putNumber("leaderTime", *leaderTime);
  writer.putBool("wonOverall", wonOverall);
  return std::move(writer).take();
}

SegmentResult SegmentResult::fromJson(const RecordReader& record) {
  SegmentResult result;
  result.id = record.require<int>("id");
  result.kind = record.requireCase<RaceSegment::Kind>("kind");
  result.name = record.require<std::string>("name");
  result.time = record.require<double>("time");
  result.previousBest = record.optional<double>("previousBest");
  result.leaderName = record.optional<std::string>("leaderName");
  result.leaderTime = record.optional<double>("leaderTime");
  result.wonOverall = record.require<bool>("wonOverall");
  return result;
}

// ---- Course: timed segments ----

std::vector<RaceSegment> Course::raceSegments() const {
  std::vector<RaceSegment> timed;
  for (const CourseFeature& feature : features_) {
    RaceSegment segment;
    if (feature.kind == CourseFeature::Kind::climb) {
      if (!(feature.length() >= 500)) continue;
      segment.kind = RaceSegment::Kind::kom;
    } else {
      // A sprint is one short, hard effort inside the race; repeats are a workout.
      if (feature.rep || !(feature.length() <= 1500) || feature.start < raceStart_) continue;
      if (segments_.empty() || segments_[segmentIndex(feature.start + 1)].targetPct < 1.0) {
        continue;
      }
      segment.kind = RaceSegment::Kind::sprint;
    }
    segment.id = feature.id;
    segment.start = feature.start;
    segment.end = feature.end;
    if (feature.name) {
      segment.name = *feature.name;
    } else if (segment.kind == RaceSegment::Kind::kom) {
      segment.name = tr("Climb", "A timed climb (a KOM) with no name of its own. Short.");
    } else {
      segment.name = tr("Sprint", "A timed sprint with no name of its own. Short.");
    }
    timed.push_back(std::move(segment));
  }
  return timed;
}

Course::SegmentPlace Course::segmentPlace(double distance) const {
  if (road_) {
    const LapPosition at = place(distance);
    return {at.line, at.s};
  }
  std::vector<const CourseFork*> sorted;
  sorted.reserve(forks_.size());
  for (const CourseFork& fork : forks_) sorted.push_back(&fork);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const CourseFork* a, const CourseFork* b) { return a->start < b->start; });
  double sum = 0;
  for (const CourseFork* fork : sorted) {
    if (fork->tookAlt != true) continue;
    if (distance < fork->start) break;
    if (distance < fork->start + fork->altLength) return {fork->id, distance - fork->start};
    sum += fork->altLength - fork->mainLength;
  }
  return {-1, distance - sum};
}

std::string Course::segmentRecordKey(const RaceSegment& segment) const {
  const SegmentPlace at = segmentPlace(segment.start);
  // Rounded to the centimetre first, so 1249.4999… from sums keys as 1250.
  std::int64_t station = wholeMetres(std::round(std::round(at.st * 100) / 100));
  if (at.line < 0 && road_ && road_->length() > 0) {
    std::int64_t lap = wholeMetres(std::round(road_->length()));
    if (lap <= 1) lap = 1;
    station = ((station % lap) + lap) % lap;
  }
  return recordKey() + "|seg@" + formatInteger(at.line) + "|" + formatInteger(station);
}

std::string Course::recordKey() const {
  const CourseRequest& r = request_;
  if (!r.solo) {
    return std::string(rawValue(r.type)) + "|" + std::string(rawValue(r.intervalStyle)) + "|" +
           formatInteger(r.durationMin) + "|" + std::string(rawValue(r.intensity)) + "|" +
           formatInteger(r.seed);
  }
  switch (r.solo->mode) {
    case SoloMode::justRide:
      return "solo|ride|" + r.mapID;
    case SoloMode::race:
      return "solo|race|" + r.mapID + "|" + formatInteger(r.solo->raceLaps);
    case SoloMode::workout:
      return "solo|workout|" + r.solo->workoutID;
  }
  return "solo|ride|" + r.mapID;
}

}  // namespace rivok

std::size_t std::hash<rivok::RaceSegment>::operator()(
    const rivok::RaceSegment& segment) const noexcept {
  return rivok::hashFields<5>(segment);
}

std::size_t std::hash<rivok::SegmentResult>::operator()(
    const rivok::SegmentResult& result) const noexcept {
  return rivok::hashFields<8>(result);
}
