#include "RivokCore/Books/LandmarkBook.hpp"

#include <cmath>
#include <utility>

#include "RivokCore/Models/ModelVary.hpp"
#include "RivokCore/Models/BookFrame.hpp"
#include "RivokCore/Models/MapProps.hpp"
#include "RivokCore/Text/Identifiers.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"

namespace rivok {

namespace {

const char* const kLandmarkModelRule = "a model is its name, or \"library:name\"";
constexpr std::size_t kLandmarkListMost = 64;

/// 1–64 bytes of ASCII letters of either case, digits and "-".
bool isLandmarkKind(std::string_view kind) {
  if (kind.empty() || kind.size() > 64) return false;
  for (const char c : kind) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && !(c >= '0' && c <= '9') && c != '-') return false;
  }
  return true;
}

/// A number or a list of 1–64 numbers; none when absent.
std::optional<std::vector<double>> landmarkSeries(JSONFields& fields, std::string_view key) {
  const std::optional<JSONValue> value = fields.value(key);
  if (!value) return std::nullopt;
  if (const std::optional<double> single = value->ifNumber()) return std::vector<double>{*single};
  std::vector<double> numbers = JSONValue::list(*value, fields.at(key), JSONValue::number);
  if (numbers.empty() || numbers.size() > kLandmarkListMost)
    throw MapDecodeError(fields.at(key), "1–64 numbers");
  return numbers;
}

bool landmarkAllWithin(const std::vector<double>& numbers, double lo, double hi) {
  for (const double n : numbers) {
    if (!(n >= lo && n <= hi)) return false;
  }
  return true;
}

/// Exactly two numbers when present, else the default.
Double2 landmarkPair(JSONFields& fields, std::string_view key, Double2 defaultValue) {
  const std::optional<JSONValue> value = fields.value(key);
  if (!value) return defaultValue;
  const std::vector<double> n = readNumberList(*value, fields.at(key), 2);
  return {n[0], n[1]};
}

std::array<double, 4> landmarkBox(const JSONValue& value, std::string_view path) {
  const std::vector<double> n = readNumberList(value, path, 4);
  if (!(n[2] >= 0 && n[3] >= 0)) throw MapDecodeError(std::string(path), "half extents are 0 or more");
  return {n[0], n[1], n[2], n[3]};
}

std::string landmarkPlacingList() {
  std::string list;
  for (const LandmarkBook::Placing placing : allCases<LandmarkBook::Placing>()) {
    if (!list.empty()) list += ", ";
    list += rawValue(placing);
  }
  return list;
}

}  // namespace

double LandmarkBook::Turn::period(std::size_t i) const {
  return periods.empty() ? 0 : periods[i % periods.size()];
}

double LandmarkBook::Turn::phase(std::size_t i) const {
  return phases.empty() ? 0 : phases[i % phases.size()];
}

LandmarkBook::LandmarkBook(std::map<std::string, Landmark> landmarks, std::vector<std::string> boats)
    : landmarks(std::move(landmarks)), boats(std::move(boats)) {}

