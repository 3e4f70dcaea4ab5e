#pragma once

// Solo rides: riding a map's lap for a chosen time, racing it over a number
// of laps, or following a workout while the road goes by underneath. The
// ride's pieces are laid over the lap one after another, every segment gets
// the share the road and the mode call for, the segments are timed with a
// simulated ride, and the lap's forks repeat on every lap inside the race.
// No random draws.
//
// Minutes, laps and workout lengths come from stored plans without upper
// bounds; the values used here are clamped to the generator's bounds
// (CourseGenerator.hpp) and the request keeps its plan as given.

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "RivokCore/Course/Course.hpp"
#include "RivokCore/Course/CourseGenerator.hpp"
#include "RivokCore/Course/SoloPlan.hpp"
#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok::CourseGenerator {

/// The parts of a solo ride, laid over the lap in order.
enum class Piece {
  /// The neutral start of a race (warm-up segments).
  rollOut,
  /// The race itself, on the lap's own kinds.
  race,
  /// Free riding, or the road under a workout.
  ride,
  /// The easy riding after a race.
  cooldown,
};

/// The metres of each piece, the course's name and its subtitle.
struct SoloLayout {
  std::vector<std::pair<double, Piece>> pieces;
  std::string name;
  std::string subtitle;

  bool operator==(const SoloLayout&) const = default;
};

/// The layout of plan `plan` on `design`, whose lap is `lapLength` metres
/// (taken as at least 100).
SoloLayout soloLayout(const SoloPlan& plan, const RouteDesign& design, double lapLength);

/// The share asked for on a segment laid under `piece`.
double soloPiecePct(const Segment& segment, Piece piece, const SoloPlan& plan);

/// The solo course of request `request` with plan `plan` on the request's
/// design, for a rider of threshold power `ftp` and mass `mass`.
Course makeSolo(const CourseRequest& request, const SoloPlan& plan, double ftp, double mass);

/// The course's segments with estDuration from riding it in half-second
/// steps at each segment's target; segments not reached within 400 000 s
/// keep theirs.
std::vector<Segment> timed(const Course& course, double ftp, double mass);

}  // namespace rivok::CourseGenerator

namespace rivok {

template <>
struct EnumTraits<CourseGenerator::Piece> {
  static constexpr auto table = std::to_array<EnumEntry<CourseGenerator::Piece>>({
      {CourseGenerator::Piece::rollOut, "rollOut"},
      {CourseGenerator::Piece::race, "race"},
      {CourseGenerator::Piece::ride, "ride"},
      {CourseGenerator::Piece::cooldown, "cooldown"},
  });
};
static_assert(enumTableIsValid<CourseGenerator::Piece>());

}  // namespace rivok
