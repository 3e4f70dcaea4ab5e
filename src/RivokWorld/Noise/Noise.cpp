#include "RivokWorld/Noise/Noise.hpp"

#include <cmath>
#include <optional>

#include "RivokPlatform/Numeric/NumericCast.hpp"

namespace rivok {

namespace {

// Written out as literals so no libm can change them; a test recomputes them
// from the rule above both in double and with the single-precision functions.
constexpr std::array<std::array<float, 2>, 16> noiseGradientTable{{
    {0x1p+0f, 0x0p+0f},
    {0x1.d906bep-1f, 0x1.87de2ap-2f},
    {0x1.6a09e8p-1f, 0x1.6a09e6p-1f},
    {0x1.87de2ap-2f, 0x1.d906bcp-1f},
    {0x1.4442d2p-24f, 0x1p+0f},
    {-0x1.87de2p-2f, 0x1.d906bep-1f},
    {-0x1.6a09e6p-1f, 0x1.6a09e6p-1f},
    {-0x1.d906bcp-1f, 0x1.87de2ep-2f},
    {-0x1p+0f, 0x1.4442d2p-23f},
    {-0x1.d906cp-1f, -0x1.87de1cp-2f},
    {-0x1.6a09eep-1f, -0x1.6a09ep-1f},
    {-0x1.87de34p-2f, -0x1.d906bcp-1f},
    {0x1.99bc5cp-27f, -0x1p+0f},
    {0x1.87de18p-2f, -0x1.d906cp-1f},
    {0x1.6a09e2p-1f, -0x1.6a09eap-1f},
    {0x1.d906b8p-1f, -0x1.87de48p-2f},
}};

float noiseFade(float t) noexcept {
  return ((6.0f * t - 15.0f) * t + 10.0f) * ((t * t) * t);
}

// The far corner's + 1 wraps like the hash's own arithmetic, so it is defined
// even at the top of the 32-bit range.
std::int32_t noiseNext(std::int32_t i) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(i) + 1u);
}

}  // namespace

const std::array<std::array<float, 2>, 16>& Noise::gradients() noexcept {
  return noiseGradientTable;
}

std::uint32_t Noise::hash(std::int32_t x, std::int32_t z, std::uint32_t seed) noexcept {
  std::uint32_t h = (static_cast<std::uint32_t>(x) * 0x8DA6B343u) ^
                    (static_cast<std::uint32_t>(z) * 0xD8163841u) ^ (seed * 0xCB1AB31Fu);
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  return h;
}

float Noise::cell(std::int32_t x, std::int32_t z, std::uint32_t seed) noexcept {
  return static_cast<float>(hash(x, z, seed) & 0xFFFFFFu) / 16777216.0f;
}

float Noise::gradient(float x, float z, std::uint32_t seed) noexcept {
  const float fx = std::floor(x);
  const float fz = std::floor(z);
  const std::optional<std::int32_t> cx = checkedCast<std::int32_t>(fx);
  const std::optional<std::int32_t> cz = checkedCast<std::int32_t>(fz);
  if (!cx || !cz) return 0.0f;
  const std::int32_t ix = *cx;
  const std::int32_t iz = *cz;
  const float tx = x - fx;
  const float tz = z - fz;
  const auto& g00 = noiseGradientTable[hash(ix, iz, seed) & 15u];
  const auto& g10 = noiseGradientTable[hash(noiseNext(ix), iz, seed) & 15u];
  const auto& g01 = noiseGradientTable[hash(ix, noiseNext(iz), seed) & 15u];
  const auto& g11 = noiseGradientTable[hash(noiseNext(ix), noiseNext(iz), seed) & 15u];
  const float q00 = g00[0] * tx + g00[1] * tz;
  const float q10 = g10[0] * (tx - 1.0f) + g10[1] * tz;
  const float q01 = g01[0] * tx + g01[1] * (tz - 1.0f);
  const float q11 = g11[0] * (tx - 1.0f) + g11[1] * (tz - 1.0f);
  const float u = noiseFade(tx);
  const float v = noiseFade(tz);
  const float a = q00 + u * (q10 - q00);
  const float b = q01 + u * (q11 - q01);
  const float r = a + v * (b - a);
  return r * 1.414f;
}

float Noise::fbm(float x, float z, std::uint32_t seed, int octaves) noexcept {
  float amplitude = 0.5f;
  float total = 0.0f;
  float weight = 0.0f;
  for (int i = 0; i < octaves; ++i) {
    const float n = gradient(x, z, seed + 101u * static_cast<std::uint32_t>(i));
    total = total + amplitude * n;
    weight = weight + amplitude;
    amplitude = amplitude * 0.5f;
    const float nx = (x * 1.6f - z * 1.2f) + 3.1f;
    const float nz = (z * 1.6f + x * 1.2f) - 1.7f;
    x = nx;
    z = nz;
  }
  return total / weight;
}

float sstep(float edge0, float edge1, float x) noexcept {
  float t = (x - edge0) / (edge1 - edge0);
  if (t > 1.0f) {
    t = 1.0f;
  } else if (t <= 0.0f) {
    t = 0.0f;
  }
  return (t * t) * (3.0f - (t + t));
}

}  // namespace rivok
