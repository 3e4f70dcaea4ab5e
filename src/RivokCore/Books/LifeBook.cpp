#include "RivokCore/Books/LifeBook.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "RivokCore/Models/BookFrame.hpp"
#include "RivokCore/Models/MapProps.hpp"
#include "RivokCore/Models/ModelMaterials.hpp"
#include "RivokCore/Models/OBJModel.hpp"
#include "RivokCore/Text/Identifiers.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"
#include "RivokPlatform/Random/SplitMix.hpp"

namespace rivok {

namespace {

const std::string kLifeNameRule = "a name is 1–64 of a–z 0–9 - _";

std::string lifeRange(std::string_view key, double lo, double hi) {
  return std::string(key) + " is " + JSONValue::canonicalNumber(lo) + "–" + JSONValue::canonicalNumber(hi);
}

bool lifeInside(double value, double lo, double hi) {
  return std::isfinite(value) && lo <= value && value <= hi;
}

/// A ranged number: required when `defaultValue` is none.
double lifeNumber(JSONFields& fields, std::string_view key, std::optional<double> defaultValue, double lo,
                  double hi) {
  const std::optional<JSONValue> value = fields.value(key);
  if (!value) {
    if (!defaultValue) fields.need(key);
    return *defaultValue;
  }
  const double number = JSONValue::number(*value, fields.at(key));
  if (!lifeInside(number, lo, hi)) throw MapDecodeError(fields.at(key), lifeRange(key, lo, hi));
  return number;
}

/// A ranged number that is none when absent.
std::optional<double> lifeOptNumber(JSONFields& fields, std::string_view key, double lo, double hi) {
  if (!fields.value(key)) return std::nullopt;
  return lifeNumber(fields, key, std::nullopt, lo, hi);
}

std::optional<std::string> lifeName(JSONFields& fields) {
  std::optional<std::string> name = fields.optString("name");
  if (name && !isLowercaseSlug(*name)) throw MapDecodeError(fields.at("name"), kLifeNameRule);
  return name;
}

Double2 lifeMapPoint(const JSONValue& value, std::string_view path) {
  return LifeBook::checkMapPoint(path, JSONValue::point(value, path));
}

LifeBook::Drift lifeDrift(JSONFields& g) {
  LifeBook::Drift drift;
  const Double2 reach = JSONValue::point(g.need("reach"), g.at("reach"));
  if (!lifeInside(reach.x, 0, 50'000) || !lifeInside(reach.y, 0, 50'000)) {
    throw MapDecodeError(g.at("reach"), "reach is 0–50,000 m");
  }
  drift.reach = reach;
  drift.centre = lifeMapPoint(g.need("centre"), g.at("centre"));
  drift.rise = lifeNumber(g, "rise", 0.0, 0, 5000);
  drift.periods = LifeBook::readTriple(g, "periods", std::nullopt, 1, 100'000);
  drift.phases = LifeBook::readTriple(g, "phases", LifeBook::Triple{0, 0, 0}, -1000, 1000);
  if (const std::vector<std::string> unknown = g.unknownKeys(); !unknown.empty()) {
    throw MapDecodeError(g.at(unknown.front()), "isn't a field of drift");
  }
  return drift;
}

LifeBook::Circuit lifeCircuit(JSONFields& g) {
  LifeBook::Circuit circuit;
  const Double2 radii = JSONValue::point(g.need("radii"), g.at("radii"));
  const auto fits = [](double r) { return std::isfinite(r) && r > 0 && r <= 50'000; };
  if (!fits(radii.x) || !fits(radii.y)) throw MapDecodeError(g.at("radii"), "radii are 0–50,000 m");
  circuit.radii = radii;
  circuit.centre = lifeMapPoint(g.need("centre"), g.at("centre"));
  circuit.period = lifeNumber(g, "period", std::nullopt, 1, 100'000);
  circuit.phase = g.number("phase", 0);
  circuit.clockwise = g.boolean("clockwise", true);
  if (const std::vector<std::string> unknown = g.unknownKeys(); !unknown.empty()) {
    throw MapDecodeError(g.at(unknown.front()), "isn't a field of circuit");
  }
  return circuit;
}

LifeBook::Path lifePath(JSONFields& g) {
  LifeBook::Path path;
  path.follow = g.strings("follow");
  for (const std::string& name : path.follow) {
    if (!isLowercaseSlug(name)) throw MapDecodeError(g.at("follow"), "“" + name + "” isn't a path's name");
  }
  path.points = g.optPoints3("points", path.heights);
  const std::size_t n = path.points.size();
  if (!(n == 0 && !path.follow.empty()) && (n < 2 || n > LifeBook::maxPoints)) {
    throw MapDecodeError(g.at("points"), "a path is 2–4000 points (or follows a set piece's paths)");
  }
  path.speed = lifeOptNumber(g, "speed", 0.01, 500);
  if (!path.speed && !g.value("period")) {
    throw MapDecodeError(g.path(), "a path has a speed (m/s) or a period (seconds a lap)");
  }
  path.period = lifeOptNumber(g, "period", 1, 1'000'000);
  if (!path.follow.empty() && !path.speed) {
    throw MapDecodeError(g.path(), "a path that follows a set piece's lines goes at a speed");
  }
  path.closed = g.boolean("closed", true);
  path.smooth = g.boolean("smooth", false);
  if (const std::vector<std::string> unknown = g.unknownKeys(); !unknown.empty()) {
    throw MapDecodeError(g.at(unknown.front()), "isn't a field of path");
  }
  return path;
}

/// Which one of the keys is present; throws `message` at the record's path
/// for none or more than one. All of them count as read.
std::size_t lifeOneOf(JSONFields& fields, std::initializer_list<std::string_view> keys,
                      const std::string& message) {
  std::size_t chosen = keys.size();
  std::size_t present = 0;
  std::size_t index = 0;
  for (std::string_view key : keys) {
    if (fields.value(key)) {
      chosen = index;
      ++present;
    }
    ++index;
  }
  if (present != 1) throw MapDecodeError(fields.path(), message);
  return chosen;
}

void lifeRefuse(const JSONFields& fields, std::string_view message) {
  if (const std::vector<std::string> unknown = fields.unknownKeys(); !unknown.empty()) {
    throw MapDecodeError(fields.at(unknown.front()), std::string(message));
  }
}

// The grazing walk's unit draws: the SplitMix64 output function over the
// seed, the leg and a salt, so no generator state is carried between calls.
constexpr std::uint64_t kGrazeDistanceSalt = 0xD1B54A32D192ED03ULL;
constexpr std::uint64_t kGrazeDirectionSalt = 0xA36A9465A325DA06ULL;
constexpr std::uint64_t kGrazeDelaySalt = 0x751FDE9874B8C709ULL;
constexpr std::uint64_t kGrazeLookSalt = 0x46D528CB464BB40CULL;
constexpr double kGrazePi = 3.14159265358979323846;

double grazeUnit(std::uint64_t seed, std::int64_t leg, std::uint64_t salt) {
  const std::uint64_t z = seed + static_cast<std::uint64_t>(leg) * kSplitMixGamma + salt;
  return static_cast<double>(splitMixFinalise(z) >> 11) * 0x1.0p-53;
}

double grazeClamp(double v) {
  if (v <= 0) return 0;
  if (v > 1) return 1;
  return v;
}

double grazeSmooth(double s) {
  return s * s * (3 - 2 * s);
}

struct GrazeTimes {
  double jitter;
  double mean;
};

GrazeTimes grazeTimes(const LifeBook::Graze& graze) {
  const double w = graze.longestWalk();
  const double j = std::max(0.0, (graze.pause.most - graze.pause.least - w) / 2);
  return {j, graze.pause.least + w + j};
}

}  // namespace

MaterialTint readMaterialTint(const JSONValue& value, std::string_view path) {
  const JSONObject* entries = value.ifObject();
  if (entries == nullptr) throw MapDecodeError(std::string(path), "a tint is { \"material\": \"#rrggbb\" }");
  MaterialTint tint;
  for (const auto& [material, colourValue] : *entries) {
    const std::string at = std::string(path) + "." + material;
    if (!ModelMaterials::isTint(material)) {
      throw MapDecodeError(
          at, "only tint materials (paint, accent, clothes… and those with a -word) take a colour");
    }
    const std::string* text = colourValue.ifString();
    const std::optional<Float3> colour = text != nullptr ? ModelMaterials::colour(*text) : std::nullopt;
    if (!colour) throw MapDecodeError(at, "a colour is \"#rrggbb\"");
    tint.emplace(material, *colour);
  }
  return tint;
}

LifeBook::Height LifeBook::readHeight(const JSONValue& value, std::string_view path) {
  if (const std::optional<double> metres = value.ifNumber()) {
    if (!(std::fabs(*metres) <= 20'000))
      throw MapDecodeError(std::string(path), "a height is within 20,000 m");
    return {Height::At{*metres}};
  }
  JSONFields fields(value, path);
  Height height;
  if (const std::optional<JSONValue> surface = fields.value("surface")) {
    height.value = Height::Surface{JSONValue::number(*surface, fields.at("surface"))};
  } else if (const std::optional<JSONValue> water = fields.value("water")) {
    height.value = Height::Water{JSONValue::number(*water, fields.at("water"))};
  } else if (const std::optional<JSONValue> clear = fields.value("clear")) {
    const double by = JSONValue::number(*clear, fields.at("clear"));
    if (!(by >= 0 && by <= 5000)) throw MapDecodeError(fields.at("clear"), "clear is 0–5000");
    height.value = Height::Clear{by, fields.number("least", -20'000)};
  } else {
    throw MapDecodeError(
        std::string(path),
        "a height is metres, { \"surface\": m } (above the ground or water under it), "
        "{ \"water\": m } (above the water) or { \"clear\": m, \"least\": m } (over the ground)");
  }
  lifeRefuse(fields, "isn't a field of a height (surface, water, clear, least)");
  return height;
}

Double2 LifeBook::checkMapPoint(std::string_view path, Double2 point) {
  const auto fits = [](double v) { return std::isfinite(v) && std::fabs(v) <= 1'000'000; };
  if (!fits(point.x) || !fits(point.y)) {
    throw MapDecodeError(std::string(path), "a point is within 1,000 km of the map's origin");
  }
  return point;
}

std::string LifeBook::readModelRef(JSONFields& fields, std::string_view key) {
  std::string model = JSONValue::string(fields.need(key), fields.at(key));
  if (!MapProps::validRef(model)) {
    throw MapDecodeError(fields.at(key), "a model is its name in models/ (\"ferry\") or \"base:<name>\"");
  }
  return model;
}

std::vector<std::string> LifeBook::readRoutes(JSONFields& fields) {
  std::vector<std::string> routes = fields.strings("routes");
  for (const std::string& id : routes) {
    if (!isLowercaseSlug(id)) throw MapDecodeError(fields.at("routes"), "“" + id + "” isn't a route's id");
  }
  return routes;
}

LifeBook::Triple LifeBook::readTriple(JSONFields& fields, std::string_view key,
                                      std::optional<Triple> defaultValue, double lo, double hi) {
  const std::optional<JSONValue> value = fields.value(key);
  if (!value) {
    if (!defaultValue) throw MapDecodeError(fields.at(key), "is missing");
    return *defaultValue;
  }
  const JSONValue::Array* items = value->ifArray();
  Triple triple{};
  bool fits = items != nullptr && items->size() == 3;
  for (std::size_t i = 0; fits && i < 3; ++i) {
    const std::optional<double> number = (*items)[i].ifNumber();
    fits = number && lifeInside(*number, lo, hi);
    if (fits) triple[i] = *number;
  }
  if (!fits) {
    throw MapDecodeError(fields.at(key), std::string(key) + " is three numbers, each " +
                                             JSONValue::canonicalNumber(lo) + "–" +
                                             JSONValue::canonicalNumber(hi));
  }
  return triple;
}

LifeBook::Mover LifeBook::readMover(const JSONValue& value, std::string_view path) {
  JSONFields fields(value, path);
  Mover mover;
  mover.name = lifeName(fields);
  mover.model = readModelRef(fields, "model");
  const std::size_t kind = lifeOneOf(fields, {"drift", "circuit", "path"},
                                     "a mover has one of \"drift\", \"circuit\" or \"path\"");
  const std::string_view kindKey = kind == 0 ? "drift" : kind == 1 ? "circuit" : "path";
  JSONFields motion(fields.need(kindKey), fields.at(kindKey));
  if (kind == 0) {
    mover.motion = lifeDrift(motion);
  } else if (kind == 1) {
    mover.motion = lifeCircuit(motion);
  } else {
    mover.motion = lifePath(motion);
  }
  const std::optional<JSONValue> tint = fields.value("tint");
  if (tint) mover.tints.push_back(readMaterialTint(*tint, fields.at("tint")));
  if (const std::optional<JSONValue> tints = fields.value("tints")) {
    const std::string tintsPath = fields.at("tints");
    if (tint)
      throw MapDecodeError(tintsPath, "give tint (every copy alike) or tints (each copy in turn), not both");
    mover.tints = JSONValue::list(*tints, tintsPath, readMaterialTint);
    if (mover.tints.empty() || mover.tints.size() > 64) throw MapDecodeError(tintsPath, "1–64 tints");
  }
  mover.scale = lifeNumber(fields, "scale", 1.0, 0.01, 100);
  mover.routes = readRoutes(fields);
  const double count = lifeNumber(fields, "count", 1.0, 1, 64);
  mover.count = static_cast<std::int64_t>(count);  // 1–64, cut towards zero
  if (mover.count >= 2 && !std::holds_alternative<Path>(mover.motion)) {
    throw MapDecodeError(fields.at("count"), "copies are spaced along a path: count is for a path");
  }
  if (const std::optional<JSONValue> height = fields.value("height")) {
    mover.height = readHeight(*height, fields.at("height"));
  }
  mover.spin = lifeOptNumber(fields, "spin", 1, 100'000);
  mover.facing = lifeOptNumber(fields, "facing", -3600, 3600);
  if (const std::optional<JSONValue> bobValue = fields.value("bob")) {
    JSONFields bob(*bobValue, fields.at("bob"));
    Bob b;
    b.height = lifeNumber(bob, "height", std::nullopt, 0, 1000);
    b.period = lifeNumber(bob, "period", std::nullopt, 0.1, 100'000);
    b.phase = bob.number("phase", 0);
    lifeRefuse(bob, "isn't a field of bob (height, period, phase)");
    mover.bob = b;
  }
  if (const std::optional<JSONValue> leanValue = fields.value("lean")) {
    JSONFields lean(*leanValue, fields.at("lean"));
    Lean l;
    l.angle = lifeNumber(lean, "angle", std::nullopt, -90, 90);
    l.sway = lifeNumber(lean, "sway", 0.0, 0, 10);
    lifeRefuse(lean, "isn't a field of lean (angle, sway)");
    mover.lean = l;
  }
  lifeRefuse(fields,
             "isn't a field of a mover (name, model, tint, tints, scale, routes, count, drift, circuit, "
             "path, height, "
             "spin, facing, bob, lean)");
  return mover;
}

LifeBook::Flock LifeBook::readFlock(const JSONValue& value, std::string_view path) {
  JSONFields fields(value, path);
  Flock flock;
  flock.flock = fields.string("flock");
  if (!isLowercaseSlug(flock.flock)) {
    throw MapDecodeError(fields.at("flock"), "a flock is its name in Rivok's flocks.json (\"gulls\")");
  }
  flock.at = lifeMapPoint(fields.need("at"), fields.at("at"));
  flock.height = readHeight(fields.need("height"), fields.at("height"));
  flock.radius = lifeNumber(fields, "radius", std::nullopt, 1, 2000);
  flock.slower = lifeNumber(fields, "slower", 0.0, -1000, 1000);
  flock.phase = fields.number("phase", 0);
  // 0–1,000,000 with the fraction cut off.
  flock.seed = static_cast<std::uint64_t>(lifeNumber(fields, "seed", 0.0, 0, 1'000'000));
  flock.routes = readRoutes(fields);
  flock.name = lifeName(fields);
  lifeRefuse(fields,
             "isn't a field of a flock (flock, at, height, radius, slower, phase, seed, routes, name)");
  return flock;
}

double LifeBook::Graze::longestWalk() const {
  return 2 * radius / pace + kGrazePi / 2;
}

Double2 LifeBook::Graze::spot(std::uint64_t seed, std::int64_t leg) const {
  const double r = radius * std::sqrt(grazeUnit(seed, leg, kGrazeDistanceSalt));
  const double theta = 2 * kGrazePi * grazeUnit(seed, leg, kGrazeDirectionSalt);
  return {r * std::cos(theta), r * std::sin(theta)};
}

double LifeBook::Graze::legStart(std::uint64_t seed, std::int64_t leg) const {
  const GrazeTimes times = grazeTimes(*this);
  return times.mean * static_cast<double>(leg) + times.jitter * grazeUnit(seed, leg, kGrazeDelaySalt);
}

LifeBook::Graze::Pose LifeBook::Graze::pose(double t, std::uint64_t seed) const {
  const GrazeTimes times = grazeTimes(*this);
  // Leg numbers k - 2 to k + 1 must be 64-bit whole numbers; elsewhere the
  // walk answers for t = 0.
  std::optional<std::int64_t> leg =
      std::isfinite(t) ? checkedCast<std::int64_t>(std::floor(t / times.mean)) : std::nullopt;
  constexpr std::int64_t edge = std::int64_t{1} << 62;
  if (!leg || *leg < -edge || *leg > edge) {
    t = 0;
    leg = 0;
  }
  std::int64_t k = *leg;
  if (t < legStart(seed, k)) --k;
  const Double2 a = spot(seed, k - 1);
  const Double2 b = spot(seed, k);
  const Double2 c = spot(seed, k - 2);
  const Double2 d{b.x - a.x, b.y - a.y};
  const double dist = std::hypot(d.x, d.y);
  const double walkTime = dist / pace;
  const Double2 l{a.x - c.x, a.y - c.y};
  const double h0 = l.x * l.x + l.y * l.y > 1e-6 ? std::atan2(-l.x, -l.y) : 0.0;
  const double h1 = dist > 0.001 ? std::atan2(-d.x, -d.y) : h0;
  const double turn = std::atan2(std::sin(h1 - h0), std::cos(h1 - h0));
  const double turnTime = std::fabs(turn) / turnRate;
  const double start = legStart(seed, k);
  const double tau = t - start;
  if (tau < turnTime) {
    const double s = grazeClamp(tau / turnTime);
    return {a.x, a.y, h0 + turn * grazeSmooth(s), 0, true};
  }
  if (tau < turnTime + walkTime) {
    const double s = grazeSmooth(grazeClamp((tau - turnTime) / walkTime));
    return {a.x + d.x * s, a.y + d.y * s, h1, 0, true};
  }
  const double pauseTime = legStart(seed, k + 1) - start - turnTime - walkTime;
  const double sigma = tau - turnTime - walkTime;
  double e =
      grazeSmooth(grazeClamp((sigma - 0.3) / 0.6)) * grazeSmooth(grazeClamp((pauseTime - sigma - 0.3) / 0.6));
  if (pauseTime > 8) {
    const double m = (0.35 + 0.3 * grazeUnit(seed, k, kGrazeLookSalt)) * pauseTime;
    e *= 1 - grazeSmooth(grazeClamp((sigma - (m - 0.9)) / 0.4)) *
                 grazeSmooth(grazeClamp((m + 0.9 - sigma) / 0.4));
  }
  return {b.x, b.y, h1, e * dip * kGrazePi / 180, false};
}

LifeBook::Moving LifeBook::readMoving(const JSONValue& value, std::string_view path) {
  JSONFields fields(value, path);
  Moving moving;
  moving.model = readModelRef(fields, "model");
  const std::size_t kind = lifeOneOf(fields, {"pop", "roll", "graze"},
                                     "moving copies \"pop\", \"roll\" or \"graze\" (one of them)");
  const std::string_view kindKey = kind == 0 ? "pop" : kind == 1 ? "roll" : "graze";
  JSONFields way(fields.need(kindKey), fields.at(kindKey));
  if (kind == 0) {
    Pop pop;
    pop.depth = lifeNumber(way, "depth", std::nullopt, 0, 100);
    pop.period = lifeNumber(way, "period", std::nullopt, 0.5, 10'000);
    pop.hidden = lifeNumber(way, "hidden", std::nullopt, 0, 1);
    lifeRefuse(way, "isn't a field of pop");
    moving.way = pop;
  } else if (kind == 1) {
    Roll roll;
    roll.distance = lifeNumber(way, "distance", std::nullopt, 0, 1000);
    roll.period = lifeNumber(way, "period", std::nullopt, 0.5, 10'000);
    roll.radius = lifeNumber(way, "radius", std::nullopt, 0.01, 100);
    lifeRefuse(way, "isn't a field of roll");
    moving.way = roll;
  } else {
    Graze graze;
    graze.radius = lifeNumber(way, "radius", std::nullopt, 0.1, 100);
    graze.pace = lifeNumber(way, "pace", std::nullopt, 0.05, 10);
    const std::optional<JSONValue> pause = way.value("pause");
    std::optional<double> least;
    std::optional<double> most;
    if (pause) {
      if (const JSONValue::Array* items = pause->ifArray(); items != nullptr && items->size() == 2) {
        least = (*items)[0].ifNumber();
        most = (*items)[1].ifNumber();
      } else {
        least = most = pause->ifNumber();
      }
    }
    if (!least || !most || !(0 <= *least && *least <= *most && *most <= 3600)) {
      throw MapDecodeError(way.at("pause"), "pause is seconds, or [least, most], each 0–3600");
    }
    graze.pause = {*least, *most};
    graze.dip = lifeNumber(way, "dip", 40.0, 0, 90);
    lifeRefuse(way, "isn't a field of graze");
    moving.way = graze;
  }
  lifeRefuse(fields, "isn't a field of moving (model, pop, roll, graze)");
  return moving;
}

LifeBook::Timeline::Place LifeBook::readPlace(const JSONValue& value, std::string_view path) {
  JSONFields fields(value, path);
  Timeline::Place place;
  place.routes = readRoutes(fields);
  place.at = lifeMapPoint(fields.need("at"), fields.at("at"));
  lifeRefuse(fields, "isn't a field of a place (routes, at)");
  return place;
}

LifeBook::Timeline::Key LifeBook::readKey(const JSONValue& value, std::string_view path, double period) {
  const JSONValue::Array* items = value.ifArray();
  std::optional<double> seconds;
  std::optional<double> metres;
  if (items != nullptr && (items->size() == 2 || items->size() == 3)) {
    seconds = (*items)[0].ifNumber();
    metres = (*items)[1].ifNumber();
  }
  if (!seconds || !metres || !lifeInside(*seconds, 0, period) ||
      !lifeInside(*metres, -1'000'000, 1'000'000)) {
    throw MapDecodeError(
        std::string(path),
        "a key is [seconds, metres] or [seconds, metres, \"in\"|\"out\"|\"linear\"], within the period");
  }
  Timeline::Key key{*seconds, *metres, Timeline::Key::Ease::linear};
  if (items->size() == 3) {
    const std::string* text = (*items)[2].ifString();
    const std::optional<Timeline::Key::Ease> ease =
        text != nullptr ? enumFromRaw<Timeline::Key::Ease>(*text) : std::nullopt;
    if (!ease) throw MapDecodeError(std::string(path), "ease is \"in\", \"out\" or \"linear\"");
    key.ease = *ease;
  }
  return key;
}

LifeBook::Timeline::Part LifeBook::readTimelinePart(const JSONValue& value, std::string_view path,
                                                    double period) {
  JSONFields fields(value, path);
  Timeline::Part part;
  const std::optional<std::string> name = fields.optString("part");
  if (!name) fields.need("part");
  if (!ModelNames::isValid(*name))
    throw MapDecodeError(fields.at("part"), "a part is its o name in the model");
  part.part = *name;
  part.with = fields.optString("with");
  part.keys = fields.optList(
      "keys", [period](const JSONValue& item, std::string_view at) { return readKey(item, at, period); });
  for (std::size_t i = 1; i < part.keys.size(); ++i) {
    if (part.keys[i - 1].at > part.keys[i].at)
      throw MapDecodeError(fields.at("keys"), "keys go in order of time");
  }
  part.shown = fields.optList("shown", [period](const JSONValue& item, std::string_view at) {
    const JSONValue::Array* items = item.ifArray();
    std::optional<double> from;
    std::optional<double> to;
    if (items != nullptr && items->size() == 2) {
      from = (*items)[0].ifNumber();
      to = (*items)[1].ifNumber();
    }
    if (!from || !to || !(0 <= *from && *from < *to && *to <= period)) {
      throw MapDecodeError(std::string(at), "a span is [from, to] seconds, within the period");
    }
    return Double2{*from, *to};
  });
  part.hideAbove = lifeOptNumber(fields, "hideAbove", 0, 1'000'000);
  if (const std::optional<JSONValue> flicker = fields.value("flicker")) {
    const JSONValue::Array* items = flicker->ifArray();
    std::optional<double> size;
    std::optional<double> by;
    if (items != nullptr && items->size() == 2) {
      size = (*items)[0].ifNumber();
      by = (*items)[1].ifNumber();
    }
    if (!size || !by || !(*size > 0 && *size <= 10 && *by >= 0 && *by <= *size)) {
      throw MapDecodeError(fields.at("flicker"), "flicker is [size, by]: by up to size");
    }
    part.flicker = Double2{*size, *by};
  }
  if (const std::optional<JSONValue> stretch = fields.value("stretch")) {
    const JSONValue::Array* items = stretch->ifArray();
    std::optional<double> above;
    std::optional<double> by;
    if (items != nullptr && items->size() == 2) {
      above = (*items)[0].ifNumber();
      by = (*items)[1].ifNumber();
    }
    if (!above || !by || !(*by > 0 && *by <= 100)) {
      throw MapDecodeError(fields.at("stretch"), "stretch is [above metres, times as long]");
    }
    part.stretch = Timeline::Stretch{*above, *by};
  }
  part.additive = fields.boolean("additive", false);
  lifeRefuse(
      fields,
      "isn't a field of a timeline's part (part, with, keys, shown, hideAbove, flicker, stretch, additive)");
  return part;
}

LifeBook::Timeline::Effect LifeBook::readEffect(const JSONValue& value, std::string_view path,
                                                const std::set<std::string>& parts) {
  JSONFields fields(value, path);
  Timeline::Effect effect;
  effect.kind = fields.string("kind");
  if (effect.kind != "dust") throw MapDecodeError(fields.at("kind"), "the effects are: dust");
  const std::optional<std::string> colourText = fields.optString("color");
  const std::optional<Float3> colour = colourText ? ModelMaterials::colour(*colourText) : std::nullopt;
  if (!colour) throw MapDecodeError(fields.at("color"), "a colour is \"#rrggbb\"");
  effect.colour = *colour;
  effect.with = fields.optString("with");
  if (const std::optional<JSONValue> below = fields.value("below")) {
    effect.below = JSONValue::number(*below, fields.at("below"));
  }
  effect.opacity = lifeNumber(fields, "opacity", 1.0, 0, 1);
  effect.radius = lifeNumber(fields, "radius", std::nullopt, 0.1, 1000);
  effect.rate = lifeNumber(fields, "rate", std::nullopt, 0, 2000);
  effect.size = lifeNumber(fields, "size", std::nullopt, 0.01, 100);
  effect.life = lifeNumber(fields, "life", std::nullopt, 0.1, 60);
  effect.speed = lifeNumber(fields, "speed", std::nullopt, 0, 500);
  if (effect.with && !parts.contains(*effect.with)) {
    throw MapDecodeError(fields.at("with"), "“" + *effect.with + "” isn't one of the timeline's parts");
  }
  lifeRefuse(
      fields,
      "isn't a field of an effect (kind, with, below, color, opacity, radius, rate, size, life, speed)");
  return effect;
}

LifeBook::Timeline LifeBook::readTimeline(const JSONValue& value, std::string_view path) {
  JSONFields fields(value, path);
  Timeline timeline;
  timeline.model = readModelRef(fields, "model");
  timeline.period = lifeNumber(fields, "period", std::nullopt, 1, 1'000'000);
  if (const std::optional<JSONValue> at = fields.value("at")) {
    timeline.places.push_back({{}, lifeMapPoint(*at, fields.at("at"))});
  }
  for (Timeline::Place& place : fields.optList("places", readPlace))
    timeline.places.push_back(std::move(place));
  if (timeline.places.empty()) {
    throw MapDecodeError(std::string(path), "a timeline stands \"at\" a spot, or in \"places\" by route");
  }
  const double period = timeline.period;
  timeline.parts = fields.list("parts", [period](const JSONValue& item, std::string_view at) {
    return readTimelinePart(item, at, period);
  });
  if (timeline.parts.empty() || timeline.parts.size() > 16)
    throw MapDecodeError(fields.at("parts"), "1–16 parts");
  for (std::size_t i = 0; i < timeline.parts.size(); ++i) {
    const std::optional<std::string>& with = timeline.parts[i].with;
    if (!with) continue;
    bool earlier = false;
    for (std::size_t j = 0; j < i; ++j) earlier = earlier || timeline.parts[j].part == *with;
    if (!earlier) {
      throw MapDecodeError(JSONValue::elementPath(fields.at("parts"), i) + ".with",
                           "“" + *with + "” isn't one of the parts before it");
    }
  }
  timeline.yaw = lifeNumber(fields, "yaw", 0.0, -3600, 3600);
  timeline.name = lifeName(fields);
  if (const std::optional<JSONValue> moments = fields.value("moments")) {
    const JSONObject* entries = moments->ifObject();
    if (entries == nullptr || entries->size() > 32) {
      throw MapDecodeError(fields.at("moments"), "moments are { \"name\": seconds }, at most 32");
    }
    for (const auto& [name, seconds] : *entries) {
      const std::optional<double> number = seconds.ifNumber();
      if (!isLowercaseSlug(name) || !number || !(0 <= *number && *number <= period)) {
        throw MapDecodeError(fields.at("moments") + "." + name,
                             "a moment is a name and its seconds into the cycle");
      }
      timeline.moments.emplace(name, *number);
    }
  }
  if (const std::optional<JSONValue> start = fields.value("start")) {
    const std::string* text = start->ifString();
    if (text == nullptr || *text != "clock") {
      JSONFields near(*start, fields.at("start"));
      timeline.start = Timeline::Near{lifeNumber(near, "near", std::nullopt, 1, 50'000)};
      lifeRefuse(near, "isn't a field of start (near)");
    }
  }
  std::set<std::string> partNames;
  for (const Timeline::Part& part : timeline.parts) partNames.insert(part.part);
  timeline.effects = fields.optList("effects", [&partNames](const JSONValue& item, std::string_view at) {
    return readEffect(item, at, partNames);
  });
  if (timeline.effects.size() > 8) throw MapDecodeError(fields.at("effects"), "at most 8 effects");
  lifeRefuse(
      fields,
      "isn't a field of a timeline (name, model, at, places, yaw, period, start, parts, effects, moments)");
  return timeline;
}

std::optional<Double2> LifeBook::Timeline::place(std::string_view route) const {
  for (const Place& place : places) {
    for (const std::string& id : place.routes) {
      if (id == route) return place.at;
    }
  }
  for (const Place& place : places) {
    if (place.routes.empty()) return place.at;
  }
  return std::nullopt;
}

double LifeBook::Timeline::lift(const std::vector<Key>& keys, double t) {
  if (keys.empty()) return 0;
  if (t < keys.front().at) return keys.front().lift;
  for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
    const Key& from = keys[i];
    const Key& to = keys[i + 1];
    if (!(from.at <= t && t < to.at)) continue;
    const double g = (t - from.at) / (to.at - from.at);
    double shaped = g;
    if (to.ease == Key::Ease::in) shaped = g * g;
    if (to.ease == Key::Ease::out) shaped = 1 - (1 - g) * (1 - g) * (1 - g);
    return from.lift + (to.lift - from.lift) * shaped;
  }
  return keys.back().lift;
}

bool LifeBook::Timeline::within(const std::vector<Double2>& spans, double t) {
  if (spans.empty()) return true;
  for (const Double2& span : spans) {
    if (span.x <= t && t < span.y) return true;
  }
  return false;
}

LifeBook LifeBook::read(ByteView bytes) {
  const JSONValue root =
      BookFrame::tree(bytes, fileName, maxBytes, {.depth = 10, .values = 400'000, .stringBytes = 256});
  JSONFields fields(root, "");
  LifeBook book;
  book.movers = fields.optList("movers", readMover);
  book.flocks = fields.optList("flocks", readFlock);
  book.moving = fields.optList("moving", readMoving);
  book.timelines = fields.optList("timelines", readTimeline);
  lifeRefuse(fields, "isn't a field of life.json (movers, flocks, moving, timelines)");
  if (book.movers.size() + book.flocks.size() + book.timelines.size() > maxMovers) {
    throw MapDecodeError("movers", "at most 512 movers, flocks and timelines in all");
  }
  return book;
}

std::pair<std::optional<LifeBook>, std::vector<MapIssue>> LifeBook::check(
    ByteView bytes, const std::set<std::string>& models, const std::set<std::string>& routes) {
  auto result = BookFrame::check(fileName, [bytes] { return read(bytes); });
  if (!result.first) return result;
  const LifeBook& book = *result.first;
  std::vector<MapIssue>& issues = result.second;
  const auto model = [&](const std::string& ref, const std::string& path) {
    if (ref.find(':') != std::string::npos || models.contains(ref)) return;
    issues.push_back(MapIssue::error("life.json " + path,
                                     "“" + ref + "” isn't in models/ (or a base model, \"base:<name>\")"));
  };
  const auto route = [&](const std::vector<std::string>& ids, const std::string& path) {
    for (const std::string& id : ids) {
      if (!routes.contains(id))
        issues.push_back(MapIssue::error("life.json " + path, "“" + id + "” isn't one of the map's routes"));
    }
  };
  for (std::size_t i = 0; i < book.movers.size(); ++i) {
    const std::string at = JSONValue::elementPath("movers", i);
    model(book.movers[i].model, at + ".model");
    route(book.movers[i].routes, at + ".routes");
  }
  for (std::size_t i = 0; i < book.flocks.size(); ++i) {
    route(book.flocks[i].routes, JSONValue::elementPath("flocks", i) + ".routes");
  }
  for (std::size_t i = 0; i < book.moving.size(); ++i) {
    model(book.moving[i].model, JSONValue::elementPath("moving", i) + ".model");
  }
  for (std::size_t i = 0; i < book.timelines.size(); ++i) {
    const std::string at = JSONValue::elementPath("timelines", i);
    model(book.timelines[i].model, at + ".model");
    for (const Timeline::Place& place : book.timelines[i].places) route(place.routes, at + ".places");
  }
  return result;
}

}  // namespace rivok
