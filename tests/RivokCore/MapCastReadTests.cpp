#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "RivokCore/Maps/MapCastRider.hpp"
#include "RivokCore/Maps/MapWad.hpp"
#include "RivokCore/Text/MapText.hpp"

namespace rivok {
namespace {

std::vector<std::string> castIssueTexts(const std::vector<MapIssue>& issues) {
  std::vector<std::string> out;
  for (const MapIssue& issue : issues) out.push_back(issue.description());
  return out;
}

// One rider object with the required fields; `extra` adds or overrides keys
// (a later key would repeat one, so the base leaves out what cases change).
std::string castRiderJSON(const std::string& id, const std::string& extra = "",
                          const std::string& emoji = "\U0001F6B4") {
  return R"({"id": ")" + id + R"(", "name": "Anna Berg", "emoji": ")" + emoji +
         R"(", "specialty": "climber", "personality": "coach")" + extra + "}";
}

std::string castOf(const std::vector<std::string>& riders, const std::string& extra = "") {
  std::string out = R"({"riders": [)";
  for (std::size_t i = 0; i < riders.size(); ++i) out += (i ? ", " : "") + riders[i];
  return out + "]" + extra + "}";
}

MapCastRider::ReadResult readCast(const std::string& text,
                                  const MapWadLimits& limits = MapWadLimits::standard) {
  return MapCastRider::read(asBytes(text), {"team", "broken"}, limits);
}

