#pragma once

// 3D models as OBJ text: the dialect that map folders and the built-in
// library use, with vertex colours, a sway weight per texture coordinate and
// the "# pivot" and "# opens" comment lines of named parts.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Math/Float2.hpp"
#include "RivokPlatform/Math/Float3.hpp"
#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

/// What one read may hold. The presets are per level of detail; callers may
/// build their own.
struct OBJLimits {
  std::int64_t bytes = 0;
  std::int64_t triangles = 0;
  /// Caps "v", "vt" and "vn" lines, each counted apart.
  std::int64_t vertices = 0;
  /// Not counting the line feed and one carriage return before it.
  std::int64_t lineBytes = 0;
  /// The unnamed starting part included.
  std::int64_t parts = 0;
  /// Distinct "usemtl" names.
  std::int64_t materials = 0;
  /// Metres: the largest magnitude of a position, texture coordinate, normal
  /// or pivot number.
  float coordinate = 0;

  /// Plain, ".mid" and ".hi" models.
  static const OBJLimits model;
  /// ".far" and ".distant" models: a tenth of the triangles.
  static const OBJLimits far;

  bool operator==(const OBJLimits&) const = default;
};

/// Why a model file does not read: the 1-based line, or 0 for the file as a
/// whole, and one plain sentence.
class OBJError : public std::runtime_error {
 public:
  OBJError(std::int64_t line, std::string message);
  /// The refusal of a file over the byte limit, worded the same wherever the
  /// size is found (before reading or after).
  static OBJError tooLarge(std::uint64_t size, std::int64_t limit);
  std::int64_t line;
  std::string message;
  /// "line {line}: {message}", or the message alone for line 0.
  std::string description() const;
  bool operator==(const OBJError& other) const { return line == other.line && message == other.message; }
};

/// The name rule of models, parts and materials: 1 to 64 bytes of A–Z, a–z,
/// 0–9, "_", "-" and ".".
struct ModelNames {
  static bool isValid(std::string_view name);
  static bool isValid(ByteView name);
};

struct OBJModel {
  /// A door's movement, from a "# opens" line.
  struct Opening {
    enum class Way { up, down, left, right, turn };
    Way way = Way::up;
    /// Metres for a sliding door; degrees for a turning one (the sign gives the sense).
    float amount = 0;
    /// A rider nearer than this (metres) makes the door open.
    float reach = 30;
    bool operator==(const Opening&) const = default;
  };

  /// The faces of one part that share a material, ready for drawing.
  struct Mesh {
    /// Empty for faces given before any "usemtl".
    std::string material;
    std::vector<Float3> positions;
    /// Linear, one per vertex; empty unless the file had vertex colours.
    std::vector<Float3> colors;
    /// One per vertex when some corner of the mesh named a texture coordinate.
    std::vector<Float2> uvs;
    /// One per vertex when the mesh has uvs and the file gave some "vt" a third number.
    std::vector<float> sway;
    /// Unit length, one per vertex.
    std::vector<Float3> normals;
    std::vector<std::uint32_t> indices;
    /// Every vertex took its normal from a "vn" line.
    bool normalsFromFile = false;

    std::int64_t triangles() const { return static_cast<std::int64_t>(indices.size() / 3); }
    bool operator==(const Mesh&) const = default;
  };

  struct Part {
    /// None for the faces before the first "o" line.
    std::optional<std::string> name;
    /// Positions are relative to it.
    Float3 pivot;
    /// One per material, in the order the part first used each.
    std::vector<Mesh> meshes;
    std::optional<Opening> opens;

    std::int64_t triangles() const;
    bool operator==(const Part&) const = default;
  };

  struct Bounds {
    Float3 lo;
    Float3 hi;
    bool operator==(const Bounds&) const = default;
  };

  /// In the order the file opened them; parts without faces are not kept.
  std::vector<Part> parts;
  /// At most 16: one per keyword that was skipped.
  std::vector<std::string> warnings;

  /// Throws OBJError; never gives a model without faces.
  static OBJModel read(ByteView bytes, const OBJLimits& limits);

  std::int64_t triangles() const;
  /// Each distinct mesh material once, in order of first appearance.
  std::vector<std::string> materials() const;
  /// Per axis, over pivot plus position of every vertex; zero without any.
  Bounds bounds() const;
  bool hasVertexColours() const;

  /// The part names that moving machinery drives.
  static const std::set<std::string, std::less<>>& movingParts();

  bool operator==(const OBJModel&) const = default;
};

template <>
struct EnumTraits<OBJModel::Opening::Way> {
  using Way = OBJModel::Opening::Way;
  static constexpr auto table = std::to_array<EnumEntry<Way>>({
      {Way::up, "up"},
      {Way::down, "down"},
      {Way::left, "left"},
      {Way::right, "right"},
      {Way::turn, "turn"},
  });
};
static_assert(enumTableIsValid<OBJModel::Opening::Way>());

}  // namespace rivok

template <>
struct std::hash<rivok::OBJModel::Opening> {
  std::size_t operator()(const rivok::OBJModel::Opening& opening) const noexcept;
};
