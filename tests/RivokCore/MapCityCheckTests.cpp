#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MapCheckFixtures.hpp"
#include "RivokCore/Text/MapText.hpp"
#include "RivokCore/Validation/MapValidation.hpp"

namespace rivok {
namespace {

using testing::described;

std::vector<std::string> cityIssues(const std::string& text, const MapLimits& limits = MapLimits::standard) {
  return described(MapValidation::cityIssues(asBytes(text), "town.json", limits));
}

/// A city document with every list, "lap" and `extra` members.
std::string city(const std::string& extra = "") {
  return R"({"route":[],"thames":[],"thamesCentre":[],"lakes":[],"buildings":[],"greens":[],"trees":[],)"
         R"("bridges":[],"rails":[],"footprints":[],"lap":5000)" +
         extra + "}";
}

std::string zeros(std::size_t count) {
  std::string out = "[";
  for (std::size_t i = 0; i < count; ++i) out += i == 0 ? "0" : ",0";
  return out + "]";
}

TEST(MapCityCheck, NotJSONOrNotAnObjectIsOneError) {
  const std::vector<std::string> empty = cityIssues("");
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_TRUE(empty[0].starts_with("error at town.json: isn't valid JSON (line 1, column 1: ")) << empty[0];
  EXPECT_EQ(cityIssues("[]"), std::vector<std::string>{"error at town.json: expected an object { … }"});
  // Nested deeper than 8 counts as not JSON.
  EXPECT_EQ(cityIssues(R"({"a":[[[[[[[[1]]]]]]]]})").size(), 1u);
  EXPECT_EQ(cityIssues(city()), std::vector<std::string>{});
}

TEST(MapCityCheck, RequiredMembers) {
  EXPECT_EQ(cityIssues(R"({"lap":1})"),
            (std::vector<std::string>{"error at town.json.route: is missing or isn't a list",
                                      "error at town.json.thames: is missing or isn't a list",
                                      "error at town.json.thamesCentre: is missing or isn't a list",
                                      "error at town.json.lakes: is missing or isn't a list",
                                      "error at town.json.buildings: is missing or isn't a list",
                                      "error at town.json.greens: is missing or isn't a list",
                                      "error at town.json.trees: is missing or isn't a list",
                                      "error at town.json.bridges: is missing or isn't a list",
                                      "error at town.json.rails: is missing or isn't a list",
                                      "error at town.json.footprints: is missing or isn't a list"}));
  std::string lapAsText = city();
  lapAsText.replace(lapAsText.find("5000"), 4, R"("5000")");
  EXPECT_EQ(cityIssues(lapAsText),
            std::vector<std::string>{"error at town.json.lap: is missing or isn't a number"});
  EXPECT_EQ(cityIssues(city(R"(,"stations":3)")),
            std::vector<std::string>{"error at town.json.stations: isn't a list"});
}

TEST(MapCityCheck, ListSizes) {
  std::string big = city(R"(,"stations":)" + zeros(21));
  big.replace(big.find(R"("greens":[])"), 11, R"("greens":)" + zeros(20'001));
  big.replace(big.find(R"("buildings":[])"), 14, R"("buildings":)" + zeros(60'001));
  EXPECT_EQ(cityIssues(big),
            (std::vector<std::string>{"error at town.json.buildings: more than 60000 buildings",
                                      "error at town.json.greens: more than 20000"}));
  MapLimits small;
  small.cityFeatures = 20;
  small.cityTrees = 0;
  std::string trees = city(R"(,"stations":)" + zeros(21));
  trees.replace(trees.find(R"("trees":[])"), 10, R"("trees":[1])");
  EXPECT_EQ(cityIssues(trees, small),
            (std::vector<std::string>{"error at town.json.stations: more than 20",
                                      "error at town.json.trees: more than 0 trees"}));
}

TEST(MapCityCheck, LinksAndFilteredWordsFirstFiveEach) {
  std::string addresses;
  for (int i = 0; i < 7; ++i)
    addresses += std::string(i == 0 ? "" : ",") + "\"see www.site" + std::to_string(i) + ".com\"";
  const std::string probe(MapText::nameRulesProbe);
  const std::string both = "www.example.com " + probe;
  const std::vector<std::string> issues =
      cityIssues(city(R"(,"names":{"b":[)" + addresses + R"(],"a":")" + both + R"("})"));
  ASSERT_EQ(issues.size(), 5u);
  // Members are visited in key order: "a" before "b".
  EXPECT_EQ(issues[0], "error at town.json.names.a: “" + both + "” has a link, address or handle");
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(issues[static_cast<std::size_t>(i) + 1], "error at town.json.names.b[" + std::to_string(i) +
                                                           "]: “see www.site" + std::to_string(i) +
                                                           ".com” has a link, address or handle");
  }
}

TEST(MapCityCheck, ShortTextsAreAlsoFilteredWhole) {
  const std::string probe(MapText::nameRulesProbe);
  // Split across two words, the probe is caught only when the text is tested as a whole.
  std::string split;
  for (std::size_t cut = 1; cut < probe.size() && split.empty(); ++cut) {
    const std::string candidate = probe.substr(0, cut) + " " + probe.substr(cut) + " ";
    if (!MapText::isOffensive(candidate, false) && MapText::isOffensive(candidate, true)) split = candidate;
  }
  ASSERT_FALSE(split.empty());
  std::string text48 = split;
  while (text48.size() + 5 <= 48) text48 += "Lane ";
  while (text48.size() < 48) text48 += "e";
  const std::string text49 = text48 + "e";
  ASSERT_FALSE(MapText::isOffensive(text49, false));
  EXPECT_EQ(cityIssues(city(R"(,"name":")" + text48 + "\"")),
            std::vector<std::string>{"warning at town.json.name: “" + text48 +
                                     "” is on the word filter, so the app shows it without its name"});
  EXPECT_EQ(cityIssues(city(R"(,"name":")" + text49 + "\"")), std::vector<std::string>{});
}

}  // namespace
}  // namespace rivok
