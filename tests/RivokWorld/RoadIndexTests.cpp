#include "RivokWorld/Route/RoadIndex.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "RivokPlatform/Random/SplitMix.hpp"
#include "RivokWorld/Route/RouteMap.hpp"

namespace rivok {
namespace {

// ---- fixtures ----

RoutePolyline roadLine(std::vector<Float2> xz, std::vector<float> h) {
  RoutePolyline line;
  line.length = 5.0 * static_cast<double>(xz.size() - 1);
  line.xz = std::move(xz);
  line.h = std::move(h);
  return line;
}

/// A straight line of samples every 5 m from `from` along `step`, at one height.
RoutePolyline roadStraight(Float2 from, Float2 step, int samples, float height) {
  std::vector<Float2> xz;
  for (int k = 0; k < samples; ++k)
    xz.push_back({from.x + step.x * static_cast<float>(k), from.y + step.y * static_cast<float>(k)});
  return roadLine(xz, std::vector<float>(static_cast<std::size_t>(samples), height));
}

/// A map of these lines, with bounds over all of them.
RouteMap roadMap(RoutePolyline main, std::map<int, RoutePolyline> branches = {},
                 std::vector<RoutePolyline> extras = {}) {
  RouteMap map;
  map.main = std::move(main);
  map.branches = std::move(branches);
  map.extras = std::move(extras);
  map.lo = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
  map.hi = {-map.lo.x, -map.lo.y};
  for (const RouteMap::Line& line : map.lines()) {
    for (const Float2 p : line.line->xz) {
      map.lo = {std::min(map.lo.x, p.x), std::min(map.lo.y, p.y)};
      map.hi = {std::max(map.hi.x, p.x), std::max(map.hi.y, p.y)};
    }
  }
  return map;
}

struct RoadRandom {
  std::uint64_t state;
  float uniform(float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(splitMixNext(state) >> 40) / 16777216.0f;
  }
};

/// A line wandering inside a 500 m square, 5 m a step.
RoutePolyline roadWander(RoadRandom& random, int samples) {
  std::vector<Float2> xz{{random.uniform(0, 500), random.uniform(0, 500)}};
  std::vector<float> h{random.uniform(0, 50)};
  float heading = random.uniform(0, 6.283f);
  for (int k = 1; k < samples; ++k) {
    heading += random.uniform(-0.4f, 0.4f);
    Float2 next{xz.back().x + 5 * std::cos(heading), xz.back().y + 5 * std::sin(heading)};
    if (next.x < 0 || next.x > 500 || next.y < 0 || next.y > 500) {
      heading += 3.14159f;
      next = {xz.back().x + 5 * std::cos(heading), xz.back().y + 5 * std::sin(heading)};
    }
    xz.push_back(next);
    h.push_back(h.back() + random.uniform(-0.5f, 0.5f));
  }
  return roadLine(xz, h);
}

// ---- brute force over the map's lines ----

struct RoadBrutePiece {
  int line;
  float s0;
  Float2 a, b;
  float ha, hb;
};

std::vector<RoadBrutePiece> roadBrutePieces(const RouteMap& map) {
  std::vector<RoadBrutePiece> out;
  for (const RouteMap::Line& entry : map.lines()) {
    if (entry.id < -32768 || entry.id > 32767) continue;
    const RoutePolyline& l = *entry.line;
    for (std::size_t j = 0; j + 1 < l.xz.size(); ++j) {
      out.push_back({entry.id, 5.0f * static_cast<float>(j), l.xz[j], l.xz[j + 1], l.h[j], l.h[j + 1]});
    }
  }
  return out;
}

struct RoadBruteFoot {
  float d2, t, height, s;
};

RoadBruteFoot roadBruteFoot(const RoadBrutePiece& piece, Float2 p) {
  const Float2 ab{piece.b.x - piece.a.x, piece.b.y - piece.a.y};
  const float t = std::clamp(
      ((p.x - piece.a.x) * ab.x + (p.y - piece.a.y) * ab.y) / std::max(ab.x * ab.x + ab.y * ab.y, 0.000001f),
      0.0f, 1.0f);
  const Float2 foot{piece.a.x + ab.x * t, piece.a.y + ab.y * t};
  const Float2 d{foot.x - p.x, foot.y - p.y};
  return {d.x * d.x + d.y * d.y, t, piece.ha + (piece.hb - piece.ha) * t, piece.s0 + 5.0f * t};
}

// ---- fixed cases ----

TEST(RoadIndexTest, NearestHitSideFootAndDirection) {
  // East along z = 0 at 7 m, and a degenerate extra line far to the south.
  const RouteMap map =
      roadMap(roadStraight({0, 0}, {5, 0}, 21, 7), {}, {roadLine({{200, 200}, {200, 200}}, {3, 3})});
  const RoadIndex index(map, 3000);
  struct Case {
    Float2 p;
    float side;
  };
  for (const Case c : {Case{{50, 4}, 4}, Case{{50, -4}, -4}}) {
    const std::optional<RoadIndex::Hit> hit = index.nearest(c.p, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->side, c.side);
    EXPECT_EQ(hit->dist, 4);
    EXPECT_EQ(hit->height, 7);
    EXPECT_EQ(hit->line, -1);
    EXPECT_EQ(hit->s, 50);
    EXPECT_EQ(hit->foot, (Float2{50, 0}));
    EXPECT_EQ(hit->direction, (Float2{1, 0}));
  }
  const std::optional<RoadIndex::Hit> point = index.nearest({203, 200}, 10);
  ASSERT_TRUE(point);
  EXPECT_EQ(point->line, 1000);
  EXPECT_EQ(point->direction, (Float2{0, -1}));
  EXPECT_EQ(point->dist, 3);

  EXPECT_FALSE(index.nearest({50, 0}, 0));
  for (const float bad : {-1.0f, NAN, INFINITY}) {
    EXPECT_FALSE(index.nearest({50, 1}, bad));
    EXPECT_FALSE(index.blendedHeight({50, 1}, bad));
    EXPECT_TRUE(index.pieces({50, 1}, bad).empty());
  }
  EXPECT_FALSE(index.nearest({NAN, 0}, 10));
  EXPECT_FALSE(index.lowestPass({1e30f, 0}, 10));
  EXPECT_TRUE(index.pieces({-1e9f, 5}, 100).empty());
}

TEST(RoadIndexTest, EqualDistancesGoToTheFirstCellVisited) {
  // Two parallel roads 4 m either side of z = 32, the line between grid rows
  // 0 and 1 (the margin puts the origin at (0, 0)). The query's home cell
  // holds the later road, which wins over the earlier road of the row below.
  const RouteMap map =
      roadMap(roadStraight({28, 28}, {5, 0}, 15, 0), {}, {roadStraight({28, 36}, {5, 0}, 15, 0)});
  const RoadIndex index(map, 28);
  ASSERT_EQ(index.origin, (Float2{0, 0}));
  const std::optional<RoadIndex::Hit> below = index.nearest({50, 32}, 10);
  ASSERT_TRUE(below);
  EXPECT_EQ(below->line, 1000);
  EXPECT_EQ(below->dist, 4);
  // Moved into row 0, the main road's cell is home and wins.
  const RouteMap lower =
      roadMap(roadStraight({28, 27}, {5, 0}, 15, 0), {}, {roadStraight({28, 35}, {5, 0}, 15, 0)});
  const RoadIndex lowerIndex(lower, 27);
  const std::optional<RoadIndex::Hit> above = lowerIndex.nearest({50, 31}, 10);
  ASSERT_TRUE(above);
  EXPECT_EQ(above->line, -1);
}

TEST(RoadIndexTest, LowestPassSeesTheRoadUnderABridge) {
  // A bridge east along z = 0 at 10 m over a road running south at 0 m.
  const RouteMap bridge =
      roadMap(roadStraight({0, 0}, {5, 0}, 21, 10), {}, {roadStraight({50, -50}, {0, 5}, 21, 0)});
  const RoadIndex index(bridge, 3000);
  EXPECT_EQ(index.nearest({53, 0.5f}, 10)->line, -1);
  EXPECT_EQ(index.lowestPass({53, 0.5f}, 10), 0.0f);
  EXPECT_EQ(index.lowestHeight({53, 0.5f}, 10), 0.0f);

  // A road's own slope within ±20 m of the nearest point does not count.
  std::vector<float> ramp;
  for (int k = 0; k < 21; ++k) ramp.push_back(static_cast<float>(k) / 2);
  RoutePolyline sloped = roadStraight({0, 0}, {5, 0}, 21, 0);
  sloped.h = ramp;
  const RoadIndex slope(roadMap(sloped), 3000);
  EXPECT_EQ(slope.lowestPass({50, 1}, 15), 5.0f);
  // The nearest point of the piece from 35 to 40 m is at 40 m, 4 m high.
  EXPECT_EQ(slope.lowestHeight({50, 1}, 15), 4.0f);
}

TEST(RoadIndexTest, OtherRoadSkipsTheOwnStretchAcrossTheLapEnd) {
  // A circular lap of 10 000 m, 2000 pieces.
  const double radius = 10000 / (2 * 3.14159265358979);
  std::vector<Float2> xz;
  for (int k = 0; k <= 2000; ++k) {
    const double a = 2 * 3.14159265358979 * k / 2000;
    xz.push_back(
        {static_cast<float>(radius * std::sin(a)), static_cast<float>(radius - radius * std::cos(a))});
  }
  const RoadIndex index(roadMap(roadLine(xz, std::vector<float>(xz.size(), 0))), 3000);
  // From the start, riding at 9990 m: the pieces from 0 to 35 m are its own
  // stretch; the nearest other piece starts at 40 m.
  const std::optional<RoadIndex::OtherHit> lapped = index.otherRoadHit(xz[0], 200, -1, 9990, 50, 10000.0f);
  ASSERT_TRUE(lapped);
  EXPECT_EQ(lapped->line, -1);
  EXPECT_NEAR(lapped->s, 40, 1e-3);
  EXPECT_NEAR(lapped->dist, 40, 0.1);
  EXPECT_EQ(index.otherRoad(xz[0], 200, -1, 9990, 50, 10000.0f), lapped->dist);
  // Without the period the start is far along the line, so not skipped.
  EXPECT_EQ(index.otherRoadHit(xz[0], 200, -1, 9990, 50, std::nullopt)->dist, 0);
  // 90 m back along the lap is not the own stretch.
  const std::optional<RoadIndex::OtherHit> back = index.otherRoadHit(xz[1980], 10, -1, 9990, 50, 10000.0f);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->s, 9900);
  EXPECT_EQ(back->dist, 0);
}

TEST(RoadIndexTest, BlendedHeightWeighsByDistance) {
  const RouteMap map =
      roadMap(roadLine({{0, 0}, {5, 0}}, {100, 100}), {}, {roadLine({{0, 10}, {5, 10}}, {110, 110})});
  const RoadIndex index(map, 3000);
  // Weights 1/60 and 1/160.
  EXPECT_NEAR(*index.blendedHeight({2.5f, 0}, 12), (100.0 / 60 + 110.0 / 160) / (1.0 / 60 + 1.0 / 160), 1e-4);
  EXPECT_NEAR(*index.blendedHeight({2.5f, 0}, 12), 102.7, 0.05);
  EXPECT_EQ(index.blendedHeight({2.5f, 0}, 9), 100.0f);
}

TEST(RoadIndexTest, LinesWhoseIdDoesNotFit16BitsAreLeftOut) {
  // Extras 31767 and 31768 are lines 32767 and 32768.
  std::vector<RoutePolyline> extras(31769);
  extras[31767] = roadStraight({0, 10}, {5, 0}, 3, 1);
  extras[31768] = roadStraight({0, 20}, {5, 0}, 3, 2);
  const RoadIndex index(roadMap(roadStraight({0, 0}, {5, 0}, 3, 0), {}, std::move(extras)), 100);
  EXPECT_EQ(index.a.size(), 4u);
  std::vector<int> lines;
  for (const RoadIndex::Piece& piece : index.pieces({5, 10}, 50)) lines.push_back(piece.line);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<int>{-1, -1, 32767, 32767}));
}

