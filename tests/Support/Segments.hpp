#pragma once

#include <optional>
#include <vector>

#include "RivokCore/Course/Course.hpp"

namespace rivok::testing {

/// Metres climbed net over the segments (descents count negative).
inline double rise(const std::vector<Segment>& segments) {
  double sum = 0;
  for (const Segment& s : segments) sum += s.length * s.grade / 100;
  return sum;
}

/// A road segment of a length and grade, a climb above 1.5 %.
inline Segment roadSegment(double length, double grade) {
  Segment segment;
  segment.kind = grade > 1.5 ? Segment::Kind::climb : Segment::Kind::flat;
  segment.length = length;
  segment.grade = grade;
  segment.targetPct = 0.6;
  segment.estDuration = length / 8;
  return segment;
}

/// A fork that leaves the main road at `baseStart`.
inline CourseFork courseFork(int id, double baseStart, double mainLength, double altLength,
                             std::optional<bool> took = std::nullopt, double u0 = 0, double u1 = 0) {
  CourseFork fork;
  fork.id = id;
  fork.start = baseStart;
  fork.baseStart = baseStart;
  fork.mainLength = mainLength;
  fork.altLength = altLength;
  fork.tookAlt = took;
  fork.u0 = u0;
  fork.u1 = u1;
  return fork;
}

}  // namespace rivok::testing
