// The built-in world as shipped in Content/Maps: it must read cleanly, its
// height grid must be the one its recipe makes, and its routes must be laps a
// rider can actually ride (closed, true to scale, on the ground it is drawn on).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "RivokCore/Maps/BuiltInHeights.hpp"
#include "RivokCore/Maps/HeightGrid.hpp"
#include "RivokCore/Maps/MapFile.hpp"
#include "RivokPlatform/Files/FileIO.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "Support/TestData.hpp"

namespace rivok {
namespace {

namespace fs = std::filesystem;

const fs::path kMaps = testing::sourceRoot() / "Content" / "Maps";
constexpr double kMaxGrade = 20;       // steepest a lap may get
constexpr double kCloseTolerance = 10; // net rise the flats may take up, metres

std::string describe(const std::vector<MapIssue>& issues) {
  std::string text;
  for (const MapIssue& issue : issues) text += issue.description() + "\n";
  return text;
}

double distance(Double2 a, Double2 b) { return std::hypot(b.x - a.x, b.y - a.y); }

// The length of a route drawn as a closed polygon; the smooth line a ride
// draws through the same points is a little longer, never by much.
double loopLength(const std::vector<Double2>& points) {
  double length = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    length += distance(points[i], points[(i + 1) % points.size()]);
  }
  return length;
}

double legsLength(const std::vector<MapLeg>& legs) {
  double sum = 0;
  for (const MapLeg& leg : legs) sum += leg.length;
  return sum;
}

double legsRise(const std::vector<MapLeg>& legs) {
  double rise = 0;
  for (const MapLeg& leg : legs) rise += leg.length * leg.grade / 100;
  return rise;
}

bool insideBox(const MapBox& box, Double2 p) {
  return p.x >= box.origin.x && p.x <= box.origin.x + box.size && p.y >= box.origin.y &&
         p.y <= box.origin.y + box.size;
}

// Even-odd rule over a closed outline.
bool insideOutline(const std::vector<Double2>& outline, Double2 p) {
  bool inside = false;
  for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
    const Double2 a = outline[i];
    const Double2 b = outline[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
  }
  return inside;
}

// The pack folders the catalogue lists, read once.
const std::vector<std::string>& cataloguePacks() {
  static const std::vector<std::string> packs = [] {
    const JSONValue catalogue = JSONValue::parse(readFileBounded(kMaps / "maps.json", 1 << 20));
    std::vector<std::string> names;
    const JSONValue* list = catalogue.ifObject() ? catalogue.ifObject()->find("packs") : nullptr;
    if (list) {
      for (const JSONValue& name : JSONValue::array(*list, "packs")) names.push_back(JSONValue::string(name, "packs"));
    }
    return names;
  }();
  return packs;
}

// One pack as the application loads it, with its ground.
struct Pack {
  std::string name;
  std::vector<MapIssue> warnings;
  MapFile map;
  HeightGrid grid;

  // The ground as the world describes it: the height grid plus the hills.
  double ground(Double2 at) const {
    double height = grid.heightAtMetres({at.x, at.y});
    for (const MapWorld::Hill& hill : map.world.terrain->hills) {
      const double turn = hill.rotation * 3.141592653589793 / 180;
      const double dx = at.x - hill.centre.x;
      const double dy = at.y - hill.centre.y;
      const double u = std::cos(turn) * dx + std::sin(turn) * dy;
      const double w = std::cos(turn) * dy - std::sin(turn) * dx;
      height += hill.height * std::exp(-(u * u / (2 * hill.sigma.x * hill.sigma.x) +
                                         w * w / (2 * hill.sigma.y * hill.sigma.y)));
    }
    return height;
  }
};

class BuiltInWorldContent : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(cataloguePacks().empty());
    for (const std::string& name : cataloguePacks()) {
      Pack& pack = packs.emplace_back();
      pack.name = name;
      const fs::path folder = kMaps / name;
      pack.map = MapFile::readFile(folder / "map.json", pack.warnings);
      ASSERT_TRUE(pack.map.world.terrain && pack.map.world.terrain->grid)
          << name << ": a built-in world stands on a height grid";
      const Data png = readFileBounded(folder / std::string(HeightGrid::fileName), 64 << 20);
      const MapWorld::TerrainBase& base = *pack.map.world.terrain->grid;
      pack.grid = HeightGrid::fromPNG({base.origin.x, base.origin.y}, base.cell, base.low, base.high, png);
    }
  }

  std::vector<Pack> packs;
};

