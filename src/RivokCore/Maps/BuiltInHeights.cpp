#include "RivokCore/Maps/BuiltInHeights.hpp"

#include <cmath>
#include <cstddef>
#include <stdexcept>

#include "RivokCore/Maps/HeightGrid.hpp"
#include "RivokCore/Random/SeededRNG.hpp"

namespace rivok {

namespace {

// A lattice of random values for one octave, drawn row by row so that the
// draws, and so the ground, never depend on anything but the seed.
struct Lattice {
  std::int64_t count = 0;  // lattice points a side
  std::vector<double> values;

  Lattice(SeededRNG& rng, std::int64_t side, std::int64_t spacing)
      : count((side - 1) / spacing + 2) {
    values.reserve(static_cast<std::size_t>(count * count));
    for (std::int64_t i = 0; i < count * count; ++i) values.push_back(rng.closed(0, 1));
  }

  double at(std::int64_t column, std::int64_t row) const {
    return values[static_cast<std::size_t>(row * count + column)];
  }
};

// Smoothstep: flat at both lattice points, so the octaves show no creases.
double ease(double t) { return t * t * (3 - 2 * t); }

}  // namespace

BuiltInHeights BuiltInHeights::kestrelVale() {
  BuiltInHeights recipe;
  recipe.pack = "kestrel-vale";
  recipe.seed = 0x6B65'7374'7265'6C31;  // "kestrel1"
  recipe.side = 161;                    // 8 km at 50 m a sample
  recipe.floor = 0.16;
  recipe.tilt = 0.22;                   // the north edge stands about 35 m higher
  recipe.octaves = {{32, 0.30}, {16, 0.16}, {8, 0.07}};
  recipe.bowls = {{104, 112, 13, 0.30}};  // under Heron Water
  return recipe;
}

std::vector<BuiltInHeights> BuiltInHeights::all() { return {kestrelVale()}; }

std::vector<std::uint16_t> BuiltInHeights::samples() const {
  if (side < 2 || side > HeightGrid::maxSide) {
    throw std::invalid_argument("BuiltInHeights: a side must be 2 to 4096 samples");
  }
  for (const Octave& octave : octaves) {
    if (octave.spacing < 1) throw std::invalid_argument("BuiltInHeights: an octave needs a spacing of 1 or more");
  }
  for (const Bowl& bowl : bowls) {
    if (!(bowl.radius > 0)) throw std::invalid_argument("BuiltInHeights: a bowl needs a radius above 0");
  }

  SeededRNG rng(seed);
  std::vector<Lattice> lattices;
  lattices.reserve(octaves.size());
  for (const Octave& octave : octaves) lattices.emplace_back(rng, side, octave.spacing);

  const double last = static_cast<double>(side - 1);
  std::vector<std::uint16_t> out;
  out.reserve(static_cast<std::size_t>(side * side));
  for (std::int64_t row = 0; row < side; ++row) {
    for (std::int64_t column = 0; column < side; ++column) {
      double share = floor + tilt * (last - static_cast<double>(row)) / last;
      for (std::size_t k = 0; k < octaves.size(); ++k) {
        const std::int64_t spacing = octaves[k].spacing;
        const std::int64_t ix = column / spacing;
        const std::int64_t iy = row / spacing;
        const double tx = ease(static_cast<double>(column % spacing) / static_cast<double>(spacing));
        const double ty = ease(static_cast<double>(row % spacing) / static_cast<double>(spacing));
        const Lattice& lattice = lattices[k];
        const double top = lattice.at(ix, iy) + tx * (lattice.at(ix + 1, iy) - lattice.at(ix, iy));
        const double bottom =
            lattice.at(ix, iy + 1) + tx * (lattice.at(ix + 1, iy + 1) - lattice.at(ix, iy + 1));
        share += octaves[k].weight * (top + ty * (bottom - top));
      }
      for (const Bowl& bowl : bowls) {
        const double dc = static_cast<double>(column) - bowl.column;
        const double dr = static_cast<double>(row) - bowl.row;
        const double q = (dc * dc + dr * dr) / (bowl.radius * bowl.radius);
        if (q < 1) share -= bowl.depth * (1 - q) * (1 - q);
      }
      if (!(share > 0)) share = 0;  // also catches NaN from a hand-made recipe
      if (share > 1) share = 1;
      out.push_back(static_cast<std::uint16_t>(std::floor(share * 65535 + 0.5)));
    }
  }
  return out;
}

Data BuiltInHeights::png() const { return HeightGrid::encodePNG(side, side, samples()); }

}  // namespace rivok
