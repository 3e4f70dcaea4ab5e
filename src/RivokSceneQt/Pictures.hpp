#pragma once

// Pictures drawn in code and decoded from files, on QImage and QPainter.
//
// Pictures are RGBA8888 premultiplied, rows top first (y down), so they map
// onto scene textures without a flip. Drawing text needs a QGuiApplication;
// the faces are pinned to the DejaVu files so that text widths do not follow
// whatever fontconfig would pick on the machine.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

class QFont;
class QImage;
class QPainter;

namespace rivok::scene {

class Texture;

class PictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The largest side a drawn picture may have, in pixels.
inline constexpr int maxPictureSide = 16384;

/// A picture of (width × scale) × (height × scale) pixels, rounded; `draw`
/// paints in points (the painter is scaled). Opaque pictures start opaque
/// black, others fully transparent. Throws PictureError for an empty or
/// oversized picture or a non-finite scale.
QImage renderPicture(double width, double height, double scale, bool opaque,
                     const std::function<void(QPainter&)>& draw);

/// The pinned face (DejaVu Sans, or its bold) at `pixelSize`. The face files
/// are loaded once and checked; throws PictureError when they are missing or
/// are not the face asked for.
QFont pictureFont(double pixelSize, bool bold = false);

/// A separable Gaussian blur of the picture's alpha, returned as a
/// premultiplied picture of `colour` (RGBA, straight) with that alpha, the
/// same size as `mask`: the glow behind a shape. `radius` is the Gaussian's
/// 3σ in pixels; 0 gives the mask's alpha unchanged.
QImage blurredGlow(const QImage& mask, double radius, std::uint32_t rgbaColour);

struct DecodeLimits {
  /// Pictures whose width or height is above this are refused before they
  /// are decoded.
  int maxSide = 4096;
  /// When positive, pictures are decoded scaled so that neither side is
  /// above it (aspect kept, never enlarged).
  int fitSide = 0;
};

/// Decodes PNG or JPEG bytes into a premultiplied RGBA8888 picture. The size
/// is read from the header first; throws PictureError for bytes that are not
/// a picture or a picture past the limit.
QImage decodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});

/// JPEG at quality 85 (opaque; alpha is dropped onto black).
std::vector<std::uint8_t> encodeJpeg(const QImage& picture);
/// PNG, lossless.
std::vector<std::uint8_t> encodePng(const QImage& picture);

/// A scene texture of the picture: sRGB, premultiplied, the top row at
/// v = 0, mips made by the renderer.
std::shared_ptr<Texture> textureFromPicture(const QImage& picture);

}  // namespace rivok::scene
