#include "RivokCore/Bots/BotCast.hpp"

#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "RivokCore/Bots/BotNames.hpp"
#include "RivokPlatform/Hash/Hasher.hpp"
#include "RivokPlatform/Text/StableHash.hpp"

namespace rivok {
namespace {

constexpr std::array<std::string_view, 6> kWomenVoices{"af_heart", "af_bella",    "af_sky",
                                                       "bf_emma",  "bf_isabella", "bf_alice"};
constexpr std::array<std::string_view, 7> kMenVoices{"am_michael", "am_eric",   "am_onyx", "bm_george",
                                                     "bm_lewis",   "bm_daniel", "bm_fable"};

std::string_view personaTraitDigits(std::string_view id) {
  struct Entry {
    std::string_view id;
    std::string_view digits;
  };
  static constexpr std::array<Entry, 12> table{{{"viri", "656387"},
                                                {"sven", "353828"},
                                                {"varav", "478176"},
                                                {"camille", "264618"},
                                                {"gus", "385625"},
                                                {"unit7", "085705"},
                                                {"nadia", "645385"},
                                                {"lotte", "817543"},
                                                {"dex", "354947"},
                                                {"yuki", "475416"},
                                                {"hal", "828565"},
                                                {"ines", "747354"}}};
  for (const Entry& entry : table) {
    if (entry.id == id) return entry.digits;
  }
  return "555555";
}

Specialty castSpecialty(BotStyle style) {
  switch (style) {
    case BotStyle::climber:
      return Specialty::climber;
    case BotStyle::sprinter:
      return Specialty::sprinter;
    case BotStyle::rouleur:
    case BotStyle::pace:
      return Specialty::rouleur;
    case BotStyle::puncheur:
      return Specialty::puncheur;
    case BotStyle::timeTrialist:
      return Specialty::timeTrialist;
    case BotStyle::allRounder:
      return Specialty::allRounder;
  }
  return Specialty::rouleur;
}

CastMember namedCastMember(std::string_view id, std::string_view flag, RiderGender gender, BotStyle style,
                           std::string_view digits, std::uint32_t jersey, JerseyPattern pattern,
                           Personality personality) {
  CastMember member;
  member.id = std::string(id);
  member.first = std::string(id);
  member.first[0] = static_cast<char>(member.first[0] - 'a' + 'A');
  member.flag = std::string(flag);
  member.gender = gender;
  member.style = style;
  member.traits = BotTraits(digits);
  member.personality = personality;
  member.jersey = jersey;
  member.pattern = std::move(pattern);
  return member;
}

std::vector<CastMember> buildCast() {
  std::vector<CastMember> cast;
  for (const BotProfile& persona : BotProfile::roster()) cast.push_back(CastMember::fromPersona(persona));
  std::vector<CastMember> rows{
      namedCastMember("sara", "AU", RiderGender::woman, BotStyle::climber, "657115", 0xFFD166,
                      JerseyPattern::chevrons(), Personality::roaster),
      namedCastMember("rosa", "GB", RiderGender::woman, BotStyle::allRounder, "374575", 0xFFE14D,
                      JerseyPattern::chevrons(), Personality::friendly),
      namedCastMember("lena", "NZ", RiderGender::woman, BotStyle::puncheur, "345388", 0xB8E0FF,
                      JerseyPattern::flames(), Personality::hype),
      namedCastMember("hugo", "CA", RiderGender::man, BotStyle::sprinter, "446224", 0x22E4FF,
                      JerseyPattern::chevrons(), Personality::coach),
      namedCastMember("omar", "FR", RiderGender::man, BotStyle::rouleur, "403924", 0x118AB2,
                      JerseyPattern::lightning(), Personality::deadpan),
      namedCastMember("otto", "NZ", RiderGender::man, BotStyle::climber, "446254", 0xFF2E88,
                      JerseyPattern::solid(), Personality::rival),
      namedCastMember("zac", "IE", RiderGender::man, BotStyle::sprinter, "488138", 0x9AA6FF,
                      JerseyPattern::checker(), Personality::chaotic),
      namedCastMember("rhys", "CH", RiderGender::man, BotStyle::rouleur, "643977", 0xFFB020,
                      JerseyPattern::checker(), Personality::philosopher),
      namedCastMember("max", "JP", RiderGender::man, BotStyle::puncheur, "348607", 0xFF7A59,
                      JerseyPattern::solid(), Personality::roaster),
      namedCastMember("joel", "CH", RiderGender::man, BotStyle::rouleur, "464789", 0x2BE0A8,
                      JerseyPattern::lightning(), Personality::friendly),
      namedCastMember("noor", "AT", RiderGender::woman, BotStyle::allRounder, "574443", 0xFFE14D,
                      JerseyPattern::checker(), Personality::hype),
      namedCastMember("quinn", "CH", RiderGender::woman, BotStyle::allRounder, "354387", 0x3DB8FF,
                      JerseyPattern::solid(), Personality::coach),
      namedCastMember("kai", "CH", RiderGender::man, BotStyle::allRounder, "369432", 0x3DB8FF,
                      JerseyPattern::flames(), Personality::deadpan),
      namedCastMember("uma", "PL", RiderGender::woman, BotStyle::sprinter, "194424", 0x3DB8FF,
                      JerseyPattern::lightning(), Personality::rival),
      namedCastMember("iris", "GB", RiderGender::woman, BotStyle::allRounder, "256505", 0xFF7A59,
                      JerseyPattern::lightning(), Personality::chaotic),
      namedCastMember("bea", "US", RiderGender::woman, BotStyle::puncheur, "717324", 0x9AA6FF,
                      JerseyPattern::stripes(), Personality::philosopher),
      namedCastMember("milo", "NO", RiderGender::man, BotStyle::timeTrialist, "174720", 0xEF476F,
                      JerseyPattern::chevrons(), Personality::roaster),
      namedCastMember("nia", "DE", RiderGender::woman, BotStyle::rouleur, "266765", 0xE02A2A,
                      JerseyPattern::stripes(), Personality::friendly),
      namedCastMember("jack", "SE", RiderGender::man, BotStyle::allRounder, "446354", 0x8B5CFF,
                      JerseyPattern::lightning(), Personality::hype),
      namedCastMember("dan", "ES", RiderGender::man, BotStyle::climber, "546263", 0x2BE0A8,
                      JerseyPattern::flames(), Personality::coach),
      namedCastMember("ava", "NO", RiderGender::woman, BotStyle::rouleur, "536553", 0x1A1A22,
                      JerseyPattern::lightning(), Personality::deadpan),
      namedCastMember("lia", "CO", RiderGender::woman, BotStyle::rouleur, "289716", 0xE02A2A,
                      JerseyPattern::stripes(), Personality::rival),
      namedCastMember("vera", "DE", RiderGender::woman, BotStyle::allRounder, "644473", 0xFF7A59,
                      JerseyPattern::flames(), Personality::chaotic),
      namedCastMember("gina", "DK", RiderGender::woman, BotStyle::rouleur, "165687", 0xE02A2A,
                      JerseyPattern::lightning(), Personality::philosopher),
      namedCastMember("yara", "DK", RiderGender::woman, BotStyle::timeTrialist, "251988", 0x06D6A0,
                      JerseyPattern::stripes(), Personality::roaster),
      namedCastMember("bram", "CH", RiderGender::man, BotStyle::climber, "647148", 0xB8E0FF,
                      JerseyPattern::chevrons(), Personality::friendly),
      namedCastMember("theo", "NL", RiderGender::man, BotStyle::sprinter, "359256", 0x3DFF9A,
                      JerseyPattern::solid(), Personality::hype),
      namedCastMember("emil", "JP", RiderGender::man, BotStyle::allRounder, "755673", 0xE02A2A,
                      JerseyPattern::stripes(), Personality::coach),
      namedCastMember("eva", "GB-WLS", RiderGender::woman, BotStyle::puncheur, "856568", 0x5CFFB0,
                      JerseyPattern::lightning(), Personality::deadpan),
      namedCastMember("tara", "NL", RiderGender::woman, BotStyle::climber, "569697", 0xFFB020,
                      JerseyPattern::lightning(), Personality::rival),
      namedCastMember("ida", "AT", RiderGender::woman, BotStyle::rouleur, "558668", 0x7B2CBF,
                      JerseyPattern::flames(), Personality::chaotic),
      namedCastMember("cleo", "IT", RiderGender::woman, BotStyle::sprinter, "169426", 0xFF6A1A,
                      JerseyPattern::solid(), Personality::philosopher),
      namedCastMember("cai", "GB-SCT", RiderGender::man, BotStyle::sprinter, "398254", 0xEF476F,
                      JerseyPattern::flames(), Personality::roaster),
      namedCastMember("vik", "PT", RiderGender::man, BotStyle::puncheur, "533294", 0xB8E0FF,
                      JerseyPattern::flames(), Personality::friendly),
      namedCastMember("wes", "SI", RiderGender::man, BotStyle::climber, "043487", 0xE02A2A,
                      JerseyPattern::flames(), Personality::hype),
      namedCastMember("elin", "SI", RiderGender::woman, BotStyle::timeTrialist, "274597", 0xB8E0FF,
                      JerseyPattern::chevrons(), Personality::coach),
      namedCastMember("sam", "DE", RiderGender::man, BotStyle::puncheur, "556102", 0x8B5CFF,
                      JerseyPattern::lightning(), Personality::deadpan),
      namedCastMember("hans", "CO", RiderGender::man, BotStyle::puncheur, "557757", 0xB8E0FF,
                      JerseyPattern::stripes(), Personality::rival),
      namedCastMember("ugo", "DK", RiderGender::man, BotStyle::timeTrialist, "483727", 0x9AA6FF,
                      JerseyPattern::chevrons(), Personality::chaotic),
      namedCastMember("zoe", "IT", RiderGender::woman, BotStyle::sprinter, "036636", 0x1A1A22,
                      JerseyPattern::solid(), Personality::philosopher),
      namedCastMember("ben", "CA", RiderGender::man, BotStyle::puncheur, "636306", 0xC6FF3D,
                      JerseyPattern::chevrons(), Personality::roaster),
      namedCastMember("kofi", "GB-SCT", RiderGender::man, BotStyle::puncheur, "518735", 0xFF7A59,
                      JerseyPattern::flames(), Personality::friendly),
      namedCastMember("jonas", "NO", RiderGender::man, BotStyle::climber, "672340", 0x22E4FF,
                      JerseyPattern::checker(), Personality::hype),
      namedCastMember("pia", "IT", RiderGender::woman, BotStyle::climber, "985275", 0xFF2E88,
                      JerseyPattern::solid(), Personality::coach),
      namedCastMember("pablo", "IT", RiderGender::man, BotStyle::timeTrialist, "033869", 0x118AB2,
                      JerseyPattern::solid(), Personality::deadpan),
      namedCastMember("greta", "NO", RiderGender::woman, BotStyle::climber, "846375", 0xEF476F,
                      JerseyPattern::checker(), Personality::rival),
      namedCastMember("luca", "GB-WLS", RiderGender::man, BotStyle::allRounder, "454581", 0xE02A2A,
                      JerseyPattern::lightning(), Personality::chaotic),
      namedCastMember("finn", "DE", RiderGender::man, BotStyle::allRounder, "658326", 0xFF6A1A,
                      JerseyPattern::lightning(), Personality::philosopher),
      namedCastMember("dani", "DE", RiderGender::woman, BotStyle::allRounder, "595875", 0xF77F00,
                      JerseyPattern::solid(), Personality::roaster),
      namedCastMember("aled", "GB-WLS", RiderGender::man, BotStyle::rouleur, "182645", 0xFF6A1A,
                      JerseyPattern::solid(), Personality::friendly),
      namedCastMember("sol", "AT", RiderGender::woman, BotStyle::sprinter, "589372", 0x2BE0A8,
                      JerseyPattern::checker(), Personality::hype),
      namedCastMember("dora", "GB-WLS", RiderGender::woman, BotStyle::sprinter, "674461", 0x7B2CBF,
                      JerseyPattern::flames(), Personality::coach),
  };
  cast.insert(cast.end(), rows.begin(), rows.end());
  return cast;
}

struct CastIndexes {
  std::unordered_map<std::string, std::size_t> byId;
  std::unordered_map<std::string, std::size_t> byName;
};

[[noreturn]] void duplicateInCast(const char* what, const std::string& key) {
  // Built-in data only: a duplicate is a programming error.
  std::fprintf(stderr, "The bot cast has a duplicate %s: %s\n", what, key.c_str());
  std::abort();
}

const CastIndexes& castIndexes() {
  static const CastIndexes indexes = [] {
    CastIndexes out;
    const auto& all = BotCast::all();
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (!out.byId.emplace(all[i].id, i).second) duplicateInCast("id", all[i].id);
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (!out.byName.emplace(all[i].name(), i).second) duplicateInCast("name", all[i].name());
    }
    return out;
  }();
  return indexes;
}

}  // namespace

