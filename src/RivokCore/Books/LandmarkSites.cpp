// Placed models, sites, the avenue and the heights of the landmark book.

#include <cmath>
#include <string>
#include <vector>

#include "RivokCore/Books/LandmarkBook.hpp"
#include "RivokCore/Books/LifeBook.hpp"
#include "RivokCore/Models/ModelVary.hpp"
#include "RivokCore/Models/BookFrame.hpp"
#include "RivokCore/Models/MapProps.hpp"
#include "RivokCore/Text/Identifiers.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"

namespace rivok {

namespace {

constexpr std::size_t kSitePathsMost = 16;
constexpr std::size_t kSitePathPointsMost = 4096;

bool siteWithin(double value, double reach) {
  return std::fabs(value) <= reach;
}

Double2 sitePair(JSONFields& fields, std::string_view key) {
  const std::vector<double> n = readNumberList(fields.need(key), fields.at(key), 2);
  return {n[0], n[1]};
}

std::map<std::string, std::vector<Double3>> sitePaths(const JSONValue& value, const std::string& path) {
  const JSONObject* entries = value.ifObject();
  if (entries == nullptr || entries->size() > kSitePathsMost) {
    throw MapDecodeError(path, "paths is { \"name\": [[x, y, z], …] }, up to 16");
  }
  std::map<std::string, std::vector<Double3>> paths;
  // In the object's own (ascending key) order, so one file always reports the same fault.
  for (const auto& [name, points] : *entries) {
    const std::string at = path + "." + name;
    std::vector<Double3> line = JSONValue::list(points, at, JSONValue::point3);
    bool fits = isLowercaseSlug(name) && line.size() >= 2 && line.size() <= kSitePathPointsMost;
    for (const Double3& p : line) {
      fits = fits && siteWithin(p.x, 100'000) && siteWithin(p.y, 100'000) && siteWithin(p.z, 100'000);
    }
    if (!fits) throw MapDecodeError(at, "a path is a name and 2–4,096 points within 100 km");
    paths.emplace(name, std::move(line));
  }
  return paths;
}

}  // namespace

LandmarkBook::Placed LandmarkBook::readPlaced(const JSONValue& value, std::string_view path) {
  JSONFields fields(value, path);
  Placed placed;
  placed.model = fields.string("model");
  placed.far = fields.optString("far");
  if (!MapProps::validRef(placed.model) || (placed.far && !MapProps::validRef(*placed.far))) {
    throw MapDecodeError(fields.at("model"), "a model is its name, or \"library:name\"");
  }
  placed.routes = fields.strings("routes");
  placed.at = fields.point("at");
  placed.y = fields.number("y");
  placed.yaw = fields.number("yaw", 0);
  placed.table = fields.boolean("table", true);
  BookFrame::refuseUnknownKeys(fields, "a placed model",
                               {"model", "far", "routes", "at", "y", "yaw", "table"});
  return placed;
}

LandmarkBook::Site LandmarkBook::readSite(const JSONValue& value, std::string_view path) {
  JSONFields fields(value, path);
  Site site;
  site.kind = fields.string("kind");
  site.at = LifeBook::checkMapPoint(fields.at("at"), fields.point("at"));
  if (const std::optional<JSONValue> y = fields.value("y")) site.y = JSONValue::number(*y, fields.at("y"));
  site.lift = fields.number("lift", 0);
  site.yaw = fields.number("yaw", 0);
  site.height = fields.number("height", 10);
  site.routes = fields.strings("routes");
  if (!((!site.y || siteWithin(*site.y, 20'000)) && siteWithin(site.lift, 1000) &&
        siteWithin(site.yaw, 3600) && site.height >= 0 && site.height <= 2000)) {
    throw MapDecodeError(std::string(path),
                         "y within 20 km, lift within 1,000 m, yaw -3600–3600 degrees, height 0–2,000 m");
  }
  for (const std::string& route : site.routes) {
    if (!isLowercaseSlug(route))
      throw MapDecodeError(fields.at("routes"), "routes are the map's routes' ids");
  }
  if (const std::optional<JSONValue> paths = fields.value("paths"))
    site.paths = sitePaths(*paths, fields.at("paths"));
  BookFrame::refuseUnknownKeys(fields, "a site",
                               {"kind", "at", "y", "lift", "yaw", "height", "routes", "paths"});
  return site;
}

LandmarkBook::Avenue LandmarkBook::readAvenue(const JSONValue& value, std::string_view path) {
  JSONFields fields(value, path);
  Avenue avenue;
  avenue.from = fields.string("from");
  avenue.to = fields.string("to");
  avenue.start = fields.number("start", 0);
  avenue.end = fields.number("end", 0);
  BookFrame::refuseUnknownKeys(fields, "the avenue", {"from", "to", "start", "end"});
  return avenue;
}

LandmarkBook::Heights LandmarkBook::readHeights(const JSONValue& value, std::string_view path) {
  JSONFields fields(value, path);
  Heights heights;
  heights.cluster = sitePair(fields, "cluster");
  heights.skyscraper = sitePair(fields, "skyscraper");
  heights.cap = fields.number("cap");
  heights.share = fields.number("share");
  BookFrame::refuseUnknownKeys(fields, "the heights", {"cap", "share", "cluster", "skyscraper"});
  return heights;
}

}  // namespace rivok
