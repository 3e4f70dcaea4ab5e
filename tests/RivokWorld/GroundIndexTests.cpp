#include "RivokWorld/City/DistanceField.hpp"
#include "RivokWorld/City/GroundGrid.hpp"
#include "RivokWorld/City/GroundMask.hpp"
#include "RivokWorld/City/GroundPolygon.hpp"
#include "RivokWorld/City/PolygonIndex.hpp"
#include "RivokWorld/City/StreetIndex.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace rivok {
namespace {

constexpr float groundNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float groundInf = std::numeric_limits<float>::infinity();

GroundPolygon square(float x0, float y0, float x1, float y1) {
  return GroundPolygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

TEST(GroundPolygon, SquareEdgesInsideAndOut) {
  const GroundPolygon sq = square(0, 0, 10, 10);
  struct Case {
    Float2 p;
    bool inside;
    float signedDistance;
  };
  const Case cases[] = {
      {{0, 5}, true, -0.0f},  // left edge: inside
      {{5, 0}, true, -0.0f},  // bottom edge: inside
      {{10, 5}, false, 0},    // right edge: outside
      {{5, 10}, false, 0},    // top edge: outside
      {{5, 5}, true, -5},
      {{15, 5}, false, 5},
      {{13, 14}, false, 5},  // from the corner
      {{groundNaN, 5}, false, groundNaN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sq.contains(c.p), c.inside) << c.p.x << ", " << c.p.y;
    if (!std::isnan(c.signedDistance)) {
      EXPECT_FLOAT_EQ(sq.signedDistance(c.p), c.signedDistance) << c.p.x << ", " << c.p.y;
    }
  }
  EXPECT_FLOAT_EQ(sq.area(), 100);
  EXPECT_FLOAT_EQ(GroundPolygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}}).area(), -100);
  EXPECT_EQ(sq.centre(), (Float2{5, 5}));
  EXPECT_TRUE(sq.inBounds({11, 5}, 1));
  EXPECT_FALSE(sq.inBounds({11.5f, 5}, 1));
}

TEST(GroundPolygon, EmptyAndDegenerateRings) {
  const GroundPolygon empty({}, "lake", 3);
  EXPECT_FALSE(empty.contains({0, 0}));
  EXPECT_FLOAT_EQ(empty.edgeDistance({1, 2}), 1.8446743e19f);
  EXPECT_EQ(empty.centre(), (Float2{0, 0}));
  EXPECT_EQ(empty.area(), 0);
  EXPECT_EQ(empty.name, "lake");
  EXPECT_EQ(empty.tag, 3);
  EXPECT_FLOAT_EQ(GroundPolygon({{3, 4}}).edgeDistance({0, 0}), 5);
  // NaN components are passed over by the bounds.
  const GroundPolygon withNaN({{1, groundNaN}, {-2, 5}, {4, -3}});
  EXPECT_EQ(withNaN.lo, (Float2{-2, -3}));
  EXPECT_EQ(withNaN.hi, (Float2{4, 5}));
}

// Polygon 0 is a 30 m square, polygon 1 a 10 m square inside it spanning
// four 10 m cells.
PolygonIndex nestedSquares() {
  return PolygonIndex({square(0, 0, 30, 30), square(5, 5, 15, 15)}, 10);
}

TEST(PolygonIndex, EmptyIndexAnswersNothing) {
  const PolygonIndex index({}, 80);
  EXPECT_TRUE(index.isEmpty());
  EXPECT_EQ(index.w, 1);
  EXPECT_EQ(index.h, 1);
  EXPECT_TRUE(index.candidates({0, 0}, 100).empty());
  EXPECT_FALSE(index.first({0, 0}));
  EXPECT_FLOAT_EQ(index.signedDistance({0, 0}, 25), 25);
  int calls = 0;
  index.forEachCandidate({0, 0}, 100, [&](std::int32_t) { ++calls; });
  EXPECT_EQ(calls, 0);
}

