#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "RivokCore/Books/LifeBook.hpp"
#include "RivokCore/Models/ModelMaterials.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"
#include "Support/JsonEdit.hpp"

namespace rivok {
namespace {

using ::rivok::testing::decodeRefusal;
using ::rivok::testing::edited;
using ::rivok::testing::jsonText;

const char* const kLifeFixture = R"({
  "movers": [{"model": "base:ferry", "circuit": {"radii": [10, 20], "centre": [0, 0], "period": 60}}],
  "flocks": [{"flock": "gulls", "at": [5, 5], "height": 10, "radius": 50}],
  "moving": [{"model": "base:cow", "graze": {"radius": 2, "pace": 0.5, "pause": [4, 8]}}],
  "timelines": [{"model": "base:gate", "period": 10, "at": [1, 2], "parts": [{"part": "ramp"}]}]
})";

LifeBook lifeRead(const JSONValue& book) {
  return LifeBook::read(asBytes(jsonText(book)));
}

LifeBook lifeEdited(const std::string& edit, const std::string& json) {
  return lifeRead(edited(JSONValue::parse(kLifeFixture), edit, json));
}

struct LifeCase {
  std::string edit;
  std::string json;
  std::string path;
  std::string message;
};

void expectLifeFaults(const std::vector<LifeCase>& cases) {
  for (const LifeCase& c : cases) {
    const MapDecodeError error = decodeRefusal([&] { lifeEdited(c.edit, c.json); });
    EXPECT_EQ(error.path, c.path) << c.edit << " = " << c.json;
    EXPECT_EQ(error.message, c.message) << c.edit << " = " << c.json;
  }
}

std::string lifeRepeated(const std::string& item, int count) {
  std::string list = "[";
  for (int i = 0; i < count; ++i) list += std::string(i ? "," : "") + item;
  return list + "]";
}

TEST(LifeBookFields, Heights) {
  using Height = LifeBook::Height;
  struct Good {
    const char* json;
    Height::Case height;
  };
  for (const Good& good : std::vector<Good>{
           {"20000", Height::At{20000}},
           {R"({"surface": -3})", Height::Surface{-3}},
           {R"({"water": 7})", Height::Water{7}},
           {R"({"clear": 5000})", Height::Clear{5000, -20000}},
           {R"({"clear": 10, "least": 40})", Height::Clear{10, 40}},
       }) {
    EXPECT_EQ(LifeBook::readHeight(JSONValue::parse(good.json), "h").value, good.height) << good.json;
  }
  const std::string longMessage =
      "a height is metres, { \"surface\": m } (above the ground or water under it), { \"water\": m } (above "
      "the "
      "water) or { \"clear\": m, \"least\": m } (over the ground)";
  const std::string other = "isn't a field of a height (surface, water, clear, least)";
  struct Bad {
    const char* json;
    const char* path;
    std::string message;
  };
  for (const Bad& bad : std::vector<Bad>{
           {"-20000.5", "h", "a height is within 20,000 m"},
           {R"({"clear": 5001})", "h.clear", "clear is 0–5000"},
           {R"({"surface": 1, "least": 2})", "h.least", other},
           {R"({"surface": 2, "water": 1})", "h.water", other},
           {R"({"water": 1, "clear": 3})", "h.clear", other},
           {"{}", "h", longMessage},
           {R"({"least": 2})", "h", longMessage},
           {R"("high")", "h", "expected an object { … }, found a string"},
       }) {
    const MapDecodeError error =
        decodeRefusal([&] { LifeBook::readHeight(JSONValue::parse(bad.json), "h"); });
    EXPECT_EQ(error.path, bad.path) << bad.json;
    EXPECT_EQ(error.message, bad.message) << bad.json;
  }
}

