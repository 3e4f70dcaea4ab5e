#include "RivokCore/Bots/RaceBrain.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <numeric>
#include <utility>

namespace rivok {

namespace {

// Per-style tables, in BotStyle order.
constexpr std::array<double, 7> brainLaunchBase{220, 230, 520, 330, 800, 300, 0};
constexpr std::array<double, 7> brainSprintFloor{1.35, 1.95, 1.3, 1.6, 1.15, 1.5, 1.0};
// 0.85 × the sprint floor, written out so no rounding of the product differs between hosts.
constexpr std::array<double, 7> brainIntermediateFloor{1.1475, 1.6575, 1.105, 1.36, 0.9775, 1.275, 0.85};
constexpr std::array<double, 7> brainAttackFloor{1.35, 1.4, 1.2, 1.5, 1.15, 1.3, 1.0};

constexpr double brainGroupGap = 1.5;

std::size_t brainStyleIndex(BotStyle style) {
  return static_cast<std::size_t>(style);
}

// u in [0, 1) from the top 53 bits of one output (not SeededRNG::halfOpen,
// which takes the low bits): peers must draw the same numbers.
double brainDraw(SeededRNG& rng) {
  return static_cast<double>(rng.next() >> 11) * 0x1.0p-53;
}

RacePlan brainPlan(RaceTactic tactic, double scale, std::optional<double> floor, std::optional<double> cap,
                   bool sitIn, bool outOfWheel) {
  return RacePlan{tactic, scale, floor, cap, sitIn, outOfWheel};
}

// The race as the bot reads it on one call.
struct BrainRead {
  std::vector<RaceRead::Rider> riders;  // the bot first, then the field
  std::vector<RaceRead::Group> groups;
  std::size_t mine = 0;
  double gapAhead = 0;
  double gapBehind = 0;
  double racePct = 0;