TEST_F(BuiltInWorldContent, EveryPackReadsWithoutWarnings) {
  for (const Pack& pack : packs) {
    SCOPED_TRACE(pack.name);
    EXPECT_TRUE(pack.warnings.empty()) << describe(pack.warnings);
    EXPECT_EQ(pack.map.format, MapFile::currentFormat);
    EXPECT_EQ(pack.map.id, pack.name) << "a pack's folder is named after its map";
    EXPECT_FALSE(pack.map.routes.empty());
    ASSERT_TRUE(pack.map.world.network.has_value());
    EXPECT_FALSE(pack.map.world.network->roads.empty());
  }
}

TEST_F(BuiltInWorldContent, HeightsPictureIsWhatItsRecipeMakes) {
  const std::vector<BuiltInHeights> recipes = BuiltInHeights::all();
  for (const Pack& pack : packs) {
    SCOPED_TRACE(pack.name);
    const auto recipe = std::find_if(recipes.begin(), recipes.end(),
                                     [&](const BuiltInHeights& r) { return r.pack == pack.name; });
    ASSERT_NE(recipe, recipes.end()) << "every built-in pack with a grid has a recipe";

    // The committed picture holds exactly the recipe's samples. The bytes are
    // not compared: another zlib may pack the same samples differently.
    EXPECT_EQ(pack.grid.width, recipe->side);
    EXPECT_EQ(pack.grid.height, recipe->side);
    EXPECT_TRUE(pack.grid.samples == recipe->samples()) << "run MakeHeights and commit heights.png";

    // One recipe gives one picture, and the picture reads back as its samples.
    const Data first = recipe->png();
    EXPECT_EQ(first, recipe->png());
    EXPECT_TRUE(HeightGrid::decodePNG(first, HeightGrid::maxSide).samples == pack.grid.samples);

    // The grid covers the world's box, edge to edge.
    const MapWorld::TerrainBase& base = *pack.map.world.terrain->grid;
    const MapBox& box = pack.map.world.box;
    EXPECT_EQ(base.origin, (Double2{box.origin.x, box.origin.y}));
    EXPECT_DOUBLE_EQ(base.cell * static_cast<double>(recipe->side - 1), box.size);
  }
}

TEST(BuiltInHeightsRecipe, SeedAndBowlsShapeTheGround) {
  const BuiltInHeights recipe = BuiltInHeights::kestrelVale();
  const std::vector<std::uint16_t> samples = recipe.samples();
  ASSERT_EQ(samples.size(), static_cast<std::size_t>(recipe.side * recipe.side));

  BuiltInHeights reseeded = recipe;
  reseeded.seed += 1;
  EXPECT_NE(reseeded.samples(), samples);

  // A bowl lowers the ground under its centre and leaves the far corner alone.
  BuiltInHeights unbowled = recipe;
  unbowled.bowls.clear();
  const std::vector<std::uint16_t> without = unbowled.samples();
  const BuiltInHeights::Bowl& bowl = recipe.bowls.front();
  const auto centre = static_cast<std::size_t>(bowl.row * static_cast<double>(recipe.side) + bowl.column);
  EXPECT_LT(samples[centre], without[centre]);
  EXPECT_EQ(samples.front(), without.front());

  BuiltInHeights tooBig = recipe;
  tooBig.side = HeightGrid::maxSide + 1;
  EXPECT_THROW(tooBig.samples(), std::invalid_argument);
}

