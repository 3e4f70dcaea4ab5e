#include "RivokScene/Texture.hpp"

#include <algorithm>
#include <utility>

#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok::scene {

namespace {

int levelSide(int side, int level) {
  return std::max(1, side >> level);
}

std::size_t levelBytes(const Texture::Description& d, int level) {
  return static_cast<std::size_t>(levelSide(d.width, level)) *
         static_cast<std::size_t>(levelSide(d.height, level)) * static_cast<std::size_t>(d.slices) *
         static_cast<std::size_t>(Texture::bytesPerTexel(d.format));
}

int fullLevelCount(const Texture::Description& d) {
  int levels = 1;
  while ((d.width >> levels) > 0 || (d.height >> levels) > 0) ++levels;
  return levels;
}

}  // namespace

int Texture::bytesPerTexel(Format format) {
  switch (format) {
    case Format::rgba8Srgb:
    case Format::rgba8Linear:
      return 4;
    case Format::rgba16Float:
      return 8;
    case Format::rgba32Float:
      return 16;
  }
  return 4;
}

Texture::Texture(Description description, std::vector<std::vector<std::uint8_t>> levels)
    : description_(description), levels_(std::move(levels)) {}

std::shared_ptr<Texture> Texture::make(const Description& d, std::vector<std::vector<std::uint8_t>> levels) {
  // Pictures above 16384 texels a side exceed what any renderer here can hold.
  constexpr int maxSide = 16384;
  if (d.width < 1 || d.height < 1 || d.width > maxSide || d.height > maxSide) {
    throw TextureError("a texture of " + formatInteger(d.width) + " × " + formatInteger(d.height) +
                       " texels (1 to 16384 a side allowed)");
  }
  if (d.slices < 1 || d.slices > maxSlices || (!d.isArray && d.slices != 1)) {
    throw TextureError("a texture of " + formatInteger(d.slices) +
                       " slices (1 to 24, and 1 unless an array)");
  }
  if (levels.empty()) throw TextureError("a texture without pixels");
  if (d.mipmaps != Mipmaps::given && levels.size() != 1) {
    throw TextureError("only given mipmaps come as more than one level");
  }
  if (static_cast<int>(levels.size()) > fullLevelCount(d)) {
    throw TextureError("more mip levels than the size allows");
  }
  for (std::size_t l = 0; l < levels.size(); ++l) {
    const std::size_t expected = levelBytes(d, static_cast<int>(l));
    if (levels[l].size() != expected) {
      throw TextureError("mip level " + formatInteger(l) + " holds " + formatInteger(levels[l].size()) +
                         " bytes, not " + formatInteger(expected));
    }
  }
  return std::shared_ptr<Texture>(new Texture(d, std::move(levels)));
}

std::shared_ptr<Texture> Texture::rgba8(int width, int height, std::vector<std::uint8_t> pixels, bool srgb,
                                        Mipmaps mipmaps) {
  Description d;
  d.width = width;
  d.height = height;
  d.format = srgb ? Format::rgba8Srgb : Format::rgba8Linear;
  d.mipmaps = mipmaps == Mipmaps::given ? Mipmaps::generated : mipmaps;
  std::vector<std::vector<std::uint8_t>> levels;
  levels.push_back(std::move(pixels));
  return make(d, std::move(levels));
}

int Texture::levelCount() const {
  return description_.mipmaps == Mipmaps::none ? 1 : fullLevelCount(description_);
}

std::size_t Texture::byteSize() const {
  std::size_t total = 0;
  for (int l = 0; l < levelCount(); ++l) total += levelBytes(description_, l);
  return total;
}

std::vector<std::vector<std::uint8_t>> Texture::levels() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return levels_;
}

void Texture::replace(std::vector<std::uint8_t> pixels, int slice) {
  if (slice < 0 || slice >= description_.slices) {
    throw TextureError("no slice " + formatInteger(slice) + " in a texture of " +
                       formatInteger(description_.slices));
  }
  const std::size_t sliceBytes = levelBytes(description_, 0) / static_cast<std::size_t>(description_.slices);
  if (pixels.size() != sliceBytes) {
    throw TextureError("a slice takes " + formatInteger(sliceBytes) + " bytes, not " +
                       formatInteger(pixels.size()));
  }
  std::lock_guard<std::mutex> guard(mutex_);
  std::copy(pixels.begin(), pixels.end(),
            levels_[0].begin() + static_cast<std::ptrdiff_t>(sliceBytes * static_cast<std::size_t>(slice)));
  // Given smaller levels no longer match level 0; the renderer makes them anew.
  levels_.resize(1);
  ++version_;
}

std::uint64_t Texture::version() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return version_;
}

std::string Texture::name() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return name_;
}

void Texture::setName(std::string name) {
  std::lock_guard<std::mutex> guard(mutex_);
  name_ = std::move(name);
}

}  // namespace rivok::scene
