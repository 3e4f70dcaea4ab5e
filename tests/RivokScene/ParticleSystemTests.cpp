#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RivokScene/Geometry.hpp"
#include "RivokScene/ParticleSystem.hpp"
#include "RivokScene/Primitives.hpp"
#include "RivokScene/SceneMath.hpp"

namespace rivok::scene {
namespace {

constexpr float kParticleTestPi = 3.14159265358979f;

/// Steps `system` from `start` for `seconds` at `hz`, starting its clock
/// first when `start` is where it has not run yet.
void stepParticles(ParticleSystem& system, double start, double seconds, double hz,
                   const Mat4& world = identityMat4(), Vec3 gravity = Vec3(0.0f)) {
  const int steps = static_cast<int>(std::lround(seconds * hz));
  for (int i = 0; i <= steps; ++i) {
    system.advance(start + i / hz, world, gravity);
  }
}

float degreesBetween(Vec3 a, Vec3 b) {
  const float c = glm::dot(glm::normalize(a), glm::normalize(b));
  return std::acos(std::clamp(c, -1.0f, 1.0f)) * 180.0f / kParticleTestPi;
}

/// A system that bears still particles, so positions are birth points.
std::shared_ptr<ParticleSystem> stillParticles(std::uint64_t seed = 1) {
  auto system = ParticleSystem::make(seed);
  system->birthRate = 500;
  system->particleLifeSpan = 100;
  system->particleVelocity = 0;
  return system;
}

TEST(ParticleSystemTest, LiveCountSettlesAtRateTimesMeanLife) {
  const struct {
    float rate, life, lifeVariation;
    double hz;
  } cases[] = {
      {100, 2, 0, 60},
      {100, 2, 0, 7},  // slow frames
      {100, 2, 1, 60},
      {364, 3.2f, 0, 144},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.rate << "/s × " << c.life << " ± " << c.lifeVariation << " s at " << c.hz << " Hz");
    auto system = ParticleSystem::make(3);
    system->birthRate = c.rate;
    system->particleLifeSpan = c.life;
    system->particleLifeSpanVariation = c.lifeVariation;
    stepParticles(*system, 0, c.life + c.lifeVariation + 1, c.hz);
    // Average over a few more seconds: with varied lives the count wanders.
    double sum = 0;
    const int steps = static_cast<int>(4 * c.hz);
    for (int i = 1; i <= steps; ++i) {
      system->advance(c.life + c.lifeVariation + 1 + i / c.hz, identityMat4(), Vec3(0.0f));
      sum += static_cast<double>(system->liveCount());
      if (c.lifeVariation == 0) {
        ASSERT_NEAR(static_cast<double>(system->liveCount()), c.rate * c.life, 2.0);
      }
    }
    EXPECT_NEAR(sum / steps, c.rate * c.life, 0.04 * c.rate * c.life);
  }
}

TEST(ParticleSystemTest, BirthsCarryTheFraction) {
  const struct {
    float rate;
    double hz, seconds;
    std::size_t births;
  } cases[] = {
      {1.5f, 60, 10, 15}, {30, 100, 1, 30}, {30, 100, 10, 300}, {0.1f, 240, 20, 2}, {1000, 7, 3, 3000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rate << "/s at " << c.hz << " Hz for " << c.seconds << " s");
    auto system = ParticleSystem::make(5);
    system->birthRate = c.rate;
    system->particleLifeSpan = 1000;
    stepParticles(*system, 0, c.seconds, c.hz);
    EXPECT_EQ(system->liveCount(), c.births);
  }
}

TEST(ParticleSystemTest, ClockStartsOnFirstStepIgnoresStillTimeAndCapsLongSteps) {
  auto system = ParticleSystem::make(9);
  system->birthRate = 10;
  system->particleLifeSpan = 1000;
  system->advance(50, identityMat4(), Vec3(0.0f));
  EXPECT_EQ(system->liveCount(), 0u);  // only starts the clock
  system->advance(50, identityMat4(), Vec3(0.0f));
  EXPECT_EQ(system->liveCount(), 0u);
  // A stalled minute counts as one second.
  system->advance(110, identityMat4(), Vec3(0.0f));
  EXPECT_EQ(system->liveCount(), 10u);
  // A clock that went back restarts without a step.
  system->advance(5, identityMat4(), Vec3(0.0f));
  EXPECT_EQ(system->liveCount(), 10u);
  system->advance(5.5, identityMat4(), Vec3(0.0f));
  EXPECT_EQ(system->liveCount(), 15u);
}

TEST(ParticleSystemTest, ASlowFrameSpreadsItsBirthsOverTheStep) {
  auto system = ParticleSystem::make(2);
  system->birthRate = 10;
  system->particleLifeSpan = 100;
  system->particleVelocity = 4;
  system->emittingDirection = Vec3(1, 0, 0);
  system->advance(0, identityMat4(), Vec3(0.0f));
  system->advance(1, identityMat4(), Vec3(0.0f));
  ASSERT_EQ(system->liveCount(), 10u);
  std::vector<float> ages;
  for (const Particle& p : system->particles()) {
    ages.push_back(p.age);
    EXPECT_NEAR(p.position.x, 4 * p.age, 1e-5f);  // moved for its age only
  }
  std::sort(ages.begin(), ages.end());
  for (std::size_t i = 0; i < ages.size(); ++i) {
    EXPECT_NEAR(ages[i], 0.1f * static_cast<float>(i), 1e-5f);
  }
}

std::shared_ptr<ParticleSystem> busyParticles(std::shared_ptr<ParticleSystem> system) {
  system->birthRate = 200;
  system->particleLifeSpan = 1.5f;
  system->particleLifeSpanVariation = 0.5f;
  system->emitterShape = BoxGeometry::make(2, 1, 3);
  system->birthLocation = ParticleSystem::BirthLocation::volume;
  system->spreadingAngle = 30;
  system->particleVelocity = 3;
  system->particleVelocityVariation = 1;
  system->particleSize = 0.2f;
  system->particleSizeVariation = 0.1f;
  system->particleColourVariation = Vec4(0.1f, 0.2f, 0.2f, 0.1f);
  system->particleAngularVelocityVariation = 90;
  system->acceleration = Vec3(0, -1, 0);
  return system;
}

bool sameParticles(const std::vector<Particle>& a, const std::vector<Particle>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Particle& x, const Particle& y) {
    return x.position == y.position && x.velocity == y.velocity && x.colour == y.colour && x.size == y.size &&
           x.angle == y.angle && x.angularVelocity == y.angularVelocity && x.age == y.age &&
           x.life == y.life && x.opacity == y.opacity && x.sizeScale == y.sizeScale;
  });
}

