#include "RivokWire/LedgerWire.hpp"

#include "RivokWire/GameTopic.hpp"
#include "RivokWire/Json/WireCodec.hpp"
#include "RivokWire/Messages/RaceMessages.hpp"

namespace rivok {

namespace {

// Probes: only the fields a subject needs, every one a required text.
struct MapField {
  std::string map;
};

struct CourseFields {
  std::string map;
  std::string course;
  std::string version;
};

struct SubjectField {
  std::string subject;
};

}  // namespace

template <>
struct WireSchema<MapField> {
  static constexpr auto fields = std::make_tuple(wireField("map", &MapField::map));
};

template <>
struct WireSchema<CourseFields> {
  static constexpr auto fields =
      std::make_tuple(wireField("map", &CourseFields::map), wireField("course", &CourseFields::course),
                      wireField("version", &CourseFields::version));
};

template <>
struct WireSchema<SubjectField> {
  static constexpr auto fields = std::make_tuple(wireField("subject", &SubjectField::subject));
};

namespace {

std::optional<Data> textSubject(const std::optional<std::string>& text) {
  if (!text || text->empty() || text->size() > LedgerWire::maxSubject) return std::nullopt;
  return toData(*text);
}

template <class Probe>
std::optional<std::string> probeText(ByteView body, std::string Probe::*field) {
  const auto probe = JSONWire::decode<Probe>(body);
  if (!probe) return std::nullopt;
  return (*probe).*field;
}

}  // namespace

const std::set<std::uint8_t>& LedgerWire::topics() {
  static const std::set<std::uint8_t> ledgerTopics = {
      rawValue(GameTopic::result), rawValue(GameTopic::lap), rawValue(GameTopic::rating),
      rawValue(GameTopic::ridden), rawValue(GameTopic::tally)};
  return ledgerTopics;
}

std::optional<Data> LedgerWire::subject(std::uint8_t topic, ByteView body) {
  if (body.size() > maxBody) return std::nullopt;
  const auto game = gameTopicFrom(topic);
  if (!game) return std::nullopt;
  switch (*game) {
    case GameTopic::result: {
      // Always 8 bytes, within the subject limits.
      const auto result = JSONWire::decode<ResultMsg>(body);
      if (!result) return std::nullopt;
      return subject(result->race);
    }
    case GameTopic::lap: {
      const auto lap = JSONWire::decode<LapMsg>(body);
      if (!lap) return std::nullopt;
      return textSubject(lap->map);
    }
    case GameTopic::rating:
      return textSubject(probeText(body, &MapField::map));
    case GameTopic::ridden: {
      const auto course = JSONWire::decode<CourseFields>(body);
      if (!course) return std::nullopt;
      return textSubject(riddenKey(course->map, course->course, course->version));
    }
    case GameTopic::tally:
      return textSubject(probeText(body, &SubjectField::subject));
    case GameTopic::crossing:
    case GameTopic::thumbs:
    case GameTopic::report:
    case GameTopic::hideList:
    case GameTopic::start:
      break;
  }
  return std::nullopt;
}

Data LedgerWire::subject(std::uint64_t race) {
  Data bytes;
  appendBE(bytes, race);
  return bytes;
}

std::string LedgerWire::riddenKey(std::string_view map, std::string_view course, std::string_view version) {
  std::string key;
  key.reserve(map.size() + course.size() + version.size() + 2);
  key.append(map).append(":").append(course).append(":").append(version);
  return key;
}

ArchivePolicy LedgerWire::networkPolicy(const std::set<Data>& tallyKeys) {
  ArchivePolicy policy(topics(),
                       [](std::uint8_t topic, const Data& body, const Data& writer) -> std::optional<Data> {
                         if (writer.size() != 32 || body.size() > maxBody) return std::nullopt;
                         if (topic == rawValue(GameTopic::lap)) {
                           const auto lap = JSONWire::decode<LapMsg>(body);
                           if (!lap || !lap->isLedgerRecord()) return std::nullopt;
                         } else if (topic == rawValue(GameTopic::result)) {
                           const auto result = JSONWire::decode<ResultMsg>(body);
                           if (!result || !result->isLedgerRecord()) return std::nullopt;
                         }
                         return subject(topic, body);
                       });
  if (!tallyKeys.empty()) {
    policy.exempt = [tallyKeys](const Data& key) { return tallyKeys.contains(key); };
  }
  policy.limits.perWriter = perWriter;
  policy.limits.perExempt = perTallyKey;
  return policy;
}

bool ResultMsg::isLedgerRecord() const {
  return isPlausible() && race != 0 && !bot.value_or(false) && !map.empty();
}

bool LapMsg::isLedgerRecord() const {
  return best.value_or(false) && isPlausible() && lapTime > 30.0;
}

}  // namespace rivok
