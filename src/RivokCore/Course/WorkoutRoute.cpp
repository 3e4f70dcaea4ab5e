#include "RivokCore/Course/WorkoutRoute.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "RivokCore/Physics/RoadSlope.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"

namespace rivok {

namespace {

using RouteRole = WorkoutStep::Role;
using RouteCue = WorkoutStep::Cue;

constexpr double routeTick = 15;
constexpr double routeCandidateSpacing = 100;
constexpr int routeMostCandidates = 120;
constexpr double routeStartLineBonus = 20;
constexpr double routeSlowest = 0.05;
constexpr double routeFastest = 28;
constexpr double routeLeastSpeed = 0.5;
constexpr double routeDrag = 0.196;
constexpr double routeRolling = 0.004;
constexpr double routeGravity = 9.81;

double routeProfileGrade(const RoadProfile& profile, double d) {
  return (profile.elevation(d + 10) - profile.elevation(d - 10)) / 20 * 100;
}

// The grade in per cent at position p on the lap.
double routeGrade(const Course& lap, double p) {
  if (lap.road()) {
    const LapPosition place = lap.place(p);
    return routeProfileGrade(lap.road()->profile(place.line), place.s);
  }
  if (lap.ownProfile()) return routeProfileGrade(*lap.ownProfile(), std::min(p, lap.totalLength()));
  return 0;
}

// Steady speed where the power at the wheel meets gravity, rolling and air:
// P = v × (R + 0.196 v²), by a fixed bisection so every machine agrees.
double routeSpeed(double power, double resistance) {
  const auto need = [resistance](double v) { return v * (resistance + routeDrag * v * v); };
  if (power <= need(routeSlowest)) return routeLeastSpeed;
  if (power > need(routeFastest)) return routeFastest;
  double low = routeSlowest;
  double high = routeFastest;
  for (int round = 0; round < 60; ++round) {
    const double middle = (low + high) / 2;
    if (power > need(middle)) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return std::max((low + high) / 2, routeLeastSpeed);
}

double routeScoreChange(const WorkoutStep& step, double g) {
  switch (step.role) {
    case RouteRole::work:
      if (step.cue == RouteCue::sprint) return -1.5 * std::abs(g);
      if (step.cue == RouteCue::climb) return 2 * std::min(g, 8.0);
      return 0.4 * std::clamp(g, -3.0, 3.0);
    case RouteRole::rest:
      return -0.5 * std::clamp(g, -4.0, 4.0);
    default:
      return 0;
  }
}

double routeScore(const Workout& workout, const Course& lap, double lapLength, double start, double ftp,
                  double mass) {
  double score = 0;
  if (!(workout.duration() > 0)) return score;
  const auto& steps = workout.steps();
  const auto& starts = workout.starts();
  double t = 0;
  double x = start;
  while (true) {
    const std::size_t i = workout.stepIndex(t);
    const WorkoutStep& step = steps[i];
    const double g = routeGrade(lap, std::fmod(x, lapLength));
    score += routeScoreChange(step, g);
    const double f = step.seconds > 0 ? step.from + (step.to - step.from) *
                                                        std::clamp((t - starts[i]) / step.seconds, 0.0, 1.0)
                                      : step.from;
    const double power = std::max(ftp * f, 40.0) * 0.97;
    const RoadSlope slope = RoadSlope::of(g);
    const double resistance = mass * routeGravity * (slope.sine + routeRolling * slope.cosine);
    const double v = routeSpeed(power, resistance);
    t += routeTick;
    if (t >= workout.duration()) break;
    x += routeTick * v;
  }
  return score;
}

}  // namespace

double WorkoutRoute::bestStart(const Workout& workout, const Course& lap, double lapLength, double ftp,
                               double mass) {
  if (!std::isfinite(lapLength) || !std::isfinite(workout.duration()) || !(lapLength > 200)) {
    return 0;
  }
  const bool hasTarget =
      std::any_of(workout.steps().begin(), workout.steps().end(), [](const WorkoutStep& step) {
        return step.role == RouteRole::work && (step.cue == RouteCue::sprint || step.cue == RouteCue::climb);
      });
  if (!hasTarget) return 0;

  const int n = std::clamp(saturatingCast<int>(lapLength / routeCandidateSpacing), 1, routeMostCandidates);
  double result = 0;
  double bestScore = routeScore(workout, lap, lapLength, 0, ftp, mass) + routeStartLineBonus;
  for (int i = 1; i < n; ++i) {
    const double start = lapLength * i / n;
    const double score = routeScore(workout, lap, lapLength, start, ftp, mass);
    if (score > bestScore + 0.000001) {
      bestScore = score;
      result = start;
    }
  }
  return result;
}

}  // namespace rivok
