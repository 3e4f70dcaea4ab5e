#include "RivokCore/Bots/FieldFill.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>

#include "RivokCore/Random/SeededRNG.hpp"
#include "RivokPlatform/Concurrency/LockedBox.hpp"
#include "RivokWire/Messages/PeerCard.hpp"

namespace rivok {

namespace {

using FillSlots = std::shared_ptr<const std::vector<FieldFill::Slot>>;

constexpr std::size_t fillCacheLimit = 200;

LockedBox<std::unordered_map<std::uint64_t, FillSlots>>& fillSlotCache() {
  static LockedBox<std::unordered_map<std::uint64_t, FillSlots>> cache{{}};
  return cache;
}

// Keys compare as unsigned bytes, a proper prefix first: every host must
// order keys alike whatever its char signedness.
bool fillKeyBefore(const Data& a, const Data& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

RiderCategory fillCategoryOf(double wkg) {
  if (wkg >= 4.0) return RiderCategory::a;
  if (wkg >= 3.2) return RiderCategory::b;
  if (wkg >= 2.5) return RiderCategory::c;
  return RiderCategory::d;
}

std::vector<FieldFill::Slot> buildFillSlots(const FieldFill::Race& race) {
  std::vector<CastMember> cast = BotCast::all();
  SeededRNG rng(race.race64);
  // A plain remainder, not a bounded draw: the order is part of what hosts agree on.
  for (std::size_t i = cast.size(); i-- > 1;) {
    const auto j = static_cast<std::size_t>(rng.next() % (i + 1));
    if (j != i) std::swap(cast[i], cast[j]);
  }
  const double phase = static_cast<double>(rng.next() >> 11) * 0x1.0p-53;
  const ClosedRange band = FieldFill::band(race.category);
  const std::size_t count = std::min(cast.size(), static_cast<std::size_t>(FieldFill::places));
  std::vector<FieldFill::Slot> slots;
  slots.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double spread = phase + static_cast<double>(i) * 0.61803398875;
    const double f = spread - std::floor(spread);
    // std::round rounds halves away from zero.
    const double wkg = std::round((band.lower + (band.upper - band.lower) * f) * 100) / 100;
    slots.push_back(FieldFill::Slot{static_cast<int>(i + 1), std::move(cast[i]), wkg,
                                    race.category.value_or(fillCategoryOf(wkg))});
  }
  return slots;
}

FillSlots fillSlotList(const FieldFill::Race& race) {
  auto& cache = fillSlotCache();
  if (auto hit = cache.withLock([&](auto& lists) -> FillSlots {
        const auto found = lists.find(race.race64);
        return found == lists.end() ? nullptr : found->second;
      })) {
    return hit;
  }
  // Built outside the lock; two threads that miss at once build the same list.
  auto built = std::make_shared<const std::vector<FieldFill::Slot>>(buildFillSlots(race));
  cache.withLock([&](auto& lists) {
    if (lists.size() > fillCacheLimit) lists.clear();
    lists[race.race64] = built;
  });
  return built;
}

std::size_t fillPersons(const std::vector<FieldFill::PenRider>& pen) {
  return static_cast<std::size_t>(
      std::count_if(pen.begin(), pen.end(), [](const FieldFill::PenRider& rider) { return rider.isPerson; }));
}

}  // namespace

bool FieldFill::fills(const Race& race) {
  return isRace(race.mode) && (!race.isPrivate || race.isPractice);
}

int FieldFill::size(const Race& race, bool server) {
  if (!server) return deviceField;
  return race.category ? serverField : openField;
}

ClosedRange FieldFill::band(std::optional<RiderCategory> category) {
  if (!category) return {1.8, 4.6};
  switch (*category) {
    case RiderCategory::a:
      return {4.02, 4.8};
    case RiderCategory::b:
      return {3.22, 3.94};
    case RiderCategory::c:
      return {2.52, 3.14};
    case RiderCategory::d:
      return {1.7, 2.44};
  }
  return {1.8, 4.6};
}

std::string FieldFill::tag(std::uint64_t race64) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i) {
    text[static_cast<std::size_t>(i)] = digits[race64 & 0xF];
    race64 >>= 4;
  }
  return text;
}

std::vector<FieldFill::Slot> FieldFill::slots(const Race& race) {
  return *fillSlotList(race);
}

