#include "RivokModelKit/BaseModels.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <numbers>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "RivokCore/Models/ModelMaterials.hpp"
#include "RivokCore/Models/OBJWriter.hpp"
#include "RivokCore/Random/SeededRNG.hpp"
#include "RivokModelKit/MeshData.hpp"
#include "RivokPlatform/Math/PortableSine.hpp"

namespace rivok {

namespace {

// ---- Sketches: parts of meshes by material, written as OBJ text.

struct SketchMesh {
  std::string material;
  MeshData mesh;
  /// Written as "vt" lines (from mesh.uvs).
  bool textured = false;
  /// One per vertex when the mesh sways; written as the third "vt" number.
  std::vector<float> sway;
};

struct SketchPart {
  std::optional<std::string> name;
  Float3 pivot;
  std::string opens;
  std::vector<SketchMesh> meshes;

  SketchMesh& in(std::string_view material, bool textured = false) {
    for (SketchMesh& m : meshes) {
      if (m.material == material) return m;
    }
    SketchMesh& m = meshes.emplace_back();
    m.material = std::string(material);
    m.textured = textured;
    return m;
  }
};

struct Sketch {
  std::vector<SketchPart> parts;
  bool colours = false;

  SketchPart& part(std::optional<std::string> name = std::nullopt, Float3 pivot = {}) {
    for (SketchPart& p : parts) {
      if (p.name == name) return p;
    }
    SketchPart& p = parts.emplace_back();
    p.name = std::move(name);
    p.pivot = pivot;
    return p;
  }
};

constexpr Float3 kWhite{1, 1, 1};

float sketchSin(float a) {
  return static_cast<float>(portableSin(static_cast<double>(a)));
}
float sketchCos(float a) {
  return static_cast<float>(portableSin(static_cast<double>(a) + std::numbers::pi / 2));
}

std::uint64_t stemHash(std::string_view stem) {
  std::uint64_t h = 0xCBF29CE484222325ULL;
  for (char c : stem) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001B3ULL;
  }
  return h;
}

// Sway by height: 0 at `low`, 1 at `high`, for every vertex of the mesh.
void swayByHeight(SketchMesh& m, float low, float high) {
  m.sway.clear();
  for (const Float4& p : m.mesh.positions)
    m.sway.push_back(std::clamp((p.y - low) / (high - low), 0.0f, 1.0f));
}

// Sway by reach from the body's centre line, for wings.
void swayByReach(SketchMesh& m, float span) {
  m.sway.clear();
  for (const Float4& p : m.mesh.positions) m.sway.push_back(std::clamp(std::fabs(p.x) / span, 0.0f, 1.0f));
}

// A flat grid of quads at height y over [x0, x1] × [z0, z1], so a draped
// piece can follow the ground under it.
void groundGrid(MeshData& mesh, float x0, float x1, float z0, float z1, int nx, int nz, float y,
                Float3 colour) {
  const auto base = static_cast<std::uint32_t>(mesh.vertexCount());
  for (int j = 0; j <= nz; ++j) {
    for (int i = 0; i <= nx; ++i) {
      const float u = static_cast<float>(i) / static_cast<float>(nx);
      const float v = static_cast<float>(j) / static_cast<float>(nz);
      mesh.vertex({x0 + (x1 - x0) * u, y, z0 + (z1 - z0) * v}, colour, {u, v});
    }
  }
  const auto row = static_cast<std::uint32_t>(nx + 1);
  for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(nz); ++j) {
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(nx); ++i) {
      const std::uint32_t a = base + j * row + i;
      mesh.quad(a, a + 1, a + row, a + row + 1);
    }
  }
}

// A thin blade or frond from `root` leaning towards `tip`, narrowing to `tipWidth`.
void blade(MeshData& mesh, Float3 root, Float3 tip, float width, float tipWidth, float yaw, Float3 colour) {
  const Float3 side{sketchCos(yaw), 0, -sketchSin(yaw)};
  mesh.panel(root - side * (width / 2), root + side * (width / 2), tip - side * (tipWidth / 2),
             tip + side * (tipWidth / 2), colour, {Float2{0, 0}, Float2{1, 0}, Float2{0, 1}, Float2{1, 1}});
}

// ---- The models.

void trunk(SketchPart& part, std::string_view material, float r0, float r1, float height, int sides) {
  part.in(material).mesh.prism({0, 0, 0}, r0, r1, height, sides, kWhite);
}

void canopy(SketchPart& part, std::string_view material, SeededRNG& rng,
            const std::vector<std::pair<Float3, Float3>>& blobs, float jitter) {
  SketchMesh& leaves = part.in(material, true);
  float low = 1e9f;
  float high = -1e9f;
  for (const auto& [centre, radius] : blobs) {
    leaves.mesh.blob(centre, radius, kWhite, rng, jitter, {0.5f, 0.25f}, Float2{0.5f, 0.9f});
    low = std::min(low, centre.y - radius.y);
    high = std::max(high, centre.y + radius.y);
  }
  swayByHeight(leaves, low - 1, high);
}

