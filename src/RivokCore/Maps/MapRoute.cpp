#include "RivokCore/Maps/MapRoute.hpp"

#include <utility>

#include "RivokCore/Maps/MapFile.hpp"
#include "RivokCore/Maps/MapNetwork.hpp"
#include "RivokCore/Maps/ThemeReaders.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"

namespace rivok {

namespace {

// Element readers for JSONFields::list, which hands each element its path.
template <class Record>
auto recordReader(std::vector<MapIssue>& warnings) {
  return [&warnings](const JSONValue& value, std::string_view path) {
    return Record::read(value, path, warnings);
  };
}

template <class Record>
std::vector<JSONValue> recordsJSON(const std::vector<Record>& records) {
  std::vector<JSONValue> items;
  items.reserve(records.size());
  for (const Record& record : records) {
    items.push_back(record.json());
  }
  return items;
}

JSONValue arrayOf(std::vector<JSONValue> items) {
  return JSONValue::fromArray(std::move(items));
}

void setTexts(JSONObjectBuilder& object, std::string key, const std::vector<std::string>& texts) {
  if (!texts.empty()) {
    object.set(std::move(key), JSONValue::strs(texts));
  }
}

void setFlag(JSONObjectBuilder& object, std::string key, bool value, bool defaultValue) {
  if (value != defaultValue) {
    object.set(std::move(key), JSONValue::fromBool(value));
  }
}

}  // namespace

// MARK: Leg

MapLeg MapLeg::read(const JSONValue& value, std::string_view path, std::vector<MapIssue>& warnings) {
  JSONFields fields(value, path);
  MapLeg leg;
  leg.length = fields.number("length");
  leg.grade = fields.number("grade");
  leg.name = fields.optString("name");
  leg.kind = fields.optString("kind").value_or("road");
  MapFile::unknown(fields, warnings);
  return leg;
}

JSONValue MapLeg::json() const {
  JSONObjectBuilder object;
  object.set("length", JSONValue::num(length));
  object.set("grade", JSONValue::num(grade));
  object.set("name", name);
  if (kind != "road") {
    object.set("kind", JSONValue::fromString(kind));
  }
  return object.value();
}

// MARK: Fork

MapFork MapFork::read(const JSONValue& value, std::string_view path, std::vector<MapIssue>& warnings) {
  JSONFields fields(value, path);
  MapFork fork;
  fork.start = fields.number("start");
  fork.end = fields.number("end");
  fork.points = fields.optPoints("points");
  fork.legs = fields.list("legs", recordReader<MapLeg>(warnings));
  fork.name = fields.optString("name");
  fork.nodes = fields.strings("nodes");
  MapFile::unknown(fields, warnings);
  return fork;
}

JSONValue MapFork::json() const {
  JSONObjectBuilder object;
  object.set("start", JSONValue::num(start));
  object.set("end", JSONValue::num(end));
  if (!points.empty()) {
    object.set("points", JSONValue::pts(points));
  }
  object.set("legs", arrayOf(recordsJSON(legs)));
  object.set("name", name);
  setTexts(object, "nodes", nodes);
  return object.value();
}

// MARK: Wind

MapWind MapWind::read(const JSONValue& value, std::string_view path, std::vector<MapIssue>& warnings) {
  JSONFields fields(value, path);
  MapWind wind;
  wind.start = fields.number("start");
  wind.end = fields.number("end");
  wind.speed = fields.number("speed");
  wind.from = fields.number("from");
  MapFile::unknown(fields, warnings);
  return wind;
}

JSONValue MapWind::json() const {
  JSONObjectBuilder object;
  object.set("start", JSONValue::num(start));
  object.set("end", JSONValue::num(end));
  object.set("speed", JSONValue::num(speed));
  object.set("from", JSONValue::num(from));
  return object.value();
}

// MARK: Street

MapStreet MapStreet::read(const JSONValue& value, std::string_view path, std::vector<MapIssue>& warnings) {
  JSONFields fields(value, path);
  MapStreet street;
  street.start = fields.number("start");
  street.name = fields.string("name");
  MapFile::unknown(fields, warnings);
  return street;
}

JSONValue MapStreet::json() const {
  JSONObjectBuilder object;
  object.set("start", JSONValue::num(start));
  object.set("name", JSONValue::fromString(name));
  return object.value();
}

// MARK: Route

MapRoute MapRoute::read(const JSONValue& value, std::string_view path, std::vector<MapIssue>& warnings) {
  JSONFields fields(value, path);
  MapRoute route;
  route.id = fields.string("id");
  route.index = fields.optInteger("index");
  route.name = fields.string("name");
  route.blurb = fields.optString("blurb").value_or("");
  route.scenery = fields.strings("scenery");
  route.suits = fields.strings("suits");
  route.multiplayer = fields.boolean("multiplayer", false);
  route.racing = fields.boolean("racing", true);
  route.labels = fields.boolean("labels", false);
  route.time = readTimesOfDay(fields, "time");
  route.weather = readWeathers(fields, "weather");
  route.points = fields.points("points");
  route.startAt = fields.number("startAt", 0);
  route.startHeight = fields.number("startHeight", 0);
  route.legs = fields.list("legs", recordReader<MapLeg>(warnings));
  route.forks = fields.optList("forks", recordReader<MapFork>(warnings));
  route.wind = fields.optList("wind", recordReader<MapWind>(warnings));
  route.streets = fields.optList("streets", recordReader<MapStreet>(warnings));
  route.nodes = fields.strings("nodes");
  if (const std::optional<JSONValue> box = fields.value("box")) {
    route.box = MapFile::readBox(*box, fields.at("box"), warnings);
  }
  route.city = fields.optString("city");
  MapFile::unknown(fields, warnings);
  return route;
}

JSONValue MapRoute::json() const {
  JSONObjectBuilder object;
  object.set("id", JSONValue::fromString(id));
  if (index) {
    // Read as a whole number of magnitude at most 2^53, so exact as a double.
    object.set("index", JSONValue::num(static_cast<double>(*index)));
  }
  object.set("name", JSONValue::fromString(name));
  if (!blurb.empty()) {
    object.set("blurb", JSONValue::fromString(blurb));
  }
  setTexts(object, "scenery", scenery);
  setTexts(object, "suits", suits);
  setFlag(object, "multiplayer", multiplayer, false);
  setFlag(object, "racing", racing, true);
  setFlag(object, "labels", labels, false);
  if (auto times = timesOfDayJSON(time)) {
    object.set("time", std::move(*times));
  }
  if (auto weathers = weathersJSON(weather)) {
    object.set("weather", std::move(*weathers));
  }
  object.set("points", JSONValue::pts(points));
  object.set("startAt", startAt, 0);
  object.set("startHeight", startHeight, 0);
  object.set("legs", arrayOf(recordsJSON(legs)));
  object.setList("forks", recordsJSON(forks));
  object.setList("wind", recordsJSON(wind));
  object.setList("streets", recordsJSON(streets));
  setTexts(object, "nodes", nodes);
  if (box) {
    object.set("box", MapFile::boxJSON(*box));
  }
  object.set("city", city);
  return object.value();
}

}  // namespace rivok

std::size_t std::hash<rivok::MapLeg>::operator()(const rivok::MapLeg& leg) const noexcept {
  return rivok::hashFields<4>(leg);
}

std::size_t std::hash<rivok::MapFork>::operator()(const rivok::MapFork& fork) const noexcept {
  return rivok::hashFields<6>(fork);
}

std::size_t std::hash<rivok::MapWind>::operator()(const rivok::MapWind& wind) const noexcept {
  return rivok::hashFields<4>(wind);
}

std::size_t std::hash<rivok::MapStreet>::operator()(const rivok::MapStreet& street) const noexcept {
  return rivok::hashFields<2>(street);
}

std::size_t std::hash<rivok::MapRoute>::operator()(const rivok::MapRoute& route) const noexcept {
  return rivok::hashFields<21>(route);
}
