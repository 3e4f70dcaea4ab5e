// The stored JSON form of a course and its parts. A stored course is read back
// exactly as written, nothing derived again, so its tables are checked before
// the binary searches of the queries rely on them.

#include <cmath>
#include <string>
#include <utility>

#include "RivokCore/Course/Course.hpp"
#include "RivokPlatform/Hash/Hasher.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"

namespace rivok {

namespace {

const Json& requireList(const RecordReader& record, std::string_view key) {
  const Json* list = record.find(key);
  if (list == nullptr) record.fail(key, "missing");
  if (!list->is_array()) record.fail(key, "expected a list");
  return *list;
}

std::vector<double> requireNumbers(const RecordReader& record, std::string_view key) {
  std::vector<double> numbers;
  for (const Json& item : requireList(record, key)) {
    if (!item.is_number()) record.fail(key, "expected a list of numbers");
    const double value = item.get<double>();
    if (!std::isfinite(value)) record.fail(key, "expected finite numbers");
    numbers.push_back(value);
  }
  return numbers;
}

/// Each element of a list of objects, read by `read` with its own path.
template <class T, class Read>
std::vector<T> requireObjects(const RecordReader& record, std::string_view key, Read read) {
  std::vector<T> items;
  std::size_t index = 0;
  for (const Json& item : requireList(record, key)) {
    const std::string path = record.pathOf(key) + "[" + std::to_string(index++) + "]";
    if (!item.is_object()) throw RecordError(path + ": expected an object");
    items.push_back(read(RecordReader(item, path)));
  }
  return items;
}

Json numberList(const std::vector<double>& numbers) {
  Json list = Json::array();
  for (double value : numbers) list.push_back(value);
  return list;
}

template <class T>
Json objectList(const std::vector<T>& items) {
  Json list = Json::array();
  for (const T& item : items) list.push_back(item.toJson());
  return list;
}

double requireFinite(const RecordReader& record, std::string_view key) {
  const double value = record.require<double>(key);
  if (!std::isfinite(value)) record.fail(key, "expected a finite number");
  return value;
}

void requireOrdered(const RecordReader& record, std::string_view key,
                    const std::vector<double>& values) {
  for (std::size_t i = 1; i < values.size(); ++i) {
    if (values[i] < values[i - 1]) record.fail(key, "not in ascending order");
  }
}

}  // namespace

// ---- CourseRequest ----

Json CourseRequest::toJson() const {
  RecordWriter writer("request");
  writer.putText("type", rawValue(type))
      .putText("intervalStyle", rawValue(intervalStyle))
      .putInteger("durationMin", durationMin)
      .putText("intensity", rawValue(intensity))
      .putInteger("seed", seed)
      .putText("mapID", mapID)
      .putBool("isLap", isLap);
  if (solo) writer.putJson("solo", solo->toJson());
  return std::move(writer).take();
}

CourseRequest CourseRequest::fromJson(const RecordReader& record) {
  CourseRequest request;
  request.type = record.optionalCase<CourseType>("type").value_or(request.type);
  request.intervalStyle = record.optionalCase<IntervalStyle>("intervalStyle").value_or(request.intervalStyle);
  request.durationMin = record.get("durationMin", request.durationMin);
  request.intensity = record.optionalCase<Intensity>("intensity").value_or(request.intensity);
  request.seed = record.get("seed", request.seed);
  request.mapID = record.get("mapID", request.mapID);
  request.isLap = record.get("isLap", request.isLap);
  // A solo plan that no longer reads costs only itself.
  if (const Json* solo = record.find("solo"); solo != nullptr && solo->is_object()) {
    try {
      request.solo = SoloPlan::fromJson(*solo, record.pathOf("solo"));
    } catch (const RecordError&) {
      request.solo.reset();
    }
  }
  return request;
}

// ---- Segment ----

Json Segment::toJson() const {
  RecordWriter writer("segment");
  writer.putText("kind", rawValue(kind))
      .putNumber("length", length)
      .putNumber("grade", grade)
      .putNumber("targetPct", targetPct)
      .putNumber("estDuration", estDuration);
  if (label) writer.putText("label", *label);
  if (rep) writer.putInteger("rep", *rep);
  if (repCount) writer.putInteger("repCount", *repCount);
  return std::move(writer).take();
}

Segment Segment::fromJson(const RecordReader& record) {
  Segment segment;
  segment.kind = record.requireCase<Kind>("kind");
  segment.length = requireFinite(record, "length");
  if (segment.length < 0) record.fail("length", "negative");
  segment.grade = record.require<double>("grade");
  segment.targetPct = record.require<double>("targetPct");
  segment.estDuration = record.require<double>("estDuration");
  segment.label = record.optional<std::string>("label");
  segment.rep = record.optional<int>("rep");
  segment.repCount = record.optional<int>("repCount");
  return segment;
}

// ---- CourseFeature ----

Json CourseFeature::toJson() const {
  RecordWriter writer("feature");
  writer.putInteger("id", id)
      .putText("kind", rawValue(kind))
      .putNumber("start", start)
      .putNumber("end", end)
      .putNumber("avgGrade", avgGrade)
      .putNumber("estDuration", estDuration);
  if (name) writer.putText("name", *name);
  if (rep) writer.putInteger("rep", *rep);
  if (repCount) writer.putInteger("repCount", *repCount);
  return std::move(writer).take();
}

CourseFeature CourseFeature::fromJson(const RecordReader& record) {
  CourseFeature feature;
  feature.id = record.require<int>("id");
  feature.kind = record.requireCase<Kind>("kind");
  feature.start = record.require<double>("start");
  feature.end = record.require<double>("end");
  feature.avgGrade = record.require<double>("avgGrade");
  feature.estDuration = record.require<double>("estDuration");
  feature.name = record.optional<std::string>("name");
  feature.rep = record.optional<int>("rep");
  feature.repCount = record.optional<int>("repCount");
  return feature;
}

// ---- CourseFork ----

Json CourseFork::toJson() const {
  RecordWriter writer("fork");
  writer.putInteger("id", id)
      .putNumber("start", start)
      .putNumber("baseStart", baseStart)
      .putNumber("mainLength", mainLength)
      .putJson("altSegments", objectList(altSegments))
      .putNumber("altLength", altLength)
      .putText("mainTitle", mainTitle)
      .putText("altTitle", altTitle)
      .putInteger("mainClimbs", mainClimbs)
      .putInteger("altClimbs", altClimbs)
      .putNumber("mainAscent", mainAscent)
      .putNumber("altAscent", altAscent)
      .putInteger("altSide", altSide);
  if (tookAlt) writer.putBool("tookAlt", *tookAlt);
  writer.putNumber("u0", u0).putNumber("u1", u1);
  return std::move(writer).take();
}

CourseFork CourseFork::fromJson(const RecordReader& record) {
  CourseFork fork;
  fork.id = record.require<int>("id");
  fork.start = requireFinite(record, "start");
  fork.baseStart = requireFinite(record, "baseStart");
  fork.mainLength = requireFinite(record, "mainLength");
  fork.altSegments = requireObjects<Segment>(record, "altSegments", Segment::fromJson);
  fork.altLength = requireFinite(record, "altLength");
  fork.mainTitle = record.require<std::string>("mainTitle");
  fork.altTitle = record.require<std::string>("altTitle");
  fork.mainClimbs = record.require<int>("mainClimbs");
  fork.altClimbs = record.require<int>("altClimbs");
  fork.mainAscent = record.require<double>("mainAscent");
  fork.altAscent = record.require<double>("altAscent");
  fork.altSide = record.require<int>("altSide");
  fork.tookAlt = record.optional<bool>("tookAlt");
  fork.u0 = record.require<double>("u0");
  fork.u1 = record.require<double>("u1");
  return fork;
}

// ---- Course ----

Json Course::toJson() const {
  Json lapForks = Json::array();
  for (const std::vector<int>& lap : lapForks_) lapForks.push_back(lap);
  RecordWriter writer("course");
  writer.putText("id", id_.text())
      .putText("name", name_)
      .putText("subtitle", subtitle_)
      .putJson("request", request_.toJson())
      .putJson("segments", objectList(segments_))
      .putJson("starts", numberList(starts_))
      .putNumber("totalLength", totalLength_)
      .putNumber("raceStart", raceStart_)
      .putNumber("raceFinish", raceFinish_)
      .putJson("elevations", numberList(elevations_))
      .putJson("features", objectList(features_))
      .putNumber("estDuration", estDuration_)
      .putNumber("ascent", ascent_)
      .putJson("forks", objectList(forks_));
  if (road_) writer.putJson("road", road_->toJson());
  if (ownProfile_) writer.putJson("ownProfile", ownProfile_->toJson());
  writer.putJson("lapStarts", numberList(lapStarts_)).putJson("lapForks", std::move(lapForks));
  return std::move(writer).take();
}

Course Course::fromJson(const RecordReader& record) {
  Course course;
  const std::string idText = record.require<std::string>("id");
  const std::optional<Uuid> id = Uuid::parse(idText);
  if (!id) record.fail("id", "not a UUID");
  course.id_ = *id;
  course.name_ = record.require<std::string>("name");
  course.subtitle_ = record.require<std::string>("subtitle");
  course.request_ = CourseRequest::fromJson(record.object("request"));
  course.segments_ = requireObjects<Segment>(record, "segments", Segment::fromJson);
  course.starts_ = requireNumbers(record, "starts");
  course.totalLength_ = requireFinite(record, "totalLength");
  course.raceStart_ = record.require<double>("raceStart");
  course.raceFinish_ = record.require<double>("raceFinish");
  course.elevations_ = requireNumbers(record, "elevations");
  course.features_ = requireObjects<CourseFeature>(record, "features", CourseFeature::fromJson);
  course.estDuration_ = record.require<double>("estDuration");
  course.ascent_ = record.require<double>("ascent");
  course.forks_ = requireObjects<CourseFork>(record, "forks", CourseFork::fromJson);
  if (auto road = record.optionalObject("road")) course.road_ = LapRoad::fromJson(*road);
  if (auto profile = record.optionalObject("ownProfile")) {
    course.ownProfile_ = RoadProfile::fromJson(*profile);
  }
  course.lapStarts_ = requireNumbers(record, "lapStarts");

  const Json& laps = requireList(record, "lapForks");
  for (const Json& lap : laps) {
    if (!lap.is_array()) record.fail("lapForks", "expected a list of lists of fork positions");
    std::vector<int> positions;
    for (const Json& item : lap) {
      if (!item.is_number_integer()) {
        record.fail("lapForks", "expected a list of lists of fork positions");
      }
      const auto position = item.get<std::int64_t>();
      if (position < 0 || static_cast<std::uint64_t>(position) >= course.forks_.size()) {
        record.fail("lapForks", "names a fork that the course does not have");
      }
      positions.push_back(static_cast<int>(position));
    }
    course.lapForks_.push_back(std::move(positions));
  }

  // The queries search these tables; a corrupt copy must not reach them.
  if (course.starts_.size() != course.segments_.size()) {
    record.fail("starts", "expected one start per segment");
  }
  requireOrdered(record, "starts", course.starts_);
  if (course.lapStarts_.empty()) record.fail("lapStarts", "expected at least one lap start");
  requireOrdered(record, "lapStarts", course.lapStarts_);
  if (!course.lapForks_.empty() && course.lapStarts_.size() != course.lapForks_.size() + 1) {
    record.fail("lapStarts", "expected one lap start more than the laps of lapForks");
  }
  if (course.road_ && !std::isfinite(course.road_->length())) {
    record.fail("road", "length is not a finite number");
  }
  return course;
}

}  // namespace rivok

// ---- hashing ----

std::size_t std::hash<rivok::CourseRequest>::operator()(
    const rivok::CourseRequest& request) const noexcept {
  rivok::Hasher hasher;
  hasher.add(std::string_view(rivok::rawValue(request.type)));
  hasher.add(std::string_view(rivok::rawValue(request.intervalStyle)));
  hasher.add(static_cast<std::int64_t>(request.durationMin));
  hasher.add(std::string_view(rivok::rawValue(request.intensity)));
  hasher.mix(static_cast<std::size_t>(request.seed));
  hasher.add(request.mapID);
  hasher.add(request.isLap);
  // Solo plans compare as values but have no hash of their own; presence is
  // enough to stay consistent with equality.
  hasher.add(request.solo.has_value());
  return hasher.value();
}

std::size_t std::hash<rivok::Segment>::operator()(const rivok::Segment& segment) const noexcept {
  return rivok::hashFields<8>(segment);
}

std::size_t std::hash<rivok::CourseFeature>::operator()(
    const rivok::CourseFeature& feature) const noexcept {
  return rivok::hashFields<9>(feature);
}

std::size_t std::hash<rivok::CourseFork>::operator()(const rivok::CourseFork& fork) const noexcept {
  return rivok::hashFields<16>(fork);
}
