#pragma once

// Lights as data: what kind, what colour, how bright, how far and what shadow.
// A light shines along its node's −z axis (directional and spot lights); its
// intensity is in the scene's light units, 1000 being a plain full light.

#include <cstdint>
#include <memory>

#include "RivokScene/SceneMath.hpp"

namespace rivok::scene {

struct Light {
  enum class Type : std::uint8_t { ambient, directional, omni, spot };
  /// Deferred shadows are drawn in a screen pass after the scene; forward
  /// ones while drawing each surface.
  enum class ShadowMode : std::uint8_t { forward, deferred };

  Type type = Type::omni;
  /// sRGB, alpha 1.
  Colour colour{1.0f, 1.0f, 1.0f, 1.0f};
  float intensity = 1000;

  // Distance attenuation of omni and spot lights: full up to the start, none
  // past the end; end 0 means no attenuation.
  float attenuationStartDistance = 0;
  float attenuationEndDistance = 0;
  float attenuationFalloffExponent = 2;

  // Spot cone, full angles in degrees: full light inside the inner angle,
  // fading to none at the outer.
  float spotInnerAngle = 0;
  float spotOuterAngle = 45;

  bool castsShadow = false;
  ShadowMode shadowMode = ShadowMode::forward;
  bool automaticallyAdjustsShadowProjection = true;
  float shadowCascadeSplittingFactor = 0.15f;
  int shadowCascadeCount = 1;
  float shadowMapSize = 0;  // edge in texels; 0 lets the renderer choose
  float maximumShadowDistance = 100;
  float shadowRadius = 3;
  float shadowBias = 1;
  int shadowSampleCount = 0;  // 0 lets the renderer choose
  /// The colour a full shadow darkens to (its alpha is the shadow's strength).
  Colour shadowColour{0.0f, 0.0f, 0.0f, 0.5f};

  static std::shared_ptr<Light> make(Type type) {
    auto light = std::make_shared<Light>();
    light->type = type;
    return light;
  }
  bool operator==(const Light&) const = default;
};

}  // namespace rivok::scene