TEST(ParticleSystemTest, OneSeedGivesOneRun) {
  auto a = busyParticles(ParticleSystem::make(42));
  auto b = busyParticles(ParticleSystem::make(42));
  auto other = busyParticles(ParticleSystem::make(43));
  auto unseeded1 = busyParticles(ParticleSystem::make());
  auto unseeded2 = busyParticles(ParticleSystem::make());
  for (auto* s : {&a, &b, &other, &unseeded1, &unseeded2}) {
    stepParticles(**s, 0, 3, 60);
  }
  ASSERT_GT(a->liveCount(), 100u);
  EXPECT_TRUE(sameParticles(a->particles(), b->particles()));
  EXPECT_FALSE(sameParticles(a->particles(), other->particles()));
  EXPECT_FALSE(sameParticles(unseeded1->particles(), unseeded2->particles()));
}

TEST(ParticleSystemTest, EmitterTransformPlacesAndAimsBirthsButNotTheBorn) {
  auto system = ParticleSystem::make(4);
  system->birthRate = 50;
  system->particleLifeSpan = 100;
  system->particleVelocity = 2;
  system->emittingDirection = Vec3(0, 1, 0);
  // A line 2 long along the emitter's x.
  system->emitterShape = PlaneGeometry::make(2, 0);
  // Turned a quarter about z and scaled 3: the emitter's +y points along
  // world −x and its x along world y, three times as long.
  const Mat4 here =
      composeTransform(Vec3(10, 0, 0), quatFromEuler(Vec3(0, 0, kParticleTestPi / 2)), Vec3(3.0f));
  stepParticles(*system, 0, 1, 60, here);
  const std::size_t bornHere = system->liveCount();
  ASSERT_EQ(bornHere, 50u);
  float reach = 0;
  for (const Particle& p : system->particles()) {
    EXPECT_NEAR(p.velocity.x, -2, 1e-4f);
    EXPECT_NEAR(p.velocity.y, 0, 1e-4f);
    EXPECT_NEAR(p.position.x, 10 - 2 * p.age, 1e-3f);
    EXPECT_LE(std::fabs(p.position.y), 3 + 1e-4f);
    reach = std::max(reach, std::fabs(p.position.y));
  }
  EXPECT_GT(reach, 2.5f);
  const Mat4 there = composeTransform(Vec3(0, 0, -40), identityQuat(), Vec3(1.0f));
  stepParticles(*system, 1 + 1 / 60.0, 1, 60, there);
  std::size_t stayed = 0;
  for (const Particle& p : system->particles()) {
    if (p.age > 1) {  // born before the emitter moved
      ++stayed;
      EXPECT_NEAR(p.position.z, 0, 1e-4f);
      EXPECT_NEAR(p.position.x, 10 - 2 * p.age, 1e-3f);
    } else {
      EXPECT_NEAR(p.position.z, -40, 1e-4f);
      EXPECT_NEAR(p.position.y, 2 * p.age, 1e-3f);
    }
  }
  EXPECT_EQ(stayed, bornHere);
}

