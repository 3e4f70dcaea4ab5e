#include "RivokCore/Books/CrowdBooks.hpp"

#include <cmath>

#include "RivokCore/Models/BookFrame.hpp"
#include "RivokCore/Models/MapProps.hpp"
#include "RivokCore/Models/ModelMaterials.hpp"
#include "RivokCore/Models/OBJModel.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"

namespace rivok {

namespace {

/// The three books share one frame: cap, limits, one required top key whose
/// value is an object, and a refusal of any other top-level key.
template <class ReadEntry>
void crowdsFrame(ByteView bytes, std::string_view file, std::string_view key, std::string_view shape,
                 ReadEntry&& readEntry) {
  const JSONValue root = BookFrame::tree(bytes, file, BookFrame::oneMegabyte,
                                         {.depth = 8, .values = 20'000, .stringBytes = 256});
  JSONFields fields(root, "");
  const JSONValue entries = fields.need(key);
  const JSONObject* object = entries.ifObject();
  if (object == nullptr) throw MapDecodeError(std::string(key), std::string(shape));
  const std::vector<std::string> unknown = fields.unknownKeys();
  if (!unknown.empty()) throw MapDecodeError(unknown.front(), "isn't a field of " + std::string(file));
  for (const auto& [name, value] : *object) readEntry(name, value, std::string(key) + "." + name);
}

/// A number of magnitude at most `most` once turned into a float.
bool crowdsWithin(float value, float most) {
  return std::fabs(value) <= most;
}

/// The shortest text of a bound that always keeps a fraction ("0.0", "0.05").
std::string flockBound(double value) {
  std::string text = JSONValue::canonicalNumber(value);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

bool CrowdBook::isModelRef(std::string_view text) {
  std::string_view last;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t colon = text.find(':', start);
    const std::size_t end = colon == std::string_view::npos ? text.size() : colon;
    if (end > start) last = text.substr(start, end - start);
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  return ModelNames::isValid(last);
}

std::string CrowdBook::readModel(const JSONValue& value, std::string_view path) {
  const std::string* text = value.ifString();
  if (text == nullptr || !isModelRef(*text)) {
    throw MapDecodeError(std::string(path), "a model is its name (\"spectator-mars-1\") or \"base:<name>\"");
  }
  return *text;
}

std::map<std::string, Float3> CrowdBook::readTintSet(const JSONValue& value, std::string_view path) {
  const JSONObject* entries = value.ifObject();
  if (entries == nullptr || entries->empty() || entries->size() > 16) {
    throw MapDecodeError(std::string(path), "a set of tints: { \"paint\": \"#rrggbb\", … }");
  }
  std::map<std::string, Float3> set;
  for (const auto& [material, colourValue] : *entries) {
    const std::string* text = colourValue.ifString();
    const std::optional<Float3> colour = text != nullptr ? ModelMaterials::colour(*text) : std::nullopt;
    if (!colour) throw MapDecodeError(std::string(path), "a colour is \"#rrggbb\"");
    set.emplace(material, *colour);
  }
  return set;
}

CrowdBook::Gather CrowdBook::readGather(const JSONValue& value, std::string_view path) {
  JSONFields fields(value, path);
  Gather gather;
  gather.at = fields.strings("at");
  bool sites = !gather.at.empty() && gather.at.size() <= 8;
  for (const std::string& kind : gather.at) sites = sites && ModelNames::isValid(kind);
  if (!sites)
    throw MapDecodeError(fields.at("at"), "1–8 kinds of the map's set pieces (landmarks.json's sites)");
  const double within = fields.number("within", 600);
  if (!(within >= 50 && within <= 5000)) throw MapDecodeError(fields.at("within"), "50–5,000 metres");
  const double watch = fields.number("watch", within / 3);
  if (!(watch >= 0 && watch <= within)) throw MapDecodeError(fields.at("watch"), "0 to within's metres");
  const double turnout = fields.number("turnout", 1);
  if (!(turnout >= 0 && turnout <= 1)) throw MapDecodeError(fields.at("turnout"), "a share, 0–1");
  gather.parked = fields.strings("parked");
  bool vehicles = gather.parked.size() <= 8;
  for (const std::string& model : gather.parked) vehicles = vehicles && isModelRef(model);
  if (!vehicles) {
    throw MapDecodeError(fields.at("parked"),
                         "0–8 vehicles, each its model's name (\"mars-buggy\") or \"base:<name>\"");
  }
  gather.groups = fields.optInteger("groups").value_or(2);
  if (gather.groups < 0 || gather.groups > 4) throw MapDecodeError(fields.at("groups"), "0–4 groups a climb");
  gather.tints = fields.optList("tints", readTintSet);
  if (gather.tints.size() > 16) throw MapDecodeError(fields.at("tints"), "up to 16 sets of tints");
  BookFrame::refuseUnknownKeys(fields, "gather",
                               {"at", "within", "watch", "turnout", "parked", "groups", "tints"});
  gather.within = static_cast<float>(within);
  gather.watch = static_cast<float>(watch);
  gather.turnout = static_cast<float>(turnout);
  return gather;
}

CrowdBook CrowdBook::read(ByteView bytes) {
  CrowdBook book;
  crowdsFrame(bytes, fileName, "crowds", "expected { \"country\": { … } }",
              [&book](const std::string& country, const JSONValue& value, const std::string& path) {
                JSONFields fields(value, path);
                Crowd crowd;
                const std::string modelsPath = fields.at("models");
                const JSONValue models = fields.need("models");
                const JSONValue::Array* items = models.ifArray();
                if (items == nullptr || items->empty() || items->size() > 32) {
                  throw MapDecodeError(modelsPath, "1–32 model names");
                }
                for (const JSONValue& item : *items) crowd.models.push_back(readModel(item, modelsPath));
                if (const std::optional<JSONValue> vary = fields.value("vary")) {
                  crowd.vary = ModelVary::read(*vary, fields.at("vary"));
                }
                const double flags = fields.number("flags", 0);
                if (!(flags >= 0 && flags <= 1))
                  throw MapDecodeError(fields.at("flags"), "flags is a share, 0–1");
                crowd.flags = static_cast<float>(flags);
                if (const std::optional<JSONValue> gather = fields.value("gather")) {
                  crowd.gather = readGather(*gather, fields.at("gather"));
                }
                BookFrame::refuseUnknownKeys(fields, "a crowd", {"models", "vary", "flags", "gather"});
                book.crowds.emplace(country, std::move(crowd));
              });
  return book;
}

HerdBook HerdBook::read(ByteView bytes) {
  HerdBook book;
  crowdsFrame(bytes, fileName, "herds", "expected { \"kind\": { … } }",
              [&book](const std::string& kind, const JSONValue& value, const std::string& path) {
                JSONFields fields(value, path);
                Herd herd;
                const JSONValue model = fields.need("model");
                const std::string* text = model.ifString();
                if (text == nullptr || !CrowdBook::isModelRef(*text)) {
                  throw MapDecodeError(fields.at("model"),
                                       "a model is its name (\"deer\") or \"base:<name>\"");
                }
                herd.model = *text;
                const double count = fields.number("count");
                const double spread = fields.number("spread");
                const double spacing = fields.number("spacing", 0);
                const double sink = fields.number("sink", 0);
                if (!(count >= 1 && count <= 200 && count == std::floor(count))) {
                  throw MapDecodeError(fields.at("count"), "1–200 animals");
                }
                if (!(spread > 0 && spread <= 2000))
                  throw MapDecodeError(fields.at("spread"), "spread is 0–2000 m");
                if (!(spacing >= 0 && spacing <= 100 && sink >= -5 && sink <= 5)) {
                  throw MapDecodeError(fields.at("spacing"), "spacing is 0–100 m, sink within 5 m");
                }
                if (const std::optional<JSONValue> vary = fields.value("vary")) {
                  herd.vary = ModelVary::read(*vary, fields.at("vary"));
                }
                BookFrame::refuseUnknownKeys(fields, "a herd",
                                             {"model", "count", "spread", "spacing", "sink", "vary"});
                herd.count = static_cast<std::int64_t>(count);
                herd.spread = static_cast<float>(spread);
                herd.spacing = static_cast<float>(spacing);
                herd.sink = static_cast<float>(sink);
                book.herds.emplace(kind, std::move(herd));
              });
  return book;
}

FlockBook::Range FlockBook::readRange(JSONFields& fields, std::string_view key, Range defaultValue, double lo,
                                      double hi) {
  const std::optional<JSONValue> value = fields.value(key);
  if (!value) return defaultValue;
  const JSONValue::Array* items = value->ifArray();
  std::optional<double> least;
  std::optional<double> most;
  if (items != nullptr && items->size() == 2) {
    least = (*items)[0].ifNumber();
    most = (*items)[1].ifNumber();
  }
  if (!least || !most || !(lo <= *least && *least <= *most && *most <= hi)) {
    throw MapDecodeError(fields.at(key), std::string(key) + " is [least, most], within " + flockBound(lo) +
                                             "–" + flockBound(hi));
  }
  return {static_cast<float>(*least), static_cast<float>(*most)};
}

FlockBook::Ring FlockBook::readRing(const JSONValue& value, std::string_view path) {
  JSONFields fields(value, path);
  Ring ring;
  ring.count = fields.integer("count");
  const double radius = fields.number("radius", 1);
  ring.period = fields.number("period");
  const double lift = fields.number("lift", 0);
  if (ring.count < 1 || ring.count > 200) throw MapDecodeError(fields.at("count"), "1–200 birds a ring");
  if (!(radius > 0 && radius <= 10)) {
    throw MapDecodeError(fields.at("radius"), "radius is a share of the flock's, 0–10");
  }
  const double size = std::fabs(ring.period);
  if (!(size >= 1 && size <= 3600)) {
    throw MapDecodeError(fields.at("period"), "period is 1–3,600 seconds a turn (below 0 the other way)");
  }
  if (!(std::fabs(lift) <= 500)) throw MapDecodeError(fields.at("lift"), "lift is within 500 m");
  BookFrame::refuseUnknownKeys(fields, "a ring", {"count", "radius", "period", "lift"});
  ring.radius = static_cast<float>(radius);
  ring.lift = static_cast<float>(lift);
  return ring;
}

FlockBook FlockBook::read(ByteView bytes) {
  FlockBook book;
  crowdsFrame(bytes, fileName, "flocks", "expected { \"kind\": { … } }",
              [&book](const std::string& kind, const JSONValue& value, const std::string& path) {
                JSONFields fields(value, path);
                Flock flock;
                flock.model = fields.string("model");
                if (!MapProps::validRef(flock.model)) {
                  throw MapDecodeError(fields.at("model"),
                                       "a model is its name (\"gull\") or \"base:<name>\"");
                }
                const std::string ringsPath = fields.at("rings");
                flock.rings = fields.list("rings", readRing);
                if (flock.rings.empty() || flock.rings.size() > 8)
                  throw MapDecodeError(ringsPath, "1–8 rings");
                flock.spread = readRange(fields, "spread", {1, 1}, 0, 10);
                flock.height = readRange(fields, "height", {0, 0}, -500, 500);
                flock.size = readRange(fields, "size", {1, 1}, 0.05, 20);
                flock.bank = static_cast<float>(fields.number("bank", 0));
                flock.bob = static_cast<float>(fields.number("bob", 0));
                if (!crowdsWithin(flock.bank, 2) || !crowdsWithin(flock.bob, 100)) {
                  throw MapDecodeError(fields.at("bank"), "bank is within 2, bob within 100 m");
                }
                BookFrame::refuseUnknownKeys(fields, "a flock",
                                             {"model", "rings", "spread", "height", "size", "bank", "bob"});
                book.flocks.emplace(kind, std::move(flock));
              });
  return book;
}

}  // namespace rivok
