#include "RivokCore/Maps/MapTextureBudget.hpp"

#include <algorithm>
#include <limits>

#include "RivokCore/Maps/JPEGHeader.hpp"
#include "RivokCore/Maps/MapWad.hpp"
#include "RivokPlatform/Text/GroupedInteger.hpp"
#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok {

namespace {

constexpr std::int64_t kMiB = 1'048'576;

bool isPowerOfTwo(std::int64_t n) {
  return n > 0 && (n & (n - 1)) == 0;
}

// width × height × 4, held at the largest value rather than overflowing.
std::int64_t decodedBytes(std::int64_t width, std::int64_t height) {
  std::int64_t product = 0;
  if (__builtin_mul_overflow(width, height, &product) || __builtin_mul_overflow(product, 4, &product)) {
    return (width < 0) != (height < 0) ? std::numeric_limits<std::int64_t>::min()
                                       : std::numeric_limits<std::int64_t>::max();
  }
  return product;
}

std::string sizeText(std::int64_t width, std::int64_t height) {
  return "is " + formatInteger(width) + "\u00D7" + formatInteger(height) + " px: ";
}

}  // namespace

std::optional<PNGHeader::Size> PictureHeader::size(ByteView bytes) {
  if (auto png = PNGHeader::size(bytes)) return png;
  // Billboards take any frame kind; the walk looks at a marker only while ten
  // bytes remain, and takes D8 as standing alone.
  return JPEGHeader::walk(bytes, {.lookahead = 10, .lastBare = 0xD8, .anyFrame = true});
}

std::optional<std::string> MapTextureBudget::problem(std::int64_t width, std::int64_t height, bool ground,
                                                     bool sky) {
  if (sky && width != height) {
    if (isPowerOfTwo(width) && isPowerOfTwo(height) && height >= minSide && height <= maxSide &&
        width <= skyWidth && height < width) {
      return std::nullopt;
    }
    return sizeText(width, height) +
           "a sky picture has power-of-two sides, 16\u20131024 px tall and as wide or wider, up to 2048 px";
  }
  const std::int64_t largest = ground || sky ? groundSide : maxSide;
  if (width == height && width >= minSide && isPowerOfTwo(width) && width <= largest) return std::nullopt;
  return sizeText(width, height) + "textures are square, with power-of-two sides from 16 to " +
         formatInteger(largest) + " px";
}

std::optional<std::string> MapTextureBudget::pictureProblem(std::int64_t width, std::int64_t height) {
  if (width >= minSide && width <= pictureSide && height >= minSide && height <= pictureSide)
    return std::nullopt;
  return sizeText(width, height) + "a billboard's picture is 16\u20132048 px each way";
}

namespace {

// The shared last step of both admits: count the bytes or refuse, leaving
// `used` alone on a refusal.
void takeBytes(MapTextureBudget& budget, PNGHeader::Size size, const std::string& path,
               std::string_view what) {
  const std::int64_t needed = budget.used + decodedBytes(size.width, size.height);
  if (needed <= budget.limit) {
    budget.used = needed;
    return;
  }
  throw MapWadError(path + " would take the map's " + std::string(what) + " to " +
                    formatGroupedInteger(needed / kMiB) + " MB decoded; at most " +
                    formatGroupedInteger(budget.limit / kMiB) + " MB");
}

}  // namespace

PNGHeader::Size MapTextureBudget::admit(ByteView bytes, std::string_view name, bool ground, bool sky) {
  const std::string path = "textures/" + std::string(name);
  const auto size = PNGHeader::size(bytes);
  if (!size) throw MapWadError(path + " isn't a PNG");
  if (auto wrong = problem(size->width, size->height, ground, sky)) throw MapWadError(path + " " + *wrong);
  takeBytes(*this, *size, path, "textures");
  return *size;
}

PNGHeader::Size MapTextureBudget::admitPicture(ByteView bytes, std::string_view name) {
  const std::string path = "billboards/" + std::string(name);
  const auto size = PictureHeader::size(bytes);
  if (!size) throw MapWadError(path + " isn't a JPEG or a PNG");
  if (auto wrong = pictureProblem(size->width, size->height)) throw MapWadError(path + " " + *wrong);
  takeBytes(*this, *size, path, "pictures");
  return *size;
}

void MapTextureBudget::release(std::int64_t side) {
  release(side, side);
}

void MapTextureBudget::release(std::int64_t width, std::int64_t height) {
  const std::int64_t freed = decodedBytes(width, height);
  std::int64_t left = 0;
  if (__builtin_sub_overflow(used, freed, &left))
    left = freed > 0 ? 0 : std::numeric_limits<std::int64_t>::max();
  used = std::max<std::int64_t>(left, 0);
}

std::int64_t MapTextureBudget::bytes(std::int64_t side) {
  return decodedBytes(side, side);
}

}  // namespace rivok