  const RaceRead::Group& group() const { return groups[mine]; }
  const RaceRead::Group* ahead() const { return mine > 0 ? &groups[mine - 1] : nullptr; }
  const RaceRead::Group* behind() const { return mine + 1 < groups.size() ? &groups[mine + 1] : nullptr; }
  bool alone() const { return group().count() < 2; }
};

BrainRead brainReadRace(const RaceBrain::Situation& s) {
  BrainRead read;
  read.riders.reserve(s.field.size() + 1);
  read.riders.push_back(s.me);
  read.riders.insert(read.riders.end(), s.field.begin(), s.field.end());
  read.groups = RaceRead::groups(read.riders, brainGroupGap);
  for (std::size_t i = 0; i < read.groups.size(); ++i) {
    if (read.groups[i].contains(s.me.key)) {
      read.mine = i;
      break;
    }
  }
  const double v = std::max(s.me.speed, read.group().speed());
  if (const auto* ahead = read.ahead()) read.gapAhead = (ahead->back() - s.me.progress) / std::max(v, 5.0);
  if (const auto* behind = read.behind())
    read.gapBehind = (s.me.progress - behind->front()) / std::max(v, 5.0);
  read.racePct = std::clamp((s.total - s.toFinish) / std::max(s.total, 1.0), 0.0, 1.0);
  return read;
}

const RaceRead::Rider* brainFind(const std::vector<RaceRead::Rider>& riders, const Data& key) {
  for (const RaceRead::Rider& rider : riders) {
    if (rider.key == key) return &rider;
  }
  return nullptr;
}

bool brainLeads(const RaceRead::Group& group, const Data& key) {
  return !group.riders.empty() && group.riders.front().key == key;
}

// The fastest rider breaking away from the bot's group, or a small group
// ahead pulling clear; the first on ties.
const RaceRead::Rider* brainDetectMove(const RaceBrain::Situation& s, const BrainRead& read) {
  const RaceRead::Group& mine = read.group();
  const double groupSpeed = mine.speed();
  const RaceRead::Rider* move = nullptr;
  const auto consider = [&move](const RaceRead::Rider& rider) {
    if (move == nullptr || rider.speed > move->speed) move = &rider;
  };
  for (const RaceRead::Rider& rider : mine.riders) {
    if (rider.key == s.me.key) continue;
    if (rider.progress > s.me.progress + 3 && rider.speed > groupSpeed + 1.3 && !rider.sprinting) {
      consider(rider);
    }
  }
  if (const auto* ahead = read.ahead(); ahead && ahead->count() < 3 && ahead->back() - s.me.progress < 80) {
    for (const RaceRead::Rider& rider : ahead->riders) {
      if (rider.speed > groupSpeed + 0.8) consider(rider);
    }
  }
  return move;
}

double brainBreakFloor(const RaceBrain::Situation& s, double nerve) {
  return 0.98 + 0.05 * nerve + 0.14 * std::clamp(1 - s.toFinish / 5000, 0.0, 1.0) * (0.5 + 0.5 * nerve);
}

}  // namespace

RaceBrain::RaceBrain(BotStyle style, BotTraits traits, std::uint64_t seed)
    : style(style), traits(traits), rng(seed ^ 0xB0B5EED5ULL) {
  const double u = static_cast<double>(rng.next() % 1000) / 1000;
  const double unskilled = 1 - traits.craft;
  launch = brainLaunchBase[brainStyleIndex(style)] * (0.8 + 0.45 * traits.nerve) +
           180 * u * (unskilled * unskilled);
  reaction = 0.6 + 3.5 * unskilled;
}

RacePlan RaceBrain::plan(const Situation& s) {
  const double nerve = traits.nerve;
  const double craft = traits.craft;
  const double aggression = traits.aggression;
  const double workRate = traits.workRate;
  const std::size_t styleIndex = brainStyleIndex(style);

  const auto decide = [this](RacePlan plan, double newUntil = 0) {
    tactic = plan.tactic;
    until = newUntil;
    last = plan;
    return plan;
  };

  // 1. Against the clock the bot rides its own tempo, harder for a short race.
  if (s.mode == RideMode::timeTrial || s.mode == RideMode::hillClimb) {
    const double est = s.total / std::max(s.me.speed, 5.0) / 60;
    const double f = est < 15 ? 1.08 : est < 30 ? 1.04 : 1.0;
    return decide(
        brainPlan(RaceTactic::tempo, 1, f + 0.03 * nerve - 0.02 * (1 - craft), std::nullopt, false, false));
  }
  // 2.
  if (s.cracked) return decide(brainPlan(RaceTactic::cracked, 1, std::nullopt, 0.86, true, false));
  // 3. The sprint for the line.
  if (s.toFinish < launch && s.reserve > 0.04) {
    return decide(brainPlan(RaceTactic::sprint, 1, brainSprintFloor[styleIndex] * (0.92 + 0.12 * nerve),
                            std::nullopt, false, true));
  }
  // 4. An intermediate sprint, worth contesting only where it scores.
  if (s.onSprint && scoresPoints(s.mode) && s.reserve > 0.45) {
    const bool contests = style == BotStyle::sprinter || style == BotStyle::puncheur || aggression > 0.6;
    if (contests) {
      return decide(
          brainPlan(RaceTactic::sprint, 1, brainIntermediateFloor[styleIndex], std::nullopt, false, true));
    }
  }

  // 5. Read the race.
  const BrainRead read = brainReadRace(s);
  const RaceRead::Group& mine = read.group();
  const RaceRead::Group* ahead = read.ahead();
  const RaceRead::Group* behind = read.behind();
  if (paceMemory.size() >= paceMemorySize) paceMemory.erase(paceMemory.begin());
  paceMemory.push_back(mine.speed());

  // 6. Near the line of an elimination lap the last three fight to stay in.
  if (s.mode == RideMode::elimination && s.toLapLine && *s.toLapLine < 450 && s.lapsLeft >= 1) {
    // The bot is riders[0]; a stable sort keeps it ahead of riders level with it.
    std::vector<std::size_t> order(read.riders.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return read.riders[a].progress > read.riders[b].progress;
    });
    const auto index = static_cast<std::ptrdiff_t>(std::find(order.begin(), order.end(), 0) - order.begin());
    if (index >= static_cast<std::ptrdiff_t>(order.size()) - 3 && s.reserve > 0.08) {
      return decide(brainPlan(RaceTactic::defend, 1, 1.2 + 0.15 * nerve, std::nullopt, false, true));
    }
  }

  // 7. A turn on the front or a chase that has run its time ends with a swing off.
  if ((tactic == RaceTactic::pull || tactic == RaceTactic::chase) && 0 < until && until <= s.t) {
    return decide(brainPlan(RaceTactic::swingOff, 0.82, std::nullopt, 0.9, false, true), s.t + 6);
  }
  // 8. The start.
  if (s.t < 20) return decide(brainPlan(RaceTactic::sitIn, 1, 1.1, std::nullopt, true, false));

