#include "RivokCore/Maps/ThemeZone.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "RivokCore/Maps/MapTheme.hpp"
#include "RivokCore/Maps/ThemeReaders.hpp"
#include "RivokCore/Vocabulary/Atmosphere.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"
#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok {

namespace {

// s − start folded forward round the lap into [0, lap).
double zoneOffset(double s, double start, double lap) {
  double f = std::fmod(s - start, lap);
  if (f < 0) f += lap;
  return f;
}

// The zone's length in metres on a lap.
double zoneMetres(const ThemeZone& zone, double lap) {
  const double start = lap * zone.from;
  const double end = lap * zone.to;
  return start <= end ? end - start : lap + end - start;
}

double smoothEdge(double inside, double blend) {
  const double g = std::clamp(inside / blend + 0.5, 0.0, 1.0);
  return g * g * (3 - 2 * g);
}

template <class E>
E readThemeChoice(JSONFields& fields, std::string_view key, E fallback, std::string_view hint) {
  const auto text = fields.optString(key);
  if (!text) return fallback;
  if (const auto value = enumFromRaw<E>(*text)) return *value;
  throw MapDecodeError(fields.at(key), "\u201C" + *text + "\u201D isn't " + std::string(hint));
}

std::string joinedRoutes(const std::set<std::string>& routes) {
  std::string out;
  for (const std::string& route : routes) {
    if (!out.empty()) out += ", ";
    out += route;
  }
  return out;
}

// Each route may have at most two zones that give the ground or the water,
// and at most three different roads among its zones.
void checkZoneRoutes(const std::vector<ThemeZone>& zones) {
  std::set<std::string> routes;
  for (const ThemeZone& zone : zones) routes.insert(zone.route);
  for (const std::string& route : routes) {
    std::size_t placing = 0;
    std::vector<ThemeSurface> roads;
    for (const ThemeZone& zone : zones) {
      if (zone.route != route) continue;
      if (zone.placesGround()) ++placing;
      if (zone.placesRoad() && std::find(roads.begin(), roads.end(), zone.look->road) == roads.end()) {
        roads.push_back(zone.look->road);
      }
    }
    if (placing > MapTheme::maxPlacingZones) {
      throw MapDecodeError("zones", formatInteger(placing) + " zones on " + route +
                                        " give the ground or the water; at most 2 a route");
    }
    if (roads.size() > MapTheme::maxRoadZones) {
      throw MapDecodeError("zones",
                           "the zones on " + route + " give " + formatInteger(roads.size()) +
                               " different roads; at most 3 a route (zones giving the same road share it)");
    }
  }
}

}  // namespace

const MapTheme& ThemeZone::defaultLook() {
  static const MapTheme look{};
  return look;
}

double ThemeZone::span() const {
  if (from == 0 && to == 1) return 1;
  return from <= to ? to - from : to + 1 - from;
}

bool ThemeZone::coversWholeLap() const {
  return (from == 0 && to == 1) || span() >= 1;
}

bool ThemeZone::placesGround() const {
  const ThemeWater& water = look->water;
  return look->ground != ThemeSurface{} || water.color || water.glow || water.flow;
}

bool ThemeZone::placesRoad() const {
  return look->road != ThemeSurface{};
}

double ThemeZone::weight(double s, double lap) const {
  if (lap <= 0) return 0;
  if (coversWholeLap()) return 1;
  const double c = zoneMetres(*this, lap);
  double f = zoneOffset(s, lap * from, lap);
  // Outside the zone, measure to the nearer edge round the lap.
  if (f > c + (lap - c) * 0.5) f -= lap;
  const double fromEnd = c - f;
  if (blend > 0) return smoothEdge(fromEnd, blend) * smoothEdge(f, blend);
  return fromEnd >= 0 && f >= 0 ? 1 : 0;
}

bool ThemeZone::contains(double s, double lap) const {
  if (lap <= 0) return false;
  if (coversWholeLap()) return true;
  return zoneOffset(s, lap * from, lap) < zoneMetres(*this, lap);
}

void ThemeZone::apply(Atmosphere& atmosphere) const {
  if (indoors) indoors->apply(atmosphere, look->fog);
  look->apply(atmosphere);
}

bool ThemeZone::operator==(const ThemeZone& other) const {
  return route == other.route && from == other.from && to == other.to && blend == other.blend &&
         look == other.look && indoors == other.indoors && gate == other.gate;
}

ThemeIndoors ThemeIndoors::read(JSONFields& fields) {
  ThemeIndoors hall;
  hall.light = optColour(fields, "light").value_or(hall.light);
  hall.strength = optNumber(fields, "strength", 0, 2).value_or(hall.strength);
  hall.lamps = optColour(fields, "lamps");
  hall.ceiling = optNumber(fields, "ceiling", 2.5, 40).value_or(hall.ceiling);
  hall.width = optNumber(fields, "width", 4, 100).value_or(hall.width);
  hall.clear = optNumber(fields, "clear", 0, 200).value_or(hall.clear);
  return hall;
}

