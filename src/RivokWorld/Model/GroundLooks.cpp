// The colour and surface pair of a ground point, per terrain vertex: the
// biome looks blended by weight, then city ground, lake and sea shores,
// river banks, the theme's tint, the verge and the road shoulder.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

#include "RivokCore/Vocabulary/Atmosphere.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"
#include "RivokWorld/Model/FieldPlots.hpp"
#include "RivokWorld/Model/WorldModel.hpp"
#include "RivokWorld/Noise/Noise.hpp"

namespace rivok {

namespace {

using FieldPlots::mixPair;

Float3 groundHex(std::uint32_t packed) {
  return Atmosphere::lin(packed);
}

// Built once, on first use; a function-local static is safe when several
// terrain builders reach it together.
const std::array<Float3, 6>& desertBands() {
  static const std::array<Float3, 6> bands = {groundHex(0xF0C987), groundHex(0xE39A5A), groundHex(0xC9693C),
                                              groundHex(0xB4523A), groundHex(0xE7B27C), groundHex(0xD27A48)};
  return bands;
}

// The band of a banded rock face; the low 15 bits keep negative heights on
// the same cycle of six.
Float3 desertBand(float at) {
  const std::int32_t n = saturatingCast<std::int32_t>(std::floor(at));
  return desertBands()[static_cast<std::size_t>((n & 0x7FFF) % 6)];
}

float groundNoise01(float x, float z, std::uint32_t seed) {
  return 0.5f + 0.5f * Noise::gradient(x, z, seed);
}

float luminance(Float3 c) {
  return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z;
}

Float2 vergeSurface(Biome b, bool aboveSnowline) {
  switch (b) {
    case Biome::coast:
      return {0.6f, -0.5f};
    case Biome::desert:
      return {0.8f, -0.5f};
    case Biome::alpine:
      return aboveSnowline ? Float2{-1.0f, 0.0f} : Float2{0.0f, -0.5f};
    case Biome::snow:
      return {-1.0f, 0.0f};
    case Biome::city:
    case Biome::grid:
      return {0.5f, -1.0f};
    case Biome::mars:
      return {-0.5f, -0.5f};
    case Biome::village:
    case Biome::forest:
      break;
  }
  return {0.0f, -0.5f};
}

}  // namespace

Float3 mix3(Float3 a, Float3 b, float t) {
  return mix(a, b, t);
}

Float3 WorldModel::vergeColor(Biome biome, bool aboveSnowline) {
  switch (biome) {
    case Biome::coast:
      return groundHex(0xE2D2A8);
    case Biome::desert:
      return groundHex(0xD9B07A);
    case Biome::alpine:
      return groundHex(aboveSnowline ? 0xF0F4F8 : 0x9E9584);
    case Biome::snow:
      return groundHex(0xF4F8FC);
    case Biome::city:
      return groundHex(0xB8B4AE);
    case Biome::grid:
      return groundHex(0x1A0A30);
    case Biome::mars:
      return groundHex(0x9A5A3A);
    case Biome::village:
    case Biome::forest:
      break;
  }
  return groundHex(0x9E9584);
}

WorldModel::Look WorldModel::biomeLook(Biome biome, const Ground& g, float x, float z, float slope,
                                       float footprint) const {
  const float t = groundNoise01(x / 37.0f, z / 37.0f, seed + 901u);
  const float e = g.h - waterLevel.value_or(-10000.0f);
  switch (biome) {
    case Biome::coast: {
      const Float2 sand{1.0f, 0.0f};
      if (e < -1.5f) return {groundHex(0x2A9AA8), sand};
      if (e < 0.5f) return {groundHex(0xF4F1E6), sand};
      if (e < 1.2f) return {groundHex(0xD8BE8A), sand};
      if (e < 2.0f * t + 4.5f) return {groundHex(0xF2DDA8), sand};
      if (slope > 0.45f) return {mix(groundHex(0xB49A7A), groundHex(0x8E7A62), t), {0.5f, 0.0f}};
      // Grass dries towards the sea.
      const float k = sstep(0.05f, 0.5f, g.sea);
      return {mix(mix(groundHex(0x78B852), groundHex(0xA9C062), t), groundHex(0xD9CC8E), 0.7f * k),
              {0.9f * k, 0.0f}};
    }
    case Biome::village: {
      if (e < 1.2f) return {groundHex(0xBFAE82), {0.5f, 0.0f}};
      if (slope > 0.55f) return {groundHex(0x8E8A7C), {0.5f, 0.0f}};
      Look look = cropLook(x, z, t, footprint);
      if (land) {
        if (const auto hit = land->village({x, z})) {
          // Village greens replace the fields, fading out at the rim and along the roads.
          const float k = (1.0f - sstep(0.8f, 1.0f, hit->t)) * (1.0f - sstep(38.0f, 60.0f, g.roadDist));
          look.colour = mix(look.colour, mix(groundHex(0x68A045), groundHex(0x84B655), t), k);
          look.surface = {look.surface.x * (1.0f - k), look.surface.y * (1.0f - k)};
        }
      }
      return look;
    }
    case Biome::forest:
      if (e < 1.2f) return {groundHex(0x9C9070), {0.5f, 0.0f}};
      if (slope > 0.55f) return {groundHex(0x6E6A5E), {0.5f, 0.0f}};
      return {mix(groundHex(0x2F6531), groundHex(0x4D8A3E), t), {0.0f, 1.0f}};
    case Biome::desert:
      if (slope > 0.32f) return {desertBand(0.6f * t + g.h / 9.0f), {0.5f, 0.0f}};
      return {mix(groundHex(0xE8B36A), groundHex(0xDB9A56), t), {0.85f, 0.0f}};
    case Biome::alpine:
      if (snowline + 60.0f * (t - 0.5f) < g.h && slope < 0.62f) return {groundHex(0xF2F6FA), {-1.0f, 0.0f}};
      if (slope > 0.5f) return {mix(groundHex(0x7E7A76), groundHex(0x5E5A58), t), {0.5f, 0.0f}};
      if (e >= 1.2f) return {mix(groundHex(0x6FA548), groundHex(0x9DC15E), t), {0.0f, 0.0f}};
      return {groundHex(0x8A9070), {0.5f, 0.0f}};
    case Biome::snow:
      if (slope > 0.58f) return {mix(groundHex(0x5D5F66), groundHex(0x40424A), t), {0.5f, 0.0f}};
      return {mix(groundHex(0xF4F8FC), groundHex(0xD6E4F4), 0.7f * t), {-1.0f, 0.0f}};
    case Biome::city: {
      const std::uint32_t a = Noise::hash(saturatingCast<std::int32_t>(std::floor(x / 60.0f)),
                                          saturatingCast<std::int32_t>(std::floor(z / 60.0f)), seed + 5u) %
                              10u;
      if (a <= 1) return {mix(groundHex(0x5FA04C), groundHex(0x76B35C), t), {0.0f, 0.0f}};  // a park block
      if (a <= 3) return {groundHex(0xB3AA9C), {0.5f, -1.0f}};
      return {mix(groundHex(0x6E7078), groundHex(0x8D8F96), t), {0.5f, -1.0f}};
    }
    case Biome::grid:
      return {groundHex(0x12061F), {0.5f, -1.0f}};
    case Biome::mars: {
      if (slope > 0.4f) return {mix(groundHex(0x5A3426), groundHex(0x7A4A34), t), {0.5f, 0.0f}};
      const float m = 0.5f + 0.5f * Noise::fbm(x / 60.0f, z / 60.0f, seed + 71u, 2);
      return {mix(mix(groundHex(0x9E4E2A), groundHex(0xB8623A), t),
                  mix(groundHex(0xD08A5A), groundHex(0xC47A48), t), 0.7f * m),
              {0.5f, 0.0f}};
    }
  }
  return {};
}

WorldModel::Look WorldModel::groundLook(const Ground& g, float x, float z, float slope,
                                        float footprint) const {
  const Float2 p{x, z};
  const float h = g.h;

  // 1. The biomes that show, blended by weight.
  Float3 colour{};
  Float2 surface{};
  for (int i = 0; i <= static_cast<int>(Biome::mars); ++i) {
    const float weight = g.weights[static_cast<std::size_t>(i)];
    if (!(weight > 0.015f)) continue;
    const Look look = biomeLook(static_cast<Biome>(i), g, x, z, slope, footprint);
    colour = colour + look.colour * weight;
    surface = {surface.x + weight * look.surface.x, surface.y + weight * look.surface.y};
  }
  float total = 0;
  for (const float weight : g.weights) total += weight;
  if (total > 0) {
    colour = {colour.x / total, colour.y / total, colour.z / total};
    surface = {surface.x / total, surface.y / total};
  }

  // Several later steps share this noise; it is drawn only when one needs it.
  std::optional<float> tCache;
  const auto t = [&] {
    if (!tCache) tCache = groundNoise01(x / 37.0f, z / 37.0f, seed + 901u);
    return *tCache;
  };

  if (city) {
    // 2. City ground: streets, green space, gardens, pavement, muddy edges.
    if (g.roadDist > 5) {
      const float u23 = groundNoise01(x / 23.0f, z / 23.0f, seed + 311u);
      const auto street = city->streets.nearest(p, 14.0f);
      const auto streetWithin = [&](float margin) {
        return street && street->dist < street->halfWidth + margin;
      };
      const bool inIsland = city->islands.contains(p);
      const bool inParkland = city->parkland.contains(p);
      if (streetWithin(0.0f)) {
        colour = mix(groundHex(0x44464C), groundHex(0x4E5057), u23);
        surface = {0.5f, -1.0f};
      } else if (city->greens.contains(p) || inIsland || inParkland) {
        colour = mix(groundHex(0x5B9C47), groundHex(0x79B85B), u23);
        surface = {0.0f, 0.0f};
        if (inParkland) {
          const float u61 = groundNoise01(x / 61.0f, z / 61.0f, seed + 523u);
          colour = mix(groundHex(0x6C9845), groundHex(0x9A9A5A), 0.7f * u23 + 0.3f * u61);
          surface = {0.08f + 0.1f * u61, 0.0f};
          if (u61 > 0.62f) {
            // Worn patches.
            const float k = std::min(4.0f * (u61 - 0.62f), 0.75f);
            colour = mix(colour, groundHex(0x8A6238), k);
            surface = {surface.x + (0.3f - surface.x) * k, 0.6f * k};
          }
        }
      } else if (!streetWithin(2.6f) && city->houseGround.contains(p) && !city->paved.contains(p) &&
                 city->gardens.contains(p)) {
        const float u7 = groundNoise01(x / 7.0f, z / 7.0f, seed + 977u);
        colour = mix(groundHex(0x4E8A3C), groundHex(0x7DB45A), 0.6f * u23 + 0.4f * u7);
        surface = {0.0f, 0.0f};
        if (u7 > 0.78f) {
          colour = mix(colour, groundHex(0x8E8478), 0.7f);
          surface = {0.35f, -0.7f};
        }
      } else {
        colour = mix(groundHex(0x9A968E), groundHex(0xB3AFA6), u23);
        surface = {0.5f, -1.0f};
        if (streetWithin(0.6f)) colour = mix(colour, groundHex(0xC8C4BA), 0.5f);  // the kerb
      }
      const bool muddy = inIsland ? city->islands.signedDistance(p, 6.0f) > -2.5f
                                  : !lakes.isEmpty() && lakes.signedDistance(p, 10.0f) < 4.0f;
      if (muddy) {
        colour = mix(colour, groundHex(0x6A5F52), 0.8f);
        surface = mixPair(surface, {0.5f, 0.0f}, 0.8f);
      }
    }
  } else if (!lakeBanks.empty() && g.roadDist > 5 && !lakes.isEmpty()) {
    // 3. Lake shores in the lakes' own colours.
    const std::size_t count = std::min(lakes.polys.size(), lakeBanks.size());
    for (std::size_t j = 0; j < count; ++j) {
      const auto& shore = lakeBanks[j].shore;
      if (!shore || !lakes.polys[j].inBounds(p, 12.0f)) continue;
      const float sd = lakes.polys[j].signedDistance(p);
      if (!(sd < 12.0f)) continue;
      const float f = 1.0f - sstep(2.0f, 12.0f, sd);
      colour = mix(colour, *shore, f);
      surface = mixPair(surface, {0.5f, 0.0f}, f);
    }
  }

  // 4. Sea shores of height-map worlds.
  if (land && land->grid && !land->coasts.empty() && waterLevel && g.roadDist > 8) {
    const float e = h - *waterLevel;
    if (e < 0.25f && g.sea > 0.001f) {
      if (e >= -0.2f) {
        colour = groundHex(0xF1EEE2);  // surf
      } else {
        const float r = e > -9.0f ? land->reef(p, -fields.sample(p).shore) : 0.0f;
        colour = seaColor(-e, r);
      }
      surface = {1.0f, 0.0f};
    } else if (g.sea > 0.8f) {
      // An islet or a rock out at sea.
      const TerrainWorld::Islet* islet = nullptr;
      if (e < 0.9f) {
        colour = groundHex(0x5C574E);
        surface = {0.5f, 0.0f};
      } else if (slope > 0.3f || e < 2.0f) {
        colour = g.weights[3] > 0.4f ? desertBand(h / 7.0f + 0.6f * t()) * 0.85f
                                     : mix(groundHex(0x8D8474), groundHex(0x6C645A), t());
        surface = {0.5f, 0.0f};
      } else if ((islet = land->islet(p)) && islet->wooded) {
        colour = mix(groundHex(0x4E7F3A), groundHex(0x6E9A48), t());
        surface = {0.0f, 1.0f};
      } else {
        colour = mix(groundHex(0x9BA25F), groundHex(0xB8AB7A), t());
        surface = {0.15f, 0.0f};
      }
    } else if (slope < 0.4f) {
      const float top = 1.3f * t() + 2.7f;
      const float mg = g.weights[8] + g.weights[7];
      if (e < top && mg < 0.5f) {
        // A beach, fading into the ground above it; none on Mars or the grid.
        const Float3 sand = mix(groundHex(0xC6AC7C), mix(groundHex(0xF3E2B6), groundHex(0xEBD6A2), t()),
                                sstep(0.35f, 1.0f, e));
        const float k = std::max(sstep(top - 0.9f, top, e), 2.0f * mg);
        colour = mix(sand, colour, k);
        surface = mixPair({1.0f, 0.0f}, surface, k);
      }
    }
  }

  // 5. River banks.
  const float hw = route.riverHalfWidth;
  if (hw > 0) {
    const float f = 1.0f - sstep(hw - 3.0f, hw + 1.0f, riverDist(p));
    colour = mix(colour, groundHex(0x6A5F52), f);
    surface = mixPair(surface, {0.5f, 0.0f}, f);
  }

  // 6. The theme's tint.
  float verge = 0;
  if (groundTextured && !blocks) {
    // The texture carries the detail; keep only the brightness.
    const float k = std::min(4.0f * luminance(colour), 1.0f) * 0.56f + 0.72f;
    colour = groundTint.value_or(Float3{1.0f, 1.0f, 1.0f}) * k;
  } else {
    if (groundTint) {
      const float k = std::min(luminance(colour) / 0.2f, 1.5f) * 0.8f + 0.6f;
      colour = mix(colour, *groundTint * k, 0.8f);
    }
    verge = groundTextured ? 0.0f : 1.0f - sstep(6.2f, 8.2f, g.roadDist);
  }

  // 7. The verge.
  const Biome b = dominant(g.weights);
  const bool aboveSnowline = h > snowline;
  const Float2 vs = vergeSurface(b, aboveSnowline);
  if (verge > 0) {
    colour = mix(colour, vergeColor(b, aboveSnowline), verge);
    surface = mixPair(surface, vs, verge);
  }

  // 8. The road shoulder, in the colour of the road's surface there.
  const float w = 1.0f - sstep(4.2f, 5.6f, g.roadDist);
  if (w > 0) {
    const Float3 shoulder = roadTint ? *roadTint : roadColor(roadSurface(p, h), b);
    colour = mix(colour, shoulder, w);
    if (!groundTextured) surface = mixPair(surface, vs, w);
  }
  return {colour, surface};
}

Float3 WorldModel::groundColor(const Ground& g, float x, float z, float slope, float footprint) const {
  return groundLook(g, x, z, slope, footprint).colour;
}

}  // namespace rivok
