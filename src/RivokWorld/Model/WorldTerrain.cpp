// The world model's questions about a map's terrain world, each with the
// answer a world without one gives.

#include <algorithm>

#include "RivokWorld/Model/WorldModel.hpp"
#include "RivokWorld/Route/PlaneMath.hpp"

namespace rivok {

namespace {

template <class T>
const std::vector<T>& noTerrainList() {
  static const std::vector<T> none;
  return none;
}

}  // namespace

std::optional<TerrainWorld::SpanFrame> WorldModel::tunnelFrame(Float2 p) const {
  if (!land) return std::nullopt;
  return TerrainWorld::spanFrame(p, land->tunnels, land->tunnelBounds, false);
}

std::optional<TerrainWorld::SpanFrame> WorldModel::tubeFrame(Float2 p) const {
  if (!land) return std::nullopt;
  return TerrainWorld::spanFrame(p, land->tunnels, land->tunnelBounds, true);
}

std::optional<WorldModel::BridgeFrame> WorldModel::bridgeFrame(Float2 p) const {
  if (!land) return std::nullopt;
  const auto frame = TerrainWorld::spanFrame(p, land->bridges, land->bridgeBounds, false);
  if (!frame) return std::nullopt;
  const std::string_view name =
      frame->index < land->bridgeNames.size() ? std::string_view(land->bridgeNames[frame->index]) : "";
  return BridgeFrame{frame->dir, frame->toEnd, name};
}

bool WorldModel::inTunnel(Float2 p, float within) const {
  return land && TerrainWorld::nearSpan(p, land->tunnels, land->tunnelBounds, within);
}

bool WorldModel::onBridge(Float2 p, float within) const {
  return land && TerrainWorld::nearSpan(p, land->bridges, land->bridgeBounds, within);
}

bool WorldModel::inSpan(Float2 p, float within) const {
  return land && land->inSpan(p, within);
}

float WorldModel::shoreDistance(Float2 p, float limit) const {
  return land ? land->shoreDistance(p, limit) : limit;
}

const std::vector<GroundPolygon>& WorldModel::coastlines() const {
  return land ? land->coasts : noTerrainList<GroundPolygon>();
}

bool WorldModel::hasNetwork() const {
  return land && !land->roads.empty();
}

std::optional<std::pair<Float2, Float2>> WorldModel::terrainBounds() const {
  if (!land) return std::nullopt;
  return std::pair{land->lo, land->hi};
}

const std::vector<TerrainWorld::Village>& WorldModel::villages() const {
  return land ? land->villages : noTerrainList<TerrainWorld::Village>();
}

std::optional<TerrainWorld::VillageHit> WorldModel::village(Float2 p) const {
  if (!land) return std::nullopt;
  return land->village(p);
}

bool WorldModel::inVillage(Float2 p) const {
  return village(p).has_value();
}

bool WorldModel::nearVillage(Float2 p, float margin) const {
  const auto& all = villages();
  return std::any_of(all.begin(), all.end(), [&](const TerrainWorld::Village& v) {
    return plane::length(plane::sub(p, v.centre)) < margin + v.radius;
  });
}

const std::vector<TerrainWorld::Region>& WorldModel::regions() const {
  return land ? land->regions : noTerrainList<TerrainWorld::Region>();
}

std::optional<TerrainWorld::Flavour> WorldModel::flavour(Float2 p) const {
  if (!land) return std::nullopt;
  return land->flavour(p);
}

const std::vector<TerrainWorld::Road>& WorldModel::networkRoads() const {
  return land ? land->roads : noTerrainList<TerrainWorld::Road>();
}

bool WorldModel::hasSeaFloor() const {
  return land && land->grid && !land->coasts.empty();
}

const std::vector<TerrainWorld::Islet>& WorldModel::islets() const {
  return land ? land->islets : noTerrainList<TerrainWorld::Islet>();
}

const TerrainWorld::Islet* WorldModel::islet(Float2 p) const {
  return land ? land->islet(p) : nullptr;
}

float WorldModel::reef(Float2 p, float offshore) const {
  return land ? land->reef(p, offshore) : 0.0f;
}

}  // namespace rivok
