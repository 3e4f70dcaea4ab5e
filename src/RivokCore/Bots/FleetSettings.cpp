#include "RivokCore/Bots/FleetSettings.hpp"

#include <algorithm>
#include <cmath>

#include "RivokCore/Events/EventCalendar.hpp"
#include "RivokCore/Maps/MapLibrary.hpp"
#include "RivokPlatform/Numeric/Clamped.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"
#include "RivokPlatform/Text/StableHash.hpp"
#include "RivokWire/GameTopic.hpp"

namespace rivok {

const std::map<std::string, double>& FleetSettings::defaultMix() {
  static const std::map<std::string, double> mix{{"climber", 2},  {"sprinter", 2},      {"rouleur", 2},
                                                 {"puncheur", 2}, {"time-trialist", 1}, {"all-rounder", 2},
                                                 {"pace", 1}};
  return mix;
}

int FleetSettings::maxBots() {
  // Worked out on each use: the map list may be a test's own catalogue.
  const auto maps = static_cast<int>(std::min<std::size_t>(MapLibrary::multiplayerIDs().size(), 100000));
  return std::max(200, maps * botsPerCategory * 4);
}

std::vector<std::string> FleetSettings::defaultMaps() {
  return MapLibrary::multiplayerIDs();
}

std::string FleetSettings::defaultNetwork() {
  return std::string(RivokNetwork::test);
}

int FleetSettings::botCount() const {
  return std::clamp(count, 0, maxBots());
}

int FleetSettings::fillLimit() const {
  if (!fillMax) return 48;
  return clamped(*fillMax, 1, maxFill);
}

double FleetSettings::womenFraction() const {
  return clamped(womenShare.value_or(defaultWomenShare), 0.0, 1.0);
}

int FleetSettings::youngest() const {
  return std::min(ageLow.value_or(defaultAgesLow), ageHigh.value_or(defaultAgesHigh));
}

int FleetSettings::oldest() const {
  return std::max(ageLow.value_or(defaultAgesLow), ageHigh.value_or(defaultAgesHigh));
}

int FleetSettings::botsPerMap() const {
  return std::max(botsPerCategory * static_cast<int>(categoryBands().size()), botsPerCategory);
}

double FleetSettings::weight(BotStyle style) const {
  auto found = mix.find(std::string(rawValue(style)));
  if (found == mix.end()) return 0;
  return found->second < 0 ? 0 : found->second;
}

std::vector<BotStyle> FleetSettings::styles() const {
  const auto& cases = allCases<BotStyle>();
  std::vector<double> weights;
  double total = 0;
  for (BotStyle style : cases) {
    weights.push_back(weight(style));
    total += weights.back();
  }
  const int n = botCount();
  if (!(total > 0)) return std::vector<BotStyle>(static_cast<std::size_t>(n), BotStyle::allRounder);
  std::vector<double> score(cases.size(), 0.0);
  std::vector<BotStyle> out;
  out.reserve(static_cast<std::size_t>(n));
  for (int turn = 0; turn < n; ++turn) {
    std::size_t best = 0;
    for (std::size_t k = 0; k < cases.size(); ++k) {
      score[k] += weights[k];
      // Strictly higher: on equal scores the earlier style wins.
      if (score[k] > score[best]) best = k;
    }
    score[best] -= total;
    out.push_back(cases[best]);
  }
  return out;
}

std::vector<bool> FleetSettings::women() const {
  const double a = womenFraction();
  const int maps = std::max(static_cast<int>(mapIDs().size()), 1);
  const int categories = spreadsCategories() ? std::max(static_cast<int>(categoryBands().size()), 1) : 1;
  const int groups = maps * categories;
  const int n = botCount();
  std::vector<bool> out;
  out.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const int j = i % groups + 1;
    const int l = i / groups;
    const double golden = j * 0.6180339887498949;
    const double m = golden - std::floor(golden);
    out.push_back(std::floor(m + a * l) < std::floor(m + a * (l + 1)));
  }
  return out;
}

std::vector<std::string> FleetSettings::mapIDs() const {
  std::vector<std::string> kept;
  for (const std::string& id : maps) {
    if (MapLibrary::isMultiplayer(id)) kept.push_back(id);
  }
  std::vector<std::string> ordered;
  for (const std::string& id : EventCalendar::maps()) {
    if (std::find(kept.begin(), kept.end(), id) != kept.end()) ordered.push_back(id);
  }
  const int bands = std::max(static_cast<int>(categoryBands().size()), 1);
  int k = std::max(botCount() / (botsPerCategory * bands), 1);
  k = std::min(k, static_cast<int>(ordered.size()));
  ordered.resize(static_cast<std::size_t>(k));
  return ordered;
}

std::vector<FleetSettings::CategoryBand> FleetSettings::categoryBands() const {
  const double lo = std::min(wkgLow, wkgHigh);
  const double hi = std::max(wkgLow, wkgHigh);
  const CategoryBand all[] = {
      {RiderCategory::d, std::max(lo, 0.0), std::min(hi, 2.44)},
      {RiderCategory::c, std::max(lo, 2.5), std::min(hi, 3.14)},
      {RiderCategory::b, std::max(lo, 3.2), std::min(hi, 3.94)},
      {RiderCategory::a, std::max(lo, 4.0), std::min(hi, 98.94)},
  };
  std::vector<CategoryBand> out;
  for (const CategoryBand& band : all) {
    if (band.low < band.high) out.push_back(band);
  }
  return out;
}

