#pragma once

// Particle systems: dust, rain, snow, spray, confetti. A system is attached to
// a node (its emitter) and stepped by the scene's clock. Particles live in
// world space once born: moving the emitter afterwards moves only where new
// particles are born. Each system draws its randomness from its own seeded
// SplitMix64 stream, so one seed gives one run.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "RivokScene/SceneMath.hpp"

namespace rivok::scene {

class Geometry;
class Texture;

/// One live particle, as the renderer draws it.
struct Particle {
  Vec3 position{0.0f};
  Vec3 velocity{0.0f};
  /// sRGB colour with the variation applied; the opacity over life is
  /// applied separately (`opacity`).
  Colour colour{1.0f};
  float size = 1;
  float angle = 0;            // radians
  float angularVelocity = 0;  // radians per second
  float age = 0;              // seconds
  float life = 1;             // seconds
  float opacity = 1;          // from the opacity over life
  float sizeScale = 1;        // from the size over life
};

class ParticleSystem {
 public:
  enum class BirthLocation : std::uint8_t { surface, volume, vertex };
  enum class BlendMode : std::uint8_t { alpha, additive, multiply, screen, replace };

  /// A system with its own stream; without a seed each new system takes the
  /// next of a process-wide sequence.
  static std::shared_ptr<ParticleSystem> make();
  static std::shared_ptr<ParticleSystem> make(std::uint64_t seed);
  ParticleSystem(const ParticleSystem&) = delete;
  ParticleSystem& operator=(const ParticleSystem&) = delete;

  // ---- settings (changed on the main thread inside a SceneLock, or by the
  // renderer's update). A variation v spreads its value evenly over
  // value ± v. ----

  std::string name;
  std::shared_ptr<Texture> particleImage;
  /// Particles a second; fractions carry over from step to step.
  float birthRate = 1;
  float particleLifeSpan = 1;
  float particleLifeSpanVariation = 0;
  /// Where particles are born, in the emitter node's space: a box, sphere,
  /// cylinder or plane primitive (or any geometry's vertices); none is a point.
  std::shared_ptr<Geometry> emitterShape;
  BirthLocation birthLocation = BirthLocation::surface;
  Vec3 emittingDirection{0.0f, 0.0f, 1.0f};
  /// Half-angle of the cone around the direction, degrees.
  float spreadingAngle = 0;
  float particleVelocity = 0;
  float particleVelocityVariation = 0;
  float particleSize = 1;
  float particleSizeVariation = 0;
  /// sRGB.
  Colour particleColour{1.0f};
  /// Variation in hue, saturation, brightness and alpha, in that order.
  Vec4 particleColourVariation{0.0f};
  float particleAngle = 0;                     // degrees
  float particleAngleVariation = 0;            // degrees
  float particleAngularVelocity = 0;           // degrees per second
  float particleAngularVelocityVariation = 0;  // degrees per second
  Vec3 acceleration{0.0f};
  bool isAffectedByGravity = false;
  /// Velocity lost per second as a fraction (0 none).
  float dampingFactor = 0;
  /// Stretches a particle along its velocity: length = size + speed × factor.
  float stretchFactor = 0;
  BlendMode blendMode = BlendMode::additive;
  bool isLightingEnabled = true;
  /// Opacity and size scale over a particle's life, as values spaced evenly
  /// from birth (first) to death (last); empty means 1 throughout.
  std::vector<float> opacityOverLife;
  std::vector<float> sizeOverLife;
  /// Live particles at most; births beyond it are dropped and a line is
  /// logged once per system.
  std::size_t maxLiveParticles = 20000;

  // ---- running ----

  /// Steps to `now` (seconds): ages and moves the live particles, drops the
  /// dead, and bears the new ones at the emitter's world transform. The first
  /// step only starts the clock. `gravity` applies when the system is
  /// affected by it.
  void advance(double now, const Mat4& emitterWorld, Vec3 gravity);
  /// Removes every live particle (the clock keeps running).
  void reset();
  const std::vector<Particle>& particles() const { return particles_; }
  std::size_t liveCount() const { return particles_.size(); }
  /// Births dropped because the system was full.
  std::size_t droppedBirths() const { return dropped_; }

 private:
  explicit ParticleSystem(std::uint64_t seed);

  std::uint64_t stream_;
  double last_ = std::numeric_limits<double>::quiet_NaN();
  double owedBirths_ = 0;
  std::vector<Particle> particles_;
  std::size_t dropped_ = 0;
  bool loggedCap_ = false;
};

}  // namespace rivok::scene
