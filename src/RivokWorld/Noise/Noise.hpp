#pragma once

// The seeded hash and two-dimensional noise every world feature varies by.
// One (x, z, seed) gives the same bits on every machine and in every caller,
// so each step is fixed: 32-bit wrapping integers, single precision with every
// product and sum rounded on its own (the build forbids contraction).

#include <array>
#include <cstdint>

namespace rivok {

namespace Noise {

/// The 16 unit gradients: (cos θ, sin θ) with θ = (j / 8) × 3.1415925f, the
/// cosine and sine taken in double on the single θ and rounded once.
const std::array<std::array<float, 2>, 16>& gradients() noexcept;

/// The lattice hash of (x, z) under `seed`.
std::uint32_t hash(std::int32_t x, std::int32_t z, std::uint32_t seed) noexcept;
/// A uniform value per lattice cell in [0, 1).
float cell(std::int32_t x, std::int32_t z, std::uint32_t seed) noexcept;
/// Gradient noise with a quintic fade, about −1 to 1; exactly 0 on lattice
/// points. Where floor(x) or floor(z) is not finite or does not fit 32 bits
/// (NaN included) there is no lattice to draw from and the answer is 0.
float gradient(float x, float z, std::uint32_t seed) noexcept;
/// The amplitude-weighted mean of `octaves` gradient octaves, each at twice
/// the frequency, turned and shifted, with seed + 101·i. Zero octaves give
/// NaN (0 / 0); callers pass two or three.
float fbm(float x, float z, std::uint32_t seed, int octaves) noexcept;

}  // namespace Noise

/// Smooth step of x between the edges, in [0, 1]. A NaN ratio passes through,
/// so equal edges give NaN at the edge itself.
float sstep(float edge0, float edge1, float x) noexcept;

/// a + (b − a)·t, each step rounded.
constexpr float mix(float a, float b, float t) noexcept {
  return a + (b - a) * t;
}

}  // namespace rivok