double FleetSettings::wkg(double seed, BotStyle style, int slot) const {
  const double s = clamped(seed, 0.0, 1.0);
  const double lo = std::min(wkgLow, wkgHigh);
  const double hi = std::max(wkgLow, wkgHigh);
  double v = lo + s * (hi - lo);
  const auto bands = categoryBands();
  if (evenCategories == true && !bands.empty()) {
    const int count = static_cast<int>(bands.size());
    const CategoryBand& band = bands[static_cast<std::size_t>(((slot % count) + count) % count)];
    v = band.low + s * (band.high - band.low);
  }
  // std::round halves away from zero.
  if (style == BotStyle::pace) return std::round(v * 10) / 10;
  return std::round(v * 100) / 100;
}

double FleetSettings::ageSeed(ByteView key) {
  const std::int64_t h = hashValueStable(hex(key) + "|age");
  return static_cast<double>(h % 10000) / 10000;
}

int FleetSettings::age(double seed) const {
  const double s = clamped(seed, 0.0, 1.0);
  // Wide arithmetic: decoded ages may span the whole int range.
  const std::int64_t low = youngest();
  const std::int64_t span = std::int64_t{oldest()} - low;
  const double step = std::floor(s * static_cast<double>(span + 1));
  return static_cast<int>(low + std::min(span, saturatingCast<std::int64_t>(step)));
}

std::map<RiderCategory, int> FleetSettings::categoryPreview(const std::string& map) const {
  std::map<RiderCategory, int> out;
  const int n = botCount();
  const auto ids = mapIDs();
  auto found = std::find(ids.begin(), ids.end(), map);
  if (n < 1 || found == ids.end()) return out;
  const int p = static_cast<int>(found - ids.begin());
  if (p >= n) return out;
  const int m = static_cast<int>(ids.size());
  const int h = (n - p + m - 1) / m;
  const auto bands = categoryBands();
  for (int j = 0; j < h; ++j) {
    RiderCategory category = RiderCategory::d;
    if (evenCategories == true && !bands.empty()) {
      category = bands[static_cast<std::size_t>(j) % bands.size()].category;
    } else {
      const double w = wkg((j + 0.5) / h, BotStyle::allRounder, 0);
      category = w >= 4.0   ? RiderCategory::a
                 : w >= 3.2 ? RiderCategory::b
                 : w >= 2.5 ? RiderCategory::c
                            : RiderCategory::d;
    }
    ++out[category];
  }
  return out;
}

std::map<RiderCategory, int> FleetSettings::categoryPreview() const {
  std::map<RiderCategory, int> out;
  for (const std::string& id : mapIDs()) {
    for (const auto& [category, count] : categoryPreview(id)) out[category] += count;
  }
  return out;
}

std::map<AgeBand, int> FleetSettings::agePreview() const {
  std::map<AgeBand, int> out;
  const int n = botCount();
  for (int i = 0; i < n; ++i) ++out[ageBandOf(age((i + 0.5) / n))];
  return out;
}

Json FleetSettings::toJson() const {
  RecordWriter out("fleet");
  Json mixObject = Json::object();
  for (const auto& [key, value] : mix) putNumber(mixObject, key, value);
  out.putInteger("count", count)
      .putTextList("maps", maps)
      .putNumber("wkgLow", wkgLow)
      .putNumber("wkgHigh", wkgHigh)
      .putJson("mix", std::move(mixObject))
      .putBool("racing", racing)
      .putNumber("turnout", turnout)
      .putText("network", network)
      .putBool("useDHT", useDHT)
      .putBool("useLAN", useLAN);
  if (evenCategories) out.putBool("evenCategories", *evenCategories);
  if (womenShare) out.putNumber("womenShare", *womenShare);
  if (ageLow) out.putInteger("ageLow", *ageLow);
  if (ageHigh) out.putInteger("ageHigh", *ageHigh);
  if (fillRaces) out.putBool("fillRaces", *fillRaces);
  if (fillMax) out.putInteger("fillMax", *fillMax);
  return std::move(out).take();
}

FleetSettings FleetSettings::fromJson(const Json& value) {
  const RecordReader in(value, "fleet");
  FleetSettings out;
  out.count = in.require<int>("count");
  out.maps = in.require<std::vector<std::string>>("maps");
  out.wkgLow = in.require<double>("wkgLow");
  out.wkgHigh = in.require<double>("wkgHigh");
  const RecordReader mixIn = in.object("mix");
  out.mix.clear();
  for (const auto& item : mixIn.json().items()) out.mix[item.key()] = mixIn.require<double>(item.key());
  out.racing = in.require<bool>("racing");
  out.turnout = in.require<double>("turnout");
  out.network = in.require<std::string>("network");
  out.useDHT = in.require<bool>("useDHT");
  out.useLAN = in.require<bool>("useLAN");
  out.evenCategories = in.optional<bool>("evenCategories");
  out.womenShare = in.optional<double>("womenShare");
  out.ageLow = in.optional<int>("ageLow");
  out.ageHigh = in.optional<int>("ageHigh");
  out.fillRaces = in.optional<bool>("fillRaces");
  out.fillMax = in.optional<int>("fillMax");
  return out;
}

}  // namespace rivok