LandmarkBook::Turn LandmarkBook::readTurn(const JSONValue& value, std::string_view path) {
  JSONFields fields(value, path);
  Turn turn;
  const std::optional<std::vector<double>> periods = landmarkSeries(fields, "period");
  if (!periods || !landmarkAllWithin(*periods, 0.5, 86'400)) {
    throw MapDecodeError(fields.at("period"), "period is seconds a turn, 0.5–86,400 (or a list of them)");
  }
  turn.periods = *periods;
  turn.phases = landmarkSeries(fields, "phase").value_or(std::vector<double>{});
  if (!landmarkAllWithin(turn.phases, 0, 1)) throw MapDecodeError(fields.at("phase"), "phase is 0–1");
  const std::string axis = fields.optString("axis").value_or("z");
  if (axis != "z" && axis != "y") {
    throw MapDecodeError(fields.at("axis"), "axis is z (the way it faces) or y (upright)");
  }
  turn.vertical = axis == "y";
  turn.direction = fields.number("direction", 1);
  if (turn.direction != 1 && turn.direction != -1) {
    throw MapDecodeError(fields.at("direction"), "direction is 1 or -1");
  }
  turn.facing = fields.number("facing", 0);
  if (!(std::fabs(turn.facing) <= 360))
    throw MapDecodeError(fields.at("facing"), "facing is degrees, -360–360");
  BookFrame::refuseUnknownKeys(fields, "a turn", {"period", "phase", "axis", "direction", "facing"});
  return turn;
}

LandmarkBook::Landmark LandmarkBook::readLandmark(const JSONValue& value, std::string_view kind) {
  const std::string path = "landmarks." + std::string(kind);
  if (!isLandmarkKind(kind)) throw MapDecodeError(path, "a kind is 1–64 letters, digits and hyphens");
  JSONFields fields(value, path);
  Landmark landmark;
  landmark.model = fields.optString("model");
  landmark.herd = fields.optString("herd");
  if (landmark.model && !MapProps::validRef(*landmark.model)) {
    throw MapDecodeError(fields.at("model"), kLandmarkModelRule);
  }
  if (landmark.herd && !isLowercaseSlug(*landmark.herd)) {
    throw MapDecodeError(fields.at("herd"), "a herd is the base's herd's name");
  }
  if (!landmark.model && !landmark.herd)
    throw MapDecodeError(fields.at("model"), "a landmark is a model (or a herd)");

  // Parts and routes are taken in ascending key order, so one file always
  // reports the same fault.
  if (const std::optional<JSONValue> turn = fields.value("turn")) {
    const JSONObject* parts = turn->ifObject();
    if (parts == nullptr) {
      throw MapDecodeError(fields.at("turn"), "turn is { \"part\": { \"period\": seconds } }");
    }
    for (const auto& [part, turnValue] : *parts) {
      landmark.turn.emplace(part, readTurn(turnValue, fields.at("turn") + "." + part));
    }
  }
  if (const std::optional<JSONValue> fitted = fields.value("fitted")) {
    const JSONObject* routes = fitted->ifObject();
    if (routes == nullptr)
      throw MapDecodeError(fields.at("fitted"), "fitted is { \"route\": [\"model\", …] }");
    for (const auto& [route, list] : *routes) {
      const std::string at = fields.at("fitted") + "." + route;
      std::vector<std::string> models = JSONValue::list(list, at, JSONValue::string);
      bool fits = isLowercaseSlug(route) && !models.empty() && models.size() <= kLandmarkListMost;
      for (const std::string& model : models) fits = fits && MapProps::validRef(model);
      if (!fits) throw MapDecodeError(at, "a route's id and 1–64 models");
      landmark.fitted.emplace(route, std::move(models));
    }
  }
  landmark.table = fields.optString("table");
  if (landmark.table && !MapProps::validRef(*landmark.table)) {
    throw MapDecodeError(fields.at("table"), kLandmarkModelRule);
  }
  landmark.footprint = fields.optList("footprint", landmarkBox);
  if (const std::optional<std::string> place = fields.optString("place")) {
    const std::optional<Placing> placing = enumFromRaw<Placing>(*place);
    if (!placing) throw MapDecodeError(fields.at("place"), "place is one of " + landmarkPlacingList());
    landmark.place = *placing;
  }
  landmark.from = fields.optString("from");
  landmark.gap = fields.number("gap", 0);
  landmark.side = landmarkPair(fields, "side", {1, 0});
  landmark.building = fields.optString("building");
  landmark.margin = landmarkPair(fields, "margin", {2.5, 6});
  landmark.shift = fields.number("shift", 4);
  if (landmark.place == Placing::faceAway && !landmark.from) {
    throw MapDecodeError(fields.at("from"), "faceAway needs the kind it turns from");
  }
  if (landmark.place == Placing::building && !landmark.building) {
    throw MapDecodeError(fields.at("building"), "building needs the map's building's name");
  }
  landmark.river = fields.boolean("river", false);
  landmark.footings = fields.boolean("footings", true);
  landmark.sight = fields.boolean("sight", true);
  landmark.clearTrees = fields.number("clearTrees", 0);
  if (!(landmark.clearTrees >= 0 && landmark.clearTrees <= 2000)) {
    throw MapDecodeError(fields.at("clearTrees"), "0–2,000 metres");
  }
  landmark.skyscraper = fields.boolean("skyscraper", false);
  landmark.cluster = fields.boolean("cluster", false);
  landmark.signs = fields.optList("signs", readSign);
  if (const std::optional<JSONValue> board = fields.value("board")) {
    landmark.board = readBoard(*board, fields.at("board"));
  }
  BookFrame::refuseUnknownKeys(
      fields, "a landmark",
      {"model",    "turn",  "fitted",     "table",      "herd",    "footprint", "place",
       "from",     "gap",   "side",       "building",   "margin",  "shift",     "river",
       "footings", "sight", "clearTrees", "skyscraper", "cluster", "signs",     "board"});
  return landmark;
}

LandmarkBook LandmarkBook::read(ByteView bytes) {
  const JSONValue root = BookFrame::tree(bytes, fileName, BookFrame::oneMegabyte,
                                         {.depth = 8, .values = 50'000, .stringBytes = 256});
  JSONFields fields(root, "");
  LandmarkBook book;
  const JSONValue kinds = fields.need("landmarks");
  const JSONObject* entries = kinds.ifObject();
  if (entries == nullptr) throw MapDecodeError("landmarks", "expected { \"kind\": { … } }");
  book.boats = fields.strings("boats");
  bool boatsFit = book.boats.size() <= kLandmarkListMost;
  for (const std::string& boat : book.boats) boatsFit = boatsFit && MapProps::validRef(boat);
  if (!boatsFit) throw MapDecodeError("boats", "up to 64 models, each its name or \"library:name\"");
  if (const std::optional<JSONValue> avenue = fields.value("avenue"))
    book.avenue = readAvenue(*avenue, "avenue");
  if (const std::optional<JSONValue> heights = fields.value("heights")) {
    book.heights = readHeights(*heights, "heights");
  }
  book.placed = fields.optList("placed", readPlaced);
  if (book.placed.size() > 4096) throw MapDecodeError("placed", "up to 4,096 placed models");
  book.sites = fields.optList("sites", readSite);
  if (book.sites.size() > 1024) throw MapDecodeError("sites", "up to 1,024 sites");
  BookFrame::refuseUnknownKeys(fields, fileName,
                               {"landmarks", "boats", "avenue", "heights", "placed", "sites"});
  // In ascending kind order, so one file always reports the same fault.
  for (const auto& [kind, landmark] : *entries) book.landmarks.emplace(kind, readLandmark(landmark, kind));
  for (std::size_t i = 0; i < book.sites.size(); ++i) {
    const std::string& kind = book.sites[i].kind;
    const auto found = book.landmarks.find(kind);
    if (found == book.landmarks.end() || !found->second.model) {
      throw MapDecodeError(JSONValue::elementPath("sites", i) + ".kind",
                           "“" + kind + "” isn't a kind of the book's landmarks with a model");
    }
  }
  return book;
}

}  // namespace rivok
