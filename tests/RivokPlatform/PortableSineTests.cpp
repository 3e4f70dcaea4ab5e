#include "RivokPlatform/Math/PortableSine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "RivokPlatform/Random/SplitMix.hpp"

namespace rivok {
namespace {

std::int64_t ulpDistance(double a, double b) {
  std::int64_t ia = 0;
  std::int64_t ib = 0;
  std::memcpy(&ia, &a, sizeof a);
  std::memcpy(&ib, &b, sizeof b);
  if (ia < 0) ia = INT64_MIN - ia;
  if (ib < 0) ib = INT64_MIN - ib;
  return ia > ib ? ia - ib : ib - ia;
}

TEST(PortableSine, WithinTwoUlpOfTheLibraryOverTheWholeRange) {
  std::uint64_t state = 42;
  std::int64_t worst = 0;
  for (int i = 0; i < 200000; ++i) {
    // Mix small and large magnitudes: the reduction matters most far out.
    const double unit = static_cast<double>(splitMixNext(state) >> 11) * 0x1p-53;
    const double scale = (i % 3 == 0) ? 10.0 : (i % 3 == 1) ? 1e4 : 1e6;
    const double x = (unit * 2 - 1) * scale;
    const double want = std::sin(x);
    const double got = portableSin(x);
    // Near a zero of sin the ulp grid is fine; compare absolutely there.
    if (std::fabs(want) < 1e-6) {
      EXPECT_NEAR(got, want, 1e-15) << x;
    } else {
      worst = std::max(worst, ulpDistance(got, want));
    }
  }
  EXPECT_LE(worst, 2);
}

TEST(PortableSine, KnownValuesAndSpecialInputs) {
  EXPECT_EQ(portableSin(0.0), 0.0);
  EXPECT_TRUE(std::signbit(portableSin(-0.0)));
  EXPECT_DOUBLE_EQ(portableSin(M_PI / 2), 1.0);
  EXPECT_DOUBLE_EQ(portableSin(-M_PI / 2), -1.0);
  EXPECT_NEAR(portableSin(M_PI), 0.0, 1e-15);
  EXPECT_NEAR(portableSin(1e6), std::sin(1e6), 1e-15);
  EXPECT_TRUE(std::isnan(portableSin(NAN)));
  EXPECT_TRUE(std::isnan(portableSin(INFINITY)));
  EXPECT_TRUE(std::isnan(portableSin(-INFINITY)));
}

}  // namespace
}  // namespace rivok
