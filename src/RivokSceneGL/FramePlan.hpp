#pragma once

// The CPU half of the forward renderer: from a captured scene to the frame's
// passes and sorted draws, with no GL. Opaque draws come first, by rendering
// order (tree order within one order); blended draws after every opaque one,
// by rendering order and back to front within an order, whatever their
// rendering order says against the opaque ones. Blended means: add or
// multiply blending, a node opacity below 1, a diffuse with alpha (a colour
// with alpha below 1 or a picture with transparent texels), or a snippet
// marked transparent; "#pragma opaque" and the replace mode force opaque.
//
// The planner keeps its buffers and caches from frame to frame: once the
// scene stops changing, planning allocates nothing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "RivokScene/Light.hpp"
#include "RivokScene/Material.hpp"
#include "RivokScene/ParticleSystem.hpp"
#include "RivokScene/Projection.hpp"
#include "RivokScene/Scene.hpp"

namespace rivok::scene {

class Geometry;
class Node;

struct PlannedLight {
  Light::Type type = Light::Type::omni;
  /// Linear colour with the intensity applied (1000 is 1).
  Vec3 colour{0.0f};
  /// View space.
  Vec3 position{0.0f};
  Vec3 direction{0.0f, 0.0f, -1.0f};
  float attenuationStart = 0;
  float attenuationEnd = 0;
  float attenuationFalloff = 2;
  float spotInnerCos = 1;
  float spotOuterCos = 0;
};

struct ParticleVertex {
  float position[3];
  float colour[4];  // linear, straight alpha
  float texcoord[2];
};

struct PlannedDraw {
  enum class Kind : std::uint8_t { element, particles };
  Kind kind = Kind::element;
  bool blended = false;
  int renderingOrder = 0;
  /// Distance in front of the camera (view −z) of the node's box centre.
  float depth = 0;
  /// Position in the tree walk; breaks ties.
  std::uint32_t sequence = 0;
  Mat4 world = identityMat4();
  float opacity = 1;

  std::shared_ptr<Geometry> geometry;
  std::size_t element = 0;
  std::shared_ptr<Material> material;

  /// Particles: a run of quads (four vertices each) in the plan's buffer.
  std::size_t firstVertex = 0;
  std::size_t vertexCount = 0;
  ParticleSystem::BlendMode particleBlend = ParticleSystem::BlendMode::additive;
  std::shared_ptr<Texture> particleImage;
};

/// A node element drawn into a shadow map (whether or not the camera sees it).
struct PlannedCaster {
  std::shared_ptr<Geometry> geometry;
  std::size_t element = 0;
  std::shared_ptr<Material> material;
  Mat4 world = identityMat4();
};

struct FramePlan {
  struct Pass {
    enum class Kind : std::uint8_t { clear, opaque, blended };
    Kind kind = Kind::clear;
    /// A range of `order`.
    std::size_t first = 0;
    std::size_t count = 0;
  };

  bool hasCamera = false;
  Camera camera;
  Mat4 view = identityMat4();
  /// The camera's own projection (clip depth 0 to 1); the GPU adapts it.
  Mat4 projection = identityMat4();
  double time = 0;
  /// Linear, premultiplied.
  Colour background{0.0f, 0.0f, 0.0f, 1.0f};
  /// A background picture, stretched over the whole view (v = 0 at the top).
  std::shared_ptr<Texture> backgroundPicture;
  /// Linear fog colour and its settings; off when the alpha is 0.
  Colour fogColour{0.0f};
  Fog fog;
  Vec3 ambient{0.0f};
  std::vector<PlannedLight> lights;
  std::vector<PlannedDraw> draws;
  /// Indices of `draws` in drawing order: the opaque ones, then the blended.
  std::vector<std::uint32_t> order;
  std::size_t opaqueCount = 0;
  std::array<Pass, 3> passes{};
  std::vector<ParticleVertex> particleVertices;
  /// Triangles the plan draws.
  std::size_t triangleCount = 0;

  /// The first directional light that casts shadows, with the world
  /// direction it shines in (its node's −z).
  bool hasShadowLight = false;
  Light shadowLight;
  Vec3 shadowDirection{0.0f, 0.0f, -1.0f};
  /// Every shown node's element that casts shadows and writes depth.
  std::vector<PlannedCaster> casters;
  /// World boxes of every shown node with a geometry: the scene the shadow
  /// depth range is fitted to (seen by the camera or not).
  std::vector<Bounds> shadowBoxes;
};

class FramePlanner {
 public:
  /// Whether a picture has texels below full alpha; the renderer knows once
  /// it made the picture's mips. Unknown pictures count as opaque.
  std::function<bool(const std::shared_ptr<Texture>&)> textureHasAlpha;

  /// Plans a frame of the scene as captured (the caller holds the scene's
  /// lock and captured it for `pointOfView`).
  void plan(const Scene& scene, const Node* pointOfView, Viewport viewport, double time, FramePlan& out);

 private:
  struct MaterialInfo {
    std::weak_ptr<Material> material;
    std::uint64_t version = 0;
    Material::BlendMode blendMode = Material::BlendMode::alpha;
    bool forcedOpaque = false;
    bool transparentSnippet = false;
    bool diffuseAlpha = false;
    std::shared_ptr<Texture> diffuseTexture;
    bool movesVertices = false;
  };
  struct GeometryInfo {
    std::weak_ptr<Geometry> geometry;
    std::uint64_t meshVersion = 0;
    std::vector<std::size_t> triangles;  // per element
  };

  const MaterialInfo& materialInfo(const std::shared_ptr<Material>& material);
  const GeometryInfo& geometryInfo(const std::shared_ptr<Geometry>& geometry);
  void visit(const Node& node, float parentOpacity, FramePlan& out);
  void addParticles(const Node& node, const ParticleSystem& system, float opacity, FramePlan& out);

  std::unordered_map<const Material*, MaterialInfo> materials_;
  std::unordered_map<const Geometry*, GeometryInfo> geometries_;
  std::optional<Frustum> frustum_;
  Mat4 inverseView_ = identityMat4();
  std::uint32_t sequence_ = 0;
};

}  // namespace rivok::scene
