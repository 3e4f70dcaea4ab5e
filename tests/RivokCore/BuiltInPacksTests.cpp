#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "RivokCore/Course/MapLap.hpp"
#include "RivokCore/Maps/BuiltInPacks.hpp"
#include "RivokCore/Text/MapText.hpp"
#include "RivokPlatform/Files/FileIO.hpp"
#include "RivokPlatform/Files/ResourceLocator.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "Support/TemporaryFolder.hpp"
#include "Support/TestData.hpp"

namespace rivok {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryFolder;

const fs::path shippedMaps = testing::sourceRoot() / "Content" / "Maps";

void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  writeTextFileAtomically(path, text);
}

std::string packWorld(const std::string& fields, const std::string& symbol = "leaf",
                      const std::string& blurb = "Fields and woods.") {
  return R"({"id":"vale","name":"Green Vale","blurb":")" + blurb + R"(","symbol":")" + symbol + "\"" + fields + "}";
}

std::string catalogue(const std::string& packs, const std::string& worlds = "[]") {
  return R"({"format":1,"packs":)" + packs + R"(,"worlds":)" + worlds + "}";
}

// A one-kilometre world with one region of woods and the given routes (id, index).
std::string mapJson(const std::vector<std::pair<std::string, int>>& routes) {
  std::string text =
      R"({"format":1,"id":"m","name":"M","version":1,"author":{"name":"A"},)"
      R"("world":{"box":{"origin":[0,0],"size":1000},)"
      R"("regions":[{"name":"Woods","biome":"forest","centre":[500,500],"radius":400}]},"routes":[)";
  for (std::size_t i = 0; i < routes.size(); ++i) {
    if (i > 0) text += ",";
    text += R"({"id":")" + routes[i].first + R"(","index":)" + std::to_string(routes[i].second) +
            R"(,"name":"R","points":[[100,100],[900,100],[900,900],[100,900]],"legs":[{"length":3200,"grade":0}]})";
  }
  return text + "]}";
}

std::string describe(const std::exception& error) {
  if (const auto* decode = dynamic_cast<const MapDecodeError*>(&error)) return decode->description();
  return error.what();
}

// MARK: The catalogue

TEST(BuiltInPacks, CatalogueRefusals) {
  const std::string packMessage = "packs: expected the packs' folder names (a–z, 0–9, - and _)";
  const std::string symbolMessage = "worlds[0].symbol: an SF Symbol's name";
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {R"({"format":2})", "format: maps.json is format 1; this one says 2"},
      {R"({})", "format: is missing (it's required)"},
      {R"({"format":null})", "format: is missing (it's required)"},
      {catalogue(R"(["Alps"])"), packMessage},
      {catalogue(R"(["-alps"])"), packMessage},
      {catalogue(R"(["_alps"])"), packMessage},
      {catalogue(R"([""])"), packMessage},
      {catalogue("[\"" + std::string(65, 'a') + "\"]"), packMessage},
      {R"({"format":1,"version":3})",
       "version: isn't a field of maps.json (format, packs, calendar, worlds)"},
      {catalogue("[]", "[" + packWorld("") + "," + packWorld("") + "]"), "worlds: each world's id once"},
      {catalogue(R"(["a"])", "[" + packWorld(R"(,"packs":["a","b"])") + "]"),
       "worlds[0].packs: one or more of the packs this index lists"},
      {catalogue("[]", "[" + packWorld(R"(,"thumbnail":"none")") + "]"), "worlds[0].thumbnail: first or all"},
      {catalogue("[]", "[" + packWorld("", ".bike") + "]"), symbolMessage},
      {catalogue("[]", "[" + packWorld("", "Bike") + "]"), symbolMessage},
      {catalogue("[]", "[" + packWorld("", "bike_2") + "]"), symbolMessage},
      {catalogue("[]", R"([{"id":"Vale","name":"V","blurb":"","symbol":"leaf"}])"),
       "worlds[0].id: a–z, 0–9, - and _"},
      {catalogue("[]", R"([{"id":"vale","name":"V","blurb":""}])"),
       "worlds[0].symbol: is missing (it's required)"},
      {catalogue("[]", "[" + packWorld(R"(,"colour":"green")") + "]"),
       "worlds[0].colour: isn't a field of a world (id, name, blurb, symbol, packs, auto, thumbnail)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      BuiltInPacks::readIndex(asBytes(std::string_view(c.text)));
      ADD_FAILURE() << "accepted";
    } catch (const MapDecodeError& error) {
      EXPECT_EQ(error.description(), c.message);
    }
  }
}

