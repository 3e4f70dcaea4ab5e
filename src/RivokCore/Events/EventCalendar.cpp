#include "RivokCore/Events/EventCalendar.hpp"

#include <algorithm>

#include "RivokCore/Maps/BuiltInPacks.hpp"
#include "RivokCore/Maps/MapLibrary.hpp"

namespace rivok {
namespace {

std::vector<std::string> networkMapsOf(const std::vector<std::string>& ids) {
  std::vector<std::string> out;
  for (const std::string& id : ids) {
    if (MapLibrary::isMultiplayer(id)) out.push_back(id);
  }
  return out;
}

bool listsMap(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

std::vector<std::string> EventCalendar::homeMaps() {
  std::vector<std::string> out = networkMapsOf(BuiltInPacks::index().calendarHome);
  if (!out.empty()) return out;
  const auto& all = MapLibrary::multiplayerIDs();
  return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(all.size(), 2))};
}

std::vector<std::string> EventCalendar::tourList() {
  std::vector<std::string> out = networkMapsOf(BuiltInPacks::index().calendarTour);
  if (!out.empty()) return out;
  return MapLibrary::multiplayerIDs();
}

std::vector<std::string> EventCalendar::tourMaps() {
  return BuiltInPacks::index().calendarTour;
}

std::vector<std::string> EventCalendar::maps() {
  std::vector<std::string> out = homeMaps();
  for (const std::string& id : tourList()) {
    if (!listsMap(out, id)) out.push_back(id);
  }
  for (const std::string& id : MapLibrary::multiplayerIDs()) {
    if (!listsMap(out, id)) out.push_back(id);
  }
  return out;
}

}  // namespace rivok
