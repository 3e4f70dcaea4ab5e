#pragma once

// The tactical mind of one bot in a race. Each step the bot hands its brain
// its view of the race; the brain reads the race into groups, keeps its own
// memory and seeded generator, and answers with a tactic and how the bot's
// power must be bent. Brains run beside peers, so every host must reach the
// same decisions from the same seed and the same situations.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "RivokCore/Bots/BotStyle.hpp"
#include "RivokCore/Bots/BotTraits.hpp"
#include "RivokCore/Bots/RacePlan.hpp"
#include "RivokCore/Bots/RaceRead.hpp"
#include "RivokCore/Events/RideMode.hpp"
#include "RivokCore/Random/SeededRNG.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

struct RaceBrain {
  /// The bot's view of the race, built by the caller for every call.
  struct Situation {
    /// Race clock, seconds.
    double t = 0;
    RideMode mode = RideMode::scratch;
    /// Road grade at the bot, percent.
    double grade = 0;
    /// Metres of the climb the bot is on.
    double climbLength = 0;
    double climbDone = 0;
    /// Inside an intermediate sprint.
    bool onSprint = false;
    /// Metres to the finish line.
    double toFinish = 0;
    /// The race's length in metres.
    double total = 0;
    /// Metres to the next lap line.
    std::optional<double> toLapLine{};
    int lapsLeft = 0;
    /// Share of the anaerobic reserve left, 0 … 1.
    double reserve = 1;
    bool cracked = false;
    RaceRead::Rider me;
    /// The other riders.
    std::vector<RaceRead::Rider> field;
    /// Metres to the wheel directly ahead.
    std::optional<double> wheelGap{};
  };

  /// A move the bot will answer at race time `at`.
  struct Pending {
    Data key;
    double at = 0;
    bool operator==(const Pending&) const = default;
  };

  BotStyle style;
  BotTraits traits;
  RaceTactic tactic = RaceTactic::sitIn;
  /// Riders the bot holds a grudge against; set by its owner.
  std::set<Data> marked;
  /// Race time at which the timed tactic ends; 0 when none.
  double until = 0;
  double nextThink = 0;
  double nextAttackLook = 0;
  double nextChaseLook = 0;
  /// The bot's group chases until this race time; 0 when not.
  double chasingUntil = 0;
  double lastAttack = -1e9;
  /// The rider being covered.
  std::optional<Data> target;
  /// Race time at which each rider's move was last considered.
  std::map<Data, double> seenMoves;
  SeededRNG rng;
  /// Metres before the finish at which the bot starts its sprint.
  double launch = 0;
  /// Seconds between seeing a move and answering it.
  double reaction = 0;
  /// The speeds of the bot's group at the last 30 reads, oldest first.
  std::vector<double> paceMemory;
  std::optional<Pending> pending;
  /// The last plan decided; kept while a timed tactic runs and between thinks.
  RacePlan last{RaceTactic::sitIn, 1, std::nullopt, std::nullopt, true, false};

  RaceBrain(BotStyle style, BotTraits traits, std::uint64_t seed);

  /// The plan for now. Call on every step of the bot, with `t` rising.
  RacePlan plan(const Situation& s);

  /// The chance of attacking now, at most 0.35, by style, terrain, how far
  /// the race has gone (`racePct`), patience and whether the bunch slows.
  double attackChance(const Situation& s, double racePct, double groupSpeed) const;

  static constexpr std::size_t paceMemorySize = 30;
};

}  // namespace rivok
