#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MapFolderModelFixtures.hpp"

namespace rivok {
namespace {

using ::rivok::testing::checkFolder;
using ::rivok::testing::folderIssues;
using ::rivok::testing::folderWith;

const std::string kTeamSkin = R"({"name": "Team Kestrel", "color": "#112233"})";
const std::string kBrokenSkin = R"({"name": "x", "color": "#112233"})";

std::string castWearing(const std::string& skin) {
  return R"({"riders": [{"id": "anna", "name": "Anna Berg", "emoji": "\uD83D\uDEB4", "specialty": "climber",
             "personality": "coach", "skin": ")" +
         skin + R"("}]})";
}

TEST(MapFolderSkins, RefusedSkinStillCountsForTheCastButNotForTheTheme) {
  const MapReport report = checkFolder(folderWith({
      {"skins/kestrel.json", kTeamSkin},
      {"skins/broken.json", kBrokenSkin},
      {"cast.json", castWearing("broken")},
      {"theme.json", R"({"youWear": "broken"})"},
  }));
  // Skins in name order, the cast (whose rider may wear any skin file),
  // then the theme's jersey, which needs a skin that read.
  EXPECT_EQ(folderIssues(report), (std::vector<std::string>{
                                      "error at skins/broken.json name: at least 2 characters",
                                      "error at theme.json youWear: \u201Cbroken\u201D isn't one of the "
                                      "map's skins (skins/<name>.json)",
                                  }));
  ASSERT_EQ(report.skins.size(), 1u);
  EXPECT_EQ(report.skins.at("kestrel").name, "Team Kestrel");
  ASSERT_EQ(report.cast.size(), 1u);
  EXPECT_EQ(report.cast[0].skin, "broken");

  const MapReport worn = checkFolder(folderWith({
      {"skins/kestrel.json", kTeamSkin},
      {"theme.json", R"({"youWear": "kestrel"})"},
  }));
  EXPECT_TRUE(folderIssues(worn).empty());
}

TEST(MapFolderSkins, TooManySkinsAreReportedFirstAndStillRead) {
  MapWadLimits limits;
  limits.skins = 1;
  const MapReport report = checkFolder(folderWith({
                                           {"skins/a.json", kTeamSkin},
                                           {"skins/b.json", kBrokenSkin},
                                           {"cast.json", castWearing("gone")},
                                       }),
                                       limits);
  EXPECT_EQ(folderIssues(report),
            (std::vector<std::string>{
                "error at skins: at most 1 skins; this map has 2",
                "error at skins/b.json name: at least 2 characters",
                "error at cast.json riders[0].skin: \u201Cgone\u201D isn't in skins/ (skins/gone.json)",
            }));
  EXPECT_EQ(report.skins.size(), 1u);
  EXPECT_TRUE(report.cast.empty());
}

}  // namespace
}  // namespace rivok
