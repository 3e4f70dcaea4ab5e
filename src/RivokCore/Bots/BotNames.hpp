#pragma once

// Names and flags of bots: plain first names followed by "Bot", the gender
// lists of those names, and the pick of a new bot's name.

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "RivokCore/Bots/BotStyle.hpp"
#include "RivokCore/Events/AgeBand.hpp"

namespace rivok {

struct BotProfile;

struct BotNames {
  BotNames() = delete;

  static constexpr std::string_view suffix = "Bot";
  static constexpr std::array<std::string_view, 70> first{
      "Ava",  "Ben",  "Cleo", "Dan",  "Eva",   "Finn",  "Gina", "Hugo",  "Iris",  "Jack", "Kofi", "Lena",
      "Max",  "Nia",  "Omar", "Pia",  "Quinn", "Rosa",  "Sam",  "Tara",  "Ugo",   "Vera", "Wes",  "Xena",
      "Yan",  "Zoe",  "Aled", "Bea",  "Cai",   "Dora",  "Elin", "Femi",  "Greta", "Hans", "Ida",  "Joel",
      "Kai",  "Lia",  "Milo", "Noor", "Otto",  "Pablo", "Rhys", "Sara",  "Theo",  "Uma",  "Vik",  "Wren",
      "Yara", "Zac",  "Anke", "Bram", "Caro",  "Dani",  "Emil", "Fleur", "Gil",   "Hana", "Ilse", "Jonas",
      "Kira", "Luca", "Mona", "Nils", "Olga",  "Pim",   "Rafa", "Sol",   "Tove",  "Vito"};
  static constexpr std::array<std::string_view, 25> flags{
      "GB", "GB-ENG", "GB-SCT", "GB-WLS", "IE", "FR", "DE", "NL", "BE", "IT", "ES", "PT", "US",
      "CA", "AU",     "NZ",     "JP",     "NO", "DK", "CO", "SE", "CH", "AT", "PL", "SI"};

  /// The 32 women's first names.
  static const std::set<std::string_view>& womens();
  /// The 31 men's first names.
  static const std::set<std::string_view>& mens();

  /// The first name, a space and "Bot".
  static std::string name(std::string_view firstName);
  /// The code of the first flag choice with the persona's emoji, else "CHEQUERED".
  static std::string flagCode(const BotProfile& profile);

  /// A cast member's bot name gives the member's gender; else the name's
  /// first word gives the gender of the persona with that short name; else
  /// the women's and men's lists.
  static std::optional<RiderGender> gender(std::string_view botName);

  struct Pick {
    std::string name;
    std::string flag;
    std::optional<std::string> profile;
    std::optional<std::string> cast;
    bool operator==(const Pick&) const = default;
  };
  /// A new bot's name: a free cast member of the style and gender first
  /// (never for pace), else "<first> Bot", then "<first> Bot 2", 3, … from
  /// the first names of that gender. Never taken, always passes the name
  /// rules, never a cast member's name. Draws nothing.
  static Pick next(BotStyle style, std::optional<RiderGender> gender, const std::set<std::string>& taken);
};

}  // namespace rivok
