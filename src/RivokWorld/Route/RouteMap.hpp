#pragma once

// The route laid out in metres: one main line and a branch line for every
// fork, each sampled every 5 m with a road height at every sample. A route map
// is built once per world and then only read, from any thread.
//
// The plane is x east, z south (a Float2 carries (x, z) as (x, y)), y up.
// Line ids: any negative id is the main line, 0 to 999 the branch of that
// fork id, 1000 and above the extra lines (network roads the course does not
// ride), id − 1000 being their index.
//
// Geometry is single precision with every product and sum rounded on its own
// (the build forbids contraction); stations, lengths, `scale`, `centre` and
// course distances stay double.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "RivokCore/Course/Course.hpp"
#include "RivokPlatform/Math/Double2.hpp"
#include "RivokPlatform/Math/Float2.hpp"
#include "RivokPlatform/Math/Float3.hpp"

namespace rivok {

struct RouteDesign;

/// A line sampled every `step` metres from distance 0, with one road height
/// per sample. Queries clamp to the first and last sample; a line of one
/// sample answers that sample everywhere, and an empty line answers zeros.
struct RoutePolyline {
  static constexpr double step = 5.0;

  std::vector<Float2> xz{};
  std::vector<float> h{};
  /// Metres; the last sample may lie up to one step past it.
  double length = 0;

  bool operator==(const RoutePolyline&) const = default;

  Float2 position(double s) const;
  float height(double s) const;
  /// (x, height, z).
  Float3 point(double s) const;
  /// Unit direction over ±3 m, or (0, −1) where the line has no extent there.
  Float2 direction(double s) const;
  /// The direction turned to the right, (−z, x); (1, 0) where it falls back.
  Float2 right(double s) const;
};

struct RouteMap {
  /// Where the main line crosses itself.
  struct Crossing {
    Float2 point{};
    double lowS = 0;
    double highS = 0;
    float lowHeight = 0;
    float highHeight = 0;

    bool operator==(const Crossing&) const = default;

    /// The upper pass clears the lower one by more than 4.5 m.
    bool isBridge() const noexcept;
    /// The rise × 1.6, held to 42 … 320 m.
    float groundReach() const noexcept;
    /// Half the bridge deck's length: 0.9 × groundReach.
    float deckHalf() const noexcept;
  };

  /// A road point with its unit forward and right vectors.
  struct Frame {
    Float3 pos{};
    Float3 forward{};
    Float3 right{};

    bool operator==(const Frame&) const = default;
  };

  /// One rideable line with its id; the line belongs to the map it came from.
  struct Line {
    int id = -1;
    const RoutePolyline* line = nullptr;
  };

  /// Half the road's width, metres.
  static constexpr float halfWidth = 5.0f;

  RoutePolyline main{};
  /// By fork id, ascending: `lines()` and so the road index's piece order
  /// depend on it.
  std::map<int, RoutePolyline> branches{};
  bool isLoop = false;
  Float2 lo{};
  Float2 hi{};
  float minHeight = 0;
  float maxHeight = 0;
  std::vector<Crossing> crossings{};
  /// The course repeats the main line lap after lap.
  bool wraps = false;
  int lapForkCount = 0;
  std::vector<CourseFork> lapForkTemplates{};
  /// Filled by the world model; empty from `build`.
  std::vector<RoutePolyline> extras{};
  std::optional<Float2> worldLo{};
  std::optional<Float2> worldHi{};
  /// Metres per design unit.
  double scale = 1;
  /// The mean of the scaled design line, subtracted from every line.
  Double2 centre{};
  std::vector<Float2> river{};
  float riverHalfWidth = 0;
  /// The vertical factor the heights were built with.
  double relief = 1;

  bool operator==(const RouteMap&) const = default;

  // ---- building ----

  /// Lays `base` out on `design`. Pure and total: degenerate input gives
  /// degenerate but finite-sized lines, never an error.
  static RouteMap build(const Course& base, const RouteDesign& design, double relief);

  /// The relief factor of this process's "-rivok-relief" switch, read once
  /// (thread-safe) on first use.
  static double launchRelief();
  /// The relief factor a switch value gives: 2 when absent or not wholly a
  /// decimal number ("inf", "nan", hexadecimal and leading blanks included),
  /// else the number held to 1 … 3.
  static double reliefFrom(const std::optional<std::string>& value);

  // ---- queries ----

  /// A design point in world metres: p × scale − centre.
  Float2 world(Double2 p) const;
  /// `lo` and `hi` widened to `worldLo` and `worldHi` when they are set.
  Float2 boundsLo() const;
  Float2 boundsHi() const;
  /// The main line (−1), the branches by ascending fork id, then the extras.
  std::vector<Line> lines() const;
  /// The line of an id; a missing branch or extra gives the main line. Branch
  /// ids are taken modulo `lapForkCount` when it is positive.
  const RoutePolyline& line(int id) const;
  /// The line and the distance along it of a course distance.
  LapPosition place(double distance, const Course& course) const;
  /// The frame at s along a line; s wraps on the main line of a wrapping map.
  Frame frame(int line, double s) const;
  /// The frame at a course distance; near a fork it blends across the junction.
  Frame frame(double distance, const Course& course) const;
  /// The forks of one lap, ids 0 … lapForkCount − 1, starts within the lap.
  std::vector<CourseFork> lapForks(const Course& course) const;

  // ---- the build's steps, for the builders of other lines ----

  /// `stations` ascending course distances of `points`; ceil(length / 5) + 1
  /// samples, one every 5 m of station, extended straight past the last
  /// station, each minus `centre`.
  static std::vector<Float2> resampleByStation(const std::vector<Double2>& points,
                                               const std::vector<double>& stations, double length,
                                               Double2 centre);
  /// `count` points evenly spaced along the line; unchanged with fewer than
  /// two points or a count below two.
  static std::vector<Float2> resampleEvenly(const std::vector<Float2>& points, int count);
  /// Opens hairpins to radius `radius` and eases bends tighter than it,
  /// keeping `head` and `tail` samples fixed and the sample count unchanged.
  static std::vector<Float2> relaxBends(std::vector<Float2> points, int head, int tail, float radius);
  /// Blends a branch's ends into the main line and relaxes its bends.
  static std::vector<Float2> finishBranch(std::vector<Float2> branch, const RoutePolyline& main,
                                          double lapLength, double start, double rejoin, double altLength,
                                          float radius);
  /// Self-crossings of a line, by 30 m chords.
  static std::vector<Crossing> findCrossings(const RoutePolyline& main, double length);
  /// Heights of a road ridden both ways brought to one height where two
  /// passes run side by side. Neighbours are visited by cell rows, then
  /// columns, ascending, and samples in index order within a cell; the
  /// first found wins a tie.
  static std::vector<float> shareBothWays(const std::vector<Float2>& xz, std::vector<float> heights);
};

}  // namespace rivok
