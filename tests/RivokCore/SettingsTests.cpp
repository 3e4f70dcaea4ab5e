#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "RivokCore/Settings/AppSettings.hpp"
#include "RivokCore/Settings/GraphicsQuality.hpp"
#include "RivokCore/Settings/RiderProfile.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"
#include "Support/LocalizedTexts.hpp"

namespace rivok {
namespace {

constexpr int kPinnedYear = 2025;

RiderProfile profileFrom(const std::string& text, int year = kPinnedYear) {
  return RiderProfile::fromJson(parseJson(text), year);
}

// ---- the rider profile ----

TEST(RiderProfile, DecodingIsTolerantKeyByKey) {
  const RiderProfile mixed = profileFrom(R"({"ftp": "fast", "weightKg": 70, "name": 5, "maxHR": null})");
  EXPECT_EQ(mixed.ftp, 250);
  EXPECT_EQ(mixed.weightKg, 70);
  EXPECT_EQ(mixed.name, "");
  EXPECT_EQ(mixed.maxHR, 185);
  EXPECT_EQ(profileFrom("{}"), RiderProfile{});
  EXPECT_THROW(profileFrom("[]"), RecordError);

  struct Born {
    std::string json;
    std::optional<int> kept;
  };
  const std::vector<Born> births = {
      {"1919", std::nullopt},     {"1920", 1920},   {"2015", 2015},  // ten years before the year
      {"2016", std::nullopt},                                        // nine
      {"\"1990\"", std::nullopt},                                    // not a number
      {"1990.5", std::nullopt},   {"1990.0", 1990},
  };
  for (const Born& b : births) {
    EXPECT_EQ(profileFrom(R"({"birthYear": )" + b.json + "}").birthYear, b.kept) << b.json;
  }
  // Before 1930 no year is accepted (a clock set wrong), rather than an inverted range.
  EXPECT_TRUE(RiderProfile::birthYears(1925).isEmpty());
  EXPECT_EQ(profileFrom(R"({"birthYear": 1920})", 1925).birthYear, std::nullopt);

  EXPECT_EQ(profileFrom(R"({"gender": "X"})").gender, std::nullopt);
  EXPECT_EQ(profileFrom(R"({"gender": "F"})").gender, RiderGender::woman);
}

TEST(RiderProfile, DerivedValues) {
  struct Case {
    std::optional<int> born;
    std::optional<int> age;
    std::optional<AgeBand> band;
  };
  const std::vector<Case> cases = {
      {1996, 29, AgeBand::under30},       {1995, 30, AgeBand::thirties},
      {1955, 70, AgeBand::over70},        {2015, 10, AgeBand::under30},
      {2016, std::nullopt, std::nullopt}, {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    RiderProfile p;
    p.birthYear = c.born;
    EXPECT_EQ(p.racingAge(2025), c.age);
    EXPECT_EQ(p.ageBand(2025), c.band);
  }
  RiderProfile p;
  EXPECT_EQ(p.systemMass(), 87);
  EXPECT_NEAR(p.wattsPerKg(), 250.0 / 78, 1e-12);
  p.weightKg = 0.5;
  EXPECT_EQ(p.wattsPerKg(), 250);
  p.weightKg = -3;
  p.ftp = 0;
  EXPECT_EQ(p.wattsPerKg(), 0);
  EXPECT_GE(RiderProfile::currentYear(), 2024);
}

TEST(RiderProfile, StoredFormLeavesUnsetFieldsOut) {
  RiderProfile p{"Ana", 301.5, 61, 190, 1988, RiderGender::woman};
  EXPECT_EQ(dumpJson(p.toJson()),
            R"({"name":"Ana","ftp":301.5,"weightKg":61.0,"maxHR":190.0,"birthYear":1988,"gender":"F"})");
  EXPECT_EQ(RiderProfile::fromJson(p.toJson(), kPinnedYear), p);
  EXPECT_EQ(dumpJson(RiderProfile{}.toJson()), R"({"name":"","ftp":250.0,"weightKg":78.0,"maxHR":185.0})");
}

// ---- the application settings ----

AppSettings settingsFrom(const std::string& text) {
  return AppSettings::fromJson(parseJson(text), GraphicsQuality::balanced);
}

TEST(AppSettings, DecodingTable) {
  struct Case {
    const char* what;
    std::string json;
    std::function<void(const AppSettings&)> check;
  };
  const std::vector<Case> cases = {
      {"empty object", "{}",
       [](const AppSettings& s) {
         AppSettings defaults;
         defaults.graphics = GraphicsQuality::balanced;
         EXPECT_EQ(s, defaults);
         EXPECT_EQ(s.music, MusicSource::soundtrack);
         EXPECT_TRUE(s.graphicsAutomatic);
       }},
      {"soundtrack off, no music", R"({"soundtrack": false})",
       [](const AppSettings& s) { EXPECT_EQ(s.music, MusicSource::off); }},
      {"soundtrack off, music kept", R"({"soundtrack": false, "music": "spotify"})",
       [](const AppSettings& s) { EXPECT_EQ(s.music, MusicSource::spotify); }},
      {"unknown graphics", R"({"graphics": "cinematic", "units": "imperial"})",
       [](const AppSettings& s) {
         EXPECT_EQ(s.graphics, GraphicsQuality::balanced);
         EXPECT_EQ(s.units, Units::imperial);
       }},
      {"graphics of the wrong type", R"({"graphics": 3})",
       [](const AppSettings& s) { EXPECT_EQ(s.graphics, GraphicsQuality::balanced); }},
      {"ultra without the automatic switch", R"({"graphics": "ultra"})",
       [](const AppSettings& s) {
         EXPECT_EQ(s.graphics, GraphicsQuality::ultra);
         EXPECT_FALSE(s.graphicsAutomatic);
       }},
      {"the stored automatic switch wins", R"({"graphics": "ultra", "graphicsAutomatic": true})",
       [](const AppSettings& s) { EXPECT_TRUE(s.graphicsAutomatic); }},
      {"batterySaver is the middle level", R"({"graphics": "batterySaver", "graphicsAutomatic": null})",
       [](const AppSettings& s) {
         EXPECT_EQ(s.graphics, GraphicsQuality::balanced);
         EXPECT_TRUE(s.graphicsAutomatic);
       }},
      {"voices with the shipped engine", R"({"voiceEnabled": true, "voiceProvider": "kokoro"})",
       [](const AppSettings& s) { EXPECT_TRUE(s.voiceEnabled); }},
      {"voices with another engine", R"({"voiceEnabled": true, "voiceProvider": "cloud"})",
       [](const AppSettings& s) { EXPECT_FALSE(s.voiceEnabled); }},
      {"a provider that is not text is ignored", R"({"voiceEnabled": true, "voiceProvider": 7})",
       [](const AppSettings& s) { EXPECT_TRUE(s.voiceEnabled); }},
      {"integers for reals", R"({"demoPower": 200, "voiceVolume": 1})",
       [](const AppSettings& s) {
         EXPECT_EQ(s.demoPower, 200);
         EXPECT_EQ(s.voiceVolume, 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.check(settingsFrom(c.json));
  }
  for (const char* failing : {R"({"units": "lightyears"})", R"({"voiceVolume": "loud"})",
                              R"({"chat": "sometimes"})", R"({"autoPause": 1})", R"({"music": 2})", "[]"}) {
    EXPECT_THROW(settingsFrom(failing), RecordError) << failing;
  }
}

TEST(AppSettings, RoundTripWritesTheTwentyThreeKeysInOrder) {
  AppSettings s;
  s.voiceEnabled = true;
  s.graphics = GraphicsQuality::smooth;
  s.music = MusicSource::spotify;
  const Json json = s.toJson();
  std::vector<std::string> keys;
  for (const auto& [key, value] : json.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"units",
                                            "voiceEnabled",
                                            "voiceVolume",
                                            "aiBanter",
                                            "chat",
                                            "biasStep",
                                            "autoPause",
                                            "demoBike",
                                            "demoPower",
                                            "demoFollowsTargets",
                                            "soundtrack",
                                            "musicVolume",
                                            "tempoFollowsCadence",
                                            "stravaAutoUpload",
                                            "saveRideShots",
                                            "music",
                                            "graphics",
                                            "graphicsAutomatic",
                                            "dayCycle",
                                            "mapKit",
                                            "healthAutoSave",
                                            "intervalsAutoUpload",
                                            "trainingPeaksAutoUpload"}));
  EXPECT_EQ(json.at("graphics"), "smooth");
  EXPECT_EQ(AppSettings::fromJson(json, GraphicsQuality::balanced), s);
  EXPECT_EQ(AppSettings::fromJson(AppSettings().toJson()), AppSettings());
}

// ---- graphics levels ----

TEST(GraphicsQuality, RecommendationTable) {
  const auto device = [](std::string name, bool f7, bool f8, bool f9, bool lowPower) {
    return std::optional<GraphicsDevice>(GraphicsDevice{std::move(name), f7, f8, f9, lowPower});
  };
  struct Case {
    const char* what;
    std::optional<GraphicsDevice> device;
    std::uint64_t memory;
    GraphicsQuality expected;
  };
  const std::vector<Case> cases = {
      {"no device", std::nullopt, 16'000'000'000ULL, GraphicsQuality::balanced},
      {"family 9 with 8 GiB", device("Apple M3", true, true, true, false), 8'589'934'592ULL,
       GraphicsQuality::ultra},
      {"family 9 just short of memory", device("Radeon Pro", true, true, true, false), 7'499'999'999ULL,
       GraphicsQuality::spectacular},
      {"a name with \" M\" and family 7 only", device("Apple M1", true, false, false, false),
       4'000'000'000ULL, GraphicsQuality::spectacular},
      {"family 7", device("Apple A14", true, false, false, false), 4'000'000'000ULL,
       GraphicsQuality::balanced},
      {"below family 7, low power", device("Old", false, false, false, true), 4'000'000'000ULL,
       GraphicsQuality::smooth},
      {"below family 7", device("Old", false, false, false, false), 4'000'000'000ULL,
       GraphicsQuality::balanced},
      {"software rasteriser", graphicsDeviceFromRenderer("llvmpipe (LLVM 15.0.6, 256 bits)"),
       32'000'000'000ULL, GraphicsQuality::smooth},
      {"hardware renderer, much memory", graphicsDeviceFromRenderer("AMD Radeon RX 6600 (radeonsi, navi23)"),
       16'000'000'000ULL, GraphicsQuality::ultra},
      {"hardware renderer, little memory", graphicsDeviceFromRenderer("Mesa Intel(R) UHD Graphics 620"),
       4'000'000'000ULL, GraphicsQuality::spectacular},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(recommendGraphics(c.device, c.memory), c.expected) << c.what;
  }
  EXPECT_FALSE(isUltraCapable(std::nullopt));
  EXPECT_FALSE(isUltraCapable(graphicsDeviceFromRenderer("softpipe")));
  EXPECT_TRUE(isUltraCapable(graphicsDeviceFromRenderer("NVIDIA GeForce RTX 3060/PCIe/SSE2")));

  EXPECT_EQ(enumFromRaw<GraphicsQuality>("batterySaver"), GraphicsQuality::balanced);
  EXPECT_EQ(enumFromRaw<GraphicsQuality>("balanced"), std::nullopt);
  EXPECT_EQ(lower(GraphicsQuality::smooth), GraphicsQuality::smooth);
  EXPECT_EQ(lower(GraphicsQuality::ultra), GraphicsQuality::spectacular);
}

TEST(GraphicsQuality, ThisProcessFindsNoDeviceUntilTheSceneProbes) {
  // The tests install no probe: no device, the middle level, three levels offered.
  EXPECT_EQ(GraphicsRecommendation::recommended(), GraphicsQuality::balanced);
  EXPECT_FALSE(GraphicsRecommendation::ultraCapable());
  EXPECT_EQ(GraphicsRecommendation::offered(),
            (std::vector<GraphicsQuality>{GraphicsQuality::spectacular, GraphicsQuality::balanced,
                                          GraphicsQuality::smooth}));
  EXPECT_EQ(AppSettings().graphics, GraphicsQuality::balanced);
}

class SettingsTexts : public testing::LocalizedTextsTest {};

TEST_F(SettingsTexts, LookedUpTexts) {
  EXPECT_EQ(graphicsDeviceDescription(GraphicsDevice{"Radeon Pro GPU", true, true, true, false}),
            "this computer (Radeon Pro)");
  EXPECT_EQ(
      facts(GraphicsQuality::smooth),
      "about a third of the pixels, no glow or effects, scenery to 1.4 km with fog beyond, under half the "
      "trees and roadside extras");
  expectTexts({
      {[] { return title(Units::metric); }, "Kilometres"},
      {[] { return title(Units::imperial); }, "Miles"},
      {[] { return title(ChatFrequency::quiet); }, "Quiet"},
      {[] { return title(ChatFrequency::chatty); }, "Chatty"},
      {[] { return title(MusicSource::soundtrack); }, "Rivok soundtrack"},
      {[] { return title(MusicSource::spotify); }, "Spotify", false},
      {[] { return title(MusicSource::off); }, "Off"},
      {[] { return title(GraphicsQuality::spectacular); }, "Detailed"},
      {[] { return title(GraphicsQuality::balanced); }, "Moderate"},
      {[] { return graphicsRecommendationReason(GraphicsQuality::balanced); },
       "Detailed needs a faster graphics processor to hold a steady frame rate."},
      {[] { return graphicsDeviceDescription(std::nullopt); }, "this computer"},
  });
}

}  // namespace
}  // namespace rivok
