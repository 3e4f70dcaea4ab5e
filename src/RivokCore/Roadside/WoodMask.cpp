#include "RivokCore/Roadside/WoodMask.hpp"

#include "RivokPlatform/Numeric/NumericCast.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace rivok {

namespace {

// The crown area uses this single-precision value, one step below the float
// nearest pi: the cover sums depend on it bit for bit.
const float woodPi = std::bit_cast<float>(std::uint32_t{0x40490FDA});

// floor(v) as a cell number; infinities saturate (they only ever get clamped
// to the grid afterwards), NaN is not a cell.
std::optional<std::int64_t> woodFloorIndex(float v) {
  if (std::isnan(v)) {
    return std::nullopt;
  }
  return saturatingCast<std::int64_t>(std::floor(v));
}

bool woodFinite(Float2 p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}

}  // namespace

std::size_t WoodMask::CellKeyHash::operator()(const CellKey& key) const noexcept {
  const auto packed = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.x)) << 32) |
                      static_cast<std::uint32_t>(key.z);
  return std::hash<std::uint64_t>{}(packed);
}

WoodMask::CellKey WoodMask::cellKey(Float2 p) {
  return {saturatingCast<std::int32_t>(std::floor(p.x / cell)),
          saturatingCast<std::int32_t>(std::floor(p.y / cell))};
}

std::optional<WoodMask> WoodMask::make(const std::vector<Tree>& trees, const Keep& keep) {
  if (trees.empty()) {
    return std::nullopt;
  }
  // A grid sized from a non-finite point would be unbounded.
  for (const Tree& tree : trees) {
    if (!woodFinite(tree.at)) {
      return std::nullopt;
    }
  }
  Float2 lo = trees.front().at;
  Float2 hi = lo;
  for (const Tree& tree : trees) {
    lo = {std::min(lo.x, tree.at.x), std::min(lo.y, tree.at.y)};
    hi = {std::max(hi.x, tree.at.x), std::max(hi.y, tree.at.y)};
  }

  WoodMask mask;
  mask.origin = {std::floor((lo.x - 40) / cell) * cell, std::floor((lo.y - 40) / cell) * cell};
  const auto nx = checkedTruncate<std::int64_t>(std::ceil((hi.x + 40 - mask.origin.x) / cell));
  const auto nz = checkedTruncate<std::int64_t>(std::ceil((hi.y + 40 - mask.origin.y) / cell));
  if (!nx || !nz || *nx >= maxCells || *nz >= maxCells) {
    return std::nullopt;
  }
  mask.nx = *nx + 1;
  mask.nz = *nz + 1;
  if (mask.nx < 1 || mask.nz < 1 || mask.nx * mask.nz > maxCells) {
    return std::nullopt;
  }
  const std::int64_t nx64 = mask.nx;
  const std::int64_t nz64 = mask.nz;
  const auto cells = static_cast<std::size_t>(nx64 * nz64);

  // Each crown's area spread evenly over the cells its bounding square
  // touches, as a share of one cell's 64 m².
  std::vector<float> cover(cells, 0.0f);
  for (const Tree& tree : trees) {
    const float r = tree.radius > 0.5f ? tree.radius : 0.5f;
    const auto fx0 = woodFloorIndex((tree.at.x - r - mask.origin.x) / cell);
    const auto fx1 = woodFloorIndex((tree.at.x + r - mask.origin.x) / cell);
    const auto fz0 = woodFloorIndex((tree.at.y - r - mask.origin.y) / cell);
    const auto fz1 = woodFloorIndex((tree.at.y + r - mask.origin.y) / cell);
    if (!fx0 || !fx1 || !fz0 || !fz1) {
      continue;
    }
    const std::int64_t x0 = std::max<std::int64_t>(*fx0, 0);
    const std::int64_t x1 = std::min<std::int64_t>(*fx1, nx64 - 1);
    const std::int64_t z0 = std::max<std::int64_t>(*fz0, 0);
    const std::int64_t z1 = std::min<std::int64_t>(*fz1, nz64 - 1);
    if (x0 > x1 || z0 > z1) {
      continue;
    }
    const std::int64_t n = (x1 - x0 + 1) * (z1 - z0 + 1);
    const float share = r * (r * woodPi) / static_cast<float>(n) * 0.015625f;
    for (std::int64_t z = z0; z <= z1; ++z) {
      for (std::int64_t x = x0; x <= x1; ++x) {
        cover[static_cast<std::size_t>(z * nx64 + x)] += share;
      }
    }
  }

  // Two 3 × 3 box blurs, edges clamped; the sum order is fixed (row before
  // first, left to right) so the bytes are the same everywhere.
  std::vector<float> blurred(cells, 0.0f);
  for (int pass = 0; pass < 2; ++pass) {
    for (std::int64_t z = 0; z < nz64; ++z) {
      for (std::int64_t x = 0; x < nx64; ++x) {
        float sum = 0;
        for (std::int64_t dz = -1; dz <= 1; ++dz) {
          const std::int64_t zz = std::clamp<std::int64_t>(z + dz, 0, nz64 - 1);
          for (std::int64_t dx = -1; dx <= 1; ++dx) {
            const std::int64_t xx = std::clamp<std::int64_t>(x + dx, 0, nx64 - 1);
            sum += cover[static_cast<std::size_t>(zz * nx64 + xx)];
          }
        }
        blurred[static_cast<std::size_t>(z * nx64 + x)] = sum / 9;
      }
    }
    cover.swap(blurred);
  }

  mask.wood.assign(cells, 0);
  bool written = false;
  for (std::int64_t z = 0; z < nz64; ++z) {
    for (std::int64_t x = 0; x < nx64; ++x) {
      const auto index = static_cast<std::size_t>(z * nx64 + x);
      const float e = cover[index];
      if (!(e > open)) {
        continue;
      }
      const Float2 centre{mask.origin.x + cell * (static_cast<float>(x) + 0.5f),
                          mask.origin.y + cell * (static_cast<float>(z) + 0.5f)};
      if (keep && !keep(centre)) {
        continue;
      }
      const float t = std::clamp((e - open) * 4.0f, 0.0f, 1.0f);
      mask.wood[index] = saturatingCast<std::uint8_t>(std::round(t * t * (3 - 2 * t) * 255));
      written = true;
    }
  }
  if (!written) {
    return std::nullopt;
  }

  mask.bx = (nx64 + 7) / 8;
  mask.bz = (nz64 + 7) / 8;
  mask.blocks.assign(static_cast<std::size_t>(mask.bx * mask.bz), false);
  for (std::int64_t z = 0; z < nz64; ++z) {
    for (std::int64_t x = 0; x < nx64; ++x) {
      if (mask.wood[static_cast<std::size_t>(z * nx64 + x)] != 0) {
        mask.blocks[static_cast<std::size_t>((z / 8) * mask.bx + x / 8)] = true;
      }
    }
  }

  for (const Tree& tree : trees) {
    const auto cx = woodFloorIndex((tree.at.x - mask.origin.x) / cell);
    const auto cz = woodFloorIndex((tree.at.y - mask.origin.y) / cell);
    if (!cx || !cz || *cx < 0 || *cz < 0 || *cx >= nx64 || *cz >= nz64) {
      continue;
    }
    bool nearWood = false;
    for (std::int64_t z = std::max<std::int64_t>(*cz - 1, 0); z <= std::min(*cz + 1, nz64 - 1) && !nearWood;
         ++z) {
      for (std::int64_t x = std::max<std::int64_t>(*cx - 1, 0); x <= std::min(*cx + 1, nx64 - 1); ++x) {
        if (mask.wood[static_cast<std::size_t>(z * nx64 + x)] != 0) {
          nearWood = true;
          break;
        }
      }
    }
    if (nearWood) {
      mask.trunks[cellKey(tree.at)].push_back(tree.at);
    }
  }
  return mask;
}

