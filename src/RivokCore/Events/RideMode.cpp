#include "RivokCore/Events/RideMode.hpp"

#include "RivokCore/Localization/Localizer.hpp"

namespace rivok {

namespace {

struct RideModeRow {
  std::string_view wireName;
  std::string_view symbol;
  const char* titleComment;
  std::string_view blurb;
  bool isRace;
  bool keepsTogether;
  bool drafting;
  bool scoresPoints;
  bool powerUps;
};

// Indexed by raw value.
constexpr std::array<RideModeRow, 11> rideModeRows{{
    {"Free ride", "bicycle", "A way to ride with others: laps of the map with whoever's there. Short.",
     "Ride laps of the map with whoever's out there.", false, false, true, false, true},
    {"Group ride", "person.3.fill", "A way to ride with others: a no-drop ride with a leader. Short.",
     "No-drop: a ride leader sets the pace and everyone stays together.", false, true, true, false, true},
    {"Group workout", "waveform.path.ecg", "A way to ride with others: the same workout together. Short.",
     "Everyone rides the same session at their own FTP, together.", false, true, false, false, false},
    {"Scratch race", "flag.checkered", "A race: first across the line after the last lap wins. Short.",
     "First across the line after the last lap wins.", true, false, true, false, false},
    {"Points race", "star.circle.fill", "A race won on points at sprints, summits and the finish. Short.",
     "Points at every sprint banner and summit, and at the finish.", true, false, true, true, false},
    {"Elimination", "xmark.circle.fill", "A race where the last rider each lap is out. Short.",
     "The last rider over the line each lap is out.", true, false, true, false, false},
    {"Time trial", "stopwatch.fill", "A race against the clock, no drafting. Short.",
     "No drafting. Just you, the clock and the road.", true, false, false, false, false},
    {"Hill climb", "mountain.2.fill", "A race up a climb. Short.", "Valley to summit. Climbers' day.", true,
     false, true, false, false},
    {"Crit", "bolt.fill", "A criterium: a race of short laps. Short.",
     "Short laps, prime sprints, elbows out.", true, false, true, true, false},
    {"Chase", "hare.fill", "A handicap race: slower categories start first. Short.",
     "Handicap start by category: everyone's in it at the end.", true, false, true, false, false},
    {"Ghost race", "figure.outdoor.cycle", "A race against your own best lap. Short.",
     "Race your own best lap.", false, false, false, false, false},
}};
static_assert(rideModeRows.size() == EnumTraits<RideMode>::table.size());

const RideModeRow& rideModeRow(RideMode mode) {
  return rideModeRows[rawValue(mode)];
}

}  // namespace

std::string_view wireName(RideMode mode) {
  return rideModeRow(mode).wireName;
}

std::optional<RideMode> rideModeNamed(std::string_view name) {
  for (RideMode mode : allCases<RideMode>()) {
    if (wireName(mode) == name) return mode;
  }
  return std::nullopt;
}

std::string title(RideMode mode) {
  const RideModeRow& row = rideModeRow(mode);
  return tr(row.wireName, row.titleComment);
}

std::string blurb(RideMode mode) {
  // Only the criterium's blurb needs a word of explanation for translators.
  const char* comment =
      mode == RideMode::crit
          ? "Describes a criterium race: short laps, sprints for prizes (primes), close racing."
          : nullptr;
  return tr(rideModeRow(mode).blurb, comment);
}

std::string_view symbol(RideMode mode) {
  return rideModeRow(mode).symbol;
}

bool isRace(RideMode mode) {
  return rideModeRow(mode).isRace;
}

bool keepsTogether(RideMode mode) {
  return rideModeRow(mode).keepsTogether;
}

bool drafting(RideMode mode) {
  return rideModeRow(mode).drafting;
}

bool scoresPoints(RideMode mode) {
  return rideModeRow(mode).scoresPoints;
}

bool powerUps(RideMode mode) {
  return rideModeRow(mode).powerUps;
}

}  // namespace rivok
