#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokCore/Settings/LaunchFlags.hpp"
#include "RivokPlatform/Files/ResourceLocator.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokWorld/City/CityDetail.hpp"
#include "Support/TemporaryFolder.hpp"

namespace rivok {
namespace {

CityDetail detailOf(const std::string& text) {
  return CityDetail::fromRaw(CityDetail::Raw::decode(asBytes(text)));
}

void writeDetailText(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

RouteDesign detailDesign(const std::string& dataFile) {
  return RouteDesign{.id = "detail-test", .dataFile = dataFile};
}

void expectNear(Double2 actual, Double2 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-12);
  EXPECT_NEAR(actual.y, expected.y, 1e-12);
}

TEST(CityDetailRows, AnEmptyObjectGivesEmptyListsAndNullsCountAsAbsent) {
  EXPECT_EQ(detailOf("{}"), CityDetail{});
  EXPECT_EQ(
      detailOf(R"({"names": null, "signals": null, "barriers": null, "playgrounds": null, "other": [1]})"),
      CityDetail{});
}

TEST(CityDetailRows, ShortRowsAreDroppedAndLongRowsUseTheirFirstNumbers) {
  const CityDetail d = detailOf(R"({
    "names": ["Bridge St", "Market"],
    "signals": [[1, 2, 3], [1, 2, 90, 4, 9, 9]],
    "crossings": [[1, 2, 0, 3], [1, 2, 0, 3, 2.7]],
    "stops": [[5, 6, 7], [5, 6, 7, 2.9], [5]],
    "benches": [[1, 2], [1, 2, 3, 4, 5]],
    "hire": [[0, 0, 1, -1]],
    "statues": [[0, 0, 1, 1e30]],
    "pitches": [[0, 0, 50, 30, 90, 2, 1], [0, 0, 50, 30, 90, 2], [0, 0, 1, 1, 0, 1, -1e300]],
    "shops": [[3, 4, 180, 6, 2, 1.5], [3, 4, 180, 6, 2], [3, 4, 0, 6, 9e18, 1]],
    "kiosks": [[8, 9, 1]]})");
  EXPECT_EQ(d.names, (std::vector<std::string>{"Bridge St", "Market"}));
  ASSERT_EQ(d.signals.size(), 1u);
  expectNear(d.signals[0].ahead, {1, 3});
  EXPECT_EQ(d.signals[0].halfWidth, 4);
  EXPECT_EQ(d.signals[0].kind, 0);
  ASSERT_EQ(d.crossings.size(), 1u);
  expectNear(d.crossings[0].ahead, {2, 2});
  EXPECT_EQ(d.crossings[0].kind, 2);
  EXPECT_EQ(d.stops, (std::vector<CityDetail::Spot>{{{5, 6}, 7, 0, -1}, {{5, 6}, 7, 2.9, 2}}));
  EXPECT_EQ(d.benches, (std::vector<CityDetail::Spot>{{{1, 2}, 0, 0, -1}, {{1, 2}, 3, 4, -1}}));
  EXPECT_EQ(d.hire, (std::vector<CityDetail::Spot>{{{0, 0}, 1, -1, -1}}));
  EXPECT_TRUE(d.statues.empty());  // a name index beyond 64 bits drops its row
  ASSERT_EQ(d.pitches.size(), 1u);
  EXPECT_EQ(d.pitches[0].halfLength, 50);
  EXPECT_EQ(d.pitches[0].halfWidth, 30);
  EXPECT_EQ(d.pitches[0].sport, 2);
  EXPECT_EQ(d.pitches[0].surface, 1);
  expectNear(d.pitches[0].ahead, {0, 1});
  ASSERT_EQ(d.shops.size(), 2u);
  expectNear(d.shops[0].out, {2, 4});
  EXPECT_EQ(d.shops[0].width, 6);
  EXPECT_EQ(d.shops[0].name, 1);
  EXPECT_EQ(d.shops[1].kind, 9'000'000'000'000'000'000);
  EXPECT_EQ(d.kiosks, (std::vector<CityDetail::Spot>{{{8, 9}, 1, 0, -1}}));
}

TEST(CityDetailRows, BarriersAndPlaygroundsNeedEnoughPoints) {
  const CityDetail d = detailOf(R"({
    "barriers": [{"k": 2, "p": [[0, 0], [5, 0, 9]]}, {"k": 1, "h": 1.5, "p": [[0, 0]]},
                 {"k": 3, "h": 2, "p": [[0, 0], [1], [2, 2]]}, {"k": 4, "p": [[0, 0], [1]]}],
    "playgrounds": [{"p": [[0, 0], [1, 0]]}, {"p": [[0, 0], [1, 0], [1, 1]]}]})");
  EXPECT_EQ(d.barriers,
            (std::vector<CityDetail::Barrier>{{2, 0, {{0, 0}, {5, 0}}}, {3, 2, {{0, 0}, {2, 2}}}}));
  EXPECT_EQ(d.playgrounds, (std::vector<std::vector<Double2>>{{{0, 0}, {1, 0}, {1, 1}}}));
}

