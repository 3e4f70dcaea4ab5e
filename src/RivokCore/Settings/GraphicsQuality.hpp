#pragma once

// The graphics level of the 3D ride scene, with the texts the settings show
// for it, and the one recommendation per process of the level this computer's
// graphics device can draw at a steady frame rate.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

/// From the richest level to the lightest. `balanced` is stored as
/// "batterySaver".
enum class GraphicsQuality { ultra, spectacular, balanced, smooth };

template <>
struct EnumTraits<GraphicsQuality> {
  static constexpr auto table = std::to_array<EnumEntry<GraphicsQuality>>({
      {GraphicsQuality::ultra, "ultra"},
      {GraphicsQuality::spectacular, "spectacular"},
      {GraphicsQuality::balanced, "batterySaver"},
      {GraphicsQuality::smooth, "smooth"},
  });
};
static_assert(enumTableIsValid<GraphicsQuality>());

constexpr std::string_view id(GraphicsQuality quality) {
  return rawValue(quality);
}
/// "Ultra", "Detailed", "Moderate", "Basic", looked up.
std::string title(GraphicsQuality quality);
/// What the level draws, looked up (shown after the title and a colon).
std::string facts(GraphicsQuality quality);
/// The next lighter level; the lightest stays itself.
GraphicsQuality lower(GraphicsQuality quality);

/// What the recommendation knows of the graphics device. On Linux the device
/// is the OpenGL renderer the scene opens; its families say how capable it is
/// (family 9 being the richest).
struct GraphicsDevice {
  std::string name;
  bool family7 = false;
  bool family8 = false;
  bool family9 = false;
  bool lowPower = false;
  bool operator==(const GraphicsDevice&) const = default;
};

/// A device from an OpenGL renderer's name (GL_RENDERER): a software
/// rasteriser (llvmpipe, softpipe, swrast) is a low-power device of no
/// family; any hardware renderer is taken as capable of every family, and the
/// scene's frame governor lowers what it cannot hold.
GraphicsDevice graphicsDeviceFromRenderer(std::string_view renderer);

/// The level for a device (none: no device) and the physical memory.
GraphicsQuality recommendGraphics(const std::optional<GraphicsDevice>& device, std::uint64_t physicalMemory);
/// The top level is offered only on a device of family 9.
bool isUltraCapable(const std::optional<GraphicsDevice>& device);
/// "this computer", followed by " (" and the device's name without " GPU"
/// and ")" when there is a device.
std::string graphicsDeviceDescription(const std::optional<GraphicsDevice>& device);
/// Why `recommended` was chosen, looked up.
std::string graphicsRecommendationReason(GraphicsQuality recommended);

/// The process's recommendation: the device is probed once, on first use of
/// any of these, and the results stay fixed for the process.
struct GraphicsRecommendation {
  using Probe = std::function<std::optional<GraphicsDevice>()>;

  /// The probe the recommendation will use; takes effect only before the
  /// first use. Until the scene layer installs its own, no device is found.
  static void setProbe(Probe probe);

  static GraphicsQuality recommended();
  static bool ultraCapable();
  /// Every level when ultra-capable, otherwise all but ultra; in order.
  static std::vector<GraphicsQuality> offered();
  static std::string deviceDescription();
  static std::string recommendationReason();
};

}  // namespace rivok
