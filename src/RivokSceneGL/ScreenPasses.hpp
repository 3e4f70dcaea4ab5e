#pragma once

// Programs of the passes over the whole picture (or a floor's pixels): the
// deferred sun shadow, the floor mirror mix, the HDR chain (bloom, grading)
// and the upscale. Pure text, like the composer's; the renderer links them
// through its program cache. Their formulas are written out in the
// architecture notes.

#include "RivokSceneGL/ShaderComposer.hpp"

namespace rivok::scene {

/// Cascades the shadow pass takes at most.
inline constexpr int maxShadowCascades = 4;
/// Filter taps the shadow pass takes at most.
inline constexpr int maxShadowSamples = 16;

/// Bilinear scaling with a light unsharp mask at the input's pixel spacing.
ComposedProgram upscaleProgram();
/// Halves the picture, keeping what is above the bloom threshold.
ComposedProgram bloomPrefilterProgram();
/// Halves the picture with a 4 × 4 tent.
ComposedProgram downsampleProgram();
/// One direction of a separable Gaussian blur.
ComposedProgram blurProgram();
/// Bloom, colour fringe, saturation, contrast, vignetting and grain, written
/// in linear light (the target encodes to sRGB).
ComposedProgram gradeProgram();
/// Darkens the drawn picture towards the shadow colour where the sun's maps
/// say it is shadowed.
ComposedProgram shadowProgram();
/// Mixes the mirror picture into a floor's pixels.
ComposedProgram floorMixProgram();

}  // namespace rivok::scene