void branches(SketchPart& part, std::string_view material, SeededRNG& rng, int count, float from, float to,
              float reach) {
  for (int i = 0; i < count; ++i) {
    const float a = rng.closedFloat(0, 6.2831853f);
    const float up = rng.closedFloat(from + 0.5f, to);
    part.in(material).mesh.frustum({0, from, 0}, {reach * sketchCos(a), up, reach * sketchSin(a)}, 0.14f,
                                   0.05f, 5, kWhite);
  }
}

Sketch broadleaf(SeededRNG& rng, std::string_view bark, std::string_view leaves, float r0, float height,
                 float crown, int blobs, int branchCount, int sides) {
  Sketch s;
  SketchPart& p = s.part();
  trunk(p, bark, r0, r0 * 0.6f, height, sides);
  if (branchCount > 0)
    branches(p, bark, rng, branchCount, height * 0.8f, height + crown * 0.6f, crown * 0.6f);
  std::vector<std::pair<Float3, Float3>> spheres{
      {{0, height + crown * 0.8f, 0}, {crown, crown * 0.8f, crown}}};
  for (int i = 1; i < blobs; ++i) {
    const float a = rng.closedFloat(0, 6.2831853f);
    const float r = rng.closedFloat(crown * 0.4f, crown * 0.7f);
    const float size = rng.closedFloat(0.55f, 0.75f) * crown;
    spheres.push_back({{r * sketchCos(a), height + crown * rng.closedFloat(0.4f, 1.1f), r * sketchSin(a)},
                       {size, size * 0.8f, size}});
  }
  canopy(p, leaves, rng, spheres, 0.18f);
  return s;
}

Sketch conifer(std::string_view leaves, float height, float width, int tiers, int sides) {
  Sketch s;
  SketchPart& p = s.part();
  trunk(p, "bark", width * 0.12f, width * 0.05f, height * 0.9f, 5);
  SketchMesh& m = p.in(leaves, true);
  const float bottom = height * 0.2f;
  const float step = (height - bottom) / static_cast<float>(tiers);
  for (int t = 0; t < tiers; ++t) {
    const float k = static_cast<float>(t) / static_cast<float>(tiers);
    m.mesh.prism({0, bottom + step * static_cast<float>(t), 0}, width * (1 - 0.7f * k), 0, step * 1.6f, sides,
                 kWhite, std::nullopt, {0.5f, 0.2f}, Float2{0.5f, 1}, 0.3f * static_cast<float>(t));
  }
  swayByHeight(m, bottom - 2, height + step * 0.6f);
  return s;
}

Sketch oakModel(SeededRNG& rng, int blobs, int branchCount, int sides) {
  return broadleaf(rng, "bark", "leaves-oak", 0.38f, 3.6f, 3.0f, blobs, branchCount, sides);
}

Sketch olive(SeededRNG& rng, bool far) {
  Sketch s;
  SketchPart& p = s.part();
  p.in("bark").mesh.frustum({0, 0, 0}, {0.35f, 1.4f, 0.15f}, 0.32f, 0.24f, far ? 4 : 7, kWhite);
  if (!far) p.in("bark").mesh.frustum({0.35f, 1.4f, 0.15f}, {0.05f, 2.4f, -0.2f}, 0.24f, 0.16f, 7, kWhite);
  std::vector<std::pair<Float3, Float3>> spheres{{{0.1f, 3.0f, 0}, {2.4f, 1.2f, 2.2f}}};
  if (!far) {
    spheres.push_back({{1.2f, 2.6f, 0.6f}, {1.3f, 0.8f, 1.2f}});
    spheres.push_back({{-1.0f, 2.8f, -0.7f}, {1.4f, 0.9f, 1.3f}});
  }
  canopy(p, "leaves-olive", rng, spheres, 0.22f);
  return s;
}

Sketch cypress(bool far) {
  Sketch s;
  SketchPart& p = s.part();
  trunk(p, "bark", 0.2f, 0.12f, 1.2f, 5);
  SketchMesh& m = p.in("leaves-cypress", true);
  m.mesh.prism({0, 0.8f, 0}, 1.0f, 0.06f, 9.0f, far ? 5 : 9, kWhite, std::nullopt, {0.5f, 0.1f},
               Float2{0.5f, 1});
  if (!far)
    m.mesh.prism({0, 0.8f, 0}, 0.7f, 1.05f, 3.0f, 9, kWhite, std::nullopt, {0.5f, 0.1f}, Float2{0.5f, 0.4f});
  swayByHeight(m, 0, 9.8f);
  return s;
}

Sketch bush(SeededRNG& rng) {
  Sketch s;
  canopy(s.part(), "leaves-bush", rng,
         {{{0, 0.55f, 0}, {0.8f, 0.6f, 0.8f}},
          {{0.5f, 0.45f, 0.3f}, {0.55f, 0.45f, 0.55f}},
          {{-0.4f, 0.4f, -0.3f}, {0.5f, 0.4f, 0.5f}}},
         0.2f);
  return s;
}

Sketch fern(SeededRNG& rng) {
  Sketch s;
  SketchMesh& m = s.part().in("sway-fern", true);
  for (int i = 0; i < 7; ++i) {
    const float a = static_cast<float>(i) * 0.8975979f + rng.closedFloat(-0.2f, 0.2f);
    const float reach = rng.closedFloat(0.45f, 0.65f);
    blade(m.mesh, {0, 0.02f, 0}, {reach * sketchCos(a), rng.closedFloat(0.35f, 0.55f), reach * sketchSin(a)},
          0.12f, 0.02f, a + 1.5707964f, kWhite);
  }
  swayByHeight(m, 0, 0.55f);
  return s;
}

