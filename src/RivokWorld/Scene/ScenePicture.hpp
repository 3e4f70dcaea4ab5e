#pragma once

// Ride photos: the photo taker the scene drives, the scene's view as a camera,
// a captured picture that can be written as JPEG, and the picture laid over it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

/// A picture laid over a photo, in a rectangle of the photo's pixels.
struct SceneOverlay {
  /// 8-bit RGBA, straight alpha, rows top first.
  struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels{};

    /// Both sides positive and exactly width × height × 4 bytes; a photo
    /// leaves any other picture out rather than read past its pixels.
    bool isDrawable() const noexcept {
      if (width <= 0 || height <= 0) return false;
      const auto w = static_cast<std::uint64_t>(width);
      const auto h = static_cast<std::uint64_t>(height);
      return pixels.size() == w * h * 4;  // below 2^64 for any two int sides
    }
  };

  Picture picture;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

/// A captured picture of the scene.
class ScenePicture {
 public:
  struct PixelSize {
    int width = 0;
    int height = 0;

    bool operator==(const PixelSize&) const = default;
  };

  virtual ~ScenePicture() = default;

  /// The size scaled so that the longer side is `longestSide`, never
  /// enlarged, each side rounded; zero when the picture has no size.
  virtual PixelSize pixelSize(double longestSide) const = 0;
  /// The picture filling an opaque canvas of pixelSize(longestSide), then the
  /// overlay's picture (when drawable) in its rectangle, as JPEG at quality
  /// 0.85; nothing when that size is zero.
  virtual std::optional<Data> jpeg(double longestSide, const std::optional<SceneOverlay>& overlay) const = 0;
  /// jpeg(longestSide, overlay) without an overlay. An implementation that
  /// overrides the other form brings this one in with `using ScenePicture::jpeg;`.
  std::optional<Data> jpeg(double longestSide) const { return jpeg(longestSide, std::nullopt); }

 protected:
  ScenePicture() = default;
  ScenePicture(const ScenePicture&) = default;
  ScenePicture& operator=(const ScenePicture&) = default;
};

/// The scene's view as a camera.
class SceneCamera {
 public:
  virtual ~SceneCamera() = default;

  /// Nothing while the view has no size or no window.
  virtual std::shared_ptr<ScenePicture> snapshot() = 0;

 protected:
  SceneCamera() = default;
  SceneCamera(const SceneCamera&) = default;
  SceneCamera& operator=(const SceneCamera&) = default;
};

/// The photo taker that the scene drives.
class SceneShots {
 public:
  virtual ~SceneShots() = default;

  /// The scene's view; it stays attached until the view attaches null, which
  /// it does before it goes away.
  virtual void attach(SceneCamera* camera) = 0;
  /// Every display frame: the uptime in seconds, and true while the frame's
  /// ride is running and the scene is ready.
  virtual void tick(double now, bool running) = 0;

 protected:
  SceneShots() = default;
  SceneShots(const SceneShots&) = default;
  SceneShots& operator=(const SceneShots&) = default;
};

}  // namespace rivok
