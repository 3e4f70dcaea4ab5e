#include "RivokCore/Maps/MapFile.hpp"

#include <utility>

#include <nlohmann/json.hpp>

#include "RivokPlatform/Files/FileIO.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"
#include "RivokPlatform/Json/JSONNlohmann.hpp"
#include "RivokPlatform/Text/Joined.hpp"
#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok {

namespace {

// Bounds the work on hostile input before any field is looked at.
const JSONParseLimits mapParseLimits{48, 8'000'000, 65'536};

MapFile::Author readAuthor(const JSONValue& value, std::string_view path, std::vector<MapIssue>& warnings) {
  JSONFields fields(value, path);
  MapFile::Author author;
  author.name = fields.string("name");
  author.key = fields.optString("key");
  MapFile::unknown(fields, warnings);
  return author;
}

JSONValue authorJSON(const MapFile::Author& author) {
  JSONObjectBuilder object;
  object.set("name", JSONValue::fromString(author.name));
  object.set("key", author.key);
  return object.value();
}

}  // namespace

const std::set<std::string>& MapFile::knownRequirements() {
  static const std::set<std::string> known;
  return known;
}

MapFile MapFile::read(ByteView data, std::vector<MapIssue>& warnings) {
  JSONValue tree;
  try {
    tree = JSONValue::parse(data, mapParseLimits);
  } catch (const JSONParseError& error) {
    throw MapDecodeError("map.json", "isn't valid JSON (" + error.description() + ")");
  }
  return read(tree, warnings);
}

MapFile MapFile::read(const JSONValue& json, std::vector<MapIssue>& warnings) {
  JSONFields fields(json, "");
  MapFile map;

  // The gates come first, so a newer map is refused for what it is even when
  // the rest would not read.
  map.format = fields.integer("format");
  if (map.format <= 0) {
    throw MapDecodeError(fields.at("format"), "must be 1 or more");
  }
  if (map.format > newestFormat) {
    throw MapDecodeError(fields.at("format"), "this map was made for a newer Rivok (format " +
                                                  formatInteger(map.format) +
                                                  "); this version reads formats 1 to " +
                                                  formatInteger(newestFormat) + ". Update Rivok to ride it.");
  }
  map.requiredFeatures = fields.strings("requires");
  std::vector<std::string> missing;
  for (const std::string& feature : map.requiredFeatures) {
    if (!knownRequirements().contains(feature)) {
      missing.push_back(feature);
    }
  }
  if (!missing.empty()) {
    throw MapDecodeError(fields.at("requires"),
                         "this map needs features this version of Rivok doesn't have (" +
                             joined(missing, ", ") + "). Update Rivok to ride it.");
  }

  map.id = fields.string("id");
  map.name = fields.string("name");
  map.blurb = fields.optString("blurb").value_or("");
  map.version = fields.integer("version");
  map.created = fields.optString("created");
  map.author = readAuthor(fields.need("author"), fields.at("author"), warnings);
  map.license = fields.optString("license");
  map.credits = fields.optString("credits");
  map.world = MapWorld::read(fields.need("world"), fields.at("world"), warnings);
  map.routes = fields.list("routes", [&warnings](const JSONValue& value, std::string_view path) {
    return MapRoute::read(value, path, warnings);
  });
  unknown(fields, warnings);
  return map;
}

MapFile MapFile::readFile(const std::filesystem::path& path, std::vector<MapIssue>& warnings) {
  const Data data = readFileBounded(path, maxFileBytes);
  return read(ByteView(data), warnings);
}

JSONValue MapFile::json() const {
  JSONObjectBuilder object;
  // Every number here was read as a whole number of magnitude at most 2^53.
  object.set("format", JSONValue::num(static_cast<double>(format)));
  if (!requiredFeatures.empty()) {
    object.set("requires", JSONValue::strs(requiredFeatures));
  }
  object.set("id", JSONValue::fromString(id));
  object.set("name", JSONValue::fromString(name));
  if (!blurb.empty()) {
    object.set("blurb", JSONValue::fromString(blurb));
  }
  object.set("version", JSONValue::num(static_cast<double>(version)));
  object.set("created", created);
  object.set("author", authorJSON(author));
  object.set("license", license);
  object.set("credits", credits);
  object.set("world", world.json());
  JSONValue::Array routeItems;
  routeItems.reserve(routes.size());
  for (const Route& route : routes) {
    routeItems.push_back(route.json());
  }
  object.set("routes", JSONValue::fromArray(std::move(routeItems)));
  return object.value();
}

Data MapFile::canonicalData() const {
  return json().canonicalData();
}

nlohmann::ordered_json MapFile::toJson() const {
  return toNlohmann(json());
}

MapFile MapFile::fromJson(const nlohmann::ordered_json& json) {
  std::vector<MapIssue> dropped;
  return read(fromNlohmann(json), dropped);
}

void MapFile::unknown(const JSONFields& fields, std::vector<MapIssue>& issues) {
  for (const std::string& key : fields.unknownKeys()) {
    issues.push_back(
        MapIssue::warning(fields.at(key), "isn't a field this version of Rivok knows; it's ignored"));
  }
}

MapBox MapFile::readBox(const JSONValue& value, std::string_view path, std::vector<MapIssue>& warnings) {
  JSONFields fields(value, path);
  MapBox box;
  const Double2 origin = fields.point("origin");
  box.origin = {origin.x, origin.y};
  box.size = fields.number("size");
  unknown(fields, warnings);
  return box;
}

JSONValue MapFile::boxJSON(const MapBox& box) {
  JSONObjectBuilder object;
  object.set("origin", JSONValue::pt({box.origin.x, box.origin.y}));
  object.set("size", JSONValue::num(box.size));
  return object.value();
}

}  // namespace rivok

std::size_t std::hash<rivok::MapFile::Author>::operator()(
    const rivok::MapFile::Author& author) const noexcept {
  return rivok::hashFields<2>(author);
}

std::size_t std::hash<rivok::MapFile>::operator()(const rivok::MapFile& map) const noexcept {
  return rivok::hashFields<12>(map);
}