TEST(BuiltInPacks, WorldTextsFollowTheMapTextRules) {
  const std::string blurb = "Visit www.example.com for more.";
  const auto problem = MapText::problem(blurb, MapText::Kind::blurb);
  ASSERT_TRUE(problem.has_value());
  try {
    BuiltInPacks::readIndex(asBytes(catalogue("[]", "[" + packWorld("", "leaf", blurb) + "]")));
    ADD_FAILURE() << "accepted";
  } catch (const MapDecodeError& error) {
    EXPECT_EQ(error.path, "worlds[0].blurb");
    EXPECT_EQ(error.message, *problem);
  }
  const auto titleProblem = MapText::problem("", MapText::Kind::title);
  ASSERT_TRUE(titleProblem.has_value());
  try {
    BuiltInPacks::readIndex(asBytes(catalogue("[]", R"([{"id":"v","name":"","blurb":"","symbol":"leaf"}])")));
    ADD_FAILURE() << "accepted";
  } catch (const MapDecodeError& error) {
    EXPECT_EQ(error.path, "worlds[0].name");
    EXPECT_EQ(error.message, *titleProblem);
  }
}

TEST(BuiltInPacks, CatalogueDefaultsAndWhatItKeeps) {
  const std::string longName(64, 'z');
  const std::string text = R"({"format":1,"packs":["alps_2",")" + longName +
                           R"("],"calendar":{"home":["h"],"tour":["t1","t2"],"later":true},"worlds":[)" +
                           packWorld(R"(,"packs":["alps_2"],"auto":true,"thumbnail":"all")") + "," +
                           R"({"id":"bare","name":"Bare","blurb":"","symbol":"figure.outdoor.cycle"}]})";
  const BuiltInPacks::Index index = BuiltInPacks::readIndex(asBytes(text));
  EXPECT_EQ(index.packs, (std::vector<std::string>{"alps_2", longName}));
  EXPECT_EQ(index.calendarHome, std::vector<std::string>{"h"});
  EXPECT_EQ(index.calendarTour, (std::vector<std::string>{"t1", "t2"}));
  ASSERT_EQ(index.worlds.size(), 2u);
  EXPECT_EQ(index.worlds[0], (BuiltInPacks::World{"vale", "Green Vale", "Fields and woods.", "leaf", {"alps_2"}, true, "all"}));
  EXPECT_EQ(index.worlds[1], (BuiltInPacks::World{"bare", "Bare", "", "figure.outdoor.cycle", {}, false, "first"}));

  // Nothing but the format: no packs, calendar or worlds.
  EXPECT_EQ(BuiltInPacks::readIndex(asBytes(std::string_view(R"({"format":1})"))), BuiltInPacks::Index{});
  EXPECT_EQ(BuiltInPacks::readIndex(asBytes(std::string_view(R"({"format":1,"calendar":null,"worlds":null})"))),
            BuiltInPacks::Index{});
}

// MARK: A maps folder

class BuiltInPacksFolder : public ::testing::Test {
 protected:
  void write(const std::string& index, const std::vector<std::pair<std::string, std::string>>& packs) {
    writeText(temp.path() / "maps.json", index);
    for (const auto& [name, map] : packs) writeText(temp.path() / name / "map.json", map);
  }

  std::string readError() {
    try {
      BuiltInPacks::read(temp.path());
    } catch (const std::exception& error) {
      return describe(error);
    }
    return "accepted";
  }

  TemporaryFolder temp{"rivok-maps"};
};

