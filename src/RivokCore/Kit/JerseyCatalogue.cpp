#include "RivokCore/Kit/JerseyCatalogue.hpp"

#include <algorithm>
#include <atomic>
#include <iostream>

#include "RivokCore/Localization/Localizer.hpp"
#include "RivokCore/Localization/PortableLocalizationValue.hpp"
#include "RivokPlatform/Hash/Hasher.hpp"

namespace rivok {

// MARK: Feats and worn kinds

std::string title(JerseyFeat feat) {
  switch (feat) {
    case JerseyFeat::rides100:
      return tr("100 rides");
    case JerseyFeat::everest:
      return tr("Everest");
    case JerseyFeat::firstWin:
      return tr("First win");
    case JerseyFeat::seriesWin:
      return tr("Series win");
  }
  return {};
}

std::string blurb(JerseyFeat feat) {
  switch (feat) {
    case JerseyFeat::rides100:
      return tr("Finish 100 rides");
    case JerseyFeat::everest:
      return tr("Climb 8,848 m in all");
    case JerseyFeat::firstWin:
      return tr("Win a race");
    case JerseyFeat::seriesWin:
      return tr("Win a weekly series");
  }
  return {};
}

bool met(JerseyFeat feat, const JerseyFacts& facts) {
  switch (feat) {
    case JerseyFeat::rides100:
      return facts.rides > 99;
    case JerseyFeat::everest:
      return facts.climbed >= everestMetres;
    case JerseyFeat::firstWin:
      return facts.raceWins > 0;
    case JerseyFeat::seriesWin:
      return facts.seriesWins > 0;
  }
  return false;
}

std::string title(JerseyWorn worn) {
  switch (worn) {
    case JerseyWorn::worlds:
      return tr("World champion");
    case JerseyWorn::kom:
      return tr("King of the mountains");
    case JerseyWorn::sprint:
      return tr("Sprint leader");
  }
  return {};
}

std::string blurb(JerseyWorn worn) {
  switch (worn) {
    case JerseyWorn::worlds:
      return tr("Win your category's Worlds; wear it until the next");
    case JerseyWorn::kom:
      return tr("Lead the climbs in a race");
    case JerseyWorn::sprint:
      return tr("Lead the sprints in a race");
  }
  return {};
}

// MARK: Unlocks

std::optional<int> JerseyUnlock::level() const {
  if (const auto* level = std::get_if<Level>(&value)) return level->number;
  return std::nullopt;
}

std::optional<JerseyFeat> JerseyUnlock::feat() const {
  if (const auto* feat = std::get_if<JerseyFeat>(&value)) return *feat;
  return std::nullopt;
}

std::optional<JerseyWorn> JerseyUnlock::worn() const {
  if (const auto* worn = std::get_if<JerseyWorn>(&value)) return *worn;
  return std::nullopt;
}

std::string JerseyUnlock::label() const {
  if (auto n = level())
    return tr(PortableLocalizationValue::formatted("Level %lld", static_cast<long long>(*n)));
  if (auto f = feat()) return title(*f);
  return title(*worn());
}

std::string JerseyUnlock::blurb() const {
  if (auto n = level()) {
    return tr(PortableLocalizationValue::formatted("Reach level %lld", static_cast<long long>(*n)));
  }
  if (auto f = feat()) return rivok::blurb(*f);
  return rivok::blurb(*worn());
}

// MARK: Catalogue

JerseyCatalogue::Problem::Problem(std::string text) : std::runtime_error(text), message(std::move(text)) {}

JerseyCatalogue::JerseyCatalogue(std::vector<JerseyDesign> designs,
                                 std::optional<std::filesystem::path> folder)
    : designs_(std::move(designs)), folder_(std::move(folder)) {
  for (std::size_t i = 0; i < designs_.size(); ++i) byID_.try_emplace(designs_[i].id, i);
}

std::optional<JerseyDesign> JerseyCatalogue::design(const JerseyPattern& id) const {
  const auto found = byID_.find(id);
  if (found == byID_.end()) return std::nullopt;
  return designs_[found->second];
}

namespace {

// Level designs first by level, then feat designs in feat order.
std::pair<int, int> kitPageKey(const JerseyUnlock& unlock) {
  if (auto level = unlock.level()) return {0, *level};
  return {1, static_cast<int>(*unlock.feat())};
}

}  // namespace

std::vector<JerseyDesign> JerseyCatalogue::choosable() const {
  std::vector<JerseyDesign> list;
  for (const JerseyDesign& d : designs_) {
    if (d.isChoosable()) list.push_back(d);
  }
  std::stable_sort(list.begin(), list.end(), [](const JerseyDesign& a, const JerseyDesign& b) {
    return kitPageKey(a.unlock) < kitPageKey(b.unlock);
  });
  return list;
}

std::vector<JerseyDesign> JerseyCatalogue::worn() const {
  std::vector<JerseyDesign> list;
  for (const JerseyDesign& d : designs_) {
    if (!d.isChoosable()) list.push_back(d);
  }
  return list;
}

JerseyPattern JerseyCatalogue::worn(JerseyWorn kind) const {
  for (const JerseyDesign& d : designs_) {
    if (d.unlock.worn() == kind) return d.id;
  }
  switch (kind) {
    case JerseyWorn::worlds:
      return JerseyPattern::neon();
    case JerseyWorn::kom:
      return JerseyPattern::polka();
    case JerseyWorn::sprint:
      return JerseyPattern::green();
  }
  return JerseyPattern::solid();
}

bool JerseyCatalogue::isUnlocked(const JerseyDesign& design, const JerseyFacts& facts) {
  if (auto level = design.unlock.level()) return facts.level >= *level;
  if (auto feat = design.unlock.feat()) return met(*feat, facts);
  return false;
}

std::vector<JerseyDesign> JerseyCatalogue::unlocked(const JerseyFacts& facts) const {
  std::vector<JerseyDesign> list = choosable();
  std::erase_if(list, [&](const JerseyDesign& d) { return !isUnlocked(d, facts); });
  return list;
}

bool JerseyCatalogue::mayWear(const JerseyPattern& id, const JerseyFacts& facts) const {
  const auto found = design(id);
  if (!found || !found->isChoosable()) return false;
  return isUnlocked(*found, facts);
}

std::vector<JerseyDesign> JerseyCatalogue::newlyUnlocked(const JerseyFacts& before,
                                                         const JerseyFacts& after) const {
  std::vector<JerseyDesign> list = choosable();
  std::erase_if(list, [&](const JerseyDesign& d) { return !isUnlocked(d, after) || isUnlocked(d, before); });
  return list;
}

JerseyPattern JerseyCatalogue::drawn(const JerseyPattern& id) const {
  if (isEmpty()) {
    const auto& classic = JerseyPattern::classic();
    return std::find(classic.begin(), classic.end(), id) != classic.end() ? id : JerseyPattern::solid();
  }
  const auto found = design(id);
  return found && found->isChoosable() ? id : JerseyPattern::solid();
}

// MARK: Shared catalogue

namespace {

// Set only by JerseyCatalogue::TestCatalogue; the application never sets it.
std::atomic<const JerseyCatalogue*> testJerseyCatalogue{nullptr};

}  // namespace

const JerseyCatalogue& JerseyCatalogue::shared() {
  if (const JerseyCatalogue* test = testJerseyCatalogue.load(std::memory_order_acquire)) return *test;
  static const JerseyCatalogue catalogue = load(standardCandidates(), std::cout);
  return catalogue;
}

JerseyCatalogue::TestCatalogue::TestCatalogue(JerseyCatalogue catalogue)
    : catalogue_(std::make_unique<const JerseyCatalogue>(std::move(catalogue))),
      previous_(testJerseyCatalogue.load(std::memory_order_acquire)) {
  testJerseyCatalogue.store(catalogue_.get(), std::memory_order_release);
}

JerseyCatalogue::TestCatalogue::~TestCatalogue() {
  testJerseyCatalogue.store(previous_, std::memory_order_release);
}

// MARK: Pattern lookups

std::optional<JerseyDesign> JerseyPattern::design() const {
  return JerseyCatalogue::shared().design(*this);
}

std::string JerseyPattern::title() const {
  if (auto found = design()) return found->name;
  std::string words;
  std::size_t start = 0;
  while (start <= raw_.size()) {
    std::size_t end = raw_.find('-', start);
    if (end == std::string::npos) end = raw_.size();
    if (end > start) {
      if (!words.empty()) words += ' ';
      std::string piece = raw_.substr(start, end - start);
      if (piece[0] >= 'a' && piece[0] <= 'z') piece[0] = static_cast<char>(piece[0] - 'a' + 'A');
      words += piece;
    }
    start = end + 1;
  }
  return words;
}

std::optional<int> JerseyPattern::unlockLevel() const {
  if (auto found = design()) return found->unlock.level();
  return std::nullopt;
}

}  // namespace rivok

std::size_t std::hash<rivok::JerseyUnlock>::operator()(const rivok::JerseyUnlock& unlock) const noexcept {
  rivok::Hasher hasher;
  hasher.mix(unlock.value.index());
  if (auto level = unlock.level()) hasher.add(static_cast<std::int64_t>(*level));
  if (auto feat = unlock.feat()) hasher.add(rivok::rawValue(*feat));
  if (auto worn = unlock.worn()) hasher.add(rivok::rawValue(*worn));
  return hasher.value();
}

std::size_t std::hash<rivok::JerseyFacts>::operator()(const rivok::JerseyFacts& facts) const noexcept {
  rivok::Hasher hasher;
  hasher.add(static_cast<std::int64_t>(facts.level));
  hasher.add(facts.rides);
  hasher.add(facts.climbed);
  hasher.add(facts.raceWins);
  hasher.add(facts.seriesWins);
  return hasher.value();
}

std::size_t std::hash<rivok::JerseyDesign>::operator()(const rivok::JerseyDesign& design) const noexcept {
  rivok::Hasher hasher;
  hasher.add(design.id);
  hasher.add(design.name);
  hasher.add(design.art);
  hasher.add(design.tint);
  hasher.add(design.unlock);
  return hasher.value();
}