  // 9. A timed tactic still running, re-checked every call.
  if (s.t < until) {
    std::optional<RacePlan> kept;
    const double turnBase = 0.94 + 0.12 * workRate;
    const bool turnOver = !brainLeads(mine, s.me.key) && s.wheelGap && *s.wheelGap < 8;
    switch (tactic) {
      case RaceTactic::pull:
        if (!turnOver) kept = brainPlan(RaceTactic::pull, turnBase, std::nullopt, std::nullopt, false, false);
        break;
      case RaceTactic::swingOff:
        kept = brainPlan(RaceTactic::swingOff, 0.82, std::nullopt, 0.9, false, true);
        break;
      case RaceTactic::attack:
        if (!(s.reserve < 0.05 + 0.45 * (1 - nerve))) {
          kept = brainPlan(RaceTactic::attack, 1, brainAttackFloor[styleIndex] + 0.1 * nerve, std::nullopt,
                           false, true);
        }
        break;
      case RaceTactic::breakaway:
        if (!(mine.count() >= 2 && (ahead || (behind && read.gapBehind <= 3)))) {
          kept = brainPlan(RaceTactic::breakaway, 1, brainBreakFloor(s, nerve), std::nullopt, false, false);
        }
        break;
      case RaceTactic::cover: {
        if (s.reserve < 0.12 + 0.25 * craft) break;
        const RaceRead::Rider* covered = target ? brainFind(s.field, *target) : nullptr;
        if (covered) {
          const double lead = covered->progress - s.me.progress;
          if (lead < 4 || lead > 120) break;
        }
        kept = brainPlan(RaceTactic::cover, 1, 1.15 + 0.2 * nerve, std::nullopt, false, true);
        break;
      }
      case RaceTactic::chase:
        // A chase is a turn on the front: it ends as a pull does, or when the
        // group ahead is gone from reach.
        if (ahead && !(read.gapAhead > 150) && !turnOver) {
          kept = brainPlan(RaceTactic::chase, turnBase * 1.12, std::nullopt, std::nullopt, false, false);
        }
        break;
      case RaceTactic::bridge:
        if (!(s.reserve < 0.2 || mine.count() > 1)) {
          kept = brainPlan(RaceTactic::bridge, 1, 1.12 + 0.12 * nerve, std::nullopt, false, true);
        }
        break;
      case RaceTactic::sitUp:
        if (!(mine.count() > 1)) kept = brainPlan(RaceTactic::sitUp, 0.8, std::nullopt, 0.82, true, false);
        break;
      default:
        break;
    }
    if (kept) return *kept;
    tactic = RaceTactic::sitIn;
    until = 0;
    target.reset();
  }

  // 10. A move seen earlier is answered now.
  if (pending && s.t >= pending->at) {
    const Pending move = std::move(*pending);
    pending.reset();
    const RaceRead::Rider* mover = brainFind(s.field, move.key);
    if (s.reserve > 0.25 && mover && s.me.progress + 4 < mover->progress) {
      target = move.key;
      return decide(brainPlan(RaceTactic::cover, 1, 1.15 + 0.2 * nerve, std::nullopt, false, true), s.t + 25);
    }
  }

  // 11. Fresh decisions at most once a second.
  if (nextThink > s.t) return last;
  nextThink = s.t + 1;

  // 12. Alone on the road.
  if (read.alone()) {
    if (ahead && read.gapAhead < 9 && s.reserve > 0.35) {
      return decide(brainPlan(RaceTactic::bridge, 1, 1.12 + 0.12 * nerve, std::nullopt, false, true),
                    s.t + 35);
    }
    if (!ahead && behind && (read.gapBehind > 4 || s.reserve > 0.3)) {
      return decide(
          brainPlan(RaceTactic::breakaway, 1, brainBreakFloor(s, nerve), std::nullopt, false, false),
          s.t + 20);
    }
    if (behind && read.gapBehind < 25 && !(ahead && read.gapAhead < 15)) {
      return decide(brainPlan(RaceTactic::sitUp, 0.8, std::nullopt, 0.82, true, false), s.t + 30);
    }
    return decide(brainPlan(RaceTactic::tempo, 0.98, std::nullopt, std::nullopt, false, false));
  }

