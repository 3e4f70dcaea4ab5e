#include "RivokWorld/Model/FieldPlots.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "RivokCore/Vocabulary/Atmosphere.hpp"
#include "RivokWorld/Model/WorldModel.hpp"

namespace rivok {
namespace {

using Crop = WorldModel::Crop;

Course plotsCourse() {
  Segment flat;
  flat.length = 5000;
  flat.targetPct = 0.6;
  flat.estDuration = 600;
  return Course("Plots", "", CourseRequest{}, {flat}, {}, std::nullopt);
}

WorldModel plotsWorld(std::uint32_t seed) {
  WorldModel world(plotsCourse());
  world.seed = seed;
  return world;
}

WorldModel plotsMapWorld(std::uint32_t seed, std::vector<TerrainWorld::Region> regions = {}) {
  WorldModel world = plotsWorld(seed);
  world.land.emplace();
  world.land->regions = std::move(regions);
  return world;
}

// Calls `visit(x, z)` over a square of ground around the origin.
template <class Visit>
void overPlotGround(float half, float step, Visit&& visit) {
  for (float z = -half; z <= half; z += step) {
    for (float x = -half; x <= half; x += step) visit(x, z);
  }
}

TEST(FieldPlotsTest, CellsAreCutWithinTheirLimits) {
  int whole = 0;
  int sevenCuts = 0;
  for (std::uint32_t cell = 1; cell < 400; ++cell) {
    const std::uint32_t hash = cell * 0x9E3779B1u;
    for (const Float2 uv : {Float2{-300, -300}, Float2{0, 0}, Float2{150, -40}, Float2{329, 329}}) {
      const FieldPlots::Split field = FieldPlots::split(hash, 77u, uv);
      SCOPED_TRACE(::testing::Message() << "cell " << cell << " at " << uv.x << ", " << uv.y);
      ASSERT_LE(field.cuts, 7);
      EXPECT_TRUE(field.lo.x <= uv.x && uv.x < field.hi.x && field.lo.y <= uv.y && uv.y < field.hi.y);
      const float longest = std::max(field.hi.x - field.lo.x, field.hi.y - field.lo.y);
      // Only the seventh cut leaves a field of 290 m or more.
      if (field.cuts < 7) {
        EXPECT_LT(longest, 290.0f);
      }
      if (field.cuts == 7) ++sevenCuts;
      if (field.cuts < 7 && longest >= 120.0f) ++whole;
    }
  }
  EXPECT_GT(whole, 0) << "mid-sized fields sometimes stay whole";
  EXPECT_GT(sevenCuts, 0) << "the cut limit is reached";
}

TEST(FieldPlotsTest, APointOnACutJoinsTheUpperPart) {
  int checked = 0;
  for (std::uint32_t cell = 1; cell < 200; ++cell) {
    const std::uint32_t hash = cell * 2654435761u;
    const FieldPlots::Split field = FieldPlots::split(hash, 9u, {10, 20});
    if (field.lo.x > -330.0f) {
      const Float2 onCut{field.lo.x, 20};
      EXPECT_EQ(FieldPlots::split(hash, 9u, onCut), field);
      const Float2 below{std::nextafter(field.lo.x, -1000.0f), 20};
      EXPECT_NE(FieldPlots::split(hash, 9u, below).hash, field.hash);
      ++checked;
    }
    if (field.lo.y > -330.0f) {
      EXPECT_EQ(FieldPlots::split(hash, 9u, {10, field.lo.y}), field);
      ++checked;
    }
  }
  EXPECT_GT(checked, 20);
}

TEST(FieldPlotsTest, RowsAndStripesAreFilteredOverTheFootprint) {
  // A sharp footprint sees a row at its centre and nothing between rows.
  EXPECT_FLOAT_EQ(FieldPlots::rowCover(0.0f, 2.4f, 0.5f, 0.0f), 1.0f);
  EXPECT_FLOAT_EQ(FieldPlots::rowCover(1.2f, 2.4f, 0.5f, 0.0f), 0.0f);
  EXPECT_FLOAT_EQ(FieldPlots::rowCover(-4.8f, 2.4f, 0.5f, 0.0f), 1.0f);
  // A footprint of a whole period or more sees the rows' average share
  // wherever it lies: 2 × 0.5 / 2.4 = 5/12 for wheat.
  for (const float c : {0.0f, 0.3f, 1.2f, -7.7f, 1234.5f}) {
    EXPECT_NEAR(FieldPlots::rowCover(c, 2.4f, 0.5f, 10.0f), 5.0f / 12.0f, 1e-6f) << c;
  }
  // Box coverage: half a 1 m footprint over a band's edge, none past it.
  EXPECT_FLOAT_EQ(FieldPlots::cover(3.0f, 3.0f, 1.0f), 0.5f);
  EXPECT_FLOAT_EQ(FieldPlots::cover(0.0f, 3.0f, 1.0f), 1.0f);
  EXPECT_FLOAT_EQ(FieldPlots::cover(3.6f, 3.0f, 1.0f), 0.0f);
}

TEST(FieldPlotsTest, EveryPointOfAFieldAgrees) {
  // Neighbouring points with one id lie in one field. (Ids of far-apart
  // fields may repeat: the noise hash answers alike for some cells.)
  const WorldModel world = plotsWorld(4242);
  std::set<std::uint32_t> ids;
  int shared = 0;
  overPlotGround(1500, 6, [&](float x, float z) {
    const WorldModel::FieldPlot plot = world.fieldPlot(x, z);
    ASSERT_GE(plot.edge, 0.0f);
    ASSERT_NEAR(std::hypot(plot.rows.x, plot.rows.y), 1.0f, 1e-5f);
    ids.insert(plot.id);
    for (const Float2 next : {Float2{x + 3, z}, Float2{x, z + 3}}) {
      const WorldModel::FieldPlot other = world.fieldPlot(next.x, next.y);
      if (other.id != plot.id) continue;
      ++shared;
      ASSERT_EQ(other.crop, plot.crop) << x << ", " << z;
      ASSERT_EQ(other.rows, plot.rows) << x << ", " << z;
    }
  });
  EXPECT_GT(ids.size(), 100u);
  EXPECT_GT(shared, 100000);
}

TEST(FieldPlotsTest, MapFieldsDoNotDependOnTheRideSeed) {
  WorldModel one = plotsMapWorld(1);
  WorldModel other = plotsMapWorld(0xDEADBEEF);
  for (const Float2 p : {Float2{0, 0}, Float2{512.5f, -97}, Float2{-2000, 1333}}) {
    EXPECT_EQ(one.fieldPlot(p.x, p.y), other.fieldPlot(p.x, p.y));
    EXPECT_EQ(one.cropLook(p.x, p.y, 0.4f, 1), other.cropLook(p.x, p.y, 0.4f, 1));
  }
  // The pattern lies in the map's frame: moving the route moves the fields.
  other.route.centre = {100, -50};
  EXPECT_EQ(other.fieldPlot(10, 20), one.fieldPlot(110, -30));

  // Generated worlds follow their seed.
  int differ = 0;
  for (float x = 0; x < 4000; x += 400) {
    differ += plotsWorld(1).fieldPlot(x, 0).id != plotsWorld(2).fieldPlot(x, 0).id ? 1 : 0;
  }
  EXPECT_GE(differ, 8);
}

TEST(FieldPlotsTest, CropsFollowTheFlavourOfTheLand) {
  using Flavour = TerrainWorld::Flavour;
  const auto region = [](Flavour flavour) {
    return TerrainWorld::Region{"r", Biome::village, {0, 0}, 1000, flavour};
  };
  struct Case {
    std::string name;
    WorldModel world;
    std::set<Crop> crops;
  };
  const std::vector<Case> cases = {
      {"no terrain world: temperate",
       plotsWorld(5),
       {Crop::pasture, Crop::hay, Crop::wheat, Crop::barley, Crop::ploughed, Crop::greenCrop, Crop::rapeseed,
        Crop::wood}},
      {"no regions: mediterranean",
       plotsMapWorld(5),
       {Crop::pasture, Crop::hay, Crop::wheat, Crop::ploughed, Crop::vineyard, Crop::olives, Crop::sunflowers,
        Crop::lavender, Crop::wood}},
      {"alpine region",
       plotsMapWorld(5, {region(Flavour::alpine)}),
       {Crop::pasture, Crop::hay, Crop::greenCrop, Crop::ploughed, Crop::wood}},
      {"other flavour: temperate",
       plotsMapWorld(5, {region(Flavour::other)}),
       {Crop::pasture, Crop::hay, Crop::wheat, Crop::barley, Crop::ploughed, Crop::greenCrop, Crop::rapeseed,
        Crop::wood}},
  };
  for (const Case& c : cases) {
    std::set<Crop> seen;
    overPlotGround(6000, 37, [&](float x, float z) { seen.insert(c.world.fieldPlot(x, z).crop); });
    EXPECT_EQ(seen, c.crops) << c.name;
  }
}

TEST(FieldPlotsTest, WoodGetsAGrassMarginWhereOtherFieldsGetAHedge) {
  const WorldModel world = plotsWorld(99);
  int woods = 0;
  int fields = 0;
  // Along rows of ground, find where one field gives way to the next and look
  // at the ground just inside each, where the boundary's own strip shows.
  for (float z = -3000; z <= 3000; z += 40) {
    WorldModel::FieldPlot before = world.fieldPlot(-3000, z);
    for (float x = -3000; x < 3000; x += 2) {
      const WorldModel::FieldPlot after = world.fieldPlot(x + 2, z);
      if (after.id != before.id) {
        float in = x;
        float out = x + 2;
        for (int i = 0; i < 24; ++i) {
          const float mid = (in + out) / 2;
          (world.fieldPlot(mid, z).id == before.id ? in : out) = mid;
        }
        const WorldModel::FieldPlot inside = world.fieldPlot(in, z);
        if (inside.hedge && inside.edge < 0.05f) {
          const float green = world.cropLook(in, z, 0.5f, 0).colour.y;
          if (inside.crop == Crop::wood) {
            // The margin's light grass, not the hedge's dark green.
            EXPECT_GT(green, 0.28f) << in << ", " << z;
            ++woods;
          } else {
            EXPECT_LT(green, 0.25f) << in << ", " << z;
            ++fields;
          }
        }
      }
      before = after;
    }
  }
  EXPECT_GT(woods, 5);
  EXPECT_GT(fields, 5);
}

TEST(FieldPlotsTest, BoundaryStripsOfTheCropLook) {
  // With a sharp footprint each strip shows in its own colour: a track's
  // grass middle and ruts, and the headland inside every tilled field (after
  // the brightness, so untouched by it). Wood keeps its canopy to the edge.
  const WorldModel world = plotsWorld(99);
  const auto lin = [](std::uint32_t hex) { return Atmosphere::lin(hex); };
  struct Strip {
    const char* name;
    bool (*holds)(const WorldModel::FieldPlot&);
    std::optional<Float3> colour;
    Float2 surface;
    int seen = 0;
  };
  std::vector<Strip> strips = {
      {"track middle",
       [](const WorldModel::FieldPlot& p) { return p.track && p.edge <= 0.15f; },
       lin(0x8DB05C),
       {0, 0}},
      {"track ruts",
       [](const WorldModel::FieldPlot& p) { return p.track && p.edge >= 0.6f && p.edge <= 1.4f; },
       lin(0xC0AA80),
       {0, -0.5f}},
      {"headland",
       [](const WorldModel::FieldPlot& p) {
         return !p.track && p.edge >= 2.4f && p.edge <= 2.8f && p.crop != Crop::pasture &&
                p.crop != Crop::olives && p.crop != Crop::wood;
       },
       lin(0x86AE58),
       {0, 0}},
      {"wood edge",
       [](const WorldModel::FieldPlot& p) {
         return !p.track && p.edge >= 2.4f && p.edge <= 2.8f && p.crop == Crop::wood;
       },
       std::nullopt,
       {0, 1}},
  };
  overPlotGround(700, 1.3f, [&](float x, float z) {
    const WorldModel::FieldPlot plot = world.fieldPlot(x, z);
    for (Strip& strip : strips) {
      if (!strip.holds(plot)) continue;
      ++strip.seen;
      const WorldModel::Look look = world.cropLook(x, z, 0.3f, 0);
      SCOPED_TRACE(::testing::Message() << strip.name << " at " << x << ", " << z);
      if (strip.colour) {
        ASSERT_NEAR(look.colour.x, strip.colour->x, 1e-6f);
        ASSERT_NEAR(look.colour.y, strip.colour->y, 1e-6f);
        ASSERT_NEAR(look.colour.z, strip.colour->z, 1e-6f);
      }
      ASSERT_NEAR(look.surface.x, strip.surface.x, 1e-6f);
      ASSERT_NEAR(look.surface.y, strip.surface.y, 1e-6f);
    }
  });
  for (const Strip& strip : strips) EXPECT_GT(strip.seen, 20) << strip.name;
}

TEST(FieldPlotsTest, GoldenPlotsOfAFixedWorld) {
  const WorldModel world = plotsWorld(20261218);
  struct Golden {
    Float2 p;
    WorldModel::FieldPlot plot;
  };
  // Recorded from this implementation; a change here changes every ride's fields.
  const std::vector<Golden> golden = {
      {{0, 0}, {Crop::hay, 3419347196u, 0x1.9bdabp+4f, true, false, {-0x1.2bedb2p-1f, -0x1.9ef43ep-1f}}},
      {{123.5, -77.25},
       {Crop::pasture, 4108945787u, 0x1.23fef8p+5f, true, false, {-0x1.e6289p-1f, -0x1.4135c2p-2f}}},
      {{-640, 310}, {Crop::hay, 3442021750u, 0x1.19a5ap+4f, true, false, {-0x1.7f8ed2p-1f, -0x1.532824p-1f}}},
      {{1500, 1500},
       {Crop::wheat, 650338712u, 0x1.00041p+5f, true, false, {-0x1.76ddb8p-3f, -0x1.f7599ap-1f}}},
      {{-2750.5, 90},
       {Crop::hay, 1313912359u, 0x1.70ae38p+4f, true, false, {0x1.76ddaep-3f, 0x1.f7599ap-1f}}},
      {{333, -1999},
       {Crop::wood, 1856839759u, 0x1.500f5p+5f, false, true, {-0x1.e426a6p-1f, -0x1.4d1e1ep-2f}}},
      {{88.8, 4321},
       {Crop::wheat, 3118184554u, 0x1.7432p+4f, false, false, {-0x1.fff622p-1f, -0x1.921cc8p-7f}}},
      {{-1234, -5678},
       {Crop::pasture, 617877596u, 0x1.ee6b54p+2f, false, true, {-0x1.d906bcp-1f, 0x1.87de2ep-2f}}},
      {{401, 402},
       {Crop::barley, 2743592477u, 0x1.ca29ap+2f, false, true, {-0x1.2bedb2p-1f, -0x1.9ef43ep-1f}}},
      {{-90, -3300},
       {Crop::pasture, 3752261755u, 0x1.68e61p+4f, false, true, {0x1.294068p-2f, 0x1.e9f414p-1f}}},
  };
  for (const Golden& g : golden) {
    const WorldModel::FieldPlot plot = world.fieldPlot(g.p.x, g.p.y);
    EXPECT_EQ(plot, g.plot) << g.p.x << ", " << g.p.y;
  }
}

}  // namespace
}  // namespace rivok
