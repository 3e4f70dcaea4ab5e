#include "RivokCore/Bots/FieldFill.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "RivokWire/Messages/PeerCard.hpp"

namespace rivok {
namespace {

FieldFill::Race fillRace(std::uint64_t race64, std::optional<RiderCategory> category = std::nullopt) {
  FieldFill::Race race;
  race.race64 = race64;
  race.category = category;
  return race;
}

FieldFill::PenRider fillPerson(std::uint8_t id) {
  return FieldFill::PenRider{Data{0xEE, id}, true, std::nullopt, std::nullopt};
}

FieldFill::PenRider fillBot(Data key, std::optional<std::int64_t> slot,
                            std::optional<std::string> cast = std::nullopt) {
  return FieldFill::PenRider{std::move(key), false, slot, std::move(cast)};
}

std::vector<std::int64_t> fillSlotsOf(const std::vector<FieldFill::PenRider>& riders) {
  std::vector<std::int64_t> slots;
  for (const auto& rider : riders) slots.push_back(rider.slot.value_or(-1));
  return slots;
}

std::vector<int> fillIndexes(const std::vector<FieldFill::Slot>& slots) {
  std::vector<int> indexes;
  for (const auto& slot : slots) indexes.push_back(slot.index);
  return indexes;
}

TEST(FieldFill, OnlyPublicRacesAndPracticeRacesAreFilled) {
  const struct {
    const char* what;
    RideMode mode;
    bool isPrivate, isPractice, fills;
  } cases[] = {
      {"public scratch race", RideMode::scratch, false, false, true},
      {"public chase", RideMode::chase, false, false, true},
      {"public group ride", RideMode::groupRide, false, false, false},
      {"ghost race", RideMode::ghost, false, false, false},
      {"private race among friends", RideMode::scratch, true, false, false},
      {"private practice race", RideMode::crit, true, true, true},
      {"private practice ride", RideMode::freeRide, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FieldFill::Race race = fillRace(0x1234);
    race.mode = c.mode;
    race.isPrivate = c.isPrivate;
    race.isPractice = c.isPractice;
    EXPECT_EQ(FieldFill::fills(race), c.fills);
    if (!c.fills) {
      // Nothing opens, however empty a pen with people in it is.
      EXPECT_TRUE(FieldFill::open(race, {fillPerson(1)}, true).empty());
      EXPECT_TRUE(FieldFill::open(race, {fillPerson(1)}, false).empty());
    } else {
      EXPECT_EQ(FieldFill::open(race, {fillPerson(1)}, false).size(), 11u);
    }
  }
}

TEST(FieldFill, SizesBandsAndTags) {
  EXPECT_EQ(FieldFill::size(fillRace(1), false), 12);
  EXPECT_EQ(FieldFill::size(fillRace(1, RiderCategory::b), false), 12);
  EXPECT_EQ(FieldFill::size(fillRace(1), true), 30);
  EXPECT_EQ(FieldFill::size(fillRace(1, RiderCategory::b), true), 24);

  const struct {
    std::optional<RiderCategory> category;
    ClosedRange band;
  } bands[] = {
      {RiderCategory::a, {4.02, 4.8}}, {RiderCategory::b, {3.22, 3.94}}, {RiderCategory::c, {2.52, 3.14}},
      {RiderCategory::d, {1.7, 2.44}}, {std::nullopt, {1.8, 4.6}},
  };
  for (const auto& c : bands) EXPECT_EQ(FieldFill::band(c.category), c.band);

  EXPECT_EQ(FieldFill::tag(0), "0000000000000000");
  EXPECT_EQ(FieldFill::tag(0xAB), "00000000000000ab");
  EXPECT_EQ(FieldFill::tag(0xDEADBEEF01234567), "deadbeef01234567");
  EXPECT_EQ(FieldFill::tag(std::numeric_limits<std::uint64_t>::max()), "ffffffffffffffff");
}

TEST(FieldFill, SlotsArePinnedByTheRaceNumber) {
  // From an independent script of the shuffle and spread.
  struct Pinned {
    int index;
    const char* cast;
    double wkg;
    RiderCategory category;
  };
  const struct {
    FieldFill::Race race;
    std::vector<Pinned> first;
  } races[] = {
      {fillRace(0x0123456789ABCDEF),
       {{1, "camille", 3.58, RiderCategory::b},
        {2, "dani", 2.51, RiderCategory::c},
        {3, "ava", 4.24, RiderCategory::a},
        {4, "zoe", 3.17, RiderCategory::c},
        {5, "omar", 2.1, RiderCategory::d},
        {6, "cleo", 3.83, RiderCategory::b}}},
      {fillRace(0xDEADBEEF, RiderCategory::b),
       {{1, "aled", 3.54, RiderCategory::b},
        {2, "max", 3.27, RiderCategory::b},
        {3, "lotte", 3.71, RiderCategory::b},
        {4, "uma", 3.44, RiderCategory::b},
        {5, "jack", 3.88, RiderCategory::b},
        {6, "dora", 3.61, RiderCategory::b}}},
  };
  for (const auto& r : races) {
    SCOPED_TRACE(r.race.race64);
    const auto slots = FieldFill::slots(r.race);
    ASSERT_GE(slots.size(), r.first.size());
    for (std::size_t i = 0; i < r.first.size(); ++i) {
      EXPECT_EQ(slots[i].index, r.first[i].index);
      EXPECT_EQ(slots[i].member.id, r.first[i].cast);
      EXPECT_DOUBLE_EQ(slots[i].wkg, r.first[i].wkg);
      EXPECT_EQ(slots[i].category, r.first[i].category) << i;
    }
    EXPECT_EQ(FieldFill::slots(r.race), slots);
  }
}

TEST(FieldFill, SlotsSpreadDistinctMembersOverTheBand) {
  const std::size_t expected = std::min<std::size_t>(BotCast::all().size(), FieldFill::places);
  for (const auto& race :
       {fillRace(7), fillRace(0xFFFFFFFFFFFFFFFF, RiderCategory::a), fillRace(99, RiderCategory::d)}) {
    SCOPED_TRACE(race.race64);
    const auto slots = FieldFill::slots(race);
    ASSERT_EQ(slots.size(), expected);
    std::set<std::string> ids;
    const ClosedRange band = FieldFill::band(race.category);
    for (std::size_t i = 0; i < slots.size(); ++i) {
      const auto& slot = slots[i];
      EXPECT_EQ(slot.index, static_cast<int>(i + 1));
      EXPECT_TRUE(ids.insert(slot.member.id).second) << slot.member.id;
      EXPECT_TRUE(band.contains(slot.wkg)) << slot.wkg;
      EXPECT_EQ(std::round(slot.wkg * 100) / 100, slot.wkg);  // hundredths
      const RiderCategory byStrength = slot.wkg >= 4.0   ? RiderCategory::a
                                       : slot.wkg >= 3.2 ? RiderCategory::b
                                       : slot.wkg >= 2.5 ? RiderCategory::c
                                                         : RiderCategory::d;
      EXPECT_EQ(slot.category, race.category.value_or(byStrength)) << slot.wkg;
    }
  }
  // An open race whose slot lands exactly on 3.2 W/kg: that bot rides in B.
  const auto exact = FieldFill::slots(fillRace(9));
  EXPECT_EQ(exact[26].wkg, 3.2);
  EXPECT_EQ(exact[26].category, RiderCategory::b);
}

TEST(FieldFill, SlotListsAgreeAcrossThreadsWhileTheCacheIsEmptied) {
  // More races than the cache keeps, asked from several threads at once.
  std::vector<std::vector<FieldFill::Slot>> reference;
  for (std::uint64_t n = 0; n < 260; ++n) reference.push_back(FieldFill::slots(fillRace(0x5EED0000 + n)));
  std::vector<std::thread> threads;
  std::vector<int> mismatches(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 2; ++round) {
        for (std::uint64_t n = 0; n < 260; ++n) {
          const std::uint64_t i = (n * 7 + static_cast<std::uint64_t>(t) * 31) % 260;
          if (FieldFill::slots(fillRace(0x5EED0000 + i)) != reference[i])
            ++mismatches[static_cast<std::size_t>(t)];
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

TEST(FieldFill, OneClaimantPerSlotTheSmallestKeyFirst) {
  const FieldFill::Race race = fillRace(42);
  const struct {
    const char* what;
    Data first, second;
    const char* keptCast;
  } cases[] = {
      {"smaller key", Data{0x02, 0x00}, Data{0x01, 0xFF}, "second"},
      {"bytes compare unsigned", Data{0x80}, Data{0x7F}, "second"},
      {"a proper prefix first", Data{0x05, 0x01}, Data{0x05}, "second"},
      {"prefix given first", Data{0x05}, Data{0x05, 0x01}, "first"},
      {"equal keys: the later wins", Data{0x09}, Data{0x09}, "second"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<FieldFill::PenRider> pen{fillPerson(1), fillBot(c.first, 5, "first"),
                                               fillBot(c.second, 5, "second")};
    const auto kept = FieldFill::kept(pen, race);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].cast, c.keptCast);
    const Data& winner = std::string(c.keptCast) == "first" ? c.first : c.second;
    EXPECT_TRUE(FieldFill::keeps(winner, 5, pen, race));
    EXPECT_FALSE(FieldFill::keeps(winner, 6, pen, race));
  }
}

TEST(FieldFill, APenOfBotsOnlyKeepsNothingAndOpensNothing) {
  const FieldFill::Race race = fillRace(43);
  const std::vector<FieldFill::PenRider> pen{fillBot(Data{1}, 1, "a"), fillBot(Data{2}, 2, "b")};
  EXPECT_TRUE(FieldFill::kept(pen, race).empty());
  EXPECT_FALSE(FieldFill::keeps(Data{1}, 1, pen, race));
  EXPECT_TRUE(FieldFill::open(race, pen, true).empty());
  EXPECT_TRUE(FieldFill::open(race, {}, true).empty());
}

TEST(FieldFill, ACategoryRaceWithTwentyPersonsKeepsTheFourLowestSlots) {
  const FieldFill::Race race = fillRace(44, RiderCategory::b);
  std::vector<FieldFill::PenRider> pen;
  for (std::uint8_t i = 0; i < 20; ++i) pen.push_back(fillPerson(i));
  for (std::int64_t slot : {9, 3, 7, 1, 12, 5})
    pen.push_back(fillBot(Data{static_cast<std::uint8_t>(slot)}, slot));
  EXPECT_EQ(fillSlotsOf(FieldFill::kept(pen, race)), (std::vector<std::int64_t>{1, 3, 5, 7}));
  EXPECT_TRUE(FieldFill::keeps(Data{7}, 7, pen, race));
  EXPECT_FALSE(FieldFill::keeps(Data{9}, 9, pen, race));
  EXPECT_TRUE(FieldFill::open(race, pen, false).empty());  // 12 − 24
  EXPECT_TRUE(FieldFill::open(race, pen, true).empty());   // 24 − 24
}

TEST(FieldFill, OpenSlotsSkipKeptSlotsAndEveryClaimedMember) {
  const FieldFill::Race race = fillRace(45);
  const auto slots = FieldFill::slots(race);
  // Two kept bots on slots 1 and 3; a bot of slot 2 beaten to it by a smaller
  // key still holds its member (that of slot 2), and another bot claims slot
  // 6's member without a slot.
  const std::vector<FieldFill::PenRider> pen{
      fillPerson(1),
      fillPerson(2),
      fillBot(Data{0x10}, 1, slots[0].member.id),
      fillBot(Data{0x30}, 2, slots[1].member.id),
      fillBot(Data{0x20}, 2, slots[7].member.id),
      fillBot(Data{0x11}, 3, slots[2].member.id),
      fillBot(Data{0x40}, std::nullopt, slots[5].member.id),
  };
  EXPECT_EQ(fillSlotsOf(FieldFill::kept(pen, race)), (std::vector<std::int64_t>{1, 2, 3}));
  // A device fills to 12: 12 − (2 persons + 3 kept) = 7 places.
  EXPECT_EQ(fillIndexes(FieldFill::open(race, pen, false)), (std::vector<int>{4, 5, 7, 9, 10, 11, 12}));
  // A server fills an open race to 30: 25 places, taken from the 35 slots left.
  const auto server = FieldFill::open(race, pen, true);
  ASSERT_EQ(server.size(), 25u);
  EXPECT_EQ(server.front().index, 4);
  EXPECT_EQ(server.back().index, 30);
}

TEST(FieldFill, HostsTakeTurnsByKey) {
  const std::vector<Data> hosts{Data{0x80}, Data{0x01, 0x00}, Data{0x7F},
                                Data{0x01}, Data{0xFF, 0xFF}, Data{0x90}};
  const struct {
    Data me;
    std::optional<double> turn;
  } cases[] = {
      {Data{0x01}, 25}, {Data{0x01, 0x00}, 19}, {Data{0x7F}, 13},           {Data{0x80}, 7},
      {Data{0x90}, 3},  {Data{0xFF, 0xFF}, 3},  {Data{0x02}, std::nullopt}, {Data{}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(hex(c.me));
    EXPECT_EQ(FieldFill::deviceTurn(c.me, hosts), c.turn);
  }
}

TEST(FieldFill, AFillClaimIsGenuineOnlyWhenItMatchesItsSlot) {
  const FieldFill::Race race = fillRace(0x00C0FFEE00000001, RiderCategory::c);
  const FieldFill::Slot slot = FieldFill::slots(race)[4];
  const std::string tag = FieldFill::tag(race.race64);
  const std::string style(rawValue(slot.member.style));
  struct Case {
    const char* what;
    std::optional<std::string> fill;
    std::optional<std::int64_t> slot;
    std::optional<std::string> cast, style;
    std::optional<double> wkg;
    bool isBot, genuine;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"matching", tag, 5, slot.member.id, style, slot.wkg, true, true},
      {"0.005 W/kg off", tag, 5, slot.member.id, style, slot.wkg + 0.005, true, true},
      {"0.005 W/kg under", tag, 5, slot.member.id, style, slot.wkg - 0.005, true, true},
      {"0.01 W/kg off", tag, 5, slot.member.id, style, slot.wkg + 0.01, true, false},
      {"no strength", tag, 5, slot.member.id, style, std::nullopt, true, false},
      {"strength not a number", tag, 5, slot.member.id, style, nan, true, false},
      {"no fill claim", std::nullopt, 5, "nobody", "pace", 9.0, true, true},
      {"no fill claim from a person", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       false, true},
      {"a person claiming a fill", tag, 5, slot.member.id, style, slot.wkg, false, false},
      {"another race's tag", FieldFill::tag(race.race64 + 1), 5, slot.member.id, style, slot.wkg, true,
       false},
      {"upper-case tag", "00C0FFEE00000001", 5, slot.member.id, style, slot.wkg, true, false},
      {"no slot", tag, std::nullopt, slot.member.id, style, slot.wkg, true, false},
      {"slot 0", tag, 0, slot.member.id, style, slot.wkg, true, false},
      {"slot past the list", tag, 41, slot.member.id, style, slot.wkg, true, false},
      {"another member", tag, 4, slot.member.id, style, slot.wkg, true, false},
      {"no member", tag, 5, std::nullopt, style, slot.wkg, true, false},
      {"no style", tag, 5, slot.member.id, std::nullopt, slot.wkg, true, false},
      {"the style's title", tag, 5, slot.member.id, title(slot.member.style), slot.wkg, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FieldFill::isGenuine(c.fill, c.slot, c.cast, c.style, c.wkg, c.isBot, race), c.genuine);
  }

  PeerCard card;
  card.botFill = tag;
  card.botSlot = 5;
  card.botCast = slot.member.id;
  card.botStyle = style;
  card.botWkg = slot.wkg + 0.005;
  EXPECT_FALSE(FieldFill::isGenuine(card, race));  // `bot` absent
  card.bot = false;
  EXPECT_FALSE(FieldFill::isGenuine(card, race));
  card.bot = true;
  EXPECT_TRUE(FieldFill::isGenuine(card, race));
  card.botWkg.reset();
  EXPECT_FALSE(FieldFill::isGenuine(card, race));
  card.botFill.reset();
  EXPECT_TRUE(FieldFill::isGenuine(card, race));
}

}  // namespace
}  // namespace rivok