float WoodMask::at(Float2 p) const {
  const float u = (p.x - origin.x) / cell - 0.5f;
  const float v = (p.y - origin.y) / cell - 0.5f;
  if (!std::isfinite(u) || !std::isfinite(v)) {
    return 0;
  }
  const float fi = std::floor(u);
  const float fj = std::floor(v);
  const auto i = saturatingCast<std::int64_t>(fi);
  const auto j = saturatingCast<std::int64_t>(fj);
  // All four samples lie outside the grid: nothing to blend.
  if (i < -1 || j < -1 || i > nx || j > nz) {
    return 0;
  }
  const float fx = u - fi;
  const float fz = v - fj;
  auto sample = [&](std::int64_t a, std::int64_t b) -> float {
    if (a < 0 || b < 0 || a >= nx || b >= nz) {
      return 0;
    }
    return static_cast<float>(wood[static_cast<std::size_t>(b * nx + a)]) / 255;
  };
  const float a = sample(i, j) + fx * (sample(i + 1, j) - sample(i, j));
  const float b = sample(i, j + 1) + fx * (sample(i + 1, j + 1) - sample(i, j + 1));
  return a + fz * (b - a);
}

bool WoodMask::any(Float2 from, Float2 to) const {
  const auto fx0 = woodFloorIndex((from.x - origin.x) / 64);
  const auto fx1 = woodFloorIndex((to.x - origin.x) / 64);
  const auto fz0 = woodFloorIndex((from.y - origin.y) / 64);
  const auto fz1 = woodFloorIndex((to.y - origin.y) / 64);
  if (!fx0 || !fx1 || !fz0 || !fz1) {
    return false;
  }
  const std::int64_t x0 = std::max<std::int64_t>(addSaturating<std::int64_t>(*fx0, -1), 0);
  const std::int64_t x1 = std::min<std::int64_t>(addSaturating<std::int64_t>(*fx1, 1), bx - 1);
  const std::int64_t z0 = std::max<std::int64_t>(addSaturating<std::int64_t>(*fz0, -1), 0);
  const std::int64_t z1 = std::min<std::int64_t>(addSaturating<std::int64_t>(*fz1, 1), bz - 1);
  for (std::int64_t z = z0; z <= z1; ++z) {
    for (std::int64_t x = x0; x <= x1; ++x) {
      if (blocks[static_cast<std::size_t>(z * bx + x)]) {
        return true;
      }
    }
  }
  return false;
}

bool WoodMask::nearTrunk(Float2 p, float r) const {
  if (!woodFinite(p) || !std::isfinite(r)) {
    return false;
  }
  const CellKey k = cellKey(p);
  const float r2 = r * r;
  for (std::int64_t dz = -1; dz <= 1; ++dz) {
    for (std::int64_t dx = -1; dx <= 1; ++dx) {
      const auto kx = narrowCast<std::int32_t>(std::int64_t{k.x} + dx);
      const auto kz = narrowCast<std::int32_t>(std::int64_t{k.z} + dz);
      if (!kx || !kz) {
        continue;
      }
      const auto found = trunks.find({*kx, *kz});
      if (found == trunks.end()) {
        continue;
      }
      for (const Float2& t : found->second) {
        const float ex = t.x - p.x;
        const float ez = t.y - p.y;
        if (ex * ex + ez * ez < r2) {
          return true;
        }
      }
    }
  }
  return false;
}

}  // namespace rivok
