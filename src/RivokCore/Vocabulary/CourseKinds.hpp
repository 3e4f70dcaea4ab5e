#pragma once

// What kind of course a request asks for: the course type, the style of an
// intervals course's efforts, and how hard the session is. Each is stored by
// its case name; `id` is that raw value.

#include <array>
#include <string>
#include <string_view>

#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

enum class CourseType {
  flat,
  rolling,
  hilly,
  mountain,
  intervals,
  timeTrial,
  crit,
  hillRepeats,
  granFondo,
  recovery,
};

enum class IntervalStyle {
  sweetSpot,
  threshold,
  vo2,
  overUnders,
  sprints,
  pyramid,
  tempo,
  microBursts,
};

enum class Intensity {
  easy,
  moderate,
  hard,
};

template <>
struct EnumTraits<CourseType> {
  static constexpr auto table = std::to_array<EnumEntry<CourseType>>({
      {CourseType::flat, "flat"},
      {CourseType::rolling, "rolling"},
      {CourseType::hilly, "hilly"},
      {CourseType::mountain, "mountain"},
      {CourseType::intervals, "intervals"},
      {CourseType::timeTrial, "timeTrial"},
      {CourseType::crit, "crit"},
      {CourseType::hillRepeats, "hillRepeats"},
      {CourseType::granFondo, "granFondo"},
      {CourseType::recovery, "recovery"},
  });
};
static_assert(enumTableIsValid<CourseType>());

template <>
struct EnumTraits<IntervalStyle> {
  static constexpr auto table = std::to_array<EnumEntry<IntervalStyle>>({
      {IntervalStyle::sweetSpot, "sweetSpot"},
      {IntervalStyle::threshold, "threshold"},
      {IntervalStyle::vo2, "vo2"},
      {IntervalStyle::overUnders, "overUnders"},
      {IntervalStyle::sprints, "sprints"},
      {IntervalStyle::pyramid, "pyramid"},
      {IntervalStyle::tempo, "tempo"},
      {IntervalStyle::microBursts, "microBursts"},
  });
};
static_assert(enumTableIsValid<IntervalStyle>());

template <>
struct EnumTraits<Intensity> {
  static constexpr auto table = std::to_array<EnumEntry<Intensity>>({
      {Intensity::easy, "easy"},
      {Intensity::moderate, "moderate"},
      {Intensity::hard, "hard"},
  });
};
static_assert(enumTableIsValid<Intensity>());

// MARK: CourseType

constexpr std::string_view id(CourseType type) { return rawValue(type); }
/// Shown to the rider, in the current language.
std::string title(CourseType type);
/// One line under the title, in the current language.
std::string tagline(CourseType type);
/// Whether the course's efforts are counted as efforts (flat, intervals,
/// time trial, crit and the coffee ride).
bool countsEfforts(CourseType type);

// MARK: IntervalStyle

constexpr std::string_view id(IntervalStyle style) { return rawValue(style); }
std::string title(IntervalStyle style);
/// The efforts of the session, as percentages of threshold power.
std::string detail(IntervalStyle style);

// MARK: Intensity

constexpr std::string_view id(Intensity intensity) { return rawValue(intensity); }
std::string title(Intensity intensity);
/// Factor the course generator applies to the terrain.
double terrainScale(Intensity intensity);
/// Factor the course generator applies to interval efforts.
double intervalScale(Intensity intensity);

}  // namespace rivok
