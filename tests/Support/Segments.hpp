#pragma once

#include <vector>

#include "RivokCore/Course/Course.hpp"

namespace rivok::testing {

/// Metres climbed net over the segments (descents count negative).
inline double rise(const std::vector<Segment>& segments) {
  double sum = 0;
  for (const Segment& s : segments) sum += s.length * s.grade / 100;
  return sum;
}

}  // namespace rivok::testing
