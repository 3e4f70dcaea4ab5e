#pragma once

// Filling a network race's start pen with bots, agreed by every host without
// talking. From the race number alone every host derives the same ordered
// candidate bots (slots); from the riders in the pen every host derives the
// same decision on which bots stay and which slots are open; hosts take their
// turns by key; and anyone can check a rider's fill claims against its slot.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "RivokCore/Bots/BotCast.hpp"
#include "RivokCore/Bots/BotStyle.hpp"
#include "RivokCore/Events/RideMode.hpp"
#include "RivokCore/Events/RiderCategory.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

struct PeerCard;

struct FieldFill {
  FieldFill() = delete;

  /// The most slots a race offers.
  static constexpr int places = 40;
  /// The pen size a server fills to in a race for one category.
  static constexpr int serverField = 24;
  /// The pen size a server fills to in a race open to all.
  static constexpr int openField = 30;
  /// The pen size a rider's device fills to.
  static constexpr int deviceField = 12;
  /// The most bots one device runs at a time.
  static constexpr int perDevice = 8;
  /// Seconds before the start from which a pen is filled.
  static constexpr double serverFrom = 180.0;
  /// The first host's turn, seconds before the start.
  static constexpr double deviceFrom = 25.0;
  /// Seconds between the turns of successive hosts.
  static constexpr double deviceStep = 6.0;
  /// Seconds a bot the pen no longer keeps may stay.
  static constexpr double settle = 4.0;

  /// What the fill reads of a race.
  struct Race {
    /// The first eight bytes of the race's identifier, big-endian.
    std::uint64_t race64 = 0;
    /// None for a race open to all categories.
    std::optional<RiderCategory> category;
    RideMode mode = RideMode::scratch;
    bool isPrivate = false;
    /// A private race made for practice.
    bool isPractice = false;

    bool operator==(const Race&) const = default;
  };

  /// One candidate bot of a race.
  struct Slot {
    /// 1 for the first.
    int index = 0;
    CastMember member;
    /// Watts per kilogram, to two decimals.
    double wkg = 0;
    RiderCategory category = RiderCategory::d;

    bool operator==(const Slot&) const = default;
  };

  /// A rider in the pen as a host sees it.
  struct PenRider {
    /// Its byte order decides ties.
    Data key;
    bool isPerson = false;
    /// The slot number a fill bot claims.
    std::optional<std::int64_t> slot;
    /// The cast member id a fill bot claims.
    std::optional<std::string> cast;

    bool operator==(const PenRider&) const = default;
  };

  /// Races that are races and public, or private practice races; private
  /// races among friends get no bots.
  static bool fills(const Race& race);
  /// The pen size a filler aims at: a device 12, a server 30 in an open race
  /// and 24 in a category race.
  static int size(const Race& race, bool server);
  /// The W/kg band of a category; 1.8 … 4.6 for an open race.
  static ClosedRange band(std::optional<RiderCategory> category);
  /// The race number as the fill tag bots carry: 16 lower-case hex digits.
  static std::string tag(std::uint64_t race64);
  /// The race's candidate bots in order: the cast shuffled by the race
  /// number, strengths spread over the band. Cached per race number.
  static std::vector<Slot> slots(const Race& race);
  /// The bots in the pen that keep their places, in slot order: one claimant
  /// per slot (the smallest key), the lowest slots up to the server size less
  /// the persons. None when no person is in the pen.
  static std::vector<PenRider> kept(const std::vector<PenRider>& pen, const Race& race);
  /// Whether the bot with this key and slot is among those kept.
  static bool keeps(const Data& key, std::int64_t slot, const std::vector<PenRider>& pen, const Race& race);
  /// The slots a filler may take now, in order.
  static std::vector<Slot> open(const Race& race, const std::vector<PenRider>& pen, bool server);
  /// Seconds before the start at which this host begins filling: 25, 19, 13,
  /// 7, then 3, by the hosts' keys in byte order; none when `me` is no host.
  static std::optional<double> deviceTurn(const Data& me, const std::vector<Data>& hosts);
  /// Whether a rider's fill claims match the race's slots. A rider without a
  /// fill claim is genuine.
  static bool isGenuine(const std::optional<std::string>& fill, std::optional<std::int64_t> slot,
                        const std::optional<std::string>& cast, const std::optional<std::string>& style,
                        std::optional<double> wkg, bool isBot, const Race& race);
  /// The same test on a rider's card, whose `bot` must be present and true.
  static bool isGenuine(const PeerCard& card, const Race& race);
};

}  // namespace rivok

template <>
struct std::hash<rivok::FieldFill::Slot> {
  std::size_t operator()(const rivok::FieldFill::Slot& slot) const noexcept;
};

template <>
struct std::hash<rivok::FieldFill::PenRider> {
  std::size_t operator()(const rivok::FieldFill::PenRider& rider) const noexcept;
};
