// A map's cast as the computer riders of a ride: each cast rider becomes a
// persona in its own skin, speaking with a built-in persona's voices.

#include <algorithm>
#include <map>

#include "RivokCore/Bots/BotProfile.hpp"
#include "RivokCore/Maps/MapCastRider.hpp"
#include "RivokCore/Maps/MapSkin.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"

namespace rivok {

BotProfile MapCastRider::bot(const MapSkin* skin, std::size_t index) const {
  return bot(skin, index, BotProfile::roster());
}

BotProfile MapCastRider::bot(const MapSkin* skin, std::size_t index,
                             const std::vector<BotProfile>& roster) const {
  const BotProfile* voices = &roster.front();
  for (const BotProfile& persona : roster) {
    if (persona.personality == personality) {
      voices = &persona;
      break;
    }
  }
  BotProfile profile;
  profile.id = botID();
  profile.name = name;
  profile.short_ = name;
  profile.emoji = emoji;
  profile.colorHex = skin != nullptr ? skin->nameColour() : botColours[index % botColours.size()];
  profile.specialty = specialty;
  profile.personality = personality;
  profile.bio = bio;
  profile.strength = strength;
  profile.aggression = aggression;
  profile.chattiness = chattiness;
  profile.voiceLanguage = voices->voiceLanguage;
  profile.voicePitch = voices->voicePitch;
  profile.voiceRate = voices->voiceRate;
  profile.preferredVoices = voices->preferredVoices;
  profile.signature = {};
  profile.elevenVoice = voices->elevenVoice;
  profile.openAIVoice = voices->openAIVoice;
  profile.openAIStyle = voices->openAIStyle;
  profile.pattern = skin != nullptr ? skin->pattern : JerseyPattern::solid();
  profile.team = std::nullopt;
  profile.leadsOut = std::nullopt;
  profile.kokoroVoice = voices->kokoroVoice;
  profile.kokoroSpeed = voices->kokoroSpeed;
  profile.lines = lines;
  if (skin != nullptr) {
    profile.kit = skin->kit();
    profile.jerseyTexture = skin->jerseyTexture;
    profile.jerseyTint = skin->jerseyTint;
    profile.attach = skin->attach;
    profile.hides = skin->hides;
  }
  return profile;
}

std::vector<BotProfile> RouteDesign::castBots(int count) const {
  if (cast.empty() || count <= 0) return {};
  std::map<std::string, const MapSkin*, std::less<>> byID;
  for (const MapSkin& skin : skins) byID.emplace(skin.id, &skin);  // the first of an id stays
  std::vector<BotProfile> bots;
  const std::size_t wanted = std::min(cast.size(), static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < wanted; ++i) {
    const MapCastRider& rider = cast[i];
    const MapSkin* skin = nullptr;
    if (rider.skin) {
      if (auto found = byID.find(*rider.skin); found != byID.end()) skin = found->second;
    }
    bots.push_back(rider.bot(skin, i));
  }
  return bots;
}

}  // namespace rivok