TEST(PolygonIndex, BucketsAndCandidates) {
  const PolygonIndex index = nestedSquares();
  EXPECT_EQ(index.w, 4);
  EXPECT_EQ(index.h, 4);
  ASSERT_EQ(index.cellStart.size(), 17u);
  EXPECT_EQ(std::vector<std::int32_t>(index.bucket(1, 1).begin(), index.bucket(1, 1).end()),
            (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(std::vector<std::int32_t>(index.bucket(3, 3).begin(), index.bucket(3, 3).end()),
            (std::vector<std::int32_t>{0}));
  EXPECT_TRUE(index.bucket(2, 2).size() == 1);

  // Four cells visited: each polygon listed once, but passed once a cell.
  EXPECT_EQ(index.candidates({10, 10}, 1), (std::vector<std::int32_t>{0, 1}));
  std::vector<std::int32_t> passed;
  index.forEachCandidate({10, 10}, 1, [&](std::int32_t j) { passed.push_back(j); });
  EXPECT_EQ(passed, (std::vector<std::int32_t>{0, 1, 0, 1, 0, 1, 0, 1}));

  struct Case {
    Float2 p;
    float margin;
    std::vector<std::int32_t> found;
  };
  const Case cases[] = {
      {{-5, 10}, 0, {0, 1}},  // less than a cell left of the origin still reaches column 0
      {{-15, 10}, 0, {}},     // a whole cell left: nothing
      {{25, 25}, 0, {0}},       {{25, 25}, 12, {0, 1}},    {{100, 100}, 0, {}},
      {{groundNaN, 10}, 0, {}}, {{10, 10}, groundInf, {}}, {{10, groundInf}, 0, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(index.candidates(c.p, c.margin), c.found) << c.p.x << ", " << c.p.y << " margin " << c.margin;
  }
}

TEST(PolygonIndex, FirstContainingAndSignedDistance) {
  const PolygonIndex index = nestedSquares();
  EXPECT_EQ(index.first({10, 10}), 0);  // both contain it: the lowest index
  EXPECT_EQ(index.first({29, 1}), 0);
  EXPECT_FALSE(index.first({30, 10}));  // right edge
  EXPECT_FALSE(index.first({groundNaN, 1}));
  EXPECT_TRUE(index.contains({1, 1}));
  EXPECT_FALSE(index.contains({-1, 1}));

  const PolygonIndex inner({square(5, 5, 15, 15), square(100, 0, 110, 10)}, 10);
  EXPECT_EQ(inner.first({106, 3}), 1);

  struct Case {
    Float2 p;
    float band;
    float distance;
  };
  const Case cases[] = {
      {{45, 15}, 10, 10},   // 15 m from every polygon
      {{3, 20}, 10, -3},    // inside polygon 0, 3 m from its edge
      {{10, 10}, 10, -10},  // inside both: the deepest wins
      {{10, 10}, 4, -10},   // inside: deeper than the band
      {{35, 15}, 4, 4},     // 5 m off: the band
      {{-500, 0}, 10, 10},  // off the grid
      {{groundNaN, 0}, 10, 10}, {{3, 20}, groundInf, groundInf},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(index.signedDistance(c.p, c.band), c.distance) << c.p.x << ", " << c.p.y;
  }
}

// Two short streets: A 2 m above the point, B about 2.025 m below it
// (squared distances 4 and 4.1), both in one cell.
std::vector<StreetIndex::Street> tiedStreets(bool aFirst, float aHalf, float bHalf) {
  const float below = -std::sqrt(4.1f);
  const StreetIndex::Street a{{{-1, 2}, {1, 2}}, aHalf};
  const StreetIndex::Street b{{{-1, below}, {1, below}}, bHalf};
  return aFirst ? std::vector<StreetIndex::Street>{a, b} : std::vector<StreetIndex::Street>{b, a};
}

TEST(StreetIndex, NoSegments) {
  for (const auto& streets :
       {std::vector<StreetIndex::Street>{}, std::vector<StreetIndex::Street>{{{{1, 1}}, 3}, {{}, 2}}}) {
    const StreetIndex index(streets);
    EXPECT_EQ(index.cellStart, (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(index.w, 1);
    EXPECT_FALSE(index.nearest({1, 1}, 10));
    EXPECT_FALSE(index.nearestPoint({1, 1}, 10));
    EXPECT_TRUE(index.segments({1, 1}, 10).empty());
  }
}

TEST(StreetIndex, NearestPrefersTheWiderStreetInANearTie) {
  struct Case {
    bool aFirst;
    float aHalf;
    float bHalf;
    float dist;
    float halfWidth;
  };
  const Case cases[] = {
      {true, 3, 5, std::sqrt(4.1f), 5},  // nearer first, the wider slightly farther wins
      {false, 3, 5, 2, 3},               // farther first: a strictly nearer one always wins
      {true, 5, 3, 2, 5},                // nearer and wider
  };
  for (const Case& c : cases) {
    const StreetIndex index(tiedStreets(c.aFirst, c.aHalf, c.bHalf));
    const auto near = index.nearest({0, 0}, 5);
    ASSERT_TRUE(near);
    EXPECT_FLOAT_EQ(near->dist, c.dist) << c.aFirst << " " << c.aHalf << " " << c.bHalf;
    EXPECT_EQ(near->halfWidth, c.halfWidth) << c.aFirst << " " << c.aHalf << " " << c.bHalf;
  }
  // Outside the radius, or asked badly: nothing.
  const StreetIndex index(tiedStreets(true, 3, 5));
  EXPECT_FALSE(index.nearest({0, 0}, 1.5f));
  EXPECT_FALSE(index.nearest({groundNaN, 0}, 5));
  EXPECT_FALSE(index.nearest({0, 0}, groundInf));
  EXPECT_FALSE(index.nearest({0, 0}, -2.5f));
  EXPECT_FALSE(index.nearestPoint({0, 0}, -2.5f));
  EXPECT_TRUE(index.segments({0, 0}, -2.5f).empty());
}

TEST(StreetIndex, NearestPointIsStrictlyWithinTheRadius) {
  const StreetIndex index({{{{-50, 5}, {50, 5}}, 4}, {{{0, 0}, {0, 0.0005f}}, 2}});
  EXPECT_FALSE(index.nearestPoint({20, 0}, 5));
  const auto hit = index.nearestPoint({20, 0}, 5.01f);
  ASSERT_TRUE(hit);
  EXPECT_FLOAT_EQ(hit->point.x, 20);
  EXPECT_FLOAT_EQ(hit->point.y, 5);
  EXPECT_EQ(hit->halfWidth, 4);
  // A segment shorter than a millimetre acts as its start point.
  const auto stub = index.nearestPoint({0, -1}, 2);
  ASSERT_TRUE(stub);
  EXPECT_EQ(stub->point, (Float2{0, 0}));
  EXPECT_EQ(stub->halfWidth, 2);
  // A huge but finite radius still finds the street.
  EXPECT_TRUE(index.nearest({20, 0}, 1e30f));
}

TEST(StreetIndex, SegmentsAreListedOncePerPlaceAndWidth) {
  // 200 m long: listed in six cells, four of them visited by the query.
  const StreetIndex index({{{{0, 0}, {200, 0}}, 4},
                           {{{0, 0}, {200, 0}}, 4},
                           {{{0, 0}, {200, 0}}, 6},
                           {{{60, 1}, {60, 1.0005f}}, 9}});
  const auto pieces = index.segments({40, 3}, 50);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0], (StreetIndex::Piece{{40, 0}, {1, 0}, 4, 3}));
  EXPECT_EQ(pieces[1].halfWidth, 6);
  EXPECT_TRUE(index.segments({40, 3}, 3).empty());  // exactly r away
  EXPECT_TRUE(index.segments({groundNaN, 3}, 50).empty());
}

TEST(GroundGrids, LookupsOnTheGrid) {
  DistanceField field;
  field.origin = {10, 20};
  field.cell = 2;
  field.w = 3;
  field.h = 2;
  field.band = 9;
  field.values = {1, 2, 3, 5, 6, 7};
  struct Case {
    Float2 p;
    float value;
  };
  const Case cases[] = {
      {{10, 20}, 1},   {{12, 20}, 2},    {{11, 21}, 3.5f},     {{13, 20.5f}, 3.5f},
      {{14, 20}, 9},  // the last column
      {{10, 22}, 9},  // the last row
      {{9.9f, 20}, 9}, {{10, 19.9f}, 9}, {{groundNaN, 20}, 9}, {{1e30f, 20}, 9},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(field.value(c.p), c.value) << c.p.x << ", " << c.p.y;
  }

  const GroundMask empty;
  for (const Float2 p : {Float2{0, 0}, Float2{-1, -1}, Float2{groundNaN, 0}}) {
    EXPECT_FALSE(empty.contains(p));
  }
  GroundMask mask;
  mask.origin = {-3, -3};
  mask.cell = 3;
  mask.w = 2;
  mask.h = 1;
  mask.bits = {0, 1};
  EXPECT_FALSE(mask.contains({-1, -1}));
  EXPECT_TRUE(mask.contains({0, -3}));
  EXPECT_FALSE(mask.contains({3, -1}));
  EXPECT_FALSE(mask.contains({1, 0}));
  EXPECT_FALSE(mask.contains({groundInf, -1}));
}

TEST(GroundGrids, RefuseGridsBeyondTheCap) {
  const GroundPolygon stray({{0, 0}, {1.0e7f, 0}, {1.0e7f, 1.0e7f}});
  const GroundPolygon endless({{0, 0}, {groundInf, 0}, {0, 5}});
  EXPECT_THROW(PolygonIndex({square(0, 0, 10, 10), stray}, 250), GroundGridError);
  EXPECT_THROW(PolygonIndex({endless}, 250), GroundGridError);
  EXPECT_THROW(PolygonIndex({square(0, 0, 10, 10)}, 0), GroundGridError);
  EXPECT_THROW(StreetIndex({{{{0, 0}, {10, 0}}, 3}, {{{0, 0}, {1.0e7f, 1.0e7f}}, 3}}), GroundGridError);
  EXPECT_THROW(DistanceField({stray}, 90, 5), GroundGridError);
  EXPECT_THROW(DistanceField({square(0, 0, 10, 10)}, groundNaN, 5), GroundGridError);
  EXPECT_THROW(GroundMask({{{0, 0}, {10, 0}, {10, 10}}, stray.pts}, 22, 6), GroundGridError);
  EXPECT_THROW(GroundMask({{{0, 0}, {10, 0}, {10, 10}}}, 22, groundNaN), GroundGridError);
  // Far but within the cap: a long way in one direction only.
  EXPECT_NO_THROW(StreetIndex({{{{0, 0}, {1.0e6f, 0}}, 3}}));
  EXPECT_NO_THROW(PolygonIndex({square(0, 0, 10, 10), square(5.0e5f, 5.0e5f, 5.0e5f + 1, 5.0e5f + 1)}, 250));
}

}  // namespace
}  // namespace rivok