TEST(CityDetailRows, AValueOfTheWrongKindFailsTheWholeFile) {
  for (const char* text : {R"({"signals": [[1, "2", 3, 4]]})", R"({"benches": [5]})", R"({"names": [1]})",
                           R"({"barriers": [{"p": [[0, 0], [1, 1]]}]})", R"({"barriers": [{"k": 1}]})",
                           R"({"barriers": [{"k": 1.5, "p": []}]})", R"({"playgrounds": [{}]})",
                           R"({"shops": {}})", R"([])", R"({"a": 1, "a": 2})"}) {
    SCOPED_TRACE(text);
    EXPECT_ANY_THROW(CityDetail::Raw::decode(asBytes(std::string(text))));
  }
}

class CityDetailLoadTest : public ::testing::Test {
 protected:
  testing::TemporaryFolder folder{"rivok-detail"};
  ScopedResourceOverride resources{folder.path()};
  LaunchFlags perf{{"rivok", "-rivok-perf"}};

  std::optional<CityDetail> loadLogged(const std::string& name, std::string& printed) {
    ::testing::internal::CaptureStdout();
    auto detail = CityDetail::load(detailDesign(name), perf);
    printed = ::testing::internal::GetCapturedStdout();
    return detail;
  }
};

TEST_F(CityDetailLoadTest, FindsTheDetailBesideTheCityInTheCapitalisedFolder) {
  writeDetailText(folder.path() / "Dt Folder" / "dt folder-detail.json", R"({"lamps": [[1, 2]]})");
  const auto detail = CityDetail::load(detailDesign("dt folder"));
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->lamps.size(), 1u);
  writeDetailText(folder.path() / "dt-top-detail.json", "{}");
  EXPECT_EQ(CityDetail::load(detailDesign("dt-top")), CityDetail{});
  EXPECT_FALSE(CityDetail::load(RouteDesign{.id = "none"}));
}

TEST_F(CityDetailLoadTest, InstalledMapNamesAreNeverSearched) {
  writeDetailText(folder.path() / "maps" / "dtkey" / "town-detail.json", "{}");
  std::string printed;
  EXPECT_FALSE(loadLogged("maps/dtkey/town", printed));
  EXPECT_EQ(printed, "[detail] no street detail for maps/dtkey/town\n");
}

TEST_F(CityDetailLoadTest, EveryOutcomeIsRememberedForTheProcess) {
  const auto good = folder.path() / "dt-good-detail.json";
  writeDetailText(good, R"({"bins": [[1, 1]]})");
  ASSERT_TRUE(CityDetail::load(detailDesign("dt-good")));
  std::filesystem::remove(good);
  EXPECT_TRUE(CityDetail::load(detailDesign("dt-good")));

  std::string printed;
  EXPECT_FALSE(loadLogged("dt-missing", printed));
  EXPECT_EQ(printed, "[detail] no street detail for dt-missing\n");
  writeDetailText(folder.path() / "dt-missing-detail.json", "{}");
  EXPECT_FALSE(loadLogged("dt-missing", printed));
  EXPECT_EQ(printed, "");  // a remembered none is neither searched nor reported again

  writeDetailText(folder.path() / "dt-broken-detail.json", R"({"signals": "no"})");
  EXPECT_FALSE(loadLogged("dt-broken", printed));
  EXPECT_EQ(printed, "[detail] no street detail for dt-broken\n");
  writeDetailText(folder.path() / "dt-big-detail.json", "{}" + std::string(17u << 20, ' '));
  EXPECT_FALSE(CityDetail::load(detailDesign("dt-big")));
}

}  // namespace
}  // namespace rivok
