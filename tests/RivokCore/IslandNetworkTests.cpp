#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RivokCore/Maps/IslandNetwork.hpp"
#include "RivokCore/Maps/MapFile.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"

namespace rivok {
namespace {

MapWorld islandWorld() {
  MapWorld world;
  world.box = MapBox{{-100, -200}, 1000};
  MapWorld::Terrain terrain;
  terrain.base = 4;
  terrain.hills = {MapWorld::Hill{{10, 20}, {30, 40}, 15, 60}};
  terrain.coasts = {{{0, 0}, {10, 0}, {10, 10}}};
  terrain.lakes = {MapWorld::Lake{std::string("Mere"), {{1, 2}, {3, 4}}, 2.5, std::nullopt, std::nullopt, std::nullopt},
                   MapWorld::Lake{std::nullopt, {{9, 9}}, 7, std::nullopt, std::nullopt, std::nullopt}};
  world.terrain = terrain;
  world.regions = {MapWorld::Region{"Pines", "Forest", {50, 60}, 120, std::string("boreal")}};
  MapNetwork network;
  network.nodes = {MapNetwork::Node{"z9", {5, 6}, 7}, MapNetwork::Node{"a1", {1, 1}, 0.5},
                   MapNetwork::Node{"z9", {8, 8}, 8}};
  network.roads = {MapNetwork::Road{"Shore Road", "tarmac", "a1", "z9", {{1, 1, 0.5}, {5, 6, 7}}, std::string("cobbles")}};
  world.network = network;
  return world;
}

std::string text(const Data& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(IslandNetwork, AnIslandNeedsTerrainAndNetwork) {
  MapWorld world = islandWorld();
  world.network.reset();
  EXPECT_EQ(MapIsland::of(world), std::nullopt);
  world = islandWorld();
  world.terrain.reset();
  EXPECT_EQ(MapIsland::of(world), std::nullopt);
}

TEST(IslandNetwork, IslandValueAndCanonicalText) {
  const auto island = MapIsland::of(islandWorld());
  ASSERT_TRUE(island.has_value());
  EXPECT_EQ(island->lo, (Double2{-100, -200}));
  EXPECT_EQ(island->size, 1000);
  EXPECT_EQ(island->base, 4);
  EXPECT_EQ(island->hills, islandWorld().terrain->hills);
  EXPECT_EQ(island->lake, (std::vector<Double2>{{1, 2}, {3, 4}}));
  EXPECT_EQ(island->lakeLevel, 2.5);
  ASSERT_EQ(island->regions.size(), 1u);
  EXPECT_EQ(island->regions[0].biome, Biome::village);
  // The first node of a repeated id wins; the region keeps its biome text;
  // surface and flavour are not written.
  EXPECT_EQ(text(island->networkJSON),
            R"({"coasts":[[[0,0],[10,0],[10,10]]],"lake":[[1,2],[3,4]],"lakeLevel":2.5,"lo":[-100,-200],)"
            R"("nodes":{"a1":[1,1,0.5],"z9":[5,6,7]},"regions":[{"b":"Forest","c":[50,60],"n":"Pines","r":120}],)"
            R"("roads":[{"a":"a1","b":"z9","k":"tarmac","n":"Shore Road","p":[[1,1,0.5],[5,6,7]]}],"size":1000})");
}

TEST(IslandNetwork, LakeMembersOnlyWithALake) {
  MapWorld world = islandWorld();
  world.terrain->lakes.clear();
  world.terrain->coasts.clear();
  auto island = MapIsland::of(world);
  ASSERT_TRUE(island.has_value());
  EXPECT_TRUE(island->lake.empty());
  EXPECT_EQ(island->lakeLevel, 0);
  const std::string written = text(island->networkJSON);
  EXPECT_EQ(written.rfind(R"({"coasts":[],"lo":)", 0), 0u) << written;
  EXPECT_EQ(written.find("lake"), std::string::npos);
  EXPECT_TRUE(written.ends_with(R"(,"size":1000})")) << written;

  world.terrain->lakes = {MapWorld::Lake{}};
  island = MapIsland::of(world);
  EXPECT_NE(text(island->networkJSON).find(R"("lake":[],"lakeLevel":0,)"), std::string::npos);
}

TEST(IslandNetwork, TheTextReadsBackAsTheNetwork) {
  const MapWorld world = islandWorld();
  const MapNetwork network = MapFile::network(MapIsland::of(world)->networkJSON, "island");
  MapNetwork expected;
  expected.nodes = {world.network->nodes[1], world.network->nodes[0]};
  expected.roads = world.network->roads;
  expected.roads[0].surface.reset();
  EXPECT_EQ(network, expected);
}

TEST(IslandNetwork, ReadingRefusals) {
  struct Case {
    const char* text;
    std::string path;
    std::string message;
  };
  const std::vector<Case> cases = {
      {R"({"nodes":{"z9":[1,2]},"roads":[]})", "isle.nodes.z9", "expected [x, y, height]"},
      {R"({"nodes":{"z9":[1,"2",3]},"roads":[]})", "isle.nodes.z9", "expected a number, found a string"},
      {R"({"nodes":[],"roads":[]})", "isle.nodes", "expected an object"},
      {R"({"roads":[]})", "isle.nodes", "is missing (it's required)"},
      {R"({"nodes":{},"roads":[{"n":"A","k":"tarmac","a":"x","b":"y","p":[[1,2]]}]})", "isle.roads[0].p[0]", ""},
      {R"({"nodes":{},"roads":[{"n":"A","k":"tarmac","a":"x","p":[]}]})", "isle.roads[0].b", "is missing (it's required)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      MapFile::network(asBytes(std::string_view(c.text)), "isle");
      ADD_FAILURE() << "accepted";
    } catch (const MapDecodeError& error) {
      EXPECT_EQ(error.path, c.path);
      if (!c.message.empty()) {
        EXPECT_EQ(error.message, c.message);
      }
    }
  }
  // Members it does not read are no error.
  const MapNetwork network =
      MapFile::network(asBytes(std::string_view(R"({"nodes":{},"roads":[],"lo":"x","extra":1})")), "isle");
  EXPECT_TRUE(network.nodes.empty());
  EXPECT_THROW(MapFile::network(asBytes(std::string_view("{")), "isle"), JSONParseError);
}

}  // namespace
}  // namespace rivok
