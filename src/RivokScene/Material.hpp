#pragma once

// Materials: the lighting model, the colour properties, the blend and depth
// state, and shader snippets with the values they read by key. A material is
// shared by every geometry that uses it and guards itself: the main thread
// sets it while the renderer reads it. Every change moves the version on, so
// the renderer refreshes only what changed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "RivokScene/SceneMath.hpp"

namespace rivok::scene {

class Texture;

enum class Filter : std::uint8_t { none, nearest, linear };
enum class Wrap : std::uint8_t { clamp, repeat, mirror };

/// What a colour property shows: nothing, a colour (sRGB) or a picture.
using PropertyContents = std::variant<std::monostate, Colour, std::shared_ptr<Texture>>;

struct MaterialProperty {
  PropertyContents contents;
  float intensity = 1;
  Filter minification = Filter::linear;
  Filter magnification = Filter::linear;
  /// `none` samples level 0 only.
  Filter mip = Filter::none;
  Wrap wrapS = Wrap::clamp;
  Wrap wrapT = Wrap::clamp;
  float maxAnisotropy = 1;
  /// Texture coordinate channel, 0 or 1.
  int mappingChannel = 0;
  /// Applied to texture coordinates before sampling.
  Mat4 contentsTransform = identityMat4();

  bool hasContents() const { return !std::holds_alternative<std::monostate>(contents); }
  /// The colour, or nothing when the contents are not a colour.
  std::optional<Colour> colour() const;
  std::shared_ptr<Texture> texture() const;
  bool operator==(const MaterialProperty&) const = default;
};

/// Where in the pipeline a shader snippet runs.
enum class ShaderEntry : std::uint8_t { geometry, surface, fragment };

/// A shader snippet as written, split at its pragmas: "#pragma arguments"
/// (values the material supplies by key), "#pragma varyings" (values handed
/// from the geometry to the later stages), "#pragma declaration" (functions
/// and types) and "#pragma body" (the code run at the entry point). Text
/// before the first pragma is body; "#pragma transparent" and
/// "#pragma opaque" are flags.
struct ShaderSnippet {
  std::string source;
  std::string arguments;
  std::string varyings;
  std::string declarations;
  std::string body;
  bool transparent = false;
  bool opaque = false;

  static ShaderSnippet parse(std::string source);
  bool operator==(const ShaderSnippet&) const = default;
};

/// A raw block of bytes handed to a shader as it is (a table of uniforms).
struct RawBlock {
  std::vector<std::uint8_t> bytes;
  bool operator==(const RawBlock&) const = default;
};

/// A value a snippet reads by key: a float, vectors, a 4 × 4 matrix, a
/// picture with its sampling, or a raw block.
using MaterialValue = std::variant<float, Vec2, Vec3, Vec4, Mat4, MaterialProperty, RawBlock>;

class Material {
 public:
  enum class LightingModel : std::uint8_t { constant, lambert, blinn };
  enum class BlendMode : std::uint8_t { alpha, add, multiply, replace };
  enum class CullMode : std::uint8_t { back, front };

  /// Colour channels a material writes.
  enum ColourMask : std::uint8_t { red = 1, green = 2, blue = 4, alpha = 8, all = 15 };

  static std::shared_ptr<Material> make();
  Material(const Material&) = delete;
  Material& operator=(const Material&) = delete;

  /// A new material with every setting, snippet and value of this one (the
  /// same pictures); changing either never changes the other.
  std::shared_ptr<Material> copy() const;

  std::string name() const;
  void setName(std::string name);

  LightingModel lightingModel() const;
  void setLightingModel(LightingModel model);
  /// "constant", "lambert" or "blinn".
  std::string lightingModelName() const;
  static std::string lightingModelName(LightingModel model);

  MaterialProperty diffuse() const;
  void setDiffuse(MaterialProperty property);
  MaterialProperty specular() const;
  void setSpecular(MaterialProperty property);
  MaterialProperty emission() const;
  void setEmission(MaterialProperty property);
  MaterialProperty multiply() const;
  void setMultiply(MaterialProperty property);

  /// Shortcuts that change the contents only, keeping sampling and intensity.
  void setDiffuseContents(PropertyContents contents);
  void setSpecularContents(PropertyContents contents);
  void setEmissionContents(PropertyContents contents);
  void setMultiplyContents(PropertyContents contents);
  void setEmissionIntensity(float intensity);

  float shininess() const;
  void setShininess(float shininess);
  bool isDoubleSided() const;
  void setDoubleSided(bool doubleSided);
  CullMode cullMode() const;
  void setCullMode(CullMode mode);
  BlendMode blendMode() const;
  void setBlendMode(BlendMode mode);
  bool writesToDepthBuffer() const;
  void setWritesToDepthBuffer(bool writes);
  bool readsFromDepthBuffer() const;
  void setReadsFromDepthBuffer(bool reads);
  std::uint8_t colourBufferWriteMask() const;
  void setColourBufferWriteMask(std::uint8_t mask);

  /// The snippet at an entry point, if any.
  std::optional<ShaderSnippet> shaderSnippet(ShaderEntry entry) const;
  /// Sets (parsing it) or, with nothing, removes the snippet at an entry point.
  void setShaderSnippet(ShaderEntry entry, std::optional<std::string> source);
  std::map<ShaderEntry, ShaderSnippet> shaderSnippets() const;
  void setShaderSnippets(std::map<ShaderEntry, std::string> sources);

  std::optional<MaterialValue> value(const std::string& key) const;
  void setValue(const std::string& key, MaterialValue value);
  void removeValue(const std::string& key);
  std::map<std::string, MaterialValue> values() const;

  /// Grows by one with every change.
  std::uint64_t version() const;

 private:
  Material() = default;

  struct State {
    std::string name;
    LightingModel lightingModel = LightingModel::blinn;
    MaterialProperty diffuse;
    MaterialProperty specular;
    MaterialProperty emission;
    MaterialProperty multiply;
    float shininess = 1;
    bool doubleSided = false;
    CullMode cullMode = CullMode::back;
    BlendMode blendMode = BlendMode::alpha;
    bool writesDepth = true;
    bool readsDepth = true;
    std::uint8_t colourMask = ColourMask::all;
    std::map<ShaderEntry, ShaderSnippet> snippets;
    std::map<std::string, MaterialValue> values;
  };

  template <class F>
  void change(F&& f) {
    std::lock_guard<std::mutex> guard(mutex_);
    f(state_);
    ++version_;
  }

  mutable std::mutex mutex_;
  State state_ = initialState();
  std::uint64_t version_ = 0;

  static State initialState();
};

}  // namespace rivok::scene
