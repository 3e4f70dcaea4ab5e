#include "RivokCore/Bots/BotBrain.hpp"

#include <algorithm>
#include <numbers>

#include "RivokPlatform/Math/PortableSine.hpp"
#include "RivokPlatform/Text/StableHash.hpp"

namespace rivok {
namespace {

struct BrainKick {
  double distance;
  double share;
};

std::optional<BrainKick> finaleKick(BotStyle style) {
  switch (style) {
    case BotStyle::climber:
      return BrainKick{300, 1.3};
    case BotStyle::sprinter:
      return BrainKick{350, 1.9};
    case BotStyle::rouleur:
      return BrainKick{800, 1.2};
    case BotStyle::puncheur:
      return BrainKick{500, 1.55};
    case BotStyle::timeTrialist:
      return BrainKick{1000, 1.08};
    case BotStyle::allRounder:
      return BrainKick{400, 1.45};
    case BotStyle::pace:
      return std::nullopt;
  }
  return std::nullopt;
}

double styleFactor(BotStyle style, const BotSituation& s) {
  const double g = s.grade;
  const bool uphill = g > 2;
  const bool downhill = g < -2;
  switch (style) {
    case BotStyle::climber:
      if (downhill) return 0.5;
      if (!uphill) return 0.9;
      return 1 + 0.035 * std::min(g, 9.0);
    case BotStyle::sprinter:
      if (s.onSprint) return s.racing ? 1.9 : 1.45;
      if (downhill) return 0.55;
      if (!uphill) return 0.97;
      if (s.climbLength > 600) {
        const double d = s.climbDone;
        return d <= 1000 ? 0.95 - 0.12 * d / 1000 : 0.83;
      }
      return 1.02;
    case BotStyle::rouleur:
      if (downhill) return 0.7;
      if (!uphill) return 1.08;
      return 0.96 - 0.12 * std::min(s.climbDone / 1500, 1.0);
    case BotStyle::puncheur:
      if (downhill) return 0.55;
      if (!uphill) return 0.95;
      return s.climbLength < 1200 ? 1.15 + 0.025 * std::min(g, 8.0) : 1.0;
    case BotStyle::timeTrialist:
      if (downhill) return 0.8;
      if (!uphill) return 1.0;
      return 1.02;
    case BotStyle::allRounder:
      if (downhill) return 0.6;
      if (!uphill) return 1.0;
      return 1.05;
    case BotStyle::pace:
      return 1.0;
  }
  return 1.0;
}

}  // namespace

BotBrain::BotBrain(BotStyle style, double ftp, std::uint64_t seed, double form)
    : style_(style),
      ftp_(ftp < 60 ? 60 : ftp),
      form_(style == BotStyle::pace ? 1.0 : form),
      rng_(seed),
      phase_(2 * std::numbers::pi * static_cast<double>(seed % 1000) / 1000) {
  const double cp = ftp_ * form_;
  const double capacity = wPrime(style);
  wbal_ = WPrimeBalance(cp < 50 ? 50 : cp, capacity, capacity);
}

double BotBrain::form(std::string_view key, std::int64_t day) {
  std::string text(key);
  text += "|form|";
  text += std::to_string(day);
  const std::int64_t h = hashValueStable(text);
  return (static_cast<double>(h % 10000) * 0.06) / 10000 + 0.97;
}

double BotBrain::intent(BotStyle style, const BotSituation& s) {
  const double g = s.grade;
  if (style == BotStyle::pace) {
    if (g > 3) return 1.08;
    if (g < -3) return 0.55;
    return 1.0;
  }
  if (s.group && s.workoutPct) return *s.workoutPct;
  const double base = s.racing ? 0.9 : (s.group ? 0.72 : 0.76);
  double share = base * styleFactor(style, s);
  if (s.racing && s.toFinish) {
    if (auto kick = finaleKick(style); kick && *s.toFinish < kick->distance) {
      share = std::max(share, kick->share);
    }
  }
  return share;
}

double BotBrain::threshold() const {
  return ftp_ * form_ * std::max(1 - 0.015 * spent_ / wbal_.capacity, 0.85);
}

double BotBrain::matches() const {
  const double share = wbal_.balance / wbal_.capacity;
  return std::min(std::max(share, 0.0), 1.0);
}

void BotBrain::newRace() {
  spent_ = 0;
  cracked_ = false;
  attack_.reset();
}

double BotBrain::attackLook(double i, const BotSituation& s) {
  const double t = s.t;
  if (attack_) {
    if (t < attack_->until) return std::max(i, attack_->factor);
    attack_.reset();
  }
  if (t < nextLook_) return i;
  if (matches() <= 0.5 || cracked_) return i;
  nextLook_ = t + 20;
  // Every style draws here, attacker or not, so the sequence stays aligned.
  const double u = rng_.closed(0, 1);
  const double g = s.grade;
  std::optional<Attack> chosen;
  auto launch = [&](double factor, double lo, double hi) {
    const double duration = rng_.closed(lo, hi);
    chosen = Attack{t + duration, factor};
  };
  switch (style_) {
    case BotStyle::climber:
      if (g > 2 && u < 0.35) launch(1.35, 20, 40);
      break;
    case BotStyle::rouleur:
      if (g <= 2 && u < 0.08) launch(1.18, 40, 80);
      break;
    case BotStyle::puncheur:
      if (g > 2 && s.climbLength < 1200 && u < 0.5) launch(1.55, 12, 25);
      break;
    case BotStyle::allRounder:
      if (u < 0.06) launch(1.25, 20, 40);
      break;
    case BotStyle::sprinter:
    case BotStyle::timeTrialist:
    case BotStyle::pace:
      break;
  }
  if (!chosen) return i;
  attack_ = chosen;
  return std::max(i, chosen->factor);
}

double BotBrain::power(const BotSituation& s, double dt, double limit, const std::optional<RacePlan>& plan,
                       std::optional<double> hold, double followCap) {
  if (style_ == BotStyle::pace) {
    const double x = intent(BotStyle::pace, s);
    const double p = std::min(limit < 40 ? 40 : limit, ftp_ * x);
    wbal_.update(p, dt);
    return p;
  }
  const double T = threshold();
  wbal_.cp = T;

  double x = 0;
  if (s.racing && plan) {
    BotSituation copy = s;
    if (plan->tactic != RaceTactic::tempo) copy.toFinish.reset();
    x = plan->scale * intent(style_, copy);
    if (plan->floor) x = std::max(x, *plan->floor);
    if (plan->cap) x = std::min(x, *plan->cap);
    attack_.reset();
  } else if (s.racing) {
    x = attackLook(intent(style_, s), s);
  } else {
    x = intent(style_, s);
    attack_.reset();
  }

  double p = 0;
  if (!hold) {
    double a = style_ == BotStyle::timeTrialist ? 0.015 : 0.05;
    if (plan) a /= 2;
    const double t = s.t;
    p = T * x * (1 + a * portableSin(t / 37 + phase_) + 0.4 * a * portableSin(t / 7.3 + 3 * phase_));
  } else {
    const double m = matches();
    const double c = m > 0.2 ? followCap : 1.02;
    p = std::min(c * T, std::max(0.45 * T, *hold));
    if (plan && plan->cap) p = std::min(p, *plan->cap * T);
  }

  const double m = matches();
  if (cracked_) {
    p = std::min(p, 0.88 * T);
    if (m > 0.35) cracked_ = false;
  } else if (m < 0.05 && p > T) {
    cracked_ = true;
    attack_.reset();
    p = 0.88 * T;
  }

  p = std::min(p, limit);
  if (p < 40) p = 40;

  const double before = wbal_.balance;
  wbal_.update(p, dt);
  if (s.racing && wbal_.balance < before) spent_ += before - wbal_.balance;
  return p;
}

}  // namespace rivok
