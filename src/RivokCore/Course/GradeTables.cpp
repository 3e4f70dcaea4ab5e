#include "RivokCore/Course/GradeTables.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "RivokCore/Physics/Physics.hpp"

namespace rivok::CourseGenerator {

namespace {

constexpr std::array<std::pair<double, double>, 13> kPctForGrade{{
    {-6, 0.48},
    {-3, 0.52},
    {-1, 0.60},
    {0, 0.70},
    {1, 0.74},
    {2, 0.80},
    {3, 0.85},
    {4, 0.89},
    {5, 0.93},
    {6, 0.97},
    {7, 1.00},
    {8, 1.03},
    {10, 1.06},
}};

constexpr std::array<std::pair<double, double>, 10> kGradeForPct{{
    {0.45, -2.0},
    {0.55, -1.5},
    {0.65, -0.5},
    {0.75, 0.5},
    {0.85, 3.0},
    {0.90, 4.0},
    {1.00, 5.5},
    {1.10, 7.0},
    {1.20, 8.5},
    {1.50, 11.0},
}};

}  // namespace

double pctForGrade(double grade) { return interpolate(grade, kPctForGrade); }

double gradeForPct(double pct) { return interpolate(pct, kGradeForPct); }

double roadPct(double grade, Segment::Kind kind, SoloMode mode) {
  if (kind == Segment::Kind::cooldown) return 0.5;
  const double p = pctForGrade(grade);
  if (kind == Segment::Kind::warmup) return std::min(p, 0.62);
  return std::min(p * (mode == SoloMode::race ? 1.06 : 0.97), 1.15);
}

}  // namespace rivok::CourseGenerator
