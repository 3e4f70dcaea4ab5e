#include "RivokSceneGL/MipChain.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "RivokScene/SceneMath.hpp"

namespace rivok::scene {
namespace {

const std::array<float, 256>& srgbToLinearTable() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i)
      t[static_cast<std::size_t>(i)] = linearFromSrgb(static_cast<float>(i) / 255.0f);
    return t;
  }();
  return table;
}

// sRGB encoding by search: byte b is chosen when the value lies between the
// linear values of (b − ½)/255 and (b + ½)/255, which is exactly rounding the
// encoded value, without a pow per channel.
const std::array<float, 255>& srgbThresholds() {
  static const std::array<float, 255> table = [] {
    std::array<float, 255> t{};
    for (int i = 0; i < 255; ++i) {
      t[static_cast<std::size_t>(i)] = linearFromSrgb((static_cast<float>(i) + 0.5f) / 255.0f);
    }
    return t;
  }();
  return table;
}

std::uint8_t srgbByteOf(float linear) {
  const auto& t = srgbThresholds();
  return static_cast<std::uint8_t>(std::upper_bound(t.begin(), t.end(), linear) - t.begin());
}

std::uint8_t toByte(float v) {
  const float c = std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f;
  return static_cast<std::uint8_t>(c);
}

// Reads and writes one texel as four linear floats.
struct TexelCodec {
  Texture::Format format;

  void read(const std::uint8_t* p, float out[4]) const {
    switch (format) {
      case Texture::Format::rgba8Srgb: {
        const auto& lut = srgbToLinearTable();
        for (int c = 0; c < 3; ++c) out[c] = lut[p[c]];
        out[3] = static_cast<float>(p[3]) / 255.0f;
        break;
      }
      case Texture::Format::rgba8Linear:
        for (int c = 0; c < 4; ++c) out[c] = static_cast<float>(p[c]) / 255.0f;
        break;
      case Texture::Format::rgba16Float:
        for (int c = 0; c < 4; ++c) {
          std::uint16_t h;
          std::memcpy(&h, p + 2 * c, 2);
          out[c] = halfToFloat(h);
        }
        break;
      case Texture::Format::rgba32Float:
        std::memcpy(out, p, 16);
        break;
    }
  }

  void write(const float in[4], std::uint8_t* p) const {
    switch (format) {
      case Texture::Format::rgba8Srgb:
        for (int c = 0; c < 3; ++c) p[c] = srgbByteOf(in[c]);
        p[3] = toByte(in[3]);
        break;
      case Texture::Format::rgba8Linear:
        for (int c = 0; c < 4; ++c) p[c] = toByte(in[c]);
        break;
      case Texture::Format::rgba16Float:
        for (int c = 0; c < 4; ++c) {
          const std::uint16_t h = floatToHalf(in[c]);
          std::memcpy(p + 2 * c, &h, 2);
        }
        break;
      case Texture::Format::rgba32Float:
        std::memcpy(p, in, 16);
        break;
    }
  }
};

}  // namespace

float halfToFloat(std::uint16_t h) {
  const std::uint32_t sign = static_cast<std::uint32_t>(h & 0x8000u) << 16;
  std::uint32_t exponent = (h >> 10) & 0x1Fu;
  std::uint32_t mantissa = h & 0x3FFu;
  std::uint32_t bits;
  if (exponent == 0) {
    if (mantissa == 0) {
      bits = sign;
    } else {  // subnormal: normalise
      int e = -1;
      do {
        ++e;
        mantissa <<= 1;
      } while ((mantissa & 0x400u) == 0);
      bits = sign | ((127u - 15u - static_cast<std::uint32_t>(e)) << 23) | ((mantissa & 0x3FFu) << 13);
    }
  } else if (exponent == 31) {
    bits = sign | 0x7F800000u | (mantissa << 13);
  } else {
    bits = sign | ((exponent + 127u - 15u) << 23) | (mantissa << 13);
  }
  return std::bit_cast<float>(bits);
}

