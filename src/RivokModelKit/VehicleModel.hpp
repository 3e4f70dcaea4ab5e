#pragma once

// Library models flattened into few meshes for things seen in numbers: a
// vehicle drawn with three materials, a herd scattered round a point and one
// ring of a circling flock. Every placement goes through Model::add into a
// fresh sink; what is not kept below is dropped.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "RivokCore/Books/CrowdBooks.hpp"
#include "RivokModelKit/MeshData.hpp"
#include "RivokModelKit/ModelLibrary.hpp"
#include "RivokPlatform/Math/Float3.hpp"
#include "RivokPlatform/Math/Float4x4.hpp"

namespace rivok {

struct VehicleModel {
  /// Drawn with the props material: plain pieces and the coded ones with
  /// their uvs zeroed.
  MeshData props;
  MeshData glow;
  /// Box-projected pieces, still textured, by projected key.
  std::map<std::string, MeshData> textured;

  /// The model at `level`, else at near; none when neither exists.
  static std::optional<VehicleModel> file(std::string_view name, ModelLibrary::Level level);
  /// Turned about +y by yaw, then moved to position; no scale.
  static Float4x4 transform(Float3 position, float yaw);

  bool operator==(const VehicleModel&) const = default;
};

struct Herds {
  /// Ground height at (x, z).
  using Ground = std::function<float(float x, float z)>;

  /// The application's herds.json (Base, else the top of the resources),
  /// read once; empty when it is missing or does not read.
  static const HerdBook& base();
  /// Appends the herd, centred on the origin, to `mesh`; nothing when its
  /// model is not found. At most 12 × count tries; a herd that runs out
  /// keeps the animals it placed.
  static void place(const HerdBook::Herd& herd, MeshData& mesh, const Ground& ground, std::uint64_t seed);
};

struct Flocks {
  /// The application's flocks.json, read as Herds::base is.
  static const FlockBook& base();
  /// The birds of one ring, centred on the origin, for a flock of the given
  /// radius; empty for a ring past the flock's rings or a model not found.
  static MeshData ring(const FlockBook::Flock& flock, std::size_t ring, float radius, std::uint64_t seed);
};

}  // namespace rivok
