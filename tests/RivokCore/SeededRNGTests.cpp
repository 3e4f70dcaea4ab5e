#include "RivokCore/Random/SeededRNG.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace rivok {
namespace {

// Reference SplitMix64 outputs for seed 0.
constexpr std::array<std::uint64_t, 3> kReference{0xe220a8397b1dcdafULL, 0x6e789e6aa1b965f4ULL,
                                                  0x06c45d188009454fULL};

std::uint64_t unxorshift(std::uint64_t z, int s) {
  std::uint64_t x = z;
  for (int i = 0; i < 64 / s + 1; ++i) x = z ^ (x >> s);
  return x;
}

std::uint64_t inverseOdd(std::uint64_t a) {
  std::uint64_t x = a;  // Newton's iteration doubles the correct bits each round
  for (int i = 0; i < 6; ++i) x *= 2 - a * x;
  return x;
}

// A generator whose next output is exactly `output`: inverts the mixing.
SeededRNG emitting(std::uint64_t output) {
  std::uint64_t z = unxorshift(output, 31);
  z *= inverseOdd(0x94D049BB133111EBULL);
  z = unxorshift(z, 27);
  z *= inverseOdd(0xBF58476D1CE4E5B9ULL);
  z = unxorshift(z, 30);
  SeededRNG rng(0);
  rng.state = z - kSplitMixGamma;
  return rng;
}

// How many outputs a draw consumed, measured against an untouched copy.
template <class Draw>
int outputsConsumed(SeededRNG rng, Draw draw) {
  SeededRNG copy = rng;
  draw(rng);
  for (int n = 0; n < 100; ++n) {
    if (copy.state == rng.state) return n;
    copy.next();
  }
  return -1;
}

TEST(SeededRNG, SeedZeroSkipsTheFirstReferenceOutput) {
  SeededRNG rng(0);
  EXPECT_EQ(rng.state, 0x9E3779B97F4A7C15ULL);
  EXPECT_EQ(rng.next(), kReference[1]);
  EXPECT_EQ(rng.next(), kReference[2]);
}

TEST(SeededRNG, InvertedFixtureEmitsTheRequestedOutput) {
  for (std::uint64_t x : {0ULL, 1ULL, ~0ULL, 0x123456789abcdef0ULL}) {
    EXPECT_EQ(emitting(x).next(), x);
  }
}

TEST(SeededRNG, CopiesContinueIdentically) {
  SeededRNG a(42);
  a.next();
  SeededRNG b = a;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a.next(), b.next());
}

TEST(SeededRNG, BoundedDrawConsumptionAndRejection) {
  EXPECT_EQ(SeededRNG(7).bounded(1), 0u);
  EXPECT_EQ(outputsConsumed(SeededRNG(7), [](SeededRNG& r) { r.bounded(1); }), 1);
  EXPECT_EQ(outputsConsumed(emitting(0), [](SeededRNG& r) { r.bounded(1); }), 1);

  // Output 0 times 6 has low word 0 < 2^64 mod 6 = 4: rejected, and the next
  // output (the reference's first, 0.883 of 2^64) gives 5.
  SeededRNG rng = emitting(0);
  EXPECT_EQ(outputsConsumed(rng, [](SeededRNG& r) { r.bounded(6); }), 2);
  EXPECT_EQ(rng.bounded(6), 5u);
  // Low word 4 is not below the threshold: one output.
  EXPECT_EQ(outputsConsumed(emitting(0xAAAAAAAAAAAAAAACULL), [](SeededRNG& r) { r.bounded(6); }), 1);
}

TEST(SeededRNG, RangeDraws) {
  SeededRNG rng(3);
  for (int i = 0; i < 1000; ++i) {
    auto v = rng.range(-3, 4);
    EXPECT_GE(v, -3);
    EXPECT_LT(v, 4);
  }
  EXPECT_EQ(emitting(~0ULL).range(-5, 5), 4);
  // Output 1 is never rejected and gives the bottom of every bounded draw.
  EXPECT_EQ(emitting(1).rangeClosed(-5, 5), -5);
  EXPECT_EQ(emitting(~0ULL).rangeClosed(-5, 5), 5);
  std::int64_t lo = INT64_MIN, hi = INT64_MAX;
  EXPECT_EQ(emitting(~0ULL).range(lo, hi), hi - 1);
  EXPECT_EQ(emitting(~0ULL).rangeClosed(lo, hi), static_cast<std::int64_t>(~0ULL));
  std::vector<int> items{10, 20, 30};
  EXPECT_EQ(emitting(~0ULL).element(items), 30);
  EXPECT_EQ(emitting(1).element(items), 10);
  // Output 0 is rejected for n = 3 (2^64 mod 3 = 1); the next output picks.
  EXPECT_EQ(emitting(0).element(items), 30);
}

