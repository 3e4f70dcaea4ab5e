#include "RivokCore/Maps/MapLibrary.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "RivokCore/Course/Course.hpp"
#include "RivokCore/Course/MapLap.hpp"
#include "RivokCore/Maps/BuiltInPacks.hpp"
#include "Support/TestData.hpp"

namespace rivok {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Ids carry a prefix of their own: map laps are cached by design id for the
// whole test program.
RouteDesign design(std::string id, int index, std::vector<CourseType> suits = {},
                   std::vector<Biome> lockedTo = {}, bool followRegions = false) {
  RouteDesign d;
  d.id = std::move(id);
  d.index = index;
  d.name = d.id;
  d.isLoop = true;
  d.lockedTo = std::move(lockedTo);
  d.suits = std::move(suits);
  d.points = {{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.2, 0.8}};
  d.legs = {Leg::flat(1500, 0), Leg::up(500, 5, "Hill"), Leg::down(500, 5)};
  d.followRegions = followRegions;
  return d;
}

std::vector<std::string> ids(const std::vector<RouteDesign>& designs) {
  std::vector<std::string> out;
  for (const RouteDesign& d : designs) out.push_back(d.id);
  return out;
}

std::string mapID(std::string_view head) {
  return std::string(head) + std::string(64 - head.size(), '0');
}

// A small built-in catalogue: an unlocked hilly loop, a flat coast road, an
// alpine pass that follows its regions and a forest loop locked without.
std::vector<RouteDesign> libraryDesigns() {
  return {design("ml-hill", 1, {CourseType::hilly}),
          design("ml-coast", 2, {CourseType::flat}, {Biome::coast}),
          design("ml-pass", 5, {CourseType::hilly, CourseType::mountain}, {Biome::alpine}, true),
          design("ml-wood", 7, {CourseType::hilly}, {Biome::forest})};
}

class MapLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { MapLibrary::removeDownloaded(); }
  void TearDown() override { MapLibrary::removeDownloaded(); }

  MapLibrary::TestCatalogue builtIns{libraryDesigns()};
};

TEST_F(MapLibraryTest, FindPrefersBuiltInsAndRegistrationLeavesClashesOut) {
  RouteDesign sameID = design("ml-hill", 150);
  sameID.name = "Impostor";
  MapLibrary::addDownloaded({sameID, design("ml-dl-clash", 2), design("ml-dl-a", 140), design("ml-dl-b", 0)});

  EXPECT_THAT(ids(MapLibrary::downloaded()), ElementsAre("ml-dl-a", "ml-dl-b"));
  EXPECT_EQ(MapLibrary::find("ml-hill")->name, "ml-hill");
  EXPECT_EQ(MapLibrary::find("ml-dl-b")->index, 0);
  EXPECT_FALSE(MapLibrary::find("ml-dl-clash"));
  EXPECT_FALSE(MapLibrary::find("nowhere"));

  // Registering a map again replaces its designs instead of adding them twice.
  RouteDesign renamed = design("ml-dl-a", 141);
  MapLibrary::addDownloaded({renamed});
  EXPECT_THAT(ids(MapLibrary::downloaded()), ElementsAre("ml-dl-b", "ml-dl-a"));
  EXPECT_EQ(MapLibrary::find("ml-dl-a")->index, 141);
}

TEST_F(MapLibraryTest, FindByIndexLooksAtRegisteredDesignsOnlyForDownloadIndexes) {
  MapLibrary::addDownloaded({design("ml-dl-low", 20), design("ml-dl-high", 200), design("ml-dl-over", 300)});
  MapLibrary::addCustom({design("ml-own", 0)}, mapID("a7"));

  struct Case {
    int index;
    std::optional<std::string> id;
  };
  const Case cases[] = {{1, "ml-hill"},      {7, "ml-wood"},      {200, "ml-dl-high"},
                        {20, std::nullopt},  {0, std::nullopt},   {103, std::nullopt},
                        {300, std::nullopt}, {256, std::nullopt}, {-1, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const auto found = MapLibrary::find(c.index);
    EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, c.id);
  }
}

TEST_F(MapLibraryTest, WireIndexComesFromTheIndexOrTheOwnMapID) {
  MapLibrary::addDownloaded({design("ml-dl", 140)});
  MapLibrary::addCustom({design("ml-own-a7", 0)}, mapID("a7"));
  MapLibrary::addCustom({design("ml-own-zz", 0)}, "zz" + std::string(62, 'x'));
  MapLibrary::addCustom({design("ml-own-40", 0)}, mapID("40"));
  MapLibrary::addCustom({design("ml-own-loose", 0)});

  EXPECT_EQ(MapLibrary::wireIndex(*MapLibrary::find("ml-own-a7")), 103);
  EXPECT_EQ(MapLibrary::wireIndex(*MapLibrary::find("ml-own-zz")), 64);
  EXPECT_EQ(MapLibrary::wireIndex(*MapLibrary::find("ml-own-40")), 64);
  EXPECT_EQ(MapLibrary::wireIndex(*MapLibrary::find("ml-own-loose")), 0);
  EXPECT_EQ(MapLibrary::wireIndex(*MapLibrary::find("ml-dl")), 140);
  EXPECT_EQ(MapLibrary::wireIndex(*MapLibrary::find("ml-pass")), 5);
  EXPECT_EQ(MapLibrary::wireIndex(design("ml-unregistered", 0)), 0);
}

