#include "RivokCore/Settings/GraphicsQuality.hpp"

#include <mutex>
#include <utility>

#include "RivokCore/Localization/Localizer.hpp"
#include "RivokPlatform/System/SystemInfo.hpp"
#include "RivokPlatform/Text/Replace.hpp"

namespace rivok {

namespace {

constexpr std::uint64_t ultraMemoryBytes = 7'500'000'000ULL;

struct GraphicsProbeState {
  std::mutex mutex;
  GraphicsRecommendation::Probe probe;
};

GraphicsProbeState& graphicsProbeState() {
  static GraphicsProbeState state;
  return state;
}

struct ProbedGraphics {
  std::optional<GraphicsDevice> device;
  std::uint64_t memory = 0;
  GraphicsQuality recommended = GraphicsQuality::balanced;
};

const ProbedGraphics& probedGraphics() {
  // Computed by the first reader; concurrent readers wait for it.
  static const ProbedGraphics probed = [] {
    ProbedGraphics out;
    GraphicsRecommendation::Probe probe;
    {
      std::lock_guard<std::mutex> guard(graphicsProbeState().mutex);
      probe = graphicsProbeState().probe;
    }
    if (probe) out.device = probe();
    out.memory = physicalMemoryBytes();
    out.recommended = recommendGraphics(out.device, out.memory);
    return out;
  }();
  return probed;
}

}  // namespace

std::string title(GraphicsQuality quality) {
  switch (quality) {
    case GraphicsQuality::ultra:
      return tr("Ultra", "Settings › Graphics: the top level, for the newest chips. Short.");
    case GraphicsQuality::spectacular:
      return tr("Detailed", "Settings › Graphics: the highest level. Short.");
    case GraphicsQuality::balanced:
      return tr("Moderate", "Settings › Graphics: the middle level. Short.");
    case GraphicsQuality::smooth:
      return tr("Basic", "Settings › Graphics: the lowest level, for older devices. Short.");
  }
  return {};
}

std::string facts(GraphicsQuality quality) {
  switch (quality) {
    case GraphicsQuality::ultra:
      return tr(
          "Detailed's look with more pixels, sharper edges, scenery out to 4 km, trees further out and the "
          "most detailed models",
          "Settings › Graphics: what the Ultra level draws, after its name and a colon. Detailed is the "
          "next level's name. Lower case.");
    case GraphicsQuality::spectacular:
      return tr(
          "full resolution, anti-aliasing, sun shadows, glow and film effects, scenery out to 2.7 km",
          "Settings › Graphics: what the Detailed level draws, after its name and a colon. Lower case.");
    case GraphicsQuality::balanced:
      return tr(
          "about half the pixels, glow and lighter sun shadows kept, no anti-aliasing or film effects, "
          "scenery to 1.9 km, two-thirds of the trees and roadside extras",
          "Settings › Graphics: what the Moderate level draws, after its name and a colon. Lower case.");
    case GraphicsQuality::smooth:
      return tr(
          "about a third of the pixels, no glow or effects, scenery to 1.4 km with fog beyond, under half "
          "the "
          "trees and roadside extras",
          "Settings › Graphics: what the Basic level draws, after its name and a colon. Lower case.");
  }
  return {};
}

GraphicsQuality lower(GraphicsQuality quality) {
  switch (quality) {
    case GraphicsQuality::ultra:
      return GraphicsQuality::spectacular;
    case GraphicsQuality::spectacular:
      return GraphicsQuality::balanced;
    case GraphicsQuality::balanced:
    case GraphicsQuality::smooth:
      return GraphicsQuality::smooth;
  }
  return GraphicsQuality::smooth;
}

GraphicsDevice graphicsDeviceFromRenderer(std::string_view renderer) {
  GraphicsDevice device;
  device.name = std::string(renderer);
  const bool software = renderer.find("llvmpipe") != std::string_view::npos ||
                        renderer.find("softpipe") != std::string_view::npos ||
                        renderer.find("swrast") != std::string_view::npos;
  if (software) {
    device.lowPower = true;
  } else {
    device.family7 = device.family8 = device.family9 = true;
  }
  return device;
}

GraphicsQuality recommendGraphics(const std::optional<GraphicsDevice>& device, std::uint64_t physicalMemory) {
  if (!device) return GraphicsQuality::balanced;
  if (device->family9 && physicalMemory >= ultraMemoryBytes) return GraphicsQuality::ultra;
  if (device->name.find(" M") != std::string::npos) return GraphicsQuality::spectacular;
  if (device->family8) return GraphicsQuality::spectacular;
  if (device->family7) return GraphicsQuality::balanced;
  return device->lowPower ? GraphicsQuality::smooth : GraphicsQuality::balanced;
}

bool isUltraCapable(const std::optional<GraphicsDevice>& device) {
  return device && device->family9;
}

std::string graphicsDeviceDescription(const std::optional<GraphicsDevice>& device) {
  std::string text = tr("this computer", "Settings › Graphics: 'Recommended for this computer'. Lower case.");
  if (!device) return text;
  return text + " (" + replacingAll(device->name, " GPU", "") + ")";
}

std::string graphicsRecommendationReason(GraphicsQuality recommended) {
  switch (recommended) {
    case GraphicsQuality::ultra:
      return tr("Its chip is one of the newest: it draws the most detail at a steady frame rate.",
                "Settings › Graphics: why the Ultra level is recommended for this device.");
    case GraphicsQuality::spectacular:
      return tr("Its chip draws everything at a steady frame rate.",
                "Settings › Graphics: why the Detailed level is recommended for this device.");
    case GraphicsQuality::balanced:
      return tr("Detailed needs a faster graphics processor to hold a steady frame rate.",
                "Settings › Graphics: why Moderate is recommended. Detailed is the highest level's name.");
    case GraphicsQuality::smooth:
      return tr("Its graphics are drawn in software: Basic keeps the frame rate steady.",
                "Settings › Graphics: why Basic is recommended. Basic is the lowest level's name.");
  }
  return {};
}

void GraphicsRecommendation::setProbe(Probe probe) {
  std::lock_guard<std::mutex> guard(graphicsProbeState().mutex);
  graphicsProbeState().probe = std::move(probe);
}

GraphicsQuality GraphicsRecommendation::recommended() {
  return probedGraphics().recommended;
}

bool GraphicsRecommendation::ultraCapable() {
  return isUltraCapable(probedGraphics().device);
}

std::vector<GraphicsQuality> GraphicsRecommendation::offered() {
  if (ultraCapable()) {
    return {GraphicsQuality::ultra, GraphicsQuality::spectacular, GraphicsQuality::balanced,
            GraphicsQuality::smooth};
  }
  return {GraphicsQuality::spectacular, GraphicsQuality::balanced, GraphicsQuality::smooth};
}

std::string GraphicsRecommendation::deviceDescription() {
  return graphicsDeviceDescription(probedGraphics().device);
}

std::string GraphicsRecommendation::recommendationReason() {
  return graphicsRecommendationReason(recommended());
}

}  // namespace rivok