TEST_F(BuiltInWorldContent, EveryRouteHasAnIndexAndIdOfItsOwn) {
  // Over all packs: the catalogue turns every route into a design and numbers
  // the network's designs by these indexes.
  std::set<std::int64_t> indexes;
  std::set<std::string> ids;
  for (const Pack& pack : packs) {
    for (const MapRoute& route : pack.map.routes) {
      ASSERT_TRUE(route.index.has_value()) << route.id << " has no index";
      EXPECT_GE(*route.index, 1) << route.id;
      EXPECT_LE(*route.index, 31) << route.id;
      EXPECT_TRUE(indexes.insert(*route.index).second) << route.id << " repeats index " << *route.index;
      EXPECT_TRUE(ids.insert(route.id).second) << route.id << " is used twice";
    }
  }
}

TEST_F(BuiltInWorldContent, RoutesAreTrueScaleLoopsThatCloseTheirHeight) {
  for (const Pack& pack : packs) {
    for (const MapRoute& route : pack.map.routes) {
      SCOPED_TRACE(route.id);
      ASSERT_GE(route.points.size(), 4u);
      for (const Double2& p : route.points) {
        ASSERT_TRUE(insideBox(pack.map.world.box, p)) << p.x << ", " << p.y;
      }

      double longestStep = 0;
      for (std::size_t i = 1; i < route.points.size(); ++i) {
        longestStep = std::max(longestStep, distance(route.points[i - 1], route.points[i]));
      }
      const double gap = distance(route.points.back(), route.points.front());
      EXPECT_TRUE(gap <= 500 || gap <= 3 * longestStep) << "the loop doesn't close: " << gap << " m";

      // Legs are true to scale: they add up to the road as drawn.
      const double drawn = loopLength(route.points);
      const double legs = legsLength(route.legs);
      EXPECT_GE(drawn, 2000);
      EXPECT_NEAR(legs / drawn, 1.0, 0.05) << "legs " << legs << " m, drawn " << drawn << " m";
      EXPECT_LE(std::abs(legsRise(route.legs)), kCloseTolerance);
      for (const MapLeg& leg : route.legs) {
        EXPECT_LT(std::abs(leg.grade), kMaxGrade);
        EXPECT_TRUE(leg.kind == "road" || leg.kind == "sprint") << leg.kind;
      }
      EXPECT_NEAR(route.startHeight, pack.ground(route.points.front()), 0.5);
    }
  }
}

TEST_F(BuiltInWorldContent, OffersALoopWithAClimbAndASprintAndOneWithAFork) {
  bool climbAndSprint = false;
  bool fork = false;
  for (const Pack& pack : packs) {
    for (const MapRoute& route : pack.map.routes) {
      SCOPED_TRACE(route.id);
      // A climb worth timing: at least 500 m of road legs steeper than 1.5 %.
      double climb = 0;
      double longestClimb = 0;
      bool sprint = false;
      for (const MapLeg& leg : route.legs) {
        climb = leg.kind == "road" && leg.grade > 1.5 ? climb + leg.length : 0;
        longestClimb = std::max(longestClimb, climb);
        sprint = sprint || leg.kind == "sprint";
      }
      climbAndSprint = climbAndSprint || (longestClimb >= 500 && sprint);

      const double lap = legsLength(route.legs);
      for (const MapFork& f : route.forks) {
        fork = true;
        EXPECT_LE(0, f.start);
        EXPECT_LT(f.start, f.end);
        EXPECT_LT(f.end, 1);
        const double from = f.start * lap;
        const double to = f.end * lap;
        EXPECT_GE(to - from, 100);
        // The two roads meet again at one height: the other road climbs what
        // the main road climbs between the junctions.
        double mainRise = 0;
        double at = 0;
        for (const MapLeg& leg : route.legs) {
          const double overlap = std::min(at + leg.length, to) - std::max(at, from);
          if (overlap > 0) mainRise += overlap * leg.grade / 100;
          at += leg.length;
        }
        EXPECT_NEAR(legsRise(f.legs), mainRise, kCloseTolerance);
      }
    }
  }
  EXPECT_TRUE(climbAndSprint);
  EXPECT_TRUE(fork);
}