TEST_F(MapLibraryTest, WireNamesOfOwnDesignsRoundTrip) {
  const std::string map = mapID("c3");
  MapLibrary::addCustom({design("lakeside", 0), design("river-run@0123456789ab", 0)}, map);
  MapLibrary::addDownloaded({design("ml-dl", 140)});

  for (const std::string id : {"lakeside", "river-run@0123456789ab"}) {
    SCOPED_TRACE(id);
    const RouteDesign own = *MapLibrary::find(id);
    const std::string name = MapLibrary::wireName(own);
    EXPECT_EQ(name, id.substr(0, id.find('@')) + "@" + map);
    EXPECT_EQ(MapLibrary::design(name), own);
  }
  // Built-in and downloaded designs go by their ids, which find resolves.
  EXPECT_EQ(MapLibrary::wireName(*MapLibrary::find("ml-hill")), "ml-hill");
  EXPECT_EQ(MapLibrary::wireName(*MapLibrary::find("ml-dl")), "ml-dl");
  EXPECT_FALSE(MapLibrary::design("ml-hill"));

  for (const std::string& refused :
       {"lakeside@" + map + "@x", "lakeside@" + mapID("C3"), "lakeside@" + map.substr(1),
        "lakeside@" + mapID("d4"), "nothere@" + map}) {
    SCOPED_TRACE(refused);
    EXPECT_FALSE(MapLibrary::design(refused));
  }
}

TEST_F(MapLibraryTest, CustomMapByPrefixAnswersTheSmallestMatchingID) {
  MapLibrary::addCustom({design("ml-a", 0)}, mapID("ab12"));
  MapLibrary::addCustom({design("ml-b", 0)}, mapID("ab03"));

  const std::uint8_t ab[] = {0xab};
  const std::uint8_t ab12[] = {0xab, 0x12};
  const std::uint8_t cd[] = {0xcd};
  EXPECT_EQ(MapLibrary::customMap(ab), mapID("ab03"));
  EXPECT_EQ(MapLibrary::customMap(ab12), mapID("ab12"));
  EXPECT_FALSE(MapLibrary::customMap(cd));
  EXPECT_FALSE(MapLibrary::customMap(ByteView{}));
}

