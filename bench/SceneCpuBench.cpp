// The scene graph's per-frame CPU work, each beside a plain loop over the same
// data: world transforms after some nodes moved, particles stepped once, and a
// segment hit-tested against a large mesh. Each subject also runs alone, for
// its time per frame.

#include <glm/geometric.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "Ratio.hpp"
#include "RivokScene/Geometry.hpp"
#include "RivokScene/Node.hpp"
#include "RivokScene/ParticleSystem.hpp"
#include "RivokScene/Projection.hpp"
#include "RivokScene/SceneMath.hpp"

namespace {

using rivok::scene::Mat4;
using rivok::scene::Quat;
using rivok::scene::Vec3;

// ---- world transforms: 100 parents of 99 children each, 10,000 nodes ----

constexpr int kSceneParents = 100;
constexpr int kSceneChildrenEach = 99;
// 1,000 of the 10,000 move each frame: every tenth node, children only (in
// pre-order the parents sit at multiples of 100).
constexpr std::size_t kSceneMovedEvery = 10;
constexpr std::size_t kSceneFirstMoved = 5;

Vec3 sceneNodePosition(int i, float phase) {
  return {std::sin(0.37f * static_cast<float>(i) + phase), 0.01f * static_cast<float>(i % 97),
          std::cos(0.11f * i)};
}

Quat sceneNodeOrientation(int i) {
  return rivok::scene::quatFromEuler({0.01f * (i % 31), 0.02f * (i % 17), 0.0f});
}

class SceneTree {
 public:
  SceneTree() {
    root_ = rivok::scene::Node::make("root");
    int i = 0;
    for (int p = 0; p < kSceneParents; ++p) {
      auto parent = rivok::scene::Node::make();
      place(*parent, i++);
      for (int c = 0; c < kSceneChildrenEach; ++c) {
        auto child = rivok::scene::Node::make();
        place(*child, i++);
        parent->addChild(child);
      }
      root_->addChild(parent);
    }
    // Pre-order: each parent, then its children.
    root_->walk([this](rivok::scene::Node& node) {
      if (&node != root_.get()) nodes_.push_back(&node);
      return true;
    });
  }

  void frame(float phase) {
    for (std::size_t i = kSceneFirstMoved; i < nodes_.size(); i += kSceneMovedEvery) {
      nodes_[i]->setPosition(sceneNodePosition(static_cast<int>(i), phase));
    }
    float sum = 0;
    for (const rivok::scene::Node* node : nodes_) sum += node->worldTransform()[3][0];
    benchmark::DoNotOptimize(sum);
  }

 private:
  static void place(rivok::scene::Node& node, int i) {
    node.setPosition(sceneNodePosition(i, 0));
    node.setOrientation(sceneNodeOrientation(i));
    node.setScale(Vec3(1.0f + 0.001f * (i % 7)));
  }

  std::shared_ptr<rivok::scene::Node> root_;
  std::vector<rivok::scene::Node*> nodes_;
};

// The same tree as flat arrays, every world matrix composed afresh.
class SceneTreeArrays {
 public:
  SceneTreeArrays() {
    int i = 0;
    for (int p = 0; p < kSceneParents; ++p) {
      const int parent = i;
      add(i++, -1);
      for (int c = 0; c < kSceneChildrenEach; ++c) add(i++, parent);
    }
    world_.resize(position_.size());
  }

  void frame(float phase) {
    for (std::size_t i = kSceneFirstMoved; i < position_.size(); i += kSceneMovedEvery) {
      position_[i] = sceneNodePosition(static_cast<int>(i), phase);
    }
    float sum = 0;
    for (std::size_t i = 0; i < position_.size(); ++i) {
      const Mat4 local = rivok::scene::composeTransform(position_[i], orientation_[i], scale_[i]);
      world_[i] = parent_[i] < 0 ? local : world_[static_cast<std::size_t>(parent_[i])] * local;
      sum += world_[i][3][0];
    }
    benchmark::DoNotOptimize(sum);
  }

 private:
  void add(int i, int parent) {
    position_.push_back(sceneNodePosition(i, 0));
    orientation_.push_back(sceneNodeOrientation(i));
    scale_.push_back(Vec3(1.0f + 0.001f * (i % 7)));
    parent_.push_back(parent);
  }

