#include "RivokPlatform/Math/PortableSine.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace rivok {
namespace {

// π/2 in three parts; the first two hold 33 bits each, so k × part is exact
// for every k below 2^20 (|x| up to about 1.6e6).
constexpr double kPio2Hi = 1.57079632673412561417e+00;
constexpr double kPio2Mid = 6.07710050630396597660e-11;
constexpr double kPio2Lo = 2.02226624879595063154e-21;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;

// Minimax polynomials for sin and cos on [−π/4, π/4].
constexpr double kS1 = -1.66666666666666324348e-01;
constexpr double kS2 = 8.33333333332248946124e-03;
constexpr double kS3 = -1.98412698298579493134e-04;
constexpr double kS4 = 2.75573137070700676789e-06;
constexpr double kS5 = -2.50507602534068634195e-08;
constexpr double kS6 = 1.58969099521155010221e-10;
constexpr double kC1 = 4.16666666666666019037e-02;
constexpr double kC2 = -1.38888888888741095749e-03;
constexpr double kC3 = 2.48015872894767294178e-05;
constexpr double kC4 = -2.75573143513906633035e-07;
constexpr double kC5 = 2.08757232129817482790e-09;
constexpr double kC6 = -1.13596475577881948265e-11;

double sineKernel(double r) {
  const double z = r * r;
  const double v = z * r;
  const double p = kS2 + z * (kS3 + z * (kS4 + z * (kS5 + z * kS6)));
  return r + v * (kS1 + z * p);
}

double cosineKernel(double r) {
  const double z = r * r;
  const double p = z * (kC1 + z * (kC2 + z * (kC3 + z * (kC4 + z * (kC5 + z * kC6)))));
  const double hz = 0.5 * z;
  const double w = 1.0 - hz;
  return w + (((1.0 - w) - hz) + z * p);
}

}  // namespace

double portableSin(double x) {
  if (!std::isfinite(x)) return std::numeric_limits<double>::quiet_NaN();
  // sin x rounds to x below 2^-27; this also keeps the sign of zero.
  if (std::fabs(x) < 0x1p-27) return x;
  if (std::fabs(x) <= 0.7853981633974483) return sineKernel(x);
  // floor is exact, so the quadrant is the same everywhere.
  const double k = std::floor(x * kTwoOverPi + 0.5);
  const double r = ((x - k * kPio2Hi) - k * kPio2Mid) - k * kPio2Lo;
  const double quarter = std::fmod(k, 4.0);
  const int n = static_cast<int>(quarter < 0 ? quarter + 4.0 : quarter);
  switch (n) {
    case 0:
      return sineKernel(r);
    case 1:
      return cosineKernel(r);
    case 2:
      return -sineKernel(r);
    default:
      return -cosineKernel(r);
  }
}

}  // namespace rivok
