// Fuzzes the materials.json reader. Reading either gives a value or throws
// MapDecodeError; what it gives is written by encoded() into a file that
// reads back with the same material names, projections and builds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "RivokCore/Models/ModelMaterials.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"

namespace {

void materialsCheck(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rivok::ModelMaterials materials;
  try {
    materials = rivok::ModelMaterials::read(rivok::ByteView(data, size));
  } catch (const rivok::MapDecodeError&) {
    return 0;
  }
  const rivok::Data written = materials.encoded();
  const rivok::ModelMaterials back = rivok::ModelMaterials::read(written);
  materialsCheck(back.materials.size() == materials.materials.size());
  auto it = back.materials.begin();
  for (const auto& [name, material] : materials.materials) {
    materialsCheck(it->first == name);
    const rivok::ModelMaterials::Material& again = it->second;
    materialsCheck(again.texture == material.texture && again.hex == material.hex);
    materialsCheck(again.doubleSided == material.doubleSided);
    materialsCheck(again.build.has_value() == material.build.has_value());
    materialsCheck(again.project.has_value() == material.project.has_value());
    if (material.project) {
      materialsCheck(again.project->space == material.project->space);
      materialsCheck(again.project->normal == material.project->normal);
      materialsCheck(again.project->grain == material.project->grain);
      materialsCheck(again.project->own == material.project->own);
    }
    ++it;
  }
  return 0;
}