TEST(MapCastRider, EmojiRules) {
  struct Case {
    const char* what;
    std::string text;
    bool emoji;
  };
  const std::vector<Case> cases{
      {"flag", "\U0001F1F3\U0001F1F1", true},
      {"family joined", "\U0001F468\u200D\U0001F469\u200D\U0001F467", true},
      {"skin tone", "\U0001F44D\U0001F3FD", true},
      {"heart with selector", "\u2764\uFE0F", true},
      {"tag flag", "\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F", true},
      {"two emoji", "\U0001F6B4\U0001F6B4", false},
      {"letter", "a", false},
      {"keycap", "1\uFE0F\u20E3", false},
      {"accented letter", "\u00E9", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MapCastRider::isEmoji(c.text), c.emoji) << c.what;
  EXPECT_TRUE(MapCastRider::isRude("\U0001F595"));
  EXPECT_TRUE(MapCastRider::isRude("\U0001F595\U0001F3FD"));
  EXPECT_FALSE(MapCastRider::isRude("\U0001F44D"));
}

TEST(MapCastRider, LineRule) {
  const std::string refused(MapText::nameRulesProbe);
  const std::string unknown =
      " isn't something a line can fill in ({user}, {gap}, {grade}, {len}, {cad}, {left})";
  struct Case {
    std::string line;
    std::string problem;  // empty when the line passes
  };
  const std::vector<Case> cases{
      {std::string(140, 'a'), ""},
      {std::string(141, 'a'), "140 characters at most (this is 141)"},
      {[] {
         std::string accented;
         for (int i = 0; i < 140; ++i) accented += "\u00E9";
         return accented;
       }(),
       ""},  // characters, not bytes
      {"", "can't be empty"},
      {"{user}", ""},
      {"X marks the spot", "has a word Rivok doesn't allow"},  // only placeholders are spared
      {"Up you go, {user}: {grade}% for {len} more!", ""},
      {"{USER}", "{USER}" + unknown},
      {"ride {", "a \u201C{\u201D with no \u201C}\u201D"},
      {"ride }", "a \u201C}\u201D with no \u201C{\u201D"},
      {"{user}} ok", "a \u201C}\u201D with no \u201C{\u201D"},
      {"catch me <now>",
       "\u201C<\u201D isn't allowed: Latin letters, digits, spaces and "
       ".,;:!?'\u2019\"\u201C\u201D()-\u2013\u2014/&%+\u00B0 only"},
      {"two  spaces", "has extra spaces (at the ends, or two in a row)"},
      {"{user}" + refused, "has a word Rivok doesn't allow"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MapCastRider::lineProblem(c.line).value_or(""), c.problem) << c.line;
  }
}

TEST(MapCastRider, FilesToRidersAndIssues) {
  const std::string idRule = "\u201D isn't allowed: 2\u201340 of a\u2013z, 0\u20139 and hyphens";
  auto lines = [](const std::string& body) { return R"(, "lines": )" + body; };
  std::string events64 = "{";
  for (int i = 0; i < 64; ++i)
    events64 += (i ? ", " : "") + std::string("\"e") + std::to_string(100 + i) + "\": []";
  const std::string events65 = events64.substr(0, events64.size()) + R"(, "e999": []})";
  events64 += "}";
  struct Case {
    std::string what;
    std::string file;
    std::vector<std::string> issues;  // riders read exactly when none is an error
  };
  const std::vector<Case> cases{
      {"empty cast", R"({"riders": []})", {}},
      {"no riders key", R"({"cast": []})", {"error at cast.json riders: is missing (it's required)"}},
      {"riders not a list",
       R"({"riders": {}})",
       {"error at cast.json riders: expected a list [ \u2026 ], found an object { \u2026 }"}},
      {"rider not an object",
       castOf({"3"}),
       {"error at cast.json riders[0]: expected an object { \u2026 }, found a number"}},
      {"duplicate id",
       castOf({castRiderJSON("anna"), castRiderJSON("bo"), castRiderJSON("anna")}),
       {"error at cast.json riders[2].id: \u201Canna\u201D is used by two riders"}},
      {"capital id",
       castOf({castRiderJSON("Anna")}),
       {"error at cast.json riders[0].id: \u201CAnna" + idRule}},
      {"one-character id",
       castOf({castRiderJSON("a")}),
       {"error at cast.json riders[0].id: \u201Ca" + idRule}},
      {"short name",
       castOf({R"({"id": "anna", "name": "A", "emoji": "x"})"}),
       {"error at cast.json riders[0].name: At least 2 characters."}},
      {"two emoji",
       castOf({castRiderJSON("anna", "", "\U0001F6B4\U0001F6B4")}),
       {"error at cast.json riders[0].emoji: \u201C\U0001F6B4\U0001F6B4\u201D isn't one emoji"}},
      {"rude emoji with tone",
       castOf({castRiderJSON("bo"), castRiderJSON("cy"), castRiderJSON("anna", "", "\U0001F595\U0001F3FD")}),
       {"error at cast.json riders[2].emoji: \u201C\U0001F595\U0001F3FD\u201D isn't an emoji a rider can "
        "have"}},
      {"specialty",
       castOf({R"({"id": "anna", "name": "Anna", "emoji": "\uD83D\uDEB4", "specialty": "allRounder"})"}),
       {"error at cast.json riders[0].specialty: \u201CallRounder\u201D isn't one of all-rounder, breakaway, "
        "climber, "
        "diesel, puncheur, rouleur, sprinter, time-trialist"}},
      {"personality",
       castOf(
           {R"({"id": "anna", "name": "Anna", "emoji": "\uD83D\uDEB4", "specialty": "diesel", "personality": "Coach"})"}),
       {"error at cast.json riders[0].personality: \u201CCoach\u201D isn't one of roaster, friendly, hype, "
        "coach, "
        "deadpan, rival, chaotic, philosopher"}},
      {"skin of the folder", castOf({castRiderJSON("anna", R"(, "skin": "broken")")}), {}},
      {"skin not in the folder",
       castOf({castRiderJSON("anna", R"(, "skin": "gone")")}),
       {"error at cast.json riders[0].skin: \u201Cgone\u201D isn't in skins/ (skins/gone.json)"}},
      {"numbers at their bounds",
       castOf({castRiderJSON("anna", R"(, "strength": 0.8, "aggression": 0, "chattiness": 1)"),
               castRiderJSON("bo", R"(, "strength": 1.2, "aggression": 1)")}),
       {}},
      {"strength 1.21",
       castOf({castRiderJSON("anna", R"(, "strength": 1.21)")}),
       {"error at cast.json riders[0].strength: 1.21 is outside 0.8\u20131.2"}},
      {"chattiness text",
       castOf({castRiderJSON("anna", R"(, "chattiness": "lots")")}),
       {"error at cast.json riders[0].chattiness: expected a number, found a string"}},
      {"bio of 200", castOf({castRiderJSON("anna", R"(, "bio": ")" + std::string(200, 'a') + "\"")}), {}},
      {"bio of 201",
       castOf({castRiderJSON("anna", R"(, "bio": ")" + std::string(201, 'a') + "\"")}),
       {"error at cast.json riders[0].bio: 200 characters at most (this is 201)"}},
      {"bio text rule",
       castOf({castRiderJSON("anna", R"(, "bio": "see www.example.com")")}),
       {"error at cast.json riders[0].bio: no links, addresses or handles"}},
      {"64 events", castOf({castRiderJSON("anna", lines(events64))}),
       std::vector<std::string>(64, "")},  // 64 unknown-event warnings, checked below
      {"65 events",
       castOf({castRiderJSON("anna", lines(events65))}),
       {"error at cast.json riders[0].lines: too many events"}},
      {"lines not an object",
       castOf({castRiderJSON("anna", lines("[]"))}),
       {"error at cast.json riders[0].lines: expected an object of events, each a list of lines"}},
      {"unknown event type-checked",
       castOf({castRiderJSON("anna", lines(R"({"dance": ["{nope}", "fine"], "start": ["Go!"]})"))}),
       {"warning at cast.json riders[0].lines.dance: isn't an event this version knows; its lines are "
        "ignored"}},
      {"unknown event not texts",
       castOf({castRiderJSON("anna", lines(R"({"dance": ["ok", 3]})"))}),
       {"error at cast.json riders[0].lines.dance[1]: expected a string, found a number"}},
      {"event not a list",
       castOf({castRiderJSON("anna", lines(R"({"start": "Go!"})"))}),
       {"error at cast.json riders[0].lines.start: expected a list [ \u2026 ], found a string"}},
      {"bad line",
       castOf({castRiderJSON("anna", lines(R"({"idle": ["ok", "{USER}"]})"))}),
       {"error at cast.json riders[0].lines.idle[1]: {USER} isn't something a line can fill in ({user}, "
        "{gap}, "
        "{grade}, {len}, {cad}, {left})"}},
      {"21 lines",
       castOf({castRiderJSON("anna", lines(R"({"idle": [)" +
                                           [] {
                                             std::string list;
                                             for (int i = 0; i < 21; ++i)
                                               list += (i ? ", " : "") + std::string("\"hi\"");
                                             return list;
                                           }() +
                                           "]}"))}),
       {"error at cast.json riders[0].lines.idle: at most 20 lines an event"}},
      {"warnings then an error",
       castOf({castRiderJSON("anna", R"(, "mood": 1)"), castRiderJSON("A")}, R"(, "version": 2)"),
       {"warning at cast.json riders[0].mood: isn't a field this version of Rivok knows; it's ignored",
        "error at cast.json riders[1].id: \u201CA" + idRule}},
      {"unknown keys",
       castOf({castRiderJSON("anna", R"(, "mood": 1)")}, R"(, "version": 2, "author": "x")"),
       {"warning at cast.json riders[0].mood: isn't a field this version of Rivok knows; it's ignored",
        "warning at cast.json author: isn't a field this version of Rivok knows; it's ignored",
        "warning at cast.json version: isn't a field this version of Rivok knows; it's ignored"}},
      {"not JSON",
       "{",
       {"error at cast.json: isn't valid JSON (line 1, column 2: expected a key in double quotes)"}},
      {"not an object", "[]", {"error at cast.json: expected an object { \u2026 }, found a list [ \u2026 ]"}},
  };
  for (const Case& c : cases) {
    const MapCastRider::ReadResult result = readCast(c.file);
    std::vector<std::string> texts = castIssueTexts(result.issues);
    if (c.what == "64 events") {
      ASSERT_EQ(texts.size(), 64u);
      EXPECT_EQ(texts.front(),
                "warning at cast.json riders[0].lines.e100: isn't an event this version knows; its lines are "
                "ignored");
      texts.assign(64, "");
    }
    EXPECT_EQ(texts, c.issues) << c.what;
    const bool hasError = std::any_of(result.issues.begin(), result.issues.end(),
                                      [](const MapIssue& issue) { return issue.isError(); });
    EXPECT_EQ(result.riders.empty(), hasError || c.what == "empty cast") << c.what;
  }
}

