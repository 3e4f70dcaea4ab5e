#pragma once

// Pictures for materials and particles. A texture holds its pixels on the CPU
// until the renderer uploads them; replacing them (a lamp texture rewritten
// every frame) moves the version on, so the renderer uploads again. Textures
// are shared between materials and guard themselves.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace rivok::scene {

class TextureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Texture {
 public:
  enum class Format : std::uint8_t {
    rgba8Srgb,    // 4 bytes a texel, colour pictures
    rgba8Linear,  // 4 bytes a texel, data and normal maps
    rgba16Float,  // 8 bytes a texel (IEEE half floats)
    rgba32Float,  // 16 bytes a texel
  };
  /// How the mip levels come about: the renderer makes them from level 0, the
  /// texture holds some levels (the rest are made from the last one given),
  /// or there are none.
  enum class Mipmaps : std::uint8_t { generated, given, none };

  static constexpr int maxSlices = 24;

  struct Description {
    int width = 1;
    int height = 1;
    /// 1 for a plain 2D texture; up to maxSlices for an array texture.
    int slices = 1;
    bool isArray = false;
    Format format = Format::rgba8Srgb;
    Mipmaps mipmaps = Mipmaps::generated;
    /// Colour already multiplied by alpha (decoded pictures are).
    bool premultiplied = true;
  };

  /// `levels[l]` holds mip level l of every slice, slice after slice, rows top
  /// first (texture coordinate v = 0 is the top row). With `Mipmaps::generated`
  /// or `none` exactly one level is given; with `given` at least one, each half
  /// the size of the one before (at least 1). Throws TextureError for sizes or
  /// byte counts that do not match.
  static std::shared_ptr<Texture> make(const Description& description,
                                       std::vector<std::vector<std::uint8_t>> levels);
  /// One RGBA8 sRGB picture.
  static std::shared_ptr<Texture> rgba8(int width, int height, std::vector<std::uint8_t> pixels,
                                        bool srgb = true, Mipmaps mipmaps = Mipmaps::generated);

  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  const Description& description() const { return description_; }
  int width() const { return description_.width; }
  int height() const { return description_.height; }
  static int bytesPerTexel(Format format);
  /// Bytes of the levels held, plus the levels the renderer will make.
  std::size_t byteSize() const;
  /// Number of levels once complete (1 without mipmaps).
  int levelCount() const;

  /// A copy of the given levels.
  std::vector<std::vector<std::uint8_t>> levels() const;
  /// Replaces level 0 of one slice (whole rows), keeping the size and
  /// format; further given levels are dropped and made again. Throws
  /// TextureError for a wrong byte count or slice.
  void replace(std::vector<std::uint8_t> pixels, int slice = 0);
  /// Grows by one with each replace.
  std::uint64_t version() const;

  std::string name() const;
  void setName(std::string name);

 private:
  Texture(Description description, std::vector<std::vector<std::uint8_t>> levels);

  const Description description_;
  mutable std::mutex mutex_;
  std::vector<std::vector<std::uint8_t>> levels_;
  std::uint64_t version_ = 0;
  std::string name_;
};

}  // namespace rivok::scene
