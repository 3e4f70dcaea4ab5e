#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "RivokCore/Maps/MapLibrary.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokCore/Settings/LaunchFlags.hpp"
#include "RivokPlatform/Files/ResourceLocator.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokPlatform/Text/Replace.hpp"
#include "RivokWorld/City/CityData.hpp"
#include "RivokWorld/City/CityFiles.hpp"
#include "Support/TemporaryFolder.hpp"

namespace rivok {
namespace {

// The eleven required keys, every list empty.
const std::string minimalCity =
    R"({"lap": 1200, "route": [[0, 0], [10, 0]], "thames": [], "thamesCentre": [], "lakes": [],
        "buildings": [], "greens": [], "trees": [], "bridges": [], "rails": [], "footprints": []})";

// `minimalCity` with extra members added at the end.
std::string cityWith(const std::string& members) {
  return minimalCity.substr(0, minimalCity.size() - 1) + ", " + members + "}";
}

void writeText(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

RouteDesign designFor(const std::string& dataFile) {
  return RouteDesign{.id = "city-test", .dataFile = dataFile};
}

class CityDataTest : public ::testing::Test {
 protected:
  testing::TemporaryFolder folder{"rivok-city"};
  ScopedResourceOverride resources{folder.path()};
  LaunchFlags perf{{"rivok", "-rivok-perf"}};

  // Loads `name` with the perf switch and gives what it printed.
  std::optional<CityData> loadLogged(const std::string& name, std::string& printed) {
    ::testing::internal::CaptureStdout();
    auto city = CityData::load(designFor(name), perf);
    printed = ::testing::internal::GetCapturedStdout();
    return city;
  }
};

CityData decodeText(const std::string& text) {
  return CityData::decode(asBytes(text));
}

TEST_F(CityDataTest, MinimalFileLoadsWithEmptyOptionalLists) {
  writeText(folder.path() / "cd-minimal.json",
            cityWith(R"("stations": null, "walls": [], "river": [[[1, 2]]], "extra": {"x": true})"));
  const auto city = CityData::load(designFor("cd-minimal"));
  ASSERT_TRUE(city);
  EXPECT_EQ(city->lap, 1200);
  EXPECT_EQ(city->route, (std::vector<Double2>{{0, 0}, {10, 0}}));
  EXPECT_EQ(*city, (CityData{.lap = 1200, .route = {{0, 0}, {10, 0}}}));
}

TEST_F(CityDataTest, FilesThatDoNotDecodeGiveNoCityAndSayWhy) {
  struct Case {
    std::string name;
    std::string text;
  };
  const std::string bridge = R"({"n": "B", "k": "arch", "p": [[0, 0], [1, 1]], "ridden": RIDDEN})";
  const std::vector<Case> cases = {
      {"cd-no-centre", replacingAll(minimalCity, R"("thamesCentre": [],)", "")},
      {"cd-river-key", replacingAll(minimalCity, R"("thames": [],)", R"("river": [],)")},
      {"cd-no-lap", replacingAll(minimalCity, R"("lap": 1200,)", "")},
      {"cd-null-required", replacingAll(minimalCity, R"("trees": [])", R"("trees": null)")},
      {"cd-ridden-number",
       replacingAll(minimalCity, R"("bridges": [])", "[" + replacingAll(bridge, "RIDDEN", "1") + "]")},
      {"cd-style-fraction", replacingAll(minimalCity, R"("buildings": [])",
                                         R"("buildings": [{"p": [], "h": 5, "s": 1.5, "r": 0}])")},
      {"cd-short-point",
       replacingAll(minimalCity, R"("route": [[0, 0], [10, 0]])", R"("route": [[0, 0], [10]])")},
      {"cd-name-number", replacingAll(minimalCity, R"("lakes": [])", R"("lakes": [{"p": [], "n": 3}])")},
      {"cd-repeated-key", cityWith(R"("lap": 5)")},
      {"cd-byte-order-mark", "\xEF\xBB\xBF" + minimalCity},
      {"cd-not-object", "[]"},
      {"cd-too-deep", cityWith(R"("extra": [[[[[[[[1]]]]]]]])")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeText(folder.path() / (c.name + ".json"), c.text);
    std::string printed;
    EXPECT_FALSE(loadLogged(c.name, printed));
    EXPECT_EQ(printed, "[city] no data for " + c.name + "\n");
  }
  // Without the switch nothing is printed.
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(CityData::load(designFor("cd-no-centre"), LaunchFlags({"rivok"})));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(CityData::load(RouteDesign{.id = "no-data"}, perf));
}

TEST_F(CityDataTest, RecordsTakeTheirDefaultsAndCodes) {
  const CityData city = decodeText(R"({"lap": 0, "route": [], "thames": [[[0, 0], [9, 0], [9, 9]]],
    "thamesCentre": [[0, 5], [9, 5, 1]], "lakes": [{"p": [[1, 1], [2, 1], [2, 2]], "n": "Mere"}], "greens": [],
    "trees": [],
    "buildings": [{"p": [[0, 0], [4, 0], [4, 4]], "h": 9, "s": 2, "r": 2},
                  {"p": [], "h": 12, "m": 3, "s": 0, "r": 1, "n": "Hall", "k": 1}],
    "rails": [{"p": [[0, 0], [1, 0], [2, 0]], "n": "Line"},
              {"p": [[0, 0], [1, 0], [2, 0]], "z": [1, 2], "b": 1, "s": 1}],
    "bridges": [{"n": "Old", "k": "arch", "p": [[0, 0], [0, 9]], "ridden": true}],
    "footprints": [{"k": "tank", "p": [[0, 0], [1, 0], [0, 1]]}],
    "walls": [{"p": [[0, 0], [1, 0], [1, 1]]}],
    "streets": [{"p": [[0, 0], [5, 0]], "w": 3}, {"p": [], "w": 2, "n": 0}, {"p": [], "w": 2, "n": null},
                {"p": [], "w": 2, "n": 1}],
    "platforms": [{"p": [[0, 0], [2, 0], [2, 1]], "z": 1.2, "c": 1}, {"p": [], "z": 1, "c": 2}],
    "stations": [{"k": "main", "n": "Central", "x": 3, "y": 4, "yaw": 90}],
    "islands": [[[1, 1], [2, 1], [2, 2, 7]]]})");
  EXPECT_EQ(city.river, (std::vector<std::vector<Double2>>{{{0, 0}, {9, 0}, {9, 9}}}));
  EXPECT_EQ(city.riverCentre, (std::vector<Double2>{{0, 5}, {9, 5}}));
  EXPECT_EQ(city.lakes, (std::vector<CityData::Polygon>{{.ring = {{1, 1}, {2, 1}, {2, 2}}, .name = "Mere"}}));
  ASSERT_EQ(city.buildings.size(), 2u);
  EXPECT_EQ(city.buildings[0],
            (CityData::Building{.ring = {{0, 0}, {4, 0}, {4, 4}}, .height = 9, .style = 2}));
  EXPECT_EQ(city.buildings[1],
            (CityData::Building{.height = 12, .minHeight = 3, .hipped = true, .name = "Hall", .kind = 1}));
  ASSERT_EQ(city.rails.size(), 2u);
  EXPECT_EQ(city.rails[0].rise, (std::vector<double>{6.5, 6.5, 6.5}));
  EXPECT_FALSE(city.rails[0].bridge || city.rails[0].service);
  EXPECT_EQ(city.rails[1].rise, (std::vector<double>{1, 2}));
  EXPECT_TRUE(city.rails[1].bridge && city.rails[1].service);
  ASSERT_EQ(city.streets.size(), 4u);
  EXPECT_EQ((std::vector<bool>{city.streets[0].near, city.streets[1].near, city.streets[2].near,
                               city.streets[3].near}),
            (std::vector<bool>{false, false, false, true}));
  EXPECT_EQ(city.streets[0].halfWidth, 3);
  EXPECT_EQ(city.walls, (std::vector<CityData::Polygon>{{.ring = {{0, 0}, {1, 0}, {1, 1}}, .name = ""}}));
  EXPECT_EQ(city.platforms[0],
            (CityData::Platform{.ring = {{0, 0}, {2, 0}, {2, 1}}, .rise = 1.2, .covered = true}));
  EXPECT_FALSE(city.platforms[1].covered);
  EXPECT_EQ(city.stations, (std::vector<CityData::Station>{{"main", "Central", {3, 4}, 90}}));
  EXPECT_EQ(city.islands, (std::vector<std::vector<Double2>>{{{1, 1}, {2, 1}, {2, 2}}}));
  EXPECT_EQ(city.bridges, (std::vector<CityData::Bridge>{{"Old", "arch", {{0, 0}, {0, 9}}, true}}));
  EXPECT_EQ(city.footprints, (std::vector<CityData::Footprint>{{"tank", {{0, 0}, {1, 0}, {0, 1}}}}));
}

TEST(CityDataTrees, ShortEntriesAndHugeKindsAreDroppedOthersDefault) {
  const CityData city = decodeText(replacingAll(
      minimalCity, R"("trees": [])",
      R"("trees": [[10, 20], [10, 20, 12, 4, 3.9, 99], [10], [], [1, 2, 3, 4, -2.5], [5, 6, 7, 8, 1e19], [7, 8, 9]])"));
  EXPECT_EQ(city.trees,
            (std::vector<CityData::Tree>{
                {{10, 20}, 0, 0, 0}, {{10, 20}, 12, 4, 3}, {{1, 2}, 3, 4, -2}, {{7, 8}, 9, 0, 0}}));
  EXPECT_THROW(decodeText(replacingAll(minimalCity, R"("trees": [])", R"("trees": [[1, "2"]])")),
               MapDecodeError);
}

TEST_F(CityDataTest, FindsResourcesAtTheTopThenInTheCapitalisedFolder) {
  writeText(folder.path() / "Old Harbour Town" / "old harbour TOWN.json", minimalCity);
  EXPECT_TRUE(CityData::load(designFor("old harbour TOWN")));
  writeText(folder.path() / "cd-top.json", replacingAll(minimalCity, "1200", "7"));
  writeText(folder.path() / "Cd-Top" / "cd-top.json", minimalCity);
  EXPECT_EQ(CityData::load(designFor("cd-top"))->lap, 7);
  std::string printed;
  EXPECT_FALSE(loadLogged("cd-nowhere", printed));
  EXPECT_EQ(printed, "[city] no data for cd-nowhere\n");
}

TEST_F(CityDataTest, InstalledMapNamesUseOnlyTheirRegisteredFolder) {
  testing::TemporaryFolder installed{"rivok-city-map"};
  writeText(installed.path() / "town.json", replacingAll(minimalCity, "1200", "42"));
  MapLibrary::addDownloaded({RouteDesign{.id = "cd-installed", .index = 200}}, "cdkey", installed.path());
  EXPECT_EQ(CityData::load(designFor("maps/cdkey/town"))->lap, 42);
  // An unregistered key is no city, even where a resource of that path exists.
  writeText(folder.path() / "maps" / "cdnokey" / "town.json", minimalCity);
  writeText(folder.path() / "Maps" / "Cdnokey" / "Town" / "maps" / "cdnokey" / "town.json", minimalCity);
  std::string printed;
  EXPECT_FALSE(loadLogged("maps/cdnokey/town", printed));
  EXPECT_EQ(printed, "[city] no data for maps/cdnokey/town\n");
  MapLibrary::removeDownloaded();
}

TEST_F(CityDataTest, SuccessIsCachedAndFailureTriedAgain) {
  const auto file = folder.path() / "cd-cache.json";
  writeText(file, minimalCity);
  ASSERT_TRUE(CityData::load(designFor("cd-cache")));
  std::filesystem::remove(file);
  EXPECT_TRUE(CityData::load(designFor("cd-cache")));

  const auto later = folder.path() / "cd-later.json";
  writeText(later, "{");
  EXPECT_FALSE(CityData::load(designFor("cd-later")));
  writeText(later, minimalCity);
  EXPECT_TRUE(CityData::load(designFor("cd-later")));
}

TEST_F(CityDataTest, FilesOverSixteenMebibytesAreNoData) {
  // Valid JSON that only its size refuses.
  const std::string big = minimalCity + std::string(17u << 20, ' ');
  writeText(folder.path() / "cd-big.json", big);
  EXPECT_FALSE(CityData::load(designFor("cd-big")));
  EXPECT_THROW(CityData::decode(asBytes(big)), MapDecodeError);
}

TEST(CityFileNames, WordsAreCapitalisedAtSpacesTabsAndLineBreaks) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"millbrook", "Millbrook"},
      {"new TOWN", "New Town"},
      {"a\tb\nc\rd", "A\tB\nC\rD"},
      {"st-albans", "St-albans"},
      {"  two  ", "  Two  "},
      {"élan ÉCOLE", "Élan École"},
      {"", ""},
      {"1st street", "1st Street"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(cityfiles::capitalizedWords(in), out) << in;
}

}  // namespace
}  // namespace rivok
