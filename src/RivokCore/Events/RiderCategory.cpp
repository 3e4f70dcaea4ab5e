#include "RivokCore/Events/RiderCategory.hpp"

#include <cmath>

#include "RivokPlatform/Numeric/NumericCast.hpp"

namespace rivok {

std::optional<double> ceiling(RiderCategory category) {
  switch (category) {
    case RiderCategory::a:
      return std::nullopt;
    case RiderCategory::b:
      return 4.0;
    case RiderCategory::c:
      return 3.2;
    case RiderCategory::d:
      return 2.5;
  }
  return std::nullopt;
}

std::optional<double> limit20(RiderCategory category) {
  switch (category) {
    case RiderCategory::a:
      return std::nullopt;
    case RiderCategory::b:
      return 4.2;
    case RiderCategory::c:
      return 3.36;
    case RiderCategory::d:
      return 2.625;
  }
  return std::nullopt;
}

std::optional<double> limit5(RiderCategory category) {
  switch (category) {
    case RiderCategory::a:
      return std::nullopt;
    case RiderCategory::b:
      return 4.8;
    case RiderCategory::c:
      return 3.84;
    case RiderCategory::d:
      return 3.0;
  }
  return std::nullopt;
}

std::optional<RiderCategory> up(RiderCategory category) {
  switch (category) {
    case RiderCategory::a:
      return std::nullopt;
    case RiderCategory::b:
      return RiderCategory::a;
    case RiderCategory::c:
      return RiderCategory::b;
    case RiderCategory::d:
      return RiderCategory::c;
  }
  return std::nullopt;
}

std::vector<RiderCategory> raceable(RiderCategory category) {
  std::vector<RiderCategory> out{category};
  for (auto next = up(category); next; next = up(*next)) out.push_back(*next);
  return out;
}

RiderCategory riderCategoryOf(double ftp, double weightKg) {
  const double w = weightKg > 1 ? ftp / weightKg : ftp;
  if (w >= 4.0) return RiderCategory::a;
  if (w >= 3.2) return RiderCategory::b;
  if (w >= 2.5) return RiderCategory::c;
  return RiderCategory::d;
}

bool isOutOf(RiderCategory category, double best20, double best5, double weightKg) {
  if (category == RiderCategory::a || weightKg <= 0) return false;
  return best20 / weightKg > *limit20(category) || best5 / weightKg > *limit5(category);
}

int chaseHeadStart(RiderCategory category, double km) {
  double factor = 0;
  switch (category) {
    case RiderCategory::a:
      factor = 0;
      break;
    case RiderCategory::b:
      factor = 9;
      break;
    case RiderCategory::c:
      factor = 18;
      break;
    case RiderCategory::d:
      factor = 28;
      break;
  }
  return saturatingCast<int>(std::round(km * factor));
}

}  // namespace rivok
