#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "RivokCore/Models/MapProps.hpp"
#include "RivokCore/Models/ModelMaterials.hpp"
#include "RivokCore/Models/PropCopy.hpp"
#include "RivokCore/Random/SeededRNG.hpp"

namespace rivok {
namespace {

/// A straight road east along y = 0 that remembers every distance it is asked for.
class StraightTestRoad : public PropRoad {
 public:
  explicit StraightTestRoad(double length, float rise = 0) : length_(length), rise_(rise) {}
  double length() const override { return length_; }
  Float2 position(double s) const override {
    asked.push_back(s);
    return {static_cast<float>(s), 0};
  }
  Float2 direction(double s) const override {
    asked.push_back(s);
    return {1, 0};
  }
  float height(double s) const override { return rise_ * static_cast<float>(s); }

  mutable std::vector<double> asked;

 private:
  double length_;
  float rise_;
};

Float2 sameWorld(Double2 p) {
  return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

MapProps::Placement modelAlong(MapProps::Along along, double yaw = 0) {
  MapProps::Placement placement;
  placement.thing = MapProps::Thing::model("post");
  placement.place = std::move(along);
  placement.yaw = yaw;
  return placement;
}

MapProps::Placement modelScatter(MapProps::Scatter scatter) {
  MapProps::Placement placement;
  placement.thing = MapProps::Thing::model("oak");
  placement.place = scatter;
  return placement;
}

struct CopyRun {
  std::map<std::string, const PropRoad*> routes;
  std::function<bool(Float2)> onRoad = [](Float2) { return false; };
  std::function<std::optional<float>(const std::string&)> segment = [](const std::string&) {
    return std::optional<float>();
  };
  std::function<Float2(Double2)> world = sameWorld;

  std::vector<PropCopy> operator()(const std::vector<MapProps::Placement>& props,
                                   std::size_t limit = 50000) const {
    return MapProps{props}.copies(world, routes, onRoad, segment, limit);
  }
};

std::vector<Float2> placesOf(const std::vector<PropCopy>& copies) {
  std::vector<Float2> places;
  for (const PropCopy& copy : copies) places.push_back(copy.at);
  return places;
}

TEST(MapPropsFacing, TurnsTheFrontTowardADirection) {
  EXPECT_EQ(MapProps::facing({0, -1}), 0.0f);
  EXPECT_FLOAT_EQ(MapProps::facing({1, 0}), -std::numbers::pi_v<float> / 2);
  EXPECT_FLOAT_EQ(MapProps::facing({-2, 0}), std::numbers::pi_v<float> / 2);
  // The front of a yaw θ faces (−sin θ, −cos θ).
  for (const float theta : {0.3f, -2.0f, 3.0f}) {
    EXPECT_NEAR(MapProps::facing({-std::sin(theta), -std::cos(theta)}), theta, 1e-6f);
  }
}

TEST(MapPropsCopies, RowsRunOverTheLapsEndAndStepInWorldUnits) {
  StraightTestRoad road(1000);
  CopyRun run;
  run.routes = {{"main", &road}};
  const auto copies = run({modelAlong({.route = "main", .from = 0.9, .to = 0.1, .every = 100})});
  EXPECT_EQ(placesOf(copies), (std::vector<Float2>{{900, 0}, {0, 0}, {100, 0}}));
  for (const double s : road.asked) {
    EXPECT_GE(s, 0);
    EXPECT_LT(s, 1000);
  }
  // The whole lap: 0 to 1000 includes both ends (its end is 1000 exactly, 0 again on the road).
  EXPECT_EQ(run({modelAlong({.route = "main", .every = 250})}).size(), 5u);

  // A world of two units a metre doubles the step, the offset and the clearing; steps below 1 m are 1 m.
  CopyRun doubled = run;
  doubled.world = [](Double2 p) { return Float2{static_cast<float>(2 * p.x), static_cast<float>(2 * p.y)}; };
  MapProps::Placement wide = modelAlong({.route = "main", .from = 0, .to = 0.01, .every = 1, .offset = 3});
  wide.clear = 5;
  const auto twice = doubled({wide});
  EXPECT_EQ(placesOf(twice), (std::vector<Float2>{{0, 6}, {2, 6}, {4, 6}, {6, 6}, {8, 6}, {10, 6}}));
  EXPECT_EQ(twice[0].clear, 10.0f);
}

TEST(MapPropsCopies, BothSidesGiveTheRightRowThenTheLeftFacingBack) {
  StraightTestRoad road(1000);
  CopyRun run;
  run.routes = {{"main", &road}};
  MapProps::Placement both = modelAlong(
      {.route = "main", .from = 0.1, .to = 0.3, .every = 100, .side = MapProps::Side::both, .offset = 4});
  both.lift = 1.5;
  const auto copies = run({both});
  EXPECT_EQ(placesOf(copies),
            (std::vector<Float2>{{100, 4}, {200, 4}, {300, 4}, {100, -4}, {200, -4}, {300, -4}}));
  const float forward = MapProps::facing({1, 0});
  const float back = MapProps::facing({-1, 0});
  for (std::size_t i = 0; i < copies.size(); ++i) {
    EXPECT_EQ(copies[i].yaw, i < 3 ? forward : back) << i;
    EXPECT_EQ(copies[i].lift, 1.5f);
    EXPECT_EQ(copies[i].placement, 0u);
    EXPECT_FALSE(copies[i].bend.has_value());
  }
  // The left row alone, with a negative offset, lies on the right-hand side.
  const auto left = run({modelAlong(
      {.route = "main", .from = 0.1, .to = 0.1, .every = 1000, .side = MapProps::Side::left, .offset = -4})});
  EXPECT_EQ(placesOf(left), (std::vector<Float2>{{100, 4}, {100, 4}}));
}

TEST(MapPropsCopies, YawsInRadiansAndWrapped) {
  StraightTestRoad road(1000);
  CopyRun run;
  run.routes = {{"main", &road}};
  MapProps::Placement at;
  at.thing = MapProps::Thing::scene("inn");
  at.place = Double2{3, 4};
  at.yaw = 90;
  at.scale = 2.5;
  const auto point = run({at});
  ASSERT_EQ(point.size(), 1u);
  EXPECT_FLOAT_EQ(point[0].yaw, -std::numbers::pi_v<float> / 2);
  EXPECT_EQ(point[0].at, (Float2{3, 4}));
  EXPECT_EQ(point[0].scale, 2.5f);
  EXPECT_EQ(point[0].thing, MapProps::Thing::scene("inn"));

  // Along a road facing (1, 0), i.e. −π/2: a yaw of 90 turns to −π, -300 to 7π/6, which wraps to −5π/6.
  struct Case {
    double yaw;
    float expected;
  };
  const std::vector<Case> cases = {{0, -std::numbers::pi_v<float> / 2},
                                   {90, -std::numbers::pi_v<float>},
                                   {-300, -5 * std::numbers::pi_v<float> / 6},
                                   {-180, std::numbers::pi_v<float> / 2}};
  for (const Case& c : cases) {
    const auto copies = run({modelAlong({.route = "main", .to = 0.1, .every = 100}, c.yaw)});
    ASSERT_FALSE(copies.empty());
    EXPECT_NEAR(copies[0].yaw, c.expected, 2e-6f) << c.yaw;
    EXPECT_LE(copies[0].yaw, 3.1415925f) << c.yaw;
  }
}

TEST(MapPropsCopies, RowsWithAVaryDrawFromThePlacementsOwnSeed) {
  StraightTestRoad road(1000);
  CopyRun run;
  run.routes = {{"main", &road}};
  ModelVary vary;
  vary.scale = ModelVary::Range{0.5f, 2.0f};
  vary.tint = {{"paint", {Float3{1, 0, 0}, Float3{0, 1, 0}, Float3{0, 0, 1}}}};
  MapProps::Placement row = modelAlong({.route = "main", .to = 0.05, .every = 10});
  row.vary = vary;
  row.scale = 3;
  MapProps::Placement first;
  first.thing = MapProps::Thing::model("gate");
  first.place = Double2{0, 0};
  const auto copies = run({first, row});
  ASSERT_EQ(copies.size(), 7u);
  // The second placement seeds 1 × 0x9E3779B9 + 17 and draws once a copy.
  SeededRNG rng(0x9E3779B9ULL + 17);
  for (std::size_t i = 1; i < copies.size(); ++i) {
    const ModelVary::Draw drawn = vary.draw(rng);
    EXPECT_EQ(copies[i].scale, 3 * drawn.scale) << i;
    EXPECT_EQ(copies[i].tints, drawn.tints) << i;
    EXPECT_EQ(copies[i].placement, 1u);
  }
  // Without a vary nothing is drawn: every copy has the placement's scale.
  row.vary.reset();
  for (const PropCopy& copy : run({row})) {
    EXPECT_EQ(copy.scale, 3.0f);
    EXPECT_TRUE(copy.tints.empty());
  }
}

TEST(MapPropsCopies, PlacementsWithoutARoadGiveNothing) {
  StraightTestRoad shortRoad(1);
  StraightTestRoad road(1000);
  CopyRun run;
  run.routes = {{"short", &shortRoad}, {"main", &road}, {"gone", nullptr}};
  for (const std::string route : {"short", "gone", "elsewhere"}) {
    EXPECT_TRUE(run({modelAlong({.route = route, .every = 10})}).empty()) << route;
    EXPECT_TRUE(run({modelAlong({.route = route, .bend = true})}).empty()) << route;
  }
}

TEST(MapPropsCopies, TheLimitStopsOnlyBeforeAPlacement) {
  int worldCalls = 0;
  CopyRun run;
  run.world = [&worldCalls](Double2 p) {
    ++worldCalls;
    return sameWorld(p);
  };
  EXPECT_TRUE(run({}).empty());
  EXPECT_LE(worldCalls, 2);

  MapProps::Placement at;
  at.thing = MapProps::Thing::model("gate");
  at.place = Double2{0, 0};
  EXPECT_TRUE(run({at}, 0).empty());

  // A scatter begun under the limit adds all its copies; the next placement adds none.
  const MapProps::Placement twenty = modelScatter({.centre = {0, 0}, .radius = 10, .count = 20});
  const auto copies = run({twenty, at}, 10);
  EXPECT_EQ(copies.size(), 20u);
  for (const PropCopy& copy : copies) EXPECT_EQ(copy.placement, 0u);

  // A row stops at the limit in the middle.
  StraightTestRoad road(1000);
  run.routes = {{"main", &road}};
  EXPECT_EQ(run({at, modelAlong({.route = "main", .every = 10})}, 4).size(), 4u);
}

TEST(MapPropsCopies, AScatterWhollyOnTheRoadGivesNothingAfterItsTries) {
  int asked = 0;
  CopyRun run;
  run.onRoad = [&asked](Float2) {
    ++asked;
    return true;
  };
  EXPECT_TRUE(run({modelScatter({.centre = {0, 0}, .radius = 10, .count = 7})}).empty());
  EXPECT_EQ(asked, 8 * 7);
}

TEST(MapPropsCopies, ScattersStayInTheirDiscAndRepeat) {
  CopyRun run;
  const MapProps::Placement scatter =
      modelScatter({.centre = {50, -20}, .radius = 10, .count = 200, .seed = 9});
  const auto copies = run({scatter});
  ASSERT_EQ(copies.size(), 200u);
  for (const PropCopy& copy : copies) {
    EXPECT_LE(std::hypot(copy.at.x - 50, copy.at.y + 20), 10.0001f);
    EXPECT_GE(copy.yaw, 0.0f);
    EXPECT_LT(copy.yaw, 6.283185f);
    EXPECT_EQ(copy.scale, 1.0f);
  }
  EXPECT_EQ(run({scatter}), copies);
  MapProps::Placement otherSeed = scatter;
  std::get<MapProps::Scatter>(otherSeed.place).seed = 10;
  EXPECT_NE(run({otherSeed}), copies);
}

// Pinned by tests/RivokCore/data/props/scatter_golden.py, which works the
// scatter out from the generator's rules on its own.
TEST(MapPropsCopies, SeededScatterGolden) {
  struct Golden {
    float x, y, yaw, scale;
    const char* accent;
    const char* paint;
  };
  const std::vector<Golden> golden = {
      {0x1.a2acb8p+6f, -0x1.057586p+5f, 0x1.f9db6ap+1f, 0x1.0b1fbcp+0f, "#405060", "#0000ff"},
      {0x1.a7d882p+6f, -0x1.2f9872p+5f, 0x1.7079dep+2f, 0x1.5bdfbp+0f, "#405060", "#00ff00"},
      {0x1.955f2ap+6f, -0x1.1af8cep+5f, 0x1.74545p+2f, 0x1.1e251ep+1f, "#405060", "#0000ff"},
      {0x1.89202ep+6f, -0x1.13a6d4p+6f, 0x1.b5d9dcp-1f, 0x1.04bb2cp+1f, "#405060", "#ff0000"},
      {0x1.990228p+6f, -0x1.e1c67p+5f, 0x1.30962ep+2f, 0x1.04b07p+0f, "#405060", "#00ff00"},
      {0x1.cbe9d8p+6f, -0x1.e02c68p+5f, 0x1.083ebep+1f, 0x1.153d8ep+1f, "#102030", "#0000ff"},
  };
  CopyRun run;
  run.world = [](Double2 p) { return Float2{static_cast<float>(p.x * 0.5), static_cast<float>(p.y * 0.5)}; };
  run.onRoad = [](Float2 p) { return std::fabs(p.y + 50) < 8; };
  ModelVary vary;
  vary.scale = ModelVary::Range{0.8f, 1.2f};
  const auto colour = [](const char* hex) { return *ModelMaterials::colour(hex); };
  vary.tint = {{"accent", {colour("#102030"), colour("#405060")}},
               {"paint", {colour("#ff0000"), colour("#00ff00"), colour("#0000ff")}}};
  MapProps::Placement placement = modelScatter(
      {.centre = {200, -100}, .radius = 40, .count = 6, .seed = 2026, .scale = ModelVary::Range{0.5f, 1.5f}});
  placement.scale = 2;
  placement.vary = vary;
  const auto copies = run({placement});
  ASSERT_EQ(copies.size(), golden.size());
  for (std::size_t i = 0; i < golden.size(); ++i) {
    EXPECT_EQ(copies[i].at, (Float2{golden[i].x, golden[i].y})) << i;
    EXPECT_EQ(copies[i].yaw, golden[i].yaw) << i;
    EXPECT_EQ(copies[i].scale, golden[i].scale) << i;
    EXPECT_EQ(copies[i].tints, (std::map<std::string, Float3>{{"accent", colour(golden[i].accent)},
                                                              {"paint", colour(golden[i].paint)}}))
        << i;
  }
}

TEST(MapPropsCopies, BentSegmentsFollowTheRoadByTheirModelsLength) {
  StraightTestRoad road(1000);
  CopyRun run;
  run.routes = {{"main", &road}};
  std::map<std::string, std::optional<float>> lengths = {{"post", 4.0f}, {"tiny", 0.2f}, {"stub", 0.1f}};
  run.segment = [&lengths](const std::string& model) { return lengths[model]; };

  MapProps::Placement rail = modelAlong(
      {.route = "main", .from = 0.99, .to = 0.005, .side = MapProps::Side::left, .offset = 2, .bend = true},
      90);
  rail.scale = 1.5;
  ModelVary unused;
  unused.scale = ModelVary::Range{0.5f, 2.0f};
  rail.vary = unused;
  const auto copies = run({rail});
  // Steps of 4 × 1.5 from 990 while s + 0.01 < 1005: 990, 996, 1002.
  ASSERT_EQ(copies.size(), 3u);
  const std::vector<double> starts = {990, 996, 1002};
  for (std::size_t i = 0; i < copies.size(); ++i) {
    EXPECT_EQ(copies[i].bend, (PropCopy::Bend{"main", starts[i], -1, 2})) << i;
    EXPECT_EQ(copies[i].at, (Float2{static_cast<float>(std::fmod(starts[i], 1000)), 0})) << i;
    EXPECT_EQ(copies[i].scale, 1.5f);  // the vary is not used
    EXPECT_FLOAT_EQ(copies[i].yaw, -std::numbers::pi_v<float> / 2);
  }

  // A short model steps 0.5; "every" overrides the model's length.
  rail.place = MapProps::Along{.route = "main", .to = 0.002, .bend = true};
  rail.thing = MapProps::Thing::model("tiny");
  rail.scale = 1;
  EXPECT_EQ(run({rail}).size(), 4u);  // 0, 0.5, 1, 1.5
  rail.place = MapProps::Along{.route = "main", .to = 0.01, .every = 5, .bend = true};
  EXPECT_EQ(run({rail}).size(), 2u);  // 0, 5

  // No length, a length of 0.1, or a scene: nothing.
  for (const char* model : {"stub", "unknown"}) {
    rail.thing = MapProps::Thing::model(model);
    EXPECT_TRUE(run({rail}).empty()) << model;
  }
  rail.thing = MapProps::Thing::scene("post");
  EXPECT_TRUE(run({rail}).empty());
}

TEST(MapPropsBentPoint, LaysTheModelAlongTheRoad) {
  StraightTestRoad road(1000, 0.25f);
  const ModelMaterials::FloatRange z{-1, 3};
  // On the right the highest z is at the copy's start; the lowest lies 4 further on.
  const PropCopy::Bend right{"main", 100, 1, 0};
  EXPECT_EQ(bentPoint({0, 0, 3}, road, right, z, 1, 0), (Float3{100, 25, 0}));
  EXPECT_EQ(bentPoint({0, 0, -1}, road, right, z, 1, 0), (Float3{104, 26, 0}));
  // On the left the other way round, and x mirrored; scale, lift, offset and height apply.
  const PropCopy::Bend left{"main", 100, -1, 2};
  EXPECT_EQ(bentPoint({0, 0, -1}, road, left, z, 1, 0), (Float3{100, 25, -2}));
  EXPECT_EQ(bentPoint({1, 2, 3}, road, left, z, 2, 0.5f), (Float3{108, 0.5f + (4 + 27), -4}));
  // Past the lap's end it wraps, and before its start too.
  EXPECT_EQ(bentPoint({0, 0, 3}, road, PropCopy::Bend{"main", 1002, 1, 0}, z, 1, 0), (Float3{2, 0.5f, 0}));
  EXPECT_EQ(bentPoint({0, 0, 3}, road, PropCopy::Bend{"main", -2, 1, 0}, z, 1, 0), (Float3{998, 249.5f, 0}));
}

}  // namespace
}  // namespace rivok
