#include "RivokCore/Vocabulary/Persona.hpp"

#include "RivokCore/Localization/Localizer.hpp"

namespace rivok {

std::string title(Specialty specialty) {
  switch (specialty) {
    case Specialty::climber: return tr("Climber", "A rider's specialty: best uphill. Short.");
    case Specialty::rouleur: return tr("Rouleur", "A rider's specialty: strong on flat and rolling roads. Short.");
    case Specialty::sprinter: return tr("Sprinter", "A rider's specialty. Short.");
    case Specialty::allRounder: return tr("All-rounder", "A rider's specialty: good everywhere. Short.");
    case Specialty::diesel: return tr("Diesel", "A rider's specialty: slow to start, strongest late on. Short.");
    case Specialty::timeTrialist:
      return tr("Time-trialist", "A rider's specialty: strong against the clock. Short.");
    case Specialty::puncheur: return tr("Puncheur", "A rider's specialty: best on short, steep climbs. Short.");
    case Specialty::breakaway:
      return tr("Breakaway artist",
                "A rider's specialty: attacks early to ride away from the bunch. Short.");
  }
  return {};
}

std::string_view symbol(Specialty specialty) {
  switch (specialty) {
    case Specialty::climber: return "mountain.2.fill";
    case Specialty::rouleur: return "wind";
    case Specialty::sprinter: return "bolt.fill";
    case Specialty::allRounder: return "circle.hexagongrid.fill";
    case Specialty::diesel: return "flame.fill";
    case Specialty::timeTrialist: return "stopwatch.fill";
    case Specialty::puncheur: return "arrow.up.right";
    case Specialty::breakaway: return "figure.run";
  }
  return {};
}

std::string strength(Specialty specialty) {
  switch (specialty) {
    case Specialty::climber: return tr("Flies uphill, loses time on the flat");
    case Specialty::rouleur: return tr("A train on the flat, suffers on climbs");
    case Specialty::sprinter: return tr("Explodes on hard efforts and the finish");
    case Specialty::allRounder: return tr("Steady everywhere, hard to shake");
    case Specialty::diesel: return tr("Slow to start, strongest late on");
    case Specialty::timeTrialist: return tr("Relentless on the flat, no surges");
    case Specialty::puncheur: return tr("Short steep climbs are their thing");
    case Specialty::breakaway: return tr("Goes early and hopes it sticks");
  }
  return {};
}

std::string title(Personality personality) {
  switch (personality) {
    case Personality::roaster: return tr("Roaster", "A computer rider's personality: teases you. Short.");
    case Personality::friendly: return tr("Friendly", "A computer rider's personality. Short.");
    case Personality::hype: return tr("Show-off", "A computer rider's personality. Short.");
    case Personality::coach: return tr("Coach", "A computer rider's personality: gives tips. Short.");
    case Personality::deadpan:
      return tr("Deadpan", "A computer rider's personality: dry humour, no emotion. Short.");
    case Personality::rival: return tr("Rival", "A computer rider's personality. Short.");
    case Personality::chaotic: return tr("Chaotic", "A computer rider's personality. Short.");
    case Personality::philosopher: return tr("Philosopher", "A computer rider's personality. Short.");
  }
  return {};
}

std::string_view promptDescription(Personality personality) {
  switch (personality) {
    case Personality::roaster:
      return "a smug, sharp-tongued trash-talker who roasts the human relentlessly but wittily";
    case Personality::friendly:
      return "warm, cheerful and encouraging, a great training buddy who chats about life";
    case Personality::hype:
      return "a loud, flashy, arrogant show-off who talks about themselves in glowing terms";
    case Personality::coach:
      return "a calm, knowledgeable coach who gives short practical tips and encouragement";
    case Personality::deadpan: return "a robot with dry, literal, statistical humour and no visible emotion";
    case Personality::rival:
      return "a fiercely competitive but fair rival who loves banter and respects a good fight";
    case Personality::chaotic: return "a chaotic, random, upbeat influencer who says odd non-sequiturs";
    case Personality::philosopher:
      return "a serene mountain monk who speaks in calm, slightly cryptic koans about suffering, hills and the self";
  }
  return {};
}

}  // namespace rivok