  std::vector<Vec3> position_;
  std::vector<Quat> orientation_;
  std::vector<Vec3> scale_;
  std::vector<int> parent_;
  std::vector<Mat4> world_;
};

void sceneWorldTransforms(benchmark::State& state) {
  SceneTree tree;
  float phase = 0;
  for (auto _ : state) tree.frame(phase += 0.01f);
}

void sceneWorldTransformsAgainstArrays(benchmark::State& state) {
  SceneTree tree;
  SceneTreeArrays arrays;
  float phase = 0;
  rivok::bench::compare(
      state, [&] { tree.frame(phase += 0.01f); }, [&] { arrays.frame(phase); });
}

BENCHMARK(sceneWorldTransforms)->Unit(benchmark::kMicrosecond);
BENCHMARK(sceneWorldTransformsAgainstArrays)->Unit(benchmark::kMicrosecond);

// ---- particles: a steady population of 10,000 stepped at 60 Hz ----

constexpr double kSceneParticleStep = 1.0 / 60;
constexpr float kSceneParticleLife = 2;
constexpr std::size_t kSceneParticleCount = 10'000;

// A fountain whose births match its deaths at about 10,000 live particles.
std::shared_ptr<rivok::scene::ParticleSystem> sceneSteadyFountain(double& now) {
  auto system = rivok::scene::ParticleSystem::make(7);
  system->birthRate = static_cast<float>(kSceneParticleCount) / kSceneParticleLife;
  system->particleLifeSpan = kSceneParticleLife;
  system->emittingDirection = {0, 1, 0};
  system->spreadingAngle = 25;
  system->particleVelocity = 4;
  system->particleVelocityVariation = 1;
  system->particleSize = 0.05f;
  system->isAffectedByGravity = true;
  system->dampingFactor = 0.2f;
  system->opacityOverLife = {0, 1, 1, 0};
  // Fill up to the steady state before measuring.
  const Mat4 emitter = rivok::scene::identityMat4();
  for (now = 0; system->liveCount() < kSceneParticleCount - 100 || now < 2 * kSceneParticleLife;) {
    system->advance(now += kSceneParticleStep, emitter, {0, -9.8f, 0});
  }
  return system;
}

// The integration alone, over plain arrays of the same size.
struct SceneParticleArrays {
  std::vector<Vec3> position = std::vector<Vec3>(kSceneParticleCount, Vec3(0.0f));
  std::vector<Vec3> velocity = std::vector<Vec3>(kSceneParticleCount, Vec3(0.1f, 4.0f, 0.2f));
  std::vector<float> age = std::vector<float>(kSceneParticleCount, 0.0f);

