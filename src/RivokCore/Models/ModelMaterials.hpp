#pragma once

// How the materials of a map's models are drawn. So far only the building
// materials that buildings and theme photographs share.

#include <array>
#include <string_view>

namespace rivok {

struct ModelMaterials {
  /// The building materials, in atlas order: material i has the cell at
  /// column i mod 4, row i div 4 of a theme's building photographs.
  static constexpr std::array<std::string_view, 16> buildMaterials = {
      "brick",   "flint", "ashlar",  "rubble", "render",  "limewash",   "weatherboard", "logs",
      "battens", "adobe", "pantile", "slate",  "shingle", "stone-slab", "plain-tile",   "screed",
  };
};

}  // namespace rivok
