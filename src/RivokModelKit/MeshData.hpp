#pragma once

// The one CPU mesh record of the 3D scene: builders append vertices and
// triangles in their background tasks, and the finished record becomes scene
// geometry in one step. The arrays keep the layout the renderer uploads as it
// is: positions and normals as 16-byte elements (w unused), colours 16 bytes
// (alpha in w), texture coordinates 8 bytes, 32-bit indices.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "RivokPlatform/Math/Float2.hpp"
#include "RivokPlatform/Math/Float3.hpp"
#include "RivokPlatform/Math/Float4.hpp"
#include "RivokPlatform/Math/Float4x4.hpp"

namespace rivok {

class SeededRNG;

namespace scene {
class Geometry;
class Material;
class Node;
}  // namespace scene

/// Geometry made off the main thread, handed to it to make the node.
struct GeometryBox {
  std::shared_ptr<scene::Geometry> geometry;

  /// Sets the geometry's materials to [material] and makes a node that casts
  /// a shadow or not. Main thread.
  std::shared_ptr<scene::Node> node(std::shared_ptr<scene::Material> material, bool shadow) const;
};

struct MeshData {
  std::vector<Float4> positions;
  /// r, g, b factors (not clamped) and the vertex alpha.
  std::vector<Float4> colors;
  /// Mostly shader codes rather than picture positions.
  std::vector<Float2> uvs;
  std::vector<std::uint32_t> indices;
  /// Optional and possibly shorter than positions: a missing normal is (0, 1, 0).
  std::vector<Float4> normals;
  /// Optional second texture coordinate: a missing entry is (0, 0).
  std::vector<Float2> uvs2;

  /// No triangles (vertices alone count as empty).
  bool isEmpty() const { return indices.empty(); }
  std::size_t vertexCount() const { return positions.size(); }

  /// Appends one vertex and returns its index; leaves normals and uvs2 alone.
  /// Throws std::length_error past 2^32 vertices (indices are 32-bit).
  std::uint32_t vertex(Float3 p, Float3 colour, Float2 uv = {}, float alpha = 1);
  void tri(std::uint32_t a, std::uint32_t b, std::uint32_t c);
  /// Corners in strip order: (a, b, c) and (b, d, c).
  void quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);

  /// Appends other's vertices moved by m, colours tinted, and, with a phase,
  /// the animation phase written into uv.x; triangles follow with their
  /// indices raised. Normals are turned by m's upper 3 × 3 and normalised,
  /// padding either side with (0, 1, 0), only when either mesh has any.
  /// Throws std::invalid_argument when other's colours or uvs are shorter
  /// than its positions, std::length_error past 32-bit indices.
  void append(const MeshData& other, const Float4x4& m = Float4x4::identity(), Float3 tint = {1, 1, 1},
              std::optional<float> phase = std::nullopt);
  /// The crowd figure's append: uv.x becomes the stamp; normals always padded
  /// with (0, 1, 0), other's copied unturned, missing ones (0, 0, 0).
  void appendPerson(const MeshData& other, const Float4x4& m, Float3 tint, float stamp);

  // ---- Shape builders: vertices with alpha 1 (panel's own alpha aside), the
  // uv copied into every vertex, flat faces; never normals or uvs2. A point
  // turned by yaw follows Float4x4::place.

  /// Stands on c, turned by yaw about it: four sides then the top (coloured
  /// `top` when given); no bottom. 20 vertices, 10 triangles.
  void box(Float3 c, Float3 size, float yaw, Float3 colour, std::optional<Float3> top = std::nullopt,
           Float2 uv = {});
  /// A ridged roof over width (local x) by depth (local z): two slopes
  /// widened by the overhang, then the two gable ends in gableColour.
  void gable(Float3 base, float width, float depth, float rise, float yaw, Float3 colour, Float3 gableColour,
             float overhang, Float2 uv = {});
  /// Rings round the upright axis through base, sharing vertices; a top
  /// centre when `cap` and r1 > 0.001. Throws std::invalid_argument for sides < 0.
  void prism(Float3 base, float r0, float r1, float height, int sides, Float3 colour,
             std::optional<Float3> top = std::nullopt, Float2 uv = {},
             std::optional<Float2> uvTop = std::nullopt, float twist = 0, bool cap = false);
  /// A tube from a (radius r0) to b (radius r1); nothing when they nearly meet.
  void frustum(Float3 a, Float3 b, float r0, float r1, int sides, Float3 colour,
               std::optional<Float3> top = std::nullopt, Float2 uv = {},
               std::optional<Float2> uvTop = std::nullopt);
  /// A square tube of side width from a to b, without end caps.
  void beam(Float3 a, Float3 b, float width, Float3 colour, Float2 uv = {});
  /// Four corners in strip order, one uv each.
  void panel(Float3 p0, Float3 p1, Float3 p2, Float3 p3, Float3 colour, const std::array<Float2, 4>& uv,
             float alpha = 1);
  /// A flat polygon of (x, z) points at height y, cut into ears; counter-
  /// clockwise from above, or from below when `down`.
  void cap(const std::vector<Float2>& polygon, float y, Float3 colour, Float2 uv = {}, bool down = false);
  /// A jittered icosahedron scaled per axis: 12 corner draws, then 20 shade
  /// draws, all closed-range. Throws std::invalid_argument for a jitter that
  /// is negative or not finite.
  void blob(Float3 centre, Float3 radius, Float3 colour, SeededRNG& rng, float jitter, Float2 uv = {},
            std::optional<Float2> uvTop = std::nullopt, std::optional<Float3> topColour = std::nullopt);

  /// Sources in this order: vertex (stride 16), colour (16), texcoord 0 (8),
  /// texcoord 1 from uvs2 when any (padded or cut to the vertex count), normal
  /// (16) when 1 to vertexCount normals (padded with (0, 1, 0)); one triangle
  /// element of 32-bit indices. None when there are no triangles.
  std::optional<GeometryBox> makeGeometry() const;
  /// makeGeometry() with its materials set to [material].
  std::shared_ptr<scene::Geometry> geometry(std::shared_ptr<scene::Material> material) const;
  /// A new node holding geometry(material). Main thread.
  std::shared_ptr<scene::Node> node(std::shared_ptr<scene::Material> material) const;

  bool operator==(const MeshData&) const = default;
};

}  // namespace rivok
