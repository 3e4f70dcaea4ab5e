#include "RivokCore/Maps/MapSkin.hpp"

#include <algorithm>

#include "RivokPlatform/Hash/Hasher.hpp"

namespace rivok {

namespace {

double luminance(std::uint32_t colour) {
  const double r = static_cast<double>((colour >> 16) & 0xFF);
  const double g = static_cast<double>((colour >> 8) & 0xFF);
  const double b = static_cast<double>(colour & 0xFF);
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

}  // namespace

const std::set<MapSkin::Part>& MapSkin::bodyParts() {
  static const std::set<Part> parts{Part::helmet,      Part::torso,       Part::shoulderLeft,
                                    Part::shoulderRight, Part::forearmLeft, Part::forearmRight};
  return parts;
}

std::set<MapSkin::Piece> MapSkin::covers(const std::set<Part>& parts) {
  std::set<Piece> pieces;
  const auto& body = bodyParts();
  if (std::includes(parts.begin(), parts.end(), body.begin(), body.end())) pieces.insert(Piece::body);
  if (parts.contains(Part::thighLeft)) pieces.insert(Piece::thighLeft);
  if (parts.contains(Part::thighRight)) pieces.insert(Piece::thighRight);
  if (parts.contains(Part::shinLeft)) pieces.insert(Piece::shinLeft);
  if (parts.contains(Part::shinRight)) pieces.insert(Piece::shinRight);
  return pieces;
}

std::uint32_t MapSkin::nameColour() const {
  if (!accent) return color;
  const double own = luminance(color);
  const double other = luminance(*accent);
  return own < 110 && other > own ? *accent : color;
}

}  // namespace rivok

std::size_t std::hash<rivok::MapSkin>::operator()(const rivok::MapSkin& skin) const noexcept {
  return rivok::hashFields<15>(skin);
}
