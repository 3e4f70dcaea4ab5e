#pragma once

// The maps the public event calendar rides, from the built-in catalogue's
// calendar lists and the map library's network maps.

#include <string>
#include <vector>

namespace rivok {

struct EventCalendar {
  EventCalendar() = delete;

  /// The catalogue's home list, network maps only; when none is left, the
  /// first two network maps.
  static std::vector<std::string> homeMaps();
  /// The catalogue's tour list, network maps only; when none is left, every
  /// network map.
  static std::vector<std::string> tourList();
  /// The catalogue's tour list as it is.
  static std::vector<std::string> tourMaps();
  /// Every map the calendar may use, each once: home maps, then tour maps,
  /// then the other network maps in library order.
  static std::vector<std::string> maps();
};

}  // namespace rivok
