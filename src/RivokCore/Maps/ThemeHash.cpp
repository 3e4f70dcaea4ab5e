// Hashes of the theme's records: every stored field in declaration order,
// enumerations by their text, an absent optional as a 0 and a present one as
// a 1 followed by its value. The sections that hold nothing add nothing.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "RivokCore/Maps/MapTheme.hpp"
#include "RivokPlatform/Hash/Hasher.hpp"

namespace rivok {

namespace {

void feedTheme(Hasher& h, double value) {
  h.add(value);
}
void feedTheme(Hasher& h, bool value) {
  h.add(value);
}
void feedTheme(Hasher& h, std::uint32_t value) {
  h.add(static_cast<std::int64_t>(value));
}
void feedTheme(Hasher& h, const std::string& value) {
  h.add(value);
}
template <TabledEnum E>
void feedTheme(Hasher& h, E value) {
  h.add(rawValue(value));
}

template <class T>
void feedTheme(Hasher& h, const std::optional<T>& value);
template <class T>
void feedTheme(Hasher& h, const std::vector<T>& items);
template <class K, class V>
void feedTheme(Hasher& h, const std::map<K, V>& items);

void feedTheme(Hasher& h, const ThemeSky& sky) {
  feedTheme(h, sky.zenith);
  feedTheme(h, sky.horizon);
  feedTheme(h, sky.stars);
  feedTheme(h, sky.texture);
  feedTheme(h, sky.height);
}

void feedTheme(Hasher& h, const ThemeSun& sun) {
  feedTheme(h, sun.color);
  feedTheme(h, sun.strength);
  feedTheme(h, sun.height);
  feedTheme(h, sun.from);
}

void feedTheme(Hasher& h, const ThemeLight& light) {
  feedTheme(h, light.color);
  feedTheme(h, light.strength);
}

void feedTheme(Hasher& h, const ThemeFog& fog) {
  feedTheme(h, fog.color);
  feedTheme(h, fog.near);
  feedTheme(h, fog.far);
}

void feedTheme(Hasher& h, const ThemeWater& water) {
  feedTheme(h, water.color);
  feedTheme(h, water.glow);
  feedTheme(h, water.flow);
}

void feedTheme(Hasher& h, const GroundKinds::Picture& picture) {
  feedTheme(h, picture.texture);
  feedTheme(h, picture.normal);
  feedTheme(h, picture.tile);
  feedTheme(h, picture.share);
}

void feedTheme(Hasher& h, const GroundKinds::Look& look) {
  feedTheme(h, look.pictures);
  feedTheme(h, look.contrast);
  feedTheme(h, look.own);
  feedTheme(h, look.bump);
  feedTheme(h, look.patches);
  feedTheme(h, look.tint);
  feedTheme(h, look.tintAmount);
  feedTheme(h, look.from);
  feedTheme(h, look.blend);
}

void feedTheme(Hasher& h, const GroundKinds& kinds) {
  feedTheme(h, kinds.looks);
  feedTheme(h, kinds.none);
}

void feedTheme(Hasher& h, const GroundLayer& layer) {
  feedTheme(h, layer.texture);
  feedTheme(h, layer.normal);
  feedTheme(h, layer.tile);
  feedTheme(h, layer.from);
  feedTheme(h, layer.blend);
  feedTheme(h, layer.own);
  feedTheme(h, layer.color);
  feedTheme(h, layer.contrast);
  feedTheme(h, layer.bump);
}

void feedTheme(Hasher& h, const ThemeBlocks::Kind& kind) {
  feedTheme(h, kind.top);
  feedTheme(h, kind.side);
  feedTheme(h, kind.tile);
  feedTheme(h, kind.steep);
  feedTheme(h, kind.deep);
  feedTheme(h, kind.above);
}

void feedTheme(Hasher& h, const ThemeBlocks& blocks) {
  feedTheme(h, blocks.size);
  feedTheme(h, blocks.step);
  feedTheme(h, blocks.side);
  feedTheme(h, blocks.sideTile);
  feedTheme(h, blocks.own);
  feedTheme(h, blocks.stone);
  feedTheme(h, blocks.sand);
  feedTheme(h, blocks.snow);
}

void feedTheme(Hasher& h, const ThemeSurface& surface) {
  feedTheme(h, surface.color);
  feedTheme(h, surface.edge);
  feedTheme(h, surface.lines);
  feedTheme(h, surface.texture);
  feedTheme(h, surface.tile);
  feedTheme(h, surface.blocks);
  feedTheme(h, surface.layers);
  feedTheme(h, surface.kinds);
}

void feedTheme(Hasher& h, const BuildPhoto& photo) {
  feedTheme(h, photo.tile);
  feedTheme(h, photo.contrast);
  feedTheme(h, photo.chroma);
  feedTheme(h, photo.bump);
}

void feedTheme(Hasher& h, const BuildPhotos& photos) {
  feedTheme(h, photos.photos);
  feedTheme(h, photos.normals);
  feedTheme(h, photos.materials);
}

void feedTheme(Hasher& h, const ThemeIndoors& hall) {
  feedTheme(h, hall.light);
  feedTheme(h, hall.strength);
  feedTheme(h, hall.lamps);
  feedTheme(h, hall.ceiling);
  feedTheme(h, hall.width);
  feedTheme(h, hall.clear);
}

void feedTheme(Hasher& h, const ThemeGate& gate) {
  feedTheme(h, gate.at);
  feedTheme(h, gate.color);
  feedTheme(h, gate.accent);
  feedTheme(h, gate.look);
  feedTheme(h, gate.radius);
  feedTheme(h, gate.flash);
}

void feedTheme(Hasher& h, const MapTheme& theme);

void feedTheme(Hasher& h, const ThemeZone& zone) {
  feedTheme(h, zone.route);
  feedTheme(h, zone.from);
  feedTheme(h, zone.to);
  feedTheme(h, zone.blend);
  feedTheme(h, *zone.look);
  feedTheme(h, zone.indoors);
  feedTheme(h, zone.gate);
}

void feedTheme(Hasher& h, const MapTheme& theme) {
  feedTheme(h, theme.timesOfDay);
  feedTheme(h, theme.weathers);
  feedTheme(h, theme.pixelArt);
  feedTheme(h, theme.sky);
  feedTheme(h, theme.sun);
  feedTheme(h, theme.ambient);
  feedTheme(h, theme.fog);
  feedTheme(h, theme.ground);
  feedTheme(h, theme.road);
  feedTheme(h, theme.water);
  feedTheme(h, theme.music);
  feedTheme(h, theme.zones);
  feedTheme(h, theme.youWear);
  feedTheme(h, theme.plants);
  // textureSlots, times, rain, worlds, post and biomes hold nothing.
  feedTheme(h, theme.shading.build);
}

template <class T>
void feedTheme(Hasher& h, const std::optional<T>& value) {
  h.mix(value ? 1 : 0);
  if (value) feedTheme(h, *value);
}

template <class T>
void feedTheme(Hasher& h, const std::vector<T>& items) {
  h.mix(items.size());
  for (const T& item : items) feedTheme(h, item);
}

template <class K, class V>
void feedTheme(Hasher& h, const std::map<K, V>& items) {
  h.mix(items.size());
  for (const auto& [key, value] : items) {
    feedTheme(h, key);
    feedTheme(h, value);
  }
}

template <class T>
std::size_t themeHashOf(const T& value) {
  Hasher h;
  feedTheme(h, value);
  return h.value();
}

}  // namespace

}  // namespace rivok

std::size_t std::hash<rivok::MapTheme>::operator()(const rivok::MapTheme& theme) const noexcept {
  return rivok::themeHashOf(theme);
}

std::size_t std::hash<rivok::ThemeZone>::operator()(const rivok::ThemeZone& zone) const noexcept {
  return rivok::themeHashOf(zone);
}

std::size_t std::hash<rivok::GroundKinds>::operator()(const rivok::GroundKinds& kinds) const noexcept {
  return rivok::themeHashOf(kinds);
}

std::size_t std::hash<rivok::GroundLayer>::operator()(const rivok::GroundLayer& layer) const noexcept {
  return rivok::themeHashOf(layer);
}

std::size_t std::hash<rivok::BuildPhotos>::operator()(const rivok::BuildPhotos& photos) const noexcept {
  return rivok::themeHashOf(photos);
}
