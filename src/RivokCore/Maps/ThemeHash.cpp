// Hashes of the theme's records: every field in declaration order (the count
// of each record's fields is checked by the compiler), enumerations by their
// text, an absent optional as a 0 and a present one as a 1 followed by its
// value. The sections that hold nothing add nothing.

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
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
template <class T>
  requires std::is_empty_v<T>
void feedTheme(Hasher&, const T&) {}  // a section that holds nothing adds nothing
void feedTheme(Hasher& h, const ValueBox<MapTheme>& look);
template <std::size_t Count, class T>
void feedFields(Hasher& h, const T& record);

void feedTheme(Hasher& h, const ThemeSky& sky) {
  feedFields<5>(h, sky);
}

void feedTheme(Hasher& h, const ThemeSun& sun) {
  feedFields<4>(h, sun);
}

void feedTheme(Hasher& h, const ThemeLight& light) {
  feedFields<2>(h, light);
}

void feedTheme(Hasher& h, const ThemeFog& fog) {
  feedFields<3>(h, fog);
}

void feedTheme(Hasher& h, const ThemeWater& water) {
  feedFields<3>(h, water);
}

void feedTheme(Hasher& h, const GroundKinds::Picture& picture) {
  feedFields<4>(h, picture);
}

void feedTheme(Hasher& h, const GroundKinds::Look& look) {
  feedFields<9>(h, look);
}

void feedTheme(Hasher& h, const GroundKinds& kinds) {
  feedFields<2>(h, kinds);
}

void feedTheme(Hasher& h, const GroundLayer& layer) {
  feedFields<9>(h, layer);
}

void feedTheme(Hasher& h, const ThemeBlocks::Kind& kind) {
  feedFields<6>(h, kind);
}

void feedTheme(Hasher& h, const ThemeBlocks& blocks) {
  feedFields<8>(h, blocks);
}

void feedTheme(Hasher& h, const ThemeSurface& surface) {
  feedFields<8>(h, surface);
}

void feedTheme(Hasher& h, const BuildPhoto& photo) {
  feedFields<4>(h, photo);
}

void feedTheme(Hasher& h, const BuildPhotos& photos) {
  feedFields<3>(h, photos);
}

void feedTheme(Hasher& h, const ThemeIndoors& hall) {
  feedFields<6>(h, hall);
}

void feedTheme(Hasher& h, const ThemeGate& gate) {
  feedFields<6>(h, gate);
}

void feedTheme(Hasher& h, const MapTheme& theme);

void feedTheme(Hasher& h, const ThemeZone& zone) {
  feedFields<7>(h, zone);
}

void feedTheme(Hasher& h, const ThemeShading& shading) {
  feedFields<1>(h, shading);
}

void feedTheme(Hasher& h, const MapTheme& theme) {
  feedFields<21>(h, theme);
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

void feedTheme(Hasher& h, const ValueBox<MapTheme>& look) {
  feedTheme(h, *look);
}

// Every field of the record in declaration order; a wrong count does not compile.
template <std::size_t Count, class T>
void feedFields(Hasher& h, const T& record) {
  std::apply([&h](const auto&... field) { (feedTheme(h, field), ...); }, tieFields<Count>(record));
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