  // 13. In a group.
  // 13.1 Answer a move, after the bot's reaction time.
  if (const RaceRead::Rider* mover = brainDetectMove(s, read); mover && s.reserve > 0.3) {
    const auto seen = seenMoves.find(mover->key);
    if (seen == seenMoves.end() || s.t - seen->second > 25) {
      seenMoves[mover->key] = s.t;
      double chance = 0.1 + 0.3 * aggression + 0.25 * craft;
      if (marked.contains(mover->key)) chance += 0.5 * traits.grudge;
      if (read.racePct > 0.7) chance += 0.15;
      const double groupSpeed = mine.speed();
      const bool alreadyAnswered =
          std::any_of(mine.riders.begin(), mine.riders.end(), [&](const auto& rider) {
            return rider.key != mover->key && rider.key != s.me.key && rider.speed > groupSpeed + 0.8;
          });
      if (alreadyAnswered) chance *= 0.35;
      if (s.reserve < 0.45) chance *= craft < 0.4 ? 0.8 : 0.3;
      if (brainDraw(rng) < chance) pending = Pending{mover->key, s.t + reaction};
    }
  }
  // 13.2 The group may decide to chase the group ahead.
  if (ahead && 3 < read.gapAhead && read.gapAhead < 120 && nextChaseLook <= s.t) {
    nextChaseLook = s.t + 10;
    if (workRate > 0.3) {
      if (brainDraw(rng) < (0.36 * workRate + 0.04) * (1.2 * read.racePct + 0.3)) {
        chasingUntil = s.t + 30 + 60 * workRate;
      }
    }
  }
  // 13.3
  if (s.t < chasingUntil && (!ahead || read.gapAhead > 150)) chasingUntil = 0;
  // 13.4 Attack.
  if (s.t > 45 && nextAttackLook <= s.t && s.reserve > 0.55 && s.toFinish > std::max(600.0, launch) &&
      s.t - lastAttack > 60) {
    nextAttackLook = s.t + 8;
    const double chance = attackChance(s, read.racePct, mine.speed());
    if (brainDraw(rng) < chance) {
      lastAttack = s.t;
      const double u2 = brainDraw(rng);
      return decide(brainPlan(RaceTactic::attack, 1, brainAttackFloor[styleIndex] + 0.1 * nerve, std::nullopt,
                              false, true),
                    s.t + 14 + 26 * nerve + 10 * u2);
    }
  }
  // 13.5 A turn on the front.
  const bool second = mine.count() >= 2 && mine.riders[1].key == s.me.key;
  if (brainLeads(mine, s.me.key) || (!s.wheelGap && second)) {
    if (!(ahead && read.gapAhead < 6)) {
      const double turn = 4 + 46 * workRate;
      const double base = 0.94 + 0.12 * workRate;
      if (s.t < chasingUntil) {
        return decide(brainPlan(RaceTactic::chase, base * 1.12, std::nullopt, std::nullopt, false, false),
                      s.t + 0.7 * turn + 8);
      }
      return decide(brainPlan(RaceTactic::pull, ahead ? base * 0.9 : base * 1.0, std::nullopt, std::nullopt,
                              false, false),
                    s.t + turn);
    }
  }
  // 13.6
  return decide(brainPlan(RaceTactic::sitIn, 1, std::nullopt, std::nullopt, true, false));
}

double RaceBrain::attackChance(const Situation& s, double racePct, double groupSpeed) const {
  const double g = s.grade;
  double base = 0;
  switch (style) {
    case BotStyle::climber:
      base = g >= 3 && s.climbLength > 500 ? 3.0 : 0.25;
      break;
    case BotStyle::sprinter:
      base = 0.25;
      break;
    case BotStyle::rouleur:
      base = g >= 3 ? 0.2 : 1.3;
      break;
    case BotStyle::puncheur:
      base = g >= 3 && s.climbLength < 1500 ? 3.4 : 0.35;
      break;
    case BotStyle::timeTrialist:
      base = g >= 3 ? 0.1 : 0.6;
      break;
    case BotStyle::allRounder:
      base = g >= 3 ? 1.4 : 0.8;
      break;
    case BotStyle::pace:
      base = 0;
      break;
  }
  // An impatient bot attacks early, a patient one late.
  const double h = 1.3 - 0.8 * racePct;
  const double timing = h + ((0.15 + 1.5 * racePct) - h) * traits.patience;
  // A slowing bunch invites attacks. Summed oldest first, as every peer sums it.
  double k = 1;
  if (paceMemory.size() > 10) {
    double sum = 0;
    for (double speed : paceMemory) sum += speed;
    if (groupSpeed < 0.97 * (sum / static_cast<double>(paceMemory.size()))) k = 1.6;
  }
  return std::min(base * traits.aggression * 0.022 * timing * k + (traits.aggression > 0.85 ? 0.005 : 0),
                  0.35);
}

}  // namespace rivok