Sketch grass(SeededRNG& rng) {
  Sketch s;
  SketchMesh& m = s.part().in("sway-grass", true);
  for (int i = 0; i < 9; ++i) {
    const float a = rng.closedFloat(0, 6.2831853f);
    const float r = rng.closedFloat(0, 0.15f);
    const Float3 root{r * sketchCos(a), 0, r * sketchSin(a)};
    const float lean = rng.closedFloat(0.02f, 0.1f);
    const float tall = rng.closedFloat(0.25f, 0.4f);
    const float turn = rng.closedFloat(0, 3.1415925f);
    blade(m.mesh, root, {root.x * 2 + lean, tall, root.z * 2}, 0.04f, 0.005f, turn, kWhite);
  }
  swayByHeight(m, 0, 0.4f);
  return s;
}

Sketch flower(SeededRNG& rng) {
  Sketch s;
  SketchPart& p = s.part();
  SketchMesh& stem = p.in("sway-stem", true);
  SketchMesh& bloom = p.in("sway-bloom", true);
  for (int i = 0; i < 3; ++i) {
    const float a = static_cast<float>(i) * 2.0943952f + rng.closedFloat(-0.3f, 0.3f);
    const Float3 top{0.06f * sketchCos(a), rng.closedFloat(0.22f, 0.3f), 0.06f * sketchSin(a)};
    blade(stem.mesh, {0, 0, 0}, top, 0.015f, 0.01f, a, kWhite);
    bloom.mesh.blob(top, {0.035f, 0.02f, 0.035f}, kWhite, rng, 0.1f, {0.5f, 0.5f});
  }
  swayByHeight(stem, 0, 0.3f);
  swayByHeight(bloom, 0, 0.3f);
  return s;
}

Sketch stone(SeededRNG& rng) {
  Sketch s;
  SketchMesh& m = s.part().in("rock");
  m.mesh.blob({0, 0.15f, 0}, {0.8f, 0.5f, 0.65f}, kWhite, rng, 0.25f);
  m.mesh.blob({0.55f, 0.05f, 0.35f}, {0.35f, 0.25f, 0.3f}, kWhite, rng, 0.25f);
  return s;
}

Sketch car(bool far) {
  Sketch s;
  SketchPart& p = s.part();
  p.in("paint").mesh.box({0, 0.3f, 0}, {1.8f, 0.7f, 4.2f}, 0, kWhite);
  p.in("windows", true)
      .mesh.box({0, 1.0f, -0.2f}, {1.6f, 0.55f, 2.2f}, 0, kWhite, std::nullopt, {0.5f, 0.5f});
  if (far) return s;
  p.in("accent").mesh.box({0, 0.62f, 0}, {1.82f, 0.08f, 4.22f}, 0, kWhite);
  for (float z : {-1.3f, 1.3f}) {
    for (float x : {-1.0f, 1.0f}) {
      p.in("tyre").mesh.frustum({x * 0.72f, 0.33f, z}, {x * 0.94f, 0.33f, z}, 0.33f, 0.33f, 10, kWhite);
    }
  }
  for (float x : {-0.6f, 0.6f}) p.in("headlamp").mesh.box({x, 0.55f, 2.1f}, {0.35f, 0.14f, 0.04f}, 0, kWhite);
  return s;
}

Sketch deer(SeededRNG& rng) {
  Sketch s;
  s.colours = true;
  SketchMesh& m = s.part().in("coat");
  const Float3 brown{0.55f, 0.38f, 0.24f};
  const Float3 dark{0.3f, 0.21f, 0.14f};
  m.mesh.blob({0, 1.0f, 0}, {0.28f, 0.3f, 0.65f}, brown, rng, 0.05f, {}, std::nullopt,
              Float3{0.62f, 0.45f, 0.3f});
  for (float x : {-0.15f, 0.15f}) {
    for (float z : {-0.45f, 0.45f}) m.mesh.beam({x, 0, z}, {x, 0.9f, z}, 0.07f, dark);
  }
  m.mesh.frustum({0, 1.15f, 0.5f}, {0, 1.55f, 0.75f}, 0.11f, 0.08f, 6, brown);
  m.mesh.box({0, 1.5f, 0.85f}, {0.16f, 0.18f, 0.32f}, 0, brown);
  for (float x : {-0.1f, 0.1f}) m.mesh.beam({x, 1.62f, 0.78f}, {x * 2.2f, 1.78f, 0.74f}, 0.04f, dark);
  m.mesh.box({0, 1.05f, -0.68f}, {0.1f, 0.14f, 0.06f}, 0, {0.92f, 0.9f, 0.86f});
  return s;
}

Sketch sheep(SeededRNG& rng) {
  Sketch s;
  SketchPart& p = s.part();
  p.in("paint").mesh.blob({0, 0.6f, 0}, {0.35f, 0.3f, 0.55f}, kWhite, rng, 0.12f);
  for (float x : {-0.16f, 0.16f}) {
    for (float z : {-0.3f, 0.3f}) p.in("sheep-legs").mesh.beam({x, 0, z}, {x, 0.45f, z}, 0.06f, kWhite);
  }
  p.in("sheep-face").mesh.box({0, 0.62f, 0.6f}, {0.16f, 0.2f, 0.24f}, 0, kWhite);
  return s;
}