std::uint16_t floatToHalf(float f) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(f);
  const std::uint16_t sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
  const std::uint32_t exponent = (bits >> 23) & 0xFFu;
  std::uint32_t mantissa = bits & 0x7FFFFFu;
  if (exponent == 255) return static_cast<std::uint16_t>(sign | 0x7C00u | (mantissa != 0 ? 0x200u : 0u));
  const int e = static_cast<int>(exponent) - 127 + 15;
  if (e >= 31) return static_cast<std::uint16_t>(sign | 0x7C00u);
  if (e <= 0) {
    if (e < -10) return sign;
    mantissa |= 0x800000u;
    const int shift = 14 - e;
    std::uint32_t half = mantissa >> shift;
    const std::uint32_t rest = mantissa & ((1u << shift) - 1u);
    const std::uint32_t midpoint = 1u << (shift - 1);
    if (rest > midpoint || (rest == midpoint && (half & 1u) != 0)) ++half;
    return static_cast<std::uint16_t>(sign | half);
  }
  std::uint32_t half = (static_cast<std::uint32_t>(e) << 10) | (mantissa >> 13);
  const std::uint32_t rest = mantissa & 0x1FFFu;
  if (rest > 0x1000u || (rest == 0x1000u && (half & 1u) != 0))
    ++half;  // may carry into the exponent: correct
  return static_cast<std::uint16_t>(sign | half);
}

std::vector<std::uint8_t> downsampleLevel(const Texture::Description& d, int width, int height,
                                          const std::vector<std::uint8_t>& source) {
  const int bpt = Texture::bytesPerTexel(d.format);
  const int w2 = std::max(1, width / 2), h2 = std::max(1, height / 2);
  const int slices = std::max(1, d.slices);
  const TexelCodec codec{d.format};
  const bool weightByAlpha = !d.premultiplied;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w2) * h2 * slices * bpt);
  const std::size_t sliceIn = static_cast<std::size_t>(width) * height * bpt;
  const std::size_t sliceOut = static_cast<std::size_t>(w2) * h2 * bpt;
  for (int s = 0; s < slices; ++s) {
    const std::uint8_t* in = source.data() + sliceIn * s;
    std::uint8_t* o = out.data() + sliceOut * s;
    for (int y = 0; y < h2; ++y) {
      for (int x = 0; x < w2; ++x) {
        // A side of odd length folds its last texel into the last box.
        const int x0 = x * 2, y0 = y * 2;
        const int x1 = std::min(width - 1, x0 + 1 + ((x == w2 - 1 && width > 1 && width % 2 == 1) ? 1 : 0));
        const int y1 =
            std::min(height - 1, y0 + 1 + ((y == h2 - 1 && height > 1 && height % 2 == 1) ? 1 : 0));
        float sum[4] = {0, 0, 0, 0};
        float alphaSum = 0;
        int count = 0;
        for (int yy = y0; yy <= y1; ++yy) {
          for (int xx = x0; xx <= x1; ++xx) {
            float t[4] = {0, 0, 0, 0};
            codec.read(in + (static_cast<std::size_t>(yy) * width + xx) * bpt, t);
            const float weight = weightByAlpha ? t[3] : 1.0f;
            for (int c = 0; c < 3; ++c) sum[c] += t[c] * weight;
            sum[3] += t[3];
            alphaSum += weight;
            ++count;
          }
        }
        float result[4];
        for (int c = 0; c < 3; ++c) {
          result[c] =
              weightByAlpha ? (alphaSum > 0 ? sum[c] / alphaSum : 0.0f) : sum[c] / static_cast<float>(count);
        }
        result[3] = sum[3] / static_cast<float>(count);
        codec.write(result, o + (static_cast<std::size_t>(y) * w2 + x) * bpt);
      }
    }
  }
  return out;
}

MipChain makeMipChain(const Texture::Description& d, std::vector<std::vector<std::uint8_t>> given) {
  MipChain chain;
  chain.levels = std::move(given);
  if (chain.levels.empty()) return chain;
  const int bpt = Texture::bytesPerTexel(d.format);
  const std::vector<std::uint8_t>& base = chain.levels[0];
  const TexelCodec codec{d.format};
  for (std::size_t i = 0; i + static_cast<std::size_t>(bpt) <= base.size();
       i += static_cast<std::size_t>(bpt)) {
    float t[4] = {0, 0, 0, 0};
    codec.read(base.data() + i, t);
    if (t[3] < 1.0f) {
      chain.hasAlpha = true;
      break;
    }
  }
  if (d.mipmaps == Texture::Mipmaps::none) {
    chain.levels.resize(1);
    return chain;
  }
  int w = d.width, h = d.height;
  for (std::size_t l = 1; l < chain.levels.size(); ++l) {
    w = std::max(1, w / 2);
    h = std::max(1, h / 2);
  }
  while (w > 1 || h > 1) {
    chain.levels.push_back(downsampleLevel(d, w, h, chain.levels.back()));
    w = std::max(1, w / 2);
    h = std::max(1, h / 2);
  }
  return chain;
}

}  // namespace rivok::scene
