#include "RivokCore/Maps/CustomMapNet.hpp"

#include "RivokCore/Text/MapText.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Text/Utf16Order.hpp"

namespace rivok {

std::string CustomMapNet::name(std::string_view route, std::string_view mapID) {
  std::string text;
  text.reserve(route.size() + 1 + mapID.size());
  text += route;
  text += '@';
  text += mapID;
  return text;
}

std::optional<CustomMapNet::Parsed> CustomMapNet::parse(std::string_view text) {
  const auto at = text.find('@');
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view route = text.substr(0, at);
  const std::string_view mapID = text.substr(at + 1);
  // A second "@" makes three pieces.
  if (mapID.find('@') != std::string_view::npos) return std::nullopt;
  if (!MapText::isIdentifier(route) || !isMapID(mapID)) return std::nullopt;
  return Parsed{std::string(route), std::string(mapID)};
}

bool CustomMapNet::isMapID(std::string_view text) {
  return text.size() == 64 && !containsNonLowerHex(text);
}

std::uint8_t CustomMapNet::channel(std::string_view mapID) {
  const auto lowest = static_cast<std::uint8_t>(channels.lowerBound);
  if (mapID.size() < 2) return lowest;
  const std::optional<Data> byte = dataFromHex(mapID.substr(0, 2));
  if (!byte || byte->empty()) return lowest;
  return static_cast<std::uint8_t>(lowest + ((*byte)[0] & 63));
}

}  // namespace rivok
