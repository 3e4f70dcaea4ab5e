#include "RivokPlatform/Hash/Hasher.hpp"
#include "RivokCore/Course/LapRoad.hpp"

#include <cstdint>
#include <string>
#include <utility>

#include "RivokPlatform/Storage/JsonRecord.hpp"
#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok {

LapRoad::LapRoad(double length, RoadProfile main, std::map<int, RoadProfile> branches,
                 int forkCount)
    : length_(length), main_(std::move(main)), branches_(std::move(branches)),
      forkCount_(forkCount) {}

const RoadProfile& LapRoad::profile(int line) const noexcept {
  if (line < 0 || forkCount_ <= 0 || branches_.empty()) return main_;
  const auto it = branches_.find(line % forkCount_);
  return it == branches_.end() ? main_ : it->second;
}

double LapRoad::elevation(int line, double s) const noexcept {
  return profile(line).elevation(s);
}

Json LapRoad::toJson() const {
  Json branches = Json::object();
  for (const auto& [line, branch] : branches_) branches[formatInteger(line)] = branch.toJson();
  RecordWriter writer("road");
  writer.putNumber("length", length_)
      .putJson("main", main_.toJson())
      .putJson("branches", std::move(branches))
      .putInteger("forkCount", forkCount_);
  return std::move(writer).take();
}

LapRoad LapRoad::fromJson(const RecordReader& record) {
  const double length = record.require<double>("length");
  RoadProfile main = RoadProfile::fromJson(record.object("main"));
  const RecordReader list = record.object("branches");
  std::map<int, RoadProfile> branches;
  for (const auto& [key, value] : list.json().items()) {
    const std::optional<int> line = parseInteger<int>(key);
    if (!line) list.fail(key, "expected a line number as the key");
    if (branches.contains(*line)) list.fail(key, "line given twice");
    if (!value.is_object()) list.fail(key, "expected an object");
    branches.emplace(*line, RoadProfile::fromJson(RecordReader(value, list.pathOf(key))));
  }
  const int forkCount = record.require<int>("forkCount");
  return LapRoad(length, std::move(main), std::move(branches), forkCount);
}

}  // namespace rivok

std::size_t std::hash<rivok::LapRoad>::operator()(const rivok::LapRoad& road) const noexcept {
  rivok::Hasher hasher;
  hasher.add(road.length());
  hasher.add(road.main());
  hasher.mix(road.branches().size());
  for (const auto& [line, branch] : road.branches()) {
    hasher.add(static_cast<std::int64_t>(line));
    hasher.add(branch);
  }
  hasher.add(static_cast<std::int64_t>(road.forkCount()));
  return hasher.value();
}