CastMember CastMember::fromPersona(const BotProfile& persona) {
  CastMember member;
  member.id = persona.id;
  member.first = persona.short_;
  member.flag = BotNames::flagCode(persona);
  member.gender = persona.gender();
  member.style = botStyle(persona.specialty);
  member.traits = BotTraits(personaTraitDigits(persona.id));
  member.personality = persona.personality;
  member.jersey = persona.colorHex;
  member.pattern = persona.pattern;
  member.profile = persona.id;
  return member;
}

std::string CastMember::name() const {
  return BotNames::name(first);
}

BotProfile CastMember::voice() const {
  if (profile) {
    if (auto persona = BotProfile::find(*profile)) return *persona;
  }
  BotProfile made;
  made.id = "cast-" + id;
  made.name = name();
  made.short_ = first;
  made.emoji = "";
  made.bio = "";
  made.openAIStyle = "";
  made.colorHex = jersey;
  made.specialty = castSpecialty(style);
  made.personality = personality;
  made.strength = 1.0;
  made.aggression = traits.aggression;
  made.chattiness = 0.8;
  made.voiceLanguage = "en-GB";
  made.voicePitch = 1.0f;
  made.voiceRate = 0.5f;
  made.preferredVoices = {};
  made.signature = {};
  made.elevenVoice = "George";
  made.openAIVoice = "alloy";
  made.pattern = pattern;
  made.team.reset();
  made.leadsOut.reset();
  made.kit.reset();
  made.jerseyTexture.reset();
  made.jerseyTint.reset();
  made.hides.reset();
  made.kokoroVoice = kokoroVoice();
  made.kokoroSpeed = static_cast<float>(traits.aggression) * 0.16f + 0.92f;
  made.lines = {};
  made.attach = {};
  return made;
}

