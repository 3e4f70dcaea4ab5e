#include "RivokCore/Kit/IntervalScore.hpp"

#include "RivokPlatform/Hash/Hasher.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"

namespace rivok {

int IntervalScore::stars() const {
  if (onTarget >= 0.9) return 3;
  if (onTarget >= 0.72) return 2;
  if (onTarget >= 0.45) return 1;
  return 0;
}

Json IntervalScore::toJson() const {
  RecordWriter writer("score");
  writer.putInteger("rep", rep).putNumber("onTarget", onTarget);
  if (label) writer.putText("label", *label);
  const std::pair<const char*, const std::optional<double>*> reals[]{
      {"seconds", &seconds},     {"target", &target},         {"avgPower", &avgPower},
      {"peakPower", &peakPower}, {"avgCadence", &avgCadence}, {"avgHR", &avgHR}};
  for (const auto& [key, value] : reals) {
    if (*value) writer.putNumber(key, **value);
  }
  if (cadenceTarget) writer.putInteger("cadenceTarget", *cadenceTarget);
  if (cadenceOn) writer.putNumber("cadenceOn", *cadenceOn);
  if (free) writer.putBool("free", *free);
  if (endedAt) writer.putNumber("endedAt", *endedAt);
  return std::move(writer).take();
}

IntervalScore IntervalScore::fromJson(const Json& value) {
  const RecordReader reader(value, "score");
  IntervalScore score;
  score.rep = reader.require<std::int64_t>("rep");
  score.onTarget = reader.require<double>("onTarget");
  score.label = reader.optional<std::string>("label");
  score.seconds = reader.optional<double>("seconds");
  score.target = reader.optional<double>("target");
  score.avgPower = reader.optional<double>("avgPower");
  score.peakPower = reader.optional<double>("peakPower");
  score.avgCadence = reader.optional<double>("avgCadence");
  score.avgHR = reader.optional<double>("avgHR");
  score.cadenceTarget = reader.optional<std::int64_t>("cadenceTarget");
  score.cadenceOn = reader.optional<double>("cadenceOn");
  score.free = reader.optional<bool>("free");
  score.endedAt = reader.optional<double>("endedAt");
  return score;
}

}  // namespace rivok

std::size_t std::hash<rivok::IntervalScore>::operator()(const rivok::IntervalScore& s) const noexcept {
  rivok::Hasher hasher;
  hasher.add(s.rep);
  hasher.add(s.onTarget);
  hasher.add(s.label);
  for (const auto* value : {&s.seconds, &s.target, &s.avgPower, &s.peakPower, &s.avgCadence, &s.avgHR}) {
    hasher.add(*value);
  }
  hasher.add(s.cadenceTarget);
  hasher.add(s.cadenceOn);
  hasher.add(s.free);
  hasher.add(s.endedAt);
  return hasher.value();
}
