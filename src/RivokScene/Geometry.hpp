#pragma once

// Geometry: vertex sources over shared, immutable bytes, triangle elements,
// and a list of materials. A geometry is made complete and checked on any
// thread, then attached to nodes on the main thread; its sources and elements
// never change after it is made (primitives rebuild theirs when a size
// changes, always as whole new sources). The material list guards itself, so
// the renderer may read it while the main thread replaces it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "RivokScene/SceneMath.hpp"

namespace rivok::scene {

class Material;

/// Bytes shared by sources and elements; never written after they are shared.
using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

SharedBytes shareBytes(std::vector<std::uint8_t> bytes);

/// A geometry that could not be made: its message says which source or
/// element, and why.
class GeometryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct GeometrySource {
  enum class Semantic : std::uint8_t { vertex, normal, colour, texcoord, tangent };
  enum class Component : std::uint8_t { float32, float16 };

  Semantic semantic = Semantic::vertex;
  /// Texture coordinates only: channel 0 or 1.
  int channel = 0;
  SharedBytes data;
  std::size_t vectorCount = 0;
  int componentsPerVector = 3;
  Component component = Component::float32;
  std::size_t dataOffset = 0;
  /// Bytes from one vector to the next; 0 means tightly packed.
  std::size_t dataStride = 0;

  int bytesPerComponent() const { return component == Component::float32 ? 4 : 2; }
  std::size_t stride() const {
    return dataStride != 0 ? dataStride : static_cast<std::size_t>(componentsPerVector * bytesPerComponent());
  }
  /// Component `c` of vector `i` as a float (float16 is widened).
  float read(std::size_t i, int c) const;

  /// Tightly packed float32 sources from plain arrays.
  static GeometrySource vertices(const std::vector<Vec3>& points);
  static GeometrySource normals(const std::vector<Vec3>& normals);
  static GeometrySource colours(const std::vector<Vec4>& colours);
  static GeometrySource texcoords(const std::vector<Vec2>& points, int channel = 0);
};

struct GeometryElement {
  enum class Primitive : std::uint8_t { triangles };

  Primitive primitive = Primitive::triangles;
  SharedBytes indices;
  std::size_t primitiveCount = 0;
  /// 2 or 4.
  int bytesPerIndex = 4;

  std::size_t indexCount() const { return primitiveCount * 3; }
  std::uint32_t index(std::size_t i) const;

  static GeometryElement triangles(const std::vector<std::uint32_t>& indices);
  static GeometryElement triangles16(const std::vector<std::uint16_t>& indices);
};

class Geometry {
 public:
  /// Checks every source and element: a source must hold at least one
  /// component, lie inside its bytes, and texture channels be 0 or 1; an
  /// element's indices must fit its bytes and lie below the vertex count (the
  /// smallest vector count of the sources), since the GPU would read past
  /// the data otherwise. Throws GeometryError.
  static std::shared_ptr<Geometry> make(std::vector<GeometrySource> sources,
                                        std::vector<GeometryElement> elements);

  virtual ~Geometry();
  Geometry(const Geometry&) = delete;
  Geometry& operator=(const Geometry&) = delete;

  /// A new geometry on the same sources and elements, with its own material
  /// list holding the same materials (replacing one list never touches the
  /// other's). A primitive copies as the same kind of primitive.
  virtual std::shared_ptr<Geometry> copy() const;

  std::string name() const;
  void setName(std::string name);

  /// The current sources and elements (a primitive builds them on first
  /// use and again after a size change).
  std::vector<GeometrySource> sources() const;
  std::vector<GeometryElement> elements() const;
  /// The first source of a semantic (and channel), if any.
  std::optional<GeometrySource> source(GeometrySource::Semantic semantic, int channel = 0) const;
  std::size_t vertexCount() const;
  /// Grows by one whenever sources or elements are replaced.
  std::uint64_t meshVersion() const;

  /// Element i draws with material i mod n; no materials draws nothing.
  std::vector<std::shared_ptr<Material>> materials() const;
  void setMaterials(std::vector<std::shared_ptr<Material>> materials);
  std::shared_ptr<Material> firstMaterial() const;
  /// The material element `i` uses, or null without materials.
  std::shared_ptr<Material> materialForElement(std::size_t i) const;

  /// The box around the vertex source, or the one set (a packed geometry
  /// knows it without reading its vertices back).
  Bounds boundingBox() const;
  void setBoundingBox(const Bounds& box);

 protected:
  Geometry();
  /// Replaces the mesh after checking it. Primitives call it from
  /// buildMeshIfNeeded, with the mutex held.
  void setMesh(std::vector<GeometrySource> sources, std::vector<GeometryElement> elements) const;
  /// Primitives build their mesh here when it is asked for and out of date.
  virtual void buildMeshIfNeeded() const {}
  /// Copies the name, a set bounding box and a new list of the same
  /// materials into `to`, a geometry just made.
  void copyCommonInto(Geometry& to) const;

  mutable std::recursive_mutex mutex_;

 private:
  static void check(const std::vector<GeometrySource>& sources, const std::vector<GeometryElement>& elements);

  std::string name_;
  mutable std::vector<GeometrySource> sources_;
  mutable std::vector<GeometryElement> elements_;
  std::vector<std::shared_ptr<Material>> materials_;
  std::optional<Bounds> setBounds_;
  mutable std::optional<Bounds> computedBounds_;
  mutable std::uint64_t meshVersion_ = 0;
};

}  // namespace rivok::scene
