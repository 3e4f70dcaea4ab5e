#pragma once

// One computer opponent of a solo ride. The ride engine steps every bot on
// each tick: the bot picks its power from its specialty, the road, race
// segments, where the rider is, its tactics and power-ups, spends or refills
// its reserve, rides the shared physics with drafting, and keeps a trail of
// the race times at which it passed every 10 m for the time gaps.
//
// Main thread only. The eight fields the display and the ride engine watch are
// written through setters that call `onChange` only when the value really
// changes; the rest are plain fields the ride engine reads and writes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "RivokCore/Bots/BotProfile.hpp"
#include "RivokCore/Course/Course.hpp"
#include "RivokCore/Course/RaceSegment.hpp"
#include "RivokCore/Kit/PowerUp.hpp"
#include "RivokCore/Physics/Drafting.hpp"
#include "RivokCore/Random/SeededRNG.hpp"
#include "RivokCore/Vocabulary/Difficulty.hpp"
#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

class Clock;

class BotRider {
 public:
  enum class Mode { sittingIn, attacking, covering, cracked, leadingOut, sprinting, boosted };

  /// The observed fields, as `onChange` names them.
  enum class Field { distance, speed, power, finishTime, isAttacking, mode, reserve, drafting };

  /// Where a fork sent the bot back: the junction on the course as ridden and
  /// on the base course.
  struct WrongWay {
    double junction = 0;
    double baseJunction = 0;

    bool operator==(const WrongWay&) const = default;
  };

  /// What the ride engine hands each bot on a tick. It views the engine's own
  /// course and lists, which must outlive the call.
  struct StepContext {
    const Course& course;
    /// The rider's threshold power, W.
    double ftp = 0;
    /// The rider's weight plus 9 kg.
    double mass = 0;
    Difficulty difficulty = Difficulty::matched;
    /// The race clock, already advanced by this tick's step.
    double raceTime = 0;
    double userDistance = 0;
    /// Non-sprinters get a lift in the last 400 m.
    bool finalSprint = true;
    /// The rider under "you" first, then every bot under its persona id.
    std::span<const RiderPosition> riders{};
    bool userAttacking = false;
    std::span<const RaceSegment> segments{};
    /// The teammate this bot leads out, while that bot races.
    std::optional<double> teammateDistance{};
  };

  /// Formation offsets (m, positive ahead of the rider), bot index mod 12.
  static constexpr std::array<double, 12> formationCycle{-12, 9, -24, 18, -5, 28, -17, 13, -30, 22, -9, 33};

  /// Bot number `index` (0-based, in the ride's persona order). The generator
  /// is seeded from the index and the whole seconds of `clock`'s wall time, so
  /// bots differ from ride to ride; tests pass a virtual clock.
  BotRider(BotProfile profile, double formationOffset, double form, const Course& course, int index,
           const Clock& clock);

  const std::string& id() const noexcept { return profile_.id; }
  const BotProfile& profile() const noexcept { return profile_; }

  /// One step of `dt` seconds; true when the bot launched an attack in it.
  bool advance(const StepContext& ctx, double dt);
  /// The power-up the bot fires now, if any; asked right after `advance`.
  std::optional<PowerUp> usePowerUp(const StepContext& ctx);
  /// The rider took `fork`'s alternative and the course was rebuilt with
  /// `courseLength` metres: the bot keeps its place relative to the fork.
  void followFork(const CourseFork& fork, double courseLength);
  /// Writes `time` into every trail slot passed since the last write.
  void fillTrail(double time);
  /// The race time at which the bot passed `distance`; NaN when it has not,
  /// or when the distance is off the course.
  double trailValue(double distance) const;

  // ---- observed ----
  double distance() const noexcept { return distance_; }
  double speed() const noexcept { return speed_; }
  double power() const noexcept { return power_; }
  std::optional<double> finishTime() const noexcept { return finishTime_; }
  bool isAttacking() const noexcept { return isAttacking_; }
  Mode mode() const noexcept { return mode_; }
  /// reserveJ / capacityJ.
  double reserve() const noexcept { return reserve_; }
  bool drafting() const noexcept { return drafting_; }

  void setDistance(double value);
  void setSpeed(double value);
  void setPower(double value);
  void setFinishTime(std::optional<double> value);
  void setAttacking(bool value);
  void setMode(Mode value);
  void setReserve(double value);
  void setDrafting(bool value);

  /// Called after an observed field changed to a different value.
  std::function<void(Field)> onChange;

  // ---- plain ----
  /// The bot's place in the bunch relative to the rider, m.
  double formationOffset = 0;
  /// Power and threshold are multiplied by 1 + form.
  double form = 0;
  /// Cleared when the bot reaches the junction again.
  std::optional<WrongWay> wrongWay;
  /// Race times (s); −1 when none.
  double attackUntil = -1;
  double paybackUntil = -1;
  double attackBoost = 1;
  double coverUntil = -1;
  double leadOutUntil = -1;
  bool leadOutDone = false;
  /// Cracked until the reserve is back above 0.4.
  bool crackedUntilRecovered = false;
  double boostUntil = -1;
  /// Handed out by the ride engine; fired by `usePowerUp`.
  std::optional<PowerUp> heldPowerUp;
  double nextAttackCheck = 0;
  double nextCoverCheck = 0;
  /// Radians: the bot's own phase of its power wobble.
  double phase = 0;
  /// One race time per 10 m of course; NaN where not yet passed.
  std::vector<double> trail;
  /// The last slot written, −1 when none.
  std::int64_t trailIndex = -1;
  SeededRNG rng;
  double capacityJ = 0;
  double reserveJ = 0;
  /// Set when a cover or lead-out starts; the ride engine reads and clears them.
  bool justCovered = false;
  bool justLedOut = false;

  /// Reserve capacity by specialty, J.
  static double capacity(Specialty specialty);
  /// The share of a cover chance each personality takes.
  static double coverWeight(Personality personality);

 private:
  bool considerAttack(const StepContext& ctx);
  void considerCover(const StepContext& ctx);
  void considerLeadOut(const StepContext& ctx);
  double targetPower(const StepContext& ctx);
  void spendReserve(const StepContext& ctx, double power, double dt);
  double threshold(const StepContext& ctx) const;

  BotProfile profile_;
  double distance_ = 0;
  double speed_ = 0;
  double power_ = 0;
  std::optional<double> finishTime_;
  bool isAttacking_ = false;
  Mode mode_ = Mode::sittingIn;
  double reserve_ = 1;
  bool drafting_ = false;
};

template <>
struct EnumTraits<BotRider::Mode> {
  static constexpr auto table = std::to_array<EnumEntry<BotRider::Mode>>({
      {BotRider::Mode::sittingIn, "sittingIn"},
      {BotRider::Mode::attacking, "attacking"},
      {BotRider::Mode::covering, "covering"},
      {BotRider::Mode::cracked, "cracked"},
      {BotRider::Mode::leadingOut, "leadingOut"},
      {BotRider::Mode::sprinting, "sprinting"},
      {BotRider::Mode::boosted, "boosted"},
  });
};
static_assert(enumTableIsValid<BotRider::Mode>());

}  // namespace rivok
