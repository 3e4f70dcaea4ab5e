#pragma once

// The one place where the scene finds 3D models by name: OBJ files of the
// built-in base library, of a library shipped for a built-in map, or of an
// installed map's folder, by level of detail, read once, converted into parts
// and pieces ready to append to a MeshData, and cached until release.
//
// The operations are statics over one shared Store, so scene builders need no
// handle; a Store is made over its own resource roots, and tests install one
// over temporary folders with ScopedStore.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "RivokCore/Models/ModelMaterials.hpp"
#include "RivokCore/Models/OBJModel.hpp"
#include "RivokModelKit/MeshData.hpp"
#include "RivokPlatform/Math/Float2.hpp"
#include "RivokPlatform/Math/Float3.hpp"
#include "RivokPlatform/Math/Float4x4.hpp"
#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

class ResourceLocator;

class ModelLibrary {
 public:
  using Path = std::filesystem::path;

  /// Levels of detail. The raw value is the file-name suffix after the own
  /// name ("oak.far.obj"); far and distant are the far levels.
  enum class Level { near, mid, far, distant, hi };

  /// Whether a level reads under OBJLimits::far.
  static bool isFar(Level level) { return level == Level::far || level == Level::distant; }
  /// OBJLimits::model for near, mid and hi; OBJLimits::far for far and distant.
  static const OBJLimits& limits(Level level);

  /// A model name split at its first ":"; a bare name is in the library "base".
  struct Name {
    std::string library;
    /// Further colons stay here.
    std::string own;
    bool operator==(const Name&) const = default;
  };
  /// None unless both the library and the own name pass ModelNames::isValid.
  static std::optional<Name> split(std::string_view name);

  /// One OBJ mesh, converted.
  struct Piece {
    std::string material;
    /// The material name when it names a tint: placements may recolour the piece by it.
    std::optional<std::string> tint;
    ModelMaterials::Look look = ModelMaterials::Look::plain;
    /// Linear RGB. A tinted piece's colour when a placement gives none; an
    /// untinted piece's is already multiplied into its vertex colours.
    Float3 colour{1, 1, 1};
    /// Above 0 the piece glows.
    float glow = 0;
    bool doubleSided = false;
    /// Colour alphas carry a world-surface place or a halo size; uvs carry
    /// picture positions or look data; normals only when the file gave them;
    /// uvs2 always empty.
    MeshData mesh;
    /// The picture when the piece is drawn textured.
    std::optional<std::string> texture;
    /// The projected key (ModelTextures) when the texture is box-projected.
    std::optional<std::string> surface;

    bool operator==(const Piece&) const = default;
  };

  struct Part {
    std::optional<std::string> name;
    /// Piece positions are relative to it.
    Float3 pivot;
    /// In OBJ mesh order.
    std::vector<Piece> pieces;
    std::optional<OBJModel::Opening> opens;

    bool operator==(const Part&) const = default;
  };

  /// Meshes a builder places library models into, by the material that draws
  /// them (defined with the placement).
  struct Sink;

  /// Gives the ground height at (x, z); empty for none.
  using Ground = std::function<float(float x, float z)>;
  /// Tint material name to linear colour.
  using Tints = std::map<std::string, Float3>;
  /// Material name to the uv every vertex of such a piece receives.
  using Builds = std::map<std::string, Float2>;

  struct Bounds {
    Float3 lo;
    Float3 hi;
    bool operator==(const Bounds&) const = default;
  };

  /// A converted model; immutable once the library hands it out.
  struct Model {
    /// The own name, without the library.
    std::string name;
    /// In OBJ part order.
    std::vector<Part> parts;

    /// Over every piece.
    std::int64_t triangles() const;
    /// The first part of that name (unnamed parts never match); null for none.
    const Part* part(std::string_view name) const;
    /// Every piece whose glow is exactly 0, moved by its part's pivot, tinted
    /// pieces coloured with their own colour, textured pieces' uvs zeroed.
    MeshData merged() const;
    /// Any piece drawn as sway, leaves or flutter.
    bool sways() const;
    /// Over pivot + position of every vertex; zero without any.
    Bounds bounds() const;

