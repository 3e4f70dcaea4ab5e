#include "RivokCore/Maps/MapRoute.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "RivokCore/Maps/ThemeReaders.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "Support/MapMessages.hpp"

namespace rivok {
namespace {

using testing::unknownMessage;

JSONValue parse(const std::string& text) {
  return JSONValue::parse(text);
}

std::string canonical(const JSONValue& value) {
  return toString(value.canonicalData());
}

MapRoute readRoute(const std::string& text, std::vector<MapIssue>& warnings) {
  return MapRoute::read(parse(text), "routes[0]", warnings);
}

// MARK: Round trips

TEST(MapRoute, MinimalRouteTakesEveryDefault) {
  std::vector<MapIssue> warnings;
  const MapRoute route = readRoute(R"({"id":"r","name":"R","points":[[0,0],[10,0]],"legs":[]})", warnings);
  EXPECT_TRUE(warnings.empty());
  MapRoute expected;
  expected.id = "r";
  expected.name = "R";
  expected.points = {{0, 0}, {10, 0}};
  EXPECT_EQ(route, expected);
  EXPECT_TRUE(route.blurb.empty());
  EXPECT_FALSE(route.multiplayer);
  EXPECT_TRUE(route.racing);
  EXPECT_FALSE(route.labels);
  EXPECT_FALSE(route.index || route.box || route.city);
  EXPECT_EQ(canonical(route.json()), R"({"id":"r","legs":[],"name":"R","points":[[0,0],[10,0]]})");
}

// Each input is read, written, and the written form read again: the written
// form must be exactly the expected one (defaults left out) and read back equal.
TEST(MapRoute, ReadWriteReadTable) {
  struct Case {
    const char* name;
    std::string input;
    std::string written;
  };
  const std::string head = R"("id":"r","name":"R","points":[[0,0],[1,0]],"legs":[])";
  const std::string headWritten = R"("id":"r","legs":[],"name":"R","points":[[0,0],[1,0]])";
  const std::vector<Case> cases = {
      {"nulls are absent",
       "{" + head +
           R"(,"index":null,"blurb":null,"scenery":null,"time":null,"weather":null,"forks":null,"box":null,"city":null,"racing":null})",
       "{" + headWritten + "}"},
      {"defaults written out are dropped",
       "{" + head +
           R"(,"blurb":"","multiplayer":false,"racing":true,"labels":false,"time":"any","weather":"any","startAt":-0,"startHeight":0,"forks":[],"wind":[],"streets":[],"nodes":[],"scenery":[],"suits":[]})",
       "{" + headWritten + "}"},
      {"switches away from their defaults",
       "{" + head + R"(,"multiplayer":true,"racing":false,"labels":true})",
       R"({"id":"r","labels":true,"legs":[],"multiplayer":true,"name":"R","points":[[0,0],[1,0]],"racing":false})"},
      {"times drop repeats, one weather becomes its name",
       "{" + head + R"(,"time":["day","day","night"],"weather":["rain"]})",
       R"({"id":"r","legs":[],"name":"R","points":[[0,0],[1,0]],"time":["day","night"],"weather":"rain"})"},
      {"legs keep a kind only when not road",
       R"({"id":"r","name":"R","points":[[0,0]],"legs":[{"length":100,"grade":-2.5,"kind":"road"},{"length":50.5,"grade":0,"kind":"sprint","name":"Hill St"}]})",
       R"({"id":"r","legs":[{"grade":-2.5,"length":100},{"grade":0,"kind":"sprint","length":50.5,"name":"Hill St"}],"name":"R","points":[[0,0]]})"},
      {"every field set",
       R"({"id":"loop","index":3,"name":"Loop","blurb":"b","scenery":["forest","moon"],"suits":["hilly","nope"],"time":"sunset","weather":["clear","rain"],)"
       R"("points":[[0,0],[100,0],[100,100]],"startAt":0.25,"startHeight":-12.5,"legs":[{"length":300,"grade":1}],)"
       R"("forks":[{"start":0.1,"end":0.2,"points":[[5,5]],"legs":[{"length":20,"grade":3}],"name":"Alt","nodes":["n2"]}],)"
       R"("wind":[{"start":0,"end":0.5,"speed":4,"from":270}],"streets":[{"start":0,"name":"Main"}],"nodes":["n1","n2"],)"
       R"("box":{"origin":[-50,25.5],"size":2000},"city":"old-town"})",
       R"({"blurb":"b","box":{"origin":[-50,25.5],"size":2000},"city":"old-town",)"
       R"("forks":[{"end":0.2,"legs":[{"grade":3,"length":20}],"name":"Alt","nodes":["n2"],"points":[[5,5]],"start":0.1}],)"
       R"("id":"loop","index":3,"legs":[{"grade":1,"length":300}],"name":"Loop","nodes":["n1","n2"],"points":[[0,0],[100,0],[100,100]],)"
       R"("scenery":["forest","moon"],"startAt":0.25,"startHeight":-12.5,"streets":[{"name":"Main","start":0}],"suits":["hilly","nope"],)"
       R"("time":"sunset","weather":["clear","rain"],"wind":[{"end":0.5,"from":270,"speed":4,"start":0}]})"},
      {"a fork without points", "{" + head + R"(,"forks":[{"start":0,"end":0.5,"legs":[]}]})",
       R"({"forks":[{"end":0.5,"legs":[],"start":0}],"id":"r","legs":[],"name":"R","points":[[0,0],[1,0]]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<MapIssue> warnings;
    const MapRoute route = readRoute(c.input, warnings);
    EXPECT_TRUE(warnings.empty());
    const JSONValue written = route.json();
    EXPECT_EQ(canonical(written), c.written);
    EXPECT_EQ(MapRoute::read(written, "routes[0]", warnings), route);
    EXPECT_EQ(std::hash<MapRoute>{}(MapRoute::read(written, "routes[0]", warnings)),
              std::hash<MapRoute>{}(route));
  }
}

TEST(MapRoute, ReadsTheFieldsItWrites) {
  std::vector<MapIssue> warnings;
  const MapRoute route = readRoute(
      R"({"id":"r","index":7,"name":"R","points":[[0,0]],"legs":[],"time":["night","sunrise"],"weather":"clear",)"
      R"("wind":[{"start":0.1,"end":0.9,"speed":3.5,"from":90}],"box":{"origin":[1,2],"size":3}})",
      warnings);
  EXPECT_EQ(route.index, 7);
  EXPECT_EQ(route.time, (std::vector<TimeOfDay>{TimeOfDay::night, TimeOfDay::sunrise}));
  EXPECT_EQ(route.weather, std::vector<Weather>{Weather::clear});
  EXPECT_EQ(route.wind, (std::vector<MapWind>{{0.1, 0.9, 3.5, 90}}));
  ASSERT_TRUE(route.box);
  EXPECT_EQ(*route.box, (MapBox{{1, 2}, 3}));
}

TEST(MapRoute, UnitBoxIsTheRoutesOwnElseTheWorlds) {
  MapWorld world;
  world.box = {{-10, -10}, 500};
  MapRoute route;
  EXPECT_EQ(route.unitBox(world), world.box);
  route.box = MapBox{{0, 0}, 20};
  EXPECT_EQ(route.unitBox(world), (MapBox{{0, 0}, 20}));
}

TEST(MapRoute, NegativeZeroEqualsAndHashesAsZero) {
  MapRoute a;
  MapRoute b;
  a.startAt = -0.0;
  b.startAt = 0.0;
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<MapRoute>{}(a), std::hash<MapRoute>{}(b));
  b.time = {TimeOfDay::day};
  EXPECT_NE(a, b);
}

// MARK: Errors

TEST(MapRoute, StructuralErrorsNameTheirPath) {
  struct Case {
    std::string input;
    std::string path;
    std::string message;
  };
  const std::string head = R"("id":"r","name":"R","points":[[0,0]])";
  const std::string missing = "is missing (it's required)";
  const std::vector<Case> cases = {
      {"[]", "routes[0]", "expected an object { \u2026 }, found a list [ \u2026 ]"},
      {"{" + head + "}", "routes[0].legs", missing},
      {"{" + head + R"(,"legs":null})", "routes[0].legs", missing},
      {R"({"name":"R","points":[],"legs":[]})", "routes[0].id", missing},
      {R"({"id":"r","name":"R","legs":[]})", "routes[0].points", missing},
      {"{" + head + R"(,"legs":[],"index":1.5})", "routes[0].index", "expected a whole number, found 1.5"},
      {"{" + head + R"(,"legs":[],"racing":"no"})", "routes[0].racing",
       "expected true or false, found a string"},
      {"{" + head + R"(,"legs":[],"scenery":["forest",2]})", "routes[0].scenery[1]",
       "expected a string, found a number"},
      {"{" + head + R"(,"legs":[],"time":[]})", "routes[0].time",
       "lists none (leave it out, or say \"any\")"},
      {"{" + head + R"(,"legs":[],"time":["any"]})", "routes[0].time[0]",
       "\u201C"
       "any\u201D isn't sunrise, day, sunset, night or any"},
      {"{" + head + R"(,"legs":[],"time":"Day"})", "routes[0].time",
       "\u201C"
       "Day\u201D isn't sunrise, day, sunset, night or any"},
      {"{" + head + R"(,"legs":[],"time":3})", "routes[0].time",
       "expected a list [ \u2026 ], found a number"},
      {"{" + head + R"(,"legs":[],"weather":"snow"})", "routes[0].weather",
       "\u201C"
       "snow\u201D isn't clear, rain or any"},
      {R"({"id":"r","name":"R","points":[[0]],"legs":[]})", "routes[0].points[0]",
       "expected a point [x, y], found a list of 1"},
      {"{" + head + R"(,"legs":[{"length":1}]})", "routes[0].legs[0].grade", missing},
      {"{" + head + R"(,"legs":[{"length":1,"grade":0,"kind":5}]})", "routes[0].legs[0].kind",
       "expected a string, found a number"},
      {"{" + head + R"(,"legs":[],"forks":3})", "routes[0].forks",
       "expected a list [ \u2026 ], found a number"},
      {"{" + head + R"(,"legs":[],"forks":[{"start":0,"end":1}]})", "routes[0].forks[0].legs", missing},
      {"{" + head + R"(,"legs":[],"wind":[{"start":0,"end":1,"speed":2}]})", "routes[0].wind[0].from",
       missing},
      {"{" + head + R"(,"legs":[],"streets":[{"start":0}]})", "routes[0].streets[0].name", missing},
      {"{" + head + R"(,"legs":[],"box":{"origin":[0,0]}})", "routes[0].box.size", missing},
      {"{" + head + R"(,"legs":[],"box":[0,0]})", "routes[0].box",
       "expected an object { \u2026 }, found a list [ \u2026 ]"},
      {"{" + head + R"(,"legs":[],"city":false})", "routes[0].city",
       "expected a string, found true or false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    std::vector<MapIssue> warnings;
    try {
      readRoute(c.input, warnings);
      ADD_FAILURE() << "read without error";
    } catch (const MapDecodeError& error) {
      EXPECT_EQ(error.path, c.path);
      EXPECT_EQ(error.message, c.message);
    }
  }
}

// MARK: Warnings

TEST(MapRoute, UnknownKeysWarnInReadingOrder) {
  std::vector<MapIssue> warnings;
  readRoute(R"({"id":"r","name":"R","points":[[0,0]],"zz":1,"aa":null,
      "legs":[{"length":1,"grade":0,"slope":2}],
      "forks":[{"start":0,"end":1,"bend":1,"legs":[{"length":1,"grade":0,"surface":"gravel"}]}],
      "wind":[{"start":0,"end":1,"speed":1,"from":0,"gust":5}],
      "streets":[{"start":0,"name":"A","sign":true}],
      "box":{"origin":[0,0],"size":1,"unit":"m"}})",
            warnings);
  const std::vector<MapIssue> expected = {
      MapIssue::warning("routes[0].legs[0].slope", unknownMessage),
      MapIssue::warning("routes[0].forks[0].legs[0].surface", unknownMessage),
      MapIssue::warning("routes[0].forks[0].bend", unknownMessage),
      MapIssue::warning("routes[0].wind[0].gust", unknownMessage),
      MapIssue::warning("routes[0].streets[0].sign", unknownMessage),
      MapIssue::warning("routes[0].box.unit", unknownMessage),
      MapIssue::warning("routes[0].aa", unknownMessage),
      MapIssue::warning("routes[0].zz", unknownMessage),
  };
  EXPECT_EQ(warnings, expected);
}

// MARK: Times of day and weathers

TEST(ThemeReaders, TimesOfDayAndWeathersRule) {
  using Result = std::variant<std::vector<std::string>, MapIssue>;  // names read, or the error
  struct Case {
    std::string key;  // "time" or "weather"
    std::string value;
    Result result;
  };
  const auto names = [](std::vector<std::string> list) { return Result(std::move(list)); };
  const auto error = [](std::string path, std::string message) {
    return Result(MapIssue::error(std::move(path), std::move(message)));
  };
  const std::string timeHint = " isn't sunrise, day, sunset, night or any";
  const std::string weatherHint = " isn't clear, rain or any";
  const std::vector<Case> cases = {
      {"time", "null", names({})},
      {"time", R"("any")", names({})},
      {"time", R"("day")", names({"day"})},
      {"time", R"(["day","day","night"])", names({"day", "night"})},
      {"time", R"(["night","sunrise","night","sunset"])", names({"night", "sunrise", "sunset"})},
      {"time", "[]", error("time", "lists none (leave it out, or say \"any\")")},
      {"time", R"(["day","any"])",
       error("time[1]",
             "\u201C"
             "any\u201D" +
                 timeHint)},
      {"time", R"(["day",1])", error("time[1]", "expected a string, found a number")},
      {"time", R"("dusk")",
       error("time",
             "\u201C"
             "dusk\u201D" +
                 timeHint)},
      {"time", R"("Day")",
       error("time",
             "\u201C"
             "Day\u201D" +
                 timeHint)},
      {"time", R"(" day")", error("time", "\u201C day\u201D" + timeHint)},
      {"time", "{}", error("time", "expected a list [ \u2026 ], found an object { \u2026 }")},
      {"time", "true", error("time", "expected a list [ \u2026 ], found true or false")},
      {"weather", R"("any")", names({})},
      {"weather", R"(["rain","clear"])", names({"rain", "clear"})},
      {"weather", R"("snow")",
       error("weather",
             "\u201C"
             "snow\u201D" +
                 weatherHint)},
      {"weather", R"(["rain","day"])",
       error("weather[1]",
             "\u201C"
             "day\u201D" +
                 weatherHint)},
      {"weather", "[]", error("weather", "lists none (leave it out, or say \"any\")")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + ": " + c.value);
    JSONFields fields(parse("{\"" + c.key + "\":" + c.value + "}"), "");
    Result got;
    try {
      std::vector<std::string> read;
      if (c.key == "time") {
        for (const TimeOfDay time : readTimesOfDay(fields, c.key)) read.emplace_back(rawValue(time));
      } else {
        for (const Weather weather : readWeathers(fields, c.key)) read.emplace_back(rawValue(weather));
      }
      got = read;
    } catch (const MapDecodeError& e) {
      got = MapIssue::fromDecodeError(e);
    }
    EXPECT_EQ(got, c.result);
    EXPECT_TRUE(fields.unknownKeys().empty());
  }
}

TEST(ThemeReaders, AbsentKeyIsAnyAndIsMarkedRead) {
  JSONFields fields(parse(R"({"other":1})"), "routes[2]");
  EXPECT_TRUE(readTimesOfDay(fields, "time").empty());
  EXPECT_TRUE(readWeathers(fields, "weather").empty());
  EXPECT_EQ(fields.unknownKeys(), std::vector<std::string>{"other"});
}

TEST(ThemeReaders, WrittenFormByCount) {
  EXPECT_FALSE(timesOfDayJSON({}));
  EXPECT_EQ(timesOfDayJSON({TimeOfDay::sunset}), JSONValue::fromString("sunset"));
  EXPECT_EQ(weathersJSON({Weather::rain, Weather::clear}), parse(R"(["rain","clear"])"));
}

}  // namespace
}  // namespace rivok