std::vector<FieldFill::PenRider> FieldFill::kept(const std::vector<PenRider>& pen, const Race& race) {
  const std::size_t persons = fillPersons(pen);
  if (persons == 0) return {};
  // One claimant per slot number: the smallest key; the later of equal keys.
  std::vector<std::pair<std::int64_t, const PenRider*>> claims;
  for (const PenRider& rider : pen) {
    if (!rider.slot) continue;
    const auto held = std::find_if(claims.begin(), claims.end(),
                                   [&](const auto& claim) { return claim.first == *rider.slot; });
    if (held == claims.end()) {
      claims.emplace_back(*rider.slot, &rider);
    } else if (!fillKeyBefore(held->second->key, rider.key)) {
      held->second = &rider;
    }
  }
  std::sort(claims.begin(), claims.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const auto sizeFor = static_cast<std::size_t>(race.category ? serverField : openField);
  const std::size_t room = sizeFor > persons ? sizeFor - persons : 0;
  std::vector<PenRider> result;
  for (std::size_t i = 0; i < claims.size() && i < room; ++i) result.push_back(*claims[i].second);
  return result;
}

bool FieldFill::keeps(const Data& key, std::int64_t slot, const std::vector<PenRider>& pen,
                      const Race& race) {
  const auto keptRiders = kept(pen, race);
  return std::any_of(keptRiders.begin(), keptRiders.end(),
                     [&](const PenRider& rider) { return rider.key == key && rider.slot == slot; });
}

std::vector<FieldFill::Slot> FieldFill::open(const Race& race, const std::vector<PenRider>& pen,
                                             bool server) {
  if (!fills(race)) return {};
  const std::size_t persons = fillPersons(pen);
  if (persons == 0) return {};
  const auto keptRiders = kept(pen, race);
  const auto taken = static_cast<std::ptrdiff_t>(persons + keptRiders.size());
  const std::ptrdiff_t openPlaces = size(race, server) - taken;
  if (openPlaces < 1) return {};
  std::set<std::int64_t> takenSlots;
  for (const PenRider& rider : keptRiders) takenSlots.insert(*rider.slot);
  // A cast member claimed by anyone in the pen, kept or not, is not offered again.
  std::set<std::string> takenCast;
  for (const PenRider& rider : pen) {
    if (rider.cast) takenCast.insert(*rider.cast);
  }
  std::vector<Slot> result;
  for (const Slot& slot : *fillSlotList(race)) {
    if (static_cast<std::ptrdiff_t>(result.size()) >= openPlaces) break;
    if (takenSlots.contains(slot.index) || takenCast.contains(slot.member.id)) continue;
    result.push_back(slot);
  }
  return result;
}

std::optional<double> FieldFill::deviceTurn(const Data& me, const std::vector<Data>& hosts) {
  std::vector<Data> sorted = hosts;
  std::stable_sort(sorted.begin(), sorted.end(), fillKeyBefore);
  const auto found = std::find(sorted.begin(), sorted.end(), me);
  if (found == sorted.end()) return std::nullopt;
  const auto position = static_cast<double>(found - sorted.begin());
  return std::max(deviceFrom - deviceStep * position, 3.0);
}

bool FieldFill::isGenuine(const std::optional<std::string>& fill, std::optional<std::int64_t> slot,
                          const std::optional<std::string>& cast, const std::optional<std::string>& style,
                          std::optional<double> wkg, bool isBot, const Race& race) {
  if (!fill) return true;
  if (!isBot) return false;
  if (*fill != tag(race.race64)) return false;
  if (!slot) return false;
  const FillSlots list = fillSlotList(race);
  const auto found =
      std::find_if(list->begin(), list->end(), [&](const Slot& s) { return s.index == *slot; });
  if (found == list->end()) return false;
  if (!cast || *cast != found->member.id) return false;
  if (!style || *style != rawValue(found->member.style)) return false;
  // No strength claimed counts as −1, far from every band.
  return std::abs(wkg.value_or(-1) - found->wkg) < 0.006;
}

bool FieldFill::isGenuine(const PeerCard& card, const Race& race) {
  return isGenuine(card.botFill, card.botSlot, card.botCast, card.botStyle, card.botWkg,
                   card.bot.value_or(false), race);
}

}  // namespace rivok

namespace {

std::size_t fillHashMix(std::size_t seed, std::size_t value) {
  return seed ^ (value + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace

std::size_t std::hash<rivok::FieldFill::Slot>::operator()(const rivok::FieldFill::Slot& slot) const noexcept {
  std::size_t seed = std::hash<int>{}(slot.index);
  seed = fillHashMix(seed, std::hash<std::string>{}(slot.member.id));
  seed = fillHashMix(seed, std::hash<double>{}(slot.wkg));
  return fillHashMix(seed, static_cast<std::size_t>(slot.category));
}

std::size_t std::hash<rivok::FieldFill::PenRider>::operator()(
    const rivok::FieldFill::PenRider& rider) const noexcept {
  std::size_t seed = rider.key.size();
  for (std::uint8_t byte : rider.key) seed = fillHashMix(seed, byte);
  seed = fillHashMix(seed, rider.isPerson ? 1 : 0);
  seed = fillHashMix(seed, rider.slot ? std::hash<std::int64_t>{}(*rider.slot) : 0x51);
  return fillHashMix(seed, rider.cast ? std::hash<std::string>{}(*rider.cast) : 0xCA);
}
