#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "RivokCore/Course/Course.hpp"
#include "RivokWorld/Model/WorldModel.hpp"
#include "RivokWorld/Noise/Noise.hpp"

namespace rivok {
namespace {

Course reliefCourse() {
  Segment flat;
  flat.kind = Segment::Kind::flat;
  flat.length = 1000;
  flat.targetPct = 0.6;
  flat.estDuration = 100;
  return Course("Relief", "", CourseRequest{}, {flat}, {}, std::nullopt);
}

// Points spread over several kilometres, so every shape shows some relief.
const std::vector<Float2> reliefPoints{{13.7f, -41.2f},   {517.f, 1203.5f},  {-2210.f, 880.f},
                                       {3411.f, -2990.f}, {-777.f, -1555.f}, {6020.f, 4100.f}};

TEST(BiomeRelief, NothingRisesNearARoadAndFullReliefStandsFrom150Metres) {
  WorldModel world(reliefCourse());
  world.seed = 1234;
  for (int biome = 0; biome <= 8; ++biome) {
    SCOPED_TRACE(biome);
    bool anyRelief = false;
    for (const Float2 p : reliefPoints) {
      EXPECT_EQ(world.biomeRelief(biome, std::nullopt, p.x, p.y, 0.0f, 3000.0f), 0.0f);
      EXPECT_EQ(world.biomeRelief(biome, std::nullopt, p.x, p.y, 8.0f, 3000.0f), 0.0f);
      const float full = world.biomeRelief(biome, std::nullopt, p.x, p.y, 150.0f, 3000.0f);
      EXPECT_EQ(world.biomeRelief(biome, std::nullopt, p.x, p.y, 4000.0f, 3000.0f), full);
      const float partial = world.biomeRelief(biome, std::nullopt, p.x, p.y, 79.0f, 3000.0f);
      EXPECT_NEAR(partial, 0.5f * full, 1e-3f * std::fabs(full) + 1e-5f);
      anyRelief = anyRelief || std::fabs(full) > 0.1f;
    }
    EXPECT_TRUE(anyRelief);
  }
}

TEST(BiomeRelief, AnAbsentSeedMeansTheWorldsSeedAndEachBiomeDrawsItsOwnNoise) {
  WorldModel world(reliefCourse());
  world.seed = 0xFFFFFF00u;  // near the top, so the per-biome offsets wrap
  for (const Float2 p : reliefPoints) {
    for (int biome = 0; biome <= 8; ++biome) {
      EXPECT_EQ(world.biomeRelief(biome, std::nullopt, p.x, p.y, 500.0f, 900.0f),
                world.biomeRelief(biome, 0xFFFFFF00u, p.x, p.y, 500.0f, 900.0f));
    }
  }
  // The city's gentle relief is one fbm at its own seed, 6 × 7919 past the
  // given one, on a 600 m scale.
  for (const Float2 p : reliefPoints) {
    EXPECT_EQ(world.biomeRelief(6, 5u, p.x, p.y, 500.0f, 0.0f),
              2.0f * Noise::fbm(p.x / 600.0f, p.y / 600.0f, 5u + 6u * 7919u, 4));
  }
}

// The mountain terms (mesas, alpine and snow peaks, dunes, Mars' plateaus and
// craters) stand only away from the road network: at or below their lower
// edge of field road distance the relief is the same as on the road network.
TEST(BiomeRelief, MountainTermsAreZeroAtOrBelowTheirFieldDistanceEdge) {
  struct Edge {
    int biome;
    float edge;
  };
  // Mars' lowest edge is its small crater field's, 25 m (the plateaus start at 200 m).
  for (const Edge edge : {Edge{3, 60}, Edge{4, 40}, Edge{5, 40}, Edge{7, 20}, Edge{8, 25}}) {
    SCOPED_TRACE(edge.biome);
    WorldModel world(reliefCourse());
    world.seed = 99;
    int risen = 0;
    for (const Float2 p : reliefPoints) {
      const float flat = world.biomeRelief(edge.biome, std::nullopt, p.x, p.y, 1000.0f, 0.0f);
      EXPECT_EQ(world.biomeRelief(edge.biome, std::nullopt, p.x, p.y, 1000.0f, edge.edge), flat);
      risen += world.biomeRelief(edge.biome, std::nullopt, p.x, p.y, 1000.0f, 2000.0f) != flat;
    }
    EXPECT_GT(risen, 0);
  }
  // The grid biome is nothing but its dunes.
  WorldModel world(reliefCourse());
  for (const Float2 p : reliefPoints) EXPECT_EQ(world.biomeRelief(7, 3u, p.x, p.y, 1000.0f, 20.0f), 0.0f);
}

// ---- Mars craters ----

struct ReliefCrater {
  Float2 centre;
  float radius;
};

// Where the crater field of a lattice puts its craters: two cells of five
// (hash mod 5 below 2), the centre and radius from the hash's upper bytes.
std::vector<ReliefCrater> reliefCraters(float size, std::uint32_t seed, int from, int to) {
  std::vector<ReliefCrater> craters;
  for (int cx = from; cx <= to; ++cx) {
    for (int cz = from; cz <= to; ++cz) {
      const std::uint32_t a = Noise::hash(cx, cz, seed);
      if (a % 5u >= 2u) continue;
      const float fx = static_cast<float>((a >> 8) & 255u) / 255.0f;
      const float fz = static_cast<float>((a >> 16) & 255u) / 255.0f;
      craters.push_back({{(static_cast<float>(cx) + fx) * size, (static_cast<float>(cz) + fz) * size},
                         ((static_cast<float>(a >> 24) / 255.0f) * 0.22f + 0.14f) * size});
    }
  }
  return craters;
}

float reliefDistance(Float2 a, Float2 b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

// At a field road distance of 110 m the small crater field (130 m cells,
// 5 m deep) stands in full and the large one (420 m, 16 m) at sstep(60, 260,
// 110) = 0.15625, while the plateaus are still 0; the relief less the relief
// at distance 0 is so the crater fields alone.
TEST(BiomeRelief, AMarsCraterIsABowlOfItsDepthWithARimAndEndsAt1Point6Radii) {
  WorldModel world(reliefCourse());
  world.seed = 2024;
  const std::uint32_t h = world.seed + 8u * 7919u;
  const std::vector<ReliefCrater> large = reliefCraters(420.0f, h, -6, 6);
  const std::vector<ReliefCrater> small = reliefCraters(130.0f, h + 9u, -20, 20);
  auto craterHeight = [&](Float2 p) {
    return world.biomeRelief(8, std::nullopt, p.x, p.y, 1000.0f, 110.0f) -
           world.biomeRelief(8, std::nullopt, p.x, p.y, 1000.0f, 0.0f);
  };
  // The points looked at around a crater: centre, rim, half way in, just
  // inside and just outside 1.6 radii, and further out.
  auto probes = [](const ReliefCrater& crater) {
    const Float2 c = crater.centre;
    const float r = crater.radius;
    return std::vector<Float2>{c,
                               {c.x + r, c.y},
                               {c.x - 0.5f * r, c.y},
                               {c.x, c.y + 1.55f * r},
                               {c.x, c.y + 1.62f * r},
                               {c.x - 1.7f * r, c.y}};
  };
  // Each probe outside the reach of every other crater of both fields.
  auto alone = [&](const ReliefCrater& crater) {
    if (std::fabs(crater.centre.x) > 1500 || std::fabs(crater.centre.y) > 1500) return false;
    for (const Float2 p : probes(crater)) {
      for (const auto* field : {&large, &small}) {
        for (const ReliefCrater& other : *field) {
          if (!(other.centre == crater.centre) && reliefDistance(other.centre, p) < 1.6f * other.radius)
            return false;
        }
      }
    }
    return true;
  };
  struct Field {
    const std::vector<ReliefCrater>* craters;
    float depth;
  };
  for (const Field field : {Field{&large, 16.0f * 0.15625f}, Field{&small, 5.0f}}) {
    SCOPED_TRACE(field.depth);
    const ReliefCrater* chosen = nullptr;
    for (const ReliefCrater& crater : *field.craters) {
      if (alone(crater)) {
        chosen = &crater;
        break;
      }
    }
    ASSERT_NE(chosen, nullptr);
    const std::vector<Float2> at = probes(*chosen);
    const float tolerance = 1e-3f * field.depth + 1e-4f;
    EXPECT_NEAR(craterHeight(at[0]), -field.depth, tolerance);
    EXPECT_NEAR(craterHeight(at[1]), 0.35f * field.depth, tolerance);
    // Half way in: the bowl 1 − 0.25 and the rim's tail 0.35·e^−(0.5 / 0.22)².
    EXPECT_NEAR(craterHeight(at[2]),
                field.depth * (0.35f * std::exp(-(0.5f / 0.22f) * (0.5f / 0.22f)) - 0.75f), tolerance);
    EXPECT_GT(craterHeight(at[3]), 0.0f);
    EXPECT_EQ(craterHeight(at[4]), 0.0f);
    EXPECT_EQ(craterHeight(at[5]), 0.0f);
  }
}

TEST(BiomeRelief, FarAwayAndNonFinitePointsGiveFiniteRelief) {
  // No lattice cell fits 32 bits there: the noise answers 0 and the craters
  // are left out rather than converting a huge cell number.
  WorldModel world(reliefCourse());
  for (const float x : {1e30f, -1e30f, std::nanf(""), INFINITY}) {
    for (int biome = 0; biome <= 8; ++biome) {
      EXPECT_TRUE(std::isfinite(world.biomeRelief(biome, 7u, x, 1e30f, 1000.0f, 1000.0f))) << biome;
      EXPECT_TRUE(std::isfinite(world.biomeRelief(biome, 7u, 12.0f, x, 1000.0f, 1000.0f))) << biome;
    }
  }
}

// ---- relief on a height map ----

FieldGrid::Value reliefValue(int biome, float sea, float roadDist) {
  FieldGrid::Value v;
  v.weights[static_cast<std::size_t>(biome)] = 1.0f;
  v.sea = sea;
  v.roadDist = roadDist;
  return v;
}

TEST(BiomeRelief, RoughReliefIsTheBiomeShapeOnLandAndFadesOutAtSea) {
  WorldModel world(reliefCourse());
  world.seed = 5;  // not used: the roughness brings its own seed
  const std::uint32_t seed = 77777;
  for (const Float2 q : reliefPoints) {
    for (int biome = 0; biome <= 7; ++biome) {
      EXPECT_EQ(world.roughRelief(reliefValue(biome, 0, 900), seed, 300.0f, q),
                world.biomeRelief(biome, seed, q.x, q.y, 300.0f, 900.0f));
    }
    // Weights of 0.015 or less are skipped.
    FieldGrid::Value faint = reliefValue(2, 0, 900);
    faint.weights[2] = 0.015f;
    EXPECT_EQ(world.roughRelief(faint, seed, 300.0f, q), 0.0f);
    // At open sea without water the relief keeps 8 %.
    const float land = world.roughRelief(reliefValue(2, 0, 900), seed, 300.0f, q);
    EXPECT_NEAR(world.roughRelief(reliefValue(2, 1, 900), seed, 300.0f, q), 0.08f * land,
                1e-5f * std::fabs(land) + 1e-6f);
  }
  // With water, open sea far from the roads is flat.
  world.waterLevel = 0.0f;
  for (const Float2 q : reliefPoints)
    EXPECT_EQ(world.roughRelief(reliefValue(2, 1, 900), seed, 300.0f, q), 0.0f);
}

TEST(BiomeRelief, MarsOnAHeightMapIsFineGrainWithoutCratersOrPlateaus) {
  WorldModel world(reliefCourse());
  float largest = 0;
  float largestShape = 0;
  for (int i = 0; i < 400; ++i) {
    const Float2 q{static_cast<float>(i % 20) * 61.3f, static_cast<float>(i / 20) * 47.9f};
    const float rough = world.roughRelief(reliefValue(8, 0, 2000), 11u, 1000.0f, q);
    largest = std::max(largest, std::fabs(rough));
    largestShape = std::max(largestShape, std::fabs(world.biomeRelief(8, 11u, q.x, q.y, 1000.0f, 2000.0f)));
    EXPECT_EQ(world.roughRelief(reliefValue(8, 0, 2000), 11u, 8.0f, q), 0.0f);
  }
  // Two fbm octaves of amplitude 3 and 0.8: within 3.8 m, and not flat.
  EXPECT_LE(largest, 3.8f);
  EXPECT_GT(largest, 0.3f);
  EXPECT_GT(largestShape, 3.8f);
}

}  // namespace
}  // namespace rivok
