#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MapFolderFixtures.hpp"
#include "RivokCore/Maps/MapTextureBudget.hpp"
#include "RivokCore/Validation/WadCheck.hpp"

namespace rivok {
namespace {

using testing::checkFolder;
using testing::folderMap;
using testing::folderOf;
using testing::issuesUnder;
using testing::jpegOfSize;
using testing::pngOfSize;

/// The issues of the pictures' steps.
std::vector<std::string> pictureIssues(const MapReport& report) {
  std::vector<std::string> out;
  for (const char* prefix : {"textures", "billboards", "preview.png"}) {
    for (std::string& issue : issuesUnder(report, prefix)) out.push_back(std::move(issue));
  }
  return out;
}

TEST(MapFolderPictures, TexturesAndBillboardsByTheirHeaders) {
  const MapWad wad = folderOf(folderMap(), {{"textures/bark.png", pngOfSize(256, 256)},
                                            {"textures/photo.png", jpegOfSize(256, 256)},
                                            {"textures/wide.png", pngOfSize(512, 256)},
                                            {"billboards/photo.jpg", jpegOfSize(300, 200)},
                                            {"billboards/poster.png", pngOfSize(64, 32)},
                                            {"billboards/tiny.png", pngOfSize(8, 8)},
                                            {"billboards/text.png", toData("not a picture")}});
  const MapReport report = checkFolder(wad);
  EXPECT_EQ(pictureIssues(report),
            (std::vector<std::string>{
                "error at textures/photo.png: isn't a PNG",
                "error at textures/wide.png: " + *MapTextureBudget::problem(512, 256, false),
                "error at billboards/text.png: isn't a JPEG or a PNG",
                "error at billboards/tiny.png: " + *MapTextureBudget::pictureProblem(8, 8),
            }));
  // Only the textures that passed are kept.
  EXPECT_EQ(report.textures, (std::map<std::string, std::int64_t>{{"bark.png", 256}}));
}

TEST(MapFolderPictures, TheThemesGroundAndSkyMayBeLarger) {
  const Data theme = toData(R"({"sky":{"texture":"sky.png"},"ground":{"texture":"grass.png"}})");
  const MapWad wad = folderOf(folderMap(), {{"theme.json", theme},
                                            {"textures/grass.png", pngOfSize(2048, 2048)},
                                            {"textures/sky.png", pngOfSize(2048, 1024)},
                                            {"textures/wall.png", pngOfSize(2048, 2048)}});
  const MapReport report = checkFolder(wad);
  ASSERT_TRUE(report.theme);
  EXPECT_EQ(pictureIssues(report), std::vector<std::string>{"error at textures/wall.png: " +
                                                            *MapTextureBudget::problem(2048, 2048, false)});
  EXPECT_EQ(report.textures, (std::map<std::string, std::int64_t>{{"grass.png", 2048}, {"sky.png", 2048}}));
}

TEST(MapFolderPictures, CountsAreLimitedApart) {
  MapWadLimits limits;
  limits.textures = 1;
  const MapReport billboards = checkFolder(folderOf(folderMap(), {{"textures/a.png", pngOfSize(16, 16)},
                                                                  {"billboards/a.png", pngOfSize(16, 16)},
                                                                  {"billboards/b.jpg", jpegOfSize(16, 16)}}),
                                           limits);
  EXPECT_EQ(pictureIssues(billboards),
            std::vector<std::string>{"error at billboards: at most 1 pictures; this map has 2"});

  const MapReport textures = checkFolder(
      folderOf(folderMap(), {{"textures/a.png", pngOfSize(16, 16)}, {"textures/b.png", pngOfSize(16, 16)}}),
      limits);
  EXPECT_EQ(pictureIssues(textures),
            std::vector<std::string>{"error at textures: at most 1 textures; this map has 2"});
  EXPECT_EQ(textures.textures.size(), 2u);
}

TEST(MapFolderPictures, DecodedBytesInWholeMegabytes) {
  // 4 MB of texture and 4 KB of billboard: 4,198,400 bytes decoded.
  const MapWad wad = folderOf(folderMap(), {{"textures/big.png", pngOfSize(1024, 1024)},
                                            {"billboards/small.png", pngOfSize(32, 32)}});
  struct Case {
    std::int64_t limit;
    std::vector<std::string> issues;
  };
  const std::vector<Case> cases = {
      {4'198'400, {}},
      {4'198'399,
       {"error at textures: they take 4 MB decoded (with the billboards' pictures); at most 4 MB"}},
      {4'198'400 - 1'048'575,
       {"error at textures: they take 4 MB decoded (with the billboards' pictures); at most 3 MB"}},
      {1, {"error at textures: they take 4 MB decoded (with the billboards' pictures); at most 0 MB"}},
  };
  for (const Case& c : cases) {
    MapWadLimits limits;
    limits.textureBytes = c.limit;
    EXPECT_EQ(pictureIssues(checkFolder(wad, limits)), c.issues) << c.limit;
  }
}

TEST(MapFolderPictures, PreviewIsSquareAndBestAt512) {
  struct Case {
    Data picture;
    std::optional<std::int64_t> side;
    std::vector<std::string> issues;
  };
  const std::vector<Case> cases = {
      {pngOfSize(512, 512), 512, {}},
      {pngOfSize(64, 64), 64, {"warning at preview.png: is 64 px; 512 px is best"}},
      {pngOfSize(1024, 1024), 1024, {"warning at preview.png: is 1024 px; 512 px is best"}},
      {pngOfSize(63, 63), std::nullopt, {"error at preview.png: is 63\u00d763 px: make it square, 512 px"}},
      {pngOfSize(1025, 1025),
       std::nullopt,
       {"error at preview.png: is 1025\u00d71025 px: make it square, 512 px"}},
      {pngOfSize(512, 256),
       std::nullopt,
       {"error at preview.png: is 512\u00d7256 px: make it square, 512 px"}},
      {jpegOfSize(512, 512), std::nullopt, {"error at preview.png: isn't a PNG"}},
  };
  for (const Case& c : cases) {
    const MapReport report = checkFolder(folderOf(folderMap(), {{"preview.png", c.picture}}));
    EXPECT_EQ(pictureIssues(report), c.issues) << c.picture.size();
    EXPECT_EQ(report.preview, c.side);
  }
}

TEST(MapFolderPictures, JerseyTexturesThenTintsAre512) {
  const MapWad wad = folderOf(folderMap());
  WadCheck check(wad, MapLimits::standard, MapWadLimits::standard, {});
  check.report.textures = {{"big.png", 1024}, {"right.png", 512}};
  MapSkin blue;
  blue.jerseyTexture = "big.png";
  blue.jerseyTint = "big.png";
  MapSkin red;
  red.jerseyTexture = "right.png";
  red.jerseyTint = "refused.png";  // failed its own check: no width to judge
  check.report.skins = {{"blue", blue}, {"red", red}};
  check.jerseysAndPreview();
  EXPECT_EQ(testing::described(check.issues),
            (std::vector<std::string>{
                "warning at skins/blue.json jerseyTexture: big.png is 1024 px; jersey textures are 512 px",
                "warning at skins/blue.json jerseyTint: big.png is 1024 px; jersey textures are 512 px"}));
}

}  // namespace
}  // namespace rivok
