#include "RivokCore/Bots/BotTraits.hpp"

#include <cmath>

#include "RivokCore/Localization/Localizer.hpp"
#include "RivokCore/Random/SeededRNG.hpp"
#include "RivokPlatform/Hash/Hasher.hpp"
#include "RivokPlatform/Locale/TextFolding.hpp"
#include "RivokPlatform/Numeric/Clamped.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"
#include "RivokPlatform/Text/StableHash.hpp"
#include "RivokPlatform/Text/Utf8.hpp"

namespace rivok {

std::string title(BotArchetype archetype) {
  switch (archetype) {
    case BotArchetype::terrier:
      return tr("Terrier", "A bot's racing character: attacks again and again. Short.");
    case BotArchetype::gambler:
      return tr("Gambler", "A bot's racing character: all in on one move. Short.");
    case BotArchetype::wheelSucker:
      return tr("Wheel-sucker", "A bot's racing character: never takes a turn at the front. Short.");
    case BotArchetype::metronome:
      return tr("Metronome", "A bot's racing character: rides its own steady pace. Short.");
    case BotArchetype::workhorse:
      return tr("Workhorse", "A bot's racing character: does the work at the front. Short.");
    case BotArchetype::diesel:
      return tr("Diesel", "A bot's racing character: slow to start, strongest late. Short.");
    case BotArchetype::schemer:
      return tr("Schemer", "A bot's racing character: waits for the right moment. Short.");
    case BotArchetype::opportunist:
      return tr("Opportunist", "A bot's racing character. Short.");
  }
  return {};
}

std::string blurb(BotArchetype archetype) {
  switch (archetype) {
    case BotArchetype::terrier:
      return tr("Attacks early and often, and keeps coming back");
    case BotArchetype::gambler:
      return tr("Goes all in on one move, sometimes too soon");
    case BotArchetype::wheelSucker:
      return tr("Never pulls, always there at the finish");
    case BotArchetype::metronome:
      return tr("Rides its own pace and lets the race come to it");
    case BotArchetype::workhorse:
      return tr("Does the turns at the front and chases everything");
    case BotArchetype::diesel:
      return tr("Slow to wake up, strongest at the end");
    case BotArchetype::schemer:
      return tr("Waits, watches, then picks the moment");
    case BotArchetype::opportunist:
      return tr("Follows the right wheel and jumps when it's handed a chance");
  }
  return {};
}

std::string_view symbol(BotArchetype archetype) {
  switch (archetype) {
    case BotArchetype::terrier:
      return "hare.fill";
    case BotArchetype::gambler:
      return "dice.fill";
    case BotArchetype::wheelSucker:
      return "arrow.down.right.and.arrow.up.left";
    case BotArchetype::metronome:
      return "metronome.fill";
    case BotArchetype::workhorse:
      return "figure.strengthtraining.traditional";
    case BotArchetype::diesel:
      return "flame.fill";
    case BotArchetype::schemer:
      return "eye.fill";
    case BotArchetype::opportunist:
      return "sparkles";
  }
  return {};
}

std::uint32_t visors(BotArchetype archetype) {
  switch (archetype) {
    case BotArchetype::terrier:
      return 0xFF2E4D;
    case BotArchetype::gambler:
      return 0xFF8A3D;
    case BotArchetype::wheelSucker:
      return 0x8B5CFF;
    case BotArchetype::metronome:
      return 0x9AA6FF;
    case BotArchetype::workhorse:
      return 0x3DFF9A;
    case BotArchetype::diesel:
      return 0xFFD166;
    case BotArchetype::schemer:
      return 0x22E4FF;
    case BotArchetype::opportunist:
      return 0xFF4FD8;
  }
  return 0;
}

namespace {

double unitShare(double value) {
  return clamped(value, 0.0, 1.0);
}

struct TraitBase {
  double aggression;
  double patience;
  double nerve;
  double workRate;
};

TraitBase traitBase(BotStyle style) {
  switch (style) {
    case BotStyle::climber:
      return {0.55, 0.6, 0.6, 0.4};
    case BotStyle::sprinter:
      return {0.35, 0.75, 0.7, 0.25};
    case BotStyle::rouleur:
      return {0.4, 0.55, 0.55, 0.75};
    case BotStyle::puncheur:
      return {0.65, 0.45, 0.65, 0.45};
    case BotStyle::timeTrialist:
      return {0.2, 0.7, 0.5, 0.75};
    case BotStyle::allRounder:
      return {0.5, 0.55, 0.55, 0.55};
    case BotStyle::pace:
      return {0, 1.0, 0.3, 0.9};
  }
  return {0.5, 0.55, 0.55, 0.55};
}

}  // namespace

BotTraits::BotTraits(double aggression, double patience, double nerve, double workRate, double grudge,
                     double craft)
    : aggression(unitShare(aggression)),
      patience(unitShare(patience)),
      nerve(unitShare(nerve)),
      workRate(unitShare(workRate)),
      grudge(unitShare(grudge)),
      craft(unitShare(craft)) {}

BotTraits BotTraits::unchecked(double aggression, double patience, double nerve, double workRate,
                               double grudge, double craft) {
  BotTraits out;
  out.aggression = aggression;
  out.patience = patience;
  out.nerve = nerve;
  out.workRate = workRate;
  out.grudge = grudge;
  out.craft = craft;
  return out;
}

BotTraits::BotTraits(std::string_view digits) {
  std::array<double, 6> values{0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
  std::size_t filled = 0;
  // A character with more than one code point (a digit with a combining
  // mark) has no whole-number value of its own.
  for (const std::string& character : graphemeClusters(digits)) {
    if (filled == values.size()) break;
    const std::u32string scalars = decodeUtf8Lenient(character);
    if (scalars.size() != 1) continue;
    const auto value = unicodeNumericValue(scalars[0]);
    if (!value || *value != std::floor(*value)) continue;
    values[filled++] = unitShare(*value / 9);
  }
  aggression = values[0];
  patience = values[1];
  nerve = values[2];
  workRate = values[3];
  grudge = values[4];
  craft = values[5];
}

BotTraits BotTraits::seeded(ByteView key, BotStyle style) {
  SeededRNG rng(static_cast<std::uint64_t>(hashValueStable(hex(key) + "|traits")));
  auto jittered = [&rng](double base) { return clamped(base + rng.closed(-0.35, 0.35), 0.02, 0.98); };
  const TraitBase base = traitBase(style);
  // A pace bot never attacks: no draw for its aggression.
  const double aggression = style == BotStyle::pace ? 0.0 : jittered(base.aggression);
  const double patience = jittered(base.patience);
  const double nerve = jittered(base.nerve);
  const double workRate = jittered(base.workRate);
  const double grudge = jittered(0.5);
  const double craft = jittered(0.6);
  return BotTraits(aggression, patience, nerve, workRate, grudge, craft);
}

BotArchetype archetypeOf(const BotTraits& t) {
  if (t.aggression >= 0.65 && t.patience < 0.4) return BotArchetype::terrier;
  if (t.nerve >= 0.7 && t.craft < 0.45) return BotArchetype::gambler;
  if (t.workRate < 0.3 && t.craft >= 0.6) return BotArchetype::wheelSucker;
  if (t.aggression < 0.2) return BotArchetype::metronome;
  if (t.aggression < 0.5 && t.workRate >= 0.75) return BotArchetype::workhorse;
  if (t.patience >= 0.75 && t.nerve >= 0.55 && t.workRate >= 0.5) return BotArchetype::diesel;
  if (t.patience >= 0.6 && t.craft >= 0.7) return BotArchetype::schemer;
  return BotArchetype::opportunist;
}

BotArchetype BotTraits::archetype() const {
  return archetypeOf(*this);
}

std::vector<std::pair<std::string, double>> BotTraits::bars() const {
  return {{"Aggression", aggression}, {"Patience", patience}, {"Nerve", nerve},
          {"Work rate", workRate},    {"Grudge", grudge},     {"Race craft", craft}};
}

Json BotTraits::toJson() const {
  RecordWriter out("traits");
  out.putNumber("aggression", aggression)
      .putNumber("patience", patience)
      .putNumber("nerve", nerve)
      .putNumber("workRate", workRate)
      .putNumber("grudge", grudge)
      .putNumber("craft", craft);
  return std::move(out).take();
}

BotTraits BotTraits::fromJson(const Json& value) {
  const RecordReader in(value, "traits");
  return unchecked(in.require<double>("aggression"), in.require<double>("patience"),
                   in.require<double>("nerve"), in.require<double>("workRate"), in.require<double>("grudge"),
                   in.require<double>("craft"));
}

}  // namespace rivok

std::size_t std::hash<rivok::BotTraits>::operator()(const rivok::BotTraits& t) const noexcept {
  rivok::Hasher hasher;
  hasher.add(t.aggression);
  hasher.add(t.patience);
  hasher.add(t.nerve);
  hasher.add(t.workRate);
  hasher.add(t.grudge);
  hasher.add(t.craft);
  return hasher.value();
}
