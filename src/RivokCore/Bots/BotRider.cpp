#include "RivokCore/Bots/BotRider.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include "RivokCore/Physics/Physics.hpp"
#include "RivokPlatform/Math/PortableSine.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"
#include "RivokPlatform/Time/Clock.hpp"

namespace rivok {

namespace {

constexpr double riderTrailStep = 10;
constexpr double riderNaN = std::numeric_limits<double>::quiet_NaN();

// The trail slot of a distance; none for a distance that is negative or not
// finite, which lies on no slot.
std::optional<std::int64_t> riderTrailSlot(double distance) {
  if (!std::isfinite(distance) || distance < 0) return std::nullopt;
  return saturatingCast<std::int64_t>(distance / riderTrailStep);
}

// One slot per 10 m plus two, so the end of the course has a slot; a length
// that is negative or not finite gets just the two.
std::size_t riderTrailCount(double length) {
  const std::int64_t whole = riderTrailSlot(length).value_or(0);
  return static_cast<std::size_t>(whole) + 2;
}

// (index + 1) × 7919 + the wall clock's whole seconds, wrapping at 64 bits. The
// seconds go through the saturating cast: a NaN or out-of-range wall time must
// not reach an integer conversion.
std::uint64_t riderSeed(int index, const Clock& clock) {
  const auto seconds = static_cast<std::uint64_t>(saturatingCast<std::int64_t>(clock.wallTime()));
  const std::uint64_t place = static_cast<std::uint64_t>(static_cast<std::int64_t>(index) + 1);
  return place * 7919u + seconds;
}

template <class T>
bool riderAssign(T& field, const T& value) {
  if (field == value) return false;
  field = value;
  return true;
}

}  // namespace

BotRider::BotRider(BotProfile profile, double formationOffset, double form, const Course& course, int index,
                   const Clock& clock)
    : formationOffset(formationOffset),
      form(form),
      trail(riderTrailCount(course.totalLength()), riderNaN),
      rng(riderSeed(index, clock)),
      capacityJ(capacity(profile.specialty)),
      reserveJ(capacityJ),
      profile_(std::move(profile)) {
  // Draw order is part of the behaviour: phase first, then the first attack check.
  phase = rng.closed(0, 2 * std::numbers::pi);
  nextAttackCheck = rng.closed(20, 45);
}

double BotRider::capacity(Specialty specialty) {
  switch (specialty) {
    case Specialty::climber:
      return 22000;
    case Specialty::rouleur:
      return 20000;
    case Specialty::sprinter:
      return 26000;
    case Specialty::allRounder:
      return 20000;
    case Specialty::diesel:
      return 16000;
    case Specialty::timeTrialist:
      return 16000;
    case Specialty::puncheur:
      return 26000;
    case Specialty::breakaway:
      return 22000;
  }
  return 20000;
}

double BotRider::coverWeight(Personality personality) {
  switch (personality) {
    case Personality::roaster:
      return 0.55;
    case Personality::friendly:
      return 0.25;
    case Personality::hype:
      return 0.55;
    case Personality::coach:
      return 0.35;
    case Personality::deadpan:
      return 0.15;
    case Personality::rival:
      return 0.75;
    case Personality::chaotic:
      return 0.3;
    case Personality::philosopher:
      return 0.35;
  }
  return 0;
}

// ---- observed fields ----

void BotRider::setDistance(double value) {
  if (riderAssign(distance_, value) && onChange) onChange(Field::distance);
}

void BotRider::setSpeed(double value) {
  if (riderAssign(speed_, value) && onChange) onChange(Field::speed);
}

void BotRider::setPower(double value) {
  if (riderAssign(power_, value) && onChange) onChange(Field::power);
}

void BotRider::setFinishTime(std::optional<double> value) {
  if (riderAssign(finishTime_, value) && onChange) onChange(Field::finishTime);
}

void BotRider::setAttacking(bool value) {
  if (riderAssign(isAttacking_, value) && onChange) onChange(Field::isAttacking);
}

void BotRider::setMode(Mode value) {
  if (riderAssign(mode_, value) && onChange) onChange(Field::mode);
}

void BotRider::setReserve(double value) {
  if (riderAssign(reserve_, value) && onChange) onChange(Field::reserve);
}

void BotRider::setDrafting(bool value) {
  if (riderAssign(drafting_, value) && onChange) onChange(Field::drafting);
}

// ---- the step ----

double BotRider::threshold(const StepContext& ctx) const {
  return ctx.ftp * profile_.strength * (1 + form) * scale(ctx.difficulty);
}

bool BotRider::advance(const StepContext& ctx, double dt) {
  const Course& course = ctx.course;
  if (distance_ >= course.totalLength()) {
    setSpeed(0);
    setPower(0);
    return false;
  }
  const bool racing = !finishTime_.has_value();
  bool attacked = false;
  if (racing) {
    attacked = considerAttack(ctx);
    considerCover(ctx);
    considerLeadOut(ctx);
    const double target = targetPower(ctx);
    setPower(target);
    spendReserve(ctx, target, dt);
  } else {
    setPower(ctx.ftp * 0.5);
    setMode(Mode::sittingIn);
  }

  const double before = distance_;
  const double grade = course.grade(distance_);
  const double drag = Drafting::drag(profile_.id, distance_, ctx.riders, 9, 1);
  setDrafting(drag < 0.97);
  setSpeed(Physics::step(speed_, power_, grade, ctx.mass, dt, drag));
  setDistance(std::min(course.totalLength(), distance_ + dt * speed_));

  if (wrongWay && wrongWay->junction <= distance_) wrongWay.reset();

  if (racing) {
    fillTrail(ctx.raceTime);
    const double finish = course.raceFinish();
    if (before < finish && distance_ >= finish) {
      setFinishTime(ctx.raceTime - (distance_ - finish) / std::max(speed_, 0.1));
      setAttacking(false);
      setMode(Mode::sittingIn);
    }
  }
  return attacked;
}

bool BotRider::considerAttack(const StepContext& ctx) {
  const double t = ctx.raceTime;
  if (t < nextAttackCheck) return false;
  nextAttackCheck = t + 15;

  const Course& course = ctx.course;
  if (!(t > 30)) return false;
  if (!(paybackUntil < t)) return false;
  if (crackedUntilRecovered) return false;
  if (!(reserve_ > 0.45)) return false;
  if (!(distance_ < course.raceFinish() - 250)) return false;

  const double grade = course.grade(distance_);
  const double progress = std::clamp(
      (distance_ - course.raceStart()) / std::max(course.raceFinish() - course.raceStart(), 1.0), 0.0, 1.0);
  const double toFinish = course.raceFinish() - distance_;
  double weight = 0;
  switch (profile_.specialty) {
    case Specialty::climber:
      weight = grade >= 3.5 ? 3.0 : 0.3;
      break;
    case Specialty::rouleur:
      weight = grade < 1.5 ? 1.5 : 0.2;
      break;
    case Specialty::sprinter:
      if (course.segment(distance_).targetPct >= 1.05) {
        weight = 2.5;
      } else if (toFinish < 1200) {
        weight = 4.0;
      } else {
        weight = 0.6;
      }
      break;
    case Specialty::allRounder:
      weight = 0.6;
      break;
    case Specialty::diesel:
      weight = progress > 0.6 ? 2.0 : 0.3;
      break;
    case Specialty::timeTrialist:
      weight = 0;
      break;
    case Specialty::puncheur: {
      const auto feature = course.feature(distance_);
      weight = grade >= 3 && feature && feature->end - feature->start < 1300 ? 3.5 : 0.4;
      break;
    }
    case Specialty::breakaway:
      weight = progress < 0.4 ? 3.0 : 0.5;
      break;
  }

  const double chance = weight * (drafting_ ? 1.4 : 1) * profile_.aggression * 0.07;
  if (!(rng.closed(0, 1) < chance)) return false;

  attackUntil = t + 15 + 20 * rng.closed(0, 1);
  paybackUntil = attackUntil + 25;
  attackBoost = 1.15 + 0.13 * rng.closed(0, 1);
  setAttacking(true);
  return true;
}

void BotRider::considerCover(const StepContext& ctx) {
  const double t = ctx.raceTime;
  if (!ctx.userAttacking) return;
  if (!(t >= nextCoverCheck)) return;
  if (!(coverUntil < t)) return;
  if (crackedUntilRecovered) return;
  if (!(reserve_ > 0.35)) return;
  if (!(attackUntil < t)) return;
  nextCoverCheck = t + 6;

  const double gap = ctx.userDistance - distance_;
  if (!(gap > -15 && gap < 80)) return;
  if (rng.closed(0, 1) < coverWeight(profile_.personality) * (profile_.aggression + 0.5)) {
    coverUntil = t + 20;
    justCovered = true;
  }
}

void BotRider::considerLeadOut(const StepContext& ctx) {
  if (!profile_.leadsOut) return;
  if (leadOutDone) return;
  if (!ctx.teammateDistance) return;
  const double toFinish = ctx.course.raceFinish() - distance_;
  if (!(toFinish > 350 && toFinish < 1100)) return;
  if (!(std::abs(*ctx.teammateDistance - distance_) < 45)) return;
  if (!(reserve_ > 0.3)) return;
  leadOutUntil = ctx.raceTime + 28;
  leadOutDone = true;
  justLedOut = true;
}

double BotRider::targetPower(const StepContext& ctx) {
  const Course& course = ctx.course;
  const double t = ctx.raceTime;
  const double grade = course.grade(distance_);
  const double segmentPct = course.segment(distance_).targetPct;
  const auto feature = course.feature(distance_);
  const double featureLength = feature ? feature->end - feature->start : 0;
  const double progress = std::clamp(
      (distance_ - course.raceStart()) / std::max(course.raceFinish() - course.raceStart(), 1.0), 0.0, 1.0);
  const double toFinish = course.raceFinish() - distance_;
  const bool nearLine = toFinish > 0 && toFinish < 450;
  const Specialty specialty = profile_.specialty;

  // 1. Pacing by specialty.
  double f = 1;
  switch (specialty) {
    case Specialty::climber:
      if (grade >= 3) {
        f = 1.07 + std::min(0.012 * (grade - 3), 0.05);
      } else if (grade <= 1) {
        f = 0.95;
      } else {
        f = 0.95 + 0.06 * (grade - 1);
      }
      break;
    case Specialty::rouleur:
      if (grade <= 1.5) {
        f = 1.13;
      } else if (grade >= 4) {
        f = 0.92;
      } else {
        f = 1.13 - 0.21 * (grade - 1.5) / 2.5;
      }
      break;
    case Specialty::sprinter:
      if (segmentPct >= 1.05) {
        f = nearLine ? 1.595 : 1.1;
      } else if (grade >= 4 && feature && featureLength > 1500) {
        f = nearLine ? 1.3485 : 0.93;
      } else {
        f = nearLine ? 1.4645 : 1.01;
      }
      break;
    case Specialty::allRounder:
      f = 1.0;
      break;
    case Specialty::diesel:
      f = 0.93 + 0.14 * progress;
      break;
    case Specialty::timeTrialist:
      f = grade <= 2 ? 1.09 : 0.96;
      break;
    case Specialty::puncheur:
      if (grade >= 3 && feature && featureLength < 1300) {
        f = 1.12;
      } else if (grade >= 3) {
        f = 0.98;
      } else {
        f = 0.99;
      }
      break;
    case Specialty::breakaway:
      f = 1.1 - 0.19 * progress;
      break;
  }

  // 2. The first race segment whose approach or length holds the bot, only that one.
  const auto segment = std::find_if(ctx.segments.begin(), ctx.segments.end(), [&](const RaceSegment& s) {
    return s.start - 60 <= distance_ && distance_ < s.end;
  });
  if (segment != ctx.segments.end()) {
    if (segment->kind == RaceSegment::Kind::kom) {
      if (specialty == Specialty::puncheur && segment->end - segment->start < 1300) f *= 1.05;
      if (specialty == Specialty::climber) f *= 1.04;
    } else {
      if (specialty == Specialty::rouleur || specialty == Specialty::puncheur) f *= 1.03;
      if (specialty == Specialty::sprinter) f *= 1.07;
    }
  }

  // 3. Final sprint.
  if (ctx.finalSprint && toFinish > 0 && toFinish < 400 && specialty != Specialty::sprinter) f *= 1.08;

  // 4. Rubber band: ease off far ahead (not on brutal), dig in far behind.
  const double ahead = distance_ - ctx.userDistance;
  if (ahead > 400 && ctx.difficulty != Difficulty::brutal) {
    f *= std::max(1 - (ahead - 400) / 4000, 0.86);
  } else if (ahead < -400) {
    f *= std::min(1 + (-ahead - 400) / 4000, 1.14);
  }

  // 5. Tactical state, first match wins.
  Mode state = Mode::sittingIn;
  if (crackedUntilRecovered) {
    f *= 0.8;
    state = Mode::cracked;
  } else if (t < attackUntil) {
    f *= attackBoost;
    state = Mode::attacking;
  } else if (t < leadOutUntil) {
    f *= 1.24;
    state = Mode::leadingOut;
  } else if (t < coverUntil) {
    f *= 1.09;
    state = Mode::covering;
  } else {
    if (t < paybackUntil) f *= 0.93;
    setAttacking(false);
    state = t < boostUntil ? Mode::boosted : Mode::sittingIn;
  }

  // 6. A lead-out costs the leader, during it and for 40 s after.
  if (leadOutDone && t < leadOutUntil + 40) f *= 0.82;

  // 7. Sprint for the line.
  if (state == Mode::sittingIn && nearLine) state = Mode::sprinting;
  setMode(state);

  // 8. Power-up.
  if (t < boostUntil) f *= 1.08;

  // 9. Sitting in the draft (drafting is the previous step's).
  if (state == Mode::sittingIn && drafting_) f *= 0.9;

  // 10. Wobble, on the deterministic sine.
  const double k = specialty == Specialty::timeTrialist ? 0.4 : 1;
  const double w = 1 + k * (0.03 * portableSin(phase + 0.21 * t) + 0.02 * portableSin(0.53 * t + 2 * phase));

  const double power = w * f * threshold(ctx) * course.targetPct(distance_);
  return power <= 40 ? 40 : power;
}

void BotRider::spendReserve(const StepContext& ctx, double power, double dt) {
  const double limit = threshold(ctx);
  if (power > limit) {
    reserveJ -= dt * (power - limit);
  } else {
    reserveJ += dt * (limit - power) * 0.42;
  }
  reserveJ = std::clamp(reserveJ, 0.0, capacityJ);
  setReserve(reserveJ / capacityJ);
  if (reserve_ < 0.06 && !crackedUntilRecovered) {
    crackedUntilRecovered = true;
    attackUntil = -1;
    coverUntil = -1;
    setAttacking(false);
  } else if (crackedUntilRecovered && reserve_ > 0.4) {
    crackedUntilRecovered = false;
  }
}

std::optional<PowerUp> BotRider::usePowerUp(const StepContext& ctx) {
  if (!heldPowerUp || !(ctx.raceTime > boostUntil) || finishTime_) return std::nullopt;
  const PowerUp kind = *heldPowerUp;
  const double grade = ctx.course.grade(distance_);
  bool fires = false;
  switch (kind) {
    case PowerUp::feather:
      fires = grade > 3;
      break;
    case PowerUp::aero:
      fires = grade < 1;
      break;
    case PowerUp::slipstream:
      fires = drafting_;
      break;
    case PowerUp::nitro:
      fires = ctx.course.raceFinish() - distance_ < 900 || rng.closed(0, 1) < 0.02;
      break;
  }
  if (!fires) return std::nullopt;
  heldPowerUp.reset();
  boostUntil = ctx.raceTime + (kind == PowerUp::nitro ? 15 : 30);
  return kind;
}

// ---- trail and forks ----

void BotRider::fillTrail(double time) {
  const auto slot = riderTrailSlot(distance_);
  if (!slot || trail.empty()) return;
  const std::int64_t last = std::min(static_cast<std::int64_t>(trail.size()) - 1, *slot);
  if (trailIndex >= last) return;
  for (std::int64_t i = trailIndex + 1; i <= last; ++i) trail[static_cast<std::size_t>(i)] = time;
  trailIndex = last;
}

double BotRider::trailValue(double distance) const {
  const auto slot = riderTrailSlot(distance);
  if (!slot || *slot >= static_cast<std::int64_t>(trail.size())) return riderNaN;
  return trail[static_cast<std::size_t>(*slot)];
}

void BotRider::followFork(const CourseFork& fork, double courseLength) {
  const double s = fork.start;
  const double m = fork.mainLength;
  const double a = fork.altLength;
  const bool sentBack = s < distance_ && distance_ < s + m;
  if (sentBack) {
    setDistance(std::max(0.0, s - (distance_ - s)));
    wrongWay = WrongWay{.junction = s, .baseJunction = fork.baseStart};
  } else if (distance_ >= s + m) {
    setDistance(distance_ + (a - m));
  }

  std::vector<double> rebuilt(riderTrailCount(courseLength), riderNaN);
  for (std::size_t i = 0; i < rebuilt.size(); ++i) {
    const double x = riderTrailStep * static_cast<double>(i);
    double place = 0;
    if (x < s) {
      place = x;
    } else if (x < s + a) {
      place = s + m * (x - s) / std::max(a, 1.0);
    } else {
      place = x - (a - m);
    }
    rebuilt[i] = trailValue(place);
  }
  trail = std::move(rebuilt);

  if (sentBack) {
    const std::int64_t from = riderTrailSlot(distance_).value_or(0);
    for (std::int64_t i = from; i < static_cast<std::int64_t>(trail.size()); ++i) {
      trail[static_cast<std::size_t>(i)] = riderNaN;
    }
    trailIndex = from - 1;
  } else {
    trailIndex = -1;
    for (std::size_t i = trail.size(); i-- > 0;) {
      if (!std::isnan(trail[i])) {
        trailIndex = static_cast<std::int64_t>(i);
        break;
      }
    }
  }
}

}  // namespace rivok
