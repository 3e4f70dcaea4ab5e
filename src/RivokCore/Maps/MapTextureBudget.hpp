#pragma once

// The sizes a map's pictures may have, and a running budget of the graphics
// memory the pictures a scene has taken in would use once decoded (four bytes
// a pixel). A stranger's map must not be able to ask for more than a device
// has, so every picture is admitted by its header before it is decoded.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "RivokCore/Maps/HeightGrid.hpp"
#include "RivokCore/Maps/JPEGHeader.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

/// A picture's width and height read from its first bytes.
struct PictureHeader {
  PictureHeader() = delete;

  /// How far into a file the JPEG marker walk looks for the frame.
  static constexpr std::size_t jpegScanBytes = JPEGHeader::scanBytes;

  /// The size of a PNG (by its header chunk) or a baseline or progressive
  /// JPEG (by its first frame marker), or nothing.
  static std::optional<PNGHeader::Size> size(ByteView bytes);
};

struct MapTextureBudget {
  static constexpr std::int64_t minSide = 16;
  /// Largest side of an ordinary texture, and greatest height of a sky
  /// picture that is wider than tall.
  static constexpr std::int64_t maxSide = 1024;
  static constexpr std::int64_t groundSide = 2048;
  static constexpr std::int64_t skyWidth = 2048;
  static constexpr std::int64_t pictureSide = 2048;

  std::int64_t limit = 0;  // most decoded bytes allowed
  std::int64_t used = 0;   // decoded bytes taken so far

  MapTextureBudget() = default;
  explicit MapTextureBudget(std::int64_t limit) : limit(limit) {}

  /// What is wrong with a texture of this size ("is 100×100 px: …"), or nothing.
  static std::optional<std::string> problem(std::int64_t width, std::int64_t height, bool ground,
                                            bool sky = false);
  /// What is wrong with a billboard picture of this size, or nothing.
  static std::optional<std::string> pictureProblem(std::int64_t width, std::int64_t height);

  /// Checks and counts a texture (a PNG; `name` relative to "textures/").
  /// Throws MapWadError and leaves the budget as it was on any refusal.
  PNGHeader::Size admit(ByteView bytes, std::string_view name, bool ground, bool sky = false);
  /// The same for a billboard picture (JPEG or PNG; `name` relative to "billboards/").
  PNGHeader::Size admitPicture(ByteView bytes, std::string_view name);

  /// Gives back a picture's bytes; `used` never goes below 0.
  void release(std::int64_t side);
  void release(std::int64_t width, std::int64_t height);

  /// side × side × 4 (saturating).
  static std::int64_t bytes(std::int64_t side);

  bool operator==(const MapTextureBudget&) const = default;
};

}  // namespace rivok
