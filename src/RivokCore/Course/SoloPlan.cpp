#include "RivokCore/Course/SoloPlan.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "RivokCore/Localization/Localizer.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"

namespace rivok {

std::string title(SoloMode mode) {
  switch (mode) {
    case SoloMode::justRide:
      return tr("Just ride", "A solo ride's mode: riding the route with no race or workout. Short.");
    case SoloMode::race:
      return tr("Race", "A solo ride's mode: racing the computer riders. Short (a noun).");
    case SoloMode::workout:
      return tr("Workout", "A solo ride's mode: a structured training session. Short.");
  }
  return {};
}

std::string blurb(SoloMode mode) {
  switch (mode) {
    case SoloMode::justRide:
      return tr("Ride the route with the bunch. The road sets the effort; you make it harder or "
                "easier.");
    case SoloMode::race:
      return tr("Race the computer riders over laps of the route.");
    case SoloMode::workout:
      return tr("A structured session with a coach: the trainer holds each target, and lets go "
                "for the sprints.");
  }
  return {};
}

std::string_view symbol(SoloMode mode) {
  switch (mode) {
    case SoloMode::justRide:
      return "bicycle";
    case SoloMode::race:
      return "flag.checkered";
    case SoloMode::workout:
      return "waveform.path.ecg";
  }
  return {};
}

std::string title(RaceFormat format) {
  switch (format) {
    case RaceFormat::road:
      return tr("Road race", "A solo race's format: first over the line wins. Short.");
    case RaceFormat::points:
      return tr("Points race", "A race won on points at sprints, summits and the finish. Short.");
    case RaceFormat::elimination:
      return tr("Elimination", "A race where the last rider each lap is out. Short.");
  }
  return {};
}

std::string blurb(RaceFormat format) {
  switch (format) {
    case RaceFormat::road:
      return tr("First over the line wins.");
    case RaceFormat::points:
      return tr("Points at every sprint and summit, double at the finish. Most points wins.");
    case RaceFormat::elimination:
      return tr("The last rider over each checkpoint is out. The last two sprint for the line.");
  }
  return {};
}

std::string_view symbol(RaceFormat format) {
  switch (format) {
    case RaceFormat::road:
      return "flag.checkered";
    case RaceFormat::points:
      return "star.circle.fill";
    case RaceFormat::elimination:
      return "person.fill.xmark";
  }
  return {};
}

Workout SoloPlan::chosenWorkout() const {
  if (custom && custom->id() == workoutID) return *custom;
  if (auto found = Workout::find(workoutID)) return std::move(*found);
  const auto& library = Workout::library();
  // The built-in library is never empty in a working install; an empty
  // workout keeps a broken one from crashing.
  return library.empty() ? Workout() : library.front();
}

std::optional<Workout> SoloPlan::workout() const {
  if (mode != SoloMode::workout) return std::nullopt;
  return chosenWorkout();
}

void SoloPlan::choose(const Workout& chosen) {
  workoutID = chosen.id();
  const auto origin = chosen.origin();
  if (origin == Workout::Origin::imported || origin == Workout::Origin::built) {
    custom = chosen;
  } else {
    custom.reset();
  }
  if (origin == Workout::Origin::test) {
    workoutBias = 0;
    hrCap.reset();
  }
}

std::optional<double> SoloPlan::plannedSeconds() const {
  switch (mode) {
    case SoloMode::justRide:
      return rideMinutes * 60.0;
    case SoloMode::race:
      return std::nullopt;
    case SoloMode::workout:
      return chosenWorkout().duration();
  }
  return std::nullopt;
}

bool SoloPlan::holdsHeartRate(const WorkoutStep& step) {
  if (step.role == WorkoutStep::Role::work || step.role == WorkoutStep::Role::ramp) return false;
  return !step.isFree();
}

Json SoloPlan::toJson() const {
  RecordWriter writer("solo");
  writer.putText("mode", rawValue(mode));
  writer.putInteger("rideMinutes", rideMinutes);
  writer.putInteger("raceLaps", raceLaps);
  writer.putText("raceFormat", rawValue(raceFormat));
  writer.putBool("powerUps", powerUps);
  writer.putText("workoutID", workoutID);
  if (custom) writer.putJson("custom", custom->toJson());
  writer.putBool("company", company);
  writer.putNumber("workoutBias", workoutBias);
  writer.putBool("freeSprints", freeSprints);
  if (hrCap) writer.putInteger("hrCap", *hrCap);
  return std::move(writer).take();
}

SoloPlan SoloPlan::fromJson(const Json& object, std::string context) {
  RecordReader reader(object, std::move(context));
  constexpr auto lenient = FieldMode::lenient;
  SoloPlan plan;
  plan.mode = reader.lenientCase("mode", plan.mode);
  plan.rideMinutes = reader.get("rideMinutes", plan.rideMinutes, lenient);
  plan.raceLaps = reader.get("raceLaps", plan.raceLaps, lenient);
  plan.raceFormat = reader.lenientCase("raceFormat", plan.raceFormat);
  plan.powerUps = reader.get("powerUps", plan.powerUps, lenient);
  plan.workoutID = reader.get("workoutID", plan.workoutID, lenient);
  if (const Json* custom = reader.find("custom")) {
    // A stored workout that no longer reads costs only itself.
    try {
      plan.custom = Workout::fromJson(*custom, reader.pathOf("custom"));
    } catch (const RecordError&) {
      plan.custom.reset();
    }
  }
  plan.company = reader.get("company", plan.company, lenient);
  const double bias = reader.get("workoutBias", plan.workoutBias, lenient);
  if (std::isfinite(bias)) plan.workoutBias = std::clamp(bias, -maxWorkoutBias, maxWorkoutBias);
  plan.freeSprints = reader.get("freeSprints", plan.freeSprints, lenient);
  plan.hrCap = reader.optional<int>("hrCap", lenient);
  return plan;
}

}  // namespace rivok
