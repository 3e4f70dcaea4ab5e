#pragma once

// Generated sessions on route designs. On a true-scale design the session is
// laid over as many laps as it needs: the efforts and targets stay the
// session's, each piece takes the grade of the road under it, and the lap's
// forks repeat on every lap. On any other design the splits become generated
// forks whose alternative is flat against a hilly main way and hilly against
// a flat one, about as long as the drawn split suggests and ending at the same
// height, so both ways rejoin level.
//
// Draws come from the build's generator (CourseGenerator::Draws) in the order
// the functions below make them; the fork search draws only for splits that
// pass its tests.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "RivokCore/Course/Course.hpp"
#include "RivokCore/Course/CourseGenerator.hpp"

namespace rivok::CourseGenerator {

/// Where a distance falls on a lap of `length` metres with segment starts
/// `starts` (the lap's end not among them).
struct LapSpot {
  /// Metres into the lap.
  double pos = 0;
  /// The lap segment under pos; nothing when the lap has no segments.
  std::optional<std::size_t> segment;
  /// Where that lap segment ends (the lap's length for the last one).
  double end = 0;
};

/// The spot under `x`, which is moved onto the lap line when it lies within
/// 5 cm before it, so rounding never leaves a sliver at a lap's end.
LapSpot lapSpot(double& x, const std::vector<double>& starts, double length);

/// How much of `left` metres a piece starting at `spot` takes: up to the end
/// of the lap segment, at least 5 cm unless less is left.
double lapPiece(const LapSpot& spot, double left);

/// The generated segments cut at the lap's segment boundaries, each piece on
/// the grade of the road under it. Flat, climb and descent pieces take their
/// kind from the new grade; efforts, targets and reps stay. At most 20 000
/// pieces.
std::vector<Segment> layOverLap(const std::vector<Segment>& generated, const Course& lapCourse,
                                double lapLength);

/// The session laid over laps of the request's design, with the lap's forks
/// on every lap that lies wholly inside the race part. A lap of 1 m or less,
/// or without segments, leaves the segments as they are. The subtitle gains
/// " · <laps> of <lap> km".
Course fitToLaps(const std::string& name, const std::string& subtitle, const CourseRequest& req,
                 const std::vector<Segment>& segments);

/// The forks of a generated course on a design that is not true-scale: at
/// most one per split, in split order, between the warm-up and the
/// cool-down. `rng` continues the build's generator.
std::vector<CourseFork> generatedForks(const std::vector<Segment>& segments, const CourseRequest& request,
                                       Draws rng, double ftp, double mass);

/// An alternative of gentle flat road for `seconds`.
std::vector<Block> flatAltBlocks(Draws rng, double seconds);
/// An alternative of short climbs and descents for `seconds`, between a flat
/// lead-in and a flat run-out.
std::vector<Block> hillyAltBlocks(Draws rng, double seconds);

/// Makes the segments change height by `height` metres: spread over every
/// grade when `spread` and the change is under 2 % of their length,
/// otherwise with one more segment at the end. Targets are pctForGrade ×
/// `scale`, at most 1.25.
std::vector<Segment> matchHeight(std::vector<Segment> segments, bool spread, double height, double ftp,
                                 double mass, double scale);

/// Seconds to ride `length` metres of `grade` at `share` of `ftp` at a steady
/// speed (at least 40 W, at least 0.5 m/s).
double steadyTime(double length, double ftp, double share, double grade, double mass);

/// Runs of consecutive climb segments at least 250 m long that average at
/// least 2.5 %.
int climbCount(const std::vector<Segment>& segments);

}  // namespace rivok::CourseGenerator
