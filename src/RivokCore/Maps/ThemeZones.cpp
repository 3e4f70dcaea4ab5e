#include "RivokCore/Maps/ThemeZones.hpp"

#include <algorithm>
#include <cmath>

namespace rivok {

namespace {

// Weights at or below this change nothing worth drawing.
constexpr double faintZone = 0.0005;

std::size_t weighedZones(std::span<const double> weights, std::size_t zones) {
  return std::min(weights.size(), zones);
}

}  // namespace

std::optional<ThemeZones> ThemeZones::make(const std::optional<MapTheme>& theme, std::string_view route,
                                           double length) {
  if (!theme || !(length > 0)) return std::nullopt;
  ThemeZones out;
  for (const MapTheme::Zone& zone : theme->zones) {
    if (zone.route == route) out.zones_.push_back(zone);
  }
  if (out.zones_.empty()) return std::nullopt;
  out.length_ = length;
  out.skyPicture_ = theme->sky.texture;
  for (std::size_t i = 0; i < out.zones_.size() && out.placing_.size() < MapTheme::maxPlacingZones; ++i) {
    if (out.zones_[i].placesGround()) out.placing_.push_back(i);
  }
  for (const MapTheme::Zone& zone : out.zones_) {
    int slot = 0;
    if (zone.placesRoad()) {
      const auto found = std::find(out.roads_.begin(), out.roads_.end(), zone.look->road);
      if (found != out.roads_.end()) {
        slot = static_cast<int>(found - out.roads_.begin()) + 1;
      } else if (out.roads_.size() < MapTheme::maxRoadZones) {
        out.roads_.push_back(zone.look->road);
        slot = static_cast<int>(out.roads_.size());
      }
    }
    out.roadSlots_.push_back(slot);
  }
  return out;
}

double ThemeZones::wrap(double s) const {
  double folded = std::fmod(s, length_);
  if (folded < 0) folded += length_;
  return folded;
}

std::vector<double> ThemeZones::weights(double s) const {
  const double p = wrap(s);
  std::vector<double> out;
  out.reserve(zones_.size());
  for (const MapTheme::Zone& zone : zones_) out.push_back(zone.weight(p, length_));
  return out;
}

Atmosphere ThemeZones::atmosphere(const Atmosphere& base, std::span<const double> weights) const {
  Atmosphere current = base;
  for (std::size_t i = 0; i < weighedZones(weights, zones_.size()); ++i) {
    if (!(weights[i] > faintZone)) continue;
    Atmosphere target = current;
    zones_[i].apply(target);
    current = Atmosphere::mix(current, target, static_cast<float>(weights[i]));
  }
  return current;
}

ThemeZones::Hall ThemeZones::indoors(std::span<const double> weights) const {
  Hall hall;
  std::optional<double> strongest;
  for (std::size_t i = 0; i < weighedZones(weights, zones_.size()); ++i) {
    const double w = weights[i];
    const auto& indoors = zones_[i].indoors;
    if (!indoors) {
      hall.weight *= 1 - w;
      continue;
    }
    hall.weight += (1 - hall.weight) * w;
    // Of equal weights the earlier hall gives the size.
    if (!strongest || w > *strongest) {
      strongest = w;
      hall.ceiling = indoors->ceiling;
      hall.width = indoors->width;
    }
  }
  return hall;
}

std::optional<MapTheme::Music> ThemeZones::music(std::span<const double> weights) const {
  std::optional<MapTheme::Music> out;
  for (std::size_t i = 0; i < weighedZones(weights, zones_.size()); ++i) {
    if (weights[i] > 0.5 && zones_[i].look->music) out = zones_[i].look->music;
  }
  return out;
}

std::map<std::string, double> ThemeZones::skyPictures(std::span<const double> weights) const {
  std::map<std::string, double> shares{{skyPicture_.value_or(""), 1.0}};
  for (std::size_t i = 0; i < weighedZones(weights, zones_.size()); ++i) {
    const double w = weights[i];
    if (!(w > faintZone)) continue;
    const MapTheme::Zone& zone = zones_[i];
    std::string key;
    if (!zone.indoors) {
      if (!zone.look->sky.texture) continue;
      key = *zone.look->sky.texture;
    }
    for (auto& [name, share] : shares) share *= 1 - w;
    shares[key] += w;
  }
  std::erase_if(shares, [](const auto& entry) { return !(entry.second > faintZone); });
  return shares;
}

std::vector<std::string> ThemeZones::allSkyPictures() const {
  std::vector<std::string> out;
  const auto add = [&out](const std::optional<std::string>& name) {
    if (name && std::find(out.begin(), out.end(), *name) == out.end()) out.push_back(*name);
  };
  add(skyPicture_);
  for (const MapTheme::Zone& zone : zones_) add(zone.look->sky.texture);
  return out;
}

std::vector<float> ThemeZones::placedWeights(double s) const {
  std::vector<float> out(placing_.size(), 0.0f);
  if (out.empty()) return out;
  const double p = wrap(s);
  for (std::size_t i = 0; i < zones_.size(); ++i) {
    if (!zones_[i].placesGround()) continue;
    const auto f = static_cast<float>(zones_[i].weight(p, length_));
    if (!(f > 0)) continue;
    // A later zone covers the earlier ones, even one past the first two.
    for (float& entry : out) entry *= 1 - f;
    const auto slot = std::find(placing_.begin(), placing_.end(), i);
    if (slot != placing_.end()) out[static_cast<std::size_t>(slot - placing_.begin())] += f;
  }
  return out;
}

int ThemeZones::roadSlot(double s) const {
  const double p = wrap(s);
  int slot = 0;
  for (std::size_t i = 0; i < zones_.size(); ++i) {
    if (roadSlots_[i] > 0 && zones_[i].contains(p, length_)) slot = roadSlots_[i];
  }
  return slot;
}

std::vector<double> ThemeZones::roadEdges() const {
  std::vector<double> out;
  for (std::size_t i = 0; i < zones_.size(); ++i) {
    if (roadSlots_[i] == 0) continue;
    out.push_back(length_ * zones_[i].from);
    out.push_back(length_ * zones_[i].to);
  }
  return out;
}

std::vector<ThemeZones::GatePlace> ThemeZones::gates() const {
  using At = MapTheme::Gate::At;
  std::vector<GatePlace> out;
  for (std::size_t i = 0; i < zones_.size(); ++i) {
    const auto& gate = zones_[i].gate;
    if (!gate) continue;
    if (gate->at == At::start || gate->at == At::both)
      out.push_back({wrap(length_ * zones_[i].from), i, true});
    if (gate->at == At::end || gate->at == At::both) out.push_back({wrap(length_ * zones_[i].to), i, false});
  }
  std::stable_sort(out.begin(), out.end(), [](const GatePlace& a, const GatePlace& b) { return a.s < b.s; });
  return out;
}

double ThemeZones::clear(double s) const {
  const double p = wrap(s);
  double out = 0;
  for (const MapTheme::Zone& zone : zones_) {
    if (!zone.indoors) continue;
    // A whole-lap zone weighs 1 everywhere, and one without a ramp weighs 1
    // exactly where it holds p with both edges: one test covers all three.
    if (zone.weight(p, length_) > 0.02) out = std::max(out, zone.indoors->clear);
  }
  return out;
}

}  // namespace rivok
