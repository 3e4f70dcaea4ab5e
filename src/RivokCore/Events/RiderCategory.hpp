#pragma once

// The four racing categories, A (strongest) to D, with the limits that place
// a rider and move them out of a category.

#include <array>
#include <optional>
#include <vector>

#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

enum class RiderCategory { a, b, c, d };

template <>
struct EnumTraits<RiderCategory> {
  static constexpr auto table = std::to_array<EnumEntry<RiderCategory>>({
      {RiderCategory::a, "A"},
      {RiderCategory::b, "B"},
      {RiderCategory::c, "C"},
      {RiderCategory::d, "D"},
  });
};
static_assert(enumTableIsValid<RiderCategory>());

/// Order of strength: A 3 … D 0.
constexpr int rank(RiderCategory category) {
  return 3 - static_cast<int>(category);
}
// Categories compare by strength, D < C < B < A (the opposite of the case
// order), so ordered maps and sorts list the weakest first.
constexpr bool operator<(RiderCategory a, RiderCategory b) {
  return rank(a) < rank(b);
}
constexpr bool operator>(RiderCategory a, RiderCategory b) {
  return b < a;
}
constexpr bool operator<=(RiderCategory a, RiderCategory b) {
  return !(b < a);
}
constexpr bool operator>=(RiderCategory a, RiderCategory b) {
  return !(a < b);
}
/// W/kg of threshold power from which a rider is placed above; none for A.
std::optional<double> ceiling(RiderCategory category);
/// W/kg over 20 minutes above which a rider is out of the category.
std::optional<double> limit20(RiderCategory category);
/// W/kg over 5 minutes above which a rider is out of the category.
std::optional<double> limit5(RiderCategory category);
/// The next category up; none for A.
std::optional<RiderCategory> up(RiderCategory category);
/// The category itself and every stronger one, weakest first.
std::vector<RiderCategory> raceable(RiderCategory category);

/// The placement by power: W/kg is ftp / weightKg when weightKg is above 1,
/// else ftp itself.
RiderCategory riderCategoryOf(double ftp, double weightKg);
/// Whether best powers (watts) over 20 and 5 minutes are strictly above the
/// category's limits. Never for A or a weight of 0 or less.
bool isOutOf(RiderCategory category, double best20, double best5, double weightKg);
/// Seconds of head start in a chase race of `km`, rounded half away from zero.
int chaseHeadStart(RiderCategory category, double km);

}  // namespace rivok
