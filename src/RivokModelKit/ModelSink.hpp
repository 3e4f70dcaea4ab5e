#pragma once

// Material sinks: a builder that places many library models puts them all
// into one sink, a mesh per material slot plus lamps, doors and a mesh per
// textured key, and makes one node per non-empty mesh at the end.
// ModelLibrary::Model::add (defined beside it) is the placement.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "RivokModelKit/MeshData.hpp"
#include "RivokModelKit/ModelLibrary.hpp"
#include "RivokPlatform/Math/Float3.hpp"
#include "RivokPlatform/Math/Float4x4.hpp"

namespace rivok {

struct ModelLibrary::Sink {
  /// A door part set aside, for the builder that opens doors to draw.
  struct Door {
    /// The model's own name.
    std::string model;
    /// The part's index in the model's parts.
    std::size_t part = 0;
    /// The part's transform at placement, pivot included.
    Float4x4 transform;
    /// The tints the placement was given.
    Tints tints;
    bool operator==(const Door&) const = default;
  };

  /// Plain and drape pieces without texture or glow.
  MeshData props;
  /// Plain and drape pieces without texture that glow.
  MeshData glow;
  /// Sway, leaves and flutter pieces.
  MeshData animated;
  MeshData windows;
  MeshData water;
  MeshData falls;
  MeshData halos;
  MeshData boards;
  /// Light pieces: pools of light.
  MeshData pools;
  MeshData screens;
  /// One point per triangle of every lamplight piece (the piece is not drawn).
  std::vector<Float3> lamps;
  std::vector<Door> doors;
  /// Plain and drape pieces with a texture, by key: "glow:" + texture for
  /// glowing pieces, the projected key for box-projected ones, else "lit:" +
  /// texture. Ordered, so builders meet the keys in one order.
  std::map<std::string, MeshData> textured;

  /// Over the ten meshes and every textured mesh; lamps and doors do not count.
  std::int64_t triangles() const;

  static bool glows(std::string_view key);
  /// "glow:" + texture, or "lit:" + texture.
  static std::string key(std::string_view texture, bool glow);
  /// The text after the key's first ":" up to the first "|" after it.
  /// Throws std::invalid_argument for a key without ":" (no sink holds one).
  static std::string texture(std::string_view key);

  /// Appends `from` unmoved and untinted with every uv zeroed: textured and
  /// coded meshes merged into plain ones lose their shader codes.
  static void appendWithoutUVs(MeshData& into, const MeshData& from);

  bool operator==(const Sink&) const = default;
};

}  // namespace rivok
