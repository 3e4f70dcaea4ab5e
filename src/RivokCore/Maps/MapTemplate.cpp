#include "RivokCore/Maps/MapTemplate.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "RivokCore/Maps/MapFile.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokCore/Text/MapText.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"

namespace rivok {

namespace {

// round(520 cos a) and round(340 sin a) for a = j/12 of a turn, written out
// so no libm result reaches the template's bytes.
constexpr std::array<Double2, 12> templateLoop{{
    {520, 0},
    {450, 170},
    {260, 294},
    {0, 340},
    {-260, 294},
    {-450, 170},
    {-520, 0},
    {-450, -170},
    {-260, -294},
    {0, -340},
    {260, -294},
    {450, -170},
}};

// "my-first-loop" gives "My First Loop": pieces between hyphens, empty ones
// dropped, each with a capital first letter.
std::string templateMapName(std::string_view id) {
  std::string name;
  std::size_t at = 0;
  while (at <= id.size()) {
    const std::size_t end = std::min(id.find('-', at), id.size());
    std::string piece(id.substr(at, end - at));
    if (!piece.empty()) {
      if (piece[0] >= 'a' && piece[0] <= 'z') piece[0] = static_cast<char>(piece[0] - 'a' + 'A');
      if (!name.empty()) name += ' ';
      name += piece;
    }
    at = end + 1;
  }
  if (MapText::problem(name, MapText::Kind::title)) return "My Map";
  return name;
}

MapLeg templateLeg(double length, double grade, std::optional<std::string> name, std::string kind) {
  return MapLeg{.length = length, .grade = grade, .name = std::move(name), .kind = std::move(kind)};
}

Data withLineFeed(const JSONValue& value) {
  Data out;
  value.writePretty(out, 0);
  out.push_back('\n');
  return out;
}

}  // namespace

MapWad MapTemplate::make(std::string_view id) {
  if (!MapText::isIdentifier(id)) {
    throw MapWadError("\u201C" + std::string(id) +
                      "\u201D isn't a map id: 2\u201340 of a\u2013z, 0\u20139 and hyphens");
  }
  const std::string name = templateMapName(id);

  MapFile file;
  file.format = 2;
  file.id = std::string(id);
  file.name = name;
  file.blurb = "A loop through the countryside with a climb and a sprint. Make it yours: change anything.";
  file.version = 1;
  file.author = MapFile::Author{"Your Name", std::nullopt};
  file.license = "CC-BY-4.0";
  file.world.box = MapBox{.origin = {-1000, -1000}, .size = 2000};

  MapRoute route;
  route.id = "loop";
  route.name = name;
  route.racing = true;
  route.points.assign(templateLoop.begin(), templateLoop.end());
  route.legs = {templateLeg(1000, 0, std::nullopt, "road")};  // a placeholder until the lap is measured
  file.routes = {route};

  // The lap in metres, rounded half away from zero to 10 m.
  const RouteDesign design = RouteDesign::fromMap(file, file.routes.front());
  const RouteDesign::Polyline line = design.polyline(1600);
  const double unitLength = line.cum.empty() ? 0 : line.cum.back();
  const double lap = std::round(unitLength * 2000 / 10) * 10;

  file.routes.front().legs = {
      templateLeg(600, 0, std::nullopt, "road"),   templateLeg(500, 5, "The Climb", "road"),
      templateLeg(200, 0, std::nullopt, "road"),   templateLeg(500, -5, std::nullopt, "road"),
      templateLeg(250, 0, "The Sprint", "sprint"), templateLeg(lap - 2050, 0, std::nullopt, "road"),
  };

  JSONObject theme;
  theme.set("time", JSONValue::fromString("any"));
  theme.set("weather", JSONValue::fromString("any"));
  theme.set("music", JSONValue::fromString("driving"));

  MapWad wad;
  wad.files["map.json"] = withLineFeed(file.json());
  wad.files["theme.json"] = withLineFeed(JSONValue::fromObject(std::move(theme)));
  return wad;
}

}  // namespace rivok
