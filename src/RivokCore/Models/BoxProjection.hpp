#pragma once

// Texture coordinates for a box-projected material: each triangle takes the
// side of an axis-aligned box that its outward normal faces most, and its
// corners are measured on that side's plane in model metres. Also decides
// whether a model's triangles are wound outward or inward.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "RivokCore/Models/ModelMaterials.hpp"
#include "RivokPlatform/Math/Float2.hpp"
#include "RivokPlatform/Math/Float3.hpp"

namespace rivok {

struct BoxProjection {
  /// One side of the box.
  struct Side {
    /// 0 x, 1 y, 2 z.
    int axis = 1;
    /// +1 faces the axis's positive direction, −1 the other.
    float sign = 1;
    /// The outward unit vector.
    Float3 normal() const;
    bool operator==(const Side&) const = default;
  };

  /// A side's plane: the picture's width runs along right, its height along up.
  struct Frame {
    Float3 right;
    Float3 up;
    bool operator==(const Frame&) const = default;
  };

  /// One connected piece of a mesh (triangles sharing a corner position).
  struct Island {
    /// 3 × the number of each of its triangles.
    std::vector<std::size_t> triangles;
    Float3 low;
    Float3 high;
    Float3 centre;
    bool operator==(const Island&) const = default;
  };

  /// A mesh as the winding test takes it.
  struct MeshView {
    std::span<const Float3> positions;
    std::span<const std::uint32_t> indices;
  };

  /// The projected mesh: for each new vertex the position it copies and its
  /// coordinates, and the triangles over the new vertices.
  struct Result {
    std::vector<std::size_t> source;
    std::vector<Float2> uvs;
    std::vector<std::uint32_t> indices;
    bool operator==(const Result&) const = default;
  };

  /// Ties go to y before x and z, and to x before z; a zero normal gives +y.
  static Side side(Float3 normal);
  static Frame frame(Side side, ModelMaterials::Projection::Axis grain);
  /// `turns` holds the cosine (x) and sine (y) of the projection's rotation.
  static Float2 uv(Float3 point, const Frame& frame, const ModelMaterials::Projection& projection,
                   Float2 turns);
  /// The cosine and sine of the projection's rotate, in single precision.
  static Float2 turns(const ModelMaterials::Projection& projection);
  static Result apply(std::span<const Float3> positions, std::span<const std::uint32_t> indices,
                      std::span<const Float3> normals, float wound, Float3 offset,
                      const ModelMaterials::Projection& projection);
  /// +1 when the model's closed pieces are wound outward (or nothing decides), else −1.
  static float winding(std::span<const MeshView> meshes);
  static std::vector<Island> islands(std::span<const Float3> positions,
                                     std::span<const std::uint32_t> indices);
  /// One sign per triangle: +1 faces out, −1 in.
  static std::vector<float> faceSigns(std::span<const Float3> positions,
                                      std::span<const std::uint32_t> indices, std::span<const Float3> normals,
                                      float wound);
};

}  // namespace rivok

template <>
struct std::hash<rivok::BoxProjection::Side> {
  std::size_t operator()(const rivok::BoxProjection::Side& side) const noexcept {
    return static_cast<std::size_t>(side.axis) * 2 + (side.sign < 0 ? 1 : 0);
  }
};
