#include "RivokCore/Physics/PortableSimd.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace rivok {
namespace {

namespace simd = PortableSimd;

std::uint32_t bitsOf(float x) { return std::bit_cast<std::uint32_t>(x); }
std::uint64_t bitsOf(double x) { return std::bit_cast<std::uint64_t>(x); }
float floatFromBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

constexpr float infinity = std::numeric_limits<float>::infinity();
const float quietNaN = floatFromBits(0x7FC0'1234u);
const float signallingNaN = floatFromBits(0x7F80'1234u);
constexpr std::uint32_t defaultNaNBits = 0x7FC0'0000u;

TEST(PortableSimdRsqrt, EstimateMatchesTheInstructionBitForBit) {
  // Worked through the estimate's definition: scale into 0.25 ... 1 keeping
  // the exponent's parity, search the 8-bit estimate, exponent (380 − e) / 2.
  struct Case {
    float x;
    float estimate;
  };
  const std::vector<Case> cases{
      {1.0f, 0x1.ffp-1f},                        // 0.998046875
      {2.0f, 0x1.69p-1f},                        // 0.705078125
      {4.0f, 0x1.ffp-2f},
      {0.25f, 0x1.ffp+0f},
      {0.5f, 0x1.69p+0f},
      {3.0f, 0x1.27p-1f},
      {25.0f, 0x1.99p-3f},
      {100.0f, 0x1.99p-4f},
      {0x1.0624dep-10f, 0x1.f9p+4f},             // 0.001f
      {std::numeric_limits<float>::max(), 0x1p-64f},
      {floatFromBits(1), 0x1.69p+74f},           // the smallest subnormal
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bitsOf(simd::rsqrtEstimate(c.x)), bitsOf(c.estimate)) << c.x;
  }
}

TEST(PortableSimdRsqrt, EstimateSpecialValues) {
  EXPECT_EQ(bitsOf(simd::rsqrtEstimate(0.0f)), bitsOf(infinity));
  EXPECT_EQ(bitsOf(simd::rsqrtEstimate(-0.0f)), bitsOf(-infinity));
  EXPECT_EQ(bitsOf(simd::rsqrtEstimate(infinity)), bitsOf(0.0f));
  for (float negative : {-1.0f, -infinity, -floatFromBits(1)}) {
    EXPECT_EQ(bitsOf(simd::rsqrtEstimate(negative)), defaultNaNBits) << negative;
  }
  EXPECT_EQ(bitsOf(simd::rsqrtEstimate(quietNaN)), 0x7FC0'1234u);
  EXPECT_EQ(bitsOf(simd::rsqrtEstimate(signallingNaN)), 0x7FC0'1234u);
  EXPECT_EQ(bitsOf(simd::rsqrtEstimate(-signallingNaN)), 0xFFC0'1234u);
}

TEST(PortableSimdRsqrt, EstimateHasEightBitsAndIsWithinItsError) {
  // Over normal and subnormal inputs: only the top 8 fraction bits are set,
  // and the estimate is within 1/256 of 1 / √x.
  for (std::uint32_t bits = 1; bits < 0x7F80'0000u; bits += 0x1357u) {
    const float x = floatFromBits(bits);
    const float estimate = simd::rsqrtEstimate(x);
    ASSERT_EQ(bitsOf(estimate) & 0x7FFFu, 0u) << x;
    ASSERT_LT(std::fabs(double(estimate) * std::sqrt(double(x)) - 1), 1.0 / 256) << x;
  }
}

TEST(PortableSimdRsqrt, StepIsOneFusedRounding) {
  struct Case {
    float a, b, expected;
  };
  const std::vector<Case> cases{
      {1, 1, 1},
      {2, 0.5f, 1},
      {3, 1, 0},
      {0.5f, 0.5f, 1.375f},
      // Rounding the product first would give 0x1.3d3158p+0.
      {0x1.f9c858p+0f, 0x1.0e838ep-2f, 0x1.3d315ap+0f},
      {0x1.0e838ep-2f, 0x1.f9c858p+0f, 0x1.3d315ap+0f},
      // 0 × ∞ is 1.5 rather than NaN; any other infinite product is −a·b.
      {0, infinity, 1.5f},
      {-0.0f, infinity, 1.5f},
      {infinity, 0, 1.5f},
      {2, infinity, -infinity},
      {-2, infinity, infinity},
      {infinity, -infinity, infinity},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bitsOf(simd::rsqrtStep(c.a, c.b)), bitsOf(c.expected)) << c.a << " " << c.b;
  }
  // The exact zero of 3 − a·b is +0.
  EXPECT_FALSE(std::signbit(simd::rsqrtStep(1.5f, 2)));
  // NaNs: signalling first, the first operand negated as the instruction does.
  EXPECT_EQ(bitsOf(simd::rsqrtStep(quietNaN, 1)), 0xFFC0'1234u);
  EXPECT_EQ(bitsOf(simd::rsqrtStep(1, quietNaN)), 0x7FC0'1234u);
  EXPECT_EQ(bitsOf(simd::rsqrtStep(quietNaN, signallingNaN)), 0x7FC0'1234u);
  EXPECT_TRUE(std::isnan(simd::rsqrtStep(infinity, quietNaN)));
}

TEST(PortableSimdRsqrt, TwoRefinementsOfTheEstimate) {
  struct Case {
    float x, expected;
  };
  const std::vector<Case> cases{
      {1, 1},
      {4, 0.5f},
      {0.25f, 2},
      {2, 0x1.6a09e8p-1f},
      {0.5f, 0x1.6a09e8p+0f},
      {3, 0x1.279a74p-1f},
      {25, 0x1.99999ap-3f},
      {0x1.0624dep-10f, 0x1.f9f6e4p+4f},
      {std::numeric_limits<float>::max(), 0x1p-64f},
      // The estimate's square overflows, and the steps carry the infinity.
      {floatFromBits(1), infinity},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bitsOf(simd::rsqrt(c.x)), bitsOf(c.expected)) << c.x;
  }
}

TEST(PortableSimdVectors, NormalizeByPrecision) {
  // Single precision goes through rsqrt: 3 × rsqrt(25) rounds to 0x1.333334p-1.
  EXPECT_EQ(simd::normalize(Float3{3, 4, 0}), (Float3{0x1.333334p-1f, 0x1.99999ap-1f, 0}));
  EXPECT_EQ(simd::normalize(Float2{1, 1}), (Float2{0x1.6a09e8p-1f, 0x1.6a09e8p-1f}));
  // Double precision multiplies by 1 / √s.
  EXPECT_EQ(simd::normalize(Double3{1, 2, 2}), (Double3{1.0 / 3, 2 * (1.0 / 3), 2 * (1.0 / 3)}));
  EXPECT_EQ(simd::normalize(Double2{0, -5}), (Double2{0, -1}));
}

TEST(PortableSimdVectors, CrossAndMixFuseTheirProducts) {
  // (1 + 2⁻²⁷)² needs more bits than a double: the fused cross keeps the
  // 2⁻⁵⁴ that separate products would round away.
  const double d = 1 + 0x1p-27;
  EXPECT_EQ(simd::cross(Double2{d, d}, Double2{d, d}), (Double3{0, 0, 0x1p-54}));
  const float f = 1 + 0x1p-12f;
  EXPECT_EQ(simd::cross(Float2{f, f}, Float2{f, f}), (Float3{0, 0, 0x1p-24f}));
  EXPECT_EQ(simd::cross(Double3{d, d, d}, Double3{d, d, d}), (Double3{0x1p-54, 0x1p-54, 0x1p-54}));
  EXPECT_EQ(simd::cross(Float3{1, 0, 0}, Float3{0, 1, 0}), (Float3{0, 0, 1}));
  EXPECT_EQ(simd::cross(Double3{1, 2, 3}, Double3{4, 5, 6}), (Double3{-3, 6, -3}));

  // mix(−1, 2, ⅓): 3 × RN(⅓) + (−1) is the rounding error of RN(⅓), which an
  // unfused product would lose.
  EXPECT_EQ(simd::mix(Double2{-1, 0}, Double2{2, 10}, Double2{1.0 / 3, 0.25}),
            (Double2{-0x1p-54, 2.5}));
  EXPECT_EQ(simd::mix(Float3{-1, 0, 4}, Float3{2, 10, 4}, Float3{1.0f / 3, 1.5f, 0.5f}),
            (Float3{0x1p-25f, 15, 4}));
}

TEST(PortableSimdVectors, SumsLeftToRight) {
  // (1e8 + 1) rounds back to 1e8 in single precision, so the sum is 0; any
  // other order would give 1.
  EXPECT_EQ(simd::dot(Float3{1e8f, 1, -1e8f}, Float3{1, 1, 1}), 0.0f);
  EXPECT_EQ(simd::dot(Double3{1, 2, 3}, Double3{4, 5, 6}), 32.0);
  EXPECT_EQ(simd::lengthSquared(Float2{3, 4}), 25.0f);
  EXPECT_EQ(simd::length(Double2{3, 4}), 5.0);
  EXPECT_EQ(simd::distance(Float3{1, 2, 3}, Float3{4, 6, 3}), 5.0f);
  EXPECT_EQ(simd::distanceSquared(Double3{1, 2, 3}, Double3{4, 6, 3}), 25.0);
  const Float2 magnitude = simd::abs(Float2{-0.0f, -3});
  EXPECT_EQ(magnitude, (Float2{0, 3}));
  EXPECT_FALSE(std::signbit(magnitude.x));
}

TEST(PortableSimdMinMax, FollowsMinNumAndMaxNum) {
  const float nan = quietNaN;
  struct Case {
    float a, b, min, max;
  };
  const std::vector<Case> cases{
      {1, 2, 1, 2},
      {2, 1, 1, 2},
      {-infinity, 3, -infinity, 3},
      {nan, 3, 3, 3},
      {3, nan, 3, 3},
      {-0.0f, 0.0f, -0.0f, 0.0f},
      {0.0f, -0.0f, -0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bitsOf(simd::minNumber(c.a, c.b)), bitsOf(c.min)) << c.a << " " << c.b;
    EXPECT_EQ(bitsOf(simd::maxNumber(c.a, c.b)), bitsOf(c.max)) << c.a << " " << c.b;
  }
  // A signalling NaN is not ignored: it comes back quiet.
  EXPECT_EQ(bitsOf(simd::minNumber(signallingNaN, 3.0f)), 0x7FC0'1234u);
  EXPECT_EQ(bitsOf(simd::maxNumber(3.0f, signallingNaN)), 0x7FC0'1234u);
  EXPECT_TRUE(std::isnan(simd::minNumber(nan, nan)));
  const double signallingDouble = std::bit_cast<double>(0x7FF0'0000'0000'0001ull);
  EXPECT_EQ(bitsOf(simd::maxNumber(signallingDouble, 1.0)), 0x7FF8'0000'0000'0001ull);
  EXPECT_EQ(simd::minNumber(std::nan(""), -2.0), -2.0);

  EXPECT_EQ(simd::min(Float3{1, nan, -0.0f}, Float3{0, 5, 0}), (Float3{0, 5, 0}));
  EXPECT_TRUE(std::signbit(simd::min(Float3{1, nan, -0.0f}, Float3{0, 5, 0}).z));
  EXPECT_EQ(simd::max(Double2{1, std::nan("")}, Double2{0, 5}), (Double2{1, 5}));
}

TEST(PortableSimdMinMax, ReductionsTreatNaNByWidth) {
  const float nan = quietNaN;
  EXPECT_EQ(simd::reduceMin(Float2{nan, 2}), 2.0f);
  EXPECT_EQ(simd::reduceMax(Float2{2, nan}), 2.0f);
  EXPECT_EQ(bitsOf(simd::reduceMin(Double2{std::nan("7"), 2})), 0x7FF8'0000'0000'0000ull);
  EXPECT_EQ(bitsOf(simd::reduceMax(Double2{2, std::nan("7")})), 0x7FF8'0000'0000'0000ull);
  EXPECT_EQ(simd::reduceMin(Double2{4, -2}), -2.0);
  EXPECT_EQ(simd::reduceMin(Float3{5, nan, 1}), 1.0f);
  EXPECT_EQ(simd::reduceMax(Float3{5, nan, 1}), 5.0f);
  EXPECT_EQ(simd::reduceMin(Double3{5, -1, 1}), -1.0);
  EXPECT_EQ(simd::reduceMax(Double3{5, 9, 1}), 9.0);
  // x and z meet first: two quiet NaNs there give x's, which then loses to y.
  EXPECT_EQ(simd::reduceMax(Float3{nan, 3, nan}), 3.0f);
}

}  // namespace
}  // namespace rivok
