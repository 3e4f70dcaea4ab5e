#pragma once

// The props a map's author places in the world. So far only the rule for
// naming a model that every book shares.

#include <string_view>

namespace rivok {

struct MapProps {
  /// A model of the map's models/ folder (a lower-case name), or
  /// "library:name", two lower-case names joined by one ":" ("base:oak").
  /// Whether the model exists is the checker's question.
  static bool validRef(std::string_view reference);
};

}  // namespace rivok
