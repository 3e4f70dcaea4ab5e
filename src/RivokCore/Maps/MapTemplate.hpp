#pragma once

// The starting point of a new map: a loop through the countryside with a
// climb and a sprint, as a map folder holding "map.json" and "theme.json".

#include <string_view>

#include "RivokCore/Maps/MapWad.hpp"

namespace rivok {

struct MapTemplate {
  MapTemplate() = delete;

  /// The template map for the map id `id`. Throws MapWadError when `id`
  /// isn't a map id. The bytes become the map's content id once saved, so
  /// they depend on nothing but the id.
  static MapWad make(std::string_view id);
};

}  // namespace rivok