Sketch bird(SeededRNG& rng, std::string_view body, std::string_view wing, float size) {
  Sketch s;
  SketchPart& p = s.part();
  p.in(body).mesh.blob({0, 0, 0}, {0.08f * size, 0.07f * size, 0.22f * size}, kWhite, rng, 0.05f);
  SketchMesh& w = p.in(wing, true);
  const float span = 0.45f * size;
  for (float side : {-1.0f, 1.0f}) {
    w.mesh.panel({side * 0.05f * size, 0, 0.08f * size}, {side * 0.05f * size, 0, -0.08f * size},
                 {side * span, 0.02f * size, -0.02f * size}, {side * span, 0.02f * size, -0.1f * size},
                 kWhite, {Float2{0, 0}, Float2{0, 1}, Float2{1, 0}, Float2{1, 1}});
  }
  swayByReach(w, span);
  if (body == "gull")
    p.in("beak").mesh.box({0, -0.01f * size, 0.22f * size}, {0.03f, 0.02f, 0.07f}, 0, kWhite);
  return s;
}

// A standing figure in the crowd's colour slots; `reach` raises the forearms
// of a cheering spectator.
Sketch spectator(float height, float build, float reach, bool longHair) {
  Sketch s;
  SketchPart& p = s.part();
  const float k = height / 1.75f;
  for (float x : {-0.1f, 0.1f}) {
    const float hx = x * build;
    p.in("clothes-shoes").mesh.box({hx, 0, 0.03f}, {0.1f, 0.08f, 0.24f}, 0, kWhite);
    p.in("clothes-shins").mesh.beam({hx, 0.08f, 0}, {hx, 0.48f * k, 0}, 0.1f, kWhite);
    p.in("clothes-legs").mesh.beam({hx, 0.48f * k, 0}, {hx, 0.92f * k, 0}, 0.13f, kWhite);
  }
  p.in("clothes").mesh.box({0, 0.9f * k, 0}, {0.38f * build, 0.52f * k, 0.22f}, 0, kWhite);
  p.in("clothes-stripe").mesh.box({0, 1.12f * k, 0}, {0.39f * build, 0.08f * k, 0.23f}, 0, kWhite);
  for (float side : {-1.0f, 1.0f}) {
    const Float3 shoulder{side * 0.23f * build, 1.38f * k, 0};
    const Float3 elbow{side * 0.26f * build, 1.1f * k, 0.04f};
    const Float3 wrist{side * (0.27f + 0.05f * reach) * build, (0.86f + 0.9f * reach) * k, 0.1f};
    p.in("clothes-sleeve").mesh.beam(shoulder, elbow, 0.09f, kWhite);
    p.in("skin-forearm").mesh.beam(elbow, wrist, 0.07f, kWhite);
    const Float3 hand = reach > 0 ? wrist : wrist - Float3{0, 0.09f, 0};
    p.in("skin-hand").mesh.box(hand, {0.07f, 0.09f, 0.05f}, 0, kWhite);
  }
  p.in("skin").mesh.prism({0, 1.42f * k, 0}, 0.05f, 0.05f, 0.08f * k, 6, kWhite);
  p.in("skin-face").mesh.box({0, 1.5f * k, 0}, {0.17f, 0.22f * k, 0.2f}, 0, kWhite);
  p.in("hair").mesh.box({0, 1.68f * k, -0.01f}, {0.18f, 0.06f * k, 0.21f}, 0, kWhite);
  if (longHair) p.in("hair").mesh.box({0, 1.4f * k, -0.1f}, {0.18f, 0.3f * k, 0.04f}, 0, kWhite);
  return s;
}

Sketch bench() {
  Sketch s;
  SketchPart& seat = s.part("seat");
  for (int i = 0; i < 3; ++i) {
    seat.in("wood").mesh.box({0, 0.42f, -0.15f + 0.12f * static_cast<float>(i)}, {1.8f, 0.04f, 0.09f}, 0,
                             kWhite);
  }
  seat.in("wood").mesh.box({0, 0.6f, -0.26f}, {1.8f, 0.3f, 0.04f}, 0, kWhite);
  // Each end stands on its own footing, so a bench on a slope keeps both feet down.
  for (auto [name, x] : {std::pair{"footing-left", -0.8f}, std::pair{"footing-right", 0.8f}}) {
    SketchPart& end = s.part(std::string(name), {x, 0, 0});
    end.in("metal").mesh.box({0, 0, -0.15f}, {0.06f, 0.42f, 0.06f}, 0, kWhite);
    end.in("metal").mesh.box({0, 0, 0.15f}, {0.06f, 0.42f, 0.06f}, 0, kWhite);
    end.in("metal").mesh.beam({0, 0.3f, -0.15f}, {0, 0.3f, 0.15f}, 0.04f, kWhite);
  }
  groundGrid(s.part("pad").in("drape-gravel").mesh, -1.2f, 1.2f, -0.7f, 0.7f, 4, 2, 0.02f, kWhite);
  return s;
}

