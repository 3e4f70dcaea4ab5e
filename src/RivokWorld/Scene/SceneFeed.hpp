#pragma once

// The one interface through which a ride (solo or with others) or the street
// view hands the 3D scene its state. The scene pulls everything it draws from
// it, so a feed can be written without knowing the scene and the scene
// without knowing the ride. Every member is called on the main thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RivokCore/Course/WorkoutGantry.hpp"
#include "RivokCore/Maps/ThemeAtmosphere.hpp"
#include "RivokCore/Settings/AppSettings.hpp"
#include "RivokCore/Vocabulary/JerseyPattern.hpp"
#include "RivokCore/Vocabulary/Kit.hpp"
#include "RivokWorld/Day/DayClock.hpp"
#include "RivokWorld/Route/RouteDressing.hpp"
#include "RivokWorld/Scene/RiderLook.hpp"
#include "RivokWorld/Scene/SceneFrames.hpp"

namespace rivok {

class DefaultsStore;

/// What the world's live screens show about the rider.
struct ScreenLive {
  std::string name;
  int watts = 0;
  std::optional<int> place{};  // only in a race
  int field = 0;               // riders in the ride, the rider included
  double elapsed = 0;          // seconds of riding

  bool operator==(const ScreenLive&) const = default;
};

/// A workout gantry over the road, placed by course distance or on a
/// route-map line.
struct SceneGantry {
  WorkoutGantry::Kind kind;
  double mark;      // the workout gantry mark's `at`, carried through
  double distance;  // course distance; 0 when placed on a line
  std::optional<int> line;
  double s;  // metres along `line`; 0 when placed by distance

  /// By course distance: no line, s 0.
  SceneGantry(WorkoutGantry::Kind kind, double mark, double distance)
      : kind(kind), mark(mark), distance(distance), line(std::nullopt), s(0) {}
  /// On a route-map line: distance 0.
  SceneGantry(WorkoutGantry::Kind kind, double mark, int line, double s)
      : kind(kind), mark(mark), distance(0), line(line), s(s) {}

  bool operator==(const SceneGantry&) const = default;
};

/// Implemented by shared objects that the scene holds for the ride's
/// lifetime. Members are declared in the interface's own order.
class SceneFeed {
 public:
  /// The user-defaults key under which a ride records that a world has been
  /// built once.
  static constexpr std::string_view firstWorldKey = "rivok.firstRun.world";
  /// Records the first-world flag; false when the store could not keep it.
  static bool recordWorldBuilt(DefaultsStore& store);
  /// Whether a world has been built before.
  static bool worldBuiltBefore(const DefaultsStore& store);

  virtual ~SceneFeed() = default;

  /// The application's settings as the ride uses them; the scene reads them.
  virtual AppSettings settings() const = 0;
  virtual Kit kit() const = 0;
  /// 0 to 1: how much crowd is around the rider; the scene writes it.
  virtual double crowdLevel() const = 0;
  virtual void setCrowdLevel(double level) = 0;
  /// The other-rider slots.
  virtual std::vector<SceneRiderSpec> sceneRiders() const = 0;
  virtual SceneFrames sceneFrames() const = 0;
  /// The competition jersey a rider wears now: a negative index is the rider
  /// on this device, 0 and up index SceneFrames::others.
  virtual std::optional<JerseyPattern> sceneJersey(int index) const = 0;
  /// The slot changes since the last call, each delivered once.
  virtual std::vector<SceneSlotUpdate> sceneSlotUpdates() = 0;
  /// Nothing lets the scene keep its own time.
  virtual std::optional<DayClock> dayClock() const = 0;
  virtual std::optional<ScreenLive> sceneLive() const;
  /// The map theme's music mood, once the scene knows the theme.
  virtual void sceneMusic(std::optional<ThemeMusic> mood);
  /// Where the race banners stand.
  virtual std::optional<RouteDressing::Race> sceneRace() const;
  /// The rider on this device; unless a feed says otherwise, the look of
  /// the rider's kit.
  virtual RiderLook youLook() const;
  /// The scene has finished building the world.
  virtual void sceneWorldBuilt();
  /// The ride follows a workout, so the scene marks its stages.
  virtual bool sceneMarksStages() const;
  /// The workout gantry to show now.
  virtual std::optional<SceneGantry> sceneGantry() const;

 protected:
  SceneFeed() = default;
  SceneFeed(const SceneFeed&) = default;
  SceneFeed& operator=(const SceneFeed&) = default;
};

}  // namespace rivok
