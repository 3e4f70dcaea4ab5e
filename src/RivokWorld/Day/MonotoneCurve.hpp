#pragma once

// A monotone cubic through knots (Fritsch–Carlson), in double precision: it
// never overshoots between two knots, so a curve through rising and falling
// knots peaks exactly at its highest knot.

#include <initializer_list>
#include <vector>

namespace rivok {

class MonotoneCurve {
 public:
  struct Knot {
    double x = 0;
    double y = 0;
  };

  /// At least two knots with strictly rising x; anything else throws
  /// std::invalid_argument.
  explicit MonotoneCurve(std::initializer_list<Knot> knots);

  /// The curve at x; before the first knot and after the last it goes on
  /// along the end tangents. NaN gives NaN.
  double operator()(double x) const noexcept;

  /// The tangent at each knot.
  const std::vector<double>& tangents() const noexcept { return m_; }

 private:
  std::vector<double> x_;
  std::vector<double> y_;
  std::vector<double> m_;
};

}  // namespace rivok
