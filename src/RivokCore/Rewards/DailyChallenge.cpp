#include "RivokCore/Rewards/DailyChallenge.hpp"

#include <stdexcept>
#include <vector>

#include "RivokCore/Bots/BotProfile.hpp"
#include "RivokCore/Localization/Localizer.hpp"
#include "RivokCore/Localization/PortableLocalizationValue.hpp"
#include "RivokCore/Random/SeededRNG.hpp"
#include "RivokPlatform/Hash/Hasher.hpp"
#include "RivokPlatform/Locale/IcuFormat.hpp"

namespace rivok {

std::string DailyChallenge::dayKey(Date date, const std::string& timeZoneId) {
  const GregorianDay day = gregorianDay(date, timeZoneId);
  return std::to_string(day.year) + "-" + std::to_string(day.month) + "-" + std::to_string(day.day);
}

std::uint64_t DailyChallenge::seed(Date date, const std::string& timeZoneId) {
  const GregorianDay day = gregorianDay(date, timeZoneId);
  // Real dates give a positive day number; the product wraps as specified.
  const auto n =
      static_cast<std::uint64_t>(static_cast<std::int64_t>(day.year) * 10'000 + day.month * 100 + day.day);
  return n * 7919u;
}

DailyChallenge DailyChallenge::today(Date date, const std::string& timeZoneId) {
  SeededRNG rng(seed(date, timeZoneId));
  const auto& roster = BotProfile::roster();
  if (roster.empty()) throw std::logic_error("the built-in roster is empty");
  // The rival is drawn every day, whichever challenge comes up.
  const BotProfile& rival = roster[static_cast<std::size_t>(rng.bounded(roster.size()))];
  std::vector<DailyChallenge> candidates{
      {Win{}, tr("Win a race"), "trophy.fill"},
      {Podium{}, tr("Finish on the podium"), "medal.fill"},
      {Beat{rival.id},
       tr(PortableLocalizationValue::formatted("Beat %@", rival.short_),
          "Today's challenge or a badge: %@ is a rival rider's name."),
       "flag.checkered"},
      {Distance{20'000}, tr("Ride 20 km", "Today's challenge."), "road.lanes"},
      {Ascent{400}, tr("Climb 400 m", "Today's challenge."), "mountain.2.fill"},
      {TakeFork{}, tr("Take the other road at a fork"), "arrow.triangle.branch"},
      {SegmentWin{}, tr("Win a KOM or sprint", "Today's challenge: KOM is a timed climb; keep KOM as it is."),
       "bolt.fill"},
      {Night{}, tr("Ride at night"), "moon.stars.fill"},
      {PerfectIntervals{}, tr("Three stars on an interval session"), "star.fill"},
      {Mars{}, tr("Ride on Mars"), "circle.hexagonpath.fill"},
  };
  return candidates[static_cast<std::size_t>(rng.bounded(candidates.size()))];
}

std::size_t hashValue(const DailyChallenge::Goal& goal) noexcept {
  Hasher hasher;
  hasher.mix(goal.index());
  if (const auto* beat = std::get_if<DailyChallenge::Beat>(&goal)) hasher.add(beat->personaID);
  if (const auto* distance = std::get_if<DailyChallenge::Distance>(&goal)) hasher.add(distance->metres);
  if (const auto* ascent = std::get_if<DailyChallenge::Ascent>(&goal)) hasher.add(ascent->metres);
  return hasher.value();
}

}  // namespace rivok

std::size_t std::hash<rivok::DailyChallenge>::operator()(
    const rivok::DailyChallenge& challenge) const noexcept {
  rivok::Hasher hasher;
  hasher.mix(rivok::hashValue(challenge.goal));
  hasher.add(challenge.title);
  hasher.add(challenge.symbol);
  return hasher.value();
}
