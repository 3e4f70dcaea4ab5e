// The perf switch's report on a built world: how long one ground sample with
// its look takes along the course, and in a city the heights beside the road.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "RivokPlatform/Text/NumberText.hpp"
#include "RivokPlatform/Time/Clock.hpp"
#include "RivokWorld/Model/WorldModel.hpp"

namespace rivok {

namespace {

std::string padLeft(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

/// printf's "%<width>.<digits>f" in the C locale.
std::string fixed(double value, int digits, std::size_t width = 0) {
  return padLeft(formatFixed(value, digits), width);
}

/// printf's "%+3.0f".
std::string signedWhole(double value) {
  std::string text = formatFixed(value, 0);
  if (text.front() != '-') text.insert(0, 1, '+');
  return padLeft(std::move(text), 3);
}

/// The point `offset` metres to the side of the main line at s.
Float2 beside(const RoutePolyline& line, double s, float offset) {
  const Float2 p = line.position(s);
  const Float2 t = line.direction(s);
  return {p.x - offset * t.y, p.y + offset * t.x};
}

}  // namespace

std::string WorldModel::diagnostics(const Clock& clock) const {
  const RoutePolyline& main = route.main;
  const double length = main.length;
  std::string out;

  constexpr std::array<float, 4> timingOffsets{-80.0f, -30.0f, 30.0f, 80.0f};
  double checksum = 0;
  const double started = clock.uptime();
  for (double s = 0; s < length; s += 10) {
    for (const float o : timingOffsets) {
      const Float2 p = beside(main, s, o);
      const Ground g = ground(p.x, p.y);
      const Look look = groundLook(g, p.x, p.y, 0.1f, 0.0f);
      checksum += static_cast<double>(g.h) + static_cast<double>(look.colour.x);
    }
  }
  const double elapsed = (clock.uptime() - started) * 1e6;
  const double steps = length > 0 && std::isfinite(length) ? std::floor(length / 10) : 0;
  const double samples = 4 * steps;
  out += "[perf] ground()+groundColor(): " + fixed(elapsed / std::max(samples, 1.0), 1) +
         " \u00b5s each over " + fixed(samples, 0) + " samples (" + fixed(checksum, 0) + ")\n";

  if (city && length > 0) {
    constexpr std::array<float, 4> probeOffsets{-60.0f, -20.0f, 20.0f, 60.0f};
    for (double s = 0; s < length; s += 250) {
      out += "[probe] s " + fixed(s, 0, 5) + " road " + fixed(static_cast<double>(main.height(s)), 1, 6);
      for (const float o : probeOffsets) {
        const Float2 p = beside(main, s, o);
        float h = 0;
        if (!blocks) {
          h = smoothGround(p.x, p.y).h;
        } else {
          const float size = blocks->size;
          const Float2 c{(std::floor((p.x - blocks->origin.x) / size) + 0.5f) * size + blocks->origin.x,
                         (std::floor((p.y - blocks->origin.y) / size) + 0.5f) * size + blocks->origin.y};
          h = block(c, size).ground.h;
        }
        const float bank = city->riverField ? city->riverField->value(p) : 90.0f;
        out += " | " + signedWhole(static_cast<double>(o)) + ": h " + fixed(static_cast<double>(h), 1, 6) +
               " bank " + fixed(static_cast<double>(bank), 1, 5) + (lakes.contains(p) ? " LAKE" : "");
      }
      out += " | wl " + fixed(static_cast<double>(waterLevel.value_or(0.0f)), 1) + "\n";
    }
  }
  return out;
}

}  // namespace rivok
