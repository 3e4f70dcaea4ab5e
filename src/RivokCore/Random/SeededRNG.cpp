#include "RivokCore/Random/SeededRNG.hpp"

#include <cmath>
#include <stdexcept>

namespace rivok {

namespace {

constexpr double kTwoPowMinus53 = 0x1p-53;
constexpr float kTwoPowMinus24 = 0x1p-24f;

void requireFiniteWidth(double lo, double hi) {
  if (!std::isfinite(lo) || !std::isfinite(hi) || !std::isfinite(hi - lo)) {
    throw std::invalid_argument("SeededRNG: range is not finite");
  }
}

}  // namespace

std::uint64_t SeededRNG::bounded(std::uint64_t n) {
  if (n == 0) throw std::invalid_argument("SeededRNG: empty range");
  unsigned __int128 m = static_cast<unsigned __int128>(next()) * n;
  auto lo = static_cast<std::uint64_t>(m);
  if (lo < n) {
    const std::uint64_t t = (0 - n) % n;  // 2^64 mod n
    while (lo < t) {
      m = static_cast<unsigned __int128>(next()) * n;
      lo = static_cast<std::uint64_t>(m);
    }
  }
  return static_cast<std::uint64_t>(m >> 64);
}

std::int64_t SeededRNG::range(std::int64_t lo, std::int64_t hi) {
  if (lo >= hi) throw std::invalid_argument("SeededRNG: empty range");
  const std::uint64_t width = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo);
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(lo) + bounded(width));
}

std::int64_t SeededRNG::rangeClosed(std::int64_t lo, std::int64_t hi) {
  if (lo > hi) throw std::invalid_argument("SeededRNG: empty range");
  const std::uint64_t width = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo);
  if (width == std::numeric_limits<std::uint64_t>::max()) {
    return static_cast<std::int64_t>(next());
  }
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(lo) + bounded(width + 1));
}

double SeededRNG::halfOpen(double lo, double hi) {
  requireFiniteWidth(lo, hi);
  if (!(lo < hi)) throw std::invalid_argument("SeededRNG: empty range");
  for (;;) {
    const std::uint64_t u = next() & ((std::uint64_t{1} << 53) - 1);
    const double r = lo + (hi - lo) * (static_cast<double>(u) * kTwoPowMinus53);
    if (r != hi) return r;
  }
}

double SeededRNG::closed(double lo, double hi) {
  requireFiniteWidth(lo, hi);
  if (!(lo <= hi)) throw std::invalid_argument("SeededRNG: empty range");
  constexpr std::uint64_t top = std::uint64_t{1} << 53;
  const std::uint64_t k = bounded(top + 1);
  if (k == top) return hi;
  const double scaled = (hi - lo) * (static_cast<double>(k) * kTwoPowMinus53);
  return lo + scaled;
}

float SeededRNG::closedFloat(float lo, float hi) {
  requireFiniteWidth(lo, hi);
  if (!std::isfinite(hi - lo) || !(lo <= hi)) throw std::invalid_argument("SeededRNG: empty range");
  const std::uint32_t k = closedFloatStep();
  if (k == (std::uint32_t{1} << 24)) return hi;
  const float scaled = (hi - lo) * (static_cast<float>(k) * kTwoPowMinus24);
  return lo + scaled;
}

std::uint32_t SeededRNG::closedFloatStep() {
  constexpr std::uint32_t n = (std::uint32_t{1} << 24) + 1;
  auto draw = [this] {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(next())) * n;
  };
  std::uint64_t m = draw();
  auto low = static_cast<std::uint32_t>(m);
  if (low < n) {
    const std::uint32_t t = (0u - n) % n;  // 2^32 mod n
    while (low < t) {
      m = draw();
      low = static_cast<std::uint32_t>(m);
    }
  }
  return static_cast<std::uint32_t>(m >> 32);
}

float SeededRNG::halfOpenFloat(float lo, float hi) {
  requireFiniteWidth(lo, hi);
  if (!std::isfinite(hi - lo) || !(lo < hi)) throw std::invalid_argument("SeededRNG: empty range");
  for (;;) {
    const auto u = static_cast<float>(next() & 0xFF'FFFFu) * kTwoPowMinus24;
    const float scaled = (hi - lo) * u;
    const float v = lo + scaled;
    if (v != hi) return v;
  }
}

}  // namespace rivok
