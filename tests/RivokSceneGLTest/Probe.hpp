#pragma once

// A small scene drawn at 64 × 64 (or any size) for probing pixels: an
// orthographic camera at z = 5 looking down −z whose view spans −1 … 1 on
// both axes, and quads facing it.

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "RivokScene/Geometry.hpp"
#include "RivokScene/Material.hpp"
#include "RivokScene/Node.hpp"
#include "RivokScene/Scene.hpp"
#include "RivokSceneGL/Renderer.hpp"

namespace rivok::testing {

using Pixel = std::array<int, 4>;

inline std::shared_ptr<scene::Geometry> quadGeometry(float x0, float y0, float x1, float y1) {
  using namespace scene;
  // v = 0 at the top edge.
  return Geometry::make({GeometrySource::vertices({{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}}),
                         GeometrySource::normals({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}),
                         GeometrySource::texcoords({{0, 1}, {1, 1}, {1, 0}, {0, 0}})},
                        {GeometryElement::triangles({0, 1, 2, 0, 2, 3})});
}

inline std::shared_ptr<scene::Material> constantMaterial(scene::Colour colour) {
  auto m = scene::Material::make();
  m->setLightingModel(scene::Material::LightingModel::constant);
  m->setDiffuseContents(colour);
  return m;
}

struct Probe {
  scene::Renderer renderer;
  std::shared_ptr<scene::Scene> scene = scene::Scene::make();
  std::shared_ptr<scene::Node> camera = scene::Node::make("camera");
  double time = 0;

  explicit Probe(int width = 64, int height = 64) {
    auto c = scene::Camera::make();
    c->usesOrthographicProjection = true;
    c->orthographicScale = 1;
    c->zNear = 0.1f;
    c->zFar = 20;
    camera->setCamera(c);
    camera->setPosition({0, 0, 5});
    scene->setBackground(scene::colourFromHex(0x000000));
    {
      scene::SceneLock lock(*scene);
      scene->rootNode()->addChild(camera);
    }
    renderer.setScene(scene);
    renderer.setPointOfView(camera);
    renderer.setOutputSize(width, height);
  }

  std::shared_ptr<scene::Node> add(std::shared_ptr<scene::Material> material, float z = 0, int order = 0,
                                   std::shared_ptr<scene::Geometry> geometry = nullptr) {
    if (!geometry) geometry = quadGeometry(-1.2f, -1.2f, 1.2f, 1.2f);
    geometry->setMaterials({std::move(material)});
    auto node = scene::Node::make(geometry);
    node->setPosition({0, 0, z});
    node->setRenderingOrder(order);
    scene::SceneLock lock(*scene);
    scene->rootNode()->addChild(node);
    return node;
  }

  scene::Renderer::Snapshot frame() {
    time += 1.0 / 60.0;
    renderer.render(time);
    auto shot = renderer.snapshot();
    // A wrong uniform type or a bad binding shows here, not in the pixels.
    EXPECT_EQ(glGetError(), static_cast<unsigned>(GL_NO_ERROR));
    return shot;
  }

  static Pixel at(const scene::Renderer::Snapshot& shot, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(shot.width) + x) * 4;
    return {shot.rgba[i], shot.rgba[i + 1], shot.rgba[i + 2], shot.rgba[i + 3]};
  }
};

/// Whether every channel lies within `tolerance`.
inline ::testing::AssertionResult near(const Pixel& actual, const Pixel& expected, int tolerance = 1) {
  for (int c = 0; c < 4; ++c) {
    if (std::abs(actual[c] - expected[c]) > tolerance) {
      return ::testing::AssertionFailure()
             << "(" << actual[0] << ", " << actual[1] << ", " << actual[2] << ", " << actual[3]
             << ") is not (" << expected[0] << ", " << expected[1] << ", " << expected[2] << ", "
             << expected[3] << ") ± " << tolerance;
    }
  }
  return ::testing::AssertionSuccess();
}

/// sRGB byte of a linear value.
inline int srgbByte(float linear) {
  return static_cast<int>(scene::srgbFromLinear(std::clamp(linear, 0.0f, 1.0f)) * 255.0f + 0.5f);
}

}  // namespace rivok::testing