Sketch lamp() {
  Sketch s;
  SketchPart& p = s.part();
  p.in("metal").mesh.prism({0, 0, 0}, 0.09f, 0.06f, 4.2f, 8, kWhite);
  p.in("metal").mesh.beam({0, 4.1f, 0}, {0, 4.3f, 0.7f}, 0.06f, kWhite);
  p.in("metal").mesh.box({0, 4.2f, 0.8f}, {0.3f, 0.12f, 0.4f}, 0, kWhite);
  // The glass is one triangle: the sink makes one light point of it.
  MeshData& glass = p.in("lamplight").mesh;
  const std::uint32_t g0 = glass.vertex({-0.1f, 4.18f, 0.7f}, kWhite);
  const std::uint32_t g1 = glass.vertex({0.1f, 4.18f, 0.7f}, kWhite);
  const std::uint32_t g2 = glass.vertex({0, 4.18f, 0.92f}, kWhite);
  glass.tri(g0, g1, g2);
  SketchMesh& halo = p.in("halo-lamp", true);
  halo.mesh.panel({-0.6f, 3.6f, 0.8f}, {0.6f, 3.6f, 0.8f}, {-0.6f, 4.8f, 0.8f}, {0.6f, 4.8f, 0.8f}, kWhite,
                  {Float2{0, 0}, Float2{1, 0}, Float2{0, 1}, Float2{1, 1}});
  halo.sway.assign(halo.mesh.vertexCount(), 0.25f);
  p.in("light-pool", true)
      .mesh.panel({-2, 0.03f, -1.2f}, {2, 0.03f, -1.2f}, {-2, 0.03f, 2.8f}, {2, 0.03f, 2.8f}, kWhite,
                  {Float2{0, 0}, Float2{1, 0}, Float2{0, 1}, Float2{1, 1}});
  return s;
}

Sketch gate() {
  Sketch s;
  SketchPart& posts = s.part("posts");
  posts.in("wood").mesh.prism({-1.6f, 0, 0}, 0.1f, 0.09f, 1.4f, 6, kWhite);
  posts.in("wood").mesh.prism({1.6f, 0, 0}, 0.1f, 0.09f, 1.4f, 6, kWhite);
  // The door swings about its hinge post when a rider comes near.
  SketchPart& door = s.part("door", {-1.5f, 0, 0});
  door.opens = "turn 100 25";
  for (int i = 0; i < 4; ++i) {
    const float y = 0.3f + 0.3f * static_cast<float>(i);
    door.in("wood-gate").mesh.beam({0, y, 0}, {3.0f, y, 0}, 0.06f, kWhite);
  }
  door.in("wood-gate").mesh.beam({0, 0.25f, 0}, {0, 1.25f, 0}, 0.07f, kWhite);
  door.in("wood-gate").mesh.beam({3.0f, 0.25f, 0}, {3.0f, 1.25f, 0}, 0.07f, kWhite);
  door.in("wood-gate").mesh.beam({0.05f, 0.3f, 0}, {2.95f, 1.2f, 0}, 0.05f, kWhite);
  // A water trough beside the gate, fed from a pipe.
  SketchPart& trough = s.part("trough", {2.6f, 0, 1.2f});
  trough.in("trough").mesh.box({0, 0, 0}, {1.4f, 0.5f, 0.5f}, 0, kWhite);
  trough.in("water", true)
      .mesh.panel({-0.62f, 0.46f, -0.18f}, {0.62f, 0.46f, -0.18f}, {-0.62f, 0.46f, 0.18f},
                  {0.62f, 0.46f, 0.18f}, kWhite, {Float2{0, 0}, Float2{1, 0}, Float2{0, 1}, Float2{1, 1}});
  trough.in("metal").mesh.beam({0.55f, 0.5f, 0.3f}, {0.55f, 0.85f, 0.3f}, 0.04f, kWhite);
  trough.in("metal").mesh.beam({0.55f, 0.85f, 0.3f}, {0.55f, 0.85f, 0.05f}, 0.04f, kWhite);
  trough.in("falls", true)
      .mesh.panel({0.52f, 0.83f, 0.05f}, {0.58f, 0.83f, 0.05f}, {0.52f, 0.46f, 0.02f}, {0.58f, 0.46f, 0.02f},
                  kWhite, {Float2{0, 0}, Float2{1, 0}, Float2{0, 1}, Float2{1, 1}});
  return s;
}

Sketch sign() {
  Sketch s;
  // The posts follow the ground under them; the board keeps its height.
  SketchPart& stand = s.part("stand");
  stand.in("metal").mesh.prism({-0.5f, 0, 0}, 0.04f, 0.04f, 2.0f, 6, kWhite);
  stand.in("metal").mesh.prism({0.5f, 0, 0}, 0.04f, 0.04f, 2.0f, 6, kWhite);
  SketchPart& board = s.part("sign", {0, 1.5f, 0});
  board.in("metal").mesh.box({0, -0.42f, 0}, {1.24f, 0.84f, 0.04f}, 0, kWhite);
  board.in("board-sign", true)
      .mesh.panel({-0.6f, -0.4f, 0.03f}, {0.6f, -0.4f, 0.03f}, {-0.6f, 0.4f, 0.03f}, {0.6f, 0.4f, 0.03f},
                  kWhite, {Float2{0, 0}, Float2{1, 0}, Float2{0, 1}, Float2{1, 1}});
  board.in("screen-sign", true)
      .mesh.panel({0.6f, -0.4f, -0.03f}, {-0.6f, -0.4f, -0.03f}, {0.6f, 0.4f, -0.03f}, {-0.6f, 0.4f, -0.03f},
                  kWhite, {Float2{0, 0}, Float2{1, 0}, Float2{0, 1}, Float2{1, 1}});
  return s;
}

