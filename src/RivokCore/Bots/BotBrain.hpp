#pragma once

// A bot's pacing brain: the watts it pushes at every step, from its style,
// threshold, form of the day and anaerobic reserve. A plain value: the same
// seed and the same calls give the same powers on every machine.

#include <cstdint>
#include <optional>
#include <string>

#include "RivokCore/Bots/BotStyle.hpp"
#include "RivokCore/Bots/RacePlan.hpp"
#include "RivokCore/Events/WPrimeBalance.hpp"
#include "RivokCore/Random/SeededRNG.hpp"

namespace rivok {

class BotBrain {
 public:
  struct Attack {
    /// Clock time when it ends.
    double until = 0;
    /// Share of threshold held until then.
    double factor = 0;
    bool operator==(const Attack&) const = default;
  };

  BotBrain(BotStyle style, double ftp, std::uint64_t seed, double form);

  /// Form of the day for a key text and whole UTC days since 1970: 0.97 … 1.03.
  static double form(std::string_view key, std::int64_t day);
  /// The share of threshold the style wants in the situation.
  static double intent(BotStyle style, const BotSituation& situation);

  /// Watts for the next `dt` seconds. `limit` may be infinite; `hold` is the
  /// power that keeps the bot with the riders it follows; `followCap` the
  /// share of threshold it accepts to spend holding on.
  double power(const BotSituation& situation, double dt, double limit, const std::optional<RacePlan>& plan,
               std::optional<double> hold, double followCap);
  /// Clears spent work, the crack and the attack; the reserve stays.
  void newRace();

  BotStyle style() const { return style_; }
  double ftp() const { return ftp_; }
  double form() const { return form_; }
  const WPrimeBalance& wbal() const { return wbal_; }
  bool cracked() const { return cracked_; }
  const std::optional<Attack>& attack() const { return attack_; }
  double spent() const { return spent_; }
  /// Every full capacity spent in a race costs 1.5 % of threshold, at most 15 %.
  double threshold() const;
  /// Share of the reserve left, 0 … 1.
  double matches() const;
  bool attacking() const { return attack_.has_value(); }

 private:
  double attackLook(double intent, const BotSituation& situation);

  BotStyle style_;
  double ftp_;
  double form_;
  WPrimeBalance wbal_;
  bool cracked_ = false;
  std::optional<Attack> attack_{};
  double spent_ = 0;
  double nextLook_ = 0;
  SeededRNG rng_;
  double phase_;
};

}  // namespace rivok