TEST(MapCastRider, RiderFieldsAndCounts) {
  const MapCastRider::ReadResult one = readCast(castOf({castRiderJSON(
      "anna-b",
      R"(, "skin": "team", "strength": 1.1, "bio": "Climbs for fun.", "lines": {"start": ["Go, {user}!"], "idle": []})")}));
  ASSERT_EQ(one.riders.size(), 1u) << castIssueTexts(one.issues).front();
  const MapCastRider& rider = one.riders.front();
  EXPECT_EQ(rider.id, "anna-b");
  EXPECT_EQ(rider.name, "Anna Berg");
  EXPECT_EQ(rider.emoji, "\U0001F6B4");
  EXPECT_EQ(rider.skin, "team");
  EXPECT_EQ(rider.specialty, Specialty::climber);
  EXPECT_EQ(rider.personality, Personality::coach);
  EXPECT_EQ(rider.strength, 1.1);
  EXPECT_EQ(rider.aggression, 0.5);
  EXPECT_EQ(rider.bio, "Climbs for fun.");
  EXPECT_EQ(rider.lines,
            (std::map<std::string, std::vector<std::string>>{{"idle", {}}, {"start", {"Go, {user}!"}}}));

  const MapCastRider::ReadResult hyphenated = readCast(castOf(
      {R"({"id": "tt", "name": "Tess", "emoji": "\u23F1\uFE0F", "specialty": "time-trialist", "personality": "rival"})"}));
  ASSERT_EQ(hyphenated.riders.size(), 1u);
  EXPECT_EQ(hyphenated.riders.front().specialty, Specialty::timeTrialist);

  std::vector<std::string> riders;
  for (int i = 0; i < 33; ++i) riders.push_back(castRiderJSON("r" + std::to_string(i)));
  const std::vector<std::string> thirtyTwo(riders.begin(), riders.begin() + 32);
  EXPECT_EQ(readCast(castOf(thirtyTwo)).riders.size(), 32u);
  const MapCastRider::ReadResult tooMany = readCast(castOf(riders));
  EXPECT_TRUE(tooMany.riders.empty());
  EXPECT_EQ(castIssueTexts(tooMany.issues),
            (std::vector<std::string>{"error at cast.json riders: at most 32 riders; this has 33"}));

  MapWadLimits small;
  const std::string file = castOf({castRiderJSON("anna")});
  small.castBytes = static_cast<std::int64_t>(file.size());
  EXPECT_EQ(readCast(file, small).riders.size(), 1u);
  small.castBytes -= 1;
  EXPECT_EQ(castIssueTexts(readCast(file, small).issues),
            (std::vector<std::string>{"error at cast.json: is " + std::to_string(file.size()) +
                                      " bytes; at most " + std::to_string(file.size() - 1)}));
}

}  // namespace
}  // namespace rivok
