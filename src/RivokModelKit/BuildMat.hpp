#pragma once

// The sixteen wall and roof materials of procedural buildings. Geometry does
// not get a material per wall: each vertex's first texture coordinate carries
// the wall and roof numbers and a seed, and one shared world shader picks the
// pattern from constant tables indexed by the number.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "RivokPlatform/Math/Float2.hpp"
#include "RivokPlatform/Math/Float4.hpp"

namespace rivok {

/// Raw values 0 to 15, in the order of ModelMaterials::buildMaterials.
enum class BuildMat : std::uint8_t {
  brick,
  flint,
  ashlar,
  rubble,
  render,
  limewash,
  weatherboard,
  logs,
  battens,
  adobe,
  pantile,
  slate,
  shingle,
  stoneSlab,
  plainTile,
  screed,
};

/// The shader constants of one material.
struct BuildShading {
  /// Pattern cell (of a 4 × 4 grid), repeat in metres, unit lightness spread, relief strength.
  Float4 material;
  /// Joint colour (≥ 0 mixes toward mortar, < 0 darkens), accent weight, warm/cool spread, 0.
  Float4 joint;
  /// Accent colour; w > 0.5 multiplies the base colour, otherwise replaces it.
  Float4 accent;
  bool operator==(const BuildShading&) const = default;
};

/// The case of a raw value 0 … 15, none otherwise.
std::optional<BuildMat> buildMatFromRaw(int raw);
/// All sixteen in raw-value order.
const std::array<BuildMat, 16>& allBuildMats();
const BuildShading& shading(BuildMat material);
/// The texture-coordinate code: x = wall + 0.25 + seed × 0.5 (seed clamped to
/// 0 … 0.999), y = −(roof + 16.5), so every coded coordinate has y < −15.5.
Float2 buildMatUv(BuildMat wall, BuildMat roof, float seed);
/// The case whose map-file name is exactly `name`.
std::optional<BuildMat> buildMatNamed(std::string_view name);

}  // namespace rivok
