#include "RivokPlatform/Math/Float4x4.hpp"

#include <numbers>

#include "RivokPlatform/Math/PortableSine.hpp"

namespace rivok {

Float4 Float4x4::operator*(Float4 v) const {
  const auto& c = columns;
  return {c[0].x * v.x + c[1].x * v.y + c[2].x * v.z + c[3].x * v.w,
          c[0].y * v.x + c[1].y * v.y + c[2].y * v.z + c[3].y * v.w,
          c[0].z * v.x + c[1].z * v.y + c[2].z * v.z + c[3].z * v.w,
          c[0].w * v.x + c[1].w * v.y + c[2].w * v.z + c[3].w * v.w};
}

Float4x4 Float4x4::operator*(const Float4x4& n) const {
  Float4x4 out;
  for (int i = 0; i < 4; ++i) out.columns[i] = *this * n.columns[i];
  return out;
}

Float3 Float4x4::transformPoint(Float3 p) const {
  const Float4 r = *this * Float4{p.x, p.y, p.z, 1};
  return {r.x, r.y, r.z};
}

Float3 Float4x4::transformVector(Float3 v) const {
  const Float4 r = *this * Float4{v.x, v.y, v.z, 0};
  return {r.x, r.y, r.z};
}

Float4x4 Float4x4::place(Float3 p, float yaw, float scale) {
  return place(p, yaw, Float3{scale, scale, scale});
}

Float4x4 Float4x4::place(Float3 p, float yaw, Float3 scale) {
  const double turn = yaw;
  const auto s = static_cast<float>(portableSin(turn));
  const auto c = static_cast<float>(portableSin(turn + std::numbers::pi / 2));
  return fromColumns({c * scale.x, 0, -s * scale.x, 0}, {0, scale.y, 0, 0}, {s * scale.z, 0, c * scale.z, 0},
                     {p.x, p.y, p.z, 1});
}

}  // namespace rivok
