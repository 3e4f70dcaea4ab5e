#include "RivokCore/Bots/BotLook.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace rivok {
namespace {

using LookFlags = RiderState::Flags;

TEST(BotLook, StateTakesTheFirstRuleThatHolds) {
  struct Case {
    const char* what;
    int power;
    std::optional<double> ftp;
    LookFlags flags;
    double matches;
    BotLook::State expected;
  };
  const LookFlags none{};
  const Case cases[] = {
      {"sprinting with no matches left", 0, std::nullopt, LookFlags::sprinting(), 0,
       BotLook::State::sprinting},
      {"no threshold and few matches", 500, std::nullopt, none, 0.05, BotLook::State::cracked},
      {"effort 1.02 is not cracked", 204, 200.0, none, 0.05, BotLook::State::onFront},
      {"effort under 1.02 is cracked", 203, 200.0, none, 0.05, BotLook::State::cracked},
      {"6 % of matches is not cracked", 100, 200.0, none, 0.06, BotLook::State::riding},
      {"effort 1.15 attacks", 230, 200.0, LookFlags::sittingIn(), 0.5, BotLook::State::attacking},
      {"40 W threshold counts as 50 W", 60, 40.0, none, 0.5, BotLook::State::attacking},
      {"no threshold never attacks", 2000, std::nullopt, none, 0.5, BotLook::State::riding},
      {"sitting in", 190, 200.0, LookFlags::sittingIn() | LookFlags::drafting(), 0.5,
       BotLook::State::sittingIn},
      {"drafting at 0.95 rides", 190, 200.0, LookFlags::drafting(), 0.5, BotLook::State::riding},
      {"0.95 in the wind is on the front", 190, 200.0, none, 0.5, BotLook::State::onFront},
      {"0.88 is on the front", 176, 200.0, LookFlags::tucked(), 0.5, BotLook::State::onFront},
      {"under 0.88 rides", 175, 200.0, none, 0.5, BotLook::State::riding},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(BotLook::state(c.power, c.ftp, c.flags, c.matches), c.expected);
  }
}

TEST(BotLook, ReserveColorBlendsRedAmberGreen) {
  const struct {
    double share;
    std::uint32_t color;
  } cases[] = {
      {-1, 0xFF2E4D},
      {0, 0xFF2E4D},
      {0.25, 0xFF7945},
      {0.5, 0xFFC43D},
      {1, 0x3DFF9A},
      {2, 0x3DFF9A},
      {std::numeric_limits<double>::quiet_NaN(), 0xFF2E4D},
      {std::numeric_limits<double>::infinity(), 0x3DFF9A},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.share);
    EXPECT_EQ(BotLook::reserveColor(c.share), c.color);
  }
}

TEST(BotLook, StatesRoundTripTheirRawValuesAndCarryTheirLook) {
  for (const auto& entry : EnumTraits<BotLook::State>::table) {
    EXPECT_EQ(enumFromRaw<BotLook::State>(std::string_view(entry.second)), entry.first);
    EXPECT_FALSE(BotLook::title(entry.first).empty());
    EXPECT_FALSE(BotLook::symbol(entry.first).empty());
  }
  EXPECT_FALSE(enumFromRaw<BotLook::State>(std::string_view("sitting in")));
  EXPECT_EQ(BotLook::title(BotLook::State::onFront), "On the front");
  EXPECT_EQ(BotLook::symbol(BotLook::State::sittingIn), "arrow.down.right.and.arrow.up.left");
  EXPECT_EQ(BotLook::color(BotLook::State::attacking), 0xFF2E88u);
  EXPECT_EQ(BotLook::color(BotLook::State::cracked), 0xFF2E4Du);
}

}  // namespace
}  // namespace rivok