TEST_F(MapLibraryTest, AutoPicksBySuitAndBiomeWithFallbacks) {
  struct Case {
    CourseType type;
    WorldChoice world;
    std::vector<std::string> candidates;
  };
  const Case cases[] = {
      // The automatic world skips locked designs unless they follow regions.
      {CourseType::hilly, WorldChoice::auto_, {"ml-hill", "ml-pass"}},
      {CourseType::hilly, WorldChoice::tour, {"ml-hill", "ml-pass"}},
      {CourseType::hilly, WorldChoice::forest, {"ml-hill", "ml-wood"}},
      {CourseType::mountain, WorldChoice::alpine, {"ml-pass"}},
      {CourseType::flat, WorldChoice::coast, {"ml-coast"}},
      // Nothing suits and fits: the unlocked or region-following designs of any type.
      {CourseType::flat, WorldChoice::desert, {"ml-hill", "ml-pass"}},
      {CourseType::crit, WorldChoice::auto_, {"ml-hill", "ml-pass"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(rawValue(c.type)) + " in " + std::string(id(c.world)));
    const std::uint64_t n = c.candidates.size();
    for (std::uint64_t seed = 0; seed < 2 * n; ++seed) {
      EXPECT_EQ(MapLibrary::autoDesign(c.type, c.world, seed).id, c.candidates[seed % n]);
    }
    const std::uint64_t huge = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(MapLibrary::autoDesign(c.type, c.world, huge).id, c.candidates[huge % n]);
  }
}

TEST(MapLibraryAuto, FallsBackToEveryDesignAndRefusesAnEmptyCatalogue) {
  {
    MapLibrary::TestCatalogue locked{{design("ml-l1", 1, {CourseType::flat}, {Biome::coast}),
                                      design("ml-l2", 2, {CourseType::flat}, {Biome::snow})}};
    EXPECT_EQ(MapLibrary::autoDesign(CourseType::hilly, WorldChoice::auto_, 3).id, "ml-l2");
  }
  MapLibrary::TestCatalogue empty{{}};
  EXPECT_THROW(MapLibrary::autoDesign(CourseType::hilly, WorldChoice::auto_, 0), std::logic_error);
}

TEST_F(MapLibraryTest, CourseRequestRidesItsMapOrTheAutomaticChoice) {
  MapLibrary::addDownloaded({design("ml-dl", 140)});
  CourseRequest request;
  request.type = CourseType::hilly;
  request.seed = 3;

  request.mapID = "ml-dl";
  EXPECT_EQ(request.design().id, "ml-dl");
  request.mapID = "ml-wood";  // locked to forest, but asked for by id
  EXPECT_EQ(request.design().id, "ml-wood");
  request.mapID = "auto";
  EXPECT_EQ(request.design().id, "ml-pass");  // seed 3 of (ml-hill, ml-pass)
}

TEST_F(MapLibraryTest, AddingAnOwnMapAgainReplacesItsList) {
  const std::string map = mapID("e1");
  MapLibrary::addCustom({design("ml-a", 140), design("ml-b", 0)}, map);
  RouteDesign newB = design("ml-b", 0);
  newB.name = "New B";
  MapLibrary::addCustom({design("ml-c", 0), newB}, map);

  EXPECT_THAT(ids(MapLibrary::customRoutes(map)), ElementsAre("ml-c", "ml-b"));
  EXPECT_EQ(MapLibrary::find("ml-b")->name, "New B");
  EXPECT_THAT(ids(MapLibrary::custom()), ElementsAre("ml-a", "ml-c", "ml-b"));
  // The earlier design stays registered and own, with index 0, but no map lists it.
  EXPECT_TRUE(MapLibrary::isCustom("ml-a"));
  EXPECT_EQ(MapLibrary::find("ml-a")->index, 0);
  EXPECT_FALSE(MapLibrary::find(140));
  EXPECT_FALSE(MapLibrary::customMapID("ml-a"));
  EXPECT_EQ(MapLibrary::customMapID("ml-c"), map);

  // Removing one design drops its whole map; the others stay own, without a map id.
  MapLibrary::removeCustom({"ml-c"});
  EXPECT_FALSE(MapLibrary::isDownloaded("ml-c"));
  EXPECT_THAT(MapLibrary::customRoutes(map), IsEmpty());
  EXPECT_TRUE(MapLibrary::isCustom("ml-b"));
  EXPECT_EQ(MapLibrary::wireName(*MapLibrary::find("ml-b")), "ml-b");
  EXPECT_EQ(MapLibrary::wireIndex(*MapLibrary::find("ml-b")), 0);
}

TEST_F(MapLibraryTest, ListsKeepOwnMapsApartFromDownloads) {
  MapLibrary::addDownloaded({design("ml-dl-low", 20), design("ml-dl-high", 200)});
  MapLibrary::addCustom({design("ml-own-2", 0), design("ml-own-1", 0)}, mapID("f0"));

  EXPECT_THAT(MapLibrary::multiplayerIDs(), ElementsAre("ml-hill", "ml-coast", "ml-pass", "ml-wood"));
  EXPECT_THAT(ids(MapLibrary::downloaded()), ElementsAre("ml-dl-low", "ml-dl-high"));
  EXPECT_THAT(ids(MapLibrary::custom()), ElementsAre("ml-own-2", "ml-own-1"));
  EXPECT_THAT(ids(MapLibrary::everything()),
              ElementsAre("ml-hill", "ml-coast", "ml-pass", "ml-wood", "ml-dl-low", "ml-dl-high"));
  EXPECT_THAT(ids(MapLibrary::rideWithOthers()),
              ElementsAre("ml-hill", "ml-coast", "ml-pass", "ml-wood", "ml-dl-high"));

  EXPECT_TRUE(MapLibrary::isDownloaded("ml-own-1"));
  EXPECT_FALSE(MapLibrary::isDownloaded("ml-hill"));
  EXPECT_TRUE(MapLibrary::isMultiplayer("ml-hill"));
  EXPECT_TRUE(MapLibrary::isMultiplayer("ml-dl-high"));
  EXPECT_FALSE(MapLibrary::isMultiplayer("ml-dl-low"));
  EXPECT_FALSE(MapLibrary::isMultiplayer("ml-own-1"));

  MapLibrary::removeDownloaded();
  EXPECT_THAT(MapLibrary::downloaded(), IsEmpty());
  EXPECT_THAT(MapLibrary::custom(), IsEmpty());
  EXPECT_FALSE(MapLibrary::isCustom("ml-own-1"));
  EXPECT_FALSE(MapLibrary::customMap(std::vector<std::uint8_t>{0xf0}));
}

TEST_F(MapLibraryTest, DataURLStaysInsideTheRegisteredFolder) {
  const fs::path folder = "/data/maps/k1";
  MapLibrary::addDownloaded({design("ml-dl-nofolder", 141)}, "k2", std::nullopt);
  EXPECT_TRUE(MapLibrary::isDownloaded("ml-dl-nofolder"));
  MapLibrary::addDownloaded({design("ml-dl", 140)}, "k1", folder);

  struct Case {
    std::string key;
    std::string suffix;
    std::optional<fs::path> file;
  };
  const Case cases[] = {
      {"maps/k1/town", "", folder / "town.json"},
      {"maps/k1/town", "-streets", folder / "town-streets.json"},
      {"maps//k1/town", "", folder / "town.json"},  // doubled "/" before the key reads as one
      {"/maps/k1/town", "", folder / "town.json"},
      {"maps/k1//town", "", std::nullopt},  // leaves "/" in the name
      {"maps/k1/sub/town", "", std::nullopt},
      {"maps/k1/.town", "", std::nullopt},
      {"maps/k1/../k2/town", "", std::nullopt},
      {"maps/k1/town", "/../x", std::nullopt},
      {std::string("maps/k1/town\0x", 14), "", std::nullopt},
      {"maps/k1", "", std::nullopt},
      {"maps/k1/", "", std::nullopt},
      {"atlas/k1/town", "", std::nullopt},
      {"maps/k2/town", "", std::nullopt},  // key given without a folder
      {"maps/k3/town", "", std::nullopt},
      {"town", "", std::nullopt},  // a built-in resource name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " + " + c.suffix);
    EXPECT_EQ(MapLibrary::dataURL(c.key, c.suffix), c.file);
  }
  MapLibrary::removeDownloaded();
  EXPECT_FALSE(MapLibrary::dataURL("maps/k1/town", ""));
}

TEST_F(MapLibraryTest, RegistriesTakeConcurrentRegistrations) {
  auto registerMany = [](char tag) {
    for (int i = 0; i < 50; ++i) {
      const std::string n = std::string(1, tag) + std::to_string(i);
      MapLibrary::addCustom({design("ml-t" + n, 0)},
                            mapID(std::string(1, tag) + "0" + std::to_string(i % 10)));
      MapLibrary::addDownloaded({design("ml-d" + n, 128 + i)});
      (void)MapLibrary::custom();
    }
  };
  std::thread a(registerMany, 'a');
  std::thread b(registerMany, 'b');
  a.join();
  b.join();
  EXPECT_EQ(MapLibrary::custom().size(), 100u);
  EXPECT_EQ(MapLibrary::downloaded().size(), 100u);
}

TEST_F(MapLibraryTest, MapLapOfIndexBuildsTheFoundDesign) {
  MapLibrary::addDownloaded({design("ml-lap-dl", 222)});

  const auto builtIn = MapLap::of(5);
  ASSERT_NE(builtIn, nullptr);
  EXPECT_EQ(builtIn->design.id, "ml-pass");
  EXPECT_EQ(builtIn, MapLap::of(*MapLibrary::find("ml-pass")));  // the cached lap
  EXPECT_NEAR(builtIn->length, 2500, 1e-9);

  const auto downloaded = MapLap::of(222);
  ASSERT_NE(downloaded, nullptr);
  EXPECT_EQ(downloaded->design.id, "ml-lap-dl");

  EXPECT_EQ(MapLap::of(0), nullptr);
  EXPECT_EQ(MapLap::of(99), nullptr);
}

// The catalogue the application ships.
TEST(MapLibraryBuiltIn, ListsTheShippedCatalogue) {
  BuiltInPacks::use(testing::sourceRoot() / "Content" / "Maps");
  MapLibrary::removeDownloaded();

  EXPECT_THAT(MapLibrary::multiplayerIDs(), ElementsAre("kestrel-hill-loop", "heron-water-circuit"));
  EXPECT_EQ(MapLibrary::find(1)->id, "kestrel-hill-loop");
  EXPECT_EQ(MapLibrary::find(2)->id, "heron-water-circuit");
  EXPECT_EQ(MapLibrary::all(), BuiltInPacks::designs());

  for (CourseType type : allCases<CourseType>()) {
    for (WorldChoice world : {WorldChoice::auto_, WorldChoice::village, WorldChoice::mars}) {
      EXPECT_TRUE(MapLibrary::find(MapLibrary::autoDesign(type, world, 11).id));
    }
  }
  const auto lap = MapLap::of(1);
  ASSERT_NE(lap, nullptr);
  EXPECT_EQ(lap->design.id, "kestrel-hill-loop");
  EXPECT_GT(lap->length, 1000);
}

}  // namespace
}  // namespace rivok