std::string CastMember::kokoroVoice() const {
  if (profile) {
    if (auto persona = BotProfile::find(*profile)) return persona->kokoroVoice;
  }
  const auto index = static_cast<std::uint64_t>(hashValueStable(id));
  if (gender == RiderGender::woman) return std::string(kWomenVoices[index % kWomenVoices.size()]);
  return std::string(kMenVoices[index % kMenVoices.size()]);
}

const std::vector<CastMember>& BotCast::all() {
  static const std::vector<CastMember> cast = buildCast();
  return cast;
}

std::optional<CastMember> BotCast::find(std::string_view id) {
  const auto& byId = castIndexes().byId;
  auto found = byId.find(std::string(id));
  if (found == byId.end()) return std::nullopt;
  return all()[found->second];
}

std::optional<CastMember> BotCast::findByName(std::string_view name) {
  const auto& byName = castIndexes().byName;
  auto found = byName.find(std::string(name));
  if (found == byName.end()) return std::nullopt;
  return all()[found->second];
}

BotTraits BotCast::traits(const std::optional<std::string>& cast, ByteView key, BotStyle style) {
  if (cast) {
    if (auto member = find(*cast)) return member->traits;
  }
  return BotTraits::seeded(key, style);
}

}  // namespace rivok

std::size_t std::hash<rivok::CastMember>::operator()(const rivok::CastMember& member) const noexcept {
  rivok::Hasher hasher;
  hasher.add(member.id);
  hasher.add(member.first);
  hasher.add(member.flag);
  hasher.add(member.gender.has_value());
  if (member.gender) hasher.add(static_cast<std::int64_t>(*member.gender));
  hasher.add(static_cast<std::int64_t>(member.style));
  hasher.add(static_cast<std::int64_t>(std::hash<rivok::BotTraits>{}(member.traits)));
  hasher.add(static_cast<std::int64_t>(member.personality));
  hasher.add(static_cast<std::int64_t>(member.jersey));
  hasher.add(static_cast<std::int64_t>(std::hash<rivok::JerseyPattern>{}(member.pattern)));
  hasher.add(member.profile);
  return hasher.value();
}
