#include "RivokSceneGL/FramePlan.hpp"

#include <algorithm>
#include <cmath>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "RivokScene/Geometry.hpp"
#include "RivokScene/Node.hpp"
#include "RivokScene/Texture.hpp"

namespace rivok::scene {
namespace {

Vec3 linearRgb(const Colour& c) {
  return {linearFromSrgb(c.r), linearFromSrgb(c.g), linearFromSrgb(c.b)};
}

template <class T, class U>
bool sameObject(const std::weak_ptr<T>& weak, const std::shared_ptr<U>& strong) {
  return !weak.owner_before(strong) && !strong.owner_before(weak) && !weak.expired();
}

}  // namespace

const FramePlanner::MaterialInfo& FramePlanner::materialInfo(const std::shared_ptr<Material>& material) {
  MaterialInfo& info = materials_[material.get()];
  const std::uint64_t version = material->version();
  if (sameObject(info.material, material) && info.version == version) return info;
  info = MaterialInfo{};
  info.material = material;
  info.version = version;
  info.blendMode = material->blendMode();
  const MaterialProperty diffuse = material->diffuse();
  if (const auto c = diffuse.colour()) info.diffuseAlpha = c->a < 1.0f;
  info.diffuseTexture = diffuse.texture();
  for (const auto& [entry, snippet] : material->shaderSnippets()) {
    info.transparentSnippet = info.transparentSnippet || snippet.transparent;
    info.forcedOpaque = info.forcedOpaque || snippet.opaque;
    if (entry == ShaderEntry::geometry) info.movesVertices = true;
  }
  return info;
}

const FramePlanner::GeometryInfo& FramePlanner::geometryInfo(const std::shared_ptr<Geometry>& geometry) {
  GeometryInfo& info = geometries_[geometry.get()];
  const std::uint64_t version = geometry->meshVersion();
  if (sameObject(info.geometry, geometry) && info.meshVersion == version) return info;
  info.geometry = geometry;
  info.meshVersion = version;
  info.triangles.clear();
  for (const GeometryElement& e : geometry->elements()) info.triangles.push_back(e.primitiveCount);
  return info;
}

void FramePlanner::plan(const Scene& scene, const Node* pointOfView, Viewport viewport, double time,
                        FramePlan& out) {
  out.hasCamera = false;
  out.time = time;
  out.lights.clear();
  out.draws.clear();
  out.order.clear();
  out.particleVertices.clear();
  out.hasShadowLight = false;
  out.casters.clear();
  out.shadowBoxes.clear();
  out.ambient = Vec3(0.0f);
  out.triangleCount = 0;
  out.opaqueCount = 0;
  sequence_ = 0;
  frustum_.reset();

  const Background background = scene.background();
  out.background = Colour(0.0f, 0.0f, 0.0f, 1.0f);
  if (const auto* c = std::get_if<Colour>(&background)) {
    out.background = Colour(linearRgb(*c) * c->a, c->a);
  }
  const auto* picture = std::get_if<std::shared_ptr<Texture>>(&background);
  out.backgroundPicture = picture != nullptr ? *picture : nullptr;
  out.fog = scene.fog();
  out.fogColour = Colour(linearRgb(out.fog.colour), out.fog.colour.a);

  if (pointOfView != nullptr) {
    const NodePresentation pov = pointOfView->presentation();
    if (pov.camera) {
      out.hasCamera = true;
      out.camera = *pov.camera;
      out.view = glm::inverse(pov.worldTransform);
      inverseView_ = pov.worldTransform;
      out.projection = pov.camera->projectionTransform(viewport.width, viewport.height);
      frustum_ = Frustum::of(pov, viewport);
    }
  }
  if (!out.hasCamera) {
    // Without a camera the scene is seen from the origin down −z.
    out.camera = Camera{};
    out.view = identityMat4();
    inverseView_ = identityMat4();
    out.projection = out.camera.projectionTransform(viewport.width, viewport.height);
  }

  visit(*scene.rootNode(), 1.0f, out);

  for (std::uint32_t i = 0; i < out.draws.size(); ++i) {
    if (!out.draws[i].blended) out.order.push_back(i);
  }
  out.opaqueCount = out.order.size();
  for (std::uint32_t i = 0; i < out.draws.size(); ++i) {
    if (out.draws[i].blended) out.order.push_back(i);
  }
  const auto& draws = out.draws;
  std::sort(out.order.begin(), out.order.begin() + static_cast<std::ptrdiff_t>(out.opaqueCount),
            [&](std::uint32_t a, std::uint32_t b) {
              const PlannedDraw& x = draws[a];
              const PlannedDraw& y = draws[b];
              if (x.renderingOrder != y.renderingOrder) return x.renderingOrder < y.renderingOrder;
              return x.sequence < y.sequence;
            });
  std::sort(out.order.begin() + static_cast<std::ptrdiff_t>(out.opaqueCount), out.order.end(),
            [&](std::uint32_t a, std::uint32_t b) {
              const PlannedDraw& x = draws[a];
              const PlannedDraw& y = draws[b];
              if (x.renderingOrder != y.renderingOrder) return x.renderingOrder < y.renderingOrder;
              if (x.depth != y.depth) return x.depth > y.depth;
              return x.sequence < y.sequence;
            });
  out.passes[0] = {FramePlan::Pass::Kind::clear, 0, 0};
  out.passes[1] = {FramePlan::Pass::Kind::opaque, 0, out.opaqueCount};
  out.passes[2] = {FramePlan::Pass::Kind::blended, out.opaqueCount, out.order.size() - out.opaqueCount};
}

void FramePlanner::visit(const Node& node, float parentOpacity, FramePlan& out) {
  const NodePresentation p = node.presentation();
  if (p.hidden) return;
  const float opacity = parentOpacity * p.opacity;
  if (opacity <= 0.0f) return;

  if (const auto& light = node.light()) {
    if (light->type == Light::Type::directional && light->castsShadow && !out.hasShadowLight) {
      out.hasShadowLight = true;
      out.shadowLight = *light;
      const Vec3 front = p.worldFront();
      out.shadowDirection = glm::length(front) > 0 ? glm::normalize(front) : Vec3(0.0f, 0.0f, -1.0f);
    }
    if (light->type == Light::Type::ambient) {
      out.ambient += linearRgb(light->colour) * (light->intensity / 1000.0f);
    } else if (out.lights.size() < static_cast<std::size_t>(8)) {
      PlannedLight l;
      l.type = light->type;
      l.colour = linearRgb(light->colour) * (light->intensity / 1000.0f);
      l.position = Vec3(out.view * Vec4(p.worldPosition(), 1.0f));
      const Vec3 front = Vec3(out.view * Vec4(p.worldFront(), 0.0f));
      l.direction = glm::length(front) > 0 ? glm::normalize(front) : Vec3(0.0f, 0.0f, -1.0f);
      l.attenuationStart = light->attenuationStartDistance;
      l.attenuationEnd = light->attenuationEndDistance;
      l.attenuationFalloff = light->attenuationFalloffExponent;
      const float toRadians = 3.14159265358979f / 360.0f;  // half of a full angle
      l.spotInnerCos = std::cos(light->spotInnerAngle * toRadians);
      l.spotOuterCos = std::cos(light->spotOuterAngle * toRadians);
      out.lights.push_back(l);
    }
  }

  if (const auto& geometry = node.geometry()) {
    const GeometryInfo& g = geometryInfo(geometry);
    const Bounds box = geometry->boundingBox();
    const Bounds worldBox = box.transformed(p.worldTransform);
    const Vec3 centre = Vec3(out.view * Vec4(worldBox.centre(), 1.0f));
    bool movesVertices = false;
    for (std::size_t e = 0; e < g.triangles.size(); ++e) {
      const auto material = geometry->materialForElement(e);
      if (material && materialInfo(material).movesVertices) movesVertices = true;
    }
    const bool visible = movesVertices || !frustum_ || box.isEmpty() || frustum_->intersects(worldBox);
    out.shadowBoxes.push_back(worldBox);
    if (node.castsShadow()) {
      for (std::size_t e = 0; e < g.triangles.size(); ++e) {
        auto material = geometry->materialForElement(e);
        if (!material || g.triangles[e] == 0 || !material->writesToDepthBuffer()) continue;
        out.casters.push_back(PlannedCaster{geometry, e, std::move(material), p.worldTransform});
      }
    }
    if (visible) {
      for (std::size_t e = 0; e < g.triangles.size(); ++e) {
        auto material = geometry->materialForElement(e);
        if (!material || g.triangles[e] == 0) continue;
        const MaterialInfo& m = materialInfo(material);
        PlannedDraw d;
        d.kind = PlannedDraw::Kind::element;
        d.renderingOrder = node.renderingOrder();
        d.depth = -centre.z;
        d.sequence = sequence_++;
        d.world = p.worldTransform;
        d.opacity = opacity;
        d.geometry = geometry;
        d.element = e;
        const bool pictureAlpha = m.diffuseTexture && textureHasAlpha && textureHasAlpha(m.diffuseTexture);
        d.blended =
            !m.forcedOpaque && m.blendMode != Material::BlendMode::replace &&
            (m.blendMode == Material::BlendMode::add || m.blendMode == Material::BlendMode::multiply ||
             opacity < 1.0f || m.diffuseAlpha || pictureAlpha || m.transparentSnippet);
        d.material = std::move(material);
        out.triangleCount += g.triangles[e];
        out.draws.push_back(std::move(d));
      }
    }
  }

  for (const auto& system : node.particleSystems()) {
    if (system && system->liveCount() > 0) addParticles(node, *system, opacity, out);
  }

  for (const auto& child : node.children()) visit(*child, opacity, out);
}

void FramePlanner::addParticles(const Node& node, const ParticleSystem& system, float opacity,
                                FramePlan& out) {
  const Vec3 right = glm::normalize(Vec3(inverseView_[0]));
  const Vec3 up = glm::normalize(Vec3(inverseView_[1]));
  const Vec3 forward = glm::normalize(Vec3(inverseView_[2]));
  PlannedDraw d;
  d.kind = PlannedDraw::Kind::particles;
  d.renderingOrder = node.renderingOrder();
  d.sequence = sequence_++;
  d.opacity = opacity;
  d.particleBlend = system.blendMode;
  d.particleImage = system.particleImage;
  d.blended = system.blendMode != ParticleSystem::BlendMode::replace;
  d.depth = -(out.view * Vec4(node.presentation().worldPosition(), 1.0f)).z;
  d.firstVertex = out.particleVertices.size();
  for (const Particle& particle : system.particles()) {
    const float size = particle.size * particle.sizeScale;
    if (!(size > 0.0f)) continue;
    Vec3 across = right, along = up;
    float length = size;
    if (system.stretchFactor > 0.0f) {
      // Stretched along the velocity as seen on screen.
      const Vec3 v = particle.velocity - forward * glm::dot(particle.velocity, forward);
      const float speed = glm::length(particle.velocity);
      if (glm::length(v) > 1e-6f) {
        along = glm::normalize(v);
        across = glm::normalize(glm::cross(along, forward));
        length = size + speed * system.stretchFactor;
      }
    } else if (particle.angle != 0.0f) {
      const float c = std::cos(particle.angle), s = std::sin(particle.angle);
      const Vec3 r = right * c + up * s;
      along = up * c - right * s;
      across = r;
    }
    const Vec3 halfAcross = across * (size * 0.5f);
    const Vec3 halfAlong = along * (length * 0.5f);
    const Vec3 corners[4] = {
        particle.position - halfAcross + halfAlong, particle.position + halfAcross + halfAlong,
        particle.position + halfAcross - halfAlong, particle.position - halfAcross - halfAlong};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};  // v = 0 is the picture's top row
    const Vec3 colour = linearRgb(particle.colour);
    const float alpha = std::clamp(particle.colour.a * particle.opacity * opacity, 0.0f, 1.0f);
    for (int i = 0; i < 4; ++i) {
      out.particleVertices.push_back(ParticleVertex{{corners[i].x, corners[i].y, corners[i].z},
                                                    {colour.r, colour.g, colour.b, alpha},
                                                    {uv[i][0], uv[i][1]}});
    }
  }
  d.vertexCount = out.particleVertices.size() - d.firstVertex;
  if (d.vertexCount == 0) return;
  out.triangleCount += d.vertexCount / 2;
  out.draws.push_back(std::move(d));
}

}  // namespace rivok::scene