  void step() {
    const float dt = static_cast<float>(kSceneParticleStep);
    const Vec3 gravity(0, -9.8f, 0);
    const float keep = 1 - 0.2f * dt;
    for (std::size_t i = 0; i < position.size(); ++i) {
      velocity[i] = (velocity[i] + gravity * dt) * keep;
      position[i] += velocity[i] * dt;
      age[i] += dt;
    }
    benchmark::DoNotOptimize(position.data());
  }
};

void sceneParticleStep(benchmark::State& state) {
  double now = 0;
  auto system = sceneSteadyFountain(now);
  const Mat4 emitter = rivok::scene::identityMat4();
  for (auto _ : state) system->advance(now += kSceneParticleStep, emitter, {0, -9.8f, 0});
  state.counters["live"] = static_cast<double>(system->liveCount());
}

void sceneParticleStepAgainstArrays(benchmark::State& state) {
  double now = 0;
  auto system = sceneSteadyFountain(now);
  SceneParticleArrays arrays;
  const Mat4 emitter = rivok::scene::identityMat4();
  rivok::bench::compare(
      state,
      [&] {
        system->advance(now += kSceneParticleStep, emitter, {0, -9.8f, 0});
      },
      [&] { arrays.step(); });
}

BENCHMARK(sceneParticleStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(sceneParticleStepAgainstArrays)->Unit(benchmark::kMicrosecond);

// ---- a segment against 100,000 triangles ----

constexpr int kSceneGridColumns = 250;
constexpr int kSceneGridRows = 200;  // 250 × 200 quads, two triangles each

// A rolling terrain in x–z, facing up.
struct SceneTerrain {
  std::vector<Vec3> positions;
  std::vector<std::uint32_t> indices;

  SceneTerrain() {
    for (int j = 0; j <= kSceneGridRows; ++j) {
      for (int i = 0; i <= kSceneGridColumns; ++i) {
        const float x = 0.1f * static_cast<float>(i) - 12.5f;
        const float z = 0.1f * static_cast<float>(j) - 10.0f;
        positions.emplace_back(x, 0.3f * std::sin(x) * std::cos(0.7f * z), z);
      }
    }
    const auto at = [](int i, int j) { return static_cast<std::uint32_t>(j * (kSceneGridColumns + 1) + i); };
    for (int j = 0; j < kSceneGridRows; ++j) {
      for (int i = 0; i < kSceneGridColumns; ++i) {
        const std::uint32_t a = at(i, j), b = at(i + 1, j), c = at(i, j + 1), d = at(i + 1, j + 1);
        indices.insert(indices.end(), {a, c, b, b, c, d});
      }
    }
  }
};

const SceneTerrain& sceneTerrain() {
  static const SceneTerrain terrain;
  return terrain;
}

std::shared_ptr<rivok::scene::Node> sceneTerrainNode() {
  const SceneTerrain& terrain = sceneTerrain();
  auto geometry = rivok::scene::Geometry::make({rivok::scene::GeometrySource::vertices(terrain.positions)},
                                               {rivok::scene::GeometryElement::triangles(terrain.indices)});
  return rivok::scene::Node::make(geometry);
}

// The segment moves a little every time, straight down through the terrain.
struct SceneProbe {
  int n = 0;
  Vec3 from() const {
    return {std::fmod(0.37f * static_cast<float>(n), 20.0f) - 10, 5, 0.13f * (n % 100) - 6};
  }
  Vec3 to() const { return from() - Vec3(0, 10, 0); }
};

// Möller–Trumbore over plain arrays: the nearest front-facing hit.
float scenePlainNearestHit(const SceneTerrain& terrain, Vec3 from, Vec3 to) {
  const Vec3 dir = to - from;
  float best = std::numeric_limits<float>::infinity();
  for (std::size_t f = 0; f + 2 < terrain.indices.size(); f += 3) {
    const Vec3 v0 = terrain.positions[terrain.indices[f]];
    const Vec3 e1 = terrain.positions[terrain.indices[f + 1]] - v0;
    const Vec3 e2 = terrain.positions[terrain.indices[f + 2]] - v0;
    const Vec3 p = glm::cross(dir, e2);
    const float det = glm::dot(e1, p);
    if (det <= 1e-12f) continue;
    const float inverseDet = 1 / det;
    const Vec3 s = from - v0;
    const float u = glm::dot(s, p) * inverseDet;
    if (u < 0 || u > 1) continue;
    const Vec3 q = glm::cross(s, e1);
    const float v = glm::dot(dir, q) * inverseDet;
    if (v < 0 || u + v > 1) continue;
    const float t = glm::dot(e2, q) * inverseDet;
    if (t >= 0 && t <= 1 && t < best) best = t;
  }
  return best;
}

void sceneHitTest(benchmark::State& state) {
  const auto node = sceneTerrainNode();
  SceneProbe probe;
  std::size_t hits = 0;
  for (auto _ : state) {
    ++probe.n;
    hits += rivok::scene::hitTestSegment(node, probe.from(), probe.to()).size();
  }
  state.counters["hits"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

void sceneHitTestAgainstPlainLoop(benchmark::State& state) {
  const auto node = sceneTerrainNode();
  const SceneTerrain& terrain = sceneTerrain();
  SceneProbe probe;
  rivok::bench::compare(
      state,
      [&] {
        ++probe.n;
        auto hits = rivok::scene::hitTestSegment(node, probe.from(), probe.to());
        benchmark::DoNotOptimize(hits);
      },
      [&] {
        float t = scenePlainNearestHit(terrain, probe.from(), probe.to());
        benchmark::DoNotOptimize(t);
      });
}

BENCHMARK(sceneHitTest)->Unit(benchmark::kMicrosecond);
BENCHMARK(sceneHitTestAgainstPlainLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
