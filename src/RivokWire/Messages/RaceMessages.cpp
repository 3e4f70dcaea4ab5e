#include "RivokWire/Messages/RaceMessages.hpp"

#include "RivokWire/Json/WireCodec.hpp"
#include "RivokWire/Messages/WireLimits.hpp"

namespace rivok {

template <>
struct WireSchema<CrossingMsg> {
  static constexpr auto fields =
      std::make_tuple(wireField("race", &CrossingMsg::race), wireField("kind", &CrossingMsg::kind),
                      wireField("index", &CrossingMsg::index), wireField("lap", &CrossingMsg::lap),
                      wireField("time", &CrossingMsg::time));
};

template <>
struct WireSchema<ThumbsMsg> {
  static constexpr auto fields =
      std::make_tuple(wireField("to", &ThumbsMsg::to), wireField("race", &ThumbsMsg::race));
};

template <>
struct WireSchema<StartMsg> {
  static constexpr auto fields =
      std::make_tuple(wireField("race", &StartMsg::race), wireField("at", &StartMsg::at));
};

template <>
struct WireSchema<ReportMsg> {
  static constexpr auto fields =
      std::make_tuple(wireField("target", &ReportMsg::target), wireField("nameHash", &ReportMsg::nameHash),
                      wireField("reason", &ReportMsg::reason));
};

template <>
struct WireSchema<ResultMsg> {
  static constexpr auto fields =
      std::make_tuple(wireField("race", &ResultMsg::race), wireField("map", &ResultMsg::map),
                      wireField("mode", &ResultMsg::mode), wireField("name", &ResultMsg::name),
                      wireField("flag", &ResultMsg::flag), wireField("category", &ResultMsg::category),
                      wireField("time", &ResultMsg::time), wireField("laps", &ResultMsg::laps),
                      wireField("place", &ResultMsg::place), wireField("points", &ResultMsg::points),
                      wireField("avgPower", &ResultMsg::avgPower), wireField("best20", &ResultMsg::best20),
                      wireField("best5", &ResultMsg::best5), wireField("series", &ResultMsg::series),
                      wireField("bot", &ResultMsg::bot), wireField("ageBand", &ResultMsg::ageBand),
                      wireField("gender", &ResultMsg::gender));
};

template <>
struct WireSchema<LapMsg> {
  static constexpr auto fields =
      std::make_tuple(wireField("map", &LapMsg::map), wireField("lapTime", &LapMsg::lapTime),
                      wireField("at", &LapMsg::at), wireField("name", &LapMsg::name),
                      wireField("flag", &LapMsg::flag), wireField("category", &LapMsg::category),
                      wireField("avgPower", &LapMsg::avgPower), wireField("best", &LapMsg::best));
};

template Data JSONWire::encode(const CrossingMsg&);
template Data JSONWire::encode(const ThumbsMsg&);
template Data JSONWire::encode(const StartMsg&);
template Data JSONWire::encode(const ReportMsg&);
template Data JSONWire::encode(const ResultMsg&);
template Data JSONWire::encode(const LapMsg&);
template std::optional<CrossingMsg> JSONWire::decode(ByteView, std::size_t);
template std::optional<ThumbsMsg> JSONWire::decode(ByteView, std::size_t);
template std::optional<StartMsg> JSONWire::decode(ByteView, std::size_t);
template std::optional<ReportMsg> JSONWire::decode(ByteView, std::size_t);
template std::optional<ResultMsg> JSONWire::decode(ByteView, std::size_t);
template std::optional<LapMsg> JSONWire::decode(ByteView, std::size_t);

namespace {

// Race and lap times are seconds from the start; `at` is seconds since 1970.
constexpr double kMaxRaceSeconds = 10'000'000;
constexpr double kMaxDateSeconds = 100'000'000'000.0;

}  // namespace

bool CrossingMsg::isPlausible() const {
  using namespace wire_limits;
  return within(index, 0, 100'000) && within(lap, 0, 100'000) && finiteWithin(time, 0, kMaxRaceSeconds);
}

bool ThumbsMsg::isPlausible() const {
  return to.size() <= 200;
}

bool StartMsg::isPlausible() const {
  return wire_limits::finiteWithin(at, 0, kMaxDateSeconds);
}

bool ReportMsg::isPlausible() const {
  return target.size() <= 200 && nameHash.size() <= 200;
}

bool ResultMsg::isPlausible() const {
  using namespace wire_limits;
  return optionalFiniteWithin(time, 0, kMaxRaceSeconds) && within(laps, 0, 100'000) &&
         optionalWithin(place, 1, 10'000'000) && within(points, 0, 1'000'000) && within(avgPower, 0, 5000) &&
         within(best20, 0, 5000) && within(best5, 0, 5000) && map.size() <= 128 && mode.size() <= 32 &&
         name.size() <= 64 && flag.size() <= 16 && category.size() <= 8 && optionalBytesAtMost(series, 200) &&
         optionalBytesAtMost(ageBand, 16) && optionalBytesAtMost(gender, 16);
}

bool LapMsg::isPlausible() const {
  using namespace wire_limits;
  return finiteWithin(lapTime, 0, kMaxRaceSeconds) && finiteWithin(at, 0, kMaxDateSeconds) &&
         within(avgPower, 0, 5000) && map.size() <= 128 && name.size() <= 64 && flag.size() <= 16 &&
         category.size() <= 8;
}

}  // namespace rivok

std::size_t std::hash<rivok::CrossingMsg>::operator()(const rivok::CrossingMsg& message) const noexcept {
  return rivok::wireHash(message);
}
std::size_t std::hash<rivok::ThumbsMsg>::operator()(const rivok::ThumbsMsg& message) const noexcept {
  return rivok::wireHash(message);
}
std::size_t std::hash<rivok::StartMsg>::operator()(const rivok::StartMsg& message) const noexcept {
  return rivok::wireHash(message);
}
std::size_t std::hash<rivok::ReportMsg>::operator()(const rivok::ReportMsg& message) const noexcept {
  return rivok::wireHash(message);
}
std::size_t std::hash<rivok::ResultMsg>::operator()(const rivok::ResultMsg& message) const noexcept {
  return rivok::wireHash(message);
}
std::size_t std::hash<rivok::LapMsg>::operator()(const rivok::LapMsg& message) const noexcept {
  return rivok::wireHash(message);
}
