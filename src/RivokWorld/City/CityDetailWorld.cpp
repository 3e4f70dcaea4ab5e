#include "RivokWorld/City/CityDetailWorld.hpp"

#include <cmath>

#include "RivokWorld/City/WorldPoints.hpp"

namespace rivok {

namespace {

std::optional<std::string> detailName(const std::vector<std::string>& names, std::int64_t index) {
  if (index < 0 || static_cast<std::uint64_t>(index) >= names.size()) return std::nullopt;
  return names[static_cast<std::size_t>(index)];
}

}  // namespace

Float2 CityDetail::World::direction(Double2 from, Double2 toward, const RouteMap& map,
                                    const RouteDesign& design) {
  const Float2 a = worldPoint(from, map, design);
  const Float2 b = worldPoint(toward, map, design);
  const Float2 d{b.x - a.x, b.y - a.y};
  const float length = std::sqrt(d.x * d.x + d.y * d.y);
  if (!(length > 1e-5f)) return {1, 0};
  return {d.x / length, d.y / length};
}

std::vector<CityDetail::World::Aligned> CityDetail::World::aligned(
    const std::vector<CityDetail::Aligned>& rows, const RouteMap& map, const RouteDesign& design,
    float streetScale) {
  std::vector<Aligned> out;
  out.reserve(rows.size());
  for (const auto& row : rows) {
    out.push_back({.at = worldPoint(row.at, map, design),
                   .along = direction(row.at, row.ahead, map, design),
                   .halfWidth = streetScale * static_cast<float>(row.halfWidth),
                   .kind = row.kind});
  }
  return out;
}

std::vector<CityDetail::World::Spot> CityDetail::World::spots(const std::vector<CityDetail::Spot>& rows,
                                                              const std::vector<std::string>& names,
                                                              const RouteMap& map,
                                                              const RouteDesign& design) {
  std::vector<Spot> out;
  out.reserve(rows.size());
  for (const auto& row : rows) {
    out.push_back({.at = worldPoint(row.at, map, design),
                   .a = static_cast<float>(row.a),
                   .b = static_cast<float>(row.b),
                   .name = detailName(names, row.name)});
  }
  return out;
}

CityDetail::World::World(const CityDetail& detail, const RouteMap& map, const RouteDesign& design,
                         float streetScale)
    : signals(aligned(detail.signals, map, design, streetScale)),
      crossings(aligned(detail.crossings, map, design, streetScale)),
      stops(spots(detail.stops, detail.names, map, design)),
      postboxes(spots(detail.postboxes, detail.names, map, design)),
      benches(spots(detail.benches, detail.names, map, design)),
      bollards(spots(detail.bollards, detail.names, map, design)),
      bikeParking(spots(detail.bikeParking, detail.names, map, design)),
      bins(spots(detail.bins, detail.names, map, design)),
      cabinets(spots(detail.cabinets, detail.names, map, design)),
      lamps(spots(detail.lamps, detail.names, map, design)),
      flagpoles(spots(detail.flagpoles, detail.names, map, design)),
      clocks(spots(detail.clocks, detail.names, map, design)),
      phones(spots(detail.phones, detail.names, map, design)),
      fountains(spots(detail.fountains, detail.names, map, design)),
      hire(spots(detail.hire, detail.names, map, design)),
      statues(spots(detail.statues, detail.names, map, design)),
      bandstands(spots(detail.bandstands, detail.names, map, design)),
      kiosks(spots(detail.kiosks, detail.names, map, design)) {
  barriers.reserve(detail.barriers.size());
  for (const auto& barrier : detail.barriers) {
    barriers.push_back({.kind = barrier.kind,
                        .height = static_cast<float>(barrier.height),
                        .line = worldPoints(barrier.line, map, design)});
  }
  pitches.reserve(detail.pitches.size());
  for (const auto& pitch : detail.pitches) {
    pitches.push_back({.centre = worldPoint(pitch.centre, map, design),
                       .along = direction(pitch.centre, pitch.ahead, map, design),
                       .halfLength = static_cast<float>(pitch.halfLength) * streetScale,
                       .halfWidth = static_cast<float>(pitch.halfWidth) * streetScale,
                       .sport = pitch.sport,
                       .surface = pitch.surface});
  }
  playgrounds.reserve(detail.playgrounds.size());
  for (const auto& ring : detail.playgrounds) playgrounds.push_back(worldPoints(ring, map, design));
  for (const auto& shop : detail.shops) {
    auto name = detailName(detail.names, shop.name);
    if (!name) continue;
    shops.push_back({.at = worldPoint(shop.at, map, design),
                     .out = direction(shop.at, shop.out, map, design),
                     .width = streetScale * static_cast<float>(shop.width),
                     .kind = shop.kind,
                     .name = std::move(*name)});
  }
}

}  // namespace rivok