TEST(ParticleSystemTest, DirectionsStayInTheSpreadingConeAndFillIt) {
  for (float angle : {0.0f, 12.0f, 45.0f, 90.0f, 180.0f}) {
    SCOPED_TRACE(angle);
    auto system = ParticleSystem::make(11);
    system->birthRate = 2000;
    system->particleLifeSpan = 10;
    system->emittingDirection = Vec3(1, 1, 0);
    system->spreadingAngle = angle;
    system->particleVelocity = 5;
    system->particleVelocityVariation = 2;
    stepParticles(*system, 0, 1, 30);
    float widest = 0;
    // Spread evenly over the cap: half the directions lie within the angle
    // whose cap holds half its area.
    const float halfCap =
        std::acos((1 + std::cos(angle * kParticleTestPi / 180)) / 2) * 180 / kParticleTestPi;
    int inHalfCap = 0;
    for (const Particle& p : system->particles()) {
      const float speed = glm::length(p.velocity);
      ASSERT_GE(speed, 3 - 1e-4f);
      ASSERT_LE(speed, 7 + 1e-4f);
      const float off = degreesBetween(p.velocity, Vec3(1, 1, 0));
      ASSERT_LE(off, angle + 0.1f);
      widest = std::max(widest, off);
      inHalfCap += off <= halfCap ? 1 : 0;
    }
    EXPECT_GE(widest, 0.9f * angle);
    if (angle > 0) {
      EXPECT_NEAR(inHalfCap / static_cast<double>(system->liveCount()), 0.5, 0.05);
    }
  }
}

