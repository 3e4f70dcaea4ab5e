#include "RivokCore/Bots/BotNames.hpp"

#include "RivokCore/Bots/BotCast.hpp"
#include "RivokCore/Bots/BotProfile.hpp"
#include "RivokCore/Text/FlagChoice.hpp"
#include "RivokCore/Text/NameRules.hpp"

namespace rivok {

const std::set<std::string_view>& BotNames::womens() {
  static const std::set<std::string_view> names{
      "Ava",  "Cleo", "Eva",  "Gina",  "Iris", "Lena",  "Nia",  "Pia",  "Rosa", "Tara", "Vera",
      "Xena", "Zoe",  "Bea",  "Dora",  "Elin", "Greta", "Ida",  "Lia",  "Noor", "Sara", "Uma",
      "Yara", "Anke", "Caro", "Fleur", "Hana", "Ilse",  "Kira", "Mona", "Olga", "Tove"};
  return names;
}

const std::set<std::string_view>& BotNames::mens() {
  static const std::set<std::string_view> names{
      "Ben",  "Dan",  "Finn", "Hugo",  "Jack", "Kofi", "Max",   "Omar", "Ugo",  "Wes", "Yan",
      "Aled", "Cai",  "Hans", "Joel",  "Milo", "Otto", "Pablo", "Rhys", "Theo", "Vik", "Zac",
      "Bram", "Emil", "Gil",  "Jonas", "Luca", "Nils", "Pim",   "Rafa", "Vito"};
  return names;
}

std::string BotNames::name(std::string_view firstName) {
  std::string out(firstName);
  out += ' ';
  out += suffix;
  return out;
}

std::string BotNames::flagCode(const BotProfile& profile) {
  for (const FlagChoice& flag : FlagChoice::all()) {
    if (flag.emoji == profile.emoji) return flag.code;
  }
  return "CHEQUERED";
}

std::optional<RiderGender> BotNames::gender(std::string_view botName) {
  if (auto member = BotCast::findByName(botName)) return member->gender;
  // The first word, split at blanks.
  const std::size_t start = botName.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  const std::size_t end = botName.find(' ', start);
  const std::string_view word = botName.substr(start, end == std::string_view::npos ? end : end - start);
  for (const BotProfile& persona : BotProfile::roster()) {
    if (persona.short_ == word) return persona.gender();
  }
  if (womens().contains(word)) return RiderGender::woman;
  if (mens().contains(word)) return RiderGender::man;
  return std::nullopt;
}

BotNames::Pick BotNames::next(BotStyle style, std::optional<RiderGender> gender,
                              const std::set<std::string>& taken) {
  if (style != BotStyle::pace) {
    for (const CastMember& member : BotCast::all()) {
      if (member.style != style) continue;
      if (gender && member.gender != gender) continue;
      const std::string memberName = member.name();
      if (taken.contains(memberName) || !NameRules::isAcceptable(memberName)) continue;
      return {memberName, member.flag, member.profile, member.id};
    }
  }
  // Every round adds names none of which is taken yet, so this ends.
  for (std::size_t m = 1;; ++m) {
    for (std::size_t position = 0; position < first.size(); ++position) {
      const std::string_view firstName = first[position];
      if (gender == RiderGender::woman && !womens().contains(firstName)) continue;
      if (gender == RiderGender::man && !mens().contains(firstName)) continue;
      std::string candidate = name(firstName);
      if (m >= 2) candidate += " " + std::to_string(m);
      if (taken.contains(candidate) || !NameRules::isAcceptable(candidate)) continue;
      if (BotCast::findByName(candidate)) continue;
      return {candidate, std::string(flags[(position + m) % flags.size()]), std::nullopt, std::nullopt};
    }
  }
}

}  // namespace rivok
