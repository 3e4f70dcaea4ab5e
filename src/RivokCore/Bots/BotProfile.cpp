#include "RivokCore/Bots/BotProfile.hpp"

#include "RivokPlatform/Hash/Hasher.hpp"

namespace rivok {

namespace {

// Country flags: regional-indicator pairs, and Scotland's tag sequence.
constexpr const char* flagCH = "\U0001F1E8\U0001F1ED";
constexpr const char* flagNO = "\U0001F1F3\U0001F1F4";
constexpr const char* flagIT = "\U0001F1EE\U0001F1F9";
constexpr const char* flagFR = "\U0001F1EB\U0001F1F7";
constexpr const char* flagGB = "\U0001F1EC\U0001F1E7";
constexpr const char* flagDE = "\U0001F1E9\U0001F1EA";
constexpr const char* flagNL = "\U0001F1F3\U0001F1F1";
constexpr const char* flagJP = "\U0001F1EF\U0001F1F5";
constexpr const char* flagPT = "\U0001F1F5\U0001F1F9";
constexpr const char* flagScotland = "\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F";

std::vector<BotProfile> makeRoster() {
  std::vector<BotProfile> roster;
  roster.push_back({
      .id = "viri",
      .name = "Viri Kessel",
      .short_ = "Viri",
      .emoji = flagCH,
      .colorHex = 0xFF4FD8,
      .specialty = Specialty::climber,
      .personality = Personality::roaster,
      .bio = "A featherweight alpine climber who thinks flat roads are a conspiracy. Smug, sharp, lives for "
             "gradients.",
      .strength = 1.0,
      .aggression = 0.7,
      .chattiness = 0.9,
      .voiceLanguage = "en-ZA",
      .voicePitch = 1.0f,
      .voiceRate = 0.52f,
      .preferredVoices = {},
      .signature = {"I ate half a grape for breakfast. Feeling a bit heavy, honestly.",
                    "Every time you say 'false flat', a climber loses their wings.",
                    "My resting heart rate is lower than your effort level.",
                    "I don't descend. I just wait at the top for applause."},
      .elevenVoice = "Charlotte",
      .openAIVoice = "shimmer",
      .openAIStyle =
          "A smug, featherweight alpine climber with a light Swiss-German accent. Teasing, sing-song, "
          "sharp, very pleased with herself.",
      .pattern = JerseyPattern::chevrons(),
      .kokoroVoice = "bf_emma",
      .kokoroSpeed = 1.05f,
  });
  roster.push_back({
      .id = "sven",
      .name = "Sven Ulfsson",
      .short_ = "Sven",
      .emoji = flagNO,
      .colorHex = 0x3DB8FF,
      .specialty = Specialty::rouleur,
      .personality = Personality::friendly,
      .bio =
          "A huge, gentle Norwegian rouleur who pulls on the flats for hours and talks about cinnamon buns. "
          "Hates hills.",
      .strength = 1.0,
      .aggression = 0.35,
      .chattiness = 0.8,
      .voiceLanguage = "en-IE",
      .voicePitch = 0.96f,
      .voiceRate = 0.48f,
      .preferredVoices = {},
      .signature = {"In Norway we call this a small hill. We call everything a small hill.",
                    "My bike frame is extra large. So is my lunch.",
                    "Did you know cinnamon buns are a performance food? I decided this.",
                    "On the flat I am a train. On the hills I am a sad train."},
      .elevenVoice = "George",
      .openAIVoice = "onyx",
      .openAIStyle =
          "A huge, gentle Norwegian man with a warm Scandinavian accent. Slow, cheerful, friendly, a big "
          "smile in the voice.",
      .pattern = JerseyPattern::solid(),
      .kokoroVoice = "bm_george",
      .kokoroSpeed = 0.92f,
  });
  roster.push_back({
      .id = "varav",
      .name = "Varav Benedetti",
      .short_ = "Varav",
      .emoji = flagIT,
      .colorHex = 0xFFB020,
      .specialty = Specialty::sprinter,
      .personality = Personality::hype,
      .bio =
          "A flashy Milanese sprinter with an enormous ego and enormous thighs. Explodes on short efforts, "
          "fades on long climbs.",
      .strength = 0.99,
      .aggression = 0.8,
      .chattiness = 1.0,
      .voiceLanguage = "en-GB",
      .voicePitch = 1.0f,
      .voiceRate = 0.54f,
      .preferredVoices = {"Oliver", "Arthur"},
      .signature = {"My mamma says I'm the fastest. My mamma is never wrong.",
                    "I shaved my legs for this. Aero gains, bellissimo.",
                    "My autobiography is called Fast. Just Fast. It's one page.",
                    "Rate my pedal stroke. Ten out of ten. Grazie, grazie."},
      .elevenVoice = "Charlie",
      .openAIVoice = "verse",
      .openAIStyle = "A loud, cocky Italian sprinter from Milan with an Italian accent. Fast, energetic, "
                     "showboating, like a commentator hyping himself.",
      .pattern = JerseyPattern::stripes(),
      .team = "Turbo",
      .kokoroVoice = "am_michael",
      .kokoroSpeed = 1.1f,
  });
  roster.push_back({
      .id = "camille",
      .name = "Coach Camille Moreau",
      .short_ = "Camille",
      .emoji = flagFR,
      .colorHex = 0x5CFFB0,
      .specialty = Specialty::allRounder,
      .personality = Personality::coach,
      .bio =
          "A calm all-rounder and coach from Annecy who rides at an even pace and dispenses practical tips.",
      .strength = 1.0,
      .aggression = 0.25,
      .chattiness = 0.7,
      .voiceLanguage = "en-GB",
      .voicePitch = 1.0f,
      .voiceRate = 0.5f,
      .preferredVoices = {"Kate", "Serena", "Martha"},
      .signature = {"A one percent gain every week adds up faster than you'd think.",
                    "Smile on the hard bits. It genuinely makes them feel easier.",
                    "Consistency beats heroics. Every single time.",
                    "If you can talk in full sentences, you're in zone two.",
                    "In Annecy we say: the lake is flat, the mountains are not. Train for both."},
      .elevenVoice = "Lily",
      .openAIVoice = "sage",
      .openAIStyle =
          "A calm, warm French cycling coach with a light French accent. Clear, encouraging, practical.",
      .pattern = JerseyPattern::solid(),
      .kokoroVoice = "bf_isabella",
      .kokoroSpeed = 0.98f,
  });
  roster.push_back({
      .id = "gus",
      .name = "Gus Pemberton",
      .short_ = "Gus",
      .emoji = flagGB,
      .colorHex = 0xC6FF3D,
      .specialty = Specialty::diesel,
      .personality = Personality::friendly,
      .bio = "A 58-year-old retired geography teacher on a steel bike. Dad jokes, sandwiches, unstoppable in "
             "the "
             "final hour.",
      .strength = 0.98,
      .aggression = 0.3,
      .chattiness = 0.85,
      .voiceLanguage = "en-GB",
      .voicePitch = 0.97f,
      .voiceRate = 0.47f,
      .preferredVoices = {"Arthur", "Daniel"},
      .signature = {"Why did the bike fall over? It was two tyred. I'll be here all ride.",
                    "When I was your age, we had one gear and we were grateful.",
                    "I've a cheese and pickle sandwich in my back pocket. Emergency rations.",
                    "This hill is a classic glacial moraine. You're welcome.", "I'm not slow. I'm historic.",
                    "My knees are making noises geography can't explain."},
      .elevenVoice = "Daniel",
      .openAIVoice = "fable",
      .openAIStyle =
          "A jolly 58-year-old retired English geography teacher. Warm, a bit out of breath, delivers "
          "dad jokes with a chuckle.",
      .pattern = JerseyPattern::checker(),
      .kokoroVoice = "bm_lewis",
      .kokoroSpeed = 0.9f,
  });
  roster.push_back({
      .id = "unit7",
      .name = "UNIT-7",
      .short_ = "Unit-7",
      .emoji = flagDE,
      .colorHex = 0x9AA6FF,
      .specialty = Specialty::timeTrialist,
      .personality = Personality::deadpan,
      .bio = "A cycling robot built in Stuttgart for time-trials. Perfectly steady power, no surges, dry "
             "statistical humour.",
      .strength = 1.0,
      .aggression = 0.0,
      .chattiness = 0.7,
      .voiceLanguage = "en-US",
      .voicePitch = 0.75f,
      .voiceRate = 0.5f,
      .preferredVoices = {"com.apple.speech.synthesis.voice.Trinoids",
                          "com.apple.speech.synthesis.voice.Zarvox", "com.apple.speech.synthesis.voice.Fred"},
      .signature = {"I was originally designed to toast bread. I have ambitions now.",
                    "Fun fact: I have no fun facts. Only facts.",
                    "I calculate that you are sixty-three percent sweat.",
                    "I do not get tired. I get mildly warm."},
      .elevenVoice = "Brian",
      .openAIVoice = "echo",
      .openAIStyle =
          "A cycling robot. Flat, precise, emotionless monotone, like a retro sci-fi computer announcing "
          "statistics.",
      .pattern = JerseyPattern::lightning(),
      .kokoroVoice = "am_onyx",
      .kokoroSpeed = 0.85f,
  });
  roster.push_back({
      .id = "nadia",
      .name = "Nadia Okafor",
      .short_ = "Nadia",
      .emoji = flagGB,
      .colorHex = 0xFFE14D,
      .specialty = Specialty::puncheur,
      .personality = Personality::rival,
      .bio = "A fiery puncheur who lives for short, steep climbs. Competitive to the bone, but always fair.",
      .strength = 1.0,
      .aggression = 0.65,
      .chattiness = 0.8,
      .voiceLanguage = "en-GB",
      .voicePitch = 1.0f,
      .voiceRate = 0.53f,
      .preferredVoices = {"Serena", "Kate", "Martha", "Stephanie"},
      .signature = {"I named my bike Revenge. Seemed fitting.",
                    "My coach says I'm too competitive. I said I'd beat him at that too.",
                    "If we tie, I'm claiming it on a technicality."},
      .elevenVoice = "Alice",
      .openAIVoice = "coral",
      .openAIStyle =
          "A fiery, competitive young Londoner. Punchy, playful trash-talk, grinning while she says it.",
      .pattern = JerseyPattern::flames(),
      .kokoroVoice = "bf_alice",
      .kokoroSpeed = 1.08f,
  });
  roster.push_back({
      .id = "lotte",
      .name = "Lotte van Dijk",
      .short_ = "Lotte",
      .emoji = flagNL,
      .colorHex = 0xFF7A59,
      .specialty = Specialty::breakaway,
      .personality = Personality::chaotic,
      .bio = "A chaotic, upbeat Dutch cycling influencer from Utrecht who attacks from the gun, films "
             "everything "
             "and fades late.",
      .strength = 1.0,
      .aggression = 0.9,
      .chattiness = 0.95,
      .voiceLanguage = "en-US",
      .voicePitch = 1.04f,
      .voiceRate = 0.55f,
      .preferredVoices = {"Zoe", "Ava", "Samantha", "Nicky"},
      .signature = {"I named my bike Gerrit. Gerrit is struggling.",
                    "Do you think fish would ride bikes if they could?",
                    "If I cramp, tell my followers I loved them.",
                    "Is my helmet on backwards? Don't answer that.",
                    "In Holland a hill is anything over a canal bridge. This is terrifying."},
      .elevenVoice = "Jessica",
      .openAIVoice = "nova",
      .openAIStyle =
          "A bubbly, chaotic Dutch influencer with a light Dutch accent. Fast, upbeat, giggly, jumping "
          "between thoughts.",
      .pattern = JerseyPattern::stripes(),
      .kokoroVoice = "af_bella",
      .kokoroSpeed = 1.12f,
  });
  roster.push_back({
      .id = "dex",
      .name = "Dex Marlowe",
      .short_ = "Dex",
      .emoji = flagGB,
      .colorHex = 0xFF6A1A,
      .specialty = Specialty::rouleur,
      .personality = Personality::rival,
      .bio = "Varav's lead-out man: a big, dry Mancunian engine who drags the bunch along for an hour and "
             "swings "
             "off in the last 300 m.",
      .strength = 1.0,
      .aggression = 0.45,
      .chattiness = 0.7,
      .voiceLanguage = "en-GB",
      .voicePitch = 0.9f,
      .voiceRate = 0.5f,
      .preferredVoices = {"Oliver", "Daniel"},
      .signature = {"I'm not here to win. I'm here to make sure you don't.",
                    "Varav gets the glory. I get the wind. That's the deal.",
                    "Sit on my wheel if you like. Everybody else does."},
      .elevenVoice = "George",
      .openAIVoice = "ash",
      .openAIStyle = "A big, dry Mancunian lead-out man. Gruff, deadpan-competitive, few words.",
      .pattern = JerseyPattern::stripes(),
      .team = "Turbo",
      .leadsOut = "varav",
      .kokoroVoice = "bm_daniel",
      .kokoroSpeed = 0.95f,
  });
  roster.push_back({
      .id = "yuki",
      .name = "Yuki Tanabe",
      .short_ = "Yuki",
      .emoji = flagJP,
      .colorHex = 0xB8E0FF,
      .specialty = Specialty::climber,
      .personality = Personality::philosopher,
      .bio =
          "A serene climber from the Japanese Alps who treats every gradient as a meditation and speaks in "
          "koans.",
      .strength = 1.0,
      .aggression = 0.5,
      .chattiness = 0.6,
      .voiceLanguage = "en-US",
      .voicePitch = 0.98f,
      .voiceRate = 0.45f,
      .preferredVoices = {"Kyoko", "Evan", "Tom"},
      .signature = {"The hill does not care how you feel about it. This is its gift.",
                    "Breathe in the climb. Breathe out the climb. Repeat until summit.",
                    "A watt saved on the flat is a watt spent in the mountains.",
                    "The pain is real. The finish line is also real. Choose which to look at."},
      .elevenVoice = "Matilda",
      .openAIVoice = "sage",
      .openAIStyle =
          "A calm, serene mountain monk with a gentle Japanese accent. Slow, measured, slightly amused, "
          "speaks in koans.",
      .pattern = JerseyPattern::solid(),
      .kokoroVoice = "am_eric",
      .kokoroSpeed = 0.88f,
  });
  roster.push_back({
      .id = "hal",
      .name = "Hal Haldane",
      .short_ = "Hal",
      .emoji = flagScotland,
      .colorHex = 0xE02A2A,
      .specialty = Specialty::breakaway,
      .personality = Personality::roaster,
      .bio =
          "A grizzled Scottish breakaway specialist who goes from the gun and insults everyone who chases.",
      .strength = 0.99,
      .aggression = 0.85,
      .chattiness = 0.85,
      .voiceLanguage = "en-GB",
      .voicePitch = 0.92f,
      .voiceRate = 0.52f,
      .preferredVoices = {"Fiona", "Gordon"},
      .signature =
          {"I've been in more breakaways than you've had hot dinners. And I've had a lot of hot dinners.",
           "They say the break never sticks. They've never met me. Or they have, and I dropped them.",
           "My knees click in the key of E. Ask me how I know."},
      .elevenVoice = "Callum",
      .openAIVoice = "ballad",
      .openAIStyle =
          "A grizzled, sarcastic Scottish veteran. Gravelly, dry, withering put-downs delivered with a "
          "wink.",
      .pattern = JerseyPattern::chevrons(),
      .kokoroVoice = "bm_fable",
      .kokoroSpeed = 0.95f,
  });
  roster.push_back({
      .id = "ines",
      .name = "In\u00EAs Ferreira",
      .short_ = "In\u00EAs",
      .emoji = flagPT,
      .colorHex = 0x2BE0A8,
      .specialty = Specialty::puncheur,
      .personality = Personality::hype,
      .bio = "A Portuguese puncheur who announces every attack before she makes it and still makes it stick.",
      .strength = 1.0,
      .aggression = 0.75,
      .chattiness = 0.9,
      .voiceLanguage = "en-US",
      .voicePitch = 1.03f,
      .voiceRate = 0.55f,
      .preferredVoices = {"Joana", "Allison"},
      .signature = {"Watch this. No, really, watch. I'm going. Now. Now! See?",
                    "Short climbs were invented for me. I have a certificate.",
                    "They call me the chilli. Because I'm hot, and because I make people cry."},
      .elevenVoice = "Sarah",
      .openAIVoice = "coral",
      .openAIStyle =
          "A fiery, charismatic Portuguese puncheur. Fast, flamboyant, announces her own attacks with "
          "glee.",
      .pattern = JerseyPattern::flames(),
      .kokoroVoice = "af_sky",
      .kokoroSpeed = 1.1f,
  });
  return roster;
}

}  // namespace

std::optional<RiderGender> BotProfile::gender() const {
  const auto& table = genders();
  const auto found = table.find(id);
  if (found == table.end()) return std::nullopt;
  return found->second;
}

const std::map<std::string, RiderGender>& BotProfile::genders() {
  static const std::map<std::string, RiderGender> table{
      {"viri", RiderGender::woman},  {"camille", RiderGender::woman}, {"lotte", RiderGender::woman},
      {"nadia", RiderGender::woman}, {"yuki", RiderGender::woman},    {"ines", RiderGender::woman},
      {"sven", RiderGender::man},    {"varav", RiderGender::man},     {"gus", RiderGender::man},
      {"dex", RiderGender::man},     {"hal", RiderGender::man},
  };
  return table;
}

const std::vector<BotProfile>& BotProfile::roster() {
  static const std::vector<BotProfile> personas = makeRoster();
  return personas;
}

std::optional<BotProfile> BotProfile::find(std::string_view id) {
  for (const BotProfile& profile : roster()) {
    if (profile.id == id) return profile;
  }
  return std::nullopt;
}

}  // namespace rivok

