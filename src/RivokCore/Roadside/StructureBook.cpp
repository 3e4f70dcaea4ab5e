#include "RivokCore/Roadside/StructureBook.hpp"

#include <cmath>
#include <utility>

#include "RivokCore/Maps/MapFile.hpp"
#include "RivokCore/Models/BookFrame.hpp"
#include "RivokCore/Text/Identifiers.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokPlatform/Locale/IcuLocale.hpp"
#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok {

namespace {

constexpr std::int64_t kMostClimbs = 64;
constexpr double kBendReach = 1'000'000;

std::vector<Biome> structureCountries(const JSONValue& value) {
  JSONFields fields(value, "galleries");
  std::vector<Biome> countries;
  for (const std::string& text : fields.strings("countries")) {
    const std::optional<Biome> biome = biomeFromFileName(text);
    if (!biome) {
      throw MapDecodeError(fields.at("countries"),
                           "“" + text +
                               "” isn't a country (coast, village, forest, desert, alpine, snow, city, "
                               "grid, mars)");
    }
    countries.push_back(*biome);
  }
  BookFrame::refuseUnknownKeys(fields, "galleries", {"countries"});
  return countries;
}

}  // namespace

StructureBook::Climb StructureBook::readClimb(const JSONValue& value, std::string_view path) {
  JSONFields fields(value, path);
  Climb climb;
  climb.name = fields.optString("name");
  if (climb.name && graphemeCount(*climb.name) > 60)
    throw MapDecodeError(fields.at("name"), "a climb's name is up to 60 characters");
  climb.bends = fields.list(
      "bends", [](const JSONValue& point, std::string_view at) { return JSONValue::point(point, at); });
  if (climb.bends.empty() || climb.bends.size() > 99)
    throw MapDecodeError(fields.at("bends"), "a climb has 1–99 numbered bends");
  for (std::size_t j = 0; j < climb.bends.size(); ++j) {
    const Double2 bend = climb.bends[j];
    // Written as "within" so that NaN, which no file can hold anyway, fails too.
    if (!(std::fabs(bend.x) <= kBendReach && std::fabs(bend.y) <= kBendReach)) {
      throw MapDecodeError(JSONValue::elementPath(fields.at("bends"), j),
                           "a point is within 1,000 km of the map's origin");
    }
  }
  climb.routes = fields.strings("routes");
  for (const std::string& route : climb.routes) {
    if (!isLowercaseSlug(route))
      throw MapDecodeError(fields.at("routes"), "“" + route + "” isn't a route's id");
  }
  BookFrame::refuseUnknownKeys(fields, "a climb", {"name", "bends", "routes"});
  return climb;
}

StructureBook StructureBook::read(ByteView bytes) {
  // This book words its cap in bytes, not as "over 1 MB".
  if (std::cmp_greater(bytes.size(), maxBytes)) {
    throw MapDecodeError("", "structures.json is " + formatInteger(bytes.size()) + " bytes; it may be " +
                                 formatInteger(maxBytes));
  }
  const JSONValue root = BookFrame::parse(bytes, {.depth = 8, .values = 100'000, .stringBytes = 256});
  JSONFields fields(root, "");
  StructureBook book;
  if (const std::optional<JSONValue> bends = fields.value("bends")) {
    JSONFields bendFields(*bends, "bends");
    book.findBends = bendFields.boolean("find", false);
    book.climbs = bendFields.optList("climbs", readClimb);
    if (std::cmp_greater(book.climbs.size(), kMostClimbs))
      throw MapDecodeError(bendFields.at("climbs"), "at most 64 climbs");
    BookFrame::refuseUnknownKeys(bendFields, "bends", {"climbs", "find"});
  }
  if (const std::optional<JSONValue> galleries = fields.value("galleries"))
    book.galleries = structureCountries(*galleries);
  BookFrame::refuseUnknownKeys(fields, "structures.json", {"bends", "galleries"});
  return book;
}

std::pair<std::optional<StructureBook>, std::vector<MapIssue>> StructureBook::check(ByteView bytes) {
  return BookFrame::check(fileName, [&] { return read(bytes); });
}

}  // namespace rivok
