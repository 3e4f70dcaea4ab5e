// Fuzzes the OBJ model reader under both presets. A model that reads, written
// back with exact numbers, reads again into the same parts, pivots,
// materials, positions and triangles.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "RivokCore/Models/OBJModel.hpp"
#include "RivokCore/Models/OBJWriter.hpp"

namespace {

void objCheck(bool ok) {
  if (!ok) std::abort();
}

void roundTrip(rivok::ByteView bytes, const rivok::OBJLimits& limits) {
  rivok::OBJModel model;
  try {
    model = rivok::OBJModel::read(bytes, limits);
  } catch (const rivok::OBJError& error) {
    objCheck(error.line >= 0 && !error.message.empty());
    return;
  }
  objCheck(model.triangles() > 0 && model.triangles() <= limits.triangles);
  objCheck(model.warnings.size() <= 16);
  const std::string text = rivok::OBJWriter::write(model, {}, rivok::OBJWriter::Precision::exact());
  // Each mesh's vertices are written apart, so a model near the size cap may
  // not fit again; such inputs are far beyond what the fuzzer makes.
  if (static_cast<std::int64_t>(text.size()) > limits.bytes) return;
  const rivok::OBJModel back = rivok::OBJModel::read(rivok::asBytes(text), limits);
  objCheck(back.parts.size() == model.parts.size());
  objCheck(back.materials() == model.materials());
  objCheck(back.triangles() == model.triangles());
  for (std::size_t p = 0; p < model.parts.size(); ++p) {
    const rivok::OBJModel::Part& a = model.parts[p];
    const rivok::OBJModel::Part& b = back.parts[p];
    objCheck(a.name == b.name && a.pivot == b.pivot && a.meshes.size() == b.meshes.size());
    for (std::size_t m = 0; m < a.meshes.size(); ++m) {
      objCheck(a.meshes[m].material == b.meshes[m].material);
      objCheck(a.meshes[m].positions == b.meshes[m].positions);
      objCheck(a.meshes[m].indices == b.meshes[m].indices);
      objCheck(a.meshes[m].uvs == b.meshes[m].uvs);
      objCheck(a.meshes[m].sway == b.meshes[m].sway);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const rivok::ByteView bytes(data, size);
  roundTrip(bytes, rivok::OBJLimits::model);
  roundTrip(bytes, rivok::OBJLimits::far);
  return 0;
}
