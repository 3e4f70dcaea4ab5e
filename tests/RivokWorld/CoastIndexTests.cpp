#include "RivokWorld/Terrain/CoastIndex.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "RivokPlatform/Random/SplitMix.hpp"
#include "RivokWorld/City/GroundGrid.hpp"

namespace rivok {
namespace {

struct CoastRandom {
  std::uint64_t state;
  float uniform(float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(splitMixNext(state) >> 40) / 16777216.0f;
  }
};

/// A star-shaped ring: a random radius at each of `n` angles around `centre`.
GroundPolygon coastStar(CoastRandom& random, Float2 centre, float radius, int n) {
  std::vector<Float2> pts;
  for (int i = 0; i < n; ++i) {
    const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
    const float r = radius * random.uniform(0.4f, 1.0f);
    pts.push_back({centre.x + r * std::cos(angle), centre.y + r * std::sin(angle)});
  }
  return GroundPolygon(pts, "coast", 0);
}

GroundPolygon coastSquare(Float2 lo, float side) {
  return GroundPolygon({lo, {lo.x + side, lo.y}, {lo.x + side, lo.y + side}, {lo.x, lo.y + side}}, "coast",
                       0);
}

std::optional<std::size_t> bruteRing(const std::vector<GroundPolygon>& rings, Float2 p) {
  for (std::size_t r = 0; r < rings.size(); ++r) {
    const GroundPolygon& ring = rings[r];
    if (ring.lo.x <= p.x && p.x <= ring.hi.x && ring.lo.y <= p.y && p.y <= ring.hi.y &&
        ground::ringContains(ring.pts, p)) {
      return r;
    }
  }
  return std::nullopt;
}

std::optional<float> bruteEdge(const std::vector<GroundPolygon>& rings, Float2 p,
                               std::optional<std::size_t> only, float limit) {
  float best = limit * limit;
  bool found = false;
  for (std::size_t r = 0; r < rings.size(); ++r) {
    if (only && *only != r) continue;
    const std::vector<Float2>& pts = rings[r].pts;
    for (std::size_t k = 0; k < pts.size(); ++k) {
      const Float2 a = pts[k];
      const Float2 b = pts[(k + 1) % pts.size()];
      const Float2 ab{b.x - a.x, b.y - a.y};
      const float t = std::clamp(
          ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / std::max(ab.x * ab.x + ab.y * ab.y, 0.000001f), 0.0f,
          1.0f);
      const Float2 f{a.x + ab.x * t, a.y + ab.y * t};
      const float d = (p.x - f.x) * (p.x - f.x) + (p.y - f.y) * (p.y - f.y);
      if (d < best) {
        best = d;
        found = true;
      }
    }
  }
  if (!found) return std::nullopt;
  return std::sqrt(best);
}

TEST(CoastIndexTest, AgreesWithBruteForceOverRandomRings) {
  for (std::uint64_t seed = 1; seed <= 4; ++seed) {
    CoastRandom random{seed * 104729};
    std::vector<GroundPolygon> rings;
    for (int r = 0; r < 6; ++r) {
      rings.push_back(coastStar(random, {random.uniform(0, 3000), random.uniform(0, 3000)},
                                random.uniform(100, 900), 5 + r * 7));
    }
    // A ring inside another: the first listed holds the shared points.
    rings.push_back(coastSquare({1400, 1400}, 50));
    const float cell = seed == 1 ? 40.0f : 250.0f;
    const CoastIndex index(rings, cell);
    ASSERT_EQ(index.segs.size(), static_cast<std::size_t>(index.w) * static_cast<std::size_t>(index.h));

    for (int q = 0; q < 400; ++q) {
      const Float2 p{random.uniform(-1200, 4200), random.uniform(-1200, 4200)};
      EXPECT_EQ(index.ring(p), bruteRing(rings, p)) << p.x << ", " << p.y;
      const float limit = random.uniform(0, 600);
      EXPECT_EQ(index.edgeDistance(p, std::nullopt, limit), bruteEdge(rings, p, std::nullopt, limit));
      const std::size_t only = static_cast<std::size_t>(q) % rings.size();
      EXPECT_EQ(index.edgeDistance(p, only, limit), bruteEdge(rings, p, only, limit));
    }
  }
}

TEST(CoastIndexTest, NoRingsGiveSevenBySevenEmptyCellsAroundTheOrigin) {
  const CoastIndex index({}, 0.25f);
  EXPECT_EQ(index.cell, 1.0f);
  EXPECT_EQ(index.w, 7);
  EXPECT_EQ(index.h, 7);
  EXPECT_EQ(index.origin, (Float2{-3, -3}));
  EXPECT_EQ(index.ring({0, 0}), std::nullopt);
  EXPECT_EQ(index.edgeDistance({0, 0}, std::nullopt, 1000), std::nullopt);
  EXPECT_EQ(index.cellOf({-3, -3}), (std::pair<std::int32_t, std::int32_t>{0, 0}));
  EXPECT_EQ(index.cellOf({4, 0}), std::nullopt);
  EXPECT_EQ(index.cellOf({-3.01f, 0}), std::nullopt);
}

TEST(CoastIndexTest, HoldersDecideWholeCellsAndTheRestIsTestedExactly) {
  const CoastIndex index({coastSquare({0, 0}, 1000)}, 100);
  std::size_t inside = 0;
  std::size_t mixed = 0;
  for (std::int16_t held : index.holder) {
    inside += held == 0;
    mixed += held == CoastIndex::mixed;
  }
  EXPECT_GT(inside, 0u);
  EXPECT_GT(mixed, 0u);
  // Points of a mixed cell on either side of the shore.
  EXPECT_EQ(index.ring({1, 500}), std::optional<std::size_t>(0));
  EXPECT_EQ(index.ring({-1, 500}), std::nullopt);
  EXPECT_EQ(index.ring({500, 500}), std::optional<std::size_t>(0));
  EXPECT_EQ(index.edgeDistance({500, -30}, std::nullopt, 31), std::optional<float>(30));
  EXPECT_EQ(index.edgeDistance({500, -30}, std::nullopt, 30), std::nullopt);
  // Far beyond the grid the reach cannot meet it.
  EXPECT_EQ(index.edgeDistance({1e30f, 0}, std::nullopt, 50), std::nullopt);
}

TEST(CoastIndexTest, RingsPastTheItemLimitAreLeftOut) {
  std::vector<GroundPolygon> rings;
  for (std::size_t r = 0; r <= CoastIndex::maxRings; ++r) {
    rings.push_back(coastSquare({static_cast<float>(r % 64) * 20, static_cast<float>(r / 64) * 20}, 10));
  }
  const CoastIndex index(rings, 20);
  ASSERT_EQ(index.rings.size(), CoastIndex::maxRings);
  EXPECT_EQ(index.ring({5, 5}), std::optional<std::size_t>(0));
  EXPECT_EQ(index.ring({2047 % 64 * 20 + 5, 2047 / 64 * 20 + 5}), std::optional<std::size_t>(2047));
  // Ring 2048 lies at (0, 640): at sea for the index.
  EXPECT_EQ(index.ring({5, 645}), std::nullopt);
  EXPECT_EQ(index.edgeDistance({5, 645}, std::nullopt, 4), std::nullopt);
}

TEST(CoastIndexTest, AHugeExtentGetsACoarserCellWithTheSameAnswers) {
  const std::vector<GroundPolygon> rings{coastSquare({0, 0}, 10), coastSquare({5e6f, 5e6f}, 1000)};
  const CoastIndex index(rings, 1);
  EXPECT_LE(static_cast<std::int64_t>(index.w) * index.h, CoastIndex::maxCells);
  EXPECT_GT(index.cell, 1.0f);
  EXPECT_EQ(index.ring({5, 5}), std::optional<std::size_t>(0));
  EXPECT_EQ(index.ring({5e6f + 500, 5e6f + 500}), std::optional<std::size_t>(1));
  EXPECT_EQ(index.ring({20, 5}), std::nullopt);
  EXPECT_EQ(index.edgeDistance({13, 5}, std::nullopt, 10), std::optional<float>(3));

  // A ring reaching infinity keeps its number but holds nothing.
  const float inf = std::numeric_limits<float>::infinity();
  const CoastIndex endless({GroundPolygon({{0, 0}, {inf, 0}, {0, 10}}), coastSquare({0, 0}, 10)}, 1);
  EXPECT_TRUE(endless.rings[0].pts.empty());
  EXPECT_EQ(endless.w, 17);
  EXPECT_EQ(endless.ring({5, 5}), std::optional<std::size_t>(1));
}

}  // namespace
}  // namespace rivok
