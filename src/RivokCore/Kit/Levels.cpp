#include "RivokCore/Kit/Levels.hpp"

#include <cmath>
#include <limits>

#include "RivokCore/Localization/Localizer.hpp"
#include "RivokPlatform/Hash/Hasher.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"

namespace rivok {

std::int64_t Levels::xpNeeded(std::int64_t level) {
  if (level < 2) return 0;
  // m·√m·250 with the correctly rounded square root: the same integers as
  // 250·m^1.5 through libm's pow for every level up to 1000, on every machine.
  const double m = static_cast<double>(level - 1);
  return saturatingCast<std::int64_t>(m * std::sqrt(m) * 250.0);
}

int Levels::level(std::int64_t xp) {
  for (int n = 2; n <= maxLevel; ++n) {
    if (xpNeeded(n) > xp) return n - 1;
  }
  return maxLevel;
}

double Levels::fraction(std::int64_t xp) {
  const int current = level(xp);
  const std::int64_t a = xpNeeded(current);
  const std::int64_t b = xpNeeded(current + 1);
  if (a >= b) return 1.0;
  return (static_cast<double>(xp) - static_cast<double>(a)) / static_cast<double>(b - a);
}

std::string Levels::title(std::int64_t level) {
  if (level <= 1) return tr("Rookie", "A rider's rank at level 1. Short.");
  if (level == 2) return tr("Pedaller", "A rider's rank at level 2. Short.");
  if (level == 3) return tr("Domestique", "A rider's rank at level 3: a racing team's helper rider. Short.");
  if (level == 4) {
    return tr("Rouleur", "A rider's rank at level 4: a strong rider on flat and rolling roads. Short.");
  }
  if (level <= 6) {
    return tr("Puncheur", "A rider's rank at levels 5\u20136: a rider good on short, steep climbs. Short.");
  }
  if (level <= 8) {
    return tr("Baroudeur",
              "A rider's rank at levels 7\u20138: an attacking rider who goes in breakaways. Short.");
  }
  if (level <= 10) return tr("Climber", "A rider's rank at levels 9\u201310. Short.");
  if (level <= 13)
    return tr("Captain", "A rider's rank at levels 11\u201313: a team's leader on the road. Short.");
  if (level <= 17) return tr("Champion", "A rider's rank at levels 14\u201317. Short.");
  if (level <= 24) return tr("Legend", "A rider's rank at levels 18\u201324. Short.");
  return tr("Immortal", "A rider's rank at level 25 and up. Short.");
}

Json RewardLine::toJson() const {
  RecordWriter writer("line");
  writer.putText("title", title).putInteger("xp", xp);
  return std::move(writer).take();
}

RewardLine RewardLine::fromJson(const Json& value, const std::string& context) {
  const RecordReader reader(value, context);
  return RewardLine{reader.require<std::string>("title"), reader.require<std::int64_t>("xp")};
}

std::int64_t RideRewards::xp() const {
  // Lines carry small numbers; a sum past 64 bits would be a fault upstream,
  // so it stops at the limit rather than wrapping.
  std::int64_t total = 0;
  for (const RewardLine& line : lines) {
    if (__builtin_add_overflow(total, line.xp, &total)) {
      return line.xp > 0 ? std::numeric_limits<std::int64_t>::max()
                         : std::numeric_limits<std::int64_t>::min();
    }
  }
  return total;
}

Json RideRewards::toJson() const {
  RecordWriter writer("rewards");
  Json list = Json::array();
  for (const RewardLine& line : lines) list.push_back(line.toJson());
  writer.putJson("lines", std::move(list))
      .putInteger("levelBefore", levelBefore)
      .putInteger("levelAfter", levelAfter)
      .putTextList("badges", badges)
      .putTextList("unlocked", unlocked)
      .putBool("challengeDone", challengeDone)
      .putBool("courseRecord", courseRecord);
  return std::move(writer).take();
}

RideRewards RideRewards::fromJson(const Json& value) {
  const RecordReader reader(value, "rewards");
  RideRewards rewards;
  const Json* lines = reader.find("lines");
  if (lines == nullptr) reader.fail("lines", "missing");
  if (!lines->is_array()) reader.fail("lines", "expected a list");
  for (std::size_t i = 0; i < lines->size(); ++i) {
    rewards.lines.push_back(
        RewardLine::fromJson((*lines)[i], reader.pathOf("lines") + "[" + std::to_string(i) + "]"));
  }
  rewards.levelBefore = reader.require<int>("levelBefore");
  rewards.levelAfter = reader.require<int>("levelAfter");
  rewards.badges = reader.require<std::vector<std::string>>("badges");
  rewards.unlocked = reader.require<std::vector<std::string>>("unlocked");
  rewards.challengeDone = reader.require<bool>("challengeDone");
  rewards.courseRecord = reader.require<bool>("courseRecord");
  return rewards;
}

}  // namespace rivok

std::size_t std::hash<rivok::RewardLine>::operator()(const rivok::RewardLine& line) const noexcept {
  rivok::Hasher hasher;
  hasher.add(line.title);
  hasher.add(line.xp);
  return hasher.value();
}

std::size_t std::hash<rivok::RideRewards>::operator()(const rivok::RideRewards& rewards) const noexcept {
  rivok::Hasher hasher;
  hasher.add(rewards.lines);
  hasher.add(static_cast<std::int64_t>(rewards.levelBefore));
  hasher.add(static_cast<std::int64_t>(rewards.levelAfter));
  hasher.add(rewards.badges);
  hasher.add(rewards.unlocked);
  hasher.add(rewards.challengeDone);
  hasher.add(rewards.courseRecord);
  return hasher.value();
}
