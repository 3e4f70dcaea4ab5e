#include "RivokModelKit/BuildMat.hpp"

#include <algorithm>

#include "RivokCore/Models/ModelMaterials.hpp"

namespace rivok {

namespace {

constexpr std::array<BuildShading, 16> buildShadings = {{
    {{0, 1.8f, 0.14f, 0.9f}, {0.85f, 0.7f, 0.5f, 0}, {0.5f, 0.42f, 0.42f, 1}},
    {{1, 1.2f, 0.08f, 1}, {0.95f, 0.85f, 0, 0}, {0.62f, 0.6f, 0.55f, 0}},
    {{2, 2.4f, 0.12f, 0.9f}, {0.5f, 0, 0.3f, 0}, {1, 1, 1, 1}},
    {{3, 2.4f, 0.22f, 1.3f}, {0.75f, 0, 0.4f, 0}, {1, 1, 1, 1}},
    {{4, 4, 0, 0.8f}, {0.6f, 0.9f, 0, 0}, {0.36f, 0.28f, 0.19f, 0}},
    {{3, 2.4f, 0.03f, 1}, {0, 0, 0, 0}, {1, 1, 1, 1}},
    {{5, 2, 0.04f, 0.9f}, {-0.65f, 0.5f, 0, 0}, {0.55f, 0.5f, 0.45f, 1}},
    {{6, 2.4f, 0.2f, 1.2f}, {-0.8f, 0.6f, 0.3f, 0}, {0.35f, 0.33f, 0.3f, 1}},
    {{7, 2.4f, 0.08f, 0.9f}, {-0.6f, 0, 0.1f, 0}, {1, 1, 1, 1}},
    {{8, 3, 0.05f, 0.8f}, {-0.3f, 0.5f, 0, 0}, {1.3f, 1.25f, 1.1f, 1}},
    {{9, 2.4f, 0.2f, 1}, {-0.6f, 0.55f, 0.6f, 0}, {0.45f, 0.43f, 0.28f, 0}},
    {{10, 1.6f, 0.1f, 0.9f}, {-0.65f, 0, 0, 0}, {1, 1, 1, 1}},
    {{11, 1.2f, 0.16f, 0.9f}, {-0.7f, 0, 0.2f, 0}, {1, 1, 1, 1}},
    {{12, 3, 0.14f, 1}, {-0.6f, 0.6f, 0.2f, 0}, {0.5f, 0.5f, 0.36f, 0}},
    {{13, 1.2f, 0.18f, 0.9f}, {-0.6f, 0.5f, 0.5f, 0}, {0.16f, 0.2f, 0.07f, 0}},
    {{14, 4, 0, 0.6f}, {-0.35f, 0.4f, 0, 0}, {0.85f, 0.82f, 0.78f, 1}},
}};

}  // namespace

std::optional<BuildMat> buildMatFromRaw(int raw) {
  if (raw < 0 || raw > 15) return std::nullopt;
  return static_cast<BuildMat>(raw);
}

const std::array<BuildMat, 16>& allBuildMats() {
  static const std::array<BuildMat, 16> all = [] {
    std::array<BuildMat, 16> cases{};
    for (int i = 0; i < 16; ++i) cases[static_cast<std::size_t>(i)] = static_cast<BuildMat>(i);
    return cases;
  }();
  return all;
}

const BuildShading& shading(BuildMat material) {
  return buildShadings[static_cast<std::size_t>(material)];
}

Float2 buildMatUv(BuildMat wall, BuildMat roof, float seed) {
  const float s = seed <= 0 ? 0 : std::min(seed, 0.999f);
  return {static_cast<float>(static_cast<int>(wall)) + 0.25f + s * 0.5f,
          -(static_cast<float>(static_cast<int>(roof)) + 16.5f)};
}

std::optional<BuildMat> buildMatNamed(std::string_view name) {
  const auto& names = ModelMaterials::buildMaterials;
  const auto found = std::find(names.begin(), names.end(), name);
  if (found == names.end()) return std::nullopt;
  return buildMatFromRaw(static_cast<int>(found - names.begin()));
}

}  // namespace rivok