TEST_F(BuiltInPacksFolder, ReadsPacksIntoDesigns) {
  write(catalogue(R"(["north","south"])", "[" + packWorld(R"(,"packs":["south"])") + "]"),
        {{"north", mapJson({{"n1", 1}, {"n2", 2}})}, {"south", mapJson({{"s1", 3}})}});
  const BuiltInPacks::Catalogue read = BuiltInPacks::read(temp.path());
  ASSERT_EQ(read.packs.size(), 2u);
  EXPECT_EQ(read.packs[0].name, "north");
  EXPECT_EQ(read.packs[0].folder, temp.path() / "north");
  EXPECT_EQ(read.packs[0].file.routes.size(), 2u);

  const std::vector<RouteDesign> designs = read.designs();
  ASSERT_EQ(designs.size(), 3u);
  EXPECT_EQ(designs[0].id, "n1");
  EXPECT_EQ(designs[2].id, "s1");
  EXPECT_EQ(designs[2].dataFile, "south");
  EXPECT_EQ(designs[2].dataLo, (Double2{0, 0}));
  EXPECT_EQ(designs[2].dataSize, 1000);
  // The routes name no scenery, so the regions they pass give it.
  EXPECT_EQ(designs[0].lockedTo, std::vector<Biome>{Biome::forest});

  EXPECT_EQ(read.pack("south"), &read.packs[1]);
  EXPECT_EQ(read.pack("west"), nullptr);
  EXPECT_EQ(read.pack(designs[0]), &read.packs[0]);
  EXPECT_EQ(read.world(designs[2]), &read.index.worlds[0]);
  EXPECT_EQ(read.world(designs[0]), nullptr);
  RouteDesign loose = designs[0];
  loose.dataFile.reset();
  EXPECT_EQ(read.pack(loose), nullptr);
  EXPECT_EQ(read.world(loose), nullptr);
}

TEST_F(BuiltInPacksFolder, FirstWorldListingAPackOwnsIt) {
  write(catalogue(R"(["p"])", R"([{"id":"one","name":"One","blurb":"","symbol":"a","packs":["p"]},)"
                              R"({"id":"two","name":"Two","blurb":"","symbol":"b","packs":["p"]}])"),
        {{"p", mapJson({{"r", 1}})}});
  const BuiltInPacks::Catalogue read = BuiltInPacks::read(temp.path());
  EXPECT_EQ(read.world(read.packs[0].designs[0])->id, "one");
}

TEST_F(BuiltInPacksFolder, FolderRefusals) {
  struct Case {
    const char* name;
    std::string index;
    std::vector<std::pair<std::string, std::string>> packs;
    std::string message;  // a prefix of the error's text
  };
  const std::vector<Case> cases = {
      {"a route in two packs", catalogue(R"(["a","b"])"), {{"a", mapJson({{"r", 1}})}, {"b", mapJson({{"r", 2}})}},
       "maps.json: the route r is in two packs"},
      {"a pack listed twice", catalogue(R"(["a","a"])"), {{"a", mapJson({{"r", 1}})}},
       "maps.json: the route r is in two packs"},
      {"index 0", catalogue(R"(["a"])"), {{"a", mapJson({{"r", 0}})}},
       "maps.json: the route r has no network number of its own (index 0)"},
      {"a shared index", catalogue(R"(["a"])"), {{"a", mapJson({{"r", 5}, {"q", 5}})}},
       "maps.json: the route q has no network number of its own (index 5)"},
      {"map.json not JSON", catalogue(R"(["a"])"), {{"a", "{\"format\":"}}, "map.json: isn't valid JSON ("},
      {"map.json refused", catalogue(R"(["a"])"), {{"a", "{\"format\":1}"}}, "id: is missing (it's required)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(temp.path());
    fs::create_directories(temp.path());
    write(c.index, c.packs);
    const std::string message = readError();
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
  }
}

TEST_F(BuiltInPacksFolder, FileProblemsPassOutAsFileErrors) {
  // No catalogue at all.
  EXPECT_THROW(BuiltInPacks::read(temp.path()), FileError);
  // A pack folder without its map.
  write(catalogue(R"(["gone"])"), {});
  try {
    BuiltInPacks::read(temp.path());
    ADD_FAILURE() << "accepted";
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), FileErrorKind::missing);
  }
  // A catalogue that cannot be read as a file.
  fs::remove(temp.path() / "maps.json");
  fs::create_directories(temp.path() / "maps.json");
  try {
    BuiltInPacks::read(temp.path());
    ADD_FAILURE() << "accepted";
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), FileErrorKind::notRegularFile);
  }
}

