#include "RivokWorld/Noise/Noise.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "Support/TestData.hpp"

namespace rivok {
namespace {

TEST(NoiseTest, HashAndCellMatchKnownVectors) {
  struct Case {
    std::int32_t x, z;
    std::uint32_t seed, hash;
  };
  const Case cases[] = {
      {0, 0, 0, 0},          {1, 0, 0, 0x3C9A999B}, {0, 1, 0, 0xC062D376},
      {0, 0, 1, 0xD85BA626}, {1, 2, 3, 0x5F24CF5A}, {-1, -1, 7, 0x1F4363AE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Noise::hash(c.x, c.z, c.seed), c.hash) << c.x << "," << c.z << "," << c.seed;
    EXPECT_EQ(Noise::cell(c.x, c.z, c.seed), static_cast<float>(c.hash & 0xFFFFFFu) / 16777216.0f);
  }
  EXPECT_EQ(Noise::cell(0, 0, 0), 0.0f);
  // The largest 24-bit value stays below 1.
  EXPECT_LT(Noise::cell(1, 0, 0), 1.0f);
}

TEST(NoiseTest, GradientTableFollowsItsRuleWithBothCosineRoutes) {
  const auto& table = Noise::gradients();
  for (int j = 0; j < 16; ++j) {
    const float theta = (static_cast<float>(j) / 16.0f * 2.0f) * 3.1415925f;
    const float viaDouble[2] = {static_cast<float>(std::cos(static_cast<double>(theta))),
                                static_cast<float>(std::sin(static_cast<double>(theta)))};
    const float viaFloat[2] = {std::cos(theta), std::sin(theta)};
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(table[j][k]), std::bit_cast<std::uint32_t>(viaDouble[k]))
          << "entry " << j << "." << k;
      EXPECT_EQ(std::bit_cast<std::uint32_t>(table[j][k]), std::bit_cast<std::uint32_t>(viaFloat[k]))
          << "entry " << j << "." << k;
    }
  }
  // θ never hits π/2 or π exactly, so these stay tiny but not zero.
  EXPECT_NE(table[4][0], 0.0f);
  EXPECT_NE(table[8][1], 0.0f);
}

TEST(NoiseTest, GradientIsZeroOnLatticePointsAndUsesFloorBelowZero) {
  for (float x : {-3.0f, -1.0f, 0.0f, 2.0f, 1000.0f}) {
    for (float z : {-7.0f, 0.0f, 5.0f}) {
      for (std::uint32_t seed : {0u, 1u, 0xDEADBEEFu}) EXPECT_EQ(Noise::gradient(x, z, seed), 0.0f);
    }
  }
  // x = −0.25 lies in cell −1 at tx = 0.75: recompute with that cell's corners.
  const float z = 0.5f;
  const std::uint32_t seed = 9;
  const auto& g = Noise::gradients();
  const auto& g00 = g[Noise::hash(-1, 0, seed) & 15u];
  const auto& g10 = g[Noise::hash(0, 0, seed) & 15u];
  const auto& g01 = g[Noise::hash(-1, 1, seed) & 15u];
  const auto& g11 = g[Noise::hash(0, 1, seed) & 15u];
  const float tx = 0.75f, tz = 0.5f;
  const float q00 = g00[0] * tx + g00[1] * tz;
  const float q10 = g10[0] * (tx - 1.0f) + g10[1] * tz;
  const float q01 = g01[0] * tx + g01[1] * (tz - 1.0f);
  const float q11 = g11[0] * (tx - 1.0f) + g11[1] * (tz - 1.0f);
  const float u = ((6.0f * tx - 15.0f) * tx + 10.0f) * ((tx * tx) * tx);
  const float v = ((6.0f * tz - 15.0f) * tz + 10.0f) * ((tz * tz) * tz);
  const float a = q00 + u * (q10 - q00);
  const float b = q01 + u * (q11 - q01);
  EXPECT_EQ(Noise::gradient(-0.25f, z, seed), (a + v * (b - a)) * 1.414f);
}

