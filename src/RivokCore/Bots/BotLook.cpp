#include "RivokCore/Bots/BotLook.hpp"

#include <algorithm>
#include <cmath>

#include "RivokCore/Localization/Localizer.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"

namespace rivok::BotLook {

std::string title(State state) {
  switch (state) {
    case State::riding:
      return tr("Riding", "What a bot is doing, on its sheet. Short.");
    case State::sittingIn:
      return tr("Sitting in", "What a bot is doing: riding in the draft behind others. Short.");
    case State::onFront:
      return tr("On the front", "What a bot is doing: leading the group into the wind. Short.");
    case State::attacking:
      return tr("Attacking", "What a bot is doing. Short.");
    case State::sprinting:
      return tr("Sprinting", "What a bot is doing. Short.");
    case State::cracked:
      return tr("Cracked", "What a bot is doing: exhausted, dropping back. Short.");
  }
  return {};
}

std::string symbol(State state) {
  switch (state) {
    case State::riding:
      return "bicycle";
    case State::sittingIn:
      return "arrow.down.right.and.arrow.up.left";
    case State::onFront:
      return "wind";
    case State::attacking:
      return "bolt.fill";
    case State::sprinting:
      return "flag.checkered";
    case State::cracked:
      return "battery.0percent";
  }
  return {};
}

std::uint32_t color(State state) {
  switch (state) {
    case State::riding:
      return 0x9AA6FF;
    case State::sittingIn:
      return 0x22E4FF;
    case State::onFront:
      return 0xFFD166;
    case State::attacking:
      return 0xFF2E88;
    case State::sprinting:
      return 0xFF8A3D;
    case State::cracked:
      return 0xFF2E4D;
  }
  return 0;
}

State state(int power, std::optional<double> ftp, RiderState::Flags flags, double matches) {
  if (flags.contains(RiderState::Flags::sprinting())) return State::sprinting;
  const double effort = ftp ? power / std::max(*ftp, 50.0) : 0;
  if (matches < 0.06 && effort < 1.02) return State::cracked;
  if (ftp && effort >= 1.15) return State::attacking;
  if (flags.contains(RiderState::Flags::sittingIn())) return State::sittingIn;
  if (flags.contains(RiderState::Flags::drafting())) return State::riding;
  if (effort >= 0.88) return State::onFront;
  return State::riding;
}

std::uint32_t reserveColor(double share) {
  // An unknown (NaN) reserve shows as empty rather than reaching the casts.
  if (!(share > 0)) return 0xFF2E4D;
  const double v = std::min(share, 1.0);
  double red, green, blue;
  if (v <= 0.5) {
    const double t = 2 * v;
    red = 255;
    green = 46 + 150 * t;
    blue = 77 - 16 * t;
  } else {
    const double t = 2 * (v - 0.5);
    red = 255 - 194 * t;
    green = 196 + 59 * t;
    blue = 61 + 93 * t;
  }
  const auto channel = [](double value) { return saturatingCast<std::uint32_t>(std::round(value)); };
  return channel(red) << 16 | channel(green) << 8 | channel(blue);
}

}  // namespace rivok::BotLook
