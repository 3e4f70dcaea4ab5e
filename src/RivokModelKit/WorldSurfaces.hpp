#pragma once

// World-projected materials get no material of their own: the shared world
// material lays a small detail picture over their faces in world
// coordinates. Each such look has a surface number (place) 0 … 31, the first
// 16 for the base library and the next 16 for the map's own, and geometry
// carries it in its vertex alpha: place p owns 0.25 + p/128 ≤ alpha <
// 0.25 + (p + 1)/128, and an alpha of 0.5 or more is an ordinary face.

#include <optional>
#include <string_view>
#include <vector>

#include "RivokCore/Models/ModelMaterials.hpp"

namespace rivok {

struct WorldSurfaces {
  /// Places per library.
  static constexpr int perLibrary = 16;

  /// The material's place: its world look's index in looks(materials), plus
  /// perLibrary for every library but "base"; none for a material without a
  /// world projection or texture, or whose look is not among them.
  static std::optional<int> place(const ModelMaterials::Material& material, const ModelMaterials& materials,
                                  std::string_view library);
  /// The place an alpha carries: none outside 0.25 ≤ alpha < 0.5.
  static std::optional<int> place(float alpha);
  /// The first perLibrary world looks of the materials; the last 8 answers
  /// are cached.
  static std::vector<ModelMaterials::WorldLook> looks(const ModelMaterials& materials);
};

}  // namespace rivok
