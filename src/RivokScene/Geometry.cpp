#include "RivokScene/Geometry.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>

#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok::scene {

namespace {

float halfToFloat(std::uint16_t h) {
  const std::uint32_t sign = static_cast<std::uint32_t>(h & 0x8000u) << 16;
  const std::uint32_t exponent = (h >> 10) & 0x1Fu;
  std::uint32_t mantissa = h & 0x3FFu;
  std::uint32_t bits;
  if (exponent == 0) {
    if (mantissa == 0) {
      bits = sign;
    } else {
      // Subnormal: normalise into a float's exponent range.
      int shift = 0;
      while ((mantissa & 0x400u) == 0) {
        mantissa <<= 1;
        ++shift;
      }
      mantissa &= 0x3FFu;
      bits = sign | static_cast<std::uint32_t>(127 - 15 - shift + 1) << 23 | mantissa << 13;
    }
  } else if (exponent == 31) {
    bits = sign | 0x7F800000u | mantissa << 13;
  } else {
    bits = sign | (exponent + 127 - 15) << 23 | mantissa << 13;
  }
  return std::bit_cast<float>(bits);
}

template <class T>
SharedBytes packedBytes(const std::vector<T>& values) {
  std::vector<std::uint8_t> bytes(values.size() * sizeof(T));
  if (!bytes.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
  return shareBytes(std::move(bytes));
}

template <class Vec>
GeometrySource floatSource(GeometrySource::Semantic semantic, const std::vector<Vec>& values,
                           int components) {
  std::vector<float> flat;
  flat.reserve(values.size() * static_cast<std::size_t>(components));
  for (const Vec& v : values) {
    for (int c = 0; c < components; ++c) flat.push_back(v[c]);
  }
  GeometrySource source;
  source.semantic = semantic;
  source.data = packedBytes(flat);
  source.vectorCount = values.size();
  source.componentsPerVector = components;
  return source;
}

std::string sourceName(std::size_t i) {
  return "source " + formatInteger(i);
}

}  // namespace

SharedBytes shareBytes(std::vector<std::uint8_t> bytes) {
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

float GeometrySource::read(std::size_t i, int c) const {
  const std::size_t at = dataOffset + i * stride() + static_cast<std::size_t>(c * bytesPerComponent());
  const std::uint8_t* p = data->data() + at;
  if (component == Component::float32) {
    float value;
    std::memcpy(&value, p, sizeof value);
    return value;
  }
  std::uint16_t half;
  std::memcpy(&half, p, sizeof half);
  return halfToFloat(half);
}

GeometrySource GeometrySource::vertices(const std::vector<Vec3>& points) {
  return floatSource(Semantic::vertex, points, 3);
}

GeometrySource GeometrySource::normals(const std::vector<Vec3>& normals) {
  return floatSource(Semantic::normal, normals, 3);
}

GeometrySource GeometrySource::colours(const std::vector<Vec4>& colours) {
  return floatSource(Semantic::colour, colours, 4);
}

GeometrySource GeometrySource::texcoords(const std::vector<Vec2>& points, int channel) {
  GeometrySource source = floatSource(Semantic::texcoord, points, 2);
  source.channel = channel;
  return source;
}

std::uint32_t GeometryElement::index(std::size_t i) const {
  const std::uint8_t* p = indices->data() + i * static_cast<std::size_t>(bytesPerIndex);
  if (bytesPerIndex == 2) {
    std::uint16_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
  }
  std::uint32_t value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

GeometryElement GeometryElement::triangles(const std::vector<std::uint32_t>& indices) {
  GeometryElement element;
  element.indices = packedBytes(indices);
  element.primitiveCount = indices.size() / 3;
  element.bytesPerIndex = 4;
  return element;
}

GeometryElement GeometryElement::triangles16(const std::vector<std::uint16_t>& indices) {
  GeometryElement element;
  element.indices = packedBytes(indices);
  element.primitiveCount = indices.size() / 3;
  element.bytesPerIndex = 2;
  return element;
}

Geometry::Geometry() = default;
Geometry::~Geometry() = default;

std::shared_ptr<Geometry> Geometry::make(std::vector<GeometrySource> sources,
                                         std::vector<GeometryElement> elements) {
  check(sources, elements);
  std::shared_ptr<Geometry> geometry(new Geometry());
  geometry->sources_ = std::move(sources);
  geometry->elements_ = std::move(elements);
  return geometry;
}

void Geometry::check(const std::vector<GeometrySource>& sources,
                     const std::vector<GeometryElement>& elements) {
  std::size_t vertexCount = std::numeric_limits<std::size_t>::max();
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const GeometrySource& s = sources[i];
    const std::string name = sourceName(i);
    if (!s.data) throw GeometryError(name + " has no data");
    if (s.componentsPerVector < 1 || s.componentsPerVector > 4) {
      throw GeometryError(name + " has " + formatInteger(s.componentsPerVector) +
                          " components a vector (1 to 4 allowed)");
    }
    if (s.semantic == GeometrySource::Semantic::texcoord && s.channel != 0 && s.channel != 1) {
      throw GeometryError(name + " uses texture channel " + formatInteger(s.channel) + " (0 or 1 allowed)");
    }
    const std::size_t vectorBytes = static_cast<std::size_t>(s.componentsPerVector * s.bytesPerComponent());
    if (s.dataStride != 0 && s.dataStride < vectorBytes) {
      throw GeometryError(name + " has a stride shorter than one vector");
    }
    if (s.vectorCount > 0) {
      // The last vector must end inside the bytes; worked out so that no
      // product can wrap.
      const std::size_t size = s.data->size();
      const std::size_t stride = s.stride();
      const bool fits = s.dataOffset <= size && vectorBytes <= size - s.dataOffset &&
                        (s.vectorCount - 1) <= (size - s.dataOffset - vectorBytes) / stride;
      if (!fits) {
        throw GeometryError(name + " reaches past its " + formatInteger(size) + " bytes");
      }
    }
    vertexCount = std::min(vertexCount, s.vectorCount);
  }
  if (sources.empty()) vertexCount = 0;
  for (std::size_t e = 0; e < elements.size(); ++e) {
    const GeometryElement& element = elements[e];
    const std::string name = "element " + formatInteger(e);
    if (element.bytesPerIndex != 2 && element.bytesPerIndex != 4) {
      throw GeometryError(name + " has " + formatInteger(element.bytesPerIndex) +
                          " bytes an index (2 or 4 allowed)");
    }
    if (element.primitiveCount == 0) continue;
    if (!element.indices) throw GeometryError(name + " has no indices");
    const std::size_t available = element.indices->size() / static_cast<std::size_t>(element.bytesPerIndex);
    if (element.primitiveCount > available / 3) {
      throw GeometryError(name + " needs " + formatInteger(element.primitiveCount) + " triangles but holds " +
                          formatInteger(available / 3));
    }
    for (std::size_t i = 0; i < element.indexCount(); ++i) {
      const std::uint32_t index = element.index(i);
      if (index >= vertexCount) {
        throw GeometryError(name + " uses vertex " + formatInteger(index) + " of " +
                            formatInteger(vertexCount));
      }
    }
  }
}

std::shared_ptr<Geometry> Geometry::copy() const {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  buildMeshIfNeeded();
  std::shared_ptr<Geometry> out(new Geometry());
  out->sources_ = sources_;
  out->elements_ = elements_;
  copyCommonInto(*out);
  return out;
}

void Geometry::copyCommonInto(Geometry& to) const {
  // `to` is a new geometry nobody else holds yet, so taking its lock second
  // cannot deadlock.
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  std::lock_guard<std::recursive_mutex> other(to.mutex_);
  to.name_ = name_;
  to.materials_ = materials_;
  to.setBounds_ = setBounds_;
}

void Geometry::setMesh(std::vector<GeometrySource> sources, std::vector<GeometryElement> elements) const {
  check(sources, elements);
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  sources_ = std::move(sources);
  elements_ = std::move(elements);
  computedBounds_.reset();
  ++meshVersion_;
}

std::string Geometry::name() const {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  return name_;
}

void Geometry::setName(std::string name) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  name_ = std::move(name);
}

std::vector<GeometrySource> Geometry::sources() const {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  buildMeshIfNeeded();
  return sources_;
}

std::vector<GeometryElement> Geometry::elements() const {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  buildMeshIfNeeded();
  return elements_;
}

std::optional<GeometrySource> Geometry::source(GeometrySource::Semantic semantic, int channel) const {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  buildMeshIfNeeded();
  for (const GeometrySource& s : sources_) {
    if (s.semantic == semantic && (semantic != GeometrySource::Semantic::texcoord || s.channel == channel)) {
      return s;
    }
  }
  return std::nullopt;
}

std::size_t Geometry::vertexCount() const {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  buildMeshIfNeeded();
  if (sources_.empty()) return 0;
  std::size_t count = std::numeric_limits<std::size_t>::max();
  for (const GeometrySource& s : sources_) count = std::min(count, s.vectorCount);
  return count;
}

std::uint64_t Geometry::meshVersion() const {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  buildMeshIfNeeded();
  return meshVersion_;
}

std::vector<std::shared_ptr<Material>> Geometry::materials() const {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  return materials_;
}

void Geometry::setMaterials(std::vector<std::shared_ptr<Material>> materials) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  materials_ = std::move(materials);
}

std::shared_ptr<Material> Geometry::firstMaterial() const {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  return materials_.empty() ? nullptr : materials_.front();
}

std::shared_ptr<Material> Geometry::materialForElement(std::size_t i) const {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  return materials_.empty() ? nullptr : materials_[i % materials_.size()];
}

Bounds Geometry::boundingBox() const {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  if (setBounds_) return *setBounds_;
  buildMeshIfNeeded();
  if (!computedBounds_) {
    Bounds box;
    for (const GeometrySource& s : sources_) {
      if (s.semantic != GeometrySource::Semantic::vertex) continue;
      const int n = std::min(s.componentsPerVector, 3);
      for (std::size_t i = 0; i < s.vectorCount; ++i) {
        Vec3 p(0.0f);
        for (int c = 0; c < n; ++c) p[c] = s.read(i, c);
        box.add(p);
      }
      break;
    }
    computedBounds_ = box;
  }
  return *computedBounds_;
}

void Geometry::setBoundingBox(const Bounds& box) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  setBounds_ = box;
}

}  // namespace rivok::scene
