#pragma once

// Which game topics the ledger keeps, and the subject each kept record is
// filed under inside its writer's and topic's slots: a few bytes probed out
// of the body. Every node must get the same subject, so the forms are exact.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "RivokNet/Store/ArchivePolicy.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

struct LedgerWire {
  LedgerWire() = delete;

  /// Most bytes of a subject.
  static constexpr std::size_t maxSubject = 256;
  /// Records kept of one writer in `networkPolicy`.
  static constexpr std::int64_t perWriter = 5000;
  /// Records kept of one tally key in `networkPolicy`.
  static constexpr std::int64_t perTallyKey = 2'000'000;
  /// Bodies longer than this have no subject; checked before any parsing.
  static constexpr std::size_t maxBody = 1024;

  /// The ledger topics: result, lap, rating, ridden and tally.
  static const std::set<std::uint8_t>& topics();

  /// The subject of a body of the topic: the race (result), the map (lap,
  /// rating), the ridden key (ridden) or the subject text (tally); nothing
  /// for other topics, unreadable bodies, and subjects empty or over 256
  /// bytes. It does not ask whether a result or lap is a ledger record.
  static std::optional<Data> subject(std::uint8_t topic, ByteView body);
  /// The race id, 8 bytes big-endian.
  static Data subject(std::uint64_t race);
  /// "map:course:version", joined as the parts are.
  static std::string riddenKey(std::string_view map, std::string_view course, std::string_view version);

  /// An archive policy for the ledger topics on its own: writers must have
  /// 32-byte keys, results and laps must be ledger records, and the tally
  /// keys (when any) are exempt from the per-writer limit.
  static ArchivePolicy networkPolicy(const std::set<Data>& tallyKeys);
};

}  // namespace rivok
