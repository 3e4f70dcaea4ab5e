#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "RivokWire/GameTopic.hpp"
#include "RivokWire/Messages/HideList.hpp"
#include "RivokWire/Messages/PeerCard.hpp"
#include "RivokWire/Messages/RaceMessages.hpp"

namespace rivok {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

PeerCard riderCard() {
  PeerCard card;
  card.name = "Ana";
  card.flag = "NO";
  card.jersey = 0xFF0000;
  card.pattern = "solid";
  card.category = "B";
  card.massKg = 80;
  card.app = std::string(RivokNetwork::appVersion);
  card.network = std::string(RivokNetwork::main);
  card.pow = 7;
  card.nameSince = 1.7e9;
  return card;
}

CrossingMsg crossing() {
  return CrossingMsg{7, CrossingMsg::Kind::kom, 2, 1, 95.5};
}

ResultMsg result() {
  return ResultMsg{.race = 9,
                   .map = "hills",
                   .mode = "scratch",
                   .name = "Bo",
                   .flag = "",
                   .category = "A",
                   .time = 1200.0,
                   .laps = 3,
                   .place = 1,
                   .points = 10,
                   .avgPower = 250,
                   .best20 = 260,
                   .best5 = 300,
                   .series = std::nullopt,
                   .bot = std::nullopt,
                   .ageBand = std::nullopt,
                   .gender = std::nullopt};
}

LapMsg lap() {
  return LapMsg{"hills", 612.5, 1.7e9, "Cy", "SE", "C", 240, true};
}

HideList hideList() {
  HideList list;
  list.version = 3;
  list.issued = 1.7e9;
  return list;
}

template <class T>
std::function<bool()> plausibleAfter(T value, std::function<void(T&)> change) {
  return [value, change]() mutable {
    change(value);
    return value.isPlausible();
  };
}

struct PlausibleRow {
  std::string what;
  std::function<bool()> check;
  bool expected;
};

std::string fourByteLetters(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "\xF0\x9F\x9A\xB2";  // U+1F6B2
  return text;
}

TEST(MessagePlausibilityTest, LimitsCountBytesAndRefuseNonFiniteAndNegativeValues) {
  using Card = PeerCard;
  const std::vector<PlausibleRow> rows = {
      {"rider card", plausibleAfter<Card>(riderCard(), [](Card&) {}), true},
      {"observer card", plausibleAfter<Card>(Card::observer("Eye", "rivok-main-2", 1), [](Card&) {}), true},
      {"64-byte name", plausibleAfter<Card>(riderCard(), [](Card& c) { c.name = std::string(64, 'a'); }),
       true},
      {"65-byte name", plausibleAfter<Card>(riderCard(), [](Card& c) { c.name = std::string(65, 'a'); }),
       false},
      {"16 four-byte letters",
       plausibleAfter<Card>(riderCard(), [](Card& c) { c.name = fourByteLetters(16); }), true},
      {"17 four-byte letters",
       plausibleAfter<Card>(riderCard(), [](Card& c) { c.name = fourByteLetters(17); }), false},
      {"17-byte flag", plausibleAfter<Card>(riderCard(), [](Card& c) { c.flag = std::string(17, 'F'); }),
       false},
      {"mass 500", plausibleAfter<Card>(riderCard(), [](Card& c) { c.massKg = 500; }), true},
      {"mass 501", plausibleAfter<Card>(riderCard(), [](Card& c) { c.massKg = 501; }), false},
      {"mass -1", plausibleAfter<Card>(riderCard(), [](Card& c) { c.massKg = -1; }), false},
      {"name since -1", plausibleAfter<Card>(riderCard(), [](Card& c) { c.nameSince = -1; }), true},
      {"name since -1.5", plausibleAfter<Card>(riderCard(), [](Card& c) { c.nameSince = -1.5; }), false},
      {"name since NaN", plausibleAfter<Card>(riderCard(), [](Card& c) { c.nameSince = kNaN; }), false},
      {"name since 1e11", plausibleAfter<Card>(riderCard(), [](Card& c) { c.nameSince = 1e11; }), true},
      {"bot 30 W/kg", plausibleAfter<Card>(riderCard(), [](Card& c) { c.botWkg = 30; }), true},
      {"bot 30.5 W/kg", plausibleAfter<Card>(riderCard(), [](Card& c) { c.botWkg = 30.5; }), false},
      {"bot -0 W/kg", plausibleAfter<Card>(riderCard(), [](Card& c) { c.botWkg = -0.0; }), true},
      {"bot inf W/kg", plausibleAfter<Card>(riderCard(), [](Card& c) { c.botWkg = kInf; }), false},
      {"category points", plausibleAfter<Card>(riderCard(), [](Card& c) { c.categoryPoints = 1'000'001; }),
       false},
      {"bot slot 1001", plausibleAfter<Card>(riderCard(), [](Card& c) { c.botSlot = 1001; }), false},
      {"bot slot -1", plausibleAfter<Card>(riderCard(), [](Card& c) { c.botSlot = -1; }), false},
      {"33-byte cast", plausibleAfter<Card>(riderCard(), [](Card& c) { c.botCast = std::string(33, 'c'); }),
       false},
      {"8 worlds", plausibleAfter<Card>(riderCard(), [](Card& c) { c.worlds.emplace(8, "2024-05"); }), true},
      {"9 worlds", plausibleAfter<Card>(riderCard(), [](Card& c) { c.worlds.emplace(9, "2024-05"); }), false},
      {"17-byte world",
       plausibleAfter<Card>(riderCard(), [](Card& c) { c.worlds.emplace(1, std::string(17, 'w')); }), false},
      {"17-byte node", plausibleAfter<Card>(riderCard(), [](Card& c) { c.node = std::string(17, 'n'); }),
       false},

      {"crossing", plausibleAfter<CrossingMsg>(crossing(), [](CrossingMsg&) {}), true},
      {"time -0", plausibleAfter<CrossingMsg>(crossing(), [](CrossingMsg& m) { m.time = -0.0; }), true},
      {"time -0.001", plausibleAfter<CrossingMsg>(crossing(), [](CrossingMsg& m) { m.time = -0.001; }),
       false},
      {"time NaN", plausibleAfter<CrossingMsg>(crossing(), [](CrossingMsg& m) { m.time = kNaN; }), false},
      {"time inf", plausibleAfter<CrossingMsg>(crossing(), [](CrossingMsg& m) { m.time = kInf; }), false},
      {"time 1e7", plausibleAfter<CrossingMsg>(crossing(), [](CrossingMsg& m) { m.time = 1e7; }), true},
      {"index 100001", plausibleAfter<CrossingMsg>(crossing(), [](CrossingMsg& m) { m.index = 100'001; }),
       false},
      {"lap -1", plausibleAfter<CrossingMsg>(crossing(), [](CrossingMsg& m) { m.lap = -1; }), false},

      {"result", plausibleAfter<ResultMsg>(result(), [](ResultMsg&) {}), true},
      {"place 0", plausibleAfter<ResultMsg>(result(), [](ResultMsg& m) { m.place = 0; }), false},
      {"no place", plausibleAfter<ResultMsg>(result(), [](ResultMsg& m) { m.place.reset(); }), true},
      {"place 1e7 + 1", plausibleAfter<ResultMsg>(result(), [](ResultMsg& m) { m.place = 10'000'001; }),
       false},
      {"result time NaN", plausibleAfter<ResultMsg>(result(), [](ResultMsg& m) { m.time = kNaN; }), false},
      {"power 5001", plausibleAfter<ResultMsg>(result(), [](ResultMsg& m) { m.best5 = 5001; }), false},
      {"129-byte map",
       plausibleAfter<ResultMsg>(result(), [](ResultMsg& m) { m.map = std::string(129, 'm'); }), false},
      {"201-byte series",
       plausibleAfter<ResultMsg>(result(), [](ResultMsg& m) { m.series = std::string(201, 's'); }), false},

      {"lap", plausibleAfter<LapMsg>(lap(), [](LapMsg&) {}), true},
      {"lap time -1", plausibleAfter<LapMsg>(lap(), [](LapMsg& m) { m.lapTime = -1; }), false},
      {"lap at past 1e11", plausibleAfter<LapMsg>(lap(), [](LapMsg& m) { m.at = 1.0000001e11; }), false},
      {"9-byte category", plausibleAfter<LapMsg>(lap(), [](LapMsg& m) { m.category = "ABCDEFGHI"; }), false},

      {"200-byte thumbs", plausibleAfter<ThumbsMsg>(ThumbsMsg{std::string(200, 'a'), 1}, [](ThumbsMsg&) {}),
       true},
      {"201-byte thumbs", plausibleAfter<ThumbsMsg>(ThumbsMsg{std::string(201, 'a'), 1}, [](ThumbsMsg&) {}),
       false},
      {"start NaN", plausibleAfter<StartMsg>(StartMsg{1, kNaN}, [](StartMsg&) {}), false},
      {"start 0", plausibleAfter<StartMsg>(StartMsg{1, 0}, [](StartMsg&) {}), true},
      {"201-byte name hash",
       plausibleAfter<ReportMsg>(ReportMsg{"a", std::string(201, 'h'), ReportMsg::Reason::offensive},
                                 [](ReportMsg&) {}),
       false},

      {"hide list", plausibleAfter<HideList>(hideList(), [](HideList&) {}), true},
      {"version 1e9", plausibleAfter<HideList>(hideList(), [](HideList& h) { h.version = 1'000'000'000; }),
       true},
      {"version 1e9 + 1",
       plausibleAfter<HideList>(hideList(), [](HideList& h) { h.version = 1'000'000'001; }), false},
      {"version -1", plausibleAfter<HideList>(hideList(), [](HideList& h) { h.version = -1; }), false},
      {"issued -1", plausibleAfter<HideList>(hideList(), [](HideList& h) { h.issued = -1; }), false},
      {"100001 maps", plausibleAfter<HideList>(hideList(), [](HideList& h) { h.maps.emplace(100'001); }),
       false},
  };
  for (const PlausibleRow& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(row.check(), row.expected);
  }
}

TEST(PeerCardTest, AnObserversCardCarriesExactlyTheThirteenRequiredKeys) {
  const PeerCard card = PeerCard::observer("Eye", std::string(RivokNetwork::main), 42);
  EXPECT_EQ(
      toString(JSONWire::encode(card)),
      R"({"accent":0,"app":"rivok/1.1","category":"","flag":"","helmet":0,"jersey":0,"massKg":0,)"
      R"("name":"Eye","nameSince":0,"network":"rivok-main-2","pattern":"solid","pow":42,"role":"observer"})");
  EXPECT_EQ(JSONWire::decode<PeerCard>(JSONWire::encode(card)), card);
}

TEST(PeerCardTest, EveryOptionalTravelsAndTheRoleMustMatchExactly) {
  PeerCard card = riderCard();
  card.pow = 18446744073709551615u;
  card.shorts = 1;
  card.socks = 2;
  card.shoes = 3;
  card.bike = 4;
  card.skin = 5;
  card.bot = true;
  card.botOperator = "op";
  card.botStyle = "rouleur";
  card.botWkg = 4.25;
  card.categoryPoints = 120;
  card.ageBand = "forties";
  card.gender = "F";
  card.botCast = "cast";
  card.botFill = "fill";
  card.botSlot = 3;
  card.hosts = true;
  card.worlds = std::vector<std::string>{"2024-05", "2024-06"};
  card.node = "dht";
  const Data encoded = JSONWire::encode(card);
  EXPECT_EQ(JSONWire::decode<PeerCard>(encoded), card);

  std::string text = toString(encoded);
  text.replace(text.find(R"("role":"rider")"), 14, R"("role":"Rider")");
  EXPECT_FALSE(JSONWire::decode<PeerCard>(asBytes(text)));
}

TEST(PeerCardTest, BotsFillersAndNodeKinds) {
  PeerCard card = riderCard();
  EXPECT_FALSE(card.isBot());
  card.botFill = "race-9";
  EXPECT_FALSE(card.isFill());  // a filler must be a bot
  card.bot = false;
  EXPECT_FALSE(card.isFill());
  card.bot = true;
  EXPECT_TRUE(card.isBot());
  EXPECT_TRUE(card.isFill());

  struct Row {
    PeerCard::Role role;
    std::string name;
    std::optional<std::string> node;
    std::optional<std::string> kind;
  };
  for (const Row& row : std::vector<Row>{
           {PeerCard::Role::node, "Rivok relay 3", std::nullopt, "relay"},
           {PeerCard::Role::node, "rivok relay 3", std::nullopt, std::nullopt},
           {PeerCard::Role::node, "Rivok Server eu", std::nullopt, "server"},
           {PeerCard::Role::node, "Rivok server eu", std::nullopt, std::nullopt},
           {PeerCard::Role::node, "Rivok relay 3", "archive", "archive"},
           {PeerCard::Role::rider, "Rivok relay 3", "relay", std::nullopt},
           {PeerCard::Role::observer, "Rivok Server", std::nullopt, std::nullopt},
       }) {
    SCOPED_TRACE(row.name);
    PeerCard node = riderCard();
    node.role = row.role;
    node.name = row.name;
    node.node = row.node;
    EXPECT_EQ(node.nodeKind(), row.kind);
  }
}

TEST(MessageHashTest, EqualMessagesHashAlikeAndEveryFieldCounts) {
  PeerCard a = riderCard();
  PeerCard b = riderCard();
  a.nameSince = 0.0;
  b.nameSince = -0.0;
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<PeerCard>{}(a), std::hash<PeerCard>{}(b));
  b.worlds = std::vector<std::string>{};
  EXPECT_NE(std::hash<PeerCard>{}(a), std::hash<PeerCard>{}(b));  // absent differs from empty

  ResultMsg r = result();
  ResultMsg s = result();
  s.place.reset();
  EXPECT_NE(std::hash<ResultMsg>{}(r), std::hash<ResultMsg>{}(s));
  HideList h = hideList();
  HideList i = hideList();
  i.entries.push_back({"ab", std::nullopt, HideList::Entry::Action::bar, "n"});
  EXPECT_NE(std::hash<HideList>{}(h), std::hash<HideList>{}(i));
  EXPECT_EQ(std::hash<HideList>{}(i), std::hash<HideList>{}(HideList(i)));
}

}  // namespace
}  // namespace rivok
