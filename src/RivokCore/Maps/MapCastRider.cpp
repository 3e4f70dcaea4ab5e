#include "RivokCore/Maps/MapCastRider.hpp"

#include "RivokPlatform/Hash/Hasher.hpp"

namespace rivok {

const std::map<std::string, Specialty, std::less<>>& MapCastRider::specialties() {
  static const std::map<std::string, Specialty, std::less<>> words{
      {"climber", Specialty::climber},
      {"sprinter", Specialty::sprinter},
      {"rouleur", Specialty::rouleur},
      {"puncheur", Specialty::puncheur},
      {"all-rounder", Specialty::allRounder},
      {"time-trialist", Specialty::timeTrialist},
      {"diesel", Specialty::diesel},
      {"breakaway", Specialty::breakaway},
  };
  return words;
}

const std::vector<std::string>& MapCastRider::events() {
  static const std::vector<std::string> names{
      "warmup",   "start",    "passedYou", "youPassed",    "climbAhead",  "attack",  "coverAttack",
      "cracked",  "leading",  "trailing",  "halfway",      "finalKm",     "beatYou", "lostToYou",
      "segmentTaken", "segmentLost", "powerUp", "leadOut", "forkAhead", "idle",
  };
  return names;
}

const std::vector<std::string>& MapCastRider::placeholders() {
  static const std::vector<std::string> names{"user", "gap", "grade", "len", "cad", "left"};
  return names;
}

const std::set<char32_t>& MapCastRider::rudeEmoji() {
  static const std::set<char32_t> scalars{U'\U0001F595', U'\U0001F51E'};
  return scalars;
}

}  // namespace rivok

std::size_t std::hash<rivok::MapCastRider>::operator()(const rivok::MapCastRider& rider) const noexcept {
  return rivok::hashFields<11>(rider);
}