TEST(NoiseTest, CoordinatesWithoutALatticeGiveZero) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (float bad : {inf, -inf, nan, 3e9f, -3e9f}) {
    EXPECT_EQ(Noise::gradient(bad, 0.5f, 1), 0.0f);
    EXPECT_EQ(Noise::gradient(0.5f, bad, 1), 0.0f);
  }
  // The top of the range still has a far corner (its + 1 wraps).
  EXPECT_TRUE(std::isfinite(Noise::gradient(2147483520.0f, 0.5f, 1)));
}

TEST(NoiseTest, FbmOctavesTurnShiftAndReseed) {
  const float x = 12.3f, z = -4.56f;
  const std::uint32_t seed = 0xFFFFFFF0u;  // seed + 101 wraps
  EXPECT_EQ(Noise::fbm(x, z, seed, 1), Noise::gradient(x, z, seed));
  const float x2 = (x * 1.6f - z * 1.2f) + 3.1f;
  const float z2 = (z * 1.6f + x * 1.2f) - 1.7f;
  const float two =
      (0.5f * Noise::gradient(x, z, seed) + 0.25f * Noise::gradient(x2, z2, seed + 101u)) / 0.75f;
  EXPECT_EQ(Noise::fbm(x, z, seed, 2), two);
  EXPECT_TRUE(std::isnan(Noise::fbm(x, z, seed, 0)));
}

std::uint32_t noiseHexField(std::istringstream& in) {
  std::string word;
  in >> word;
  std::uint32_t value = 0;
  const auto result = std::from_chars(word.data(), word.data() + word.size(), value, 16);
  EXPECT_EQ(result.ec, std::errc()) << word;
  return value;
}

// Values made once with numpy's float32 arithmetic (data/noise_reference.py).
TEST(NoiseTest, MatchesTheFloat32ReferenceBitForBit) {
  std::ifstream file(testing::testDataDir() / "noise_reference.txt");
  ASSERT_TRUE(file) << "missing noise_reference.txt";
  std::string line;
  int lines = 0;
  while (std::getline(file, line)) {
    std::istringstream in(line);
    const float x = std::bit_cast<float>(noiseHexField(in));
    const float z = std::bit_cast<float>(noiseHexField(in));
    const std::uint32_t seed = noiseHexField(in);
    const std::uint32_t expected[3] = {noiseHexField(in), noiseHexField(in), noiseHexField(in)};
    const float got[3] = {Noise::gradient(x, z, seed), Noise::fbm(x, z, seed, 2), Noise::fbm(x, z, seed, 3)};
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(std::bit_cast<std::uint32_t>(got[k]), expected[k]) << "line " << lines + 1 << " value " << k;
    }
    ++lines;
  }
  EXPECT_GT(lines, 0);
}

TEST(NoiseTest, SstepClampsLetsNaNThroughAndMixBlends) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float e0, e1, x, want;
  };
  const Case cases[] = {
      {0, 1, -1, 0},
      {0, 1, 0, 0},
      {0, 1, 0.5f, 0.5f},
      {0, 1, 2, 1},
      {0, 1, 0.25f, (0.0625f) * (3.0f - 0.5f)},
      {2, 2, 3, 1},
      {2, 2, 1, 0},
      {1, 0, 0.25f, (0.5625f) * (3.0f - 1.5f)},
  };
  for (const Case& c : cases) EXPECT_EQ(sstep(c.e0, c.e1, c.x), c.want) << c.e0 << " " << c.e1 << " " << c.x;
  EXPECT_TRUE(std::isnan(sstep(2, 2, 2)));
  EXPECT_TRUE(std::isnan(sstep(0, 1, nan)));
  EXPECT_EQ(mix(2.0f, 6.0f, 0.25f), 3.0f);
  EXPECT_EQ(mix(1e8f, 1.0f, 1.0f), 1e8f + (1.0f - 1e8f));
}

}  // namespace
}  // namespace rivok
