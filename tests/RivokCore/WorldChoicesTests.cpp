#include "RivokCore/Vocabulary/WorldChoices.hpp"

#include <gtest/gtest.h>
#include "RivokPlatform/Storage/JsonRecord.hpp"
#include "Support/EnumRaws.hpp"
#include "Support/LocalizedTexts.hpp"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "RivokCore/Localization/Localizer.hpp"

namespace rivok {
namespace {

using testing::rawValuesOf;

template <TabledEnum E>
void expectTextRoundTrips() {
  for (E value : allCases<E>()) {
    EXPECT_EQ(enumFromRaw<E>(rawValue(value)), value) << rawValue(value);
    EXPECT_EQ(id(value), rawValue(value));
  }
}

using Raws = std::vector<std::string_view>;

TEST(WorldChoicesRaw, CasesInDeclarationOrderRoundTripByCaseName) {
  EXPECT_EQ(rawValuesOf<TimeOfDay>(), (Raws{"sunrise", "day", "sunset", "night"}));
  EXPECT_EQ(rawValuesOf<Weather>(), (Raws{"clear", "rain"}));
  EXPECT_EQ(rawValuesOf<WorldChoice>(),
            (Raws{"auto", "tour", "coast", "village", "forest", "desert", "alpine", "snow",
                  "city", "grid", "mars"}));
  EXPECT_EQ(rawValuesOf<TimeChoice>(), (Raws{"auto", "sunrise", "day", "sunset", "night"}));
  EXPECT_EQ(rawValuesOf<WeatherChoice>(), (Raws{"auto", "clear", "rain"}));
  expectTextRoundTrips<TimeOfDay>();
  expectTextRoundTrips<Weather>();
  expectTextRoundTrips<WorldChoice>();
  expectTextRoundTrips<TimeChoice>();
  expectTextRoundTrips<WeatherChoice>();
}

TEST(WorldChoicesRaw, BiomesAreNumberedZeroToEight) {
  EXPECT_EQ(biomeCount, 9);
  EXPECT_EQ(rawValuesOf<Biome>(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(enumFromRaw<Biome>(0), Biome::coast);
  EXPECT_EQ(enumFromRaw<Biome>(4), Biome::alpine);
  EXPECT_EQ(enumFromRaw<Biome>(8), Biome::mars);
  EXPECT_EQ(enumFromRaw<Biome>(9), std::nullopt);
  EXPECT_EQ(enumFromRaw<Biome>(-1), std::nullopt);
}

TEST(WorldChoicesRaw, TextsThatNameNoCaseGiveNothing) {
  EXPECT_EQ(enumFromRaw<TimeChoice>("dusk"), std::nullopt);
  EXPECT_EQ(enumFromRaw<TimeChoice>("Auto"), std::nullopt);
  EXPECT_EQ(enumFromRaw<TimeOfDay>("auto"), std::nullopt);
  EXPECT_EQ(enumFromRaw<Weather>("snow"), std::nullopt);
  EXPECT_EQ(enumFromRaw<WeatherChoice>(""), std::nullopt);
  EXPECT_EQ(enumFromRaw<WorldChoice>("auto_"), std::nullopt);
  EXPECT_EQ(enumFromRaw<WorldChoice>("Alps"), std::nullopt);
}

TEST(WorldChoices, BiomeFlags) {
  std::set<Biome> watery, martian;
  for (Biome biome : allCases<Biome>()) {
    if (hasWater(biome)) watery.insert(biome);
    if (isMars(biome)) martian.insert(biome);
  }
  EXPECT_EQ(watery, (std::set<Biome>{Biome::coast, Biome::village, Biome::forest, Biome::alpine}));
  EXPECT_EQ(martian, std::set<Biome>{Biome::mars});
}

TEST(WorldChoices, ChoicesNameTheValueOfTheSameRawValueOrNothingForAuto) {
  EXPECT_EQ(biome(WorldChoice::auto_), std::nullopt);
  EXPECT_EQ(biome(WorldChoice::tour), std::nullopt);
  // The nine single-country choices follow the biomes' order.
  const auto worlds = allCases<WorldChoice>();
  const auto biomes = allCases<Biome>();
  for (std::size_t i = 0; i < biomes.size(); ++i) {
    EXPECT_EQ(biome(worlds[i + 2]), biomes[i]) << id(worlds[i + 2]);
  }
  EXPECT_EQ(biome(WorldChoice::mars), Biome::mars);

  EXPECT_EQ(time(TimeChoice::auto_), std::nullopt);
  for (TimeOfDay time : allCases<TimeOfDay>()) {
    EXPECT_EQ(rivok::time(*enumFromRaw<TimeChoice>(rawValue(time))), time);
  }
  EXPECT_EQ(weather(WeatherChoice::auto_), std::nullopt);
  EXPECT_EQ(weather(WeatherChoice::clear), Weather::clear);
  EXPECT_EQ(weather(WeatherChoice::rain), Weather::rain);
}

TEST(WorldChoices, Symbols) {
  EXPECT_EQ(symbol(WorldChoice::auto_), "sparkles");
  EXPECT_EQ(symbol(WorldChoice::tour), "map.fill");
  EXPECT_EQ(symbol(WorldChoice::grid), "squareshape.split.3x3");
  EXPECT_EQ(symbol(WorldChoice::mars), "circle.hexagonpath.fill");
  EXPECT_EQ(symbol(TimeChoice::auto_), "sparkles");
  EXPECT_EQ(symbol(TimeChoice::night), "moon.stars.fill");
  EXPECT_EQ(symbol(WeatherChoice::clear), "sun.min.fill");
  EXPECT_EQ(symbol(WeatherChoice::rain), "cloud.rain.fill");
}

// MARK: Texts

using WorldChoiceTexts = ::rivok::testing::LocalizedTextsTest;

TEST_F(WorldChoiceTexts, TitlesAndWhichOnesAreTranslated) {
  expectTexts({
      {[] { return title(Biome::village); }, "Countryside"},
      {[] { return title(Biome::grid); }, "Neon Grid"},
      {[] { return std::string(name(Biome::alpine)); }, "Alps", false},
      {[] { return title(TimeOfDay::sunset); }, "Sunset"},
      {[] { return title(Weather::clear); }, "Clear"},
      {[] { return title(Weather::rain, false); }, "Rain"},
      {[] { return title(Weather::rain, true); }, "Dust storm"},
      {[] { return title(Weather::clear, true); }, "Clear"},
      {[] { return title(WorldChoice::auto_); }, "Auto"},
      {[] { return title(WorldChoice::tour); }, "Grand Tour"},
      {[] { return title(WorldChoice::snow); }, "Snowfields"},
      // The choices' own titles are never translated, even where a biome
      // title with the same text would be.
      {[] { return title(TimeChoice::sunrise); }, "Sunrise", false},
      {[] { return title(WeatherChoice::rain); }, "Rain", false},
  });
}

TEST(WorldChoices, TimeAndWeatherChoiceTitlesCapitaliseTheRawValue) {
  std::vector<std::string> titles;
  for (TimeChoice choice : allCases<TimeChoice>()) titles.push_back(title(choice));
  for (WeatherChoice choice : allCases<WeatherChoice>()) titles.push_back(title(choice));
  EXPECT_EQ(titles, (std::vector<std::string>{"Auto", "Sunrise", "Day", "Sunset", "Night", "Auto",
                                              "Clear", "Rain"}));
}

TEST(WorldChoices, BiomeNamesAreTheEnglishWords) {
  std::vector<std::string_view> names;
  for (Biome biome : allCases<Biome>()) names.push_back(name(biome));
  EXPECT_EQ(names, (std::vector<std::string_view>{"Coast", "Countryside", "Forest", "Desert",
                                                  "Alps", "Snowfields", "City", "Neon Grid",
                                                  "Mars"}));
}

// MARK: SceneryChoice

TEST(SceneryChoice, DefaultsToAutomaticEverything) {
  const SceneryChoice choice;
  EXPECT_EQ(choice.world, WorldChoice::auto_);
  EXPECT_EQ(choice.time, TimeChoice::auto_);
  EXPECT_EQ(choice.weather, WeatherChoice::auto_);
  EXPECT_EQ(dumpJson(choice.toJson()), R"({"world":"auto","time":"auto","weather":"auto"})");
}

TEST(SceneryChoice, StoredByRawValuesAndReadBack) {
  const SceneryChoice choices[] = {
      {},
      {WorldChoice::tour, TimeChoice::night, WeatherChoice::rain},
      {WorldChoice::mars, TimeChoice::sunrise, WeatherChoice::clear},
      {WorldChoice::alpine, TimeChoice::auto_, WeatherChoice::rain},
  };
  for (const SceneryChoice& choice : choices) {
    const std::string text = dumpJson(choice.toJson());
    EXPECT_EQ(SceneryChoice::fromJson(parseJson(text)), choice) << text;
  }
  EXPECT_EQ(dumpJson(choices[1].toJson()), R"({"world":"tour","time":"night","weather":"rain"})");
}

TEST(SceneryChoice, EveryKeyIsRequiredAndMustNameACase) {
  const char* unreadable[] = {
      R"({"time":"day","weather":"rain"})",
      R"({"world":"coast","weather":"rain"})",
      R"({"world":"coast","time":"day"})",
      R"({"world":null,"time":"day","weather":"rain"})",
      R"({"world":"coast","time":"dusk","weather":"rain"})",
      R"({"world":"coast","time":"day","weather":"Rain"})",
      R"({"world":2,"time":"day","weather":"rain"})",
      R"({})",
      R"(["coast","day","rain"])",
  };
  for (const char* text : unreadable) {
    EXPECT_THROW(SceneryChoice::fromJson(parseJson(text)), RecordError) << text;
  }
  // Keys it does not know are no reason to refuse it.
  EXPECT_EQ(SceneryChoice::fromJson(
                parseJson(R"({"world":"city","time":"day","weather":"clear","extra":1})")),
            (SceneryChoice{WorldChoice::city, TimeChoice::day, WeatherChoice::clear}));
}

TEST(SceneryChoice, ErrorsNameTheField) {
  try {
    SceneryChoice::fromJson(parseJson(R"({"world":"coast","time":"dusk","weather":"rain"})"),
                            "setup.scenery");
    FAIL() << "read an unknown time";
  } catch (const RecordError& error) {
    EXPECT_NE(std::string(error.what()).find("setup.scenery.time"), std::string::npos)
        << error.what();
  }
}

TEST(SceneryChoice, EqualityAndHashCoverAllThreeFields) {
  std::unordered_set<std::size_t> hashes;
  std::size_t count = 0;
  for (WorldChoice world : allCases<WorldChoice>()) {
    for (TimeChoice time : allCases<TimeChoice>()) {
      for (WeatherChoice weather : allCases<WeatherChoice>()) {
        const SceneryChoice choice{world, time, weather};
        EXPECT_EQ(choice, (SceneryChoice{world, time, weather}));
        EXPECT_EQ(std::hash<SceneryChoice>{}(choice),
                  std::hash<SceneryChoice>{}(SceneryChoice{world, time, weather}));
        hashes.insert(std::hash<SceneryChoice>{}(choice));
        ++count;
      }
    }
  }
  EXPECT_EQ(hashes.size(), count);
  EXPECT_NE((SceneryChoice{WorldChoice::coast, TimeChoice::day, WeatherChoice::rain}),
            (SceneryChoice{WorldChoice::coast, TimeChoice::day, WeatherChoice::clear}));
}

}  // namespace
}  // namespace rivok
