#include "RivokModelKit/WorldSurfaces.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "RivokPlatform/Concurrency/LockedBox.hpp"

namespace rivok {

namespace {

using LooksEntry = std::pair<ModelMaterials, std::vector<ModelMaterials::WorldLook>>;

constexpr std::size_t looksCacheEntries = 8;

LockedBox<std::vector<LooksEntry>>& looksCache() {
  static LockedBox<std::vector<LooksEntry>> cache{{}};
  return cache;
}

}  // namespace

std::optional<int> WorldSurfaces::place(const ModelMaterials::Material& material,
                                        const ModelMaterials& materials, std::string_view library) {
  if (!material.project || material.project->space != ModelMaterials::Projection::Space::world ||
      !material.texture) {
    return std::nullopt;
  }
  const ModelMaterials::WorldLook look{*material.texture, material.project->normal, material.project->tile,
                                       material.project->contrast, material.project->bump};
  const std::vector<ModelMaterials::WorldLook> all = looks(materials);
  const auto found = std::find(all.begin(), all.end(), look);
  if (found == all.end()) return std::nullopt;
  const int index = static_cast<int>(found - all.begin());
  return library == "base" ? index : index + perLibrary;
}

std::optional<int> WorldSurfaces::place(float alpha) {
  if (!(alpha >= 0.25f && alpha < 0.5f)) return std::nullopt;
  return static_cast<int>((alpha - 0.25f) * 128);
}

std::vector<ModelMaterials::WorldLook> WorldSurfaces::looks(const ModelMaterials& materials) {
  LockedBox<std::vector<LooksEntry>>& cache = looksCache();
  std::optional<std::vector<ModelMaterials::WorldLook>> hit = cache.withLock(
      [&](std::vector<LooksEntry>& entries) -> std::optional<std::vector<ModelMaterials::WorldLook>> {
        for (const LooksEntry& entry : entries) {
          if (entry.first == materials) return entry.second;
        }
        return std::nullopt;
      });
  if (hit) return std::move(*hit);

  // Worked out outside the lock; two tasks that miss at once both append.
  std::vector<ModelMaterials::WorldLook> found = materials.worldLooks();
  if (found.size() > static_cast<std::size_t>(perLibrary)) found.resize(perLibrary);
  cache.withLock([&](std::vector<LooksEntry>& entries) {
    entries.emplace_back(materials, found);
    if (entries.size() > looksCacheEntries) entries.erase(entries.begin());
  });
  return found;
}

}  // namespace rivok