TEST(SeededRNG, HalfOpenRealDrawNeverReturnsItsTop) {
  constexpr std::uint64_t all53 = (1ULL << 53) - 1;
  EXPECT_LT(emitting(all53).halfOpen(0, 1), 1.0);
  EXPECT_EQ(emitting(all53).halfOpen(0, 1), 1.0 - 0x1p-53);
  // Only the low 53 bits count.
  EXPECT_EQ(emitting(~0ULL).halfOpen(0, 1), emitting(all53).halfOpen(0, 1));
  EXPECT_EQ(emitting(0).halfOpen(2, 3), 2.0);
  // 1 + (1 - 2^-53) rounds to 2: that attempt is discarded and another drawn.
  SeededRNG rng = emitting(all53);
  EXPECT_EQ(outputsConsumed(rng, [](SeededRNG& r) { r.halfOpen(1, 2); }), 2);
  EXPECT_LT(rng.halfOpen(1, 2), 2.0);
}

TEST(SeededRNG, ClosedRealDrawReachesBothEnds) {
  EXPECT_EQ(emitting(~0ULL).closed(-1.5, 2.5), 2.5);
  EXPECT_EQ(emitting(1).closed(-1.5, 2.5), -1.5);
  EXPECT_EQ(emitting(0).closed(4, 4), 4.0);
  SeededRNG rng(11);
  for (int i = 0; i < 1000; ++i) {
    double v = rng.closed(10, 20);
    EXPECT_GE(v, 10);
    EXPECT_LE(v, 20);
  }
}

TEST(SeededRNG, ClosedFloatDrawUsesTheLow32Bits) {
  EXPECT_EQ(emitting(0xFFFFFFFFULL).closedFloat(0.5f, 1.5f), 1.5f);
  EXPECT_EQ(emitting(0xABCD0000FFFFFFFFULL).closedFloat(0.5f, 1.5f), 1.5f);
  // Low word 0: product 0 < 2^32 mod (2^24+1), so it is rejected.
  EXPECT_EQ(outputsConsumed(emitting(0xFFFFFFFF00000000ULL), [](SeededRNG& r) { r.closedFloat(0, 1); }), 2);
  EXPECT_EQ(outputsConsumed(SeededRNG(5), [](SeededRNG& r) { r.closedFloat(0, 1); }), 1);
}

TEST(SeededRNG, ClosedFloatStepIsTheClosedDrawsWholeNumber) {
  EXPECT_EQ(emitting(0xABCD0000FFFFFFFFULL).closedFloatStep(), 1u << 24);
  // 2^31 × (2^24 + 1) >> 32 = 2^23 (the low word 2^31 is no rejection).
  EXPECT_EQ(emitting(0x80000000ULL).closedFloatStep(), 1u << 23);
  EXPECT_EQ(outputsConsumed(emitting(0xFFFFFFFF00000000ULL), [](SeededRNG& r) { r.closedFloatStep(); }), 2);
  SeededRNG a(77);
  SeededRNG b(77);
  for (int i = 0; i < 100; ++i) {
    const std::uint32_t k = a.closedFloatStep();
    const float expected = k == (1u << 24) ? 7.0f : 4.0f * (static_cast<float>(k) * 0x1p-24f) + 3.0f;
    EXPECT_EQ(b.closedFloat(3, 7), expected);
  }
}

TEST(SeededRNG, HalfOpenFloatDrawUsesTheLow24BitsAndNeverItsTop) {
  EXPECT_EQ(emitting(0xFFFFFFFFFF000000ULL).halfOpenFloat(2, 3), 2.0f);
  EXPECT_EQ(emitting(0x800000ULL).halfOpenFloat(0, 6.283185f), 6.283185f * 0.5f);
  EXPECT_EQ(emitting(0xFFFFFFULL).halfOpenFloat(0, 1), 1.0f - 0x1p-24f);
  // 1 + (1 − 2^-24) rounds to 2 in single precision: drawn again.
  SeededRNG rng = emitting(0xFFFFFFULL);
  EXPECT_EQ(outputsConsumed(rng, [](SeededRNG& r) { r.halfOpenFloat(1, 2); }), 2);
  EXPECT_LT(rng.halfOpenFloat(1, 2), 2.0f);
  EXPECT_THROW(rng.halfOpenFloat(1, 1), std::invalid_argument);
  EXPECT_THROW(rng.halfOpenFloat(-3e38f, 3e38f), std::invalid_argument);
}

TEST(SeededRNG, EmptyOrInfiniteRangesAreRefused) {
  SeededRNG rng(1);
  EXPECT_THROW(rng.bounded(0), std::invalid_argument);
  EXPECT_THROW(rng.range(3, 3), std::invalid_argument);
  EXPECT_THROW(rng.halfOpen(1, 1), std::invalid_argument);
  EXPECT_THROW(rng.closed(2, 1), std::invalid_argument);
  EXPECT_THROW(rng.closed(-1e308, 1e308), std::invalid_argument);
  EXPECT_THROW(rng.halfOpen(0, INFINITY), std::invalid_argument);
  EXPECT_THROW(rng.closedFloat(-3e38f, 3e38f), std::invalid_argument);
}

TEST(SeededRNG, WorksWithStandardAlgorithms) {
  std::vector<int> a{1, 2, 3, 4, 5, 6}, b = a;
  SeededRNG r1(9), r2(9);
  std::shuffle(a.begin(), a.end(), r1);
  std::shuffle(b.begin(), b.end(), r2);
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace rivok
