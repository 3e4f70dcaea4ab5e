// The road's look: its colour by surface, biome and theme slot, the colour
// of its markings, the theme's road slot at a place, the next change of road
// look ahead, and where a branch position falls on the main lap.

#include <cmath>
#include <cstddef>
#include <optional>

#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokCore/Vocabulary/Atmosphere.hpp"
#include "RivokWorld/Model/WorldModel.hpp"

namespace rivok {

namespace {

// Extra lines (the network roads the course does not ride) start here.
constexpr int firstExtraLine = 1000;

}  // namespace

Float3 WorldModel::roadColour(RoadSurface surface, Biome biome) const {
  return roadTint ? *roadTint : roadColor(surface, biome);
}

Float3 WorldModel::roadColour(RoadSurface surface, Biome biome, int slot) const {
  if (slot >= 1 && static_cast<std::size_t>(slot) <= zoneRoadTints.size()) {
    if (const auto& tint = zoneRoadTints[static_cast<std::size_t>(slot - 1)]) return *tint;
  }
  return roadColour(surface, biome);
}

double WorldModel::lapS(int line, double s) const {
  if (line < 0) return s;
  const double lap = route.main.length;
  if (!(lap > 0)) return s;
  for (const CourseFork& fork : course.forks()) {
    if (fork.id != line) continue;
    // The branch is laid proportionally over the stretch of main road it replaces.
    if (fork.altLength > 0) return std::fmod(fork.baseStart, lap) + fork.mainLength * (s / fork.altLength);
    return s;
  }
  return s;
}

int WorldModel::roadSlot(int line, double s) const {
  if (!zones || zones->roads().empty() || line >= firstExtraLine) return 0;
  return zones->roadSlot(lapS(line, s));
}

std::optional<double> WorldModel::roadEdge(int line, double after) const {
  if (line != -1 || !zones || zones->roads().empty()) return std::nullopt;
  const std::vector<double> edges = zones->roadEdges();
  if (edges.empty()) return std::nullopt;
  const double period = zones->length();
  const double lapStart = period * std::floor(after / period);
  std::optional<double> best;
  for (const double edge : edges) {
    // This lap's edge and the next lap's, so the end of a lap sees past it.
    for (const double x : {lapStart + edge, lapStart + period + edge}) {
      if (after + 0.05 < x && x < after + 4 && (!best || x < *best)) best = x;
    }
  }
  return best;
}

std::optional<Float3> WorldModel::roadLines(int line, double s) const {
  if (line >= firstExtraLine) return std::nullopt;
  const RouteDesign design = course.request().design();
  if (!design.theme) return std::nullopt;
  std::optional<std::uint32_t> marking;
  if (zones && !zones->roads().empty()) {
    const int k = zones->roadSlot(lapS(line, s));
    const auto& roads = zones->roads();
    if (k >= 1 && static_cast<std::size_t>(k) <= roads.size())
      marking = roads[static_cast<std::size_t>(k - 1)].lines;
  }
  if (!marking) marking = design.theme->road.lines;
  if (!marking) return std::nullopt;
  // Markings are drawn brighter than their sRGB value would give.
  return Atmosphere::lin(*marking, 1.6f);
}

}  // namespace rivok