// ---- OBJ text.

std::string objNumber(float value, int decimals) {
  return OBJWriter::fixed(value, decimals);
}

std::string objText(const Sketch& sketch, std::string_view stem) {
  std::string out = "# Rivok base model " + std::string(stem) + ", made by tools/MakeBaseModels\n";
  std::size_t positions = 1;
  std::size_t textures = 1;
  for (const SketchPart& part : sketch.parts) {
    if (part.name) {
      out += "o " + *part.name + "\n";
      if (!(part.pivot == Float3{})) {
        out += "# pivot " + objNumber(part.pivot.x, 3) + " " + objNumber(part.pivot.y, 3) + " " +
               objNumber(part.pivot.z, 3) + "\n";
      }
      if (!part.opens.empty()) out += "# opens " + part.opens + "\n";
    }
    for (const SketchMesh& m : part.meshes) {
      const MeshData& mesh = m.mesh;
      for (std::size_t i = 0; i < mesh.vertexCount(); ++i) {
        const Float4& p = mesh.positions[i];
        out += "v " + objNumber(p.x, 3) + " " + objNumber(p.y, 3) + " " + objNumber(p.z, 3);
        if (sketch.colours) {
          const Float4& c = mesh.colors[i];
          out += " " + objNumber(c.x, 3) + " " + objNumber(c.y, 3) + " " + objNumber(c.z, 3);
        }
        out += "\n";
      }
      const bool uvs = m.textured || !m.sway.empty();
      if (uvs) {
        for (std::size_t i = 0; i < mesh.vertexCount(); ++i) {
          out += "vt " + objNumber(mesh.uvs[i].x, 4) + " " + objNumber(mesh.uvs[i].y, 4);
          if (!m.sway.empty()) out += " " + objNumber(m.sway[i], 3);
          out += "\n";
        }
      }
      out += "usemtl " + m.material + "\n";
      for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        out += "f";
        for (std::size_t k = 0; k < 3; ++k) {
          const std::size_t i = mesh.indices[t + k];
          out += " " + std::to_string(positions + i);
          if (uvs) out += "/" + std::to_string(textures + i);
        }
        out += "\n";
      }
      positions += mesh.vertexCount();
      if (uvs) textures += mesh.vertexCount();
    }
  }
  return out;
}

// ---- Materials.

ModelMaterials::Material colourMaterial(std::string hex, float glow = 0, bool doubleSided = false) {
  return ModelMaterials::Material(std::nullopt, std::move(hex), std::nullopt, glow, doubleSided, std::nullopt,
                                  std::nullopt);
}

using NamedHex = std::pair<const char*, const char*>;

ModelMaterials baseMaterials() {
  ModelMaterials out;
  auto& m = out.materials;
  m["bark"] = colourMaterial("#5a4632");
  m["bark-birch"] = colourMaterial("#e6e2d8");
  for (auto [name, hex] : std::initializer_list<NamedHex>{{"leaves-oak", "#4f7a2e"},
                                                          {"leaves-beech", "#5e8a34"},
                                                          {"leaves-birch", "#86a84a"},
                                                          {"leaves-pine", "#2f5530"},
                                                          {"leaves-spruce", "#2a4a35"},
                                                          {"leaves-olive", "#7d8f62"},
                                                          {"leaves-cypress", "#34502c"},
                                                          {"leaves-bush", "#4a6e2c"},
                                                          {"sway-fern", "#4f8a3a"},
                                                          {"sway-grass", "#6f9a3e"},
                                                          {"sway-stem", "#5a8a36"},
                                                          {"flutter-gull", "#d8dadc"},
                                                          {"flutter-crow", "#18181c"}}) {
    m[name] = colourMaterial(hex, 0, true);
  }
  m["sway-bloom"] = colourMaterial("#e0c040");

  ModelMaterials::Projection box;
  box.space = ModelMaterials::Projection::Space::box;
  box.tile = {1.5f, 1.5f};
  box.contrast = 1.2f;
  box.normal = "rock-normal.png";
  box.bump = 0.8f;
  m["rock"] = ModelMaterials::Material("rock.png", "#8a8578", std::nullopt, 0, false, std::nullopt, box);
  ModelMaterials::Projection world;
  world.space = ModelMaterials::Projection::Space::world;
  world.tile = {2, 2};
  m["drape-gravel"] =
      ModelMaterials::Material("gravel.png", "#a49a88", std::nullopt, 0, false, std::nullopt, world);

  for (auto [name, hex] : std::initializer_list<NamedHex>{
           {"paint", "#b03030"},        {"accent", "#f0f0f0"},         {"windows", "#202830"},
           {"tyre", "#1a1a1a"},         {"sheep-legs", "#2a2622"},     {"sheep-face", "#3a332c"},
           {"gull", "#f2f2ee"},         {"beak", "#e0a020"},           {"crow", "#1c1c20"},
           {"clothes", "#3050c0"},      {"clothes-stripe", "#f0f0f0"}, {"clothes-sleeve", "#3050c0"},
           {"clothes-legs", "#2a2a34"}, {"clothes-shins", "#2a2a34"},  {"clothes-shoes", "#202020"},
           {"skin", "#f1c7a5"},         {"skin-face", "#f1c7a5"},      {"skin-forearm", "#f1c7a5"},
           {"skin-hand", "#f1c7a5"},    {"hair", "#2b1d14"},           {"wood", "#7a5a3a"},
           {"wood-gate", "#8a6a44"},    {"metal", "#3c3f44"},          {"trough", "#8c8880"},
           {"water", "#3a6a8a"},        {"falls", "#cfe4f0"},          {"board-sign", "#f4f0e0"},
           {"screen-sign", "#20242a"}}) {
    m[name] = colourMaterial(hex);
  }
  // The deer's coat colour is in its vertices; its own entry keeps it white.
  m["deer/coat"] = colourMaterial("#ffffff");
  m["headlamp"] = colourMaterial("#fff4d0", 1.5f);
  m["lamplight"] = colourMaterial("#ffe8b0", 2);
  m["halo-lamp"] = colourMaterial("#ffd890", 1);
  m["light-pool"] = colourMaterial("#ffe0a0", 0.6f);
  return out;
}