// ---- against brute force ----

TEST(RoadIndexTest, QueriesAgreeWithBruteForceOverRandomRoads) {
  int compared = 0;
  for (std::uint64_t seed = 1; seed <= 4; ++seed) {
    RoadRandom random{seed * 7919};
    std::map<int, RoutePolyline> branches;
    branches[0] = roadWander(random, 80);
    branches[3] = roadWander(random, 40);
    const RouteMap map =
        roadMap(roadWander(random, 2001), branches, {roadWander(random, 120), roadLine({{250, 250}}, {1})});
    const RoadIndex index(map, seed == 1 ? 3000.0f : 60.0f);
    const std::vector<RoadBrutePiece> all = roadBrutePieces(map);
    ASSERT_EQ(index.a.size(), all.size());

    for (int q = 0; q < 150; ++q) {
      const Float2 p{random.uniform(-80, 580), random.uniform(-80, 580)};
      const float r = random.uniform(0, 70);
      const float r2 = r * r;
      const std::vector<int> lineIds{-1, 0, 3, 1000};
      const int ownLine = lineIds[static_cast<std::size_t>(q) % lineIds.size()];
      const float ownS = random.uniform(0, 10000);
      const float span = random.uniform(0, 200);
      const std::optional<float> period = q % 2 == 0 ? std::optional<float>(10000.0f) : std::nullopt;

      std::optional<std::size_t> nearest;
      float best = r2;
      std::optional<std::size_t> other;
      float otherBest = r2;
      std::vector<std::tuple<int, float, float, float>> near;
      double weighted = 0, weights = 0;
      for (std::size_t k = 0; k < all.size(); ++k) {
        const RoadBruteFoot f = roadBruteFoot(all[k], p);
        if (f.d2 < best) best = f.d2, nearest = k;
        if (!(f.d2 < r2)) continue;
        near.emplace_back(all[k].line, f.s, f.height, std::sqrt(f.d2));
        weighted += f.height / (f.d2 + 60.0);
        weights += 1 / (f.d2 + 60.0);
        float along = std::fabs(all[k].s0 - ownS);
        if (period && *period - along < along) along = *period - along;
        if (all[k].line == ownLine && along < span) continue;
        if (f.d2 < otherBest) otherBest = f.d2, other = k;
      }

      const std::optional<RoadIndex::Hit> hit = index.nearest(p, r);
      ASSERT_EQ(hit.has_value(), nearest.has_value()) << seed << " " << q;
      if (hit) {
        const RoadBruteFoot f = roadBruteFoot(all[*nearest], p);
        EXPECT_EQ(hit->dist, std::sqrt(f.d2));
        EXPECT_EQ(hit->line, all[*nearest].line);
        EXPECT_EQ(hit->s, f.s);
        EXPECT_EQ(hit->height, f.height);
      }

      const std::optional<RoadIndex::OtherHit> otherHit =
          index.otherRoadHit(p, r, ownLine, ownS, span, period);
      ASSERT_EQ(otherHit.has_value(), other.has_value()) << seed << " " << q;
      if (otherHit) {
        const RoadBruteFoot f = roadBruteFoot(all[*other], p);
        EXPECT_EQ(*otherHit, (RoadIndex::OtherHit{all[*other].line, f.s, std::sqrt(f.d2)}));
      }

      std::vector<std::tuple<int, float, float, float>> got;
      for (const RoadIndex::Piece& piece : index.pieces(p, r))
        got.emplace_back(piece.line, piece.s, piece.height, piece.dist);
      std::sort(got.begin(), got.end());
      std::sort(near.begin(), near.end());
      EXPECT_EQ(got, near);

      const std::optional<float> blended = index.blendedHeight(p, r);
      ASSERT_EQ(blended.has_value(), weights > 0);
      if (blended) {
        EXPECT_NEAR(*blended, weighted / weights, 1e-3);
      }

      // The lowest pass looks ⌈r / cell⌉ cells around the home cell only.
      const auto cellOf = [&](float x, float o) {
        return static_cast<long>(std::floor((x - o) / index.cell));
      };
      const long reach = static_cast<long>(std::ceil(r / index.cell));
      const long hx = cellOf(p.x, index.origin.x), hy = cellOf(p.y, index.origin.y);
      std::optional<std::size_t> passNearest;
      float passBest = r2;
      std::vector<std::size_t> seen;
      for (std::size_t k = 0; k < all.size(); ++k) {
        const Float2 mid{(all[k].a.x + all[k].b.x) / 2, (all[k].a.y + all[k].b.y) / 2};
        const long cx =
            std::clamp<long>(static_cast<long>((mid.x - index.origin.x) / index.cell), 0, index.w - 1);
        const long cy =
            std::clamp<long>(static_cast<long>((mid.y - index.origin.y) / index.cell), 0, index.h - 1);
        if (std::labs(cx - hx) > reach || std::labs(cy - hy) > reach) continue;
        seen.push_back(k);
        const RoadBruteFoot f = roadBruteFoot(all[k], p);
        if (f.d2 < passBest) passBest = f.d2, passNearest = k;
      }
      std::optional<float> pass;
      if (passNearest) {
        const RoadBruteFoot own = roadBruteFoot(all[*passNearest], p);
        pass = own.height;
        for (const std::size_t k : seen) {
          const RoadBruteFoot f = roadBruteFoot(all[k], p);
          if (!(f.d2 < r2)) continue;
          if (all[k].line != all[*passNearest].line || std::fabs(f.s - own.s) >= 20)
            pass = std::min(*pass, f.height);
        }
      }
      EXPECT_EQ(index.lowestPass(p, r), pass) << seed << " " << q;
      if (hit) ++compared;
    }
  }
  // Most queries found a road, so the comparisons above were not vacuous.
  EXPECT_GT(compared, 300);
}

}  // namespace
}  // namespace rivok
