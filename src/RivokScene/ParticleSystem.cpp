#include "RivokScene/ParticleSystem.hpp"

#include <glm/geometric.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "RivokPlatform/Random/SplitMix.hpp"
#include "RivokScene/Geometry.hpp"
#include "RivokScene/Primitives.hpp"

namespace rivok::scene {

namespace {

// A stalled app must not pour out a second's worth of particles for every
// second it hung: one step covers at most this much time.
constexpr double kParticleLongestStep = 1.0;
// The most room reserved ahead of need; beyond it the vector grows as usual.
constexpr std::size_t kParticleReserveHint = 65536;
// Keeps the owed count (and the dropped count made from it) finite.
constexpr double kParticleHighestRate = 1e9;
constexpr float kParticleTurn = 6.28318530717958647692f;
constexpr float kParticleRadiansPerDegree = 0.01745329251994329577f;

std::atomic<std::uint64_t> particleSeedCounter{0};

/// Where births land, resolved from the emitter shape once a step so the
/// per-birth work has no casts or locks.
struct ParticleBirthShape {
  enum class Kind : std::uint8_t {
    point,
    boxVolume,
    boxSurface,
    cylinderVolume,
    cylinderSurface,
    sphereVolume,
    sphereSurface,
    plane,
    vertices,
  };
  Kind kind = Kind::point;
  // Box: width, height, length. Cylinder: radius, height. Sphere: radius.
  // Plane: width, height.
  Vec3 size{0.0f};
  std::optional<GeometrySource> vertices;
};

ParticleBirthShape particleBirthShape(const Geometry* shape, ParticleSystem::BirthLocation location) {
  using Kind = ParticleBirthShape::Kind;
  ParticleBirthShape out;
  if (shape == nullptr) {
    return out;
  }
  const bool volume = location == ParticleSystem::BirthLocation::volume;
  const bool surface = location == ParticleSystem::BirthLocation::surface;
  if (volume || surface) {
    if (const auto* box = dynamic_cast<const BoxGeometry*>(shape)) {
      out.kind = volume ? Kind::boxVolume : Kind::boxSurface;
      out.size = Vec3(box->width(), box->height(), box->length());
      return out;
    }
    if (const auto* cylinder = dynamic_cast<const CylinderGeometry*>(shape)) {
      out.kind = volume ? Kind::cylinderVolume : Kind::cylinderSurface;
      out.size = Vec3(cylinder->radius(), cylinder->height(), 0.0f);
      return out;
    }
    if (const auto* sphere = dynamic_cast<const SphereGeometry*>(shape)) {
      out.kind = volume ? Kind::sphereVolume : Kind::sphereSurface;
      out.size = Vec3(sphere->radius(), 0.0f, 0.0f);
      return out;
    }
    if (const auto* plane = dynamic_cast<const PlaneGeometry*>(shape)) {
      out.kind = Kind::plane;
      out.size = Vec3(plane->width(), plane->height(), 0.0f);
      return out;
    }
  }
  out.vertices = shape->source(GeometrySource::Semantic::vertex);
  if (out.vertices && out.vertices->vectorCount > 0) {
    out.kind = Kind::vertices;
  } else {
    out.vertices.reset();
  }
  return out;
}

/// Hue (a fraction of a turn), saturation and brightness of an RGB colour.
Vec3 particleHsbFromRgb(Vec3 c) {
  const float hi = std::max({c.r, c.g, c.b});
  const float lo = std::min({c.r, c.g, c.b});
  const float delta = hi - lo;
  float hue = 0;
  if (delta > 0) {
    if (hi == c.r) {
      hue = (c.g - c.b) / delta;
      if (hue < 0) {
        hue += 6;
      }
    } else if (hi == c.g) {
      hue = (c.b - c.r) / delta + 2;
    } else {
      hue = (c.r - c.g) / delta + 4;
    }
    hue /= 6;
  }
  return Vec3(hue, hi > 0 ? delta / hi : 0.0f, hi);
}

Vec3 particleRgbFromHsb(Vec3 hsb) {
  const float h = (hsb.x - std::floor(hsb.x)) * 6;
  const float s = hsb.y;
  const float v = hsb.z;
  const int sector = std::min(static_cast<int>(h), 5);
  const float f = h - static_cast<float>(sector);
  const float p = v * (1 - s);
  const float q = v * (1 - s * f);
  const float t = v * (1 - s * (1 - f));
  switch (sector) {
    case 0:
      return Vec3(v, t, p);
    case 1:
      return Vec3(q, v, p);
    case 2:
      return Vec3(p, v, t);
    case 3:
      return Vec3(p, q, v);
    case 4:
      return Vec3(t, p, v);
    default:
      return Vec3(v, p, q);
  }
}

/// Values spaced evenly over a life, read at `t` in [0, 1]; empty reads 1.
class ParticleCurve {
 public:
  explicit ParticleCurve(const std::vector<float>& values)
      : values_(values.data()), last_(static_cast<int>(values.size()) - 1) {}