// ---- Pictures: 32 × 32 RGB, tileable, in stored (uncompressed) DEFLATE
// blocks so the bytes do not depend on the zlib that wrote them.

constexpr int kPictureSide = 32;

void appendPNGChunk(Data& out, std::string_view type, ByteView data) {
  appendBE<std::uint32_t>(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  appendBE<std::uint32_t>(out, crc32(ByteView(out).subspan(typeAt)));
}

Data rgbPNG(const std::vector<Float3>& pixels) {
  Data raw;
  for (int y = 0; y < kPictureSide; ++y) {
    raw.push_back(0);
    for (int x = 0; x < kPictureSide; ++x) {
      const Float3 c = pixels[static_cast<std::size_t>(y * kPictureSide + x)];
      for (float v : {c.x, c.y, c.z}) {
        raw.push_back(static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)));
      }
    }
  }
  Data zlib = {0x78, 0x01};
  for (std::size_t at = 0; at < raw.size(); at += 65535) {
    const std::size_t length = std::min<std::size_t>(65535, raw.size() - at);
    zlib.push_back(at + length == raw.size() ? 1 : 0);
    zlib.push_back(static_cast<std::uint8_t>(length & 0xFF));
    zlib.push_back(static_cast<std::uint8_t>(length >> 8));
    zlib.push_back(static_cast<std::uint8_t>(~length & 0xFF));
    zlib.push_back(static_cast<std::uint8_t>((~length >> 8) & 0xFF));
    zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                raw.begin() + static_cast<std::ptrdiff_t>(at + length));
  }
  appendBE<std::uint32_t>(zlib, adler32(raw));
  Data header;
  appendBE<std::uint32_t>(header, kPictureSide);
  appendBE<std::uint32_t>(header, kPictureSide);
  header.insert(header.end(), {8, 2, 0, 0, 0});
  Data out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  appendPNGChunk(out, "IHDR", header);
  appendPNGChunk(out, "IDAT", zlib);
  appendPNGChunk(out, "IEND", {});
  return out;
}

// Value noise on a lattice that wraps at the picture's edge, so the picture tiles.
std::vector<float> tilingNoise(SeededRNG& rng, int cells) {
  std::vector<float> lattice(static_cast<std::size_t>(cells * cells));
  for (float& v : lattice) v = rng.closedFloat(0, 1);
  std::vector<float> out(static_cast<std::size_t>(kPictureSide * kPictureSide));
  const float step = static_cast<float>(kPictureSide) / static_cast<float>(cells);
  for (int y = 0; y < kPictureSide; ++y) {
    for (int x = 0; x < kPictureSide; ++x) {
      const float fx = static_cast<float>(x) / step;
      const float fy = static_cast<float>(y) / step;
      const int x0 = static_cast<int>(fx);
      const int y0 = static_cast<int>(fy);
      float tx = fx - static_cast<float>(x0);
      float ty = fy - static_cast<float>(y0);
      tx = tx * tx * (3 - 2 * tx);
      ty = ty * ty * (3 - 2 * ty);
      auto at = [&](int i, int j) {
        return lattice[static_cast<std::size_t>((j % cells) * cells + (i % cells))];
      };
      const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * tx;
      const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * tx;
      out[static_cast<std::size_t>(y * kPictureSide + x)] = top + (bottom - top) * ty;
    }
  }
  return out;
}

std::vector<float> rockHeights(SeededRNG& rng) {
  const std::vector<float> coarse = tilingNoise(rng, 4);
  const std::vector<float> fine = tilingNoise(rng, 16);
  std::vector<float> out(coarse.size());
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = coarse[i] * 0.65f + fine[i] * 0.35f;
  return out;
}

