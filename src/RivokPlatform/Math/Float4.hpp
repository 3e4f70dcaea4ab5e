#pragma once

namespace rivok {

/// Four single-precision floats, 16 bytes: an RGBA colour, a homogeneous
/// point, or a three-float vector padded for upload (w then unused).
struct Float4 {
  float x = 0;
  float y = 0;
  float z = 0;
  float w = 0;

  bool operator==(const Float4&) const = default;
};

static_assert(sizeof(Float4) == 16);

}  // namespace rivok