TEST(ParticleSystemTest, BirthsLieInTheEmitterShape) {
  using Location = ParticleSystem::BirthLocation;
  auto triangle = Geometry::make({GeometrySource::vertices({{1, 2, 3}, {-1, 0, 0}, {0, 5, -2}})},
                                 {GeometryElement::triangles({0, 1, 2})});
  const struct {
    const char* name;
    std::shared_ptr<Geometry> shape;
    Location location;
    std::function<bool(Vec3)> inside;
    // Points that land in the inner half of the volume, when it is checked.
    std::function<bool(Vec3)> innerHalf;
  } cases[] = {
      {"box volume", BoxGeometry::make(2, 4, 6), Location::volume,
       [](Vec3 p) { return std::fabs(p.x) <= 1 && std::fabs(p.y) <= 2 && std::fabs(p.z) <= 3; },
       [](Vec3 p) { return std::fabs(p.x) <= 0.5f; }},
      {"box surface", BoxGeometry::make(2, 4, 6), Location::surface,
       [](Vec3 p) {
         const bool within = std::fabs(p.x) <= 1 && std::fabs(p.y) <= 2 && std::fabs(p.z) <= 3;
         return within && (std::fabs(p.x) == 1 || std::fabs(p.y) == 2 || std::fabs(p.z) == 3);
       },
       // The two 4 × 6 faces across x hold 24 / 88 of the area.
       nullptr},
      {"cylinder volume", CylinderGeometry::make(1.2f, 0.5f), Location::volume,
       [](Vec3 p) { return p.x * p.x + p.z * p.z <= 1.44f + 1e-4f && std::fabs(p.y) <= 0.25f; },
       [](Vec3 p) { return p.x * p.x + p.z * p.z <= 0.72f; }},
      {"cylinder surface", CylinderGeometry::make(1.2f, 0.5f), Location::surface,
       [](Vec3 p) { return std::fabs(std::hypot(p.x, p.z) - 1.2f) < 1e-4f && std::fabs(p.y) <= 0.25f; },
       nullptr},
      {"sphere volume", SphereGeometry::make(2), Location::volume,
       [](Vec3 p) { return glm::length(p) <= 2 + 1e-4f; },
       [](Vec3 p) { return glm::length(p) <= 2 * std::cbrt(0.5f); }},
      {"sphere surface", SphereGeometry::make(2), Location::surface,
       [](Vec3 p) { return std::fabs(glm::length(p) - 2) < 1e-4f; }, nullptr},
      {"plane", PlaneGeometry::make(3, 1), Location::surface,
       [](Vec3 p) { return p.z == 0 && std::fabs(p.x) <= 1.5f && std::fabs(p.y) <= 0.5f; },
       [](Vec3 p) { return std::fabs(p.y) <= 0.25f; }},
      {"no shape", nullptr, Location::volume, [](Vec3 p) { return p == Vec3(0.0f); }, nullptr},
      {"box vertices", BoxGeometry::make(2, 4, 6), Location::vertex,
       [](Vec3 p) {
         return std::fabs(std::fabs(p.x) - 1) < 1e-5f && std::fabs(std::fabs(p.y) - 2) < 1e-5f &&
                std::fabs(std::fabs(p.z) - 3) < 1e-5f;
       },
       nullptr},
      {"mesh vertices", triangle, Location::volume,
       [](Vec3 p) { return p == Vec3(1, 2, 3) || p == Vec3(-1, 0, 0) || p == Vec3(0, 5, -2); }, nullptr},
  };
  // The emitter sits at (5, 6, 7): births are moved to world space.
  const Vec3 at(5, 6, 7);
  const Mat4 world = composeTransform(at, identityQuat(), Vec3(1.0f));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto system = stillParticles();
    system->emitterShape = c.shape;
    system->birthLocation = c.location;
    stepParticles(*system, 0, 4, 30, world);
    ASSERT_EQ(system->liveCount(), 2000u);
    Bounds spread;
    int inner = 0;
    for (const Particle& p : system->particles()) {
      const Vec3 local = p.position - at;
      ASSERT_TRUE(c.inside(local)) << local.x << ", " << local.y << ", " << local.z;
      spread.add(local);
      inner += c.innerHalf && c.innerHalf(local) ? 1 : 0;
    }
    if (c.shape) {
      EXPECT_GT(glm::length(spread.size()), 0.9f * glm::length(c.shape->boundingBox().size()));
    }
    if (c.innerHalf) {
      EXPECT_NEAR(inner / 2000.0, 0.5, 0.05);
    }
  }
}

TEST(ParticleSystemTest, ColourVariationStaysInRange) {
  // The podium confetti: yellow varied widely in hue, saturation and
  // brightness, not in alpha.
  auto system = ParticleSystem::make(8);
  system->birthRate = 1000;
  system->particleLifeSpan = 10;
  system->particleColour = colourFromHex(0xFFE45E);
  system->particleColourVariation = Vec4(0.3f, 0.6f, 0.6f, 0.0f);
  stepParticles(*system, 0, 1, 30);
  float lowest = 1;
  for (const Particle& p : system->particles()) {
    for (int c = 0; c < 3; ++c) {
      ASSERT_GE(p.colour[c], 0.0f);
      ASSERT_LE(p.colour[c], 1.0f);
      lowest = std::min(lowest, p.colour[c]);
    }
    ASSERT_EQ(p.colour.a, 1.0f);
  }
  EXPECT_LT(lowest, 0.2f);

  // Alpha varies within 0..1, clamped at the top.
  system->reset();
  system->particleColour = Colour(0.2f, 0.4f, 0.6f, 0.9f);
  system->particleColourVariation = Vec4(0, 0, 0, 0.5f);
  stepParticles(*system, 2, 1, 30);
  int opaque = 0;
  for (const Particle& p : system->particles()) {
    ASSERT_EQ(Vec3(p.colour), Vec3(0.2f, 0.4f, 0.6f));
    ASSERT_GE(p.colour.a, 0.4f);
    ASSERT_LE(p.colour.a, 1.0f);
    opaque += p.colour.a == 1.0f ? 1 : 0;
  }
  EXPECT_GT(opaque, 100);
}

