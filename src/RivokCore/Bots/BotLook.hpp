#pragma once

// What a bot in a network ride is doing, in one word with a symbol and a
// colour, and the colour of a rider's reserve gauge. Pure functions.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "RivokPlatform/Text/EnumTable.hpp"
#include "RivokWire/Messages/RiderState.hpp"

namespace rivok {

namespace BotLook {

enum class State { riding, sittingIn, onFront, attacking, sprinting, cracked };

/// "Riding", "Sitting in", …, in the current language.
std::string title(State state);
/// The name of a system symbol picture.
std::string symbol(State state);
/// 0xRRGGBB.
std::uint32_t color(State state);

/// The first rule that holds: sprinting, cracked (few matches left at an
/// effort under 1.02), attacking (effort from 1.15), sitting in, drafting as
/// riding, on the front (effort from 0.88), else riding. The effort is power
/// over the threshold taken as at least 50 W, and 0 with no threshold.
State state(int power, std::optional<double> ftp, RiderState::Flags flags, double matches);

/// Red at no reserve, amber at half, green when full, as 0xRRGGBB.
std::uint32_t reserveColor(double share);

}  // namespace BotLook

template <>
struct EnumTraits<BotLook::State> {
  static constexpr auto table = std::to_array<EnumEntry<BotLook::State>>({
      {BotLook::State::riding, "riding"},
      {BotLook::State::sittingIn, "sittingIn"},
      {BotLook::State::onFront, "onFront"},
      {BotLook::State::attacking, "attacking"},
      {BotLook::State::sprinting, "sprinting"},
      {BotLook::State::cracked, "cracked"},
  });
};
static_assert(enumTableIsValid<BotLook::State>());

}  // namespace rivok