TEST_F(BuiltInPacksFolder, LoadingGivesTheMessagesTheProgramStopsWith) {
  try {
    BuiltInPacks::load(std::nullopt);
    ADD_FAILURE() << "loaded";
  } catch (const BuiltInPacks::LoadError& error) {
    EXPECT_STREQ(error.what(),
                 "Rivok's own maps (Maps/maps.json) aren't in this build: bundle Content/Maps, run inside the "
                 "checkout, or set RIVOK_MAPS");
  }

  write(R"({"format":2})", {});
  try {
    BuiltInPacks::load(temp.path());
    ADD_FAILURE() << "loaded";
  } catch (const BuiltInPacks::LoadError& error) {
    EXPECT_EQ(std::string(error.what()), "Rivok's own maps in " + temp.path().string() +
                                             " don't read: format: maps.json is format 1; this one says 2");
  }

  // The reader takes a catalogue without routes; the application does not.
  for (const std::string& index : {catalogue("[]"), catalogue(R"(["a"])")}) {
    write(index, {{"a", mapJson({})}});
    EXPECT_NO_THROW(BuiltInPacks::read(temp.path()));
    try {
      BuiltInPacks::load(temp.path());
      ADD_FAILURE() << "loaded";
    } catch (const BuiltInPacks::LoadError& error) {
      EXPECT_EQ(std::string(error.what()), "Rivok's own maps in " + temp.path().string() +
                                               " hold no route: maps.json must list a pack with at least one route");
    }
  }

  write(catalogue(R"(["a"])"), {{"a", mapJson({{"r", 1}})}});
  EXPECT_EQ(BuiltInPacks::load(temp.path()).packs.size(), 1u);
}

// MARK: Finding the maps folder

class BuiltInPacksSearch : public ::testing::Test {
 protected:
  // A folder that holds a catalogue.
  fs::path maps(const fs::path& folder) {
    writeText(folder / "maps.json", "{}");
    return folder;
  }

  TemporaryFolder temp{"rivok-search"};
};

TEST_F(BuiltInPacksSearch, PlacesAreTriedInOrder) {
  const fs::path root = temp.path();
  BuiltInPacks::Places places;
  places.chosen = maps(root / "chosen");
  places.environment = maps(root / "env").string();
  places.resourceRoots = {root / "no-resources", root / "resources"};
  maps(root / "resources" / "Maps");
  places.startFolders = {root / "checkout" / "build"};
  maps(root / "checkout" / "Content" / "Maps");

  EXPECT_EQ(BuiltInPacks::locate(places), root / "chosen");
  // A folder without "maps.json" is passed over.
  fs::remove(root / "chosen" / "maps.json");
  EXPECT_EQ(BuiltInPacks::locate(places), root / "env");
  places.environment = (root / "empty").string();
  EXPECT_EQ(BuiltInPacks::locate(places), root / "resources" / "Maps");
  places.resourceRoots.pop_back();
  EXPECT_EQ(BuiltInPacks::locate(places), root / "checkout" / "Content" / "Maps");
  // An empty variable names no folder, not the current one.
  places.environment = "";
  places.startFolders = {root / "elsewhere"};
  EXPECT_EQ(BuiltInPacks::locate(places), std::nullopt);
}

TEST_F(BuiltInPacksSearch, TheClimbStopsAfterTwelveFolders) {
  const fs::path checkout = temp.path() / "checkout";
  const fs::path found = maps(checkout / "Content" / "Maps");
  fs::path start = checkout;
  for (int level = 1; level <= 12; ++level) {
    start /= "d" + std::to_string(level);
    BuiltInPacks::Places places;
    places.startFolders = {start};
    SCOPED_TRACE(level);
    if (level <= 11) {
      EXPECT_EQ(BuiltInPacks::locate(places), found);
    } else {
      EXPECT_EQ(BuiltInPacks::locate(places), std::nullopt);
    }
  }
  // A start folder is standardised first: ".." and "." count as the folders they name.
  BuiltInPacks::Places places;
  places.startFolders = {checkout / "d1" / ".." / "." / "Content" / "Maps"};
  EXPECT_EQ(BuiltInPacks::locate(places), found);
  // The second start folder is climbed when the first finds nothing.
  places.startFolders = {temp.path() / "elsewhere", checkout / "d1"};
  EXPECT_EQ(BuiltInPacks::locate(places), found);
}

