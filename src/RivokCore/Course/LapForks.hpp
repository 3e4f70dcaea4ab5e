#pragma once

// The forks of a map's lap: every split of a route design becomes a fork
// where the alternative leaves and rejoins the main line on segment starts,
// with its own segments (the map maker's legs, or a made-up alternative),
// titles, climb figures, side and branch road profile. Used while a lap is
// built.

#include <map>
#include <vector>

#include "RivokCore/Course/Course.hpp"
#include "RivokCore/Course/RoadProfile.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"

namespace rivok {

struct LapForks {
  /// A way that climbs more than this many metres is titled "HILLS".
  static constexpr double hillsAscent = 25;

  /// The lap's forks in split order; a split that makes no fork uses up no
  /// id. `starts` are the segments' starts (the lap's end not among them);
  /// `drawnLength` is the drawn line's length in map units.
  static std::vector<CourseFork> make(const RouteDesign& design,
                                      const std::vector<Segment>& segments,
                                      const std::vector<double>& starts, double length,
                                      const RouteDesign::Polyline& drawn, double drawnLength);

  /// Each fork's alternative blended into the main road at both ends,
  /// stored under the fork's id.
  static std::map<int, RoadProfile> branchProfiles(const std::vector<CourseFork>& forks,
                                                   const std::vector<RoadProfile::Run>& mainRuns,
                                                   const RoadProfile& mainProfile);

  /// Runs of segments steeper than 1.5 % that are at least 250 m long and
  /// average at least 2.5 %.
  static int climbCount(const std::vector<Segment>& segments);
};

}  // namespace rivok