TEST(ParticleSystemTest, HueWrapsAroundRed) {
  auto system = ParticleSystem::make(6);
  system->birthRate = 1000;
  system->particleLifeSpan = 10;
  system->particleColour = Colour(1, 0, 0, 1);
  system->particleColourVariation = Vec4(0.1f, 0, 0, 0);
  stepParticles(*system, 0, 1, 30);
  int towardsYellow = 0;
  int towardsMagenta = 0;
  for (const Particle& p : system->particles()) {
    ASSERT_FLOAT_EQ(p.colour.r, 1);
    ASSERT_EQ(std::min(p.colour.g, p.colour.b), 0.0f);
    ASSERT_LE(std::max(p.colour.g, p.colour.b), 0.6f + 1e-4f);
    towardsYellow += p.colour.g > 0 ? 1 : 0;
    towardsMagenta += p.colour.b > 0 ? 1 : 0;
  }
  EXPECT_GT(towardsYellow, 400);
  EXPECT_GT(towardsMagenta, 400);
}

TEST(ParticleSystemTest, BrightnessVariationKeepsHueAndSaturationInEverySector) {
  const Vec3 colours[] = {{1, 0.3f, 0}, {0.3f, 1, 0}, {0, 1, 0.3f},       {0, 0.3f, 1},
                          {0.3f, 0, 1}, {1, 0, 0.3f}, {0.78f, 0.5f, 0.3f}};
  for (const Vec3 colour : colours) {
    SCOPED_TRACE(::testing::Message() << colour.r << ", " << colour.g << ", " << colour.b);
    auto system = ParticleSystem::make(12);
    system->birthRate = 300;
    system->particleLifeSpan = 10;
    system->particleColour = Colour(colour, 1);
    system->particleColourVariation = Vec4(0, 0, 0.3f, 0);
    stepParticles(*system, 0, 1, 30);
    for (const Particle& p : system->particles()) {
      const float brightest = std::max({p.colour.r, p.colour.g, p.colour.b});
      ASSERT_GT(brightest, 0.0f);
      const Vec3 scaled = Vec3(p.colour) * (std::max({colour.r, colour.g, colour.b}) / brightest);
      ASSERT_NEAR(scaled.r, colour.r, 1e-4f);
      ASSERT_NEAR(scaled.g, colour.g, 1e-4f);
      ASSERT_NEAR(scaled.b, colour.b, 1e-4f);
    }
  }
}