TEST_F(BuiltInPacksSearch, TheProcessPlaces) {
  const fs::path folder = temp.path() / "override";
  ScopedResourceOverride resources(folder);
  ::setenv("RIVOK_MAPS", "/somewhere/maps", 1);
  const BuiltInPacks::Places places = BuiltInPacks::Places::ofProcess();
  ::unsetenv("RIVOK_MAPS");
  EXPECT_EQ(places.environment, "/somewhere/maps");
  ASSERT_FALSE(places.resourceRoots.empty());
  EXPECT_EQ(places.resourceRoots.front(), folder);
  ASSERT_EQ(places.startFolders.size(), 2u);
  EXPECT_EQ(places.startFolders[0], fs::current_path());
  // The tests' own program lives in the build folder.
  EXPECT_TRUE(fs::exists(places.startFolders[1]));

  // The override's "Maps" is found through the resource locator.
  maps(folder / "Maps");
  BuiltInPacks::Places resourcesOnly;
  resourcesOnly.resourceRoots = BuiltInPacks::Places::ofProcess().resourceRoots;
  EXPECT_EQ(BuiltInPacks::locate(resourcesOnly), folder / "Maps");
}

// MARK: The shipped world

TEST(BuiltInPacksShipped, TheBuiltInWorldLoadsAndEveryRouteRides) {
  BuiltInPacks::use(shippedMaps);
  ASSERT_FALSE(BuiltInPacks::packs().empty());
  const BuiltInPacks::Index& index = BuiltInPacks::index();
  ASSERT_FALSE(index.worlds.empty());
  for (const BuiltInPacks::World& world : index.worlds) {
    EXPECT_EQ(MapText::problem(world.name, MapText::Kind::title), std::nullopt);
    EXPECT_EQ(MapText::problem(world.blurb, MapText::Kind::blurb), std::nullopt);
  }

  struct Expected {
    double metres;
    bool climb;
    bool sprint;
    std::size_t forks;
  };
  const std::vector<Expected> expected = {{8550, true, true, 0}, {9820, false, false, 1}};
  const std::vector<RouteDesign>& designs = BuiltInPacks::designs();
  ASSERT_GE(designs.size(), expected.size());
  for (const RouteDesign& design : designs) {
    SCOPED_TRACE(design.id);
    EXPECT_GE(design.index, 1);
    EXPECT_LE(design.index, 31);
    ASSERT_NE(BuiltInPacks::pack(design), nullptr);
    EXPECT_EQ(BuiltInPacks::pack(design)->name, *design.dataFile);
    EXPECT_NE(BuiltInPacks::world(design), nullptr);

    const auto lap = MapLap::of(design);
    ASSERT_NE(lap, nullptr);
    // Plausible for a countryside lap: a few kilometres, gentle grades.
    EXPECT_GT(lap->length, 3000);
    EXPECT_LT(lap->length, 30000);
    for (const Segment& segment : lap->course.segments()) {
      EXPECT_LE(std::abs(segment.grade), 12) << segment.grade;
    }
    for (const CourseFork& fork : lap->forks) {
      EXPECT_GT(fork.altLength, 0);
      EXPECT_LT(fork.start, lap->length);
    }
  }

  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(designs[i].id);
    const auto lap = MapLap::of(designs[i]);
    EXPECT_NEAR(lap->length, expected[i].metres, expected[i].metres * 0.03);
    const auto has = [&](RaceSegment::Kind kind) {
      return std::any_of(lap->segments.begin(), lap->segments.end(),
                         [&](const RaceSegment& s) { return s.kind == kind; });
    };
    if (expected[i].climb) {
      EXPECT_TRUE(has(RaceSegment::Kind::kom));
    }
    if (expected[i].sprint) {
      EXPECT_TRUE(has(RaceSegment::Kind::sprint));
    }
    EXPECT_EQ(lap->forks.size(), expected[i].forks);
    // Climbs on a lap go up by a plausible height.
    double climbed = 0;
    for (const Segment& segment : lap->course.segments()) {
      if (segment.grade > 0) climbed += segment.length * segment.grade / 100;
    }
    EXPECT_GT(climbed, 20);
    EXPECT_LT(climbed, 400);
  }
}

}  // namespace
}  // namespace rivok
