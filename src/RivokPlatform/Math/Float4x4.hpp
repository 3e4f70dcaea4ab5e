#pragma once

// A small column-major 4 × 4 single-precision matrix: enough for placing
// models on the CPU, with no dependence on a maths library.

#include <array>

#include "RivokPlatform/Math/Float3.hpp"
#include "RivokPlatform/Math/Float4.hpp"

namespace rivok {

struct Float4x4 {
  /// columns[c] is column c; element (row r, column c) is columns[c] component r.
  std::array<Float4, 4> columns{Float4{1, 0, 0, 0}, Float4{0, 1, 0, 0}, Float4{0, 0, 1, 0},
                                Float4{0, 0, 0, 1}};

  static constexpr Float4x4 identity() { return {}; }
  static constexpr Float4x4 fromColumns(Float4 c0, Float4 c1, Float4 c2, Float4 c3) {
    return Float4x4{{c0, c1, c2, c3}};
  }

  /// m × v.
  Float4 operator*(Float4 v) const;
  /// m × n.
  Float4x4 operator*(const Float4x4& n) const;
  /// (m × (p, 1)).xyz
  Float3 transformPoint(Float3 p) const;
  /// The upper 3 × 3 part times v (no translation).
  Float3 transformVector(Float3 v) const;

  /// Scale, then turn about +y by yaw (model +x goes to (cos, 0, −sin), +z to
  /// (sin, 0, cos)), then move to p. Sine and cosine give the same bits on
  /// every machine.
  static Float4x4 place(Float3 p, float yaw, float scale);
  static Float4x4 place(Float3 p, float yaw, Float3 scale);

  bool operator==(const Float4x4&) const = default;
};

}  // namespace rivok
