#pragma once

// The fleet a bot engine runs: how many bots, where, how strong, in which mix
// of styles, and the rules that turn these settings into per-bot values.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "RivokCore/Bots/BotStyle.hpp"
#include "RivokCore/Events/AgeBand.hpp"
#include "RivokCore/Events/RiderCategory.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Storage/JsonRecordFwd.hpp"

namespace rivok {

struct FleetSettings {
  struct CategoryBand {
    RiderCategory category = RiderCategory::d;
    double low = 0;
    double high = 0;
    bool operator==(const CategoryBand&) const = default;
  };

  static const std::map<std::string, double>& defaultMix();
  static constexpr int maxFill = 96;
  static constexpr double defaultWomenShare = 0.3;
  static constexpr int defaultAgesLow = 20;
  static constexpr int defaultAgesHigh = 75;
  static constexpr int agesLow = 16;
  static constexpr int agesHigh = 85;
  static constexpr double everyCategoryLow = 2.0;
  static constexpr double everyCategoryHigh = 4.6;
  static constexpr int botsPerCategory = 3;
  /// The larger of 200 and 12 × the number of built-in network maps.
  static int maxBots();

  int count = 24;
  std::vector<std::string> maps = defaultMaps();
  double wkgLow = 2.0;
  double wkgHigh = 4.2;
  std::map<std::string, double> mix = defaultMix();
  bool racing = true;
  double turnout = 0.7;
  std::string network = defaultNetwork();
  bool useDHT = false;
  bool useLAN = true;
  std::optional<bool> evenCategories{};
  std::optional<double> womenShare{};
  std::optional<int> ageLow{};
  std::optional<int> ageHigh{};
  std::optional<bool> fillRaces{};
  std::optional<int> fillMax{};

  bool operator==(const FleetSettings&) const = default;

  bool fills() const { return fillRaces.value_or(true); }
  /// 48 without fillMax; otherwise fillMax within 1 … maxFill.
  int fillLimit() const;
  bool spreadsCategories() const { return evenCategories.value_or(false); }
  double womenFraction() const;
  int youngest() const;
  int oldest() const;
  int botsPerMap() const;

  /// One style per bot, interleaved in proportion to the mix.
  std::vector<BotStyle> styles() const;
  /// One entry per bot: true for a woman.
  std::vector<bool> women() const;
  /// The network maps the fleet uses, in calendar order.
  std::vector<std::string> mapIDs() const;
  /// The W/kg band of each category inside the range, D first.
  std::vector<CategoryBand> categoryBands() const;
  /// A bot's W/kg: 0.1 steps for pace, 0.01 for the others.
  double wkg(double seed, BotStyle style, int slot) const;
  static double ageSeed(ByteView key);
  int age(double seed) const;
  /// The style's weight in the mix; 0 when missing or negative.
  double weight(BotStyle style) const;

  std::map<RiderCategory, int> categoryPreview(const std::string& map) const;
  std::map<RiderCategory, int> categoryPreview() const;
  std::map<AgeBand, int> agePreview() const;

  /// Ten required keys, then the optional ones that are present. Decoding
  /// throws RecordError for a missing required key or a wrong type.
  Json toJson() const;
  static FleetSettings fromJson(const Json& value);

 private:
  static std::vector<std::string> defaultMaps();
  static std::string defaultNetwork();
  /// `count` within 0 … maxBots.
  int botCount() const;
};

}  // namespace rivok
