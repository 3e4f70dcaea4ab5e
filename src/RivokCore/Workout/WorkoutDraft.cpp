#include "RivokCore/Workout/WorkoutDraft.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "RivokCore/Localization/Format.hpp"
#include "RivokCore/Localization/Localizer.hpp"
#include "RivokCore/Workout/WorkoutOutline.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"

namespace rivok {

namespace {

using BlockKind = WorkoutDraft::Block::Kind;
using BlockTarget = WorkoutDraft::Block::Target;
using DraftRole = WorkoutStep::Role;
using PLV = PortableLocalizationValue;

constexpr std::string_view draftName = "My workout";

/// The share of FTP that heart zones 1 to 5 stand for.
constexpr std::array<double, 5> heartZoneShares = {0.45, 0.65, 0.82, 0.96, 1.1};

double heartShare(int zone) {
  if (zone < 1 || zone > 5) return 0.65;
  return heartZoneShares[static_cast<std::size_t>(zone - 1)];
}

double levelFrom(BlockTarget target, double share, int watts, int zone, double ftp) {
  double level = share;
  if (target == BlockTarget::watts) {
    level = watts / (ftp <= 1 ? 1.0 : ftp);
  } else if (target == BlockTarget::heart) {
    level = heartShare(zone);
  }
  return std::clamp(level, 0.2, 3.0);
}

/// Halves away from zero, held to the type instead of overflowing.
std::int64_t roundedInteger(double x) {
  return saturatingCast<std::int64_t>(std::round(x));
}

std::string percentText(double share) {
  return Format::integer(roundedInteger(share * 100)) + "%";
}

std::string wattsText(int watts) {
  return Format::integer(watts) + " W";
}

WorkoutStep draftStep(DraftRole role, double seconds, double from, double to, std::string label) {
  WorkoutStep step;
  step.role = role;
  step.seconds = seconds;
  step.from = from;
  step.to = to;
  step.label = std::move(label);
  return step;
}

}  // namespace

// MARK: Block

WorkoutDraft::Block::Block(Kind kind, double seconds, double pct, double fromPct, int reps, double onSeconds,
                           double offSeconds, double offPct, int cadence)
    : kind(kind),
      seconds(seconds),
      pct(pct),
      fromPct(fromPct),
      reps(reps),
      onSeconds(onSeconds),
      offSeconds(offSeconds),
      offPct(offPct),
      cadence(cadence) {}

WorkoutDraft::Block WorkoutDraft::Block::fresh(Kind kind) {
  switch (kind) {
    case Kind::warmup:
      return Block(kind, 480, 0.72, 0.6, 4, 240, 180, 0.5, 0);
    case Kind::steady:
      return Block(kind, 600, 0.7, 0.6, 4, 240, 180, 0.5, 0);
    case Kind::intervals:
      return Block(kind, 300, 1.0, 0.6, 4, 240, 180, 0.5, 0);
    case Kind::sprints:
      return Block(kind, 300, 1.7, 0.6, 6, 15, 105, 0.5, 0);
    case Kind::ramp:
      return Block(kind, 300, 1.0, 0.7, 4, 240, 180, 0.5, 0);
    case Kind::freeRide:
      return Block(kind, 600, 0.65, 0.6, 4, 240, 180, 0.5, 0);
    case Kind::cooldown:
      return Block(kind, 300, 0.6, 0.6, 4, 240, 180, 0.5, 0);
  }
  return Block(kind);
}

double WorkoutDraft::Block::duration() const {
  // Counts are widened before the subtraction: a stored count may be any int.
  const double efforts = std::max<double>(reps, 1);
  const double gaps = std::max(static_cast<double>(reps) - 1, 0.0);
  const double oneSet = onSeconds * efforts + offSeconds * gaps;
  switch (kind) {
    case Kind::intervals:
      return oneSet * std::max<double>(sets, 1) +
             setRestSeconds * std::max(static_cast<double>(sets) - 1, 0.0);
    case Kind::sprints:
      return oneSet;
    default:
      return seconds;
  }
}

double WorkoutDraft::Block::level(double ftp) const {
  return levelFrom(target, pct, watts, heartZone, ftp);
}

double WorkoutDraft::Block::fromLevel(double ftp) const {
  return levelFrom(target, fromPct, fromWatts, heartZone, ftp);
}

void WorkoutDraft::Block::setTarget(Target newTarget, double ftp) {
  const std::span<const Target> offered = targets(kind);
  if (newTarget == target || std::find(offered.begin(), offered.end(), newTarget) == offered.end()) return;
  const double to = level(ftp);
  const double from = fromLevel(ftp);
  target = newTarget;
  switch (newTarget) {
    case Target::ftp:
      pct = std::round(to * 100) / 100;
      fromPct = std::round(from * 100) / 100;
      break;
    case Target::watts:
      watts = saturatingCast<int>(std::round(ftp * to / 5) * 5);
      fromWatts = saturatingCast<int>(std::round(ftp * from / 5) * 5);
      break;
    case Target::heart: {
      // The nearest zone; the lower one when two are as near.
      std::size_t best = 0;
      for (std::size_t i = 1; i < heartZoneShares.size(); ++i) {
        if (std::abs(heartZoneShares[i] - to) < std::abs(heartZoneShares[best] - to)) best = i;
      }
      heartZone = static_cast<int>(best) + 1;
      break;
    }
  }
}

std::string WorkoutDraft::Block::levelText(double /*ftp*/) const {
  switch (target) {
    case Target::ftp:
      return percentText(pct);
    case Target::watts:
      return wattsText(watts);
    case Target::heart:
      return tr(PLV::formatted("heart zone %lld", static_cast<long long>(heartZone)),
                "A builder block's target: a heart-rate zone number. Lower case, inside a sentence.");
  }
  return percentText(pct);
}

std::string WorkoutDraft::Block::summary(double ftp) const {
  const std::string time = Format::clock(seconds);
  const std::string level = levelText(ftp);
  std::string line;
  switch (kind) {
    case Kind::warmup:
      line = tr(PLV::formatted("%@ up to %@", time, level),
                "A warm-up block in the workout builder: its length (like 8:00) and the level it rises to.");
      break;
    case Kind::steady:
      line = tr(PLV::formatted("%@ at %@", time, level),
                "A steady block in the workout builder: its length (like 10:00) and its level.");
      break;
    case Kind::intervals: {
      line = tr(PLV::formatted("%lld × %@ at %@, %@ easy", static_cast<long long>(reps),
                               Format::clock(onSeconds), level, Format::clock(offSeconds)),
                "Intervals in the workout builder: how many efforts, the length and level of each, and the "
                "easy time between them, like 4 × 4:00 at 100%, 3:00 easy.");
      if (sets >= 2) {
        line = tr(PLV::formatted("%lld sets of %@", static_cast<long long>(sets), line),
                  "Intervals in the workout builder repeated in sets: the number of sets, then one set's "
                  "description.");
      }
      break;
    }
    case Kind::sprints:
      line = tr(PLV::formatted("%lld × %lld s flat out, %@ easy", static_cast<long long>(reps),
                               static_cast<long long>(saturatingCast<std::int64_t>(onSeconds)),
                               Format::clock(offSeconds)),
                "Sprints in the workout builder: how many, the seconds of each and the easy time between "
                "them, like 6 × 15 s flat out, 1:45 easy.");
      break;
    case Kind::ramp: {
      const std::string start = target == Target::watts ? wattsText(fromWatts) : percentText(fromPct);
      line = tr(PLV::formatted("%@ from %@ to %@", time, start, level),
                "A ramp block in the workout builder: its length (like 5:00), the level it starts at and the "
                "level it ends at.");
      break;
    }
    case Kind::freeRide:
      line =
          tr(PLV::formatted("%@ ridden free", time),
             "A free-ride block in the workout builder: its length (like 10:00), ridden without a target.");
      break;
    case Kind::cooldown:
      line = tr(PLV::formatted("%@ down from %@", time, level),
                "A cool-down block in the workout builder: its length (like 5:00) and the level it eases "
                "down from.");
      break;
  }
  if (cadence > 0 && takesCadence(kind)) {
    line += " \xC2\xB7 ";
    line += tr(PLV::formatted("%lld rpm", static_cast<long long>(cadence)),
               "A cadence to hold, in revolutions per minute, after a builder block's description.");
  }
  return line;
}

Json WorkoutDraft::Block::toJson() const {
  RecordWriter writer("block");
  writer.putText("id", id.text());
  writer.putText("kind", rawValue(kind));
  writer.putNumber("seconds", seconds);
  writer.putNumber("pct", pct);
  writer.putNumber("fromPct", fromPct);
  writer.putInteger("reps", reps);
  writer.putNumber("onSeconds", onSeconds);
  writer.putNumber("offSeconds", offSeconds);
  writer.putNumber("offPct", offPct);
  writer.putInteger("cadence", cadence);
  writer.putText("target", rawValue(target));
  writer.putInteger("watts", watts);
  writer.putInteger("fromWatts", fromWatts);
  writer.putInteger("heartZone", heartZone);
  writer.putInteger("sets", sets);
  writer.putNumber("setRestSeconds", setRestSeconds);
  return std::move(writer).take();
}

WorkoutDraft::Block WorkoutDraft::Block::fromJson(const Json& object, std::string context) {
  RecordReader reader(object, std::move(context));
  Block block(reader.requireCase<Kind>("kind"));
  if (const std::optional<std::string> idText = reader.optional<std::string>("id")) {
    const std::optional<Uuid> id = Uuid::parse(*idText);
    if (!id) reader.fail("id", "not a UUID");
    block.id = *id;
  }
  block.seconds = reader.get<double>("seconds", block.seconds);
  block.pct = reader.get<double>("pct", block.pct);
  block.fromPct = reader.get<double>("fromPct", block.fromPct);
  block.reps = reader.get<int>("reps", block.reps);
  block.onSeconds = reader.get<double>("onSeconds", block.onSeconds);
  block.offSeconds = reader.get<double>("offSeconds", block.offSeconds);
  block.offPct = reader.get<double>("offPct", block.offPct);
  block.cadence = reader.get<int>("cadence", block.cadence);
  if (reader.has("target")) block.target = reader.requireCase<Target>("target");
  block.watts = reader.get<int>("watts", block.watts);
  block.fromWatts = reader.get<int>("fromWatts", block.fromWatts);
  block.heartZone = reader.get<int>("heartZone", block.heartZone);
  block.sets = reader.get<int>("sets", block.sets);
  block.setRestSeconds = reader.get<double>("setRestSeconds", block.setRestSeconds);
  return block;
}

// MARK: Draft

double WorkoutDraft::duration() const {
  double total = 0;
  for (const Block& block : blocks) total += block.duration();
  return total;
}

Workout WorkoutDraft::build(std::string id, double ftp) const {
  using Kind = Block::Kind;
  std::vector<WorkoutStep> steps;
  // One number per set over the whole draft: each set of intervals and each
  // block of sprints.
  int setNumber = 0;
  for (const Block& block : blocks) {
    const double level = block.level(ftp);
    const std::string zone = Workout::zoneLabel(level);
    const std::optional<int> cadence =
        block.cadence > 0 && takesCadence(block.kind) ? std::optional<int>(block.cadence) : std::nullopt;
    const std::optional<int> heartZone =
        block.target == Block::Target::heart ? std::optional<int>(block.heartZone) : std::nullopt;
    switch (block.kind) {
      case Kind::warmup:
        steps.push_back(draftStep(DraftRole::warmup, block.seconds, std::min(level, 0.45), level, "Warm up"));
        break;
      case Kind::steady: {
        WorkoutStep step = draftStep(DraftRole::steady, block.seconds, level, level, zone);
        step.cadence = cadence;
        step.heartZone = heartZone;
        steps.push_back(std::move(step));
        break;
      }
      case Kind::intervals:
      case Kind::sprints: {
        const bool sprints = block.kind == Kind::sprints;
        const int setCount = sprints ? 1 : std::max(block.sets, 1);
        const int efforts = std::max(block.reps, 1);
        for (int set = 0; set < setCount; ++set) {
          setNumber = addSaturating(setNumber, 1);
          for (int effort = 0; effort < efforts; ++effort) {
            WorkoutStep work =
                draftStep(DraftRole::work, block.onSeconds, level, level, sprints ? "Sprint" : zone);
            work.set = setNumber;
            if (sprints) {
              work.cue = WorkoutStep::Cue::sprint;
              if (block.onSeconds <= 30) work.free = true;
            } else {
              work.cue = WorkoutStep::Cue::effort;
              work.cadence = cadence;
              work.heartZone = heartZone;
            }
            steps.push_back(std::move(work));
            // No easy step after a set's last effort.
            if (effort + 1 < efforts && block.offSeconds > 0) {
              steps.push_back(
                  draftStep(DraftRole::rest, block.offSeconds, block.offPct, block.offPct, "Easy"));
            }
          }
          if (set + 1 < setCount && block.setRestSeconds > 0) {
            steps.push_back(
                draftStep(DraftRole::rest, block.setRestSeconds, block.offPct, block.offPct, "Easy"));
          }
        }
        break;
      }
      case Kind::ramp: {
        WorkoutStep step = draftStep(DraftRole::steady, block.seconds, block.fromLevel(ftp), level, "Ramp");
        step.cadence = cadence;
        steps.push_back(std::move(step));
        break;
      }
      case Kind::freeRide: {
        WorkoutStep step = draftStep(DraftRole::steady, block.seconds, level, level, "Free ride");
        step.cadence = cadence;
        step.free = true;
        steps.push_back(std::move(step));
        break;
      }
      case Kind::cooldown:
        steps.push_back(
            draftStep(DraftRole::cooldown, block.seconds, level, std::min(level, 0.4), "Cool down"));
        break;
    }
  }
  Workout workout(std::move(id), name.empty() ? std::string(draftName) : name, Workout::Focus::mixed, "",
                  Workout::numbered(std::move(steps)), Workout::Origin::built);
  return described(workout);
}

Json WorkoutDraft::toJson() const {
  Json list = Json::array();
  for (const Block& block : blocks) list.push_back(block.toJson());
  RecordWriter writer("draft");
  writer.putText("name", name);
  writer.putJson("blocks", std::move(list));
  return std::move(writer).take();
}

WorkoutDraft WorkoutDraft::fromJson(const Json& object, std::string context) {
  RecordReader reader(object, std::move(context));
  WorkoutDraft draft;
  draft.name = reader.require<std::string>("name");
  const Json* list = reader.find("blocks");
  if (list == nullptr) reader.fail("blocks", "missing");
  if (!list->is_array()) reader.fail("blocks", "expected a list");
  const std::string path = reader.pathOf("blocks");
  draft.blocks.clear();
  draft.blocks.reserve(list->size());
  for (std::size_t i = 0; i < list->size(); ++i) {
    draft.blocks.push_back(Block::fromJson((*list)[i], JSONValue::elementPath(path, i)));
  }
  return draft;
}

// MARK: Kinds and targets

std::string title(WorkoutDraft::Block::Kind kind) {
  switch (kind) {
    case BlockKind::warmup:
      return tr("Warm-up", "A kind of block in the workout builder. Fewer than 16 characters.");
    case BlockKind::steady:
      return tr("Steady block",
                "A kind of block in the workout builder, ridden at one level. Fewer than 16 characters.");
    case BlockKind::intervals:
      return tr("Intervals",
                "A kind of block in the workout builder: repeated efforts. Fewer than 16 characters.");
    case BlockKind::sprints:
      return tr("Sprints", "A kind of block in the workout builder. Fewer than 16 characters.");
    case BlockKind::ramp:
      return tr("Ramp",
                "A kind of block in the workout builder whose target rises or falls steadily. Fewer than 16 "
                "characters.");
    case BlockKind::freeRide:
      return tr("Free ride",
                "A kind of block in the workout builder, ridden without a held target. Fewer than 16 "
                "characters.");
    case BlockKind::cooldown:
      return tr("Cool-down", "A kind of block in the workout builder. Fewer than 16 characters.");
  }
  return std::string(rawValue(kind));
}

std::string_view symbol(WorkoutDraft::Block::Kind kind) {
  switch (kind) {
    case BlockKind::warmup:
      return "sunrise.fill";
    case BlockKind::steady:
      return "equal.circle.fill";
    case BlockKind::intervals:
      return "square.stack.3d.up.fill";
    case BlockKind::sprints:
      return "bolt.fill";
    case BlockKind::ramp:
      return "chart.line.uptrend.xyaxis";
    case BlockKind::freeRide:
      return "wind";
    case BlockKind::cooldown:
      return "sunset.fill";
  }
  return "";
}

std::span<const WorkoutDraft::Block::Target> targets(WorkoutDraft::Block::Kind kind) {
  static constexpr std::array<BlockTarget, 3> all = {BlockTarget::ftp, BlockTarget::watts,
                                                     BlockTarget::heart};
  switch (kind) {
    case BlockKind::steady:
    case BlockKind::intervals:
      return {all.data(), 3};
    case BlockKind::sprints:
    case BlockKind::ramp:
      return {all.data(), 2};
    case BlockKind::warmup:
    case BlockKind::freeRide:
    case BlockKind::cooldown:
      return {all.data(), 1};
  }
  return {all.data(), 1};
}

bool takesCadence(WorkoutDraft::Block::Kind kind) {
  return kind == BlockKind::steady || kind == BlockKind::intervals || kind == BlockKind::ramp ||
         kind == BlockKind::freeRide;
}

std::string title(WorkoutDraft::Block::Target target) {
  switch (target) {
    case BlockTarget::ftp:
      return tr("% FTP", "How a builder block's level is given: a share of threshold power. Short.");
    case BlockTarget::watts:
      return tr("Watts", "How a builder block's level is given: in watts. Short.");
    case BlockTarget::heart:
      return tr("Heart zone", "How a builder block's level is given: a heart-rate zone. Short.");
  }
  return std::string(rawValue(target));
}

}  // namespace rivok
