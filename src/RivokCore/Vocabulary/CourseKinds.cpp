#include "RivokCore/Vocabulary/CourseKinds.hpp"

#include "RivokCore/Localization/Localizer.hpp"

namespace rivok {

// MARK: CourseType

std::string title(CourseType type) {
  switch (type) {
    case CourseType::flat:
      return tr("Flat", "A kind of course. Short.");
    case CourseType::rolling:
      return tr("Rolling", "A kind of course: small hills all the way. Short.");
    case CourseType::hilly:
      return tr("Hilly", "A kind of course. Short.");
    case CourseType::mountain:
      return tr("Mountain", "A kind of course: long climbs. Short.");
    case CourseType::intervals:
      return tr("Intervals", "A kind of course: structured efforts. Short.");
    case CourseType::timeTrial:
      return tr("Time Trial", "A kind of course: steady, against the clock. Short.");
    case CourseType::crit:
      return tr("Crit", "A kind of course: a criterium, short laps with sprints. Short.");
    case CourseType::hillRepeats:
      return tr("Hill Repeats", "A kind of course: one climb ridden again and again. Short.");
    case CourseType::granFondo:
      return tr("Gran Fondo",
                "A kind of course: a long day out (an Italian word riders use). Short.");
    case CourseType::recovery:
      return tr("Coffee Ride", "A kind of course: an easy, social ride. Short.");
  }
  return {};
}

std::string tagline(CourseType type) {
  switch (type) {
    case CourseType::flat:
      return tr("Steady endurance with tempo surges");
    case CourseType::rolling:
      return tr("Short punchy rollers, never quite flat");
    case CourseType::hilly:
      return tr("Climbs of 3–8 minutes, fast descents");
    case CourseType::mountain:
      return tr("Long climbs at sweet spot to threshold");
    case CourseType::intervals:
      return tr("Structured efforts, drawn as ramps");
    case CourseType::timeTrial:
      return tr("Long, steady sweet spot against the clock");
    case CourseType::crit:
      return tr("Laps of corner sprints and a kicker",
                "A crit course: sprints out of corners, and a short steep rise (a kicker).");
    case CourseType::hillRepeats:
      return tr("One climb, ridden again and again");
    case CourseType::granFondo:
      return tr("A long day out: a bit of everything");
    case CourseType::recovery:
      return tr("Easy spin, all chat, no pressure");
  }
  return {};
}

bool countsEfforts(CourseType type) {
  switch (type) {
    case CourseType::flat:
    case CourseType::intervals:
    case CourseType::timeTrial:
    case CourseType::crit:
    case CourseType::recovery:
      return true;
    case CourseType::rolling:
    case CourseType::hilly:
    case CourseType::mountain:
    case CourseType::hillRepeats:
    case CourseType::granFondo:
      return false;
  }
  return false;
}

// MARK: IntervalStyle

std::string title(IntervalStyle style) {
  switch (style) {
    case IntervalStyle::sweetSpot:
      return tr("Sweet Spot", "A kind of interval session: just under threshold. Short.");
    case IntervalStyle::threshold:
      return tr("Threshold", "A kind of interval session: at your FTP. Short.");
    case IntervalStyle::vo2:
      return tr("VO₂ Max",
                "A kind of interval session: very hard efforts of a few minutes. Short.");
    case IntervalStyle::overUnders:
      return tr("Over-Unders",
                "A kind of interval session: just over and just under threshold, in turn. "
                "Short.");
    case IntervalStyle::sprints:
      return tr("Sprints", "A kind of interval session. Short.");
    case IntervalStyle::pyramid:
      return tr("Pyramid",
                "A kind of interval session: efforts getting longer then shorter. Short.");
    case IntervalStyle::tempo:
      return tr("Tempo", "A kind of interval session: a solid, steady effort. Short.");
    case IntervalStyle::microBursts:
      // Numbers read the same in every language.
      return "40/20s";
  }
  return {};
}

std::string detail(IntervalStyle style) {
  constexpr const char* efforts = "An interval session's efforts: percentages of FTP.";
  switch (style) {
    case IntervalStyle::sweetSpot:
      return tr("10 min at 90%, 4 min easy", efforts);
    case IntervalStyle::threshold:
      return tr("8–12 min at 100%, 4 min easy", efforts);
    case IntervalStyle::vo2:
      return tr("3 min at 115%, 3 min easy", efforts);
    case IntervalStyle::overUnders:
      return tr("2 min at 95% / 1 min at 108%, ×3", efforts);
    case IntervalStyle::sprints:
      return tr("30 s at 140%, 2:30 easy",
                "An interval session's efforts: percentages of FTP; 2:30 is minutes and "
                "seconds.");
    case IntervalStyle::pyramid:
      return tr("1-2-3-4-3-2-1 min at 108%", efforts);
    case IntervalStyle::tempo:
      return tr("15 min at 85%, 3 min easy", efforts);
    case IntervalStyle::microBursts:
      return tr("10 × 40 s at 120% / 20 s easy, in sets", efforts);
  }
  return {};
}

// MARK: Intensity

std::string title(Intensity intensity) {
  constexpr const char* comment = "How hard a session is. Short.";
  switch (intensity) {
    case Intensity::easy:
      return tr("Easy", comment);
    case Intensity::moderate:
      return tr("Moderate", comment);
    case Intensity::hard:
      return tr("Hard", comment);
  }
  return {};
}

double terrainScale(Intensity intensity) {
  switch (intensity) {
    case Intensity::easy:
      return 0.9;
    case Intensity::moderate:
      return 1.0;
    case Intensity::hard:
      return 1.08;
  }
  return 1.0;
}

double intervalScale(Intensity intensity) {
  switch (intensity) {
    case Intensity::easy:
      return 0.95;
    case Intensity::moderate:
      return 1.0;
    case Intensity::hard:
      return 1.04;
  }
  return 1.0;
}

}  // namespace rivok