TEST(ParticleSystemTest, OpacityAndSizeFollowTheirCurvesOverLife) {
  const struct {
    std::vector<float> opacity, size;
    std::function<float(float)> opacityAt, sizeAt;
  } cases[] = {
      {{1, 0}, {0.2f, 1.3f}, [](float t) { return 1 - t; }, [](float t) { return 0.2f + 1.1f * t; }},
      {{0, 1, 0}, {}, [](float t) { return t < 0.5f ? 2 * t : 2 - 2 * t; }, [](float) { return 1.0f; }},
      {{}, {0.5f}, [](float) { return 1.0f; }, [](float) { return 0.5f; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opacity.size());
    auto system = ParticleSystem::make(13);
    system->birthRate = 40;
    system->particleLifeSpan = 2.4f;
    system->particleLifeSpanVariation = 0.6f;
    system->opacityOverLife = c.opacity;
    system->sizeOverLife = c.size;
    stepParticles(*system, 0, 2.5, 60);
    ASSERT_GT(system->liveCount(), 60u);
    for (const Particle& p : system->particles()) {
      const float t = p.age / p.life;
      ASSERT_NEAR(p.opacity, c.opacityAt(t), 1e-4f);
      ASSERT_NEAR(p.sizeScale, c.sizeAt(t), 1e-4f);
    }
  }
}

TEST(ParticleSystemTest, DampingAndGravityChangeVelocityOverAge) {
  const struct {
    const char* name;
    float damping;
    bool affected;
    std::function<Vec3(float)> velocityAt;
  } cases[] = {
      {"damped", 0.6f, false, [](float age) { return Vec3(10 * std::pow(0.4f, age), 0, 0); }},
      {"falling", 0, true, [](float age) { return Vec3(10, -9.8f * age, 0); }},
      {"gravity ignored", 0, false, [](float) { return Vec3(10, 0, 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto system = ParticleSystem::make(14);
    system->birthRate = 20;
    system->particleLifeSpan = 10;
    system->emittingDirection = Vec3(1, 0, 0);
    system->particleVelocity = 10;
    system->dampingFactor = c.damping;
    system->isAffectedByGravity = c.affected;
    stepParticles(*system, 0, 2, 60, identityMat4(), Vec3(0, -9.8f, 0));
    for (const Particle& p : system->particles()) {
      const Vec3 expected = c.velocityAt(p.age);
      ASSERT_NEAR(p.velocity.x, expected.x, 1e-3f) << p.age;
      ASSERT_NEAR(p.velocity.y, expected.y, 1e-3f) << p.age;
    }
  }
}

TEST(ParticleSystemTest, AFullSystemDropsAndCountsBirthsAndSaysSoOnce) {
  auto system = ParticleSystem::make(15);
  system->name = "spray";
  system->birthRate = 100;
  system->particleLifeSpan = 10;
  system->maxLiveParticles = 50;
  ::testing::internal::CaptureStderr();
  stepParticles(*system, 0, 2, 60);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(system->liveCount(), 50u);
  EXPECT_EQ(system->droppedBirths(), 150u);
  EXPECT_EQ(said, "[scene] particle system spray is full at 50 live particles; further births are dropped\n");

  // Emptied, it bears again (the clock kept running, so nothing floods in).
  system->reset();
  EXPECT_EQ(system->liveCount(), 0u);
  system->advance(2.1, identityMat4(), Vec3(0.0f));
  EXPECT_EQ(system->liveCount(), 10u);

  auto unnamed = ParticleSystem::make(16);
  unnamed->birthRate = 100;
  unnamed->maxLiveParticles = 5;
  ::testing::internal::CaptureStderr();
  stepParticles(*unnamed, 0, 0.5, 60);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("particle system unnamed is full at 5 "),
            std::string::npos);
}

TEST(ParticleSystemTest, DustDevilRisesAboveItsEmitter) {
  auto system = ParticleSystem::make(17);
  system->birthRate = 364;
  system->particleLifeSpan = 3.2f;
  system->emitterShape = CylinderGeometry::make(1.2f, 0.5f);
  system->birthLocation = ParticleSystem::BirthLocation::volume;
  system->emittingDirection = Vec3(0, 1, 0);
  system->particleVelocity = 9;
  system->particleVelocityVariation = 3;
  system->spreadingAngle = 12;
  system->particleSize = 2.2f;
  system->particleSizeVariation = 1;
  system->particleColour = Colour(0.78f, 0.5f, 0.3f, 0.22f);
  system->particleColourVariation = Vec4(0.05f, 0.05f, 0.02f, 0.08f);
  system->blendMode = ParticleSystem::BlendMode::alpha;
  system->isLightingEnabled = false;
  system->particleAngularVelocity = 90;
  system->acceleration = Vec3(0.6f, 1.5f, 0.2f);
  const Vec3 at(40, 2, 25);
  stepParticles(*system, 0, 6, 60, composeTransform(at, identityQuat(), Vec3(1.0f)), Vec3(0, -9.8f, 0));
  EXPECT_NEAR(static_cast<double>(system->liveCount()), 364 * 3.2, 3);
  float highest = 0;
  for (const Particle& p : system->particles()) {
    ASSERT_GT(p.position.y, at.y - 0.25f);
    ASSERT_GT(p.velocity.y, 0);
    ASSERT_GE(p.size, 1.2f);
    ASSERT_LE(p.size, 3.2f);
    ASSERT_NEAR(p.angularVelocity, kParticleTestPi / 2, 1e-5f);
    highest = std::max(highest, p.position.y - at.y);
  }
  // Born at up to 12 m/s and pushed up by 1.5 m/s² for 3.2 s.
  EXPECT_GT(highest, 25);
}

}  // namespace
}  // namespace rivok::scene
