#pragma once

// What happens in a ride with others beyond the running rider state, each
// the JSON body of a gossip item of its own topic.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "RivokPlatform/Text/EnumTable.hpp"
#include "RivokWire/Json/JSONWire.hpp"

namespace rivok {

/// A rider crossed a line of the race (topic `crossing`).
struct CrossingMsg {
  enum class Kind { lap, sprint, kom, finish };

  std::uint64_t race = 0;
  Kind kind = Kind::lap;
  /// A banner's number on the lap, or the lap number for a lap line; 0 for the finish.
  std::int64_t index = 0;
  std::int64_t lap = 0;  // the lap on which the line was crossed
  double time = 0;       // the rider's race time, seconds

  bool isPlausible() const;
  friend bool operator==(const CrossingMsg&, const CrossingMsg&) = default;
};

/// A thumbs-up to another rider, addressed to it (topic `thumbs`).
struct ThumbsMsg {
  std::string to;  // the recipient's key, lower-case hexadecimal
  std::uint64_t race = 0;

  bool isPlausible() const;
  friend bool operator==(const ThumbsMsg&, const ThumbsMsg&) = default;
};

/// The agreed start of a race (topic `start`).
struct StartMsg {
  std::uint64_t race = 0;
  double at = 0;  // network clock, seconds since 1970

  bool isPlausible() const;
  friend bool operator==(const StartMsg&, const StartMsg&) = default;
};

/// A rider reported for a bad name (topic `report`).
struct ReportMsg {
  enum class Reason { offensive, impersonation, advertising };

  std::string target;    // the reported rider's key, lower-case hexadecimal
  std::string nameHash;  // hash of the reported name
  Reason reason = Reason::offensive;

  bool isPlausible() const;
  friend bool operator==(const ReportMsg&, const ReportMsg&) = default;
};

/// A rider's race result (topic `result`).
struct ResultMsg {
  std::uint64_t race = 0;
  std::string map;
  std::string mode;  // the ride mode's wire name
  std::string name;
  std::string flag;
  std::string category;
  std::optional<double> time;  // finishing race time; none when not finished
  std::int64_t laps = 0;
  std::optional<std::int64_t> place;  // 1 for the winner; none when unplaced
  std::int64_t points = 0;
  std::int64_t avgPower = 0;
  std::int64_t best20 = 0;
  std::int64_t best5 = 0;
  std::optional<std::string> series;
  std::optional<bool> bot;
  std::optional<std::string> ageBand;
  std::optional<std::string> gender;  // "F" or "M"

  bool isPlausible() const;
  /// Whether the ledger keeps it: plausible, in a race, not a bot's, on a named map.
  bool isLedgerRecord() const;
  friend bool operator==(const ResultMsg&, const ResultMsg&) = default;
};

/// A rider's lap time on a map (topic `lap`).
struct LapMsg {
  std::string map;
  double lapTime = 0;  // seconds
  double at = 0;       // when it was ridden, seconds since 1970
  std::string name;
  std::string flag;
  std::string category;
  std::int64_t avgPower = 0;
  std::optional<bool> best;  // the rider's best on the map

  bool isPlausible() const;
  /// Whether the ledger keeps it: a plausible best lap of more than 30 s.
  bool isLedgerRecord() const;
  friend bool operator==(const LapMsg&, const LapMsg&) = default;
};

template <>
struct EnumTraits<CrossingMsg::Kind> {
  static constexpr auto table = std::to_array<EnumEntry<CrossingMsg::Kind>>({
      {CrossingMsg::Kind::lap, "lap"},
      {CrossingMsg::Kind::sprint, "sprint"},
      {CrossingMsg::Kind::kom, "kom"},
      {CrossingMsg::Kind::finish, "finish"},
  });
};
static_assert(enumTableIsValid<CrossingMsg::Kind>());

template <>
struct EnumTraits<ReportMsg::Reason> {
  static constexpr auto table = std::to_array<EnumEntry<ReportMsg::Reason>>({
      {ReportMsg::Reason::offensive, "offensive"},
      {ReportMsg::Reason::impersonation, "impersonation"},
      {ReportMsg::Reason::advertising, "advertising"},
  });
};
static_assert(enumTableIsValid<ReportMsg::Reason>());

extern template Data JSONWire::encode(const CrossingMsg&);
extern template Data JSONWire::encode(const ThumbsMsg&);
extern template Data JSONWire::encode(const StartMsg&);
extern template Data JSONWire::encode(const ReportMsg&);
extern template Data JSONWire::encode(const ResultMsg&);
extern template Data JSONWire::encode(const LapMsg&);
extern template std::optional<CrossingMsg> JSONWire::decode(ByteView, std::size_t);
extern template std::optional<ThumbsMsg> JSONWire::decode(ByteView, std::size_t);
extern template std::optional<StartMsg> JSONWire::decode(ByteView, std::size_t);
extern template std::optional<ReportMsg> JSONWire::decode(ByteView, std::size_t);
extern template std::optional<ResultMsg> JSONWire::decode(ByteView, std::size_t);
extern template std::optional<LapMsg> JSONWire::decode(ByteView, std::size_t);

}  // namespace rivok

template <>
struct std::hash<rivok::CrossingMsg> {
  std::size_t operator()(const rivok::CrossingMsg& message) const noexcept;
};
template <>
struct std::hash<rivok::ThumbsMsg> {
  std::size_t operator()(const rivok::ThumbsMsg& message) const noexcept;
};
template <>
struct std::hash<rivok::StartMsg> {
  std::size_t operator()(const rivok::StartMsg& message) const noexcept;
};
template <>
struct std::hash<rivok::ReportMsg> {
  std::size_t operator()(const rivok::ReportMsg& message) const noexcept;
};
template <>
struct std::hash<rivok::ResultMsg> {
  std::size_t operator()(const rivok::ResultMsg& message) const noexcept;
};
template <>
struct std::hash<rivok::LapMsg> {
  std::size_t operator()(const rivok::LapMsg& message) const noexcept;
};