TEST_F(BuiltInWorldContent, RoutesFollowTheRoadNetwork) {
  for (const Pack& pack : packs) {
    SCOPED_TRACE(pack.name);
    const MapNetwork& network = *pack.map.world.network;
    std::map<std::string, Double2> junctions;
    for (const MapNetwork::Node& node : network.nodes) {
      EXPECT_TRUE(junctions.emplace(node.id, node.at).second) << node.id << " is used twice";
    }
    std::set<std::string> joined;
    for (const MapNetwork::Road& road : network.roads) {
      ASSERT_TRUE(junctions.count(road.from) && junctions.count(road.to)) << road.name;
      ASSERT_GE(road.points.size(), 2u) << road.name;
      const Double3& first = road.points.front();
      const Double3& last = road.points.back();
      EXPECT_LE(distance({first.x, first.y}, junctions[road.from]), 25) << road.name;
      EXPECT_LE(distance({last.x, last.y}, junctions[road.to]), 25) << road.name;
      joined.insert(std::min(road.from, road.to) + "|" + std::max(road.from, road.to));
    }
    const auto follow = [&](const std::vector<std::string>& ids, bool roadBetween) {
      for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_TRUE(junctions.count(ids[i])) << ids[i];
        if (roadBetween && i > 0) {
          const std::string key = std::min(ids[i - 1], ids[i]) + "|" + std::max(ids[i - 1], ids[i]);
          EXPECT_TRUE(joined.count(key)) << "no road joins " << ids[i - 1] << " and " << ids[i];
        }
      }
    };
    for (const MapRoute& route : pack.map.routes) {
      SCOPED_TRACE(route.id);
      ASSERT_FALSE(route.nodes.empty());
      EXPECT_LE(distance(route.points.front(), junctions[route.nodes.front()]), 25)
          << "a route starts at its first junction";
      follow(route.nodes, true);
      for (const MapFork& f : route.forks) follow(f.nodes, false);
    }
  }
}

TEST_F(BuiltInWorldContent, RoadsLieOnTheGroundAndStayOutOfTheLakes) {
  for (const Pack& pack : packs) {
    SCOPED_TRACE(pack.name);
    const MapNetwork& network = *pack.map.world.network;
    for (const MapNetwork::Node& node : network.nodes) {
      EXPECT_NEAR(node.height, pack.ground(node.at), 0.25) << node.id;
    }
    for (const MapNetwork::Road& road : network.roads) {
      for (std::size_t k = 0; k < road.points.size(); ++k) {
        const Double3& p = road.points[k];
        EXPECT_NEAR(p.z, pack.ground({p.x, p.y}), 0.25) << road.name << " point " << k;
        EXPECT_TRUE(insideBox(pack.map.world.box, {p.x, p.y})) << road.name << " point " << k;
        if (k > 0) {
          const Double3& q = road.points[k - 1];
          const double run = distance({q.x, q.y}, {p.x, p.y});
          if (run >= 5) {
            EXPECT_LE(std::abs(p.z - q.z) / run * 100, 15) << road.name << " point " << k;
          }
        }
        for (const MapWorld::Lake& lake : pack.map.world.terrain->lakes) {
          EXPECT_FALSE(insideOutline(lake.points, {p.x, p.y}))
              << road.name << " point " << k << " is under " << lake.name.value_or("a lake");
        }
      }
    }
  }
}

}  // namespace
}  // namespace rivok
