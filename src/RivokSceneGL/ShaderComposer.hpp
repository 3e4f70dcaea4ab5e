#pragma once

// Composes a material's GLSL from three templates (a vertex shader with the
// geometry hook; a constant and a lit fragment shader, each with the surface
// hook before lighting and the fragment hook after) and the material's
// snippets. Pure text work, no GL: equal inputs give equal text, so programs
// are cached by their exact text.
//
// Names a snippet may use: `_geometry.position/normal/tangent/color/
// texcoords[i]` (attributes exactly as stored), `_surface.position/normal`
// (view space), `_surface.view`, `_surface.diffuse/specular/emission/multiply`
// with their `...Texcoord` (the property's mapping channel, transformed),
// `_surface.shininess`, `_output.color` (premultiplied alpha),
// `sc_frame.time/viewTransform/inverseViewTransform/projectionTransform/
// inverseProjectionTransform/viewProjectionTransform`, `sc_node.modelTransform/
// inverseModelTransform/modelViewTransform/normalTransform/
// modelViewProjectionTransform/opacity`, and `sc_dfdx`/`sc_dfdy`, screen
// derivatives with y pointing down the picture. `#pragma sampler NAME
// wrap=… min=… mag=… mip=… anisotropy=…` names a sampler state;
// `sc_texture(TEXTURE, NAME)` reads a texture argument through it.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "RivokScene/Material.hpp"

namespace rivok::scene {

/// A float as GLSL writes it: shortest round-trip text, ".0" added to a
/// whole number; non-finite values become the largest finite ones (GLSL has
/// no literal for them).
std::string glslFloat(float value);

/// The std140 size of a member of `type` with `count` array elements (0: not
/// an array); nothing for a type std140 blocks here do not take.
std::optional<std::size_t> std140Size(const std::string& type, int count);

struct SamplerState {
  Wrap wrapS = Wrap::clamp;
  Wrap wrapT = Wrap::clamp;
  Filter minification = Filter::linear;
  Filter magnification = Filter::linear;
  Filter mip = Filter::none;
  float maxAnisotropy = 1;
  bool operator==(const SamplerState&) const = default;
};

/// The sampling a material property asks for.
SamplerState samplerStateOf(const MaterialProperty& property);

struct ShaderArgument {
  enum class Kind : std::uint8_t { uniform, block, sampler };
  Kind kind = Kind::uniform;
  std::string type;
  std::string name;
  int arrayCount = 0;
  /// Block arguments: the bytes the raw value must hold.
  std::size_t blockSize = 0;
  bool operator==(const ShaderArgument&) const = default;
};

/// One texture unit the program samples.
struct ProgramSampler {
  /// The GLSL uniform.
  std::string uniform;
  /// The argument (or sc_* property) whose texture is bound.
  std::string texture;
  /// The named state, or none for the texture's own sampling.
  std::optional<std::string> state;
  std::string type;
  int unit = 0;
  bool operator==(const ProgramSampler&) const = default;
};

struct ComposeInput {
  Material::LightingModel lightingModel = Material::LightingModel::blinn;
  std::map<ShaderEntry, ShaderSnippet> snippets;
  /// Which arguments hold raw blocks, and their sizes (the rest are plain).
  std::map<std::string, std::size_t> rawBlockSizes;
  /// Bit i: property i (diffuse, specular, emission, multiply) has a
  /// picture. The others read their colour alone: a software rasteriser pays
  /// for every texture fetch.
  std::uint8_t texturedProperties = 0;
  /// Whether the geometry has vertex colours, and the scene fog: without
  /// them the fragment stage reads fewer interpolated values.
  bool vertexColours = true;
  bool fog = true;
  bool operator==(const ComposeInput&) const = default;
};

struct ComposedProgram {
  std::string vertexSource;
  std::string fragmentSource;
  std::vector<ShaderArgument> arguments;
  std::vector<ProgramSampler> samplers;
  std::map<std::string, SamplerState> samplerStates;
  /// Why the program cannot be used as written (a raw block of the wrong
  /// size, an unknown sampler state); such a program draws the fallback.
  std::vector<std::string> problems;
};

/// The units 0–3 hold the diffuse, specular, emission and multiply pictures.
inline constexpr int propertyUnitCount = 4;
/// Lights a draw takes at most (ambient lights are summed apart).
inline constexpr int maxLights = 8;

ComposedProgram composeProgram(const ComposeInput& input);

/// The fallback: every vertex where it belongs, every fragment magenta.
ComposedProgram fallbackProgram();
/// Camera-facing particle quads (world-space corners made on the CPU).
ComposedProgram particleProgram();
/// A picture over the whole view, drawn from three vertices without buffers.
ComposedProgram backgroundProgram();

}  // namespace rivok::scene