void ThemeIndoors::apply(Atmosphere& a, const ThemeFog& fog) const {
  const Float3 hall = Atmosphere::lin(light) * static_cast<float>(strength);
  const bool alreadyIndoors =
      a.night >= 0.999f && std::max({a.sunColor.x, a.sunColor.y, a.sunColor.z}) == 0 && a.stars == 0;
  Float3 fogColour = hall * 0.06f;
  if (fog.color) {
    fogColour = Atmosphere::lin(*fog.color);
  } else if (alreadyIndoors) {
    fogColour = a.fogColor.value_or(a.horizon);
  }
  a.zenith = a.horizon = a.ground = a.cloudLit = a.cloudDark = fogColour;
  a.fogColor = fogColour;
  a.glow = a.sunColor = a.disc = Float3{};
  a.discRadius = a.stars = a.clouds = a.aurora = a.wet = a.rain = a.disc2Radius = a.dust = a.shadowBake = 0;
  a.lightning = false;
  a.night = 1;
  a.ambSky = hall;
  a.ambGround = hall * 0.7f;
  a.lampColor = Atmosphere::lin(lamps.value_or(0xFFE6C4)) * 2.0f;
  a.headlight = std::clamp(a.headlight, 0.5f, 0.8f);
  // A hall inside a hall keeps the fog it had unless this one sets a distance.
  if (!alreadyIndoors || fog.near || fog.far) {
    const double far = fog.far.value_or(160);
    const double near = fog.near.value_or(0);
    a.fogNear = static_cast<float>(near);
    a.fogDensity = static_cast<float>(3.0 / std::max(far - near, 10.0));
  }
  a.fogFalloff = 0.0002f;
  a.fogMax = 0.985f;
  a.bloomThreshold = 0.85f;
  a.bloomIntensity = 0.9f;
}

ThemeGate ThemeGate::read(JSONFields& fields) {
  ThemeGate gate;
  gate.at = readThemeChoice(fields, "at", gate.at, "start, end or both");
  gate.look = readThemeChoice(fields, "look", gate.look, "haze or grid");
  gate.color = optColour(fields, "color").value_or(gate.color);
  gate.accent = optColour(fields, "accent").value_or(gate.accent);
  gate.radius = optNumber(fields, "radius", 3, 12).value_or(gate.radius);
  gate.flash = optNumber(fields, "flash", 0, 1).value_or(gate.flash);
  return gate;
}

void MapTheme::readZones(JSONFields& fields, MapTheme& theme, const std::set<std::string>& textures,
                         const std::optional<std::set<std::string>>& routes, std::vector<MapIssue>& issues) {
  const std::optional<JSONValue> value = fields.value("zones");
  if (!value) return;
  const JSONValue::Array& items = JSONValue::array(*value, fields.at("zones"));
  if (items.size() > maxZones) {
    throw MapDecodeError("zones", "at most 32 zones; this has " + formatInteger(items.size()));
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    JSONFields zoneFields(items[i], JSONValue::elementPath("zones", i));
    Zone zone;
    zone.route = JSONValue::string(zoneFields.need("route"), zoneFields.at("route"));
    if (routes && !routes->contains(zone.route)) {
      throw MapDecodeError(
          zoneFields.at("route"),
          "\u201C" + zone.route + "\u201D isn't one of the map's routes (" + joinedRoutes(*routes) + ")");
    }
    zone.from = zoneFields.number("from", 0);
    zone.to = zoneFields.number("to", 1);
    if (!(zone.from >= 0 && zone.from <= 1 && zone.to >= 0 && zone.to <= 1)) {
      throw MapDecodeError(zoneFields.at("from"), "from and to are fractions of the lap, 0\u20131");
    }
    if (zone.from == zone.to) {
      throw MapDecodeError(zoneFields.at("to"), "a zone from " + formatFull(zone.from) + " to " +
                                                    formatFull(zone.to) +
                                                    " is empty (0 to 1 is the whole lap)");
    }
    zone.blend = optNumber(zoneFields, "blend", 0, 2000).value_or(zone.blend);
    readLook(zoneFields, *zone.look, textures, issues);
    readThemeSection(zoneFields, "indoors", issues,
                     [&](JSONFields& f, std::vector<MapIssue>&) { zone.indoors = Indoors::read(f); });
    readThemeSection(zoneFields, "gate", issues,
                     [&](JSONFields& f, std::vector<MapIssue>&) { zone.gate = Gate::read(f); });
    if (zone.gate && zone.coversWholeLap()) {
      throw MapDecodeError(zoneFields.at("gate"),
                           "a zone round the whole lap has no edge to stand a gate at");
    }
    warnThemeUnread(zoneFields, themeUnknownKey, issues);
    theme.zones.push_back(std::move(zone));
  }
  checkZoneRoutes(theme.zones);
}

}  // namespace rivok
