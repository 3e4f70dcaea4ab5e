#pragma once

// Keys of textured library geometry. Most keys are plain picture names; a key
// beginning "proj:" names a projected picture and carries the projection's
// own settings, so a sink needs no side table to find them again. Also the
// hook through which the library asks the scene's texture cache for a
// picture's mean colour.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "RivokCore/Models/ModelMaterials.hpp"
#include "RivokPlatform/Math/Float3.hpp"

namespace rivok {

struct ModelTextures {
  /// The settings a projected key carries.
  struct Look {
    /// Never empty in a Look read from a key.
    std::string texture;
    std::optional<std::string> normal;
    float contrast = 1;
    float bump = 0;
    bool operator==(const Look&) const = default;
  };

  /// (library, texture) → the picture's mean linear colour, none when it cannot tell.
  /// Called from any thread.
  using MeanColour = std::function<std::optional<Float3>(std::string_view library, std::string_view texture)>;

  static constexpr std::string_view projectedPrefix = "proj:";

  /// Whether the key begins "proj:" (case-sensitive).
  static bool isProjected(std::string_view key);
  /// The settings of a projected key; none for any other key, for a key of
  /// other than four "|"-separated fields or an empty texture, and for numbers
  /// that do not read whole.
  static std::optional<Look> look(std::string_view key);
  /// "proj:<texture>|<normal>|<contrast>|<bump>", numbers as "%.3g"; the bump
  /// is 0 without a normal picture.
  static std::string projectedKey(std::string_view texture, const ModelMaterials::Projection& projection);

  /// The installed mean-colour function (empty before one is installed).
  static MeanColour means();
  static void setMeans(MeanColour function);
};

}  // namespace rivok

template <>
struct std::hash<rivok::ModelTextures::Look> {
  std::size_t operator()(const rivok::ModelTextures::Look& look) const noexcept;
};
