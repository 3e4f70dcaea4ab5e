#pragma once

// The course generator: a request and a seed become a timed session of blocks
// (warm-up, a main part by course type, cool-down), and the blocks become
// segments at the steady speed of the rider's power on each grade.
//
// Everything is deterministic. All random choices of one build come from one
// SeededRNG, drawn in a fixed order: one draw more or less, or two draws
// swapped, changes every later course. The recipes take a `Draws`, a thin
// handle on that generator which converts from `SeededRNG&`, so callers pass
// their generator as it is; tests hand in a `Draws` with a trace to check the
// order of draws line by line.
//
// Units: durations in seconds, distances in metres, grades in per cent, power
// targets as shares of threshold power (1.0 = threshold), ftp in watts, mass
// in kilograms of rider and bike.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "RivokCore/Course/Course.hpp"
#include "RivokCore/Course/GradeTables.hpp"
#include "RivokCore/Random/SeededRNG.hpp"
#include "RivokCore/Vocabulary/CourseKinds.hpp"

namespace rivok::CourseGenerator {

// MARK: Bounds on stored values
//
// Requests and solo plans come from stored JSON and launch switches without
// upper bounds. The values used for building are clamped to these before they
// size anything; the request itself keeps what it was given.

/// Longest session a request's duration can ask for.
inline constexpr int maxDurationMinutes = 1440;
/// Longest solo ride a plan's riding time can ask for.
inline constexpr int maxRideMinutes = 1440;
/// Most laps a solo race can ask for.
inline constexpr int maxRaceLaps = 200;
/// Longest workout a workout ride is laid out for, in seconds.
inline constexpr double maxWorkoutSeconds = 1440.0 * 60.0;

// MARK: Blocks

/// One timed piece of a session, before distances are known.
struct Block {
  Segment::Kind kind = Segment::Kind::flat;
  /// Seconds the piece should take.
  double duration = 0;
  /// Road grade in per cent.
  double grade = 0;
  /// Target power as a share of threshold power.
  double pct = 0;
  std::optional<std::string> label;
  /// Which repetition of an interval set it belongs to.
  std::optional<int> rep;
  /// How many repetitions the set has.
  std::optional<int> repCount;

  bool operator==(const Block&) const = default;
};

/// Blocks to segments, in order: power max(ftp × share, 40) W, the steady
/// speed of that power on the block's grade, length max(duration × speed,
/// 15) m, estDuration the block's duration.
std::vector<Segment> segments(const std::vector<Block>& blocks, double ftp, double mass);

// MARK: Draws

/// One draw of a build, as a trace records it.
struct DrawRecord {
  enum class Rule {
    /// draw(lo … hi): the closed real draw.
    closed,
    /// pick of a list of `hi` items: the element pick; value is the index.
    pick,
    /// pick below `hi`: the bounded integer draw; value is the result.
    pickBelow,
  };

  Rule rule = Rule::closed;
  /// The range's lower end (0 for picks).
  double lo = 0;
  /// The range's upper end, or the count for picks.
  double hi = 0;
  double value = 0;

  bool operator==(const DrawRecord&) const = default;
};

/// The generator handle the recipes draw from. Converts implicitly from
/// `SeededRNG&` and is passed by value: every copy draws from the same
/// generator, so nested recipes continue the caller's sequence.
class Draws {
 public:
  // Implicit on purpose: recipes are called with the build's generator.
  Draws(SeededRNG& rng) noexcept : rng_(&rng) {}  // NOLINT(google-explicit-constructor)
  /// Every draw is also appended to `trace` (tests).
  Draws(SeededRNG& rng, std::vector<DrawRecord>* trace) noexcept : rng_(&rng), trace_(trace) {}

  /// draw(lo … hi): a double in lo ... hi.
  double draw(double lo, double hi);
  /// pick below n: an integer in 0 ..< n.
  std::size_t pickBelow(std::size_t n);
  /// pick of a non-empty list.
  std::string_view pick(std::span<const std::string_view> items);

  SeededRNG& rng() const noexcept { return *rng_; }
  std::vector<DrawRecord>* trace() const noexcept { return trace_; }

 private:
  SeededRNG* rng_;
  std::vector<DrawRecord>* trace_ = nullptr;
};

// MARK: Recipes (each fills the main time `seconds` of its course type)

/// A climb's name: a root, then one of five forms.
std::string climbName(Draws rng);

std::vector<Block> flatBlocks(Draws rng, double seconds);
std::vector<Block> rollingBlocks(Draws rng, double seconds);
std::vector<Block> hillyBlocks(Draws rng, double seconds);
std::vector<Block> mountainBlocks(Draws rng, double seconds);
std::vector<Block> timeTrialBlocks(Draws rng, double seconds);
std::vector<Block> critBlocks(Draws rng, double seconds);

/// Blocks and the course's name ("<climb> ×<repeats>").
struct NamedBlocks {
  std::vector<Block> blocks;
  std::string name;

  bool operator==(const NamedBlocks&) const = default;
};
NamedBlocks hillRepeatBlocks(Draws rng, double seconds);

std::vector<Block> granFondoBlocks(Draws rng, double seconds);
std::vector<Block> recoveryBlocks(Draws rng, double seconds);

// MARK: Interval sets

/// A structured session and its one-line description.
struct IntervalSet {
  std::vector<Block> blocks;
  std::string description;

  bool operator==(const IntervalSet&) const = default;
};

/// The session of an intervals course for `main` seconds, efforts at `scale`
/// × their shares. No random draws.
IntervalSet intervals(IntervalStyle style, double main, double scale);
/// The same session, under the name the road marks of group workouts use.
/// Microburst sessions have as many sets as the time holds, with no upper limit.
IntervalSet intervalSet(IntervalStyle style, double seconds, double scale);

// MARK: Entry

/// Course types whose generated courses get forks: flat, rolling, hilly and
/// granFondo.
const std::set<CourseType>& forkTypes();

/// The build's generator: seed × 31 + type position × 1 000 003 + style
/// position, wrapping.
SeededRNG generator(const CourseRequest& request);

/// A request's session before distances: warm-up, main part and cool-down
/// blocks, the name and the subtitle, drawn from `rng` in the build's order.
/// Solo plans are not looked at here.
struct Session {
  std::vector<Block> blocks;
  std::string name;
  std::string subtitle;

  bool operator==(const Session&) const = default;
};
Session session(const CourseRequest& request, Draws rng);

/// The course of a request for a rider of threshold power `ftp` and mass
/// `mass` (rider and bike). Never fails: a duration under 15 minutes is
/// taken as 15 and one over maxDurationMinutes as that; an unknown map id
/// falls back to the automatic design. The course keeps the request as given.
Course make(const CourseRequest& request, double ftp, double mass);

}  // namespace rivok::CourseGenerator
