#pragma once

// The rider's own workout as the builder edits it: a named list of blocks
// (warm-up, steady blocks, intervals, sprints, ramps, free riding, cool-down)
// that builds into a playable Workout. Every block carries all the numbers any
// kind could use, so switching a block's kind keeps the rider's numbers; only
// the fields its kind reads matter. Drafts are stored with the rider's
// workouts.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "RivokCore/Workout/Workout.hpp"
#include "RivokPlatform/Encoding/Uuid.hpp"
#include "RivokPlatform/Storage/JsonRecordFwd.hpp"
#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

struct WorkoutDraft {
  struct Block {
    enum class Kind { warmup, steady, intervals, sprints, ramp, freeRide, cooldown };
    /// How the block's level is given.
    enum class Target { ftp, watts, heart };

    Uuid id = Uuid::random();
    Kind kind = Kind::steady;
    /// Length of every kind but intervals and sprints.
    double seconds = 300;
    /// Level as a share of FTP; a ramp's end, a warm-up's top, a cool-down's start.
    double pct = 0.7;
    /// A ramp's start, as a share of FTP.
    double fromPct = 0.6;
    /// Efforts in one set of intervals, or sprints.
    int reps = 4;
    /// Length of one effort or sprint.
    double onSeconds = 240;
    /// Easy time between efforts.
    double offSeconds = 180;
    /// Level of the easy time and of the rests between sets.
    double offPct = 0.5;
    /// Revolutions a minute; 0 asks for none.
    int cadence = 0;
    Target target = Target::ftp;
    /// Level in watts; a ramp's end.
    int watts = 200;
    /// A ramp's start in watts.
    int fromWatts = 150;
    /// Heart-rate zone, 1 to 5.
    int heartZone = 2;
    /// Sets of intervals.
    int sets = 1;
    double setRestSeconds = 300;

    /// A block of `kind` with a new id and the starting values of every field.
    explicit Block(Kind kind = Kind::steady) : kind(kind) {}
    /// A block with a new id, these values and the starting values of the rest.
    Block(Kind kind, double seconds, double pct, double fromPct, int reps, double onSeconds,
          double offSeconds, double offPct, int cadence);

    bool operator==(const Block&) const = default;

    /// A fresh block of `kind`, with the numbers the builder starts it with.
    static Block fresh(Kind kind);

    /// Seconds the block lasts: intervals and sprints from their efforts,
    /// easy times and set rests; every other kind its `seconds`.
    double duration() const;
    /// The level as a share of FTP (an FTP of 1 W or less counts as 1 W),
    /// held to 0.2 … 3.0.
    double level(double ftp) const;
    /// A ramp's starting level, by the same rule.
    double fromLevel(double ftp) const;
    /// Switches how the level is given, keeping the level: percentages to two
    /// decimals, watts to the nearest 5, the heart zone nearest the level (the
    /// lower one on a tie). A target the kind does not offer is ignored.
    void setTarget(Target target, double ftp);
    /// "72%", "200 W", "heart zone 2".
    std::string levelText(double ftp) const;
    /// One line about the block: "4 × 4:00 at 100%, 3:00 easy".
    std::string summary(double ftp) const;

    /// All sixteen fields under their names; the id as upper-case UUID text.
    Json toJson() const;
    /// Only "kind" is required; every missing field takes its starting value
    /// (a missing "id" a new one). A present field of the wrong type, an id
    /// that is no UUID, or a kind or target that names no case fails. Throws
    /// RecordError.
    static Block fromJson(const Json& object, std::string context = "block");
  };

  std::string name = "My workout";
  std::vector<Block> blocks = {Block::fresh(Block::Kind::warmup), Block::fresh(Block::Kind::intervals),
                               Block::fresh(Block::Kind::cooldown)};

  bool operator==(const WorkoutDraft&) const = default;

  /// The sum of the blocks' durations.
  double duration() const;

  /// The playable workout for a rider of `ftp` watts: the blocks' steps,
  /// numbered, with the draft's name ("My workout" when empty), origin built,
  /// and the summary and focus made from the steps.
  Workout build(std::string id, double ftp) const;

  /// {"name", "blocks"}.
  Json toJson() const;
  /// "name" and "blocks" are required. Throws RecordError.
  static WorkoutDraft fromJson(const Json& object, std::string context = "draft");
};

template <>
struct EnumTraits<WorkoutDraft::Block::Kind> {
  static constexpr auto table = std::to_array<EnumEntry<WorkoutDraft::Block::Kind>>({
      {WorkoutDraft::Block::Kind::warmup, "warmup"},
      {WorkoutDraft::Block::Kind::steady, "steady"},
      {WorkoutDraft::Block::Kind::intervals, "intervals"},
      {WorkoutDraft::Block::Kind::sprints, "sprints"},
      {WorkoutDraft::Block::Kind::ramp, "ramp"},
      {WorkoutDraft::Block::Kind::freeRide, "freeRide"},
      {WorkoutDraft::Block::Kind::cooldown, "cooldown"},
  });
};
static_assert(enumTableIsValid<WorkoutDraft::Block::Kind>());

template <>
struct EnumTraits<WorkoutDraft::Block::Target> {
  static constexpr auto table = std::to_array<EnumEntry<WorkoutDraft::Block::Target>>({
      {WorkoutDraft::Block::Target::ftp, "ftp"},
      {WorkoutDraft::Block::Target::watts, "watts"},
      {WorkoutDraft::Block::Target::heart, "heart"},
  });
};
static_assert(enumTableIsValid<WorkoutDraft::Block::Target>());

// MARK: What the builder shows of kinds and targets

constexpr std::string_view id(WorkoutDraft::Block::Kind kind) {
  return rawValue(kind);
}
/// The kind's name in the builder, translated.
std::string title(WorkoutDraft::Block::Kind kind);
/// The platform symbol name of the kind's icon.
std::string_view symbol(WorkoutDraft::Block::Kind kind);
/// The ways a block of the kind may give its level, in chip order; always
/// begins with ftp.
std::span<const WorkoutDraft::Block::Target> targets(WorkoutDraft::Block::Kind kind);
/// Whether a cadence set on a block of the kind counts: steady, intervals,
/// ramp and free ride.
bool takesCadence(WorkoutDraft::Block::Kind kind);

constexpr std::string_view id(WorkoutDraft::Block::Target target) {
  return rawValue(target);
}
/// "% FTP", "Watts", "Heart zone", translated.
std::string title(WorkoutDraft::Block::Target target);

}  // namespace rivok