TEST(LifeBookFields, TintsRoutesTriplesAndPoints) {
  EXPECT_EQ(readMaterialTint(JSONValue::parse(R"({"paint-door": "#a03020"})"), "t").at("paint-door"),
            *ModelMaterials::colour("#a03020"));
  const std::string onlyTints =
      "only tint materials (paint, accent, clothes… and those with a -word) take a colour";
  for (const char* material : {"paint-", "glass"}) {
    const std::string json = std::string("{\"") + material + "\": \"#a03020\"}";
    const MapDecodeError error = decodeRefusal([&] { readMaterialTint(JSONValue::parse(json), "t"); });
    EXPECT_EQ(error.path, std::string("t.") + material);
    EXPECT_EQ(error.message, onlyTints);
  }
  EXPECT_EQ(decodeRefusal([] { readMaterialTint(JSONValue::parse(R"({"paint": "a03020"})"), "t"); }).message,
            "a colour is \"#rrggbb\"");
  EXPECT_EQ(decodeRefusal([] { readMaterialTint(JSONValue::parse("[]"), "t"); }).message,
            "a tint is { \"material\": \"#rrggbb\" }");

  JSONFields routes(JSONValue::parse(R"({"routes": ["north-loop", "Main"]})"), "m");
  const MapDecodeError route = decodeRefusal([&] { LifeBook::readRoutes(routes); });
  EXPECT_EQ(route.path, "m.routes");
  EXPECT_EQ(route.message, "“Main” isn't a route's id");

  JSONFields triples(JSONValue::parse(R"({"a": [1, 2], "b": [1, 2, "3"], "c": [1, 2, 3]})"), "q");
  EXPECT_EQ(decodeRefusal([&] { LifeBook::readTriple(triples, "none", std::nullopt, 1, 100000); }).message,
            "is missing");
  EXPECT_EQ(decodeRefusal([&] { LifeBook::readTriple(triples, "a", std::nullopt, 1, 100000); }).message,
            "a is three numbers, each 1–100000");
  EXPECT_EQ(decodeRefusal([&] { LifeBook::readTriple(triples, "b", std::nullopt, -1000, 1000); }).message,
            "b is three numbers, each -1000–1000");
  EXPECT_EQ(LifeBook::readTriple(triples, "c", std::nullopt, 1, 3), (LifeBook::Triple{1, 2, 3}));

  EXPECT_NO_THROW(LifeBook::checkMapPoint("p", {1'000'000, -1'000'000}));
  EXPECT_EQ(decodeRefusal([] {
              LifeBook::checkMapPoint("p", {1'000'000.5, 0});
            }).message,
            "a point is within 1,000 km of the map's origin");

  // Path points: two or three numbers, the flag set by any three.
  bool heights = false;
  JSONFields points(JSONValue::parse(R"({"p": [[1, 2], [3, 4, 5]], "q": [[1, 2, 3, 4]], "r": [[2e6, 0]]})"),
                    "");
  EXPECT_EQ(points.optPoints3("p", heights), (std::vector<Double3>{{1, 2, 0}, {3, 4, 5}}));
  EXPECT_TRUE(heights);
  EXPECT_EQ(decodeRefusal([&] { points.optPoints3("q", heights); }).message,
            "a point is [x, y] or [x, y, height]");
  EXPECT_EQ(decodeRefusal([&] { points.optPoints3("r", heights); }).path, "r[0]");
}

TEST(LifeBookMovers, MotionCountTintsAndPaths) {
  const std::string m = "movers[0]";
  const std::string em = "movers.0";
  const LifeBook book = lifeRead(JSONValue::parse(kLifeFixture));
  EXPECT_EQ(book.movers[0].height.value, LifeBook::Height::Case(LifeBook::Height::At{0}));
  EXPECT_TRUE(std::get<LifeBook::Circuit>(book.movers[0].motion).clockwise);

  // Null counts as absent, so "drift": null beside a path is a path.
  const JSONValue pathMover = JSONValue::parse(
      R"({"model": "boat", "drift": null, "path": {"points": [[0, 0], [1, 1, 4]], "speed": 2, "period": 30}, "count": 3})");
  const LifeBook::Mover mover = LifeBook::readMover(pathMover, "m");
  const auto& motion = std::get<LifeBook::Path>(mover.motion);
  EXPECT_TRUE(motion.heights);
  EXPECT_EQ(motion.speed, 2.0);
  EXPECT_EQ(motion.period, 30.0);
  EXPECT_EQ(mover.count, 3);

  EXPECT_EQ(lifeEdited(em + ".count", "1.9").movers[0].count, 1);
  const LifeBook tinted = lifeEdited(em + ".tint", "{}");
  EXPECT_EQ(tinted.movers[0].tints, std::vector<MaterialTint>{MaterialTint{}});

  const std::string follow = R"({"follow": ["rails"], "speed": 3})";
  EXPECT_TRUE(std::get<LifeBook::Path>(LifeBook::readMover(edited(pathMover, "path", follow), "m").motion)
                  .points.empty());
  EXPECT_NO_THROW(LifeBook::readMover(edited(edited(pathMover, "path", follow), "path.period", "9"), "m"));

  std::string points4000 = "[";
  for (int i = 0; i < 4000; ++i) points4000 += std::string(i ? "," : "") + "[" + std::to_string(i) + ", 0]";
  const std::string points4001 = points4000 + ", [0, 1]]";
  points4000 += "]";
  EXPECT_EQ(
      std::get<LifeBook::Path>(LifeBook::readMover(edited(pathMover, "path.points", points4000), "m").motion)
          .points.size(),
      4000u);

  const std::string points = "a path is 2–4000 points (or follows a set piece's paths)";
  expectLifeFaults({
      {em + ".drift", R"({"reach": [1, 1], "centre": [0, 0], "periods": [1, 1, 1]})", m,
       "a mover has one of \"drift\", \"circuit\" or \"path\""},
      {em + ".circuit", "null", m, "a mover has one of \"drift\", \"circuit\" or \"path\""},
      {em + ".count", "3", m + ".count", "copies are spaced along a path: count is for a path"},
      {em + ".count", "64.5", m + ".count", "count is 1–64"},
      {em + ".tints", "[]", m + ".tints", "1–64 tints"},
      {em + ".tints", lifeRepeated("{}", 65), m + ".tints", "1–64 tints"},
      {em + ".tints", lifeRepeated(R"({"glass": "#ffffff"})", 65), m + ".tints[0].glass",
       "only tint materials (paint, accent, clothes… and those with a -word) take a colour"},
      {em + ".scale", "0", m + ".scale", "scale is 0.01–100"},
      {em + ".facing", "-3601", m + ".facing", "facing is -3600–3600"},
      {em + ".name", R"("Ferry")", m + ".name", "a name is 1–64 of a–z 0–9 - _"},
      {em + ".model", R"("a:b:c")", m + ".model",
       "a model is its name in models/ (\"ferry\") or \"base:<name>\""},
      {em + ".circuit.radii", "[0, 10]", m + ".circuit.radii", "radii are 0–50,000 m"},
      {em + ".circuit.speed", "1", m + ".circuit.speed", "isn't a field of circuit"},
      // Bob is read before the mover's own unknown keys.
      {em + ".bob", R"({"height": 1, "period": 2, "size": 3})", m + ".bob.size",
       "isn't a field of bob (height, period, phase)"},
      {em + ".lean", R"({"angle": 91})", m + ".lean.angle", "angle is -90–90"},
      {em + ".wheels", "4", m + ".wheels",
       "isn't a field of a mover (name, model, tint, tints, scale, routes, count, drift, circuit, path, "
       "height, spin, "
       "facing, bob, lean)"},
  });
  // tint and tints together, even an empty list.
  const JSONValue both =
      edited(edited(JSONValue::parse(kLifeFixture), em + ".tint", "{}"), em + ".tints", "[]");
  EXPECT_EQ(decodeRefusal([&] { lifeRead(both); }).message,
            "give tint (every copy alike) or tints (each copy in turn), not both");

  const JSONValue drift =
      JSONValue::parse(R"({"model": "kite", "drift": {"reach": [0, 50000], "centre": [0, 0]}})");
  const MapDecodeError periods = decodeRefusal([&] { LifeBook::readMover(drift, "m"); });
  EXPECT_EQ(periods.path, "m.drift.periods");
  EXPECT_EQ(periods.message, "is missing");

  struct PathCase {
    std::string edit;
    std::string json;
    std::string path;
    std::string message;
  };
  for (const PathCase& c : std::vector<PathCase>{
           {"path.points", "[[0, 0]]", "m.path.points", points},
           {"path.points", points4001, "m.path.points", points},
           {"path", R"({"points": [[0, 0], [1, 1]]})", "m.path",
            "a path has a speed (m/s) or a period (seconds a lap)"},
           {"path", R"({"follow": ["rails"], "period": 9})", "m.path",
            "a path that follows a set piece's lines goes at a speed"},
           {"path.follow", R"(["Rails"])", "m.path.follow", "“Rails” isn't a path's name"},
           {"path.speed", "501", "m.path.speed", "speed is 0.01–500"},
       }) {
    const MapDecodeError error =
        decodeRefusal([&] { LifeBook::readMover(edited(pathMover, c.edit, c.json), "m"); });
    EXPECT_EQ(error.path, c.path) << c.edit;
    EXPECT_EQ(error.message, c.message) << c.edit;
  }
}

TEST(LifeBookFlocksAndMoving, ReadersAndFaults) {
  EXPECT_EQ(lifeEdited("flocks.0.seed", "12.9").flocks[0].seed, 12u);
  const LifeBook::Graze graze =
      std::get<LifeBook::Graze>(lifeEdited("moving.0.graze.pause", "30").moving[0].way);
  EXPECT_EQ(graze.pause, (LifeBook::Graze::Pause{30, 30}));
  EXPECT_EQ(graze.dip, 40);
  EXPECT_NO_THROW(lifeEdited("moving.0.graze.pause", "[0, 0]"));
  // Null counts as absent, so "graze": null beside a roll is a roll.
  const JSONValue roll = JSONValue::parse(
      R"({"model": "log", "graze": null, "roll": {"distance": 3, "period": 2, "radius": 1}})");
  EXPECT_TRUE(std::holds_alternative<LifeBook::Roll>(LifeBook::readMoving(roll, "g").way));

  const std::string pauseMessage = "pause is seconds, or [least, most], each 0–3600";
  std::vector<LifeCase> cases;
  for (const char* pause : {"[20, 10]", "[-1, 5]", "[0, 3601]", R"("long")", ""}) {
    cases.push_back({"moving.0.graze.pause", pause, "moving[0].graze.pause", pauseMessage});
  }
  const std::vector<LifeCase> more = {
      {"moving.0.pop", R"({"depth": 1, "period": 1, "hidden": 0})", "moving[0]",
       "moving copies \"pop\", \"roll\" or \"graze\" (one of them)"},
      {"moving.0.graze.dip", "90.5", "moving[0].graze.dip", "dip is 0–90"},
      {"moving.0.graze.speed", "1", "moving[0].graze.speed", "isn't a field of graze"},
      {"moving.0.size", "1", "moving[0].size", "isn't a field of moving (model, pop, roll, graze)"},
      {"flocks.0.height", "", "flocks[0].height", "is missing (it's required)"},
      {"flocks.0.seed", "-1", "flocks[0].seed", "seed is 0–1000000"},
      {"flocks.0.flock", R"("Gulls")", "flocks[0].flock",
       "a flock is its name in Rivok's flocks.json (\"gulls\")"},
      {"flocks.0.radius", "0.5", "flocks[0].radius", "radius is 1–2000"},
      {"flocks.0.size", "1", "flocks[0].size",
       "isn't a field of a flock (flock, at, height, radius, slower, phase, seed, routes, name)"},
  };
  cases.insert(cases.end(), more.begin(), more.end());
  expectLifeFaults(cases);
}

TEST(LifeBookGraze, Timetable) {
  const double pi = std::numbers::pi;
  const LifeBook::Graze even{2, 0.5, {4, 4}, 40};
  EXPECT_DOUBLE_EQ(even.longestWalk(), 8 + pi / 2);
  for (std::int64_t k : {-3, 0, 1, 7}) {
    EXPECT_DOUBLE_EQ(even.legStart(99, k), (12 + pi / 2) * static_cast<double>(k)) << k;
  }
  const LifeBook::Graze loose{1, 1, {10, 100}, 40};
  const double w = 2 + pi / 2;
  const double j = (90 - w) / 2;
  const double t = 10 + w + j;
  EXPECT_DOUBLE_EQ(loose.longestWalk(), w);
  bool delayed = false;
  for (std::int64_t k = -5; k < 20; ++k) {
    const double start = loose.legStart(7, k);
    EXPECT_GE(start, t * static_cast<double>(k) - 1e-9) << k;
    EXPECT_LT(start, t * static_cast<double>(k) + j) << k;
    delayed = delayed || start > t * static_cast<double>(k) + 1;
  }
  EXPECT_TRUE(delayed);
  // The draws are pinned: SplitMix64's output over seed + leg × gamma + salt,
  // the leg wrapping below zero like any other product.
  EXPECT_DOUBLE_EQ(loose.spot(1, -1).x, -0.03698539403000027);
  EXPECT_DOUBLE_EQ(loose.spot(1, -1).y, -0.46438676085794023);
  EXPECT_DOUBLE_EQ(loose.legStart(1, -1), -t + j * 0.6658748395508194);
  // Every spot lies within the radius.
  for (std::uint64_t seed : {0ull, 1ull, 0xFFFFFFFFFFFFFFFFull}) {
    for (std::int64_t k = -50; k < 50; ++k)
      EXPECT_LE(std::hypot(loose.spot(seed, k).x, loose.spot(seed, k).y), 1.0);
  }
}

TEST(LifeBookGraze, PoseThroughOneLeg) {
  const LifeBook::Graze graze{2, 0.5, {4, 4}, 40};
  const std::uint64_t seed = 12345;
  const std::int64_t k = 3;
  const Double2 a = graze.spot(seed, k - 1);
  const Double2 b = graze.spot(seed, k);
  const Double2 c = graze.spot(seed, k - 2);
  const double h0 = std::atan2(-(a.x - c.x), -(a.y - c.y));
  const double h1 = std::atan2(-(b.x - a.x), -(b.y - a.y));
  const double turn = std::atan2(std::sin(h1 - h0), std::cos(h1 - h0));
  const double turnTime = std::fabs(turn) * 0.5;
  const double walkTime = std::hypot(b.x - a.x, b.y - a.y) / graze.pace;
  const double start = graze.legStart(seed, k);
  ASSERT_GT(turnTime, 0.01);

  const LifeBook::Graze::Pose atStart = graze.pose(start, seed);
  EXPECT_DOUBLE_EQ(atStart.x, a.x);
  EXPECT_DOUBLE_EQ(atStart.z, a.y);
  EXPECT_DOUBLE_EQ(atStart.yaw, h0);
  EXPECT_TRUE(atStart.walking);
  EXPECT_EQ(atStart.dip, 0);

  const LifeBook::Graze::Pose arrived = graze.pose(start + turnTime + walkTime + 1e-6, seed);
  EXPECT_NEAR(arrived.x, b.x, 1e-12);
  EXPECT_NEAR(arrived.z, b.y, 1e-12);
  EXPECT_DOUBLE_EQ(arrived.yaw, h1);
  EXPECT_FALSE(arrived.walking);
  EXPECT_EQ(arrived.dip, 0);
  EXPECT_NEAR(graze.pose(start + turnTime + walkTime + 0.3, seed).dip, 0, 1e-12);
  EXPECT_DOUBLE_EQ(graze.pose(start + turnTime + walkTime + 0.9, seed).dip, 40 * std::numbers::pi / 180);

  // Halfway through the walk it is halfway between the spots.
  const LifeBook::Graze::Pose halfway = graze.pose(start + turnTime + walkTime / 2, seed);
  EXPECT_NEAR(halfway.x, (a.x + b.x) / 2, 1e-9);
  EXPECT_TRUE(halfway.walking);

  // Stateless and deterministic; other seeds walk elsewhere.
  EXPECT_EQ(graze.pose(1234.5, seed), graze.pose(1234.5, seed));
  EXPECT_NE(graze.pose(1234.5, seed), graze.pose(1234.5, seed + 1));
  // Outside the domain: the pose at t = 0.
  for (double t : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, -1e300})
    EXPECT_EQ(graze.pose(t, seed), graze.pose(0, seed)) << t;
}

TEST(LifeBookGraze, LooksUpOnlyInPausesOverEightSeconds) {
  // With radius 0 the walk is still: each leg is all pause, leg 0 from t = 0.
  const auto lowestDip = [](double pause) {
    LifeBook::Graze graze{0, 1, {0, 0}, 40};
    double least = pause - graze.longestWalk();
    while (least + graze.longestWalk() < pause) least = std::nextafter(least, 100.0);
    while (least + graze.longestWalk() > pause) least = std::nextafter(least, 0.0);
    graze.pause = {least, least};
    EXPECT_EQ(graze.legStart(5, 1), pause);
    double lowest = 1;
    for (double s = 1; s < pause - 1; s += 0.01) lowest = std::min(lowest, graze.pose(s, 5).dip);
    return lowest;
  };
  EXPECT_DOUBLE_EQ(lowestDip(8.0), 40 * std::numbers::pi / 180);
  EXPECT_NEAR(lowestDip(8.01), 0, 1e-3);
}

TEST(LifeBookTimelines, LiftWithinAndPlace) {
  using Key = LifeBook::Timeline::Key;
  const LifeBook::Timeline::Part part = LifeBook::readTimelinePart(
      JSONValue::parse(R"({"part": "Ramp.2", "keys": [[0, 0], [2, 1, "in"], [2, 3], [4, 0, "out"]]})"), "p",
      4);
  const std::vector<Key>& keys = part.keys;
  EXPECT_EQ(keys[1].ease, Key::Ease::in);
  EXPECT_DOUBLE_EQ(LifeBook::Timeline::lift(keys, -1), 0);
  EXPECT_DOUBLE_EQ(LifeBook::Timeline::lift(keys, 1), 0.25);
  EXPECT_DOUBLE_EQ(LifeBook::Timeline::lift(keys, 2), 3);
  EXPECT_DOUBLE_EQ(LifeBook::Timeline::lift(keys, 3), 0.375);
  EXPECT_DOUBLE_EQ(LifeBook::Timeline::lift(keys, 4), 0);
  EXPECT_DOUBLE_EQ(LifeBook::Timeline::lift({}, 4), 0);

  const std::vector<Double2> spans = {{0, 2}, {3, 4}};
  for (double t : {0.0, 1.99, 3.0}) EXPECT_TRUE(LifeBook::Timeline::within(spans, t)) << t;
  for (double t : {2.0, 2.5, 4.0}) EXPECT_FALSE(LifeBook::Timeline::within(spans, t)) << t;
  EXPECT_TRUE(LifeBook::Timeline::within({}, 9));

  const JSONValue timeline = JSONValue::parse(kLifeFixture).ifObject()->find("timelines")->ifArray()->front();
  const LifeBook::Timeline both =
      LifeBook::readTimeline(edited(timeline, "places", R"([{"routes": ["river"], "at": [5, 5]}])"), "t");
  EXPECT_EQ(both.place("river"), (Double2{5, 5}));
  EXPECT_EQ(both.place("hills"), (Double2{1, 2}));
  const LifeBook::Timeline placesOnly = LifeBook::readTimeline(
      edited(edited(timeline, "at", ""), "places", R"([{"routes": ["river"], "at": [5, 5]}])"), "t");
  EXPECT_EQ(placesOnly.place("hills"), std::nullopt);
  const MapDecodeError nowhere =
      decodeRefusal([&] { LifeBook::readTimeline(edited(edited(timeline, "at", ""), "places", "[]"), "t"); });
  EXPECT_EQ(nowhere.path, "t");
  EXPECT_EQ(nowhere.message, "a timeline stands \"at\" a spot, or in \"places\" by route");

  EXPECT_NO_THROW(LifeBook::readTimeline(
      edited(timeline, "parts", R"([{"part": "ramp"}, {"part": "chain", "with": "ramp"}])"), "t"));
  const LifeBook::Timeline started =
      LifeBook::readTimeline(edited(timeline, "start", R"({"near": 300})"), "t");
  EXPECT_EQ(started.start, LifeBook::Timeline::Start(LifeBook::Timeline::Near{300}));
  EXPECT_EQ(LifeBook::readTimeline(edited(timeline, "start", R"("clock")"), "t").start,
            LifeBook::Timeline::Start(LifeBook::Timeline::Clock{}));
  EXPECT_EQ(LifeBook::readTimeline(edited(timeline, "moments", R"({"gate-open": 10})"), "t")
                .moments.at("gate-open"),
            10);
  EXPECT_NO_THROW(LifeBook::readTimeline(
      edited(
          timeline, "effects",
          R"([{"kind": "dust", "with": "ramp", "color": "#806040", "radius": 1, "rate": 10, "size": 1, "life": 2, "speed": 1}])"),
      "t"));
}

TEST(LifeBookTimelines, Faults) {
  const std::string t = "timelines[0]";
  const std::string e = "timelines.0.effects";
  const std::string dust =
      R"({"kind": "dust", "color": "#806040", "radius": 1, "rate": 10, "size": 1, "life": 2, "speed": 1})";
  const std::string keyMessage =
      "a key is [seconds, metres] or [seconds, metres, \"in\"|\"out\"|\"linear\"], within the period";
  std::string moments33 = "{";
  for (int i = 0; i < 33; ++i) moments33 += std::string(i ? "," : "") + "\"m" + std::to_string(i) + "\": 1";
  moments33 += "}";
  expectLifeFaults({
      {"timelines.0.at", "", t, "a timeline stands \"at\" a spot, or in \"places\" by route"},
      {"timelines.0.parts", R"([{"part": "chain", "with": "ramp"}, {"part": "ramp"}])", t + ".parts[0].with",
       "“ramp” isn't one of the parts before it"},
      {"timelines.0.parts", R"([{"part": "ramp", "with": "ramp"}])", t + ".parts[0].with",
       "“ramp” isn't one of the parts before it"},
      {"timelines.0.parts", lifeRepeated(R"({"part": "p"})", 17), t + ".parts", "1–16 parts"},
      {"timelines.0.parts", "[]", t + ".parts", "1–16 parts"},
      {"timelines.0.parts", "", t + ".parts", "is missing (it's required)"},
      {"timelines.0.parts.0.part", R"("ramp 2")", t + ".parts[0].part", "a part is its o name in the model"},
      {"timelines.0.parts.0.keys", "[[11, 1]]", t + ".parts[0].keys[0]", keyMessage},
      {"timelines.0.parts.0.keys", R"([[1, 1, "inout"]])", t + ".parts[0].keys[0]",
       "ease is \"in\", \"out\" or \"linear\""},
      {"timelines.0.parts.0.keys", "[[1, 1, 2]]", t + ".parts[0].keys[0]",
       "ease is \"in\", \"out\" or \"linear\""},
      {"timelines.0.parts.0.keys", "[[2, 1], [1, 1]]", t + ".parts[0].keys", "keys go in order of time"},
      {"timelines.0.parts.0.shown", "[[2, 2]]", t + ".parts[0].shown[0]",
       "a span is [from, to] seconds, within the period"},
      {"timelines.0.parts.0.flicker", "[2, 3]", t + ".parts[0].flicker",
       "flicker is [size, by]: by up to size"},
      {"timelines.0.parts.0.flicker", "[0, 0]", t + ".parts[0].flicker",
       "flicker is [size, by]: by up to size"},
      {"timelines.0.parts.0.stretch", "[1, 0]", t + ".parts[0].stretch",
       "stretch is [above metres, times as long]"},
      {"timelines.0.start", R"("near")", t + ".start", "expected an object { … }, found a string"},
      {"timelines.0.start", R"({"near": 0.5})", t + ".start.near", "near is 1–50000"},
      {"timelines.0.moments", R"({"Gate": 1})", t + ".moments.Gate",
       "a moment is a name and its seconds into the cycle"},
      {"timelines.0.moments", R"({"late": 99})", t + ".moments.late",
       "a moment is a name and its seconds into the cycle"},
      {"timelines.0.moments", moments33, t + ".moments", "moments are { \"name\": seconds }, at most 32"},
      {e, R"([{"kind": "dust", "radius": 1, "rate": 10, "size": 1, "life": 2, "speed": 1}])",
       t + ".effects[0].color", "a colour is \"#rrggbb\""},
      {e, R"([{"kind": "smoke"}])", t + ".effects[0].kind", "the effects are: dust"},
      {e, lifeRepeated(dust, 9), t + ".effects", "at most 8 effects"},
      {"timelines.0.sound", "1", t + ".sound",
       "isn't a field of a timeline (name, model, at, places, yaw, period, start, parts, effects, moments)"},
  });
}

TEST(LifeBookFile, ReadLimitsAndChecker) {
  EXPECT_EQ(LifeBook::read(asBytes("{}")), LifeBook{});
  EXPECT_EQ(decodeRefusal([] { LifeBook::read(asBytes("[]")); }).message,
            "expected an object { … }, found a list [ … ]");
  const MapDecodeError people =
      decodeRefusal([] { LifeBook::read(asBytes(R"({"movers": [], "people": []})")); });
  EXPECT_EQ(people.path, "people");
  EXPECT_EQ(people.message, "isn't a field of life.json (movers, flocks, moving, timelines)");

  std::string padded = "{}";
  padded.append(LifeBook::maxBytes - padded.size(), ' ');
  EXPECT_NO_THROW(LifeBook::read(asBytes(padded)));
  padded.push_back(' ');
  const auto [none, overIssues] = LifeBook::check(asBytes(padded), {}, {});
  EXPECT_FALSE(none.has_value());
  EXPECT_EQ(
      overIssues,
      (std::vector<MapIssue>{MapIssue::error("life.json", "life.json is 4194305 bytes; it may be 4194304")}));

  // Movers, flocks and timelines count towards 512; moving groups do not.
  const std::string mover = R"({"model": "m", "circuit": {"radii": [1, 1], "centre": [0, 0], "period": 5}})";
  const std::string flock = R"({"flock": "gulls", "at": [0, 0], "height": 1, "radius": 5})";
  const std::string timeline = R"({"model": "g", "period": 5, "at": [0, 0], "parts": [{"part": "p"}]})";
  const std::string moving = R"({"model": "c", "pop": {"depth": 1, "period": 1, "hidden": 0}})";
  const auto bookOf = [&](int movers, int flocks, int timelines) {
    return "{\"movers\": " + lifeRepeated(mover, movers) + ", \"flocks\": " + lifeRepeated(flock, flocks) +
           ", \"timelines\": " + lifeRepeated(timeline, timelines) +
           ", \"moving\": " + lifeRepeated(moving, 600) + "}";
  };
  EXPECT_EQ(LifeBook::read(asBytes(bookOf(300, 200, 12))).moving.size(), 600u);
  for (const std::string& text : {bookOf(301, 200, 12), bookOf(300, 200, 13)}) {
    const MapDecodeError error = decodeRefusal([&] { LifeBook::read(asBytes(text)); });
    EXPECT_EQ(error.path, "movers");
    EXPECT_EQ(error.message, "at most 512 movers, flocks and timelines in all");
  }

  // A read fault gives no book and one issue at the fault's path.
  const JSONValue fixture = JSONValue::parse(kLifeFixture);
  const std::string badFlock =
      jsonText(edited(edited(edited(fixture, "flocks.1", flock), "flocks.2", flock), "flocks.2.radius", "0"));
  const auto [noBook, readIssues] = LifeBook::check(asBytes(badFlock), {}, {});
  EXPECT_FALSE(noBook.has_value());
  ASSERT_EQ(readIssues.size(), 1u);
  EXPECT_EQ(readIssues[0].path, "life.json flocks[2].radius");

  // The checker's order: movers (model, routes), flocks, moving, timelines.
  JSONValue linked = edited(fixture, "movers.0.model", R"("base:cow")");
  linked = edited(linked, "movers.0.routes", R"(["a", "b", "a"])");
  linked = edited(linked, "flocks.0.routes", R"(["c"])");
  linked = edited(linked, "moving.0.model", R"("ferry")");
  linked = edited(linked, "moving.1", R"({"model": "barge", "pop": {"depth": 1, "period": 1, "hidden": 0}})");
  linked = edited(linked, "timelines.0.model", R"("lock-gate")");
  linked = edited(linked, "timelines.0.places",
                  R"([{"routes": ["x"], "at": [0, 0]}, {"routes": ["x", "b"], "at": [1, 1]}])");
  const auto [book, issues] = LifeBook::check(asBytes(jsonText(linked)), {"ferry"}, {"b"});
  ASSERT_TRUE(book.has_value());
  const std::string notModel = "” isn't in models/ (or a base model, \"base:<name>\")";
  const std::vector<MapIssue> expected = {
      MapIssue::error("life.json movers[0].routes", "“a” isn't one of the map's routes"),
      MapIssue::error("life.json movers[0].routes", "“a” isn't one of the map's routes"),
      MapIssue::error("life.json flocks[0].routes", "“c” isn't one of the map's routes"),
      MapIssue::error("life.json moving[1].model", "“barge" + notModel),
      MapIssue::error("life.json timelines[0].model", "“lock-gate" + notModel),
      MapIssue::error("life.json timelines[0].places", "“x” isn't one of the map's routes"),
      MapIssue::error("life.json timelines[0].places", "“x” isn't one of the map's routes"),
  };
  EXPECT_EQ(issues, expected);
}

}  // namespace
}  // namespace rivok
