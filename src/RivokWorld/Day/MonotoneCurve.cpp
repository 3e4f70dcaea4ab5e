#include "RivokWorld/Day/MonotoneCurve.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace rivok {

MonotoneCurve::MonotoneCurve(std::initializer_list<Knot> knots) {
  if (knots.size() < 2) throw std::invalid_argument("a monotone curve needs two knots");
  for (const Knot& k : knots) {
    if (!x_.empty() && !(k.x > x_.back())) throw std::invalid_argument("curve knots must rise in x");
    x_.push_back(k.x);
    y_.push_back(k.y);
  }
  const std::size_t n = x_.size();
  std::vector<double> d(n - 1);
  for (std::size_t k = 0; k + 1 < n; ++k) d[k] = (y_[k + 1] - y_[k]) / (x_[k + 1] - x_[k]);

  m_.assign(n, 0.0);
  m_[0] = d[0];
  m_[n - 1] = d[n - 2];
  for (std::size_t k = 1; k + 1 < n; ++k) {
    m_[k] = d[k - 1] * d[k] > 0 ? (d[k - 1] + d[k]) / 2 : 0.0;
  }
  // Limit the tangents interval by interval, in order: each step may lower
  // the tangent the next interval starts from.
  for (std::size_t k = 0; k + 1 < n; ++k) {
    if (d[k] == 0) {
      m_[k] = 0;
      m_[k + 1] = 0;
      continue;
    }
    const double a = m_[k] / d[k];
    const double b = m_[k + 1] / d[k];
    const double r = a * a + b * b;
    if (r > 9) {
      const double tau = 3 / std::sqrt(r);
      m_[k] = d[k] * (a * tau);
      m_[k + 1] = (b * tau) * d[k];
    }
  }
}

double MonotoneCurve::operator()(double x) const noexcept {
  // NaN takes this first branch and stays NaN.
  if (!(x > x_.front())) return y_.front() + (x - x_.front()) * m_.front();
  if (x >= x_.back()) return y_.back() + (x - x_.back()) * m_.back();
  const auto k = static_cast<std::size_t>(std::lower_bound(x_.begin(), x_.end(), x) - x_.begin());
  const double h = x_[k] - x_[k - 1];
  const double t = (x - x_[k - 1]) / h;
  const double t2 = t * t;
  const double t3 = t2 * t;
  return (2 * t3 - 3 * t2 + 1) * y_[k - 1] + h * (t3 - 2 * t2 + t) * m_[k - 1] + (3 * t2 - 2 * t3) * y_[k] +
         h * (t3 - t2) * m_[k];
}

}  // namespace rivok
