#pragma once

// Mip levels made on the CPU, off the render thread: glGenerateMipmap on a
// large sRGB texture stalls a software rasteriser for tens of milliseconds.
// sRGB levels are averaged in linear light; straight (not premultiplied)
// colour is weighted by alpha so transparent texels do not bleed their colour.

#include <cstdint>
#include <vector>

#include "RivokScene/Texture.hpp"

namespace rivok::scene {

struct MipChain {
  /// levels[l] holds level l of every slice, slice after slice.
  std::vector<std::vector<std::uint8_t>> levels;
  /// Whether any texel of level 0 is less than opaque.
  bool hasAlpha = false;
};

/// The complete chain of `texture`: the given levels, then levels made from
/// the last given one down to 1 × 1 (only level 0 without mipmaps).
MipChain makeMipChain(const Texture::Description& description, std::vector<std::vector<std::uint8_t>> given);

/// One level half the size of `source` (each side at least 1).
std::vector<std::uint8_t> downsampleLevel(const Texture::Description& description, int width, int height,
                                          const std::vector<std::uint8_t>& source);

/// Half floats both ways (round to nearest even; infinities and NaN kept).
float halfToFloat(std::uint16_t h);
std::uint16_t floatToHalf(float f);

}  // namespace rivok::scene
