#include "RivokCore/Bots/BotStyle.hpp"

#include <map>
#include <memory>

#include "RivokCore/Course/MapLap.hpp"
#include "RivokCore/Localization/Localizer.hpp"
#include "RivokPlatform/Concurrency/LockedBox.hpp"

namespace rivok {

std::string title(BotStyle style) {
  switch (style) {
    case BotStyle::climber:
      return tr("Climber", "A rider's specialty: best uphill. Short.");
    case BotStyle::sprinter:
      return tr("Sprinter", "A rider's specialty. Short.");
    case BotStyle::rouleur:
      return tr("Rouleur", "A rider's specialty: strong on flat and rolling roads. Short.");
    case BotStyle::puncheur:
      return tr("Puncheur", "A rider's specialty: best on short, steep climbs. Short.");
    case BotStyle::timeTrialist:
      return tr("Time-trialist", "A rider's specialty: strong against the clock. Short.");
    case BotStyle::allRounder:
      return tr("All-rounder", "A rider's specialty: good everywhere. Short.");
    case BotStyle::pace:
      return tr("Pace", "A bot's style: holds a steady pace to follow. Short.");
  }
  return {};
}

std::string blurb(BotStyle style) {
  switch (style) {
    case BotStyle::climber:
      return tr("Strong uphill, light, slower on the flat");
    case BotStyle::sprinter:
      return tr("Surges at sprint banners and the finish, fades on long climbs");
    case BotStyle::rouleur:
      return tr("Steady and strong on the flat");
    case BotStyle::puncheur:
      return tr("Attacks short rises");
    case BotStyle::timeTrialist:
      return tr("Holds threshold, no surges");
    case BotStyle::allRounder:
      return tr("Good everywhere, best nowhere");
    case BotStyle::pace:
      return tr("Holds a steady W/kg all day, a wheel to follow");
  }
  return {};
}

std::string_view symbol(BotStyle style) {
  switch (style) {
    case BotStyle::climber:
      return "mountain.2.fill";
    case BotStyle::sprinter:
      return "bolt.fill";
    case BotStyle::rouleur:
      return "wind";
    case BotStyle::puncheur:
      return "arrow.up.right";
    case BotStyle::timeTrialist:
      return "stopwatch.fill";
    case BotStyle::allRounder:
      return "circle.hexagongrid.fill";
    case BotStyle::pace:
      return "metronome.fill";
  }
  return {};
}

ClosedRange bodyMass(BotStyle style) {
  switch (style) {
    case BotStyle::climber:
      return {56, 64};
    case BotStyle::sprinter:
      return {74, 84};
    case BotStyle::rouleur:
      return {72, 82};
    case BotStyle::puncheur:
      return {62, 70};
    case BotStyle::timeTrialist:
      return {70, 78};
    case BotStyle::allRounder:
      return {64, 74};
    case BotStyle::pace:
      return {68, 76};
  }
  return {};
}

double wPrime(BotStyle style) {
  switch (style) {
    case BotStyle::climber:
    case BotStyle::rouleur:
      return 18000;
    case BotStyle::sprinter:
      return 26000;
    case BotStyle::puncheur:
      return 22000;
    case BotStyle::timeTrialist:
      return 14000;
    case BotStyle::allRounder:
    case BotStyle::pace:
      return 20000;
  }
  return 20000;
}

std::optional<bool> likesHills(BotStyle style) {
  switch (style) {
    case BotStyle::climber:
    case BotStyle::puncheur:
      return true;
    case BotStyle::sprinter:
    case BotStyle::rouleur:
    case BotStyle::timeTrialist:
      return false;
    case BotStyle::allRounder:
    case BotStyle::pace:
      return std::nullopt;
  }
  return std::nullopt;
}

BotStyle botStyle(Specialty specialty) {
  switch (specialty) {
    case Specialty::climber:
      return BotStyle::climber;
    case Specialty::sprinter:
      return BotStyle::sprinter;
    case Specialty::allRounder:
      return BotStyle::allRounder;
    case Specialty::timeTrialist:
      return BotStyle::timeTrialist;
    case Specialty::puncheur:
      return BotStyle::puncheur;
    case Specialty::rouleur:
    case Specialty::diesel:
    case Specialty::breakaway:
      return BotStyle::rouleur;
  }
  return BotStyle::rouleur;
}

namespace {

constexpr double kClimbGrade = 1.5;
constexpr double kShortestClimb = 150;

LockedBox<std::map<std::string, BotTerrain>>& terrainCache() {
  static LockedBox<std::map<std::string, BotTerrain>> cache{{}};
  return cache;
}

}  // namespace

BotTerrain BotTerrain::build(const MapLap& lap) {
  BotTerrain terrain;
  double running = 0;
  bool open = false;
  double openedAt = 0;
  auto close = [&] {
    if (open && running - openedAt >= kShortestClimb) terrain.climbs.push_back({openedAt, running});
    open = false;
  };
  for (const Segment& segment : lap.course.segments()) {
    if (segment.grade > kClimbGrade) {
      if (!open) {
        open = true;
        openedAt = running;
      }
    } else {
      close();
    }
    // A negative length would turn a range around; it adds nothing.
    if (segment.length > 0) running += segment.length;
  }
  close();
  for (const RaceSegment& segment : lap.segments) {
    // A segment whose start lies past its end marks no stretch at all.
    if (segment.kind == RaceSegment::Kind::sprint && segment.start <= segment.end) {
      terrain.sprints.push_back({segment.start, segment.end});
    }
  }
  return terrain;
}

BotTerrain BotTerrain::of(const MapLap& lap) {
  auto& cache = terrainCache();
  const std::string& key = lap.design.id;
  auto hit = cache.withLock([&](auto& map) -> std::optional<BotTerrain> {
    auto found = map.find(key);
    if (found == map.end()) return std::nullopt;
    return found->second;
  });
  if (hit) return *hit;
  // Built outside the lock; two threads that miss at once store equal values.
  BotTerrain terrain = build(lap);
  cache.withLock([&](auto& map) { map.insert_or_assign(key, terrain); });
  return terrain;
}

std::optional<BotTerrain::Climb> BotTerrain::climb(double distance) const {
  for (const ClosedRange& range : climbs) {
    if (range.contains(distance)) return Climb{range.upper - range.lower, distance - range.lower};
  }
  return std::nullopt;
}

bool BotTerrain::onSprint(double distance) const {
  for (const ClosedRange& range : sprints) {
    if (range.contains(distance)) return true;
  }
  return false;
}

}  // namespace rivok
