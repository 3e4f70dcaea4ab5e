#include "RivokWorld/Model/FieldPlots.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>

#include "RivokCore/Vocabulary/Atmosphere.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"
#include "RivokWorld/Model/WorldModel.hpp"
#include "RivokWorld/Noise/Noise.hpp"

namespace rivok {

namespace {

using Crop = WorldModel::Crop;

constexpr float plotCellSize = 330.0f;
constexpr std::uint32_t plotGolden = 0x9E3779B1u;
// Maps keep one pattern of fields whatever the ride's seed.
constexpr std::uint32_t mapPlotSeed = 186431294u;
constexpr std::uint32_t mapCropSeed = 186426853u;
constexpr float plotPi = 3.1415925f;

// MurmurHash3's finaliser without its last shift: the cuts read this value
// as well as the finished one.
constexpr std::uint32_t plotMixUnfinished(std::uint32_t v) noexcept {
  v ^= v >> 16;
  v *= 0x85EBCA6Bu;
  v ^= v >> 13;
  v *= 0xC2B2AE35u;
  return v;
}

constexpr std::uint32_t plotMix(std::uint32_t v) noexcept {
  v = plotMixUnfinished(v);
  return v ^ (v >> 16);
}

float plotUnit(std::uint32_t v) noexcept {
  return static_cast<float>(plotMix(v) & 0xFFFFu) / 65536.0f;
}

// Cell numbers and hashes enter the noise hash as 32-bit integers; wider
// values wrap, as the hash itself does.
std::uint32_t plotHash(std::int64_t a, std::int64_t b, std::uint32_t seed) noexcept {
  return Noise::hash(static_cast<std::int32_t>(a), static_cast<std::int32_t>(b), seed);
}

// (cos θ, sin θ) in double on the single θ, rounded once.
Float2 plotTurn(float theta) noexcept {
  return {static_cast<float>(std::cos(static_cast<double>(theta))),
          static_cast<float>(std::sin(static_cast<double>(theta)))};
}

struct PlotSpace {
  Float2 q{};
  /// q − p: the map frame's offset from the world's.
  Float2 offset{};
  std::uint32_t seed = 0;
};

PlotSpace plotSpace(const WorldModel& world, float x, float z) noexcept {
  if (world.land) {
    const Float2 o{static_cast<float>(world.route.centre.x), static_cast<float>(world.route.centre.y)};
    return {{x + o.x, z + o.y}, o, mapPlotSeed};
  }
  return {{x, z}, {}, world.seed + 4441u};
}

struct CropStep {
  float below = 0;
  Crop crop = Crop::pasture;
};

constexpr std::array<CropStep, 1> mediterraneanGrazing{{{0.6f, Crop::pasture}}};
constexpr std::array<CropStep, 7> mediterraneanTilled{{{0.2f, Crop::vineyard},
                                                       {0.32f, Crop::olives},
                                                       {0.52f, Crop::wheat},
                                                       {0.64f, Crop::ploughed},
                                                       {0.745f, Crop::sunflowers},
                                                       {0.76f, Crop::lavender},
                                                       {0.9f, Crop::pasture}}};
constexpr std::array<CropStep, 3> alpineFields{
    {{0.6f, Crop::pasture}, {0.88f, Crop::hay}, {0.95f, Crop::greenCrop}}};
constexpr std::array<CropStep, 2> temperateGrazing{{{0.7f, Crop::pasture}, {0.92f, Crop::hay}}};
constexpr std::array<CropStep, 6> temperateTilled{{{0.24f, Crop::wheat},
                                                   {0.38f, Crop::barley},
                                                   {0.52f, Crop::ploughed},
                                                   {0.68f, Crop::greenCrop},
                                                   {0.75f, Crop::rapeseed},
                                                   {0.9f, Crop::pasture}}};

Crop pickCrop(std::span<const CropStep> steps, Crop otherwise, float u) noexcept {
  for (const CropStep& step : steps) {
    if (u < step.below) return step.crop;
  }
  return otherwise;
}

Crop fieldCrop(std::optional<TerrainWorld::Flavour> flavour, bool grazing, float u) noexcept {
  using Flavour = TerrainWorld::Flavour;
  if (flavour == Flavour::mediterranean) {
    return grazing ? pickCrop(mediterraneanGrazing, Crop::hay, u)
                   : pickCrop(mediterraneanTilled, Crop::hay, u);
  }
  if (flavour == Flavour::alpine) return pickCrop(alpineFields, Crop::ploughed, u);
  return grazing ? pickCrop(temperateGrazing, Crop::greenCrop, u) : pickCrop(temperateTilled, Crop::hay, u);
}

WorldModel::FieldPlot plotIn(const PlotSpace& space, const TerrainWorld* land) noexcept {
  const Float2 q = space.q;
  const std::uint32_t s = space.seed;

  // The jittered cells are seen through a warp so their borders wander.
  const float gx = q.x / 260.0f;
  const float gz = q.y / 260.0f;
  const float fx = q.x / 70.0f;
  const float fz = q.y / 70.0f;
  const Float2 w{q.x + 16.0f * Noise::gradient(gx, gz, s) + 3.0f * Noise::gradient(fx, fz, s + 1u),
                 q.y + 16.0f * Noise::gradient(gx + 17.3f, gz - 4.1f, s + 2u) +
                     3.0f * Noise::gradient(fx - 9.2f, fz + 3.3f, s + 3u)};

  const std::int64_t cx0 = saturatingCast<std::int32_t>(std::floor(w.x / plotCellSize));
  const std::int64_t cz0 = saturatingCast<std::int32_t>(std::floor(w.y / plotCellSize));
  float d1 = INFINITY;
  float d2 = INFINITY;
  Float2 c1{};
  Float2 c2{};
  std::uint32_t a1 = 0;
  std::uint32_t a2 = 0;
  for (std::int64_t cz = cz0 - 1; cz <= cz0 + 1; ++cz) {
    for (std::int64_t cx = cx0 - 1; cx <= cx0 + 1; ++cx) {
      const std::uint32_t a = plotHash(cx, cz, s + 5u);
      const Float2 c{
          (static_cast<float>(cx) + 0.1f + 0.8f * static_cast<float>(a & 0xFFFFu) / 65536.0f) * plotCellSize,
          (static_cast<float>(cz) + 0.1f + 0.8f * static_cast<float>(a >> 16) / 65536.0f) * plotCellSize};
      const float dx = w.x - c.x;
      const float dz = w.y - c.y;
      const float d = dx * dx + dz * dz;
      if (d < d1) {
        d2 = d1;
        c2 = c1;
        a2 = a1;
        d1 = d;
        c1 = c;
        a1 = a;
      } else if (d < d2) {
        d2 = d;
        c2 = c;
        a2 = a;
      }
    }
  }
  const float cdx = c1.x - c2.x;
  const float cdz = c1.y - c2.y;
  const float apart = std::sqrt(cdx * cdx + cdz * cdz);
  const float cellEdge = (d2 - d1) / (2.0f * std::max(apart, 1.0f));
  const std::uint32_t cellEdgeHash = plotMix(plotHash(std::min(a1, a2), std::max(a1, a2), s + 6u));

  const float theta = static_cast<float>((a1 >> 8) & 255u) / 256.0f * plotPi;
  const Float2 turn = plotTurn(theta);
  const Float2 along{turn.x, turn.y};
  const Float2 across{-turn.y, turn.x};
  const float dx = w.x - c1.x;
  const float dz = w.y - c1.y;
  const float u = dx * along.x + dz * along.y;
  const float v = dx * across.x + dz * across.y;

  const FieldPlots::Split field = FieldPlots::split(a1, s, {u, v});

  // The nearest boundary: the cell's own edge, or a cut side nearer still.
  float edge = cellEdge;
  std::uint32_t boundary = cellEdgeHash;
  bool inner = false;
  const auto side = [&](bool isCut, float distance, float cut, std::int64_t lane) {
    if (!isCut || !(distance < edge)) return;
    edge = distance;
    inner = true;
    const std::int64_t key = std::int64_t{saturatingCast<std::int32_t>(cut * 8.0f)} + lane;
    boundary = plotMix(plotHash(a1, key, s + 8u));
  };
  side(field.lo.x > -plotCellSize, u - field.lo.x, field.lo.x, 0);
  side(field.hi.x < plotCellSize, field.hi.x - u, field.hi.x, 0);
  side(field.lo.y > -plotCellSize, v - field.lo.y, field.lo.y, 1048576);
  side(field.hi.y < plotCellSize, field.hi.y - v, field.hi.y, 1048576);

  WorldModel::FieldPlot plot;
  plot.id = plotMix(field.hash ^ s);
  plot.rows = ((plot.id >> 16) & 1u) == 0 ? along : across;
  plot.edge = edge;

  // Woodland density and the land's flavour are read at the cell's point, not
  // at the point asked about, so that a whole field has one crop.
  const float woods = Noise::fbm(c1.x / 1100.0f, c1.y / 1100.0f, s + 10u, 2);
  const float woodShare = sstep(0.0f, 1.0f, 2.0f * (woods - 0.05f)) * 0.4f + 0.05f;
  if (plotUnit(plot.id ^ 0xB5297A4Du) < woodShare) {
    plot.crop = Crop::wood;
  } else {
    const bool grazing = plotMix(a1) % 3u == 0;
    const Float2 cellWorld{c1.x - space.offset.x, c1.y - space.offset.y};
    const auto flavour = land ? std::optional(land->flavour(cellWorld)) : std::nullopt;
    plot.crop = fieldCrop(flavour, grazing, plotUnit(plot.id ^ 0x68E31DA4u));
  }

  if (boundary % 7u == 0) {
    plot.track = true;
  } else {
    plot.hedge = (boundary >> 8) % 100u < (inner ? 55u : 88u);
  }
  return plot;
}

}  // namespace

namespace FieldPlots {

Split split(std::uint32_t cellHash, std::uint32_t seed, Float2 uv) noexcept {
  Split field{{-plotCellSize, -plotCellSize}, {plotCellSize, plotCellSize}, cellHash, 0};
  std::uint32_t salt = 0;
  while (field.cuts < 7) {
    const float sx = field.hi.x - field.lo.x;
    const float sz = field.hi.y - field.lo.y;
    const float longest = std::max(sx, sz);
    if (longest < 120.0f) break;
    const std::uint32_t r0 = plotMixUnfinished(seed ^ salt ^ field.hash);
    const std::uint32_t r = r0 ^ (r0 >> 16);
    // Mid-sized fields stay whole a quarter of the time.
    if (longest < 290.0f && (r & 3u) == 0) break;
    bool acrossU = (r & 0x100u) != 0;
    if (1.3f * sz < sx) acrossU = true;
    if (1.3f * sx < sz) acrossU = false;
    const float k = 0.32f + 0.36f * static_cast<float>((r0 >> 16) & 255u) / 255.0f;
    if (acrossU) {
      const float cut = field.lo.x + k * sx;
      if (uv.x >= cut) {
        field.lo.x = cut;
        field.hash = field.hash * plotGolden + 2u;
      } else {
        field.hi.x = cut;
        field.hash = field.hash * plotGolden + 1u;
      }
    } else {
      const float cut = field.lo.y + k * sz;
      if (uv.y >= cut) {
        field.lo.y = cut;
        field.hash = field.hash * plotGolden + 4u;
      } else {
        field.hi.y = cut;
        field.hash = field.hash * plotGolden + 3u;
      }
    }
    salt += 0x27D4EB2Fu;
    ++field.cuts;
  }
  return field;
}

float cover(float d, float w, float fp) noexcept {
  const float half = fp / 2.0f;
  return std::max(0.0f, std::min(d + half, w) - std::max(d - half, -w)) / fp;
}

float rowCover(float c, float period, float w, float footprint) noexcept {
  const float fp = std::max(footprint, 0.35f);
  const float n = c / period;
  const float d = std::fabs(n - std::round(n)) * period;
  const float sharp = cover(d, w, fp);
  return sharp + sstep(0.4f * period, period, footprint) * (2.0f * w / period - sharp);
}

}  // namespace FieldPlots

WorldModel::FieldPlot WorldModel::fieldPlot(float x, float z) const {
  return plotIn(plotSpace(*this, x, z), land ? &*land : nullptr);
}

WorldModel::Look WorldModel::cropLook(float x, float z, float t, float footprint) const {
  using FieldPlots::cover;
  using FieldPlots::mixPair;
  const auto hex = [](std::uint32_t packed) { return Atmosphere::lin(packed); };
  const auto rows = [&](float c, float period, float w) {
    return FieldPlots::rowCover(c, period, w, footprint);
  };

  const PlotSpace space = plotSpace(*this, x, z);
  const FieldPlot plot = plotIn(space, land ? &*land : nullptr);
  const Float2 q = space.q;
  const std::uint32_t g = land ? mapCropSeed : seed;
  const float c23 = 0.5f + 0.5f * Noise::gradient(q.x / 23.0f, q.y / 23.0f, g + 12u);
  const float bright = (0.93f + 0.14f * static_cast<float>(plot.id >> 24) / 255.0f) * (0.96f + 0.08f * t);
  const float c = q.x * -plot.rows.y + q.y * plot.rows.x;
  const float fp = std::max(footprint, 0.35f);

  Float3 colour{};
  Float2 surface{};
  switch (plot.crop) {
    case Crop::pasture:
      colour = mix(hex(0x68A045), hex(0x84B655), c23);
      surface = {0.0f, 0.0f};
      break;
    case Crop::hay:
      colour = mix(hex(0xA6BE60), hex(0xB9C872), c23) * (1.0f - 0.1f * rows(c, 8.0f, 2.0f));
      surface = {0.08f, 0.0f};
      break;
    case Crop::wheat:
    case Crop::barley: {
      const bool wheat = plot.crop == Crop::wheat;
      colour = mix(hex(wheat ? 0xD6B95A : 0xCDBC7A), hex(wheat ? 0xE0C66C : 0xD8C88A), c23) *
               (1.0f - 0.05f * rows(c, 2.4f, 0.5f));
      // A pair of tramlines 0.9 m either side of every 24 m line.
      const float n = c / 24.0f;
      const float d24 = std::fabs(n - std::round(n)) * 24.0f;
      colour = mix(colour, hex(0x9C9050), 0.8f * cover(std::fabs(d24 - 0.9f), 0.25f, fp));
      surface = {0.18f, 0.0f};
      break;
    }
    case Crop::ploughed:
      colour = mix(hex(0x84654A), hex(0x987656), c23) * (1.0f - 0.14f * rows(c, 1.8f, 0.4f));
      surface = {0.5f, 0.0f};
      break;
    case Crop::greenCrop:
      colour =
          mix(mix(hex(0x7CAC4A), hex(0x8DBA55), c23), hex(0x8C7356), 0.3f * (1.0f - rows(c, 1.2f, 0.35f)));
      surface = {0.1f, 0.0f};
      break;
    case Crop::rapeseed:
      colour = mix(hex(0xE2CF44), hex(0xEAD95C), c23);
      surface = {0.12f, 0.0f};
      break;
    case Crop::vineyard:
      colour = mix(hex(0xA88B64), hex(0x5C7C35), rows(c, 2.6f, 0.5f));
      surface = {0.38f, 0.0f};
      break;
    case Crop::olives:
      colour = mix(hex(0xB2AE76), hex(0xBFB884), c23);
      surface = {0.3f, 0.0f};
      break;
    case Crop::sunflowers:
      colour =
          mix(mix(hex(0xD9A92E), hex(0xE4BC3E), c23), hex(0x6E7A34), 0.35f * (1.0f - rows(c, 1.4f, 0.45f)));
      surface = {0.2f, 0.0f};
      break;
    case Crop::lavender:
      colour = mix(hex(0x8C8A62), hex(0x7656B6), rows(c, 1.6f, 0.45f));
      surface = {0.3f, 0.0f};
      break;
    case Crop::wood: {
      // Close up the canopy breaks into clumps; far off it is one tone.
      const float c7 = 0.5f + 0.5f * Noise::gradient(q.x / 7.0f, q.y / 7.0f, g + 13u);
      colour = mix(hex(0x35602A), hex(0x4A7A37), c23 + (c7 - c23) * (1.0f - sstep(3.0f, 10.0f, footprint)));
      surface = {0.0f, 1.0f};
      break;
    }
  }
  colour = colour * bright;

  if (plot.crop != Crop::pasture && plot.crop != Crop::olives && plot.crop != Crop::wood) {
    const float a = cover(plot.edge, 3.0f, fp);
    colour = mix(colour, hex(0x86AE58), a);
    surface = mixPair(surface, {0.0f, 0.0f}, a);
  }
  if (plot.track) {
    const float ruts = cover(plot.edge, 1.7f, fp) - cover(plot.edge, 0.35f, fp);
    colour = mix(colour, hex(0xC0AA80), ruts);
    surface = mixPair(surface, {0.0f, -0.5f}, ruts);
    const float middle = cover(plot.edge, 0.35f, fp);
    colour = mix(colour, hex(0x8DB05C), middle);
    surface = mixPair(surface, {0.0f, 0.0f}, middle);
  } else if (plot.hedge && plot.crop != Crop::wood) {
    const float hw = 1.5f + 0.6f * Noise::gradient(q.x / 9.0f, q.y / 9.0f, g + 14u);
    const float a = cover(plot.edge, hw, fp);
    colour = mix(colour, mix(hex(0x3A6629), hex(0x4F7E36), c23), a);
    surface = mixPair(surface, {0.0f, 1.0f}, a);
  } else {
    const float a = 0.7f * cover(plot.edge, 0.6f, fp);
    colour = mix(colour, hex(0x92B566), a);
    surface = mixPair(surface, {0.0f, 0.0f}, a);
  }
  return {colour, surface};
}

}  // namespace rivok
