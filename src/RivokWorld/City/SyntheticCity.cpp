#include "RivokWorld/City/SyntheticCity.hpp"

#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "RivokCore/Random/SeededRNG.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokPlatform/Math/Double2.hpp"

namespace rivok {

namespace {

using Ring = std::vector<Double2>;

// Files keep two decimals at most, so their text stays short and exact.
double cents(double v) {
  return std::round(v * 100) / 100;
}

JSONValue synNum(double v) {
  return JSONValue::num(cents(v));
}
JSONValue synPoint(Double2 p) {
  return JSONValue::fromArray({synNum(p.x), synNum(p.y)});
}
JSONValue synRing(const Ring& ring) {
  JSONValue::Array out;
  for (Double2 p : ring) out.push_back(synPoint(p));
  return JSONValue::fromArray(std::move(out));
}
JSONValue synRow(std::initializer_list<double> numbers) {
  JSONValue::Array out;
  for (double v : numbers) out.push_back(synNum(v));
  return JSONValue::fromArray(std::move(out));
}
JSONValue synList(JSONValue::Array items) {
  return JSONValue::fromArray(std::move(items));
}
JSONValue synText(std::string text) {
  return JSONValue::fromString(std::move(text));
}
JSONValue synObject(std::vector<std::pair<std::string, JSONValue>> members) {
  JSONObjectBuilder out;
  for (auto& [key, value] : members) out.set(key, std::move(value));
  return out.value();
}

Ring synBox(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

std::string synFile(const JSONValue& value) {
  const Data bytes = value.canonicalData();
  return std::string(bytes.begin(), bytes.end()) + "\n";
}

// The river runs west to east through the middle; its centre wanders a little.
constexpr double riverY = 1000;
constexpr double riverHalf = 40;
constexpr double citySize = 2000;
constexpr double block = 200;

struct CityBuilder {
  SeededRNG rng;
  JSONValue::Array buildings, trees, streets, gardens, greens, paved, parkland, footprints, walls;
  JSONValue::Array shops, benches, lamps, bins, postboxes, bollards;
  std::vector<Double2> riverCentre;

  explicit CityBuilder(std::uint64_t seed) : rng(seed) {}

  double draw(double lo, double hi) { return cents(rng.closed(lo, hi)); }

  void river(JSONValue::Array& rings) {
    Ring north, south;
    for (double x = 0; x <= citySize; x += 100) {
      const double y = riverY + draw(-12, 12);
      riverCentre.push_back({x, y});
      north.push_back({x, y + riverHalf});
      south.push_back({x, y - riverHalf});
    }
    Ring outline = south;
    for (auto it = north.rbegin(); it != north.rend(); ++it) outline.push_back(*it);
    rings.push_back(synRing(outline));
  }

  void street(const Ring& line, double half, bool near) {
    std::vector<std::pair<std::string, JSONValue>> m = {{"p", synRing(line)}, {"w", synNum(half)}};
    if (near) m.push_back({"n", JSONValue::num(1)});
    streets.push_back(synObject(std::move(m)));
  }

  void building(const Ring& ring, double height, int style, bool hipped, int kind,
                const std::optional<std::string>& name = std::nullopt, double minHeight = 0) {
    std::vector<std::pair<std::string, JSONValue>> m = {{"p", synRing(ring)},
                                                        {"h", synNum(height)},
                                                        {"s", JSONValue::num(style)},
                                                        {"r", JSONValue::num(hipped ? 1 : 0)}};
    if (kind != 0) m.push_back({"k", JSONValue::num(kind)});
    if (name) m.push_back({"n", synText(*name)});
    if (minHeight > 0) m.push_back({"m", synNum(minHeight)});
    buildings.push_back(synObject(std::move(m)));
  }

  // One block between streets: its use decides what stands along its south frontage.
  void fillBlock(int column, double x0, double y0) {
    const double inner = 12;  // pavement and street
    const bool highStreet = y0 == 1200 && (column == 4 || column == 5);
    const bool parkBlock = column == 1 && y0 == 1600;
    const int row = static_cast<int>(y0 / block);
    if (parkBlock) {
      parkland.push_back(synRing(synBox(x0 + inner, y0 + inner, x0 + block - inner, y0 + block - inner)));
      for (int i = 0; i < 6; ++i) {
        const double height = i % 3 == 0 ? 0 : draw(8, 20);  // 0: the world picks a height
        trees.push_back(synRow({x0 + draw(30, 170), y0 + draw(30, 170), height, draw(3, 7), double(i % 4)}));
      }
      return;
    }
    if (column == 3 && (y0 == 1400 || y0 == 400)) {
      greens.push_back(
          synObject({{"p", synRing(synBox(x0 + inner, y0 + inner, x0 + block - inner, y0 + 120))},
                     {"n", synText(y0 > riverY ? "Millbrook Green" : "Southside Common")}}));
    }
    if (column == 2 && y0 == 1400) {
      paved.push_back(synRing(synBox(x0 + 60, y0 + 60, x0 + 140, y0 + 140)));
      building(synBox(x0 + 80, y0 + 150, x0 + 120, y0 + 185), 24, 3, true, 0, "St Mary's Church");
      building(synBox(x0 + 20, y0 + 150, x0 + 60, y0 + 180), 14, 3, false, 0, "Corn Exchange", 3.5);
    }
    // Frontage along the block's south street.
    double x = x0 + inner;
    int index = 0;
    // Houses and terraces take the first 40 m of a frontage; a parade the whole of it.
    const double end = highStreet ? x0 + block - inner - 8 : x0 + inner + 40;
    while (x < end) {
      const double width = highStreet ? 8 : draw(8, 14);
      const double depth = highStreet ? 14 : draw(9, 12);
      const Ring ring = synBox(x, y0 + inner, x + width, y0 + inner + depth);
      if (highStreet) {
        building(ring, 10, 2, false, 0);  // parade frontage, a shop below
        shops.push_back(
            synRow({x + width / 2, y0 + inner, 270, width - 0.5, double(index % 4), double(3 + index % 5)}));
      } else if ((column + row) % 2 == 0) {
        building(ring, draw(9, 12), 1, false, 0);  // period terrace
      } else {
        building(ring, draw(6, 8), 0, index % 2 == 0, 1);  // house
        gardens.push_back(synRing(synBox(x, y0 + inner + depth, x + width, y0 + inner + depth + 10)));
      }
      x += width + (highStreet || (column + row) % 2 == 0 ? 0 : 3);
      ++index;
    }
    lamps.push_back(synRow({x0 + 20, y0 + 8, 6}));
    benches.push_back(synRow({x0 + 100, y0 + 9, 90}));
    bins.push_back(synRow({x0 + 110, y0 + 9}));
    if ((column + row) % 3 == 0) postboxes.push_back(synRow({x0 + 150, y0 + 9, 0, 1}));
    bollards.push_back(synRow({x0 + 10, y0 + 10}));
    trees.push_back(synRow({x0 + 60, y0 + 6, draw(6, 12), draw(2, 4)}));
  }
};

JSONValue synKit() {
  const auto style = [](const char* name, std::vector<std::string> colours, bool period, bool parades,
                        const char* roof) {
    std::vector<std::pair<std::string, JSONValue>> m = {
        {"name", synText(name)}, {"colors", JSONValue::strs(colours)}, {"roof", synText(roof)}};
    if (period) m.push_back({"period", JSONValue::fromBool(true)});
    if (parades) m.push_back({"parades", JSONValue::fromBool(true)});
    return synObject(std::move(m));
  };
  JSONObjectBuilder numbers;
  const std::vector<std::pair<const char*, double>> measures = {
      {"period.low", 8},          {"period.high", 12},    {"period.depth", 10},     {"period.length", 6},
      {"parade.height", 10},      {"parade.pavement", 3}, {"parade.depth.min", 10}, {"parade.depth.max", 16},
      {"parade.unit", 8},         {"parade.join", 0.5},   {"parade.run", 80},       {"parade.terrace.low", 9},
      {"parade.terrace.high", 12}};
  for (const auto& [key, value] : measures) numbers.set(key, JSONValue::num(value));
  return synObject({{"styles", synList({style("house", {"#c8b8a0", "#d8d0c0"}, false, false, "#5a4a40"),
                                        style("period", {"#a85a3c", "#b8704c"}, true, false, "#3c3c44"),
                                        style("parade", {"#e0d8c8", "#c0a888"}, false, true, "#444444"),
                                        style("civic", {"#d0c8b0"}, false, false, "#505860")})},
                    {"numbers", numbers.value()}});
}

}  // namespace

SyntheticCity SyntheticCity::make(std::uint64_t seed) {
  CityBuilder b(seed);
  JSONValue::Array river;
  b.river(river);

  // The street grid: avenues north to south, streets west to east, both sides of the river.
  for (int i = 1; i < 10; ++i) {
    const double x = i * block;
    const bool near = i >= 4 && i <= 6;
    b.street({{x, 0}, {x, riverY - riverHalf - 10}}, near ? 6 : 4, near);
    b.street({{x, riverY + riverHalf + 10}, {x, citySize}}, near ? 6 : 4, near);
  }
  for (double y : {200.0, 400.0, 600.0, 800.0, 1200.0, 1400.0, 1600.0, 1800.0}) {
    b.street({{0, y}, {citySize, y}}, y == 1200 ? 6 : 4, y == 1200 || y == 800);
  }
  // Blocks between the avenues; the middle of the first row north of the river is the high street.
  for (int column = 1; column < 9; ++column) {
    for (double y0 : {200.0, 400.0, 600.0, 1200.0, 1400.0, 1600.0}) b.fillBlock(column, column * block, y0);
  }

  const Ring route = {{800, 300}, {800, 1300}, {1200, 1300}, {1200, 300}};
  double lap = 0;
  for (std::size_t i = 0; i < route.size(); ++i) {
    const Double2 a = route[i], c = route[(i + 1) % route.size()];
    lap += std::abs(c.x - a.x) + std::abs(c.y - a.y);  // the loop runs along the grid
  }

  const JSONValue city = synObject({
      {"lap", JSONValue::num(lap)},
      {"route", synRing(route)},
      {"thames", synList(std::move(river))},
      {"thamesCentre", synRing(b.riverCentre)},
      {"islands", synList({synRing(
                      {{950, riverY - 15}, {1050, riverY - 12}, {1040, riverY + 14}, {960, riverY + 12}})})},
      {"lakes",
       synList({synObject({{"p", synRing({{30, 300}, {150, 260}, {185, 380}, {120, 480}, {25, 420}})},
                           {"n", synText("Mill Pond")}})})},
      {"buildings", synList(std::move(b.buildings))},
      {"greens", synList(std::move(b.greens))},
      {"trees", synList(std::move(b.trees))},
      {"bridges", synList({synObject({{"n", synText("Mill Bridge")},
                                      {"k", synText("arch")},
                                      {"p", synRing({{800, riverY - 60}, {800, riverY + 60}})},
                                      {"ridden", JSONValue::fromBool(true)}}),
                           synObject({{"n", synText("Ferry Footbridge")},
                                      {"k", synText("foot")},
                                      {"p", synRing({{1500, riverY - 55}, {1500, riverY + 55}})},
                                      {"ridden", JSONValue::fromBool(false)}})})},
      {"rails",
       synList(
           {synObject({{"p", synRing({{0, 1900}, {1000, 1900}, {2000, 1900}})},
                       {"z", synRow({0, 0.5, 0})},
                       {"n", synText("Main Line")}}),
            synObject({{"p", synRing({{1900, 1900}, {1900, 1100}, {1900, 900}})}, {"b", JSONValue::num(1)}}),
            synObject({{"p", synRing({{1000, 1910}, {1300, 1940}})}, {"s", JSONValue::num(1)}})})},
      {"platforms",
       synList({synObject({{"p", synRing(synBox(900, 1880, 1100, 1892))},
                           {"z", synNum(1.1)},
                           {"c", JSONValue::num(1)}}),
                synObject({{"p", synRing(synBox(900, 1908, 1100, 1920))}, {"z", synNum(1.1)}})})},
      {"stations", synList({synObject({{"k", synText("main")},
                                       {"n", synText("Millbrook")},
                                       {"x", synNum(1000)},
                                       {"y", synNum(1870)},
                                       {"yaw", synNum(90)}})})},
      {"walls",
       synList({synObject({{"p", synRing(synBox(1240, 1340, 1360, 1360))}, {"n", synText("Abbey Wall")}}),
                synObject({{"p", synRing(synBox(420, 1250, 430, 1350))}})})},
      {"footprints",
       synList({synObject({{"k", synText("tank")}, {"p", synRing(synBox(1700, 300, 1720, 320))}}),
                synObject({{"k", synText("shelter")}, {"p", synRing(synBox(990, 1860, 1010, 1866))}}),
                synObject({{"k", synText("kiosk")}, {"p", synRing(synBox(1100, 1220, 1104, 1224))}})})},
      {"streets", synList(std::move(b.streets))},
      {"gardens", synList(std::move(b.gardens))},
      {"paved", synList(std::move(b.paved))},
      {"parkland", synList(std::move(b.parkland))},
  });

  const JSONValue detail = synObject({
      {"names", JSONValue::strs({"Millbrook", "High Street", "Bridge Street", "Brook Bakery", "The Mill",
                                 "Corner Shop", "Pharmacy", "Book Nook", "Alderman Grey"})},
      {"signals", synList({synRow({800, 1190, 90, 6}), synRow({1200, 1190, 90, 6})})},
      {"crossings", synList({synRow({900, 1200, 90, 6, 1}), synRow({1000, 800, 0, 4, 2})})},
      {"stops", synList({synRow({820, 1190, 0, 1}), synRow({1180, 810, 180})})},
      {"postboxes", synList(std::move(b.postboxes))},
      {"benches", synList(std::move(b.benches))},
      {"bollards", synList(std::move(b.bollards))},
      {"bikeParking", synList({synRow({1010, 1880, 0, 8})})},
      {"bins", synList(std::move(b.bins))},
      {"cabinets", synList({synRow({805, 1215}), synRow({1205, 815, 90})})},
      {"lamps", synList(std::move(b.lamps))},
      {"flagpoles", synList({synRow({1000, 1460, 12})})},
      {"clocks", synList({synRow({1000, 1420, 5, 1})})},
      {"phones", synList({synRow({880, 1215})})},
      {"fountains", synList({synRow({1000, 1300, 3})})},
      {"hire", synList({synRow({1100, 1210, 0, 0})})},
      {"statues", synList({synRow({1000, 1340, 0, 8})})},
      {"barriers",
       synList(
           {synObject({{"k", JSONValue::num(1)},
                       {"h", synNum(1.2)},
                       {"p", synList({synRow({0, 1880}), synRow({2000, 1880})})}}),
            synObject({{"k", JSONValue::num(2)},
                       {"p", synList({synRow({210, 1410}), synRow({390, 1410}), synRow({390, 1590})})}})})},
      {"pitches", synList({synRow({300, 1500, 45, 30, 0, 1, 1})})},
      {"playgrounds",
       synList(
           {synObject({{"p", synList({synRow({230, 1560}), synRow({270, 1560}), synRow({270, 1590})})}})})},
      {"bandstands", synList({synRow({300, 1620, 4})})},
      {"kiosks", synList({synRow({1102, 1222, 0, 2})})},
      {"shops", synList(std::move(b.shops))},
  });

  return {.city = synFile(city), .detail = synFile(detail), .kit = synFile(synKit())};
}

}  // namespace rivok
