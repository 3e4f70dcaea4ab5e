#pragma once

// How the materials of a folder's models are drawn: the file "materials.json"
// beside a map's models (and the built-in Base folder's own), its strict
// reader and byte-exact writer, and the name rules every book shares
// (colours, tints, looks, picture names).

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Math/Float2.hpp"
#include "RivokPlatform/Math/Float3.hpp"
#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

class JSONValue;

struct ModelMaterials {
  /// A closed range of single-precision values.
  struct FloatRange {
    float lower = 0;
    float upper = 0;
    constexpr bool contains(float x) const { return x >= lower && x <= upper; }
  };

  /// Take the look of a building material.
  struct Build {
    std::string wall;
    std::string roof;
    /// 0–1.
    float seed = 0;
    bool operator==(const Build&) const = default;
  };

  /// How a texture is laid on by projection.
  struct Projection {
    enum class Axis { x, y, z };
    enum class Space { box, world };

    /// Metres one copy of the picture covers: x across, y along; each 0.05–100.
    Float2 tile{1, 1};
    /// The model's axis that the picture's height runs along.
    Axis grain = Axis::y;
    /// Degrees, −360 to 360.
    float rotate = 0;
    float contrast = 1;
    /// The picture keeps its own colours.
    bool own = false;
    /// Normal map, named as a texture is.
    std::optional<std::string> normal;
    float bump = 1;
    Space space = Space::box;

    static constexpr FloatRange tiles{0.05f, 100.0f};
    static constexpr FloatRange contrasts{0.0f, 3.0f};
    static constexpr FloatRange bumps{0.0f, 3.0f};

    bool operator==(const Projection&) const = default;
  };

  /// What a material's name asks the model kit to draw.
  enum class Look {
    plain,
    sway,
    leaves,
    windows,
    water,
    falls,
    halo,
    flutter,
    board,
    light,
    drape,
    screen,
    lamplight
  };

  /// The part of a world projection that materials share.
  struct WorldLook {
    std::string texture;
    std::optional<std::string> normal;
    Float2 tile;
    float contrast = 1;
    float bump = 1;
    bool operator==(const WorldLook&) const = default;
  };

  struct Material {
    /// "name.png" of the folder's textures/, or "base:name.png".
    std::optional<std::string> texture;
    /// Linear light, from `hex`.
    std::optional<Float3> color;
    /// "#rrggbb" in lower case.
    std::optional<std::string> hex;
    std::optional<float> roughness;
    float glow = 0;
    bool doubleSided = false;
    std::optional<Build> build;
    std::optional<Projection> project;

    Material() = default;
    /// Every field from its argument; `color` from `hex` (none when it is no colour).
    Material(std::optional<std::string> texture, std::optional<std::string> hex,
             std::optional<float> roughness, float glow, bool doubleSided, std::optional<Build> build,
             std::optional<Projection> project);

    bool operator==(const Material&) const = default;
  };

  struct Limits {
    std::int64_t bytes;
    std::int64_t materials;
  };

  /// By name: a plain material name, or "model/material" for one model's own.
  std::map<std::string, Material> materials;

  static constexpr Limits limits{16'777'216, 4096};
  static constexpr std::string_view basePrefix = "base:";
  static constexpr std::size_t worldLooksLimit = 16;
  /// The building materials, in atlas order: material i has the cell at
  /// column i mod 4, row i div 4 of a theme's building photographs.
  static constexpr std::array<std::string_view, 16> buildMaterials = {
      "brick",   "flint", "ashlar",  "rubble", "render",  "limewash",   "weatherboard", "logs",
      "battens", "adobe", "pantile", "slate",  "shingle", "stone-slab", "plain-tile",   "screed",
  };
  static constexpr std::array<std::string_view, 8> tints = {"kit",     "accent", "skin",   "hair",
                                                            "clothes", "paint",  "shorts", "socks"};
  static constexpr std::array<std::string_view, 7> projectionFields = {"normal",   "tile", "grain", "rotate",
                                                                       "contrast", "own",  "bump"};

  /// Throws MapDecodeError at the first fault.
  static ModelMaterials read(ByteView bytes);
  /// The file's text, laid out byte for byte. A name, picture, colour or
  /// building material that the reader would refuse is a caller error
  /// (std::invalid_argument), never a broken file.
  Data encoded() const;

  /// "model/name" first when a model is given, then "name".
  std::optional<Material> material(std::string_view name, std::optional<std::string_view> model = {}) const;
  /// Each distinct look of the world-projected materials, in name order.
  std::vector<WorldLook> worldLooks() const;
  /// The material's place among the first worldLooksLimit world looks.
  std::optional<std::size_t> worldLook(const Material& material) const;

  /// "#rrggbb" (either case) in linear light.
  static std::optional<Float3> colour(std::string_view text);
  static bool isTint(std::string_view name);
  static Look look(std::string_view name);
  static bool validTexture(std::string_view name);
  /// A plain name or "model/material", each piece 1–64 of A–Z a–z 0–9 _ - .
  static bool validName(std::string_view name);

  bool operator==(const ModelMaterials&) const = default;
};

/// A list of "#rrggbb" texts at `path` as linear colours, in order. Throws
/// MapDecodeError: not a list at `path`; at "<path>[i]" an element that is not
/// a text, or a text that isn't a colour.
std::vector<Float3> readColourList(const JSONValue& value, std::string_view path);

template <>
struct EnumTraits<ModelMaterials::Projection::Axis> {
  using Axis = ModelMaterials::Projection::Axis;
  static constexpr auto table =
      std::to_array<EnumEntry<Axis>>({{Axis::x, "x"}, {Axis::y, "y"}, {Axis::z, "z"}});
};
static_assert(enumTableIsValid<ModelMaterials::Projection::Axis>());

template <>
struct EnumTraits<ModelMaterials::Projection::Space> {
  using Space = ModelMaterials::Projection::Space;
  static constexpr auto table =
      std::to_array<EnumEntry<Space>>({{Space::box, "box"}, {Space::world, "world"}});
};
static_assert(enumTableIsValid<ModelMaterials::Projection::Space>());

template <>
struct EnumTraits<ModelMaterials::Look> {
  using Look = ModelMaterials::Look;
  static constexpr auto table = std::to_array<EnumEntry<Look>>({
      {Look::plain, "plain"},
      {Look::sway, "sway"},
      {Look::leaves, "leaves"},
      {Look::windows, "windows"},
      {Look::water, "water"},
      {Look::falls, "falls"},
      {Look::halo, "halo"},
      {Look::flutter, "flutter"},
      {Look::board, "board"},
      {Look::light, "light"},
      {Look::drape, "drape"},
      {Look::screen, "screen"},
      {Look::lamplight, "lamplight"},
  });
};
static_assert(enumTableIsValid<ModelMaterials::Look>());

}  // namespace rivok

template <>
struct std::hash<rivok::ModelMaterials::WorldLook> {
  /// Field by field, so equal looks hash alike.
  std::size_t operator()(const rivok::ModelMaterials::WorldLook& look) const noexcept;
};