    /// Places the model into the sink (defined with the sinks).
    void add(Sink& sink, const Float4x4& transform, const Tints& tints, std::optional<float> phase,
             const Ground& ground, const Builds& builds, bool doors) const;

    bool operator==(const Model&) const = default;
  };

  /// Shared, immutable; null for a model that does not exist.
  using ModelRef = std::shared_ptr<const Model>;

  /// The library's tables over one set of resource roots. Thread-safe: each
  /// table has its own lock, held only to look up or store, never while a
  /// file is read or a release closure runs.
  class Store {
   public:
    explicit Store(ResourceLocator resources);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    ModelRef model(std::string_view name, Level level);
    ModelRef modelExactly(std::string_view name, Level level);
    bool prefersHi() const;
    void setPrefersHi(bool prefers);
    void registerLibrary(const std::string& library, Path folder);
    std::optional<Path> folder(std::string_view library) const;
    std::optional<Path> baseFile(std::string_view fileName);
    ModelMaterials materials(std::string_view library);
    std::optional<Path> locate(std::string_view name, Level level);
    void release();
    void onRelease(const std::string& key, std::function<void()> action);

   private:
    struct Tables;
    std::unique_ptr<Tables> tables_;
  };

  /// The store behind the static operations: the application's resources
  /// unless one was installed.
  static std::shared_ptr<Store> store();
  /// Puts `store` behind the static operations and returns the one it replaces.
  static std::shared_ptr<Store> install(std::shared_ptr<Store> store);

  /// Installs a store over the given resource roots for its lifetime, then
  /// puts the earlier one back (tests).
  class ScopedStore {
   public:
    explicit ScopedStore(std::vector<Path> roots);
    ~ScopedStore();
    ScopedStore(const ScopedStore&) = delete;
    ScopedStore& operator=(const ScopedStore&) = delete;
    Store& operator*() const { return *current_; }
    Store* operator->() const { return current_.get(); }

   private:
    std::shared_ptr<Store> current_;
    std::shared_ptr<Store> previous_;
  };

  /// At near with prefersHi set, the hi model when there is one; otherwise
  /// exactly the level asked for.
  static ModelRef model(std::string_view name, Level level);
  /// Never falls back to another level.
  static ModelRef modelExactly(std::string_view name, Level level);
  static bool prefersHi();
  static void setPrefersHi(bool prefers);
  /// Makes `folder` (holding "models" and "materials.json") the library of
  /// that name, replacing an earlier one; caches are left as they are.
  static void registerLibrary(const std::string& library, Path folder);
  static std::optional<Path> folder(std::string_view library);
  /// A file of the base models folder, by file name with its extension.
  static std::optional<Path> baseFile(std::string_view fileName);
  /// Never fails: empty when the library has none or they do not read.
  static ModelMaterials materials(std::string_view library);
  /// The file of a model at one level.
  static std::optional<Path> locate(std::string_view name, Level level);
  /// Empties the model and materials caches, then runs every release action.
  static void release();
  /// Keeps the first action registered under a key; it runs on every release.
  static void onRelease(const std::string& key, std::function<void()> action);

  /// Reads and converts one file (".objz" counts as a failed decompression:
  /// no decoder here); null on any fault.
  static ModelRef load(const Path& file, std::string_view name, const ModelMaterials& materials, Level level,
                       std::string_view library);
  /// Turns a read OBJ model into parts and pieces; never fails.
  static Model convert(const OBJModel& obj, std::string_view name, const ModelMaterials& materials,
                       Level level, std::string_view library);
  /// The uvs of an untextured mesh drawn with `look`: animation data or zeros.
  static std::vector<Float2> lookUVs(const OBJModel::Mesh& mesh, ModelMaterials::Look look);
};

template <>
struct EnumTraits<ModelLibrary::Level> {
  using Level = ModelLibrary::Level;
  static constexpr auto table = std::to_array<EnumEntry<Level>>({
      {Level::near, ""},
      {Level::mid, ".mid"},
      {Level::far, ".far"},
      {Level::distant, ".distant"},
      {Level::hi, ".hi"},
  });
};
static_assert(enumTableIsValid<ModelLibrary::Level>());

}  // namespace rivok
