#include "RivokModelKit/MeshData.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "RivokScene/Geometry.hpp"
#include "RivokScene/Material.hpp"
#include "RivokScene/Node.hpp"

namespace rivok {

namespace {

constexpr std::uint64_t meshIndexLimit = std::uint64_t{1} << 32;

// The index of the next vertex: refused when 32-bit indices could not reach it.
std::uint32_t meshBase(const MeshData& mesh, std::size_t adding) {
  const std::uint64_t count = mesh.positions.size();
  if (count + adding > meshIndexLimit) {
    throw std::length_error("a mesh holds fewer than 2^32 vertices");
  }
  return static_cast<std::uint32_t>(count);
}

void checkMeshSource(const MeshData& other) {
  if (other.colors.size() < other.positions.size() || other.uvs.size() < other.positions.size()) {
    throw std::invalid_argument("a mesh's colours and uvs cover every vertex");
  }
}

void appendMeshIndices(MeshData& mesh, const MeshData& other, std::uint32_t base) {
  mesh.indices.reserve(mesh.indices.size() + other.indices.size());
  for (const std::uint32_t index : other.indices) {
    if (std::uint64_t{index} + base >= meshIndexLimit) throw std::length_error("a mesh index passes 32 bits");
    mesh.indices.push_back(index + base);
  }
}

Float4 meshPadded(Float3 v) {
  return {v.x, v.y, v.z, 0};
}

Float4 meshTinted(Float4 colour, Float3 tint) {
  return {tint.x * colour.x, tint.y * colour.y, tint.z * colour.z, colour.w};
}

template <class T>
scene::SharedBytes meshBytes(const std::vector<T>& values) {
  std::vector<std::uint8_t> bytes(values.size() * sizeof(T));
  if (!bytes.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
  return scene::shareBytes(std::move(bytes));
}

}  // namespace

std::uint32_t MeshData::vertex(Float3 p, Float3 colour, Float2 uv, float alpha) {
  const std::uint32_t index = meshBase(*this, 1);
  positions.push_back(meshPadded(p));
  colors.push_back({colour.x, colour.y, colour.z, alpha});
  uvs.push_back(uv);
  return index;
}

void MeshData::tri(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  indices.insert(indices.end(), {a, b, c});
}

void MeshData::quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  indices.insert(indices.end(), {a, b, c, b, d, c});
}

void MeshData::append(const MeshData& other, const Float4x4& m, Float3 tint, std::optional<float> phase) {
  const std::size_t n = other.positions.size();
  const std::uint32_t base = meshBase(*this, n);
  checkMeshSource(other);
  if (!normals.empty() || !other.normals.empty()) {
    normals.resize(std::max<std::size_t>(normals.size(), base), Float4{0, 1, 0, 0});
    normals.reserve(base + n);
    for (std::size_t j = 0; j < n; ++j) {
      const Float4 given = j < other.normals.size() ? other.normals[j] : Float4{0, 1, 0, 0};
      const Float3 turned = m.transformVector({given.x, given.y, given.z});
      const float length = std::sqrt(turned.x * turned.x + turned.y * turned.y + turned.z * turned.z);
      normals.push_back({turned.x / length, turned.y / length, turned.z / length, 0});
    }
  }
  positions.reserve(positions.size() + n);
  colors.reserve(colors.size() + n);
  uvs.reserve(uvs.size() + n);
  for (std::size_t j = 0; j < n; ++j) {
    const Float4 p = other.positions[j];
    positions.push_back(meshPadded(m.transformPoint({p.x, p.y, p.z})));
    colors.push_back(meshTinted(other.colors[j], tint));
    Float2 uv = other.uvs[j];
    if (phase) {
      // Below 6 the whole of uv.x is the phase; from 6 up its whole part is
      // the phase in eighths and its fraction stays.
      uv.x = uv.y < 6 ? *phase : std::floor(*phase * 8) + (uv.x - std::floor(uv.x));
    }
    uvs.push_back(uv);
  }
  appendMeshIndices(*this, other, base);
}

void MeshData::appendPerson(const MeshData& other, const Float4x4& m, Float3 tint, float stamp) {
  const std::size_t n = other.positions.size();
  const std::uint32_t base = meshBase(*this, n);
  normals.resize(std::max<std::size_t>(normals.size(), base), Float4{0, 1, 0, 0});
  checkMeshSource(other);
  positions.reserve(positions.size() + n);
  for (std::size_t i = 0; i < n; ++i) {
    const Float4 p = other.positions[i];
    positions.push_back(meshPadded(m.transformPoint({p.x, p.y, p.z})));
    colors.push_back(meshTinted(other.colors[i], tint));
    uvs.push_back({stamp, other.uvs[i].y});
    normals.push_back(i < other.normals.size() ? other.normals[i] : Float4{0, 0, 0, 0});
  }
  appendMeshIndices(*this, other, base);
}

std::optional<GeometryBox> MeshData::makeGeometry() const {
  if (indices.empty()) return std::nullopt;
  using Source = scene::GeometrySource;
  const std::size_t count = positions.size();
  const auto source = [](Source::Semantic semantic, scene::SharedBytes data, std::size_t vectors,
                         int components, std::size_t stride, int channel = 0) {
    Source made;
    made.semantic = semantic;
    made.channel = channel;
    made.data = std::move(data);
    made.vectorCount = vectors;
    made.componentsPerVector = components;
    made.dataStride = stride;
    return made;
  };
  std::vector<Source> sources;
  sources.push_back(source(Source::Semantic::vertex, meshBytes(positions), count, 3, 16));
  sources.push_back(source(Source::Semantic::colour, meshBytes(colors), colors.size(), 4, 16));
  sources.push_back(source(Source::Semantic::texcoord, meshBytes(uvs), uvs.size(), 2, 8));
  if (!uvs2.empty()) {
    std::vector<Float2> second = uvs2;
    second.resize(count, Float2{0, 0});
    sources.push_back(source(Source::Semantic::texcoord, meshBytes(second), count, 2, 8, 1));
  }
  if (!normals.empty() && normals.size() <= count) {
    std::vector<Float4> padded = normals;
    padded.resize(count, Float4{0, 1, 0, 0});
    sources.push_back(source(Source::Semantic::normal, meshBytes(padded), count, 3, 16));
  }
  scene::GeometryElement element;
  element.indices = meshBytes(indices);
  element.primitiveCount = indices.size() / 3;
  element.bytesPerIndex = 4;
  return GeometryBox{scene::Geometry::make(std::move(sources), {std::move(element)})};
}

std::shared_ptr<scene::Geometry> MeshData::geometry(std::shared_ptr<scene::Material> material) const {
  std::optional<GeometryBox> box = makeGeometry();
  if (!box) return nullptr;
  box->geometry->setMaterials({std::move(material)});
  return std::move(box->geometry);
}

std::shared_ptr<scene::Node> MeshData::node(std::shared_ptr<scene::Material> material) const {
  std::shared_ptr<scene::Geometry> made = geometry(std::move(material));
  if (!made) return nullptr;
  return scene::Node::make(std::move(made));
}

std::shared_ptr<scene::Node> GeometryBox::node(std::shared_ptr<scene::Material> material, bool shadow) const {
  geometry->setMaterials({std::move(material)});
  std::shared_ptr<scene::Node> made = scene::Node::make(geometry);
  made->setCastsShadow(shadow);
  return made;
}

}  // namespace rivok