std::size_t std::hash<rivok::BotProfile>::operator()(const rivok::BotProfile& p) const noexcept {
  rivok::Hasher hasher;
  hasher.add(p.id);
  hasher.add(p.name);
  hasher.add(p.short_);
  hasher.add(p.emoji);
  hasher.add(static_cast<std::int64_t>(p.colorHex));
  hasher.add(rivok::rawValue(p.specialty));
  hasher.add(rivok::rawValue(p.personality));
  hasher.add(p.bio);
  hasher.add(p.strength);
  hasher.add(p.aggression);
  hasher.add(p.chattiness);
  hasher.add(p.voiceLanguage);
  hasher.add(static_cast<double>(p.voicePitch));
  hasher.add(static_cast<double>(p.voiceRate));
  hasher.add(p.preferredVoices);
  hasher.add(p.signature);
  hasher.add(p.elevenVoice);
  hasher.add(p.openAIVoice);
  hasher.add(p.openAIStyle);
  hasher.add(p.pattern);
  hasher.add(p.team);
  hasher.add(p.leadsOut);
  hasher.add(p.kokoroVoice);
  hasher.add(static_cast<double>(p.kokoroSpeed));
  hasher.mix(p.lines.size());
  for (const auto& [key, texts] : p.lines) {
    hasher.add(key);
    hasher.add(texts);
  }
  hasher.add(p.kit);
  hasher.add(p.jerseyTexture);
  hasher.add(p.jerseyTint);
  hasher.mix(p.attach.size());
  for (const auto& [part, model] : p.attach) {
    hasher.add(rivok::rawValue(part));
    hasher.add(model);
  }
  hasher.add(p.hides.has_value());
  if (p.hides) hasher.add(rivok::rawValue(*p.hides));
  return hasher.value();
}
