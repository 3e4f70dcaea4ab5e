#pragma once

// The small tables that tie road grade to target power. Grades in per cent,
// shares of threshold power (1.0 = threshold). Pure functions.

#include "RivokCore/Course/Course.hpp"
#include "RivokCore/Course/SoloPlan.hpp"

namespace rivok::CourseGenerator {

/// The share a rider is asked for on a grade: 0.48 at −6 % and below, 0.70 on
/// the flat, 1.06 at 10 % and above, linear between the table's points.
double pctForGrade(double grade);
/// The grade drawn under an effort of a given share.
double gradeForPct(double pct);
/// The share a solo rider is asked for on a grade: 0.5 on a cool-down, at
/// most 0.62 on a warm-up, otherwise pctForGrade raised 6 % in a race or
/// lowered 3 % outside one, never above 1.15.
double roadPct(double grade, Segment::Kind kind, SoloMode mode);

}  // namespace rivok::CourseGenerator