  bool empty() const { return last_ < 0; }

  float at(float t) const {
    if (last_ < 0) {
      return 1;
    }
    if (last_ == 0 || !(t > 0)) {
      return values_[0];
    }
    const float position = t * static_cast<float>(last_);
    const int i = static_cast<int>(position);
    if (i >= last_) {
      return values_[last_];
    }
    const float f = position - static_cast<float>(i);
    return values_[i] + (values_[i + 1] - values_[i]) * f;
  }

 private:
  const float* values_;
  int last_;
};

/// Velocity kept over `seconds` when `lostPerSecond` of it goes each second.
float particleDamping(float lostPerSecond, float seconds) {
  if (!(lostPerSecond > 0)) {
    return 1;
  }
  return std::pow(1 - std::min(lostPerSecond, 1.0f), seconds);
}

}  // namespace

std::shared_ptr<ParticleSystem> ParticleSystem::make() {
  std::uint64_t state = particleSeedCounter.fetch_add(1, std::memory_order_relaxed);
  return make(splitMixNext(state));
}

std::shared_ptr<ParticleSystem> ParticleSystem::make(std::uint64_t seed) {
  return std::shared_ptr<ParticleSystem>(new ParticleSystem(seed));
}

ParticleSystem::ParticleSystem(std::uint64_t seed) : stream_(seed) {}

void ParticleSystem::reset() {
  particles_.clear();
  owedBirths_ = 0;
}

void ParticleSystem::advance(double now, const Mat4& emitterWorld, Vec3 gravity) {
  if (std::isnan(now)) {
    return;
  }
  // The first step, or a caller's clock that went back (a restarted clock),
  // only (re)starts this system's clock.
  if (std::isnan(last_) || now < last_) {
    last_ = now;
    return;
  }
  const double elapsed = now - last_;
  if (!(elapsed > 0)) {
    return;
  }
  last_ = now;
  const double stepSeconds = std::min(elapsed, kParticleLongestStep);
  const float dt = static_cast<float>(stepSeconds);
  const Vec3 pull = acceleration + (isAffectedByGravity ? gravity : Vec3(0.0f));

  // Age, drop the dead and move the rest in one pass. A dead particle's slot
  // takes the last one (checked next), so a death moves one particle rather
  // than every younger one; the order of particles means nothing.
  {
    const float keep = particleDamping(dampingFactor, dt);
    const ParticleCurve opacityCurve(opacityOverLife);
    const ParticleCurve sizeCurve(sizeOverLife);
    Particle* const data = particles_.data();
    std::size_t kept = particles_.size();
    for (std::size_t i = 0; i < kept;) {
      Particle& p = data[i];
      const float age = p.age + dt;
      if (!(age < p.life)) {
        p = data[--kept];
        continue;
      }
      p.age = age;
      p.velocity = (p.velocity + pull * dt) * keep;
      p.position += p.velocity * dt;
      p.angle += p.angularVelocity * dt;
      if (!opacityCurve.empty()) {
        p.opacity = opacityCurve.at(age / p.life);
      }
      if (!sizeCurve.empty()) {
        p.sizeScale = sizeCurve.at(age / p.life);
      }
      ++i;
    }
    particles_.resize(kept);
  }

  // Births. Fractions carry over, so a rate is met exactly over time. The
  // k-th birth of the step comes at the moment the owed count reaches k, so
  // births spread over the step and a slow frame does not bunch them.
  double rate = static_cast<double>(birthRate);
  rate = rate > 0 ? std::min(rate, kParticleHighestRate) : 0.0;
  const double owedBefore = owedBirths_;
  owedBirths_ += rate * stepSeconds;
  // A hair of slack, so rounding in the caller's clock cannot hold a birth
  // back a step (1.5 a second for 10 s bears 15, not 14).
  const double due = std::floor(owedBirths_ + 1e-9);
  owedBirths_ -= due;
  if (due < 1) {
    return;
  }
  const auto births = static_cast<std::size_t>(due);
  // Room for the steady state at once, so a system filling up does not
  // reallocate step after step.
  if (particles_.capacity() < particles_.size() + births) {
    const double steady =
        rate * (std::max(0.0f, particleLifeSpan) + std::max(0.0f, particleLifeSpanVariation));
    const std::size_t hint = steady < static_cast<double>(kParticleReserveHint)
                                 ? static_cast<std::size_t>(steady) + 1
                                 : kParticleReserveHint;
    particles_.reserve(std::min(maxLiveParticles, std::max(particles_.size() + births, hint)));
  }

  const ParticleBirthShape shape = particleBirthShape(emitterShape.get(), birthLocation);
  Vec3 axis = transformDirection(emitterWorld, emittingDirection);
  const float axisLength = glm::length(axis);
  const bool aimed = axisLength > 0 && std::isfinite(axisLength);
  axis = aimed ? axis / axisLength : Vec3(0.0f, 1.0f, 0.0f);
  // Two directions across the axis for the spreading cone.
  const Vec3 helper = std::fabs(axis.x) < 0.9f ? Vec3(1.0f, 0.0f, 0.0f) : Vec3(0.0f, 1.0f, 0.0f);
  const Vec3 across1 = glm::normalize(glm::cross(axis, helper));
  const Vec3 across2 = glm::cross(axis, across1);
  const float spreadCos = std::cos(std::clamp(spreadingAngle, 0.0f, 180.0f) * kParticleRadiansPerDegree);
  const bool hsbVaries = Vec3(particleColourVariation) != Vec3(0.0f);
  const Vec3 baseHsb = particleHsbFromRgb(Vec3(particleColour));

  // One uniform draw in [0, 1) from the top 24 bits of the stream.
  auto draw = [this]() { return static_cast<float>(splitMixNext(stream_) >> 40) * (1.0f / 16777216.0f); };
  // A value varied by up to ± `variation`.
  auto varied = [&draw](float value, float variation) { return value + variation * (2 * draw() - 1); };

  for (std::size_t k = 1; k <= births; ++k) {
    if (particles_.size() >= maxLiveParticles) {
      dropped_ += births - k + 1;
      if (!loggedCap_) {
        loggedCap_ = true;
        std::fprintf(stderr,
                     "[scene] particle system %s is full at %zu live particles; further births are dropped\n",
                     name.empty() ? "unnamed" : name.c_str(), maxLiveParticles);
        std::fflush(stderr);
      }
      return;
    }
    // When in the step this birth falls (seconds from its start); the rest
    // of the step is the newborn's age.
    const double bornAt = (static_cast<double>(k) - owedBefore) / rate;
    const float age = static_cast<float>(std::clamp(stepSeconds - bornAt, 0.0, stepSeconds));

    // The draws of one birth, in this order (always all of them, so one seed
    // gives one run and a zero variation does not shift the others):
    //  1. life span;
    //  2. the birth point: box volume x, y, z; box surface face (by area)
    //     and two coordinates on it; cylinder volume angle, radius², height;
    //     cylinder surface angle, height; sphere volume height, angle,
    //     radius³; sphere surface height, angle; plane x, y; vertex index;
    //     a point emitter none;
    //  3. direction: cosine of the angle off the axis, then the turn about it;
    //  4. speed, size, angle, angular velocity;
    //  5. hue, saturation, brightness, alpha.
    Particle p;
    p.life = std::max(0.0f, varied(particleLifeSpan, particleLifeSpanVariation));

    Vec3 local(0.0f);
    const Vec3 s = shape.size;
    switch (shape.kind) {
      case ParticleBirthShape::Kind::point:
        break;
      case ParticleBirthShape::Kind::boxVolume: {
        const float x = draw();
        const float y = draw();
        const float z = draw();
        local = (Vec3(x, y, z) - 0.5f) * s;
        break;
      }
      case ParticleBirthShape::Kind::boxSurface: {
        const float pick = draw();
        const float u = draw() - 0.5f;
        const float v = draw() - 0.5f;
        const Vec3 area(s.y * s.z, s.x * s.z, s.x * s.y);  // one face across x, y, z
        float a = pick * 2 * (area.x + area.y + area.z);
        if (a < 2 * area.x) {
          local = Vec3(a < area.x ? 0.5f * s.x : -0.5f * s.x, u * s.y, v * s.z);
        } else if ((a -= 2 * area.x) < 2 * area.y) {
          local = Vec3(u * s.x, a < area.y ? 0.5f * s.y : -0.5f * s.y, v * s.z);
        } else {
          a -= 2 * area.y;
          local = Vec3(u * s.x, v * s.y, a < area.z ? 0.5f * s.z : -0.5f * s.z);
        }
        break;
      }
      case ParticleBirthShape::Kind::cylinderVolume:
      case ParticleBirthShape::Kind::cylinderSurface: {
        const float turn = draw() * kParticleTurn;
        const float r =
            shape.kind == ParticleBirthShape::Kind::cylinderVolume ? s.x * std::sqrt(draw()) : s.x;
        const float y = (draw() - 0.5f) * s.y;
        local = Vec3(r * std::cos(turn), y, r * std::sin(turn));
        break;
      }
      case ParticleBirthShape::Kind::sphereVolume:
      case ParticleBirthShape::Kind::sphereSurface: {
        const float z = 2 * draw() - 1;
        const float turn = draw() * kParticleTurn;
        const float r = shape.kind == ParticleBirthShape::Kind::sphereVolume ? s.x * std::cbrt(draw()) : s.x;
        const float ring = std::sqrt(std::max(0.0f, 1 - z * z));
        local = r * Vec3(ring * std::cos(turn), ring * std::sin(turn), z);
        break;
      }
      case ParticleBirthShape::Kind::plane: {
        const float x = draw() - 0.5f;
        const float y = draw() - 0.5f;
        local = Vec3(x * s.x, y * s.y, 0.0f);
        break;
      }
      case ParticleBirthShape::Kind::vertices: {
        const GeometrySource& source = *shape.vertices;
        const auto index =
            std::min(source.vectorCount - 1,
                     static_cast<std::size_t>(draw() * static_cast<float>(source.vectorCount)));
        const int components = std::min(source.componentsPerVector, 3);
        for (int c = 0; c < components; ++c) {
          local[c] = source.read(index, c);
        }
        break;
      }
    }
    p.position = transformPoint(emitterWorld, local);

    const float offCos = 1 - draw() * (1 - spreadCos);
    const float offSin = std::sqrt(std::max(0.0f, 1 - offCos * offCos));
    const float about = draw() * kParticleTurn;
    const Vec3 direction = axis * offCos + (across1 * std::cos(about) + across2 * std::sin(about)) * offSin;
    // A negative speed would throw the particle out of its cone.
    const float speed = std::max(0.0f, varied(particleVelocity, particleVelocityVariation));
    p.velocity = aimed ? direction * speed : Vec3(0.0f);

    p.size = std::max(0.0f, varied(particleSize, particleSizeVariation));
    p.angle = varied(particleAngle, particleAngleVariation) * kParticleRadiansPerDegree;
    p.angularVelocity =
        varied(particleAngularVelocity, particleAngularVelocityVariation) * kParticleRadiansPerDegree;

    const float hueShift = 2 * draw() - 1;
    const float saturationShift = 2 * draw() - 1;
    const float brightnessShift = 2 * draw() - 1;
    const float alphaShift = 2 * draw() - 1;
    // The colour passes through HSB only when it varies there, so a colour
    // without variation (or varied in alpha only) is kept exactly.
    const Vec4& var = particleColourVariation;
    p.colour = particleColour;
    if (hsbVaries) {
      float hue = baseHsb.x + var.x * hueShift;
      hue -= std::floor(hue);
      const Vec3 hsb(hue, std::clamp(baseHsb.y + var.y * saturationShift, 0.0f, 1.0f),
                     std::clamp(baseHsb.z + var.z * brightnessShift, 0.0f, 1.0f));
      p.colour = Vec4(particleRgbFromHsb(hsb), p.colour.a);
    }
    if (var.w != 0) {
      p.colour.a = std::clamp(particleColour.a + var.w * alphaShift, 0.0f, 1.0f);
    }

    // A particle whose whole life fits between its birth and the step's end
    // never shows.
    if (!(age < p.life)) {
      continue;
    }
    p.age = age;
    p.velocity = (p.velocity + pull * age) * particleDamping(dampingFactor, age);
    p.position += p.velocity * age;
    p.angle += p.angularVelocity * age;
    const float t = p.life > 0 ? age / p.life : 0.0f;
    p.opacity = ParticleCurve(opacityOverLife).at(t);
    p.sizeScale = ParticleCurve(sizeOverLife).at(t);
    particles_.push_back(p);
  }
}

}  // namespace rivok::scene
