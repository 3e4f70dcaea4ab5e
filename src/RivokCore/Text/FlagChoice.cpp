#include "RivokCore/Text/FlagChoice.hpp"

#include <algorithm>
#include <unordered_map>

#include "RivokCore/Localization/Localizer.hpp"
#include "RivokPlatform/Locale/IcuLocale.hpp"
#include "RivokPlatform/Locale/TextFolding.hpp"
#include "RivokPlatform/Text/Utf8.hpp"

namespace rivok {
namespace {

constexpr std::string_view kBicycle = "\U0001F6B2";

bool isTwoLetters(std::string_view code) {
  return code.size() == 2 && std::all_of(code.begin(), code.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
         });
}

std::vector<FlagChoice> buildAllFlags() {
  std::vector<FlagChoice> out = FlagChoice::neutral();
  const auto& home = FlagChoice::home();
  out.insert(out.end(), home.begin(), home.end());
  struct Keyed {
    std::u32string key;
    FlagChoice flag;
  };
  std::vector<Keyed> regions;
  for (const std::string& code : isoRegionCodes()) {
    if (!isTwoLetters(code)) continue;
    std::string name = regionDisplayName(code, "en_GB");
    regions.push_back({decodeUtf8Lenient(nfcText(name)), {code, FlagChoice::emojiFor(code), name}});
  }
  std::stable_sort(regions.begin(), regions.end(),
                   [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
  for (Keyed& region : regions) out.push_back(std::move(region.flag));
  return out;
}

const std::unordered_map<std::string, std::size_t>& flagsByCode() {
  static const std::unordered_map<std::string, std::size_t> byCode = [] {
    std::unordered_map<std::string, std::size_t> map;
    const auto& all = FlagChoice::all();
    // The first entry of a code wins.
    for (std::size_t i = 0; i < all.size(); ++i) map.emplace(all[i].code, i);
    return map;
  }();
  return byCode;
}

}  // namespace

const std::vector<FlagChoice>& FlagChoice::neutral() {
  static const std::vector<FlagChoice> flags{
      {"", std::string(kBicycle), "No flag"},
      {"CHEQUERED", "\U0001F3C1", "Chequered"},
      {"RAINBOW", "\U0001F3F3\uFE0F\u200D\U0001F308", "Rainbow"},
      {"WHITE", "\U0001F3F3\uFE0F", "White"},
  };
  return flags;
}

const std::vector<FlagChoice>& FlagChoice::home() {
  static const std::vector<FlagChoice> flags{
      {"GB-ENG", "\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F", "England"},
      {"GB-SCT", "\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F", "Scotland"},
      {"GB-WLS", "\U0001F3F4\U000E0067\U000E0062\U000E0077\U000E006C\U000E0073\U000E007F", "Wales"},
  };
  return flags;
}

const std::vector<FlagChoice>& FlagChoice::all() {
  static const std::vector<FlagChoice> flags = buildAllFlags();
  return flags;
}

const FlagChoice& FlagChoice::find(std::string_view code) {
  const auto& byCode = flagsByCode();
  auto found = byCode.find(std::string(code));
  return all()[found == byCode.end() ? 0 : found->second];
}

std::string FlagChoice::emojiOf(std::string_view code) {
  const auto& byCode = flagsByCode();
  if (auto found = byCode.find(std::string(code)); found != byCode.end()) {
    return all()[found->second].emoji;
  }
  if (graphemeCount(code) == 2) return emojiFor(code);
  return std::string(kBicycle);
}

std::string FlagChoice::emojiFor(std::string_view regionCode) {
  std::string out;
  for (char32_t c : decodeUtf8Lenient(regionCode)) {
    if (c >= U'a' && c <= U'z') c -= 0x20;
    if (c >= U'A' && c <= U'Z') appendUtf8(out, c + 0x1F1A5);
  }
  return out;
}

std::string FlagChoice::title() const {
  if (code.empty()) return tr("No flag", "The flag list: riding under no flag.");
  if (code == "CHEQUERED") return tr("Chequered", "The flag list: the chequered racing flag.");
  if (code == "RAINBOW") return tr("Rainbow", "The flag list: the rainbow flag.");
  if (code == "WHITE") return tr("White", "The flag list: a plain white flag.");
  if (code == "GB-ENG") return tr("England", "The flag list: England's flag.");
  if (code == "GB-SCT") return tr("Scotland", "The flag list: Scotland's flag.");
  if (code == "GB-WLS") return tr("Wales", "The flag list: Wales's flag.");
  if (isTwoLetters(code)) {
    const std::string shown = regionDisplayName(code, Localizer::shared().locale());
    if (shown != code) return shown;
  }
  return name;
}

}  // namespace rivok
