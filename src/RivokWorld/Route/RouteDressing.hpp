#pragma once

// Where the marks over and beside the road stand: the race's start and
// finish, the banners and fork gantries that span the road, and the power-up
// gates. Only positions are worked out here; the scene's route dressing adds
// the geometry to this namespace and draws them.
//
// All distances are metres. A course distance runs from the course's start; a
// position s runs along the one stretch of road a caller dresses.

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace rivok {

class Course;
struct CourseFork;

namespace RouteDressing {

/// A race along a course, by course distance.
struct Race {
  double start = 0;
  double finish = 0;

  bool operator==(const Race&) const = default;

  /// The race of a ride on the course: (raceStart, raceFinish) unless the
  /// solo plan only rides or follows a workout.
  static std::optional<Race> solo(const Course& course);
  /// The race shown while the course is only looked at: none on a lap.
  static std::optional<Race> preview(const Course& course);
  /// Every race a ride on the course can have; an absent entry is no race.
  static std::vector<std::optional<Race>> possible(const Course& course);
};

/// One banner or gantry over the road.
struct Overhead {
  class Kind {
   public:
    enum class Case { summit, effort, fork, line, rollOut, raceStart, finish, flammeRouge };

    /// The top of the climb at this index of the course's features.
    static Kind summit(int feature) noexcept { return Kind(Case::summit, feature); }
    /// The start of the effort at this index of the course's features.
    static Kind effort(int feature) noexcept { return Kind(Case::effort, feature); }
    /// A direction gantry before the fork with this id.
    static Kind fork(int id) noexcept { return Kind(Case::fork, id); }
    static Kind line() noexcept { return Kind(Case::line, 0); }
    static Kind rollOut() noexcept { return Kind(Case::rollOut, 0); }
    static Kind raceStart() noexcept { return Kind(Case::raceStart, 0); }
    static Kind finish() noexcept { return Kind(Case::finish, 0); }
    static Kind flammeRouge() noexcept { return Kind(Case::flammeRouge, 0); }

    Case which() const noexcept { return which_; }
    /// The feature index or fork id; 0 for the cases without one.
    int payload() const noexcept { return payload_; }

    bool operator==(const Kind&) const = default;

   private:
    Kind(Case which, int payload) noexcept : which_(which), payload_(payload) {}

    Case which_;
    int payload_;
  };

  Kind kind;
  double s = 0;

  /// Fork marks are gantries; every other mark is a banner.
  bool isGantry() const noexcept { return kind.which() == Kind::Case::fork; }

  bool operator==(const Overhead&) const = default;
};

/// The marks over one stretch of road, sorted by s. `length` is the
/// stretch's length, `offset` the course distance of its position 0; a
/// `wraps` stretch is a loop whose positions repeat every `length`; only the
/// `main` road carries the start, race and finish marks; `forks` are the
/// forks whose gantries stand on this stretch. No length, no marks.
std::vector<Overhead> overheads(const Course& course, double length, double offset, bool wraps, bool main,
                                const std::vector<CourseFork>& forks, const std::optional<Race>& race);

/// Course distances of the power-up gates, ascending; none unless the ride
/// has no solo plan or is a solo race with power-ups.
std::vector<double> powerUpGates(const Course& course);

}  // namespace RouteDressing

}  // namespace rivok

template <>
struct std::hash<rivok::RouteDressing::Race> {
  std::size_t operator()(const rivok::RouteDressing::Race& race) const noexcept;
};
