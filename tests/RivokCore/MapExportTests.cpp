#include "RivokCore/Export/MapExport.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "RivokCore/Course/MapLap.hpp"
#include "RivokCore/Maps/BuiltInPacks.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"
#include "Support/TemporaryFolder.hpp"
#include "Support/TestData.hpp"

namespace rivok {
namespace {

namespace fs = std::filesystem;

// A square loop of true scale. Ids must differ between tests: laps are
// cached by design id.
RouteDesign squareLoop(std::string id) {
  return RouteDesign{
      .id = std::move(id),
      .index = 3,
      .name = "Square",
      .blurb = "Four sides",
      .isLoop = true,
      .points = {{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75}},
      .legs = {Leg::flat(1000, 0), Leg::up(400, 5, "Hill"), Leg::down(400, 5), Leg::flat(200, 0)},
      .metresPerUnit = 1000.0,
  };
}

MapWorld worldOfSide(double side) {
  MapWorld world;
  world.box = MapBox{{0, 0}, side};
  return world;
}

std::string exportRefusal(const std::function<void()>& run) {
  try {
    run();
    return "(exported)";
  } catch (const MapExportError& error) {
    return error.message;
  }
}

TEST(MapExport, RefusesWhatFormatOneCannotSay) {
  RouteDesign unscaled = squareLoop("export-unscaled");
  unscaled.metresPerUnit.reset();
  RouteDesign dataBox = squareLoop("export-data-box");
  dataBox.dataFile = "harbour";
  dataBox.dataSize = 999.5;
  RouteDesign open = squareLoop("export-open");
  open.isLoop = false;
  open.splits = {SplitDesign{.u0 = 0.5, .u1 = 0.3}};  // would be refused too, were it looked at
  RouteDesign leftOut = squareLoop("export-left-out");
  leftOut.splits = {SplitDesign{.u0 = 0.1, .u1 = 0.2, .altLegs = {Leg::flat(100, 0)}},
                    SplitDesign{.u0 = 0.5, .u1 = 0.3}};
  RouteDesign city = squareLoop("export-city");
  city.dataFile = "harbour";
  city.dataSize = 1000;

  struct Case {
    RouteDesign design;
    std::string message;
  };
  const std::vector<Case> cases = {
      {unscaled,
       "export-unscaled: format 1 routes are drawn true to scale, and this design has no metresPerUnit"},
      {dataBox, "export-data-box: its data box (999.5 m) and its scale (1000.0 m) differ"},
      {open, "export-open: format 1 routes are loops, and this one isn't"},
      {leftOut, "export-left-out: fork 1 has no designed legs and its lap leaves it out"},
      {city, "export-city reads Resources/harbour.json: pass it as city data"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(exportRefusal([&] { MapFile::exportDesign(c.design, std::nullopt); }), c.message);
  }
  // A road network of the map's own id needs no city data.
  MapWorld networked = worldOfSide(1000);
  networked.network = MapNetwork{};
  RouteDesign own = squareLoop("export-own-network");
  own.dataFile = "m";
  own.dataSize = 1000;
  const MapExport exported = MapFile::exportDesigns("m", "M", "", {own}, networked, {});
  EXPECT_FALSE(exported.file.routes[0].city.has_value());
  EXPECT_TRUE(exported.notes.empty());
}

TEST(MapExport, WritesEveryFieldOfADesign) {
  RouteDesign design = squareLoop("export-every-field");
  design.lockedTo = {Biome::coast, Biome::forest};
  design.suits = {CourseType::hilly};
  design.splits = {SplitDesign{.u0 = 0.1,
                               .u1 = 0.2,
                               .alt = {{0.5, 0.5}},
                               .altLegs = {Leg::flat(100, 1)},
                               .altName = "Back",
                               .altNodes = {"n1"}}};
  design.startAt = 0.25;
  design.wind = {WindZone{0.1, 0.2, 3, 270}};
  design.river = {{0.25, 0.5}, {0.75, 0.5}};
  design.riverWidth = 8;
  design.landmarks = {LandmarkSpot{"tower", {0.5, 0.5}, 90}};
  design.streets = {StreetSpan{0, "High Street"}};
  design.nodes = {"n0"};
  design.startHeight = 12;
  design.racing = false;
  design.labels = true;
  design.routeTimes = {TimeOfDay::day};
  design.routeWeather = {Weather::rain};

  const MapExport exported = MapFile::exportDesign(design, std::nullopt);
  MapRoute route;
  route.id = design.id;
  route.index = 3;
  route.name = "Square";
  route.blurb = "Four sides";
  route.scenery = {"coast", "forest"};
  route.suits = {"hilly"};
  route.racing = false;
  route.labels = true;
  route.time = {TimeOfDay::day};
  route.weather = {Weather::rain};
  route.points = {{250, 250}, {750, 250}, {750, 750}, {250, 750}};
  route.startAt = 0.25;
  route.startHeight = 12;
  route.legs = {{1000, 0, std::nullopt, "road"},
                {400, 5, "Hill", "road"},
                {400, -5, std::nullopt, "road"},
                {200, 0, std::nullopt, "road"}};
  route.forks = {MapFork{0.1, 0.2, {{500, 500}}, {{100, 1, std::nullopt, "road"}}, "Back", {"n1"}}};
  route.wind = {MapWind{0.1, 0.2, 3, 270}};
  route.streets = {MapStreet{0, "High Street"}};
  route.nodes = {"n0"};
  ASSERT_EQ(exported.file.routes.size(), 1u);
  EXPECT_EQ(exported.file.routes[0], route);

  EXPECT_EQ(exported.file.format, 1);
  EXPECT_EQ(exported.file.author, MapFile::Author::rivok());
  EXPECT_EQ(exported.file.world.box, (MapBox{{0, 0}, 1000}));
  ASSERT_EQ(exported.file.world.rivers.size(), 1u);
  EXPECT_EQ(exported.file.world.rivers[0].points, (std::vector<Double2>{{250, 500}, {750, 500}}));
  EXPECT_EQ(exported.file.world.rivers[0].width, 8);
  EXPECT_EQ(exported.file.world.landmarks, (std::vector<MapWorld::Landmark>{{"tower", {500, 500}, 90}}));
  EXPECT_TRUE(exported.notes.empty());
  EXPECT_EQ(exported.inexact, 0);

  // Its package holds the same file; an index of 0 or less is left out.
  EXPECT_EQ(MapPackage::decode(exported.package().encoded(true), MapLimits::standard).file().file,
            exported.file);
  for (const int index : {0, -2}) {
    RouteDesign unnumbered = squareLoop("export-unnumbered" + std::to_string(index));
    unnumbered.index = index;
    EXPECT_FALSE(MapFile::exportDesign(unnumbered, std::nullopt).file.routes[0].index.has_value());
  }
}

TEST(MapExport, WritesAGeneratedForkAsDesignedLegs) {
  RouteDesign design = squareLoop("export-generated");
  design.splits = {SplitDesign{.u0 = 0.225, .u1 = 0.375}};
  const MapExport exported = MapFile::exportDesign(design, std::nullopt);
  const std::vector<MapLeg>& legs = exported.file.routes[0].forks[0].legs;
  ASSERT_FALSE(legs.empty());
  const CourseFork& fork = MapLap::of(design)->forks[0];
  ASSERT_EQ(legs.size(), fork.altSegments.size());
  EXPECT_EQ(legs[1].name, fork.altSegments[1].label);
  EXPECT_EQ(legs[1].length, fork.altSegments[1].length);
  EXPECT_EQ(exported.notes,
            std::vector<std::string>{
                "export-generated: fork 0's other road was generated in code; written out as " +
                std::to_string(legs.size()) +
                " designed legs (its sign will say the road's name, not HILLS/FLATS)"});

  // A lap fork within 1e-12 of the split still matches; one further off doesn't.
  for (const auto& [id, shift, matches] :
       {std::tuple{"export-near", 5e-13, true}, std::tuple{"export-far", 1e-9, false}}) {
    RouteDesign shifted = squareLoop(id);
    shifted.splits = {SplitDesign{.u0 = 0.225 + shift, .u1 = 0.375}};
    ASSERT_EQ(MapLap::of(shifted)->forks.size(), 1u);  // the lap this id keeps
    RouteDesign exact = squareLoop(id);
    exact.splits = {SplitDesign{.u0 = 0.225, .u1 = 0.375}};
    EXPECT_EQ(
        exportRefusal([&] { MapFile::exportDesign(exact, std::nullopt); }),
        matches ? "(exported)" : std::string(id) + ": fork 0 has no designed legs and its lap leaves it out");
  }
}

TEST(MapExport, SharesCityDataAndBoxesBetweenRoutes) {
  const auto reading = [](std::string id, double x) {
    RouteDesign design = squareLoop(std::move(id));
    design.dataFile = "harbour";
    design.dataLo = {x, 0};
    design.dataSize = 1000;
    return design;
  };
  const std::map<std::string, Data> city{{"harbour", toData("{}")}};
  const MapLump harbour{"harbour.json", "city", "", 0};

  // One city lump is every route's by default, so neither names it.
  const MapExport one = MapFile::exportDesigns(
      "m", "M", "", {reading("export-a", 0), reading("export-b", 100)}, worldOfSide(1000), city);
  EXPECT_EQ(one.lumps, (std::map<std::string, Data>{{"harbour.json", toData("{}")}}));
  EXPECT_EQ(one.file.world.lumps, std::vector<MapLump>{harbour});
  EXPECT_FALSE(one.file.routes[0].city.has_value());
  EXPECT_FALSE(one.file.routes[1].city.has_value());
  // A route drawn where the world is has no box of its own.
  EXPECT_FALSE(one.file.routes[0].box.has_value());
  EXPECT_EQ(one.file.routes[1].box, (MapBox{{100, 0}, 1000}));
  EXPECT_TRUE(one.notes.empty());
  EXPECT_EQ(one.package().lumps(), one.lumps);

  // Beside another city lump, both name theirs.
  MapWorld withOther = worldOfSide(1000);
  withOther.lumps = {MapLump{"other.json", "city", "", 0}};
  const MapExport two =
      MapFile::exportDesigns("m", "M", "", {reading("export-c", 0), reading("export-d", 0)}, withOther, city);
  EXPECT_EQ(two.file.world.lumps, (std::vector<MapLump>{withOther.lumps[0], harbour}));
  EXPECT_EQ(two.file.routes[0].city, "harbour.json");
  EXPECT_EQ(two.file.routes[1].city, "harbour.json");

  // A design without city data in a world of one city lump reads that lump back.
  const MapExport other = MapFile::exportDesigns("m", "M", "", {squareLoop("export-e")}, withOther, {});
  EXPECT_EQ(other.notes, std::vector<std::string>{"export-e: reads other instead of nothing"});
}

TEST(MapExport, CountsInexactPointsAndNotesWhatDoesNotReadBack) {
  // At 3 m a unit, no number of metres gives back 0.1 exactly.
  RouteDesign design = squareLoop("export-inexact");
  design.metresPerUnit = 3.0;
  design.river = {{0.1, 0.5}, {0.5, 0.5}, {0.1, 0.1}};
  design.landmarks = {LandmarkSpot{"tower", {0.25, 0.5}, 0}};
  const MapExport exported = MapFile::exportDesign(design, std::nullopt);
  EXPECT_EQ(exported.inexact, 2);
  EXPECT_EQ(exported.notes,
            std::vector<std::string>{"export-inexact: the world's river doesn't give back the design's"});

  design.id = "export-landmark";
  design.river = {{0.5, 0.5}, {0.25, 0.25}};
  design.landmarks = {LandmarkSpot{"tower", {0.1, 0.5}, 0}};
  const MapExport landmark = MapFile::exportDesign(design, std::nullopt);
  EXPECT_EQ(landmark.inexact, 1);
  EXPECT_EQ(landmark.notes,
            std::vector<std::string>{"export-landmark: the world's landmarks don't give back the design's"});
}

TEST(MapExport, BoxesOfDesignsAndOfBoxes) {
  RouteDesign plain = squareLoop("export-box");
  EXPECT_EQ(MapFile::box(plain), (MapBox{{0, 0}, 1000}));
  plain.dataFile = "harbour";
  plain.dataLo = {250, -40};
  plain.dataSize = 1000.0;
  EXPECT_EQ(MapFile::box(plain), (MapBox{{250, -40}, 1000}));

  struct Case {
    std::vector<MapBox> boxes;
    MapBox holding;
  };
  const std::vector<Case> cases = {
      {{{{0, 0}, 10}, {{5, 5}, 10}}, {{0, 0}, 15}},
      {{{{0, 0}, 10}, {{2, 2}, 3}}, {{0, 0}, 10}},
      {{{{2, 2}, 3}, {{0, 0}, 10}}, {{0, 0}, 10}},
      {{{{0, 0}, 10}, {{0, 20}, 5}}, {{0, 0}, 25}},
      {{}, {{0, 0}, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(MapFile::box(c.boxes), c.holding);
}

TEST(MapExport, FindsTheBuiltInMapsUpwards) {
  const ::rivok::testing::TemporaryFolder folder("rivok-export-find");
  const fs::path holder = folder.path() / "checkout";
  fs::create_directories(holder / "Content" / "Maps");
  std::ofstream(holder / "Content" / "Maps" / "maps.json") << "{}";
  const fs::path content = holder / "Content";
  EXPECT_EQ(MapFile::findResources(holder), content);
  EXPECT_EQ(MapFile::findResources(content), content);
  EXPECT_EQ(MapFile::findResources(content / "Maps" / "."), content);

  fs::path deep = holder;
  for (int level = 1; level <= 12; ++level) {
    deep /= "d";
    fs::create_directories(deep);
    EXPECT_EQ(MapFile::findResources(deep), level <= 11 ? std::optional(content) : std::nullopt) << level;
  }
}

// The catalogue's maps export, and their packages hold the same files.
TEST(MapExport, ExportsTheBuiltInCatalogue) {
  const std::optional<fs::path> resources = MapFile::findResources(::rivok::testing::sourceRoot());
  ASSERT_TRUE(resources);
  const BuiltInPacks::Catalogue catalogue = BuiltInPacks::load(*resources / "Maps");
  const std::vector<MapExport> exports = MapExport::builtIns(*resources, catalogue.packs);
  ASSERT_EQ(exports.size(), catalogue.packs.size());
  for (std::size_t i = 0; i < exports.size(); ++i) {
    const MapExport& exported = exports[i];
    const MapFile& source = catalogue.packs[i].file;
    EXPECT_EQ(exported.file.id, source.id);
    EXPECT_EQ(exported.file.credits, source.credits);
    EXPECT_EQ(exported.file.routes.size(), source.routes.size());
    EXPECT_TRUE(exported.notes.empty()) << exported.notes.front();
    const MapPackage package = MapPackage::decode(exported.package().encoded(true), MapLimits::standard);
    EXPECT_EQ(package.file().file, exported.file);
    // Every route comes back as the design it was written from.
    const std::vector<RouteDesign> back = exported.file.designs(std::nullopt);
    for (std::size_t r = 0; r < back.size(); ++r) {
      EXPECT_EQ(back[r].points.size(), catalogue.packs[i].designs[r].points.size());
      EXPECT_EQ(exported.file.routes[r].multiplayer, source.routes[r].multiplayer);
    }
  }
}

}  // namespace
}  // namespace rivok
