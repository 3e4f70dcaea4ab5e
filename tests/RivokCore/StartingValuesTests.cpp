// What a newly made value of each core type holds, and the types' fixed
// constants: the starting values every reader, writer and default relies on.

#include <gtest/gtest.h>

#include <cmath>

#include "RivokCore/Course/Course.hpp"
#include "RivokCore/Course/RoadProfile.hpp"
#include "RivokCore/Course/SoloPlan.hpp"
#include "RivokCore/Localization/AppLanguage.hpp"
#include "RivokCore/Maps/BuiltInPacks.hpp"
#include "RivokCore/Maps/HeightGrid.hpp"
#include "RivokCore/Maps/MapCastRider.hpp"
#include "RivokCore/Maps/MapFile.hpp"
#include "RivokCore/Maps/MapSkin.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokCore/Physics/ErgStartGuard.hpp"
#include "RivokCore/Physics/VirtualGears.hpp"
#include "RivokCore/Settings/AppSettings.hpp"
#include "RivokCore/Settings/RiderProfile.hpp"
#include "RivokCore/Text/NameRules.hpp"
#include "RivokCore/Workout/Workout.hpp"
#include "RivokCore/Workout/WorkoutFile.hpp"
#include "RivokCore/Vocabulary/Atmosphere.hpp"
#include "RivokCore/Vocabulary/WorldChoices.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"

