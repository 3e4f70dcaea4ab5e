// The rules of a world's road network and of the junction lists of routes
// and forks.

#include <cmath>
#include <string>

#include "RivokCore/Validation/MapChecker.hpp"
#include "RivokPlatform/Text/Joined.hpp"

namespace rivok {

namespace {

std::string networkIndexed(std::string_view list, std::size_t i) {
  return "world.network." + std::string(list) + "[" + mapnumbers::plain(static_cast<std::int64_t>(i)) + "]";
}

std::string roadKey(const std::string& a, const std::string& b) {
  return a < b ? a + "|" + b : b + "|" + a;
}

}  // namespace

void MapValidation::Checker::network(const std::vector<MapNetwork::Node>& nodes,
                                     const std::vector<MapNetwork::Road>& roads) {
  counted(nodes.size(), limits.nodes, "world.network.nodes", "junctions");
  counted(roads.size(), limits.roads, "world.network.roads", "roads");

  std::set<std::string> seen;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const MapNetwork::Node& node = nodes[i];
    const std::string path = networkIndexed("nodes", i);
    if (!MapText::isNodeID(node.id)) error(path + ".id", mapNodeIDMessage(node.id));
    if (!seen.insert(node.id).second) error(path + ".id", "\"" + node.id + "\" is used twice");
    position(node.at, path + ".at");
    if (!(node.height >= -500 && node.height <= 9000)) error(path + ".height", "from -500 to 9,000 m");
    junctionTable_.insert_or_assign(node.id, node);
    junctionIDs_.insert(node.id);
  }

  std::int64_t total = 0;
  for (const MapNetwork::Road& road : roads) {
    total += static_cast<std::int64_t>(road.points.size());
    roadKeys_.insert(roadKey(road.from, road.to));
  }
  if (total > limits.roadPoints) {
    error("world.network.roads",
          mapnumbers::plain(total) + " points in all; at most " + mapnumbers::plain(limits.roadPoints));
  }

  for (std::size_t i = 0; i < roads.size(); ++i) {
    const MapNetwork::Road& road = roads[i];
    const std::string path = networkIndexed("roads", i);
    text(road.name, path + ".name", MapText::Kind::label);
    if (!roadKinds().contains(road.kind)) {
      warning(path + ".kind",
              "\"" + road.kind + "\" isn't a kind of road this version knows; it's drawn as tarmac");
    }
    if (road.surface && !surfaces().contains(*road.surface)) {
      warning(path + ".surface",
              "\"" + *road.surface + "\" isn't a surface this version draws (" +
                  joined(std::vector<std::string>(surfaces().begin(), surfaces().end()), ", ") +
                  "); it's drawn as tarmac");
    }
    if (road.points.size() < 2) {
      error(path + ".points", "a road needs at least 2 points");
      continue;
    }
    roadEnd(road.from, {road.points.front().x, road.points.front().y}, path + ".from");
    roadEnd(road.to, {road.points.back().x, road.points.back().y}, path + ".to");
    for (std::size_t k = 0; k < road.points.size(); ++k) {
      if (nearBox({road.points[k].x, road.points[k].y})) continue;
      error(path + ".points[" + mapnumbers::plain(static_cast<std::int64_t>(k)) + "]",
            std::string(farOutsideMessage));
      break;
    }
    for (std::size_t k = 1; k < road.points.size(); ++k) {
      const Double3& a = road.points[k - 1];
      const Double3& b = road.points[k];
      const double d = std::hypot(b.x - a.x, b.y - a.y);
      if (!(d >= 5)) continue;
      const double grade = std::abs(b.z - a.z) / d * 100;
      if (!(grade > 15)) continue;
      // Only the network's first steep stretch is reported; the rest are counted.
      if (steepStretches_++ == 0) {
        warning(path + ".points[" + mapnumbers::plain(static_cast<std::int64_t>(k)) + "]",
                "steeper than 15% (" + mapnumbers::fixed(grade, 0) + "%): the ground will look odd there");
      }
    }
  }
}

void MapValidation::Checker::roadEnd(const std::string& id, Double2 point, const std::string& path) {
  const auto found = junctionTable_.find(id);
  if (found == junctionTable_.end()) {
    error(path, "\"" + id + "\" isn't a junction in world.network.nodes");
    return;
  }
  const double d = std::hypot(found->second.at.x - point.x, found->second.at.y - point.y);
  if (d > 25) warning(path, "the road's end is " + mapnumbers::whole(d) + " m from junction " + id);
}

void MapValidation::Checker::junctions(const std::vector<std::string>& ids, const std::string& path,
                                       bool joined) {
  if (ids.empty()) return;
  if (!file.world.network) {
    warning(path, "names junctions, but the world has no road network");
    return;
  }
  for (std::size_t j = 0; j < ids.size(); ++j) {
    if (junctionIDs_.contains(ids[j])) continue;
    error(path + "[" + mapnumbers::plain(static_cast<std::int64_t>(j)) + "]",
          "\"" + ids[j] + "\" isn't a junction in world.network.nodes");
    return;
  }
  if (!joined) return;
  for (std::size_t j = 1; j < ids.size(); ++j) {
    if (roadKeys_.contains(roadKey(ids[j - 1], ids[j]))) continue;
    warning(path, "no road joins " + ids[j - 1] + " and " + ids[j] + " in world.network.roads");
    return;
  }
}

}  // namespace rivok
