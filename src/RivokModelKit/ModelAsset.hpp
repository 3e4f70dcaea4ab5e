#pragma once

// Places one named library model as plain merged geometry into a caller's
// props and glow meshes, with colours given by the caller's own slot names
// ("shirt", "hair", …) or by material name.

#include <map>
#include <string>
#include <string_view>

#include "RivokModelKit/MeshData.hpp"
#include "RivokPlatform/Math/Float3.hpp"

namespace rivok {

struct ModelAsset {
  /// A caller's colour slot to the material (tint) name of the people models.
  static const std::map<std::string, std::string>& slots();

  /// Appends the model (a bare name is a base model) at far (else near) or
  /// at near to props and glow; nothing when the library has no such model.
  /// `colours` maps slot or material names to linear colours; an entry that
  /// names a material outright wins over a slot that maps to it.
  static void place(std::string_view name, bool far, MeshData& props, MeshData& glow, Float3 position,
                    float yaw, float scale, const std::map<std::string, Float3>& colours);
};

}  // namespace rivok