namespace rivok {
namespace {

TEST(StartingValues, SettingsAndProfile) {
  const AppSettings s;
  EXPECT_EQ(s.units, Units::metric);
  EXPECT_EQ(s.voiceVolume, 0.9);
  EXPECT_EQ(s.chat, ChatFrequency::normal);
  EXPECT_EQ(s.biasStep, 0.02);
  EXPECT_EQ(s.demoPower, 180.0);
  EXPECT_EQ(s.musicVolume, 0.55);
  EXPECT_EQ(s.music, MusicSource::soundtrack);
  EXPECT_EQ(s.graphics, GraphicsRecommendation::recommended());
  for (bool off : {s.voiceEnabled, s.demoBike, s.stravaAutoUpload}) EXPECT_FALSE(off);
  for (bool on : {s.aiBanter, s.autoPause, s.dayCycle, s.demoFollowsTargets, s.graphicsAutomatic,
                  s.healthAutoSave, s.intervalsAutoUpload, s.mapKit, s.saveRideShots, s.soundtrack,
                  s.tempoFollowsCadence, s.trainingPeaksAutoUpload}) {
    EXPECT_TRUE(on);
  }

  const RiderProfile p;
  EXPECT_EQ(p.ftp, 250.0);
  EXPECT_EQ(p.maxHR, 185.0);
  EXPECT_EQ(p.weightKg, 78.0);
  EXPECT_EQ(p.name, "");
  EXPECT_EQ(p.birthYear, std::nullopt);
  EXPECT_EQ(p.gender, std::nullopt);

  EXPECT_EQ(AppLanguage::english(), (AppLanguage{"en", "English", "English"}));
}

TEST(StartingValues, CoursesAndPhysics) {
  const CourseRequest r;
  EXPECT_EQ(r.durationMin, 45);
  EXPECT_EQ(r.intensity, Intensity::moderate);
  EXPECT_EQ(r.intervalStyle, IntervalStyle::threshold);
  EXPECT_EQ(r.mapID, "auto");
  EXPECT_EQ(r.seed, 7u);
  EXPECT_EQ(r.type, CourseType::hilly);
  EXPECT_FALSE(r.isLap);
  EXPECT_FALSE(r.solo.has_value());

  const SoloPlan plan;
  EXPECT_EQ(plan.mode, SoloMode::justRide);
  EXPECT_EQ(plan.raceFormat, RaceFormat::road);
  EXPECT_EQ(plan.raceLaps, 2);
  EXPECT_EQ(plan.rideMinutes, 45);
  EXPECT_EQ(plan.workoutID, "ss-30");
  EXPECT_EQ(plan.workoutBias, 0);
  EXPECT_TRUE(plan.company && plan.freeSprints && plan.powerUps);
  EXPECT_EQ(plan.hrCap, std::nullopt);

  EXPECT_EQ(Course::sampleStep, 5.0);
  EXPECT_EQ(Course::startElevation, 40.0);
  EXPECT_EQ(RoadProfile::halfSpan, 10.0);
  EXPECT_EQ(RoadProfile::step, 5.0);
  const Segment segment;
  EXPECT_FALSE(segment.label || segment.rep || segment.repCount);
  const CourseFeature feature;
  EXPECT_FALSE(feature.name || feature.rep || feature.repCount);
  const CourseFork fork;
  EXPECT_EQ(fork.u0, 0);
  EXPECT_EQ(fork.u1, 0);
  EXPECT_EQ(fork.tookAlt, std::nullopt);

  EXPECT_EQ(ErgStartGuard::rest, 40);
  EXPECT_EQ(ErgStartGuard::restartSeconds, 6.0);
  EXPECT_EQ(ErgStartGuard::stopDelay, 1.0);
  EXPECT_EQ(ErgStartGuard::stoppedRPM, 25.0);
  const ErgStartGuard guard;
  EXPECT_FALSE(guard.stopped);
  EXPECT_EQ(guard.under, std::nullopt);
  EXPECT_EQ(VirtualGears::start, 11);
  EXPECT_EQ(VirtualGears().gear, 11);
}

TEST(StartingValues, MapsAndWorld) {
  const JSONValue::ParseLimits limits;
  EXPECT_EQ(limits.depth, 48);
  EXPECT_EQ(limits.values, 8'000'000);
  EXPECT_EQ(limits.stringBytes, 65'536);

  const MapFile map;
  EXPECT_EQ(map.format, 1);
  EXPECT_EQ(map.version, 1);
  EXPECT_EQ(MapFile::currentFormat, 1);
  EXPECT_EQ(MapFile::newestFormat, 2);
  EXPECT_FALSE(map.created || map.credits || map.license);
  EXPECT_TRUE(map.blurb.empty() && map.requiredFeatures.empty());
  EXPECT_EQ(map.author.key, std::nullopt);
  const MapRoute route;
  EXPECT_EQ(route.startAt, 0);
  EXPECT_EQ(route.startHeight, 0);
  EXPECT_FALSE(route.labels || route.multiplayer);
  EXPECT_TRUE(route.racing);
  EXPECT_FALSE(route.box || route.city || route.index);

  const MapCastRider cast;
  EXPECT_EQ(cast.aggression, 0.5);
  EXPECT_EQ(cast.chattiness, 0.5);
  EXPECT_EQ(cast.strength, 1.0);
  EXPECT_EQ(MapCastRider::bioLength, 200);
  EXPECT_EQ(MapCastRider::linesPerEvent, 20);
  EXPECT_EQ(MapSkin().pattern, JerseyPattern::solid());
  EXPECT_EQ(HeightGrid::maxSide, 4096);
  EXPECT_EQ(BuiltInPacks::format, 1);
  EXPECT_EQ(NameRules::maxLength, 16u);
  EXPECT_EQ(NameRules::minLength, 2u);

  const RouteDesign design;
  EXPECT_EQ(design.dataSize, 1.0);
  EXPECT_EQ(design.startAt, 0);
  EXPECT_TRUE(design.racing);
  EXPECT_FALSE(design.followRegions || design.labels || design.oneRoadBothWays);
  EXPECT_FALSE(design.dataFile || design.geoOrigin || design.metresPerUnit || design.snowline ||
               design.theme || design.tightestBend);
  EXPECT_TRUE(design.legs.empty() && design.cast.empty() && design.skins.empty());
  EXPECT_EQ(Leg().kind, Leg::Kind::road);
  EXPECT_EQ(Leg().name, std::nullopt);
  EXPECT_FALSE(SplitDesign().altName);
  EXPECT_EQ(LandmarkSpot().yaw, 0);

  const Atmosphere a;
  EXPECT_EQ(a.disc2Dir.x, 0.0f);
  EXPECT_EQ(a.disc2Dir.y, 1.0f);
  EXPECT_EQ(a.disc2Dir.z, 0.0f);
  EXPECT_EQ(a.shadowBake, 1.0f);
  EXPECT_EQ(a.waterFlow, 1.0f);
  EXPECT_EQ(a.disc2Radius, 0.0f);
  EXPECT_EQ(a.dust, 0.0f);
  EXPECT_EQ(a.fogNear, 0.0f);
  EXPECT_EQ(a.waterGlow, 0.0f);
  EXPECT_FALSE(a.fogColor.has_value());
  EXPECT_EQ(SceneryChoice(), (SceneryChoice{WorldChoice::auto_, TimeChoice::auto_, WeatherChoice::auto_}));
}

TEST(StartingValues, Workouts) {
  const WorkoutStep step;
  EXPECT_EQ(step.cue, WorkoutStep::Cue::steady);
  EXPECT_FALSE(step.cadence || step.calls || step.free || step.heartZone || step.rep || step.repCount ||
               step.set || step.setCount || step.work);
  EXPECT_EQ(Workout().note(), std::nullopt);
  EXPECT_EQ(Workout().origin(), Workout::Origin::library);
  EXPECT_EQ(WorkoutFile::titleLimit, 40u);
  EXPECT_EQ(WorkoutFile::version, 1);
  EXPECT_EQ(WorkoutFile::Entry().order, std::nullopt);
}

}  // namespace
}  // namespace rivok