Data rockPicture(const std::vector<float>& heights) {
  std::vector<Float3> pixels;
  for (float h : heights) pixels.push_back(Float3{0.42f, 0.4f, 0.37f} + Float3{0.45f, 0.44f, 0.42f} * h);
  return rgbPNG(pixels);
}

// Normals of the height field, with differences that wrap like the picture.
Data rockNormals(const std::vector<float>& heights) {
  std::vector<Float3> pixels;
  auto h = [&](int x, int y) {
    const int wx = (x + kPictureSide) % kPictureSide;
    const int wy = (y + kPictureSide) % kPictureSide;
    return heights[static_cast<std::size_t>(wy * kPictureSide + wx)];
  };
  for (int y = 0; y < kPictureSide; ++y) {
    for (int x = 0; x < kPictureSide; ++x) {
      const float dx = (h(x + 1, y) - h(x - 1, y)) * 4;
      const float dy = (h(x, y + 1) - h(x, y - 1)) * 4;
      const float length = std::sqrt(dx * dx + dy * dy + 1);
      pixels.push_back(Float3{-dx / length, -dy / length, 1 / length} * 0.5f + Float3{0.5f, 0.5f, 0.5f});
    }
  }
  return rgbPNG(pixels);
}

Data gravelPicture(SeededRNG& rng) {
  const std::vector<float> base = tilingNoise(rng, 8);
  std::vector<Float3> pixels;
  for (float b : base) {
    const float speck = rng.closedFloat(-0.12f, 0.12f);
    const float v = 0.5f + 0.3f * b + speck;
    pixels.push_back(Float3{v * 1.02f, v, v * 0.92f});
  }
  return rgbPNG(pixels);
}

}  // namespace

std::map<std::string, Data> BaseModels::files() {
  std::map<std::string, Data> out;
  const auto add = [&](std::string_view stem, const std::function<Sketch(SeededRNG&)>& make) {
    SeededRNG rng(seed ^ stemHash(stem));
    const std::string text = objText(make(rng), stem);
    out["models/" + std::string(stem) + ".obj"] = Data(text.begin(), text.end());
  };
  add("oak", [](SeededRNG& r) { return oakModel(r, 4, 4, 8); });
  add("oak.far", [](SeededRNG& r) { return oakModel(r, 1, 0, 4); });
  add("oak.hi", [](SeededRNG& r) { return oakModel(r, 7, 8, 12); });
  add("beech", [](SeededRNG& r) { return broadleaf(r, "bark", "leaves-beech", 0.34f, 4.5f, 3.2f, 4, 3, 8); });
  add("beech.far",
      [](SeededRNG& r) { return broadleaf(r, "bark", "leaves-beech", 0.34f, 4.5f, 3.2f, 1, 0, 4); });
  add("birch",
      [](SeededRNG& r) { return broadleaf(r, "bark-birch", "leaves-birch", 0.16f, 5.5f, 1.8f, 3, 2, 6); });
  add("birch.far",
      [](SeededRNG& r) { return broadleaf(r, "bark-birch", "leaves-birch", 0.16f, 5.5f, 1.8f, 1, 0, 4); });
  add("pine", [](SeededRNG&) { return conifer("leaves-pine", 10, 2.2f, 4, 8); });
  add("pine.far", [](SeededRNG&) { return conifer("leaves-pine", 10, 2.2f, 2, 5); });
  add("spruce", [](SeededRNG&) { return conifer("leaves-spruce", 12, 2.0f, 5, 8); });
  add("spruce.far", [](SeededRNG&) { return conifer("leaves-spruce", 12, 2.0f, 2, 5); });
  add("olive", [](SeededRNG& r) { return olive(r, false); });
  add("olive.far", [](SeededRNG& r) { return olive(r, true); });
  add("cypress", [](SeededRNG&) { return cypress(false); });
  add("cypress.far", [](SeededRNG&) { return cypress(true); });
  add("bush", bush);
  add("fern", fern);
  add("grass", grass);
  add("flower", flower);
  add("stone", stone);
  add("car", [](SeededRNG&) { return car(false); });
  add("car.far", [](SeededRNG&) { return car(true); });
  add("deer", deer);
  add("sheep", sheep);
  add("gull", [](SeededRNG& r) { return bird(r, "gull", "flutter-gull", 1.0f); });
  add("crow", [](SeededRNG& r) { return bird(r, "crow", "flutter-crow", 0.8f); });
  add("spectator-a", [](SeededRNG&) { return spectator(1.75f, 1.0f, 0, false); });
  add("spectator-b", [](SeededRNG&) { return spectator(1.65f, 0.9f, 1, true); });
  add("bench", [](SeededRNG&) { return bench(); });
  add("lamp", [](SeededRNG&) { return lamp(); });
  add("gate", [](SeededRNG&) { return gate(); });
  add("sign", [](SeededRNG&) { return sign(); });

  out["materials.json"] = baseMaterials().encoded();

  SeededRNG pictures(seed ^ stemHash("textures"));
  const std::vector<float> heights = rockHeights(pictures);
  out["textures/rock.png"] = rockPicture(heights);
  out["textures/rock-normal.png"] = rockNormals(heights);
  out["textures/gravel.png"] = gravelPicture(pictures);
  return out;
}

}  // namespace rivok
